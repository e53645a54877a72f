/*
 * Carries product data from the structure's nodes and links over to NX parts and components and
 * counts the changes for the statistics. For a part, the node is found by file name and handed to
 * SynchFromNode; for a product, a traverser calls back per owned component, whose link goes to
 * SynchFromLink. Mirror parts take two calls in fixed order: AddMirrorAttributes leaves the source
 * on the part, then SynchQlnMirrorAttribute passes it on. Node searches share one index while a
 * NodeIndexScope lives and search the structure directly otherwise.
 */
#include "nxtools/OrvNXMetaDataMgr.h"

#include <list>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "run/OrvRunState.h"
#include "asm/AsmLink.h"
#include "asm/AsmQLNEntities.h"
#include "asm/AsmNode.h"
#include "asm/AsmStruct.h"
#include "asm/AsmStructUtils.h"
#include "base/log/OrvQuorel.h"
#include "options/OrvOpt.h"
#include "base/strings/OrvOptionGeneration.h"
#include "base/strings/OrvStringTools.h"
#include "base/system/OrvFileTools.h"
#include "base/system/OrvSystemTools.h"
#include "nxtools/OrvJtMirrorMaker.h"
#include "nxtools/OrvMMLTools.h"
#include "nxtools/OrvNXMMLTools.h"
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
// While a NodeIndexScope lives: name to the first non-component node of that
// external name, and NX part to the last node bound to it.
struct NodeIndex
{
    // Holds the nodes as they were named when the scope began; a node added or renamed since is
    // not found through it.
    std::unordered_map<std::string, AsmNode*> byName;
    // Made at its first use: asking a node for its part may open that part,
    // which only a search by part does.
    std::unordered_map<const ORVNXPart*, AsmNode*> byPart;
    // A flag of its own, as an empty map is also a valid result and must not start the walk again.
    bool byPartMade = false;
};

std::unique_ptr<NodeIndex>& TheIndex()
{
    static std::unique_ptr<NodeIndex> index;
    return index;
}

// Metadata is written while every file still has its old name (the renames
// come after the saves): a node's file is the one of its external name. Its
// new name may be another node's file now (a swap or a chain of renames),
// which must keep its own product's identity.
AsmNode* FindNonComponentByName(const std::string& name)
{
    if (const auto& index = TheIndex())
    {
        // A miss in the index is final: there is no walk afterwards, as the index was built with
        // the same conditions as the loop below.
        const auto found = index->byName.find(name);
        return found != index->byName.end() ? found->second : nullptr;
    }
    for (int i = 0; i < g_MasterAsmStruct.GetNumNodes(); ++i)
    {
        AsmNode* node = g_MasterAsmStruct.GetNode(i);
        if (node != nullptr && node->IsComponent() == 0 && node->GetExternalName() == name)
            return node;
    }
    return nullptr;
}

AsmNode* NodeOfPart(ORVNXPart* part)
{
    if (const auto& index = TheIndex())
    {
        // Component nodes are not filtered out here, unlike in the search by name. The map is
        // filled once per scope, so a binding made later is not seen.
        if (!index->byPartMade)
        {
            // The last node bound to a part wins, as the plain search finds it.
            for (int i = 0; i < g_MasterAsmStruct.GetNumNodes(); ++i)
                if (AsmNode* node = g_MasterAsmStruct.GetNode(i))
                    if (ORVNXPart* bound = node->GetNXPart())
                        index->byPart[bound] = node;
            index->byPartMade = true;
        }
        const auto found = index->byPart.find(part);
        return found != index->byPart.end() ? found->second : nullptr;
    }
    return AsmStructUtils::GetNodeByNXPart(part);
}

} // namespace

OrvNXMetaDataMgr::NodeIndexScope::NodeIndexScope()
{
    // Built aside and installed at the end. The process has a single index: a scope inside another
    // would replace it and drop it at its own end, so do not nest them.
    auto index = std::make_unique<NodeIndex>();
    for (int i = 0; i < g_MasterAsmStruct.GetNumNodes(); ++i)
    {
        AsmNode* node = g_MasterAsmStruct.GetNode(i);
        if (node == nullptr || node->IsComponent() != 0)
            continue;
        // The first node in structure order wins, as the plain search finds it.
        index->byName.emplace(node->GetExternalName(), node);
    }
    TheIndex() = std::move(index);
}

OrvNXMetaDataMgr::NodeIndexScope::~NodeIndexScope()
{
    TheIndex().reset();
}

namespace
{

bool MetaDataSwitch(std::string_view name)
{
    return OrvSystemTools::TestSwitchIsSetTo(name) != 0;
}

int PFX_SetCompMetaData(ORVNXComponent* component, int /*level*/)
{
    if (component == nullptr)
    {
        OrvQuorel::Abort("Internal error in PFX_SetCompMetaData");
        return 0;
    }
    // The root is passed over with 0; other components give 1 whether or not anything on them
    // changed. Changes are counted in AddCompMetaData.
    if (component->IsRootOccurrence() != 0)
        return 0;
    OrvNXMetaDataMgr::AddCompMetaData(component);
    return 1;
}

// A node whose importer never set the encoding holds the internal UTF-8.
int EncodingOf(AsmNode* node)
{
    const int encoding = node->GetMetaDataEncoding();
    // Keeps 1 and turns any other number, 0 included, into 2, so the setters get one of two
    // values.
    return encoding == 1 ? 1 : 2;
}

bool EndsWith(const std::string& text, const std::string& tail)
{
    // The length check comes first because the start of the compare would wrap around for a text
    // shorter than the tail. For a.jt and .jt the compare starts at 1.
    return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

} // namespace

OrvNXMetaDataMgr::OrvNXMetaDataMgr(ORVNXObject* object) : mObject(object)
{
    if (object == nullptr)
        OrvQuorel::Abort("Internal error in OrvNXMetaDataMgr::OrvNXMetaDataMgr()");
}

void OrvNXMetaDataMgr::Dump(int indent)
{
    // A negative indent counts as 0; converted to a size it would ask for a huge string.
    const std::string blanks(static_cast<size_t>(indent > 0 ? indent : 0), ' ');
    OrvQuorel::DebugOutput("OrvNXMetaDataMgr::Dump", blanks + "Start    dump of OrvNXMetaDataMgr");
    OrvQuorel::DebugOutput("OrvNXMetaDataMgr::Dump", blanks + "Finished dump of OrvNXMetaDataMgr");
}

// Returns how many of six groups changed: number, nomenclature, revision, torque, catalog and meta
// attributes. The last two count as one each, however many attributes they touch. A result of 0
// also stands for an omitted or refused call.
int OrvNXMetaDataMgr::SynchFromNode(AsmNode* node)
{
    // Asked for every part: the names are made once, the trace line only when written.
    static const std::string context = "OrvNXMetaDataMgr::SynchFromNode";
    static const std::string omitSwitch = "Omit" + context;
    OrvQuorel::DebugOutput(context, OrvQuorel::DebugLineIsWritten()
                                        ? "Entering for >" + OrvNXObjectUtils::GetShortCharacteristicName(mObject) + "<"
                                        : std::string());
    if (MetaDataSwitch(omitSwitch))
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
    auto write = [&](int isSet, std::string_view what, const std::string& value,
                     int (*setter)(ORVNXPart*, const std::string&, int), std::string_view line)
    {
        // With the option off, an unset value goes to the setter like the others, just as the
        // getter returns it.
        if (skipUnread && isSet == 0)
        {
            OrvQuorel::DebugOutput("", "Skip to set 'unread' part " + std::string(what));
            return;
        }
        if (setter(part, value, encoding) == 0)
            return;
        OrvQuorel::DebugOutput(context, std::string(line) + value + "<");
        ++changes;
    };
    write(node->IsProductIdentifierSet(), "number", node->GetProductIdentifier(), OrvNXPDMTools::SetPartNumber,
          "Updated the partnumber   to >");
    write(node->IsProductLabelSet(), "nomenclature", node->GetProductLabel(), OrvNXPDMTools::SetNomenclature,
          "Updated the nomenclature to >");
    write(node->IsProductRevisionSet(), "revision", OrvPDMTools::ConvertRevision(node->GetProductRevision()),
          OrvNXPDMTools::SetRevision, "Updated the revision     to >");
    // Torque needs both the option and a value on the node; for a node without torque, SetTorque
    // is not called, so no empty value is written through it.
    if (OrvOpt::QuorelQlnExport() && node->HasTorque() != 0)
    {
        const std::string torque = node->GetTorque();
        if (OrvNXPDMTools::SetTorque(part, torque, encoding) != 0)
        {
            OrvQuorel::DebugOutput(context, "Updated the torque       to >" + torque + "<");
            ++changes;
        }
    }
    // This call and the next get the node itself, so neither the option to skip unset values nor
    // the encoding chosen above is handed to them.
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
    // metadata change. The names are fixed: built once, not for every part.
    static const std::map<std::string, string_match_type> geoAttrs = OrvJtMirrorMaker::GetGeoAttrs();
    OrvJtMirrorMaker::EraseGeoAttrs(part, geoAttrs);
    OrvQuorel::DebugOutput(context, "Exiting");
    return changes;
}

namespace
{
// The options every component's synchronisation asks, read again only after
// an option changed.
struct LinkSynchOptions
{
    bool markMirrorComps = false;
    bool touchInstanceName = false;
    bool setStableIds = false;
};

const LinkSynchOptions& CurrentLinkSynchOptions()
{
    static unsigned generation = 0;
    static LinkSynchOptions options;
    // Comparing one number replaces three option queries per component. A further option for
    // SynchFromLink has to be read inside this block to be refreshed with the others.
    if (generation != OrvOptionGeneration::Current())
    {
        options.markMirrorComps = OrvOpt::QuorelMarkMirrorComps();
        options.touchInstanceName =
            OrvOpt::QuorelAssembleInstanceName() != OrvOptEnum::QuorelAssembleInstanceName::DontTouch;
        options.setStableIds = OrvOpt::QuorelSetStableIDs();
        generation = OrvOptionGeneration::Current();
    }
    // Hands out the shared static, so a caller that keeps the reference sees the values change
    // once a later call refreshes them.
    return options;
}
} // namespace

// Works through one component in order: instance name, stable ID, transient mark, effective part
// number, then the child's product data for JT parts. Each step has conditions of its own, and the
// number of changes is returned.
int OrvNXMetaDataMgr::SynchFromLink(AsmLink* link)
{
    static const std::string context = "OrvNXMetaDataMgr::SynchFromLink";
    static const std::string omitSwitch = "Omit" + context;
    const LinkSynchOptions& options = CurrentLinkSynchOptions();
    if (MetaDataSwitch(omitSwitch))
    {
        OrvQuorel::Print("Omitting " + context);
        return 0;
    }
    if (mObject->GetClassId() != ORV_NXOBJECT_CLASSID_NXCOMPONENT)
    {
        OrvQuorel::Abort("Cannot synch AsmLink -> !ORVNXComponent");
        return 0;
    }
    // Both ends are needed: the father gives the encoding for the name, the transient mark and the
    // effective part number, the child the data for JT parts.
    if (link == nullptr || link->GetFather() == nullptr || link->GetChild() == nullptr)
    {
        OrvQuorel::Abort("Internal error in " + context);
        return 0;
    }
    auto* component = static_cast<ORVNXComponent*>(mObject);
    AsmNode* father = link->GetFather();
    AsmNode* child = link->GetChild();
    int changes = 0;

    // Asked for every component: the switch names are made once.
    static const std::string addTagsSwitch = "AddComponentTags";
    static const std::string noStableIdsSwitch = "DontSetStableIDs";
    static const std::string omitJtSwitch = "OmitJTInstanceMetaData";
    const std::string_view assembled = link->GetAssembledInstanceName(0, 0);
    // Notes are collected to go behind the name. With the tag switch on, tag 815 and a mirrored
    // component, BOLT.1 becomes "BOLT.1  [815]  [USE REFSET MIRRORED]". This longer name serves as
    // instance name and as stable ID alike.
    std::string notes;
    if (MetaDataSwitch(addTagsSwitch))
        notes += "  [" + std::to_string(component->GetTag()) + "]";
    if (options.markMirrorComps)
    {
        bool mirrored = component->IsMarked(IS_MIRROR, ORV_NXOBJECT_MARKER_FILTERING_MUST_BE_SET) != 0;
        if (!mirrored)
        {
            // The mark may sit on the local equivalent instead of the component at hand, so both
            // are asked before the note is left out.
            ORVNXComponent* local = component->GetLocalEquivalent();
            mirrored = local != nullptr && local->IsMarked(IS_MIRROR, ORV_NXOBJECT_MARKER_FILTERING_MUST_BE_SET) != 0;
        }
        if (mirrored)
            notes += "  [USE REFSET MIRRORED]";
    }
    std::string name(assembled);
    name += notes;

    // Asked for every component: a line is made only for a change a log takes.
    auto count = [&](int result, const auto& line)
    {
        if (result == 0)
            return;
        OrvQuorel::DebugOutput(context, OrvQuorel::DebugLineIsWritten() ? line() : std::string());
        ++changes;
    };
    if (options.touchInstanceName)
        count(OrvNXPDMTools::SetCompInstanceName(component, name, EncodingOf(father)),
              [&] { return std::string("Updated (and/or changed lockstatus) the instname   to >" + name + "<"); });

    // All three conditions guard the transient mark further down as well, not just the stable ID.
    if (ORVNXSession::MultiCADIsEnabled() != 0 && !MetaDataSwitch(noStableIdsSwitch) && options.setStableIds)
    {
        if (AsmStructUtils::NodeIsA(father, 23) != 0)
            OrvQuorel::DebugOutput(context, "Do not update the stable ID to >" + name + "< for DWG father");
        else
        {
            // Result 1 means changed and is counted, 0 means no update was needed, and anything
            // else is a failure that gets a severe warning but lets the remaining steps run.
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
            const std::string value = MetaDataSwitch("TestSetTzrTransient") ? "OUI" : "YES";
            count(OrvNXPDMTools::SetCompTransient(component, value, EncodingOf(father)),
                  [&] { return std::string("Updated (and/or changed lockstatus) TZR_TRANSIENT to >" + value + "<"); });
        }
    }

    const int childType = child->GetNXPartType();
    // The component gets the number of the product above it, not that of its own child. This needs
    // mode 1 and a PART or JTPRT child directly under a PRODUCT.
    if (OrvRunState::GetCustMode() == 1 && father->GetNXPartType() == ORV_NXPART_TYPE_PRODUCT &&
        (childType == ORV_NXPART_TYPE_PART || childType == ORV_NXPART_TYPE_JTPRT))
    {
        const std::string number = father->GetProductIdentifier();
        count(OrvNXPDMTools::SetCompEffectivePartNumber(component, number, EncodingOf(father)),
              [&] { return std::string("Updated (and/or changed lockstatus) the effpartnum to >" + number + "<"); });
    }

    if (childType == ORV_NXPART_TYPE_JTPRT && !MetaDataSwitch(omitJtSwitch))
    {
        // The child's own product data is put on the component, so the child's encoding applies
        // here and not the father's as in the steps before.
        const int encoding = EncodingOf(child);
        const std::string number = child->GetProductIdentifier();
        const std::string label = child->GetProductLabel();
        const std::string revision = child->GetProductRevision();
        count(OrvNXPDMTools::SetCompPartNumber(component, number, encoding),
              [&] {
                  return std::string("Updated (and/or changed lockstatus) the component partnumber   to >" + number +
                                     "<");
              });
        count(OrvNXPDMTools::SetCompNomenclature(component, label, encoding),
              [&] {
                  return std::string("Updated (and/or changed lockstatus) the component nomenclature to >" + label +
                                     "<");
              });
        count(OrvNXPDMTools::SetCompRevision(component, revision, encoding),
              [&] {
                  return std::string("Updated (and/or changed lockstatus) the component revision     to >" + revision +
                                     "<");
              });
    }
    return changes;
}

AsmNode* OrvNXMetaDataMgr::FindNodeForPart(ORVNXPart* part)
{
    if (part == nullptr)
        return nullptr;
    const std::string name = OrvNXPDMTools::GetFileName(part);
    AsmNode* node = FindNonComponentByName(name);
    // A JT file may belong to a node named after its part: wheel.jt without a node of its own is
    // searched again as wheel.prt. The exact name goes first. A bare ".jt" is left out, as nothing
    // would remain in front of the ending.
    const std::string jt = ".jt";
    if (node == nullptr && name.size() > jt.size() && EndsWith(name, jt))
        node = FindNonComponentByName(name.substr(0, name.size() - jt.size()) + ".prt");
    return node;
}

void OrvNXMetaDataMgr::AddPartMetaData(ORVNXPart* part)
{
    static const std::string context = "OrvNXMetaDataMgr::AddPartMetaData";
    if (part == nullptr)
    {
        OrvQuorel::Abort("Internal error in " + context);
        return;
    }
    if (part->IsTypeOf(ORV_NXPART_TYPE_KIN) != 0)
        return;
    const std::string name = OrvNXPDMTools::GetFileName(part);
    const std::string title = "to set part meta data on >" + name + "<";
    OrvQuorel::DebugOutput("", OrvQuorel::DebugLineIsWritten() ? "Start    " + title : std::string());
    AsmNode* node = FindNodeForPart(part);
    if (node == nullptr)
    {
        // Names with this ending get no warning; in either case the method ends without writing
        // anything on the part.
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
    if (MetaDataSwitch(context))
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
    // AddCompMetaData aborts when it finds no link for a component, so these markers matter for
    // more than speed: they keep components without a master equivalence, and drafting components,
    // away from the callback.
    traverser.GetComparator()->SetLeftMarker(HAS_MASTER_EQUIVALENCE, ORV_NXOBJECT_MARKER_FILTERING_MUST_BE_SET);
    traverser.GetComparator()->SetLeftMarker(IS_DRAFTINGCOMP, ORV_NXOBJECT_MARKER_FILTERING_MUST_NOT_BE_SET);
    // Level 1 keeps to the direct components; deeper ones belong to the parts that hold them.
    traverser.SetMaxLevel(1);
    traverser.Traverse();
    if (MetaDataSwitch("SetInstanceNamesOnOccs"))
    {
        // The second pass keeps callback, markers and level from above and changes the child type
        // alone. Each occurrence is then led back to its local equivalent in AddCompMetaData.
        traverser.SetChildType(ORV_NXOBJECT_CHILDTYPE_NXCOMPONENT_OCC_GLOBAL);
        traverser.Traverse();
    }
    OrvQuorel::PrintInfoForced("Finished " + title);
}

void OrvNXMetaDataMgr::AddCompMetaData(ORVNXComponent* component)
{
    static const std::string context = "OrvNXMetaDataMgr::AddCompMetaData";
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
    // Tested before the link is looked up, so a suppressed component without a link does not
    // abort.
    if (component->IsNXSuppressed() != 0)
    {
        OrvQuorel::DebugOutput(context, "Do not set meta data on suppressed component >" +
                                            OrvNXObjectUtils::GetCharacteristicName(component) + "<");
        return;
    }
    // Asked for every component of every product: the names go into the
    // two debug lines only when a log takes them.
    const bool written = OrvQuorel::DebugLineIsWritten();
    const std::string where = written ? OrvNXPDMTools::GetContext(component) : std::string();
    const std::string title =
        written ? "to set comp meta data on " +
                      OrvStringTools::FillUp(">" + OrvNXObjectUtils::GetShortCharacteristicName(component) + "<", 45,
                                             false, ' ') +
                      " in context >" + where + "<"
                : std::string();
    OrvQuorel::DebugOutput("", written ? "Start    " + title : std::string());
    AsmLink* link = nullptr;
    // Links are found by the tags of local components. An occurrence is led to its local
    // equivalent first and that one's tag is used; an instance is looked up by its own tag,
    // through a separate search.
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
        // Counted under the part that owns the component; without an owner the context takes its
        // place. It is asked for again here because the text above stays empty when no debug line
        // is written.
        ORVNXPart* owner = component->GetGlobalOwnerPart();
        OrvQuorelStats::AddStats(owner != nullptr ? owner->GetFullPath() : OrvNXPDMTools::GetContext(component),
                                 QUOR_STATS_ATTRINST_CHANGED);
    }
    OrvQuorel::DebugOutput("", written ? "Finished " + title : std::string());
}

namespace
{
// Name of the pseudo attribute through which the two mirror methods below hand over the value;
// both have to use the same one.
const char* const kMirrorSource = "NX Mirror Source";
const char* const kMirrorType = "MirrorPartType";
const char* const kQlnMirrorSource = "j0NXMirrorSource";
} // namespace

int OrvNXMetaDataMgr::CheckMirrorSourceAttr(OrvQLNEntity* entity, const std::string& name)
{
    if (entity->HasAttr(name) != 0)
        return 1;
    OrvQuorel::PrintSevereWarning("Entity >" + entity->GetPrefixedId() + "< does not have the attribute >" + name +
                                  "<, cannot add attribute >" + kMirrorSource + "<");
    return 0;
}

// Builds a value of the form serial_sequence_model for the source of a mirrored part. The pieces
// come from the source node's QLN entity or, failing that, from the source's file name.
void OrvNXMetaDataMgr::AddMirrorAttributes(ORVNXPart* part)
{
    const std::string context = "OrvNXMetaDataMgr::AddMirrorAttributes";
    if (part == nullptr || part->HasAttribute(kMirrorType) == 0)
        return;
    std::string type;
    if (OrvNXObjectUtils::GetProperty(part, kMirrorType, type) != 1)
    {
        OrvQuorel::PrintSevereWarning(
            OrvStringTools::InternalError(context, __LINE__, __FILE__, "Cannot read the mirror prtType"));
        return;
    }
    if (type != "ExactMirror")
    {
        OrvQuorel::Print(std::string(kMirrorType) + " is set, but the value is not >" + "ExactMirror" + "<");
        return;
    }
    const std::string fileName = OrvNXObjectUtils::GetShortCharacteristicName(part);
    const std::string fullPath = OrvNXObjectUtils::GetCharacteristicName(part);
    const std::list<std::string> dependencies =
        OrvNXPDMTools::GetDependentPrts(fullPath, 1, 1, 1, 1, ORV_NXPART_TYPE_ANY, ORV_NXPART_REF_TYPE_MML, 0);
    // The list is expected to hold the part itself and its one source; with any other number the
    // source cannot be told.
    if (dependencies.size() != 2)
    {
        OrvQuorel::Output("Mirror target part >" + fileName + "< has an unexpected number (" +
                              std::to_string(dependencies.size()) + ") of Wave dependencies, I would expect [2]",
                          "", ORV_OUT_WARNING);
        // The value lives in memory only; a real attribute of that name is
        // removed as well.
        part->RemovePseudoAttribute(kMirrorSource);
        OrvNXObjectUtils::CleanupProperty(part, kMirrorSource);
        return;
    }
    std::string sourcePath;
    // The entry that differs from the part's own path is the source. The compare is on the full
    // text, so both paths have to be written alike.
    for (const std::string& dependency : dependencies)
        if (dependency != fullPath)
        {
            sourcePath = dependency;
            break;
        }
    const std::string sourceName = OrvFileTools::GetFileName(sourcePath);
    OrvQuorel::Print("Mirror target part >" + fileName + "< is a copy from source part >" + sourceName + "<");

    std::string serial;
    std::string sequence;
    std::string model;
    bool found = false;
    // The node goes before the file name because it also knows the sequence. A node without an
    // entity ends the method, while an entity that lacks an attribute leads on to the file name.
    if (AsmNode* source = g_MasterAsmStruct.FindNodeByExtName(sourceName, 0, 0))
    {
        OrvQLNEntity* entity = source->GetQlnFileEntity();
        if (entity == nullptr)
        {
            OrvQuorel::PrintSevereWarning(
                OrvStringTools::InternalError(context, __LINE__, __FILE__, "Missing qln entity"));
            return;
        }
        // The tests stop at the first missing attribute, so one warning is given per part rather
        // than three.
        if (CheckMirrorSourceAttr(entity, "j0CTModSnr") != 0 && CheckMirrorSourceAttr(entity, "Sequence") != 0 &&
            CheckMirrorSourceAttr(entity, "j0CTModNumber") != 0)
        {
            serial = entity->GetAttrVal("j0CTModSnr");
            sequence = entity->GetAttrVal("Sequence");
            model = entity->GetAttrVal("j0CTModNumber");
            found = true;
        }
    }
    if (!found)
    {
        std::string base = sourceName;
        OrvFileTools::RemoveExtension(base);
        const std::vector<std::string> pieces = OrvStringTools::TokenizeToVector(base, "_", 0);
        // Two pieces with digits in the second are needed: AB12_340.prt gives serial AB12, model
        // 340 and sequence x, while AB12_3_40.prt has three pieces and sets nothing.
        if (pieces.size() != 2 || OrvStringTools::IsDigits(pieces[1]) == 0)
        {
            OrvQuorel::Output("For mirror target part >" + fileName + "<, the source part name >" + sourceName +
                                  "< does not qualify to set " + kQlnMirrorSource +
                                  " (impossible filename tokenization)",
                              "", ORV_OUT_WARNING);
            return;
        }
        serial = pieces[0];
        sequence = "x";
        model = pieces[1];
    }
    // A copy that is not up to date does not show the source's sequence.
    if (OrvNXMMLTools::GetWaveLinkStatus(part, "mirror") != ORV_WAVE_LINK_STATUS_UP_TO_DATE)
        sequence = "x";
    // Serial AB12, sequence 7 and model 340 give AB12_7_340, or AB12_x_340 when the copy is not
    // known to be up to date. An undefined link status counts as not up to date too.
    const std::string value = serial + "_" + sequence + "_" + model;
    OrvNXPDMTools::SetMirrorSource(part, value, 0);
    OrvQuorel::Print("Updated the mirror src pseudo attr >" + std::string(kMirrorSource) + "< to >" + value + "<");
}

void OrvNXMetaDataMgr::SynchQlnMirrorAttribute(ORVNXPart* part, std::ostream* info)
{
    const std::string context = "OrvNXMetaDataMgr::SynchQlnMirrorAttribute";
    if (part == nullptr)
        return;
    std::string value;
    // Zero means that the part holds no mirror source, which is passed on below rather than
    // treated as an error.
    const int found = part->GetPseudoAttributeText(kMirrorSource, value);
    AsmNode* node = NodeOfPart(part);
    if (node == nullptr)
    {
        OrvQuorel::DebugOutput(context, "Did not find a master node for NX part >" +
                                            OrvNXObjectUtils::GetShortCharacteristicName(part) + "<");
        return;
    }
    if (info == nullptr)
    {
        // Called with found at 0 as well, so that a value left on the node from before is cleared.
        // In the stream case no record is written for such a part.
        AsmQLNEntities::SetOrUnsetQlnMirrorAttribute(node, found, value);
        return;
    }
    // The record escapes its fields: a QLN value with a line break or the
    // separator cannot cut or forge a record.
    if (found != 0)
        *info << OrvMMLTools::GetMirrorMMLInfoLine(OrvNXPDMTools::GetFileName(part), value) << "\n";
}
