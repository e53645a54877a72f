#pragma once

class AsmLink;
class AsmNode;
class AsmStruct;

// The QLN entities of the assembly structure that the QLN file writes after
// its last scanned entity (OrvQLNFile::AddAddtlEntity): the node's entities
// (master, item revision, version, folders, file and their relations, those
// present) and the link's relation.
class AsmQLNEntities
{
public:
    AsmQLNEntities() = delete;

    // The nodes of files this run made, in the export repair of a read file only.
    static void AddAddtlEntities(AsmStruct& structure);
    static void AddAddtlEntities(AsmNode* node);
    static void AddAddtlEntities(AsmLink* link);
};
