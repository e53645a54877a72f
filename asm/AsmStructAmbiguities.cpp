/*
 * Makes the names in an assembly graph unambiguous, by reporting, splitting or merging the nodes
 * that clash. ResolveAmbiguities drives the stages in a fixed order: a report on equal external
 * names in different directories, then either the repair of repeated models or, in reverse mode,
 * the merging of equal components, and last the renaming of equal file names. The stages hand
 * results on only through the graph itself, so each one sees the nodes that the one before added
 * or removed. The component merge recurses from the roots and keeps its progress in s_Open and
 * s_ComponentsSettled. BreakupAmbiguities goes the opposite way and splits a component whose
 * fathers lead to different physical nodes.
 */
#include "asm/AsmQLNEntities.h"
#include "asm/AsmStruct.h"

#include <algorithm>
#include <cmath>
#include <string_view>
#include <tuple>
#include <unordered_map>
#include <unordered_set>

#include "asm/AsmConnector.h"
#include "asm/AsmLink.h"
#include "asm/AsmNode.h"
#include "asm/AsmNodeNXProd.h"
#include "asm/AsmNodeProdV5.h"
#include "asm/AsmStructUtils.h"
#include "asm/AsmStructInternal.h"
#include "base/log/OrvLog.h"
#include "base/log/OrvMessageCatalogue.h"
#include "base/log/OrvQuorel.h"
#include "options/OrvOpt.h"
#include "base/strings/OrvStringTools.h"
#include "base/system/OrvFileTools.h"
#include "base/system/OrvFolderTools.h"
#include "base/system/OrvSystemTools.h"
#include "options/OrvOption.h"
#include "options/OrvOptionValue.h"
#include "options/OrvRunInputs.h"
#include "qln/OrvQLNEntity.h"
#include "qln/OrvQLNFile.h"
#include "qln/OrvQLNRunModes.h"

using namespace AsmStructInternal;

// ---------------------------------------------------------------------------
// Ambiguity checks

namespace
{

// Replaces one occurrence X of a duplicated model by a product of its own
// above the shared copy C.
void replace_X_with_YcopyX(bool append, AsmNode* copy, AsmNode* x)
{
    // Counted up before use, so the first replacement gets 1. ResolveExtModelNameAmbiguities sets
    // the counter back to 0 for each model name, and the number only has to tell apart the
    // products made for one name.
    const int count = ++gAsmStructStatics.replaceCount;
    auto* y = new AsmNodeProdV5(x->GetFilename(), x->GetLocalname());
    y->AddFilenamePostfix(count);
    y->AddLocalnamePostfix(count);
    y->SetId(OrvStringTools::Exportify(x->GetId() + "_CATProduct"));
    y->SetFilename(OrvFileTools::ExportifyFileName(y->GetFilename()));
    y->SetLocalname(OrvFileTools::ExportifyFileName(y->GetLocalname()));
    // No number is added here, unlike in the file name and the local name: wheel.model becomes
    // wheel.CATProduct for each occurrence. The CATProduct ending also keeps the scan in
    // ResolveExtModelNameAmbiguities from taking these products for repeated models.
    y->SetExternalName(
        OrvFileTools::ExportifyFileName(OrvFileTools::ReplaceExtension(x->GetExternalName(), "CATProduct")), 0);
    y->SetExternalPath(x->GetExternalPath(), 0);
    y->SetMetaDataEncoding(x->GetMetaDataEncoding());
    y->SetProductIdentifier(x->GetProductIdentifier());
    y->SetProductLabel(x->GetProductLabel());
    y->SetProductRevision(x->GetProductRevision());
    y->SetProductDefinition(x->GetProductDefinition());
    y->SetProductDescription(x->GetProductDescription());
    // The new name and path start out equal to the current ones, so the product enters the
    // structure without a pending rename.
    y->SetExternalNameNew(y->GetExternalName(), 0);
    y->SetExternalPathNew(y->GetExternalPath(), 0);
    // y serves only as a pattern. It is deleted at once, and from here on the work must go on with
    // the node that ReplaceLeaf returns.
    AsmNode* placed = g_MasterAsmStruct.ReplaceLeaf(x, y);
    delete y;
    // Tested before the copy is appended or linked, so a failed replacement leaves no
    // half-connected copy in the node list.
    if (placed == nullptr)
    {
        OrvQuorel::Abort(AsmStructError("replace_X_with_YcopyX", "Error repairing the structure"), 1);
        return;
    }
    // The caller passes true for the first replacement only. The copy enters the node list once,
    // but gets one father link for each occurrence that is replaced.
    if (append)
        g_MasterAsmStruct.AppendNode(copy);
    // The product has just been made and has this one child, so the instance number can be fixed:
    // a copy with part number P100 becomes instance P100.1.
    AsmLink* link = NewIdentityLink(placed, copy);
    link->SetInstanceName(copy->GetProductIdentifier() + ".1");
}

} // namespace

// Runs the stages in the order in which they depend on each other. Each can be switched off by its
// own option, which is logged as a warning so that a later name clash can be traced back to it.
void AsmStruct::ResolveAmbiguities()
{
    const char* context = "AsmStruct::ResolveAmbiguities";
    const bool trace = AsmStructSwitch("AsmStructResolveAmbiguities");
    // Leaves before the first dump and the start message, so with this option the structure passes
    // through untouched.
    if (OrvOpt::OmitStructureChecks())
    {
        LogAlways("@@ WARNING : Omitting all structure checks! (-OmitStructureChecks=yes)");
        return;
    }
    OrvQuorel::Print("Start    resolving ambiguities of filenames in assembly structure", "", ORV_OUT_INFO);
    DumpTraced(*this, trace, context, "AsmStruct before ResolveAmbiguities:");
    if (OrvOpt::OmitStructureCheckDiffPaths())
        LogAlways("@@ WARNING : Omitting structure check for diff. file paths! (-OmitStructureCheckDiffPaths=yes)");
    else
        ResolveExtNameAmbiguities();
    DumpTraced(*this, trace, context, "AsmStruct after ResolveExtNameAmbiguities:");
    const std::string multiCompLine =
        "@@ WARNING : Omitting structure check for multi components! (-OmitStructureCheckMultiComp=yes)";
    // The two middle stages exclude each other: outside reverse mode repeated models get products
    // of their own, in reverse mode equal components are merged instead.
    if (!OrvHooks::IsReverseActive())
    {
        if (OrvOpt::OmitStructureCheckMultiComp())
            LogAlways(multiCompLine);
        else
            ResolveExtModelNameAmbiguities("");
    }
    DumpTraced(*this, trace, context, "AsmStruct after ResolveExtModelNameAmbiguities:");
    if (OrvHooks::IsReverseActive() && !AsmStructSwitch("OmitResolveComponentAmbiguities"))
    {
        if (OrvOpt::OmitStructureCheckMultiComp())
            LogAlways(multiCompLine);
        else
            ResolveComponentAmbiguities();
    }
    DumpTraced(*this, trace, context,
               "AsmStruct after ResolveModelNameAmbiguities resp. ResolveComponentAmbiguities():");
    // Must stay last. The earlier stages add copies and products to the node list, and their file
    // names have to take part in this check too.
    if (OrvOpt::OmitStructureCheckIdentBaseName())
    {
        LogAlways("@@ WARNING : Omitting structure check for identical base names! "
                  "(-OmitStructureCheckIdentBaseNames=yes)");
    }
    else
    {
        ResolveFilenameAmbiguities();
    }
    DumpTraced(*this, trace, context, "AsmStruct after ResolveAmbiguities:");
    OrvQuorel::Print("Finished resolving ambiguities", "", ORV_OUT_INFO);
}

// Only reports; neither nodes nor links are changed. Nodes that are null or carry the collector
// marker take no part.
void AsmStruct::ResolveExtNameAmbiguities()
{
    const std::string collector = "ASM-NODE-IS-COLLECTOR";
    // Nodes grouped by external name keep the pairs in the order of the
    // all-pairs walk: by first index, then by second.
    std::map<std::string, std::vector<size_t>> byName;
    for (size_t i = 0; i < mNodes.size(); ++i)
    {
        if (mNodes[i] != nullptr && mNodes[i]->HasMarker(collector) == 0)
            byName[mNodes[i]->GetExternalName()].push_back(i);
    }
    std::vector<std::pair<size_t, size_t>> pairs;
    for (const auto& [name, indexes] : byName)
    {
        for (size_t a = 0; a < indexes.size(); ++a)
        {
            for (size_t b = a + 1; b < indexes.size(); ++b)
            {
                // Equal paths are no matter for this report. With one name at nodes 2, 5 and 9 and
                // the paths A, A and B, the pairs are (2,9) and (5,9).
                if (mNodes[indexes[a]]->GetExternalPath() != mNodes[indexes[b]]->GetExternalPath())
                    pairs.emplace_back(indexes[a], indexes[b]);
            }
        }
    }
    // The map hands out its groups by name, not by node. If name a is at 1 and 4 and name b at 0
    // and 3, the pairs arrive as (1,4), (0,3), and the sort puts (0,3) first.
    std::sort(pairs.begin(), pairs.end());
    for (const auto& [i, j] : pairs)
    {
        OrvQuorel::Output("Node >" + mNodes[i]->GetExternalName() + "<" +
                              "\n    is referenced from different directories:" + "\n       >" +
                              mNodes[i]->GetExternalPath() + "<" + "\n       >" + mNodes[j]->GetExternalPath() + "<" +
                              "\n    This is not fully supported.",
                          "", ORV_OUT_WARNING);
    }
}

// Works in two modes. An empty name scans the whole structure and calls the method again for each
// repeated name; a given name repairs that one and returns 1 if anything was replaced. The outer
// call returns 0 in either case.
int AsmStruct::ResolveExtModelNameAmbiguities(const std::string& name)
{
    gAsmStructStatics.replaceCount = 0;
    if (name.empty())
    {
        // Only a name held by two nodes can be repaired; names are counted
        // once and again after each repair, which changes the node list.
        std::set<std::string> done;
        // A repair ends the inner loop through again, because indexes and counts from before it no
        // longer fit the node list. The scan then starts anew, and since done grows with each name
        // handled, it comes to an end.
        for (bool again = true; again;)
        {
            again = false;
            std::map<std::string, int> counts;
            for (AsmNode* node : mNodes)
                ++counts[node->GetExternalName()];
            for (size_t i = 0; i < mNodes.size() && !again; ++i)
            {
                const std::string extName = mNodes[i]->GetExternalName();
                // The test for an empty name is needed for more than speed: passed on to the call
                // below, it would start the whole scan again instead of one repair.
                if (extName.empty() || OrvStringTools::EndsWith(extName, "CATProduct", false) || counts[extName] < 2 ||
                    done.count(extName) != 0)
                {
                    continue;
                }
                // A name whose repairs are done finds nothing more later.
                done.insert(extName);
                again = ResolveExtModelNameAmbiguities(extName) == 1;
            }
        }
        gAsmStructStatics.replaceCount = 0;
        return 0;
    }
    AsmNode* copy = nullptr;
    bool firstRepair = true;
    int result = 0;
    // Each repair changes mNodes, so both index loops are left and begun again. Take one model at
    // nodes 2, 5 and 8 with one path: the first round replaces 8 and 5 and appends the copy, the
    // second pairs the copy with 2 and replaces 2, and the third finds no pair.
    for (bool repaired = true; repaired;)
    {
        repaired = false;
        // Runs from the end so that the appended copy is met before the remaining occurrences and
        // takes the part of xi, while the occurrence still to be replaced is xj.
        for (int64_t i = static_cast<int64_t>(mNodes.size()) - 1; i >= 0 && !repaired; --i)
        {
            AsmNode* xi = mNodes[static_cast<size_t>(i)];
            if (xi->GetExternalName() != name)
                continue;
            for (int64_t j = i - 1; j >= 0 && !repaired; --j)
            {
                AsmNode* xj = mNodes[static_cast<size_t>(j)];
                // Name and path must both agree. Equal names in different directories are
                // different files and are left to the report in ResolveExtNameAmbiguities.
                if (xj->GetExternalName() != name || xj->GetExternalPath() != xi->GetExternalPath())
                    continue;
                std::string text = "A node with external name " + name + " exists multiple times !";
                // A repeated CATPart ends the method at once; what was found so far goes back to
                // the caller.
                if (OrvStringTools::EndsWith(name, "CATPart", false))
                {
                    OrvQuorel::Abort(AsmStructError("AsmStruct::ResolveExtModelNameAmbiguities",
                                                    text + " This is not supported for CATPart nodes."),
                                     1);
                    return result;
                }
                // Other kinds of file are left as they are. The name is the same for all pairs, so
                // in that case the loops run out without a repair.
                if (!OrvStringTools::EndsWith(name, "model", false) && !OrvStringTools::EndsWith(name, "cgr", false))
                    continue;
                text += " Taking corrective action.";
                OrvMessageCatalogue::Report(52, text.c_str());
                // Has to happen while xi is still in the structure, as the first replacement below
                // takes xi out of it.
                if (copy == nullptr)
                    copy = AsmNode::Create(*xi, false);
                // At the first repair both nodes of the pair are original occurrences and both
                // need a product. Later xi is the copy itself, which must stay, so only xj is
                // replaced.
                if (firstRepair)
                {
                    replace_X_with_YcopyX(true, copy, xi);
                    firstRepair = false;
                }
                replace_X_with_YcopyX(false, copy, xj);
                result = 1;
                repaired = true;
            }
        }
    }
    return result;
}

void AsmStruct::ResolveFilenameAmbiguities()
{
    // Counts over all names, not per name, so no number is given out twice within one call.
    int renamed = 0;
    // Each pass renames the later node of the first pair (i, then j > i) of
    // equal file names: the first node whose name comes again, and the next
    // node of that name.
    for (;;)
    {
        // Built anew in each pass, because a name that has just received its postfix may itself
        // equal the name of another node.
        std::unordered_map<std::string, std::vector<size_t>> places;
        for (size_t i = 0; i < mNodes.size(); ++i)
            places[mNodes[i]->GetFilename()].push_back(i);
        // The size of the node list stands for no pair found, as it can't be a valid index.
        size_t first = mNodes.size();
        size_t later = 0;
        // The hash map has no useful order, so the smallest first index is searched for; this
        // makes the result the same in each run. With a at 0, 4 and 6 and b at 1 and 2, node 4 is
        // renamed first, then 6, then 2.
        for (const auto& [name, at] : places)
            if (at.size() > 1 && at[0] < first)
            {
                first = at[0];
                later = at[1];
            }
        if (first == mNodes.size())
            break;
        AsmNode* node = mNodes[later];
        // File name and id take the same number, the local name the one below it: the first node
        // renamed gets 1, 1 and 0.
        node->AddFilenamePostfix(renamed + 1);
        node->AddLocalnamePostfix(renamed);
        node->AddIdPostfix(renamed + 1);
        ++renamed;
    }
}

// ---------------------------------------------------------------------------
// Component ambiguities

void AsmStruct::CollectPhysicalFathers(AsmNode* node, std::set<AsmNode*>& fathers)
{
    // Climbs the father links from node, passes through components and stops at the first physical
    // node on each path. If node is physical itself, it is the whole result. A component C1 below
    // C2, with C2 used in products P and Q, gives P and Q.
    std::unordered_set<AsmNode*> visited;
    std::vector<AsmNode*> pending{node};
    while (!pending.empty())
    {
        AsmNode* current = pending.back();
        pending.pop_back();
        // A component that can be reached over several links is expanded once, which also ends the
        // climb if the links form a loop. Null fathers are dropped here, so the result holds none.
        if (current == nullptr || !visited.insert(current).second)
            continue;
        if (current->IsComponent() == 0)
        {
            fathers.insert(current);
            continue;
        }
        for (uint64_t i = 0; i < current->GetNumFathers(); ++i)
            pending.push_back(current->GetFatherLink(i)->GetFather());
    }
}

// Returns 1 if the two sets differ and 0 if they are equal. The sets hold node addresses, so
// neither the order of the links nor their number matters, and two nodes without any physical
// father count as equal.
int AsmStruct::ComparePhysicalFatherLists(AsmNode* first, AsmNode* second)
{
    const char* context = "AsmStruct::ComparePhysicalFatherLists";
    const bool trace = AsmStructSwitch("ComparePhysicalFatherLists");
    if (trace)
    {
        OrvQuorel::DebugOutput(context, "Entering for node1 = >" + first->GetAddressText() + "< node2 = >" +
                                            second->GetAddressText() + "<");
    }
    std::set<AsmNode*> one;
    std::set<AsmNode*> two;
    CollectPhysicalFathers(first, one);
    CollectPhysicalFathers(second, two);
    const int result = one != two ? 1 : 0;
    if (trace)
    {
        for (AsmNode* node : one)
            OrvQuorel::DebugOutput(context, "PFL 1 : " + node->GetAddressText() + "|" + node->GetExternalName());
        for (AsmNode* node : two)
            OrvQuorel::DebugOutput(context, "PFL 2 : " + node->GetAddressText() + "|" + node->GetExternalName());
        OrvQuorel::DebugOutput(context, "Exiting with = >" + Itoa(result) + "<");
    }
    return result;
}

// Splits off one father per round until no component is left whose fathers lead to different
// physical nodes. The argument is the number of the first round and goes into the names of the
// split nodes.
void AsmStruct::BreakupAmbiguities(int loop)
{
    const char* context = "AsmStruct::BreakupAmbiguities";
    const bool trace = AsmStructSwitch("AsmStructBreakupAmbiguities");
    // One scan per split, as a loop: the number of splits can be large.
    int current = loop;
    for (;; ++current)
    {
        DumpTraced(*this, trace, context, "AsmStruct before BreakupAmbiguities, loop = " + Itoa(current));
        AsmNode* component = nullptr;
        AsmNode* father0 = nullptr;
        AsmNode* distinct = nullptr;
        for (AsmNode* node : mNodes)
        {
            if (node->IsComponent() == 0 || node->GetNumFathers() < 2)
                continue;
            // The first father is the yardstick: it stays with the original component, and the
            // others are compared with it alone.
            father0 = node->GetFatherLink(0)->GetFather();
            // A father that holds the component several times is compared once; the set starts
            // with father0, so its further links are passed over as well.
            std::set<AsmNode*> taken{father0};
            for (uint64_t i = 1; i < node->GetNumFathers() && distinct == nullptr; ++i)
            {
                AsmNode* father = node->GetFatherLink(i)->GetFather();
                if (!taken.insert(father).second)
                    continue;
                if (trace)
                {
                    OrvQuorel::DebugOutput(context, "Found distinct fathers for component >" +
                                                        node->GetProductIdentifier() + "<|>" + node->GetAddressText() +
                                                        "<");
                }
                // If father0 is a component used in product P and father one used in product Q,
                // the sets are {P} and {Q} and the component must be split. If both are used in P
                // alone, it stays shared.
                if (ComparePhysicalFatherLists(father0, father) == 1)
                {
                    distinct = father;
                    if (trace)
                    {
                        OrvQuorel::DebugOutput(context, "Found distinct fathers with different storages >" +
                                                            father0->GetAddressText() + "<|>" +
                                                            father->GetAddressText() + "<");
                    }
                }
            }
            if (distinct != nullptr)
            {
                component = node;
                break;
            }
        }
        if (component == nullptr)
            break;
        if (trace)
        {
            OrvQuorel::DebugOutput(context,
                                   "BreakupAmbiguities of component >" + component->GetProductIdentifier() + "<");
            LogAlways("component  = >" + component->GetAddressText() + "<");
            LogAlways("father0    = >" + father0->GetAddressText() + "<");
            LogAlways("father     = >" + distinct->GetAddressText() + "<");
        }
        // The node gets its place in the list before links are moved to it. The original keeps its
        // names, and only the new node is renamed.
        AsmNode* split = AsmNode::Create(*component, false);
        AppendNode(split);
        // The round number keeps the names of the splits apart: starting with loop 0, the first
        // split gets 1001 and the second 1002.
        split->AddFilenamePostfix(current + 1001);
        split->AddLocalnamePostfix(current + 1001);
        split->AddIdPostfix(current + 1001);
        // Walks from the last link to the first, as RemoveFather shortens the list and would shift
        // links that a forward walk has yet to visit.
        for (int64_t i = static_cast<int64_t>(component->GetNumFathers()) - 1; i >= 0; --i)
        {
            AsmLink* link = component->GetFatherLink(static_cast<uint64_t>(i));
            if (trace)
                LogAlways("fatherlink = >" + link->GetAddressText() + "<");
            // All links of this one father move together, so it never holds both the original and
            // the split. Further fathers that differ from father0 wait for later rounds.
            if (link->GetFather() != distinct)
                continue;
            link->SetChild(split);
            component->RemoveFather(i, 1);
            split->AddFatherLink(link);
        }
        // The children themselves are not duplicated; each gets one more father link, a copy that
        // starts at the split. A child component thereby has two fathers with possibly different
        // physical nodes, and a later round then splits it too, so the split works its way down.
        for (uint64_t i = 0; i < component->GetNumChildren(); ++i)
        {
            AsmLink* source = component->GetChildLink(i);
            auto* copy = new AsmLink(*source);
            copy->SetFather(split);
            split->AddChildLink(copy);
            copy->GetChild()->AddFatherLink(copy);
        }
    }
    // Each split started the scan of the next loop number: every one of them
    // ends here, the last first.
    for (; current >= loop; --current)
        DumpTraced(*this, trace, context, "AsmStruct after BreakupAmbiguities, loop = " + Itoa(current));
}

void AsmStruct::ResolveComponentAmbiguities()
{
    if (AsmStructSwitch("OmitResolveComponentAmbiguities"))
        return;
    const char* context = "AsmStruct::ResolveComponentAmbiguities";
    const bool trace = AsmStructSwitch("AsmStructResolveComponentAmbiguities");
    DumpTraced(*this, trace, context, "AsmStruct in the very beginning");
    // Both sets outlive a single call and hold node addresses, so entries from an earlier run must
    // not be taken for nodes of this one.
    s_ComponentsSettled.clear();
    s_Open.clear();
    for (int i = 0; i < GetNumRootNodes(); ++i)
    {
        // Merging reroutes links between nodes that have fathers and so must leave the number of
        // roots alone. A change would also make the index i point at a different root.
        const int before = GetNumRootNodes();
        ResolveComponentAmbiguities(GetRootNode(i));
        if (GetNumRootNodes() != before)
        {
            OrvQuorel::Abort(
                "Internal error in AsmStruct::ResolveComponentAmbiguities: number of root nodes has changed", 1);
            return;
        }
    }
    s_ComponentsSettled.clear();
    DumpTraced(*this, trace, context, "AsmStruct in the very end");
}

namespace
{

std::string ComponentLabel(AsmNode* node)
{
    // A component can carry the external name of its father, so the part number is added to tell
    // it apart, as in frame.CATProduct [COMP:P7].
    return node->GetExternalName() +
           (node->IsComponent() != 0 ? " [COMP:" + node->GetProductIdentifier() + "]" : std::string());
}

} // namespace

// Works from the bottom up: first the children are settled, then other components with the part
// number of node are merged into it. Returns 1 if node took in another component and 0 otherwise;
// the caller uses this to look at its children again.
int AsmStruct::ResolveComponentAmbiguities(AsmNode* node)
{
    const char* context = "AsmStruct::ResolveComponentAmbiguities";
    const int level = AsmStructSwitch("AsmStructResolveComponentAmbiguities2")  ? 2
                      : AsmStructSwitch("AsmStructResolveComponentAmbiguities") ? 1
                                                                                : 0;
    // Settled nodes need no second look. A node still in s_Open is being worked on further up the
    // recursion, and turning back here keeps a loop in the links from recursing without end.
    if (node == nullptr || s_ComponentsSettled.count(node) != 0 || !s_Open.insert(node).second)
        return 0;
    if (level > 0)
        OrvQuorel::DebugOutput(context, "Entering for " + node->GetAddressText());
    // A merge below can reroute links and discard a node, so the children are walked again from
    // the first. Those already settled return at once, which keeps the repetition cheap.
    for (bool again = true; again;)
    {
        again = false;
        for (uint64_t i = 0; i < node->GetNumChildren(); ++i)
        {
            if (ResolveComponentAmbiguities(node->GetChildLink(i)->GetChild()) == 1)
            {
                again = true;
                break;
            }
        }
    }
    const int roots = GetNumRootNodes();
    const std::string productId = node->GetProductIdentifier();
    int merged = 0;
    // The nodes of equal part number, in node order, from the index.
    std::vector<AsmNode*> candidates;
    // Only components are merged; for a physical node the list stays empty. The list is a copy, so
    // the loop doesn't run over the index while nodes are discarded or get a new part number.
    if (node->IsComponent() != 0)
    {
        auto found = GetIndex().byProductId.find(productId);
        if (found != GetIndex().byProductId.end())
            candidates = found->second;
    }
    for (AsmNode* other : candidates)
    {
        if (other == node || other->GetProductIdentifier() != productId || node->IsComponent() == 0 ||
            other->IsComponent() == 0 || !Holds(other))
        {
            continue;
        }
        if (level > 0)
        {
            OrvQuorel::DebugOutput(context, "AsmStruct has ambiguous component nodes: " + productId + "\nNode " +
                                                node->GetAddressText() + "\nNode " + other->GetAddressText());
        }
        const std::string l1 = node->GetProductLabel();
        const std::string l2 = other->GetProductLabel();
        // One trailing # is not counted as a difference: Bolt and Bolt# agree, Bolt and Bolt##
        // don't.
        const bool labelsDiffer = !(l1 == l2 || l1 == l2 + "#" || l1 + "#" == l2);
        const std::string r1 = node->GetProductRevision();
        const std::string r2 = other->GetProductRevision();
        const bool revisionsDiffer = r1 != r2;
        std::string reason;
        if (labelsDiffer || revisionsDiffer)
        {
            std::string detail = "The component node occurs in different places and has\n";
            if (labelsDiffer)
            {
                detail += std::string(revisionsDiffer ? "(A) " : "") + "different nomenclatures : >" + l1 + "</>" + l2 +
                          "<\n";
            }
            if (revisionsDiffer)
            {
                detail +=
                    std::string(labelsDiffer ? "(B) " : "") + "different revisions     : >" + r1 + "</>" + r2 + "<\n";
            }
            OrvQuorel::Output("Meta data difference for multi-component node >" + productId + "<", detail,
                              ORV_OUT_WARNING);
            reason = "Meta data difference for " + productId + ", " + detail;
        }
        std::string childText;
        const bool childrenDiffer = AsmStructUtils::CompareChildren(node, other, childText) != 0;
        if (childrenDiffer)
        {
            OrvQuorel::Output(childText, "", ORV_OUT_WARNING);
            // Replaces a metadata reason, matching the choice of title below. The metadata
            // difference has already gone out as a warning of its own by then.
            reason = childText;
        }
        if (labelsDiffer || revisionsDiffer || childrenDiffer)
        {
            const std::string title =
                childrenDiffer ? "Difference(s) in component child(ren):" : "Difference(s) in component meta data:";
            const std::string message = "Cannot merge SNR-identical component nodes (" + ComponentLabel(node) + ")|(" +
                                        ComponentLabel(other) + ") into one node. Reason:\n\n" + title + "\n\n" +
                                        reason +
                                        "\n\nThis causes unresolvable conflicts in PDM systems, please harmonize the "
                                        "two component nodes in Catia prior to import!\n";
            if (AsmStructSwitch("DumpAsmBeforeExit"))
                g_MasterAsmStruct.Dump(1);
            if (OrvOpt::QuorelAllowAmbiguousComps())
            {
                // A counter, so that the repaired part number is the same in every run.
                const std::string newId =
                    other->GetProductIdentifier() + "___AAC___" + Itoa(++gAsmStructStatics.ambiguousCompCount);
                OrvQuorel::PrintSevereWarning(
                    message,
                    "Structure will be 'repaired' by changing the partnumber of one component to >" + newId + "<");
                // With a part number of its own, other no longer clashes and both nodes stay. P7
                // becomes P7___AAC___1 at the first such repair, and the loop goes on to the next
                // candidate.
                other->SetProductIdentifier(newId);
                continue;
            }
            // Each way out must take node from s_Open, or a later visit would take it for one
            // still in work and pass over it.
            s_Open.erase(node);
            OrvQuorel::AbortWithCode(301, message, 1);
            return merged;
        }
        if (level > 0)
            OrvQuorel::DebugOutput(context, "Really merge the nodes into one !");
        merged = 1;
        const int64_t fathers = static_cast<int64_t>(other->GetNumFathers());
        if (level > 1)
            OrvQuorel::DebugOutput(context, "numFathers2 = " + Itoa(fathers));
        // The count is fixed before the loop and the links are taken from the last, so the indexes
        // still to come stay valid while other loses its fathers.
        for (int64_t k = fathers - 1; k >= 0; --k)
        {
            AsmLink* link = other->GetFatherLink(static_cast<uint64_t>(k));
            if (level > 1)
            {
                OrvQuorel::DebugOutput(context, "ii          = " + Itoa(k));
                OrvQuorel::DebugOutput(context, "Nodes before reroute: ");
                node->DumpInfo();
                other->DumpInfo();
                OrvQuorel::DebugOutput(context, "Rerouting link " + link->GetAddressText());
            }
            link->SetChild(node);
            node->AddFatherLink(link);
            other->RemoveFather(k, 1);
            if (level > 1)
            {
                OrvQuorel::DebugOutput(context, "Nodes after reroute: ");
                node->DumpInfo();
                other->DumpInfo();
            }
        }
        // Without any father, other would be a root, and removing it would change the root count.
        // With one left over, a link would still lead to the discarded node.
        if (fathers == 0 || other->GetNumFathers() != 0)
        {
            s_Open.erase(node);
            OrvQuorel::Abort("Internal error in AsmStruct::ResolveComponentAmbiguities", 1);
            return merged;
        }
        if (level > 0)
            OrvQuorel::DebugOutput(context, "Removing node " + other->GetAddressText());
        // Nothing above leads to other now. CompareChildren found no difference, so the children
        // of node stand for those of both.
        DiscardNode(other);
        DumpTraced(*this, level > 1, context, "AsmStruct after merge");
    }
    s_Open.erase(node);
    // A node that has just taken in others is not settled yet: the 1 returned makes the caller
    // visit it again, and it is entered once a visit merges nothing.
    if (merged == 0)
        s_ComponentsSettled.insert(node);
    if (merged == 1 && GetNumRootNodes() != roots)
    {
        OrvQuorel::Abort(
            "Internal error (II) in AsmStruct::ResolveComponentAmbiguities: number of root nodes has changed", 1);
    }
    if (level > 0)
        OrvQuorel::DebugOutput(context, "Exiting for " + node->GetAddressText());
    return merged;
}
