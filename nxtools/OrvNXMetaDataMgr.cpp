#include "nxtools/OrvNXMetaDataMgr.h"

#include <memory>
#include <string>
#include <unordered_map>

#include "asm/AsmLink.h"
#include "asm/AsmNode.h"
#include "asm/AsmStruct.h"
#include "asm/AsmStructUtils.h"
#include "base/log/OrvQuorel.h"
#include "base/strings/OrvOpt.h"
#include "base/strings/OrvStringTools.h"
#include "base/system/OrvSystemTools.h"
#include "nxtools/OrvJtMirrorMaker.h"
#include "nxtools/OrvNXObjectUtils.h"
#include "nxtools/OrvNXPDMTools.h"
#include "nxtools/OrvNXTraverser.h"
#include "nxtools/OrvPDMTools.h"
#include "nxwrapper/ORVNXComparator.h"
#include "nxwrapper/ORVNXComponent.h"
#include "nxwrapper/ORVNXPart.h"
#include "nxwrapper/ORVNXSession.h"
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

namespace
{

bool Switch(const std::string& name)
{
    return OrvSystemTools::TestSwitchIsSetTo(name) != 0;
}

// Whether this session can set stable IDs at all: asked once, and said once
// when it cannot, rather than failing (and warning) for every component.
int& StableIdCapability()
{
    static int capability = -1;
    return capability;
}

bool CanSetStableIds()
{
    int& capability = StableIdCapability();
    if (capability == -1)
    {
        capability = ORVNXComponent::CanSetStableIds() != 0 ? 1 : 0;
        if (capability == 0)
            OrvQuorel::Print("This NX session cannot set stable IDs: components keep theirs");
    }
    return capability == 1;
}

int PFX_SetCompMetaData(ORVNXComponent* component, int /*level*/)
{
    if (component == nullptr)
    {
        OrvQuorel::Abort("Internal error in PFX_SetCompMetaData");
        return 0;
    }
    if (component->IsRootOccurrence() != 0)
        return 0;
    OrvNXMetaDataMgr::AddCompMetaData(component);
    return 1;
}

// A node whose importer never set the encoding holds the internal UTF-8.
int EncodingOf(AsmNode* node)
{
    const int encoding = node->GetMetaDataEncoding();
    return encoding == 1 ? 1 : 2;
}

bool EndsWith(const std::string& text, const std::string& tail)
{
    return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

} // namespace

OrvNXMetaDataMgr::OrvNXMetaDataMgr(ORVNXObject* object) : mObject(object)
{
    if (object == nullptr)
        OrvQuorel::Abort("Internal error in OrvNXMetaDataMgr::OrvNXMetaDataMgr()");
}

void OrvNXMetaDataMgr::ResetForTests()
{
    StableIdCapability() = -1;
}

void OrvNXMetaDataMgr::Dump(int indent)
{
    const std::string blanks(static_cast<size_t>(indent > 0 ? indent : 0), ' ');
    OrvQuorel::DebugOutput("OrvNXMetaDataMgr::Dump", blanks + "Start    dump of OrvNXMetaDataMgr");
    OrvQuorel::DebugOutput("OrvNXMetaDataMgr::Dump", blanks + "Finished dump of OrvNXMetaDataMgr");
}

int OrvNXMetaDataMgr::SynchFromNode(AsmNode* node)
{
    const std::string context = "OrvNXMetaDataMgr::SynchFromNode";
    OrvQuorel::DebugOutput(context, "Entering for >" + OrvNXObjectUtils::GetShortCharacteristicName(mObject) + "<");
    if (Switch("Omit" + context))
    {
        OrvQuorel::Print("Omitting " + context);
        return 0;
    }
    if (mObject->GetClassId() != ORV_NXOBJECT_CLASSID_NXPART)
    {
        OrvQuorel::Abort("Cannot synch AsmNode -> !ORVNXPart");
        return 0;
    }
    if (node == nullptr)
    {
        OrvQuorel::Abort("Internal error in " + context);
        return 0;
    }
    auto* part = static_cast<ORVNXPart*>(mObject);
    const int encoding = EncodingOf(node);
    const bool skipUnread = OrvOpt::QuorelPLMXMLSkipMissingMetaData();
    int changes = 0;
    // A value no importer has set is left alone when the option asks for it.
    auto write = [&](int isSet, const std::string& what, const std::string& value,
                     int (*setter)(ORVNXPart*, const std::string&, int), const std::string& line)
    {
        if (skipUnread && isSet == 0)
        {
            OrvQuorel::DebugOutput("", "Skip to set 'unread' part " + what);
            return;
        }
        if (setter(part, value, encoding) == 0)
            return;
        OrvQuorel::DebugOutput(context, line + value + "<");
        ++changes;
    };
    write(node->IsProductIdentifierSet(), "number", node->GetProductIdentifier(), OrvNXPDMTools::SetPartNumber,
          "Updated the partnumber   to >");
    write(node->IsProductLabelSet(), "nomenclature", node->GetProductLabel(), OrvNXPDMTools::SetNomenclature,
          "Updated the nomenclature to >");
    write(node->IsProductRevisionSet(), "revision", OrvPDMTools::ConvertRevision(node->GetProductRevision()),
          OrvNXPDMTools::SetRevision, "Updated the revision     to >");
    if (OrvOpt::QuorelQlnExport() && node->HasTorque() != 0)
    {
        const std::string torque = node->GetTorque();
        if (OrvNXPDMTools::SetTorque(part, torque, encoding) != 0)
        {
            OrvQuorel::DebugOutput(context, "Updated the torque       to >" + torque + "<");
            ++changes;
        }
    }
    if (OrvNXPDMTools::SetCatalogAttributes(part, node) != 0)
    {
        OrvQuorel::DebugOutput(context, "Updated the catalog attributes");
        ++changes;
    }
    if (OrvNXPDMTools::SetMetaAttributes(part, node) != 0)
    {
        OrvQuorel::DebugOutput(context, "Updated the meta attributes");
        ++changes;
    }
    // Mirrored JT wrappers get their geometric attributes rewritten: not a
    // metadata change.
    OrvJtMirrorMaker::EraseGeoAttrs(part, OrvJtMirrorMaker::GetGeoAttrs());
    OrvQuorel::DebugOutput(context, "Exiting");
    return changes;
}

int OrvNXMetaDataMgr::SynchFromLink(AsmLink* link)
{
    const std::string context = "OrvNXMetaDataMgr::SynchFromLink";
    if (Switch("Omit" + context))
    {
        OrvQuorel::Print("Omitting " + context);
        return 0;
    }
    if (mObject->GetClassId() != ORV_NXOBJECT_CLASSID_NXCOMPONENT)
    {
        OrvQuorel::Abort("Cannot synch AsmLink -> !ORVNXComponent");
        return 0;
    }
    if (link == nullptr || link->GetFather() == nullptr || link->GetChild() == nullptr)
    {
        OrvQuorel::Abort("Internal error in " + context);
        return 0;
    }
    auto* component = static_cast<ORVNXComponent*>(mObject);
    AsmNode* father = link->GetFather();
    AsmNode* child = link->GetChild();
    int changes = 0;

    std::string name = link->GetAssembledInstanceName(0, 0);
    if (Switch("AddComponentTags"))
        name += "  [" + std::to_string(component->GetTag()) + "]";
    if (OrvOpt::QuorelMarkMirrorComps())
    {
        bool mirrored = component->IsMarked(IS_MIRROR, ORV_NXOBJECT_MARKER_FILTERING_MUST_BE_SET) != 0;
        if (!mirrored)
        {
            ORVNXComponent* local = component->GetLocalEquivalent();
            mirrored = local != nullptr && local->IsMarked(IS_MIRROR, ORV_NXOBJECT_MARKER_FILTERING_MUST_BE_SET) != 0;
        }
        if (mirrored)
            name += "  [USE REFSET MIRRORED]";
    }

    auto count = [&](int result, const std::string& line)
    {
        if (result == 0)
            return;
        OrvQuorel::DebugOutput(context, line);
        ++changes;
    };
    if (OrvOpt::QuorelAssembleInstanceName() != "DontTouch")
        count(OrvNXPDMTools::SetCompInstanceName(component, name, EncodingOf(father)),
              "Updated (and/or changed lockstatus) the instname   to >" + name + "<");

    if (ORVNXSession::MultiCADIsEnabled() != 0 && !Switch("DontSetStableIDs") && OrvOpt::QuorelSetStableIDs())
    {
        if (AsmStructUtils::NodeIsA(father, 23) != 0)
            OrvQuorel::DebugOutput(context, "Do not update the stable ID to >" + name + "< for DWG father");
        else if (CanSetStableIds())
        {
            const int result = component->SetStableIdC(name.c_str());
            if (result == 1)
            {
                OrvQuorel::DebugOutput(context, "Updated the stable ID to >" + name + "<");
                ++changes;
            }
            else if (result == 0)
                OrvQuorel::DebugOutput(context, "No need to update the stable ID to >" + name + "<");
            else
                OrvQuorel::Output("Failed to set the stable ID to >" + name + "<", "", ORV_OUT_SEVERE_WARNING);
        }
        ORVNXPart* childPart = child->GetNXPart();
        if (childPart != nullptr &&
            childPart->IsMarked(PERSISTENT_TO_TRANSIENT, ORV_NXOBJECT_MARKER_FILTERING_MUST_BE_SET) != 0)
        {
            const std::string value = Switch("TestSetTzrTransient") ? "OUI" : "YES";
            count(OrvNXPDMTools::SetCompTransient(component, value, EncodingOf(father)),
                  "Updated (and/or changed lockstatus) TZR_TRANSIENT to >" + value + "<");
        }
    }

    const int childType = child->GetNXPartType();
    if (OrvQuorel::GetCustMode() == 1 && father->GetNXPartType() == ORV_NXPART_TYPE_PRODUCT &&
        (childType == ORV_NXPART_TYPE_PART || childType == ORV_NXPART_TYPE_JTPRT))
    {
        const std::string number = father->GetProductIdentifier();
        count(OrvNXPDMTools::SetCompEffectivePartNumber(component, number, EncodingOf(father)),
              "Updated (and/or changed lockstatus) the effpartnum to >" + number + "<");
    }

    if (childType == ORV_NXPART_TYPE_JTPRT && !Switch("OmitJTInstanceMetaData"))
    {
        const int encoding = EncodingOf(child);
        const std::string number = child->GetProductIdentifier();
        const std::string label = child->GetProductLabel();
        const std::string revision = child->GetProductRevision();
        count(OrvNXPDMTools::SetCompPartNumber(component, number, encoding),
              "Updated (and/or changed lockstatus) the component partnumber   to >" + number + "<");
        count(OrvNXPDMTools::SetCompNomenclature(component, label, encoding),
              "Updated (and/or changed lockstatus) the component nomenclature to >" + label + "<");
        count(OrvNXPDMTools::SetCompRevision(component, revision, encoding),
              "Updated (and/or changed lockstatus) the component revision     to >" + revision + "<");
    }
    return changes;
}

AsmNode* OrvNXMetaDataMgr::FindNodeForPart(ORVNXPart* part)
{
    if (part == nullptr)
        return nullptr;
    const std::string name = OrvNXPDMTools::GetFileName(part);
    AsmNode* node = FindNonComponentByName(name);
    const std::string jt = ".jt";
    if (node == nullptr && name.size() > jt.size() && EndsWith(name, jt))
        node = FindNonComponentByName(name.substr(0, name.size() - jt.size()) + ".prt");
    return node;
}

void OrvNXMetaDataMgr::AddPartMetaData(ORVNXPart* part)
{
    const std::string context = "OrvNXMetaDataMgr::AddPartMetaData";
    if (part == nullptr)
    {
        OrvQuorel::Abort("Internal error in " + context);
        return;
    }
    if (part->IsTypeOf(ORV_NXPART_TYPE_KIN) != 0)
        return;
    const std::string name = OrvNXPDMTools::GetFileName(part);
    const std::string title = "to set part meta data on >" + name + "<";
    OrvQuorel::DebugOutput("", "Start    " + title);
    AsmNode* node = FindNodeForPart(part);
    if (node == nullptr)
    {
        if (!EndsWith(name, "ARR00000000.prt"))
            OrvQuorel::Output("Cannot find a node with file name >" + name + "<", "", ORV_OUT_WARNING);
        return;
    }
    OrvNXMetaDataMgr manager(part);
    // Statistics are kept per full path: files of one name in two folders
    // stay apart.
    if (manager.SynchFromNode(node) != 0)
        OrvQuorelStats::AddStats(part->GetFullPath(), QUOR_STATS_ATTR_CHANGED);
    OrvQuorel::PrintInfoForced("Finished " + title);
    if (Switch(context))
        part->Dump(0, dump_only_prototype);
}

void OrvNXMetaDataMgr::AddOwnedCompMetaData(ORVNXPart* part)
{
    if (part == nullptr)
    {
        OrvQuorel::Abort("Internal error in OrvNXMetaDataMgr::AddOwnedCompMetaData");
        return;
    }
    ORVNXComponent* root = part->GetRootComponent();
    if (root == nullptr || part->IsTypeOf(ORV_NXPART_TYPE_KIN) != 0)
        return;
    const std::string title = "to set meta data on all owned components of >" + OrvNXPDMTools::GetFileName(part) + "<";
    OrvQuorel::DebugOutput("", "Start    " + title);
    OrvNXTraverser traverser(root);
    traverser.SetCallback(PFX_SetCompMetaData);
    traverser.SetChildType(ORV_NXOBJECT_CHILDTYPE_NXCOMPONENT_INST);
    traverser.ApplyRightAsLocalEquivalent();
    traverser.GetComparator()->SetLeftMarker(HAS_MASTER_EQUIVALENCE, ORV_NXOBJECT_MARKER_FILTERING_MUST_BE_SET);
    traverser.GetComparator()->SetLeftMarker(IS_DRAFTINGCOMP, ORV_NXOBJECT_MARKER_FILTERING_MUST_NOT_BE_SET);
    traverser.SetMaxLevel(1);
    traverser.Traverse();
    if (Switch("SetInstanceNamesOnOccs"))
    {
        traverser.SetChildType(ORV_NXOBJECT_CHILDTYPE_NXCOMPONENT_OCC_GLOBAL);
        traverser.Traverse();
    }
    OrvQuorel::PrintInfoForced("Finished " + title);
}

void OrvNXMetaDataMgr::AddCompMetaData(ORVNXComponent* component)
{
    const std::string context = "OrvNXMetaDataMgr::AddCompMetaData";
    if (component == nullptr)
    {
        OrvQuorel::Abort("Internal error in " + context);
        return;
    }
    if (component->GetClassId() != ORV_NXOBJECT_CLASSID_NXCOMPONENT)
    {
        OrvQuorel::Abort("Internal error II in " + context);
        return;
    }
    if (component->IsNXSuppressed() != 0)
    {
        OrvQuorel::DebugOutput(context, "Do not set meta data on suppressed component >" +
                                            OrvNXObjectUtils::GetCharacteristicName(component) + "<");
        return;
    }
    const std::string where = OrvNXPDMTools::GetContext(component);
    const std::string title =
        "to set comp meta data on " +
        OrvStringTools::FillUp(">" + OrvNXObjectUtils::GetShortCharacteristicName(component) + "<", 45, false, ' ') +
        " in context >" + where + "<";
    OrvQuorel::DebugOutput("", "Start    " + title);
    AsmLink* link = nullptr;
    if (component->IsOccurrence() != 0)
    {
        ORVNXComponent* local = component->GetLocalEquivalent();
        if (local == nullptr)
        {
            OrvQuorel::Abort(context + " - Cannot get local equivalent for >" +
                             OrvNXObjectUtils::GetCharacteristicName(component) + "<");
            return;
        }
        link = AsmStructUtils::GetLinkFromLocalOccComponent(local->GetTag());
    }
    else
        link = AsmStructUtils::GetLinkFromLocalInstComponent(component->GetTag());
    if (link == nullptr)
    {
        OrvQuorel::Abort(context + " - Cannot get local equivalent AsmLink for >" +
                         OrvNXObjectUtils::GetCharacteristicName(component) + "<");
        return;
    }
    OrvNXMetaDataMgr manager(component);
    if (manager.SynchFromLink(link) != 0)
    {
        ORVNXPart* owner = component->GetGlobalOwnerPart();
        OrvQuorelStats::AddStats(owner != nullptr ? owner->GetFullPath() : where, QUOR_STATS_ATTRINST_CHANGED);
    }
    OrvQuorel::DebugOutput("", "Finished " + title);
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
