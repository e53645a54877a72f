#pragma once

#include <map>
#include <string>

#include "asm/AsmSerialize.h"

class AsmNode;

// Writes a node into its meta entity, or builds a node from one.
class AsmNodeSerialize : public AsmSerialize
{
public:
    explicit AsmNodeSerialize(AsmNode* node);
    explicit AsmNodeSerialize(OrvQLNEntity* metaEntity);

    void SynchFromNode();
    // Writes the node's records as SynchFromNode and Serialize would; the
    // meta record is written straight from the node.
    void Write(std::ostream* out);
    void SynchToNode();
    AsmNode* GetNode() const { return mNode; }
    void Dump() override;

    // The key under which links refer to a node: unique in a written file,
    // unlike the node id, which is the file name by default.
    static std::string GetNodeKey(const AsmNode* node);
    // Nodes read back in this import, by the key they were written with.
    static AsmNode* FindReadNode(const std::string& key);
    static void ResetReadNodes();
    // A node read but refused: links must not find it by its key.
    static void ForgetReadNode(const AsmNode* node);

private:
    // A node of the kind the meta entity names; a plain node without one.
    static AsmNode* NewNodeOfKind(const OrvQLNEntity* meta);
    void SynchFromMetaData();
    bool WriteRecord(std::ostream& out);
    void AddQlnEntities();
    void SynchToMetaData();
    void AttachQlnEntities();

    AsmNode* mNode = nullptr;
};
