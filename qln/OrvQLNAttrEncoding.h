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
enum OrvQLNEntitySource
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
