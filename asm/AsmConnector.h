#pragma once

#include <string>

class AsmNode;
class AsmLink;

// Kind of the two ends of a connector: an instance end is a link, a reference end a node.
enum asm_connector_type
{
    ASM_CONNECTOR_INST_TO_INST = 1,
    ASM_CONNECTOR_INST_TO_REF = 2,
    ASM_CONNECTOR_REF_TO_INST = 3,
    ASM_CONNECTOR_REF_TO_REF = 4
};

// What a connector stands for.
enum asm_connector_subtype
{
    ASM_CONNECTOR_SUBTYPE_UNSET = 0,
    ASM_CONNECTOR_SUBTYPE_MML = 1,
    ASM_CONNECTOR_SUBTYPE_ASSEMBLY_CONSTRAINT = 2,
    ASM_CONNECTOR_SUBTYPE_DRAWING = 3
};

// Which ends a connector query compares with an element.
enum asm_connector_fromto
{
    ASM_CONNECTOR_EITHER = 0,
    ASM_CONNECTOR_FROM = 1,
    ASM_CONNECTOR_TO = 2
};

// A typed relation between two elements of the structure that is not an
// instance: a multi-model link, an assembly constraint or a drawing assignment.
// It keeps the unique paths of its end nodes as they were at construction.
class AsmConnector
{
public:
    AsmConnector(AsmNode* fromNode, AsmNode* toNode);
    AsmConnector(const AsmConnector&) = delete;
    AsmConnector& operator=(const AsmConnector&) = delete;
    ~AsmConnector() = default;

    int GetType() const { return mType; }
    int GetSubType() const { return mSubType; }
    void SetSubType(int subType) { mSubType = subType; }
    int GetMMLType() const { return mMMLType; }
    void SetMMLType(int type) { mMMLType = type; }
    int GetSynchStatus() const { return mSynchStatus; }
    void SetSynchStatus(int status) { mSynchStatus = status; }
    std::string GetTypeAsString() const;
    std::string GetSubTypeAsString() const;
    std::string GetMMLTypeAsString() const;

    // The end as node or link, by the connector type; null when it does not apply.
    const void* GetFrom() const;
    const void* GetTo() const;
    AsmNode* GetFromNode() const { return mFromNode; }
    AsmNode* GetToNode() const { return mToNode; }
    AsmLink* GetFromLink() const { return mFromLink; }
    AsmLink* GetToLink() const { return mToLink; }
    std::string GetFromNodeName(int newName) const;
    std::string GetToNodeName(int newName) const;
    void SetFromNodeName(const std::string& name, int newName);
    void SetToNodeName(const std::string& name, int newName);
    std::string GetFromName() const;
    std::string GetToName() const;

    void Dump() const;

private:
    bool FromIsLink() const { return mType == ASM_CONNECTOR_INST_TO_REF || mType == ASM_CONNECTOR_INST_TO_INST; }
    bool ToIsLink() const { return mType == ASM_CONNECTOR_REF_TO_INST || mType == ASM_CONNECTOR_INST_TO_INST; }

    AsmNode* mFromNode;
    AsmNode* mToNode;
    std::string mFromName;
    std::string mFromNameNew;
    std::string mToName;
    std::string mToNameNew;
    AsmLink* mFromLink = nullptr;
    AsmLink* mToLink = nullptr;
    int mType = ASM_CONNECTOR_REF_TO_REF;
    int mSubType = ASM_CONNECTOR_SUBTYPE_UNSET;
    int mMMLType = 0;
    int mSynchStatus = -1;
};
