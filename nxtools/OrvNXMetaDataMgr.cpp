#include "nxtools/OrvNXMetaDataMgr.h"

#include <memory>
#include <string>
#include <unordered_map>

#include "asm/AsmNode.h"
#include "asm/AsmStruct.h"
#include "base/log/OrvQuorel.h"
#include "nxwrapper/ORVNXPart.h"
#include "qln/OrvQLNEntity.h"
#include "run/OrvQuorelStats.h"

namespace
{

// Name to the first non-component node of that external or new external
// name, while a NodeIndexScope lives.
std::unique_ptr<std::unordered_map<std::string, AsmNode*>>& NameIndex()
{
    static std::unique_ptr<std::unordered_map<std::string, AsmNode*>> index;
    return index;
}

AsmNode* FindNonComponentByName(const std::string& name)
{
    if (const auto& index = NameIndex())
    {
        const auto found = index->find(name);
        return found != index->end() ? found->second : nullptr;
    }
    for (int i = 0; i < g_MasterAsmStruct.GetNumNodes(); ++i)
    {
        AsmNode* node = g_MasterAsmStruct.GetNode(i);
        if (node != nullptr && node->IsComponent() == 0 &&
            (node->GetExternalName() == name || node->GetExternalNameNew() == name))
        {
            return node;
        }
    }
    return nullptr;
}

} // namespace

OrvNXMetaDataMgr::NodeIndexScope::NodeIndexScope()
{
    auto index = std::make_unique<std::unordered_map<std::string, AsmNode*>>();
    for (int i = 0; i < g_MasterAsmStruct.GetNumNodes(); ++i)
    {
        AsmNode* node = g_MasterAsmStruct.GetNode(i);
        if (node == nullptr || node->IsComponent() != 0)
            continue;
        // The first node in structure order wins, as the plain search finds it.
        index->emplace(node->GetExternalName(), node);
        index->emplace(node->GetExternalNameNew(), node);
    }
    NameIndex() = std::move(index);
}

OrvNXMetaDataMgr::NodeIndexScope::~NodeIndexScope()
{
    NameIndex().reset();
}

AsmNode* OrvNXMetaDataMgr::FindNodeForPart(ORVNXPart* part)
{
    if (part == nullptr)
        return nullptr;
    const std::string name = part->GetFileName();
    AsmNode* node = FindNonComponentByName(name);
    const std::string jt = ".jt";
    if (node == nullptr && name.size() > jt.size() && name.compare(name.size() - jt.size(), jt.size(), jt) == 0)
        node = FindNonComponentByName(name.substr(0, name.size() - jt.size()) + ".prt");
    return node;
}

void OrvNXMetaDataMgr::AddPartMetaData(ORVNXPart* part)
{
    if (part == nullptr)
    {
        OrvQuorel::Abort("Internal error in OrvNXMetaDataMgr::AddPartMetaData");
        return;
    }
    if (part->IsTypeOf(ORV_NXPART_TYPE_KIN) != 0)
        return;
    const std::string name = part->GetFileName();
    const std::string title = "to set part meta data on >" + name + "<";
    OrvQuorel::DebugOutput("OrvNXMetaDataMgr::AddPartMetaData", "Start    " + title);
    bool changed = false;
    if (AsmNode* node = FindNodeForPart(part))
    {
        // An empty node value leaves the part's own value alone.
        auto write = [part, &changed](const std::string& wanted, std::string (ORVNXPart::*get)(),
                                      void (ORVNXPart::*set)(const std::string&))
        {
            if (wanted.empty() || (part->*get)() == wanted)
                return;
            (part->*set)(wanted);
            changed = true;
        };
        write(node->GetProductIdentifier(), &ORVNXPart::GetPartNumber, &ORVNXPart::SetPartNumber);
        write(node->GetProductLabel(), &ORVNXPart::GetNomenclature, &ORVNXPart::SetNomenclature);
        write(node->GetProductRevision(), &ORVNXPart::GetRevision, &ORVNXPart::SetRevision);
    }
    if (changed)
        OrvQuorelStats::AddStats(part->GetFullPath(), QUOR_STATS_ATTR_CHANGED);
    OrvQuorel::DebugOutput("OrvNXMetaDataMgr::AddPartMetaData", "Finished " + title);
}

void OrvNXMetaDataMgr::SetOrUnsetQlnMirrorAttribute(AsmNode* node, int set, const std::string& value)
{
    const std::string context = "OrvNXMetaDataMgr::SetOrUnsetQlnMirrorAttribute";
    const std::string attribute = "j0NXMirrorSource";
    OrvQLNEntity* file = node != nullptr ? node->GetQlnFileEntity() : nullptr;
    if (file == nullptr)
    {
        OrvQuorel::DebugOutput(context, "Missing qln entity");
        return;
    }
    if (set != 0)
    {
        file->SetAttrVal(attribute, value, ORV_QLN_ATTR_ENCODING_UTF8);
        return;
    }
    if (file->HasAttr(attribute) == 0 || file->IsAttrActive(attribute) == 0)
        return;
    OrvQuorel::Output("Deactivating mirror attribute " + attribute + " = >" + file->GetAttrVal(attribute) + "< on >" +
                          node->GetExternalName() + "<",
                      "", ORV_OUT_WARNING);
    file->ActivateAttr(attribute, 0);
}
