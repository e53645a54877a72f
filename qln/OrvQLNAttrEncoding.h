#pragma once

// Character encoding of a QLN attribute value.
enum OrvQLNAttrEncoding
{
    ORV_QLN_ATTR_ENCODING_UNDEFINED = 0,
    ORV_QLN_ATTR_ENCODING_ISO8859 = 1,
    ORV_QLN_ATTR_ENCODING_UTF8 = 2
};

// Kind of a QLN attribute value: a plain text, a list joined by "||" or a matrix
// (rows separated by line feeds, cells by tabs).
enum OrvQLNAttrValType
{
    ORV_QLN_ATTR_VAL_PLAIN = 1,
    ORV_QLN_ATTR_VAL_LIST = 2,
    ORV_QLN_ATTR_VAL_MATRIX = 3
};

// Where an entity came from.
enum OrvQLNEntitySource : int
{
    ORV_QLN_SOURCE_UNDETERMINED = 0,
    ORV_QLN_SOURCE_INFILE = 1,
    ORV_QLN_SOURCE_INTERNAL = 2,
    ORV_QLN_SOURCE_SPECIAL = 3
};

// Into which outputs an entity is written.
enum OrvQLNOutputActivation
{
    ORV_QLN_OUTPUT_NEVER = 0,
    ORV_QLN_OUTPUT_SUBPROCESS_ONLY = 1,
    ORV_QLN_OUTPUT_EVERYWHERE = 10
};

// What an entity is, as the category tests and the relation searches ask it.
enum OrvQLNCategory
{
    ORV_QLN_CAT_UNDEF = 0,
    ORV_QLN_CAT_NODE_MASTER = 1,
    ORV_QLN_CAT_NODE_VERSION = 2,
    ORV_QLN_CAT_NODE_FOLDER = 3,
    ORV_QLN_CAT_NODE_FILE = 4,
    ORV_QLN_CAT_NODE_CATALOG = 5,
    ORV_QLN_CAT_NODE_OTHER = 6,
    ORV_QLN_CAT_REL_ASSY = 7,
    ORV_QLN_CAT_REL_MASTER_TO_VERSION = 8,
    ORV_QLN_CAT_REL_VERSION_TO_FILE = 9,
    ORV_QLN_CAT_REL_VERSION_TO_FOLDER = 10,
    ORV_QLN_CAT_REL_FOLDER_TO_FILE = 11,
    ORV_QLN_CAT_REL_FILE_TO_VISUFILE = 12,
    ORV_QLN_CAT_REL_KEM = 13,
    ORV_QLN_CAT_REL_OTHER = 14
};

// Which output is being written; decides where entities with a restricted
// output activation go.
enum OrvQLNSerializationMode
{
    ORV_QLN_SER_UNDEFINED = 0,
    ORV_QLN_SER_SUBPROC_INFILE = 1,
    ORV_QLN_SER_FINAL_OUTPUT = 2
};
