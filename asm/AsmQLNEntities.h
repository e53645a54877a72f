#pragma once

#include <string>

class AsmLink;
class AsmNode;
class AsmStruct;
class OrvQLNEntity;

// The QLN entities of the assembly structure that the QLN file writes after
// its last scanned entity (OrvQLNFile::AddAddtlEntity): the node's entities
// (master, item revision, version, folders, file and their relations, those
// present) and the link's relation; and the attributes the program sets on
// the entities of the files it makes or mirrors.
class AsmQLNEntities
{
public:
    AsmQLNEntities() = delete;

    // The nodes of files this run made, in the export repair of a read file only.
    static void AddAddtlEntities(AsmStruct& structure);
    static void AddAddtlEntities(AsmNode* node);
    static void AddAddtlEntities(AsmLink* link);

    // Sets (set not 0) the mirror source attribute of the node's QLN file
    // entity to the value, or switches an active one off with a warning.
    static void SetOrUnsetQlnMirrorAttribute(AsmNode* node, int set, const std::string& value);

    // In the repair modes: the description and creator texts of an entity
    // the program makes itself (an artificial NX assembly, a JT wrapper part,
    // a mirrored JT).
    static void SetArtificialAttributes(OrvQLNEntity* entity, const std::string& partNumber,
                                        const std::string& fileName);
    static std::string GetArtificialAssemblyText(const std::string& partNumber);
};
