#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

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
        // The node type the part's user values give ("ORV_NODETYPE").
        bool mHasNodeType = false;
        std::string mNodeType;
        OrvMetaAttributeMap mMetaAttributes;
        OrvMetaAttributeMap mPhysMetaAttributes;
        bool mIdentifierGiven = false;
        bool mLabelGiven = false;
        bool mRevisionGiven = false;
        bool mDefinitionGiven = false;
        bool mDescriptionGiven = false;
    };

    // The file name is the document's, for the messages that refuse it.
    explicit OrvPLMXMLAsmBuilder(OrvPLMXMLReader* reader, std::string fileName = std::string());

    // Whether the files of the geometry parts must be there: a document
    // naming one that is not is refused.
    void RequirePartFiles(bool required) { mRequirePartFiles = required; }

    // 0 when a structure was built from at least one root instance; 1 when
    // the document has no root instance or was refused. A cyclic structure
    // ends the run.
    int Build();
    int BuildAsmNodes();
    void MapUserData(const OrvPLMXMLPartRecord& part, NodeDescription& description);
    int BuildStructure();
    int BuildLinks(const std::string& partId);
    void SetCatiaOccurrenceName(const OrvPLMXMLInstanceRecord& instance, AsmLink* link);

private:
    // The ids of records in their order to the position of the first record
    // of each, by open addressing: a small block of slots and the ids side
    // by side, so that a look-up touches neither scattered nodes nor the
    // records.
    class IdIndex
    {
    public:
        void Reserve(size_t count);
        // Adds the id of the next record; false, and the first position
        // kept, when the id is there already.
        bool Add(std::string_view id);
        // The position of the id's first record, or kNone.
        size_t Find(std::string_view id) const;
        static constexpr size_t kNone = static_cast<size_t>(-1);

    private:
        std::string_view IdAt(size_t position) const;
        struct Slot
        {
            uint32_t mHash = 0;
            // The position plus one; 0 for an empty slot.
            uint32_t mPositionAfter = 0;
        };
        std::vector<Slot> mSlots;
        size_t mMask = 0;
        std::string mIds;
        std::vector<size_t> mIdEnds;
    };

    const OrvPLMXMLPartRecord* FindPart(const std::string& id, AsmNode*& node) const;
    // The instance record of the id; guess is where it is likely to stand
    // (the place after the last one found for the same part).
    const OrvPLMXMLInstanceRecord* FindInstance(const std::string& id, size_t& guess);
    AsmLink* MakeLink(const OrvPLMXMLInstanceRecord& instance, AsmNode* father, AsmNode* child);
    // The names a part of a server-written document takes from its product
    // revision and from the instances that place it.
    void MapRevisionNames(const OrvPLMXMLPartRecord& part, NodeDescription& description);
    // Whether the product revision and the instances of a server-written
    // part give its number and its file; reports each value that is missing.
    bool RevisionNamesGiven(const OrvPLMXMLPartRecord& part);
    // Whether a server-written document names each part's number and file
    // once: a value of an instance or product revision given twice with two
    // texts, a product revision id or an instance id given twice and two
    // parts of different numbers with one file are reported.
    bool ServerNamesAgree(const std::vector<NodeDescription>& descriptions);
    // Whether the parts' files are there to be updated; reports each that is not.
    bool FindPartFiles(const std::vector<NodeDescription>& descriptions, const std::vector<bool>& plainNames,
                       const std::string& inFileDir);

    OrvPLMXMLReader* mpReader;
    std::string mFileName;
    bool mRequirePartFiles = false;
    // Part ids and the node made for each part record, by position; a
    // reference resolves to its record and node in one look-up.
    IdIndex mPartIndex;
    std::vector<AsmNode*> mNodes;
    // Whether a part's id was given by an earlier record already.
    std::vector<bool> mRepeatedIds;
    // Instance ids; an id given twice resolves to its first record, so a
    // guessed place counts only while every id is given once.
    IdIndex mInstanceIndex;
    bool mInstanceIdsUnique = true;
    // The first two records of each instance id given more than once, by
    // position, in the order of the second.
    std::vector<std::pair<size_t, size_t>> mRepeatedInstances;
    // The rotation switch, read once for the links of a BuildLinks call.
    bool mTransposeRotation = false;
    // The first instance found to place a part inside itself, and that part.
    std::string mCycleInstance;
    std::string mCyclePart;
    // Product revisions by id and the first "catiaFileName" given for each
    // part id, with a second one that differs from it where an instance
    // gives one; made when the first part names a revision.
    bool mRevisionNamesIndexed = false;
    std::unordered_map<std::string_view, const OrvPLMXMLPartRecord*> mRevisions;
    std::unordered_map<std::string_view, const std::string*> mCatiaFileNames;
    std::unordered_map<std::string_view, const std::string*> mOtherCatiaFileNames;
    // Product revision ids given by more than one record, each once.
    std::vector<std::string_view> mRepeatedRevisionIds;
};
