#pragma once

#include <map>
#include <string>
#include <unordered_map>

#include "asm/AsmNode.h"

class OrvPLMXMLReader;
struct OrvPLMXMLPartRecord;
struct OrvPLMXMLInstanceRecord;
class AsmLink;

// Turns the records of a finished PLMXML read into the master structure: a
// node per part record and a link per instance reached from a root
// instance. The reader must outlive the builder.
class OrvPLMXMLAsmBuilder
{
public:
    // What a part record says of its node.
    struct NodeDescription
    {
        std::string mPartNumber;
        std::string mLabel;
        std::string mRevision;
        std::string mDefinition;
        std::string mDescription;
        std::string mFileName;
        std::string mFileNameNew;
        bool mIsAssembly = false;
        std::string mIsComponent;
        OrvMetaAttributeMap mMetaAttributes;
        OrvMetaAttributeMap mPhysMetaAttributes;
        bool mIdentifierGiven = false;
        bool mLabelGiven = false;
        bool mRevisionGiven = false;
        bool mDefinitionGiven = false;
        bool mDescriptionGiven = false;
    };

    explicit OrvPLMXMLAsmBuilder(OrvPLMXMLReader* reader);

    // 0 when a structure was built from at least one root instance; 1 when
    // the document has no root instance or was refused.
    int Build();
    int BuildAsmNodes();
    void MapUserData(const OrvPLMXMLPartRecord& part, NodeDescription& description);
    int BuildStructure();
    int BuildLinks(const std::string& partId);
    void SetCatiaOccurrenceName(const OrvPLMXMLInstanceRecord& instance, AsmLink* link);

private:
    // The first record of each part id and the node made for it.
    struct PartEntry
    {
        const OrvPLMXMLPartRecord* part = nullptr;
        AsmNode* node = nullptr;
    };
    const PartEntry* FindPart(const std::string& id) const;
    const OrvPLMXMLInstanceRecord* FindInstance(const std::string& id) const;
    AsmLink* MakeLink(const OrvPLMXMLInstanceRecord& instance, AsmNode* father, AsmNode* child);

    OrvPLMXMLReader* mpReader;
    // By id, so that a reference resolves to its record and node in one
    // look-up.
    std::unordered_map<std::string, PartEntry> mPartsById;
    std::unordered_map<std::string, const OrvPLMXMLInstanceRecord*> mInstancesById;
    // The rotation switch, read once for the links of a BuildLinks call.
    bool mTransposeRotation = false;
};
