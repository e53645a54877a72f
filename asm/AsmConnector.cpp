/*
 * Builds, reads and prints a typed relation between two elements of the structure. The constructor
 * takes a snapshot of four paths from the two nodes, so a later rename of a node does not reach
 * them; only the name setters replace them. Everything else hangs on mType: it decides for each
 * end whether the node or the link counts, and GetFromName and GetToName build on that choice.
 * Dump prints the stored paths and does not ask the nodes again.
 */
#include "asm/AsmConnector.h"

#include "asm/AsmLink.h"
#include "asm/AsmNode.h"
#include "base/log/OrvQuorel.h"
#include "nxwrapper/ORVNXPartDependencies.h"

AsmConnector::AsmConnector(AsmNode* fromNode, AsmNode* toNode) : mFromNode(fromNode), mToNode(toNode)
{
    mFromName = fromNode != nullptr ? fromNode->GetUniqueExternalFullPath() : "<unknown target>";
    mFromNameNew = fromNode != nullptr ? fromNode->GetUniqueExternalFullPathNew() : "<unknown target>";
    mToName = toNode != nullptr ? toNode->GetUniqueExternalFullPath() : "<unknown source>";
    mToNameNew = toNode != nullptr ? toNode->GetUniqueExternalFullPathNew() : "<unknown source>";
}

std::string AsmConnector::GetTypeAsString() const
{
    switch (mType)
    {
    case ASM_CONNECTOR_INST_TO_INST: return "Inst-to-Inst";
    case ASM_CONNECTOR_INST_TO_REF: return "Inst-to-Ref";
    case ASM_CONNECTOR_REF_TO_INST: return "Ref-to-Inst";
    case ASM_CONNECTOR_REF_TO_REF: return "Ref-to-Ref";
    default: return "<unknown>";
    }
}

std::string AsmConnector::GetSubTypeAsString() const
{
    switch (mSubType)
    {
    case ASM_CONNECTOR_SUBTYPE_MML: return "MML";
    case ASM_CONNECTOR_SUBTYPE_ASSEMBLY_CONSTRAINT: return "Assembly Constraint";
    case ASM_CONNECTOR_SUBTYPE_DRAWING: return "Drawing";
    default: return "<unknown>";
    }
}

// The wrapper names the reference types of multi-model links; one table for the whole program.
std::string AsmConnector::GetMMLTypeAsString() const
{
    // Starts as an empty text, so a buffer left unwritten ends in the fallback instead of stray
    // characters.
    char buffer[64] = "";
    ORVNXPartDependencies::RefTypeToStringC(static_cast<ORV_NXPART_REF_TYPE>(mMMLType), buffer);
    return buffer[0] != '\0' ? std::string(buffer) : std::string("<unknown link type>");
}

// The result is untyped: the caller needs the connector type, or a comparison with GetFromNode, to
// know what it points to. There is no fallback to the other kind, so an instance end without a
// link gives null even when a from node is set.
const void* AsmConnector::GetFrom() const
{
    if (mFromNode != nullptr && (mType == ASM_CONNECTOR_REF_TO_REF || mType == ASM_CONNECTOR_REF_TO_INST))
    {
        return mFromNode;
    }
    if (mFromLink != nullptr && FromIsLink())
        return mFromLink;
    return nullptr;
}

const void* AsmConnector::GetTo() const
{
    if (mToNode != nullptr && (mType == ASM_CONNECTOR_REF_TO_REF || mType == ASM_CONNECTOR_INST_TO_REF))
    {
        return mToNode;
    }
    if (mToLink != nullptr && ToIsLink())
        return mToLink;
    return nullptr;
}

std::string AsmConnector::GetFromNodeName(int newName) const
{
    if (FromIsLink())
        OrvQuorel::PrintSevereWarning("Internal error in AsmConnector::GetFromNodeName", "");
    // A link end has only been warned about; the stored path is returned all the same.
    return newName != 0 ? mFromNameNew : mFromName;
}

std::string AsmConnector::GetToNodeName(int newName) const
{
    if (ToIsLink())
        OrvQuorel::PrintSevereWarning("Internal error in AsmConnector::GetToNodeName", "");
    return newName != 0 ? mToNameNew : mToName;
}

void AsmConnector::SetFromNodeName(const std::string& name, int newName)
{
    // Stricter than the getter: for a link end the stored names stay as they are.
    if (FromIsLink())
    {
        OrvQuorel::PrintSevereWarning("Internal error in AsmConnector::SetFromNodeName", "");
        return;
    }
    (newName != 0 ? mFromNameNew : mFromName) = name;
}

void AsmConnector::SetToNodeName(const std::string& name, int newName)
{
    if (ToIsLink())
    {
        OrvQuorel::PrintSevereWarning("Internal error in AsmConnector::SetToNodeName", "");
        return;
    }
    (newName != 0 ? mToNameNew : mToName) = name;
}

std::string AsmConnector::GetFromName() const
{
    const void* from = GetFrom();
    if (from == nullptr)
        return "<unknown>";
    // The pointer comparison recovers the kind of the end. It cannot match a missing node, because
    // null was turned away above.
    return from == mFromNode ? mFromNode->GetExternalName() : mFromLink->GetInstanceName();
}

std::string AsmConnector::GetToName() const
{
    const void* to = GetTo();
    if (to == nullptr)
        return "<unknown>";
    return to == mToNode ? mToNode->GetExternalName() : mToLink->GetInstanceName();
}

void AsmConnector::Dump() const
{
    const std::string separator = " ----------------------------------";
    OrvQuorel::DebugOutput("", separator);
    OrvQuorel::DebugOutput("", " Connector Type       : " + GetTypeAsString());
    OrvQuorel::DebugOutput("", "           SubType    : " + GetSubTypeAsString());
    // The link type is printed only for multi-model links, the one subtype it describes.
    if (mSubType == ASM_CONNECTOR_SUBTYPE_MML)
        OrvQuorel::DebugOutput("", "           MMLType    : " + GetMMLTypeAsString());
    OrvQuorel::DebugOutput("", "           FromName   : " + mFromName);
    OrvQuorel::DebugOutput("", "           FromNameNew: " + mFromNameNew);
    OrvQuorel::DebugOutput("", "           ToName     : " + mToName);
    OrvQuorel::DebugOutput("", "           ToNameNew  : " + mToNameNew);
    OrvQuorel::DebugOutput("", separator);
}
