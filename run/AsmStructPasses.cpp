/*
 * Prepares the assembly structure for a run by changing its nodes and links in place: it sets
 * artificial nodes above roots, decides which nodes are components, settles nodes that share a
 * file name and gives lone models a father. The passes are called from outside one by one, and the
 * two scans run smaller passes of their own in a fixed order. Several passes walk the structure
 * handed in but append, discard or dump on g_MasterAsmStruct, so a caller with a different
 * structure touches both. They also share s_ArtificialRoot, the current top node, and a counter
 * for the names of further top nodes. The flags and names one step sets are what the next step
 * tests, so the order inside a scan matters.
 */
#include "run/AsmStructPasses.h"

#include <algorithm>
#include <list>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "asm/AsmInstanceNames.h"
#include "asm/AsmLink.h"
#include "asm/AsmNode.h"
#include "asm/AsmNodeNXProd.h"
#include "asm/AsmStruct.h"
#include "asm/AsmStructUtils.h"
#include "base/log/OrvLog.h"
#include "base/log/OrvQuorel.h"
#include "base/strings/OrvHooks.h"
#include "base/strings/OrvStringTools.h"
#include "base/system/OrvFileTools.h"
#include "base/system/OrvSystemTools.h"
#include "options/OrvOpt.h"
#include "options/OrvRunInputs.h"
#include "qln/OrvQLNRunModes.h"
#include "run/OrvQuorelStats.h"
#include "run/OrvRunState.h"
#include "run/OrvSubAssManager.h"

namespace
{

// Base name of the top node when CreateArtificialTopNode runs in uuid mode, as CreateParallelTree
// asks for.
const char* const kUuidRootBase = "UUID0000000";

// Lives as long as the process and is reached through State(); its topNodeCount is not set back
// between passes, so a suffix it gave out is not tried again.
AsmStructPasses::Statics gAsmStructPassesStatics;

bool PassSwitch(std::string_view name)
{
    return OrvSystemTools::TestSwitchIsSetTo(name) != 0;
}

std::string PassItoa(int64_t value)
{
    return std::to_string(value);
}

void PassLogAlways(const std::string& line)
{
    *smpFileLog << OrvLogAlways << line << std::endl;
}

// Places the child exactly where the father is: unit rotation and zero shift. Nobody adds the new
// link to either node by hand, so callers rely on the AsmLink constructor to enter it there;
// CreateArtificialRoot checks this through the father count.
AsmLink* PassIdentityLink(AsmNode* father, AsmNode* child)
{
    double rotation[3][3];
    double translation[3];
    for (int r = 0; r < 3; ++r)
    {
        translation[r] = 0.0;
        for (int c = 0; c < 3; ++c)
            rotation[r][c] = r == c ? 1.0 : 0.0;
    }
    return new AsmLink(father, child, rotation, translation, 1.0, 1);
}

// Empty slots are skipped. An artificial root that is already there has no father either, so it is
// counted too.
int CountFatherless(const AsmStruct& structure)
{
    int count = 0;
    for (int i = 0, nodes = structure.GetNumNodes(); i < nodes; ++i)
    {
        AsmNode* node = structure.GetNode(i);
        if (node != nullptr && node->GetNumFathers() == 0)
            ++count;
    }
    return count;
}

// Used for the second and later children of an artificial node; the first child is linked by
// CreateArtificialTopNode, which gives the link the top node's name instead.
void PassLinkBelowArtificial(AsmNode* father, AsmNode* child)
{
    AsmLink* link = PassIdentityLink(father, child);
    link->SetRelCount(1);
    link->SetInstanceName("Dummy link");
}

bool PassEndsWith(const std::string& text, const std::string& suffix)
{
    return OrvStringTools::EndsWith(text, suffix, true);
}

// Dumps the master, whichever structure the calling pass was given.
void PassDumpMaster(const std::string& line)
{
    OrvQuorel::DebugOutput("", line);
    g_MasterAsmStruct.Dump(1);
}

// "A [P-1,P-2]": the node's revision and its part numbers.
std::string RevisionAndSNRs(AsmNode* node)
{
    const std::vector<std::string> snrs = AsmInstanceNames::GetSNRList(node);
    return node->GetProductRevision() + " " +
           OrvStringTools::ListToString(std::list<std::string>(snrs.begin(), snrs.end()));
}

} // namespace

AsmStructPasses::Statics& AsmStructPasses::State()
{
    return gAsmStructPassesStatics;
}

// ---------------------------------------------------------------------------
// Original and artificial roots

void AsmStructPasses::CreateArtificialRoot(AsmStruct& structure)
{
    // Bundling comes first, so the fatherless nodes counted below are the bundle roots where
    // bundles were made. With 7 roots and a bundle size of 3, three bundle roots remain, and one
    // artificial root then goes above those three.
    const char* context = "AsmStruct::CreateArtificialRoot";
    const bool trace = PassSwitch("CreateArtificialRoot");
    if (OrvOpt::QuorelPerRootBundle() > 1)
        CreateArtificialRoots(structure);
    if (trace)
    {
        OrvQuorel::DebugOutput(context, "Asm before CreateArtificialRoot");
        g_MasterAsmStruct.Dump(1);
    }
    // The marks are set while the master has no artificial root yet; once it has one, a repeated
    // call keeps the earlier marks, as the artificial node would otherwise be in the running
    // itself.
    if (g_MasterAsmStruct.HasArtificialRoot() == 0)
        structure.MarkOrigRoots();
    const int count = CountFatherless(structure);
    const int subMode = OrvQLNRunModes::GetQlnSubMode();
    // Three outcomes: one root, or none in sub mode 1, needs no artificial node and returns; two
    // or more go on to the loop; none in another sub mode aborts with 260, unless ScanAllSubDirs
    // is set, and then the loop simply finds nothing to link.
    if (count != 0 || subMode == 1)
    {
        if (count < 2)
            return;
        OrvQuorel::PrintInfoForced("Internal assembly struct does have " + PassItoa(count) + " root nodes",
                                   "Creating an artificial root node atop of them");
    }
    else if (!PassSwitch("ScanAllSubDirs"))
    {
        OrvQuorel::AbortWithCode(260, "Internal assembly struct does not have a root node", 1);
    }
    // Every fatherless node but the artificial root goes below it; the list
    // is walked once, as linking never makes a new fatherless node.
    for (int i = 0; i < structure.GetNumNodes(); ++i)
    {
        // The limit is read afresh each round, so a root appended during the walk is reached as
        // well; the comparison with s_ArtificialRoot keeps it from being linked below itself.
        AsmNode* node = structure.GetNode(i);
        if (node == nullptr || node->GetNumFathers() != 0 || node == s_ArtificialRoot)
            continue;
        // A top node left by an earlier call or by the component scan is used again, so later
        // roots join it and no second top arises. Otherwise the first root found creates the top
        // node and becomes its first child.
        if (s_ArtificialRoot != nullptr)
        {
            PassLinkBelowArtificial(s_ArtificialRoot, node);
            OrvQuorel::DebugOutput(context,
                                   "CreateArtificialRoot for a subsequent root node " + node->GetExternalName());
        }
        else
        {
            s_ArtificialRoot = CreateArtificialTopNode(node, 0, -1);
            OrvQuorel::DebugOutput(context, "CreateArtificialRoot for the first root node " + node->GetExternalName());
        }
        // The node had no father before this round, so exactly one must be there now; another
        // number means that the link was not entered properly.
        if (node->GetNumFathers() != 1)
            OrvQuorel::Abort("Internal error in Asm::CreateArtificialRoot", 1);
    }
    if (trace)
    {
        OrvQuorel::DebugOutput(context, "Asm after CreateArtificialRoot");
        g_MasterAsmStruct.Dump(1);
    }
}

// Groups the roots in node order, with one new node above each group. Seven roots and a bundle
// size of 3 give bundle roots with the suffixes _0, _1 and _2, holding three, three and one of
// them.
void AsmStructPasses::CreateArtificialRoots(AsmStruct& structure)
{
    const char* context = "AsmStruct::CreateArtificialRoots";
    const bool trace = PassSwitch("CreateArtificialRoots");
    if (trace)
    {
        OrvQuorel::DebugOutput(context, "Asm before CreateArtificialRoots");
        g_MasterAsmStruct.Dump(1);
    }
    const int roots = structure.GetNumRootNodes();
    const int bundle = OrvOpt::QuorelPerRootBundle();
    if (bundle <= 1)
        return;
    if (roots != 0 || OrvQLNRunModes::GetQlnSubMode() == 1)
    {
        // Fewer roots than one bundle stay as they are. This also catches zero roots in sub mode
        // 1, since the bundle size is at least 2 here.
        if (roots < bundle)
            return;
        OrvQuorel::Print("Internal assembly struct does have " + PassItoa(roots) + " root nodes",
                         "Creating artificial roots for each set of [" + PassItoa(bundle) + "] of them", ORV_OUT_INFO);
    }
    else
    {
        OrvQuorel::AbortWithCode(260, "Internal assembly struct does not have a root node", 1);
    }
    const std::string bundlePrefix = std::string(AsmStruct::kArtificialRootBase) + "_";
    AsmNode* current = nullptr;
    int handled = 0;
    int made = 0;
    // The fatherless nodes of this moment, in node order: bundle roots made
    // on the way are appended behind them and carry the bundle prefix.
    std::vector<AsmNode*> candidates;
    for (int i = 0, count = structure.GetNumNodes(); i < count; ++i)
    {
        AsmNode* node = structure.GetNode(i);
        if (node != nullptr && node->GetNumFathers() == 0 &&
            !OrvStringTools::StartsWith(node->GetProductIdentifier(), bundlePrefix, true))
        {
            // Collected before the first link is made, because linking takes away the very
            // property, having no father, that the list is chosen by.
            candidates.push_back(node);
        }
    }
    for (AsmNode* node : candidates)
    {
        // Opens a new bundle at 0, bundle, 2 * bundle and so on. The first round always comes
        // here, so current is set before the other branch uses it.
        if (handled % bundle == 0)
        {
            current = CreateArtificialTopNode(node, 0, made);
            // CreateArtificialTopNode marks its node as artificial. A bundle root is to count as
            // an ordinary original root from here on, so that mark is taken back and the root mark
            // is set.
            current->SetIsArtificial(0);
            current->SetOrigRoot(1);
            ++made;
            OrvQuorel::DebugOutput(context, "CreateArtificialRoots for the first root node " + node->GetExternalName());
            OrvSubAssManager::RetrieveDummyProduct(current);
        }
        else
        {
            PassLinkBelowArtificial(current, node);
            OrvQuorel::DebugOutput(context,
                                   "CreateArtificialRoots for a subsequent root node " + node->GetExternalName());
            // The node now hangs below the bundle root, which carries the root mark in its place.
            node->SetOrigRoot(0);
        }
        ++handled;
    }
    if (trace)
    {
        OrvQuorel::DebugOutput(context, "Asm after CreateArtificialRoots");
        g_MasterAsmStruct.Dump(1);
    }
}

// Builds a top node, appends it to the master and, if below is given, links that node under it. An
// index from 0 up fixes the suffix, and -1 lets the method choose one. The callers get a plain
// pointer to a node that the master lists, and they do not delete it.
AsmNode* AsmStructPasses::CreateArtificialTopNode(AsmNode* below, int uuidMode, int index)
{
    const std::string base = uuidMode != 0 ? kUuidRootBase : AsmStruct::kArtificialRootBase;
    const std::string dir = OrvHooks::GetWorkingDir(0);
    const std::string delim = OrvSystemTools::PathDelimStr();
    std::string suffix;
    if (index >= 0)
    {
        // Bundle roots are numbered by their caller, so index 2 gives _2 without a look at the
        // names in use.
        suffix = "_" + PassItoa(index);
    }
    else if (g_MasterAsmStruct.FindNodeByExtName(std::string(AsmStruct::kArtificialRootBase) + ".prt", 0, 0) != nullptr)
    {
        // A counter rather than an address, so that two runs name it alike,
        // past every name a node or a file already holds: the node's file is
        // made for the run and deleted at its end, and a bundle root or a
        // user's part of that name must stay what it is.
        const auto taken = [&](const std::string& name)
        {
            // The two node lookups differ in their second argument, and the file test covers a
            // part on disk that no node refers to. A name is free when all three find nothing.
            return g_MasterAsmStruct.FindNodeByExtName(name + ".prt", 0, 0) != nullptr ||
                   g_MasterAsmStruct.FindNodeByExtName(name + ".prt", 1, 0) != nullptr ||
                   OrvFileTools::FileExists(OrvSystemTools::GetUniquePath(dir + delim + name + ".prt", 0)) != 0;
        };
        // The counter is raised before each test, so at least one suffix is used up. With the
        // counter at 2, _3 is tried first, then _4 if _3 is taken.
        do
            suffix = "_" + PassItoa(++State().topNodeCount);
        while (taken(base + suffix));
        // Just the names found by the counter are listed for deletion here; a top node with the
        // plain base name or with an index is not.
        OrvRunState::AddDeleteCandidate(OrvSystemTools::GetUniquePath(dir + delim + base + suffix + ".prt", 0),
                                        "DELETE_EVENTUALLY");
    }
    const std::string name = base + suffix;
    auto* node = new AsmNodeNXProd(OrvSystemTools::GetUniquePath(dir + delim + name + ".prt", 0));
    // Appended before it is linked, so the master already knows the father when the child is
    // attached.
    g_MasterAsmStruct.AppendNode(node);
    node->SetFilename(OrvSystemTools::GetUniquePath(dir + delim + name, 0));
    // The suffix goes into the id, identifier, label, revision and external name alike, so that
    // two top nodes can be told apart by any of them. Without a suffix, all of these keep their
    // plain form.
    node->SetId("Artificial_top_node-ID" + suffix);
    node->SetMetaDataEncoding(1);
    node->SetProductIdentifier(name);
    node->SetProductLabel("dummy top node" + suffix);
    node->SetProductRevision(name + " - NO revision");
    node->SetExternalName(OrvFileTools::AddPostfix(base + ".prt", suffix), 0);
    node->SetExternalPath(dir + delim, 0);
    // The new name and path start out equal to the present ones, so code that reads either set
    // finds the same file.
    node->SetExternalNameNew(node->GetExternalName(), 0);
    node->SetExternalPathNew(dir + delim, 0);
    node->SetIsArtificial(1);
    if (below != nullptr)
    {
        AsmLink* link = PassIdentityLink(node, below);
        link->SetRelCount(1);
        link->SetInstanceName(name);
    }
    return node;
}

// ---------------------------------------------------------------------------
// Suppressed nodes

int AsmStructPasses::HandleSuppressedNodes(AsmStruct& structure, AsmNode* node)
{
    // The suppressed nodes themselves are merely reported and stay in the structure. What changes
    // is a father with a suppressed child: it stops being a component and gets a file if it has
    // none. The result is 0 in each case, also for a null node.
    if (node == nullptr)
        return 0;
    // Traced for a start node without fathers, so a call for a part of the tree does not dump the
    // whole structure.
    const bool trace = PassSwitch("AsmStructHandleSuppressedNodes") && node->GetNumFathers() == 0;
    if (trace)
    {
        PassLogAlways("AsmStruct before HandleSuppressedNodes");
        structure.Dump(1);
    }
    // Children before their fathers, each node once.
    std::vector<AsmNode*> order;
    // A node used in several places has several fathers; this set lets it through once and also
    // ends the walk on a cycle.
    std::unordered_set<AsmNode*> seen;
    std::vector<std::pair<AsmNode*, uint64_t>> stack;
    seen.insert(node);
    stack.emplace_back(node, 0);
    while (!stack.empty())
    {
        // The names refer into the stack, and emplace_back may move its elements. So next is
        // raised before the push, and neither name is used after it. On return to this entry the
        // walk goes on with the following child.
        auto& [current, next] = stack.back();
        if (next < current->GetNumChildren())
        {
            AsmNode* child = current->GetChildLink(next++)->GetChild();
            if (child != nullptr && seen.insert(child).second)
                stack.emplace_back(child, 0);
            continue;
        }
        // Reached once all children are done. A root A with the children B and C gives the order
        // B, C, A.
        order.push_back(current);
        stack.pop_back();
    }
    for (AsmNode* current : order)
    {
        const std::string name = current->GetExternalName();
        // These branches choose the message and change nothing on the node. They are tested in
        // order, so a suppressed root is reported as a root even when it is a CATProduct.
        if (current->IsSuppressed() != 0)
        {
            if (current->GetNumFathers() == 0)
            {
                OrvQuorel::Print("Root CATProduct is suppressed, but will not be removed from the master structure : " +
                                     name,
                                 "", ORV_OUT_INFO);
            }
            else if (OrvStringTools::EndsWith(name, "CATProduct", true))
            {
                OrvQuorel::Print("CATProduct is suppressed, but it will not be removed from the master structure : " +
                                     name,
                                 "", ORV_OUT_INFO);
            }
            else if (current->GetNumChildren() == 0)
            {
                OrvQuorel::Print("File is suppressed, but it will not be removed from the master structure : " + name,
                                 "", ORV_OUT_INFO);
            }
            else
            {
                OrvQuorel::Print("File is suppressed, but it will not be removed from the master structure, as it has "
                                 "non-suppressed child(ren):",
                                 name, ORV_OUT_INFO);
            }
        }
        bool suppressedChild = false;
        for (uint64_t i = 0; i < current->GetNumChildren() && !suppressedChild; ++i)
            suppressedChild = current->GetChildLink(i)->GetChild()->IsSuppressed() != 0;
        if (!suppressedChild)
            continue;
        const bool component = current->IsComponent() != 0;
        // Built before the component flag is cleared below. A component also shows its product
        // identifier, as its external name alone may not tell it apart.
        const std::string text = ">" + name + (component ? "|" + current->GetProductIdentifier() : std::string()) +
                                 "< has at least one suppressed child";
        std::string detail = "[OMIT-IN-DIFF] (Addr=" + current->GetAddressText() + ")";
        if (component)
        {
            detail = "COMPONENT HANDLING : Do not use a component here.";
            // Without the flag the node has to stand on a file of its own, which is why the test
            // for that file follows.
            current->SetIsComponent(0);
        }
        OrvQuorel::Print(text, detail, ORV_OUT_INFO);
        if (OrvFileTools::FileExists(current->GetExternalFullPath()) == 0)
        {
            OrvQuorel::Print(">" + name + "< does not exist, retrieve a product template",
                             "which will be deleted in the very end", ORV_OUT_INFO);
            OrvSubAssManager::RetrieveDummyProduct(current);
        }
    }
    if (trace)
    {
        PassLogAlways("AsmStruct after HandleSuppressedNodes");
        structure.Dump(1);
    }
    return 0;
}

// ---------------------------------------------------------------------------
// Node preparation for the update

void AsmStructPasses::ScanForQuorelNodes(AsmStruct& structure, int lookForRootLU)
{
    // This return stands before BeginRootLUScan, so the scan is not opened without the
    // EndRootLUScan at the end.
    if (OrvHooks::IsForwardActive() == 0)
        return;
    if (PassSwitch("ScanForQuorelNodes"))
    {
        OrvQuorel::DebugOutput("AsmStruct::ScanForQuorelNodes", "Asm in the beginning of ScanForQuorelNodes");
        g_MasterAsmStruct.Dump(1);
    }
    structure.BeginRootLUScan();
    // Runs before names are filled in below: nodes without a name take no part in the comparison,
    // and a discarded node needs no further preparation.
    ResolveIdenticalFiles(g_MasterAsmStruct);
    for (int i = 0; i < structure.GetNumNodes(); ++i)
        structure.GetNode(i)->ExportifyProdId();
    structure.HandleRootLUProducts(structure.GetRootNode(), lookForRootLU);
    // The input file's folder is asked for once: finding it looks at the disk,
    // and nothing in this loop moves the input file.
    std::optional<std::string> inFileDir;
    auto inFileDirOnce = [&inFileDir]() -> const std::string&
    {
        // The optional tells "not asked yet" from "asked and empty", so even an empty folder is
        // looked up once. The returned reference points into this method's frame and holds until
        // the method ends.
        if (!inFileDir)
            inFileDir = OrvRunInputs::InFileDir();
        return *inFileDir;
    };
    for (int i = 0; i < structure.GetNumNodes(); ++i)
    {
        AsmNode* node = structure.GetNode(i);
        const std::string name = node->GetExternalName();
        // Such a node is named after its product: the identifier P-1 gives P-1.prt, as both the
        // present and the new name. The folder of the input file replaces whatever path it had.
        if (name.empty() || name == "/NULL")
        {
            const std::string newName = node->GetProductIdentifier() + ".prt";
            const std::string& dir = inFileDirOnce();
            // Each setter works out the unique full path again: a folder the
            // node already has is not set once more.
            node->SetExternalName(newName, 0);
            node->SetExternalNameNew(newName, 0);
            if (node->GetExternalPath() != dir)
                node->SetExternalPath(dir, 0);
            if (node->GetExternalPathNew() != dir)
                node->SetExternalPathNew(dir, 0);
        }
        node->SetIsExternal(1, 0);
        const std::string fullPath = node->GetExternalFullPath();
        // For a CATProduct the flag follows the disk, 1 if the file exists and 0 if not. Other
        // nodes keep the value they have. The path is read after the name was filled in, so the
        // test sees the final one.
        if (OrvStringTools::EndsWith(fullPath, "CATProduct", true))
            node->SetCreateFile(OrvFileTools::FileExists(fullPath) != 0 ? 1 : 0);
        const std::string& dir = inFileDirOnce();
        // Fills gaps only: a path or new name that is already set stays, and a missing new name is
        // taken from the present name.
        if (node->GetExternalPath().empty())
            node->SetExternalPath(dir, 0);
        if (node->GetExternalPathNew().empty())
            node->SetExternalPathNew(dir, 0);
        if (node->GetExternalNameNew().empty())
            node->SetExternalNameNew(node->GetExternalName(), 0);
    }
    structure.EndRootLUScan();
}

// Works in two phases. First, where one of two nodes with the same name is parked and the other is
// not, the parked one is discarded. Then the nodes that still share a name go into the statistics.
void AsmStructPasses::ResolveIdenticalFiles(AsmStruct& structure)
{
    const std::string parked = "ASM-NODE-IS-PARKED-PRODUCT";
    auto counts = [](AsmNode* node)
    {
        // Components and nodes without a real name have no file to share, so they stay out of both
        // phases.
        const std::string name = node->GetExternalName();
        return !name.empty() && name != "/NULL" && node->IsComponent() == 0;
    };
    // Nodes grouped by external name; each removal starts the search again.
    for (bool again = true; again;)
    {
        again = false;
        // Built anew in each round, because a removal shifts the node indexes and leaves a dead
        // pointer in the old groups.
        std::map<std::string, std::vector<AsmNode*>> byName;
        for (int i = 0; i < structure.GetNumNodes(); ++i)
        {
            AsmNode* node = structure.GetNode(i);
            if (counts(node))
                byName[node->GetExternalName()].push_back(node);
        }
        for (int i = 0; i < structure.GetNumNodes() && !again; ++i)
        {
            AsmNode* first = structure.GetNode(i);
            if (!counts(first))
                continue;
            const std::vector<AsmNode*>& group = byName[first->GetExternalName()];
            // The search finds first, since the groups were filled by the same test, so the +1
            // goes at most to the end of the group. Starting behind it means that each pair is
            // looked at once.
            for (auto later = std::find(group.begin(), group.end(), first) + 1; later != group.end(); ++later)
            {
                AsmNode* second = *later;
                if (AsmStructUtils::NodeIsA(second, 41) != 0)
                    continue;
                const bool one = first->HasMarker(parked) != 0;
                const bool two = second->HasMarker(parked) != 0;
                // With both or neither parked there is no ground to prefer one, and the pair is
                // left for the statistics.
                if (one == two)
                    continue;
                // The group still holds the discarded node, so both inner loops must be left at
                // once; the flag ends the outer one and starts the next round.
                g_MasterAsmStruct.DiscardNode(one ? first : second);
                again = true;
                break;
            }
        }
    }
    // The pairs that stay ambiguous are recorded for the statistics.
    std::map<std::string, std::vector<AsmNode*>> byName;
    for (int i = 0; i < structure.GetNumNodes(); ++i)
    {
        AsmNode* node = structure.GetNode(i);
        if (counts(node))
            byName[node->GetExternalName()].push_back(node);
    }
    bool dumped = false;
    for (const auto& [name, group] : byName)
    {
        for (size_t a = 0; a < group.size(); ++a)
        {
            // Set back for each a, so a node is recorded once as the first of its pairs and again
            // as the second of earlier ones. Three nodes A, B and C give the entries A, B, C and
            // then B, C, unless kind 41 takes some out.
            bool firstRecorded = false;
            for (size_t b = a + 1; b < group.size(); ++b)
            {
                if (AsmStructUtils::NodeIsA(group[b], 41) != 0)
                    continue;
                // One dump, before the first entry, serves all names; without a shared name there
                // is none.
                if (!dumped)
                {
                    g_MasterAsmStruct.Dump(1);
                    dumped = true;
                }
                // Filed under the name both nodes share, whichever folder each names.
                if (!firstRecorded)
                {
                    const std::string text = RevisionAndSNRs(group[a]);
                    OrvQuorelStats::AddStats(name, QUOR_STATS_IDENT_FILES, &text);
                    firstRecorded = true;
                }
                const std::string text = RevisionAndSNRs(group[b]);
                OrvQuorelStats::AddStats(name, QUOR_STATS_IDENT_FILES, &text);
            }
        }
    }
}

// ---------------------------------------------------------------------------
// Component scan and the parallel tree

void AsmStructPasses::ScanForQuorelComponents(AsmStruct& structure)
{
    // The component flags are settled first, step by step, with later steps overruling earlier
    // ones. Then the root is dealt with, and the passes that build on finished flags and names
    // come last.
    if (OrvHooks::IsForwardActive() == 0)
        return;
    const bool traced = PassSwitch("ScanForQuorelComponents");
    if (traced)
        PassDumpMaster("Asm in the beginning of ScanForQuorelComponents");

    // Documents are never components.
    for (int i = 0, count = structure.GetNumNodes(); i < count; ++i)
    {
        AsmNode* node = structure.GetNode(i);
        const std::string name = node->GetExternalName();
        for (const char* suffix : {"CATPart", "cgr", "vrml", "model", "CATDrawing"})
        {
            if (PassEndsWith(name, suffix))
            {
                node->SetIsComponent(0);
                break;
            }
        }
    }

    const int custMode = OrvHooks::GetCustMode();
    const bool recoverUuid = OrvOpt::QuorelRecoverUUIDImport();
    const bool qlnExport = OrvOpt::QuorelQlnExport();
    const bool switchExtNames = OrvOpt::QuorelSwitchExtNames();
    const bool createProducts = OrvOpt::QuorelCreateProducts();

    // Missing products become components.
    if (custMode == 1 && !recoverUuid && !qlnExport)
    {
        // Concerns products with no file on disk. A node that passes the exceptions becomes a
        // component, which lives in its father's file and needs none of its own.
        for (int i = 0, count = structure.GetNumNodes(); i < count; ++i)
        {
            AsmNode* node = structure.GetNode(i);
            // Name and path are taken from the same set, present or new, so that the file tested
            // is the one the name stands for.
            const std::string name = switchExtNames ? node->GetExternalNameNew() : node->GetExternalName();
            const std::string file = switchExtNames ? node->GetExternalFullPathNew() : node->GetExternalFullPath();
            if (!PassEndsWith(name, "CATProduct") || OrvFileTools::FileExists(file) != 0 || node->GetLU() != 0)
                continue;
            if (OrvSubAssManager::GetSubProcMode() == 12)
            {
                // In this mode a missing product may have been set aside in a subfolder of its own
                // folder. If the copy is there, the product is left as it is, since the file is to
                // be restored.
                const std::string folder =
                    OrvSystemTools::GetUniquePath(node->GetExternalPath() + "/" + "tmp_keep_for_drawing_sendto_" + "1");
                const std::string kept = OrvSystemTools::GetUniquePath(folder + "/" + name);
                if (OrvFileTools::FileExists(kept) != 0)
                {
                    OrvQuorel::DebugOutput("", "To be restored file >" + kept + "< does exist");
                    continue;
                }
                OrvQuorel::DebugOutput("", "To be restored file >" + kept + "< does NOT exist");
            }
            // The whole text has to match, and then the node is neither made a component nor given
            // a template.
            if (node->GetQlnFileEntityOptAttr("J0largecomment") == "TO BE CREATED; INVALID DUMMY.")
                continue;
            if (PassSwitch("NeverUseComponents"))
            {
                // The other way to treat a missing product: it stays a node with a file of its own
                // and gets a product template.
                OrvSubAssManager::MakePhysical(node);
                OrvSubAssManager::RetrieveDummyProduct(node);
                continue;
            }
            // The option level only changes how loud the message is: information above 0, a
            // warning otherwise. The node becomes a component in both cases.
            OrvQuorel::Output("Did not find >" + OrvSystemTools::GetUniquePath(file) + "<",
                              "Create a component for SNR >" + node->GetProductIdentifier() + "<",
                              OrvOpt::QuorelSubProcLevel() > 0 ? ORV_OUT_INFO : ORV_OUT_WARNING);
            node->SetIsComponent(1);
        }
    }

    // Nodes without a file name.
    for (int i = 0, count = structure.GetNumNodes(); i < count; ++i)
    {
        AsmNode* node = structure.GetNode(i);
        const std::string name = node->GetExternalName();
        // Mode 1 turns a nameless node into a component without a look at the disk, unless
        // products are to be created. Mode 2 clears the flag on every node if products are to be
        // created; otherwise it also takes in a CATProduct, but asks that the file be missing.
        // Other modes change nothing here.
        if (custMode == 1)
        {
            if (!createProducts && (name == "/NULL" || name.empty()))
            {
                *smpFileLog << "@@ WARNING : node has no extref and will be considered a component:" << std::endl;
                *smpFileLog << "@@ WARNING : " << node->GetFilename() << std::endl;
                node->SetIsComponent(1);
            }
        }
        else if (custMode == 2)
        {
            if (createProducts)
                node->SetIsComponent(0);
            else if ((name == "/NULL" || name.empty() || PassEndsWith(name, "CATProduct")) &&
                     OrvFileTools::FileExists(node->GetExternalFullPath()) == 0)
                node->SetIsComponent(1);
        }
    }

    // A component at the top cannot live in a father's file.
    AsmNode* root = g_MasterAsmStruct.GetRootNode();
    if (root != nullptr && root->IsComponent() != 0)
    {
        std::string reason;
        if (OrvOpt::QuorelCreateArtificialFather())
        {
            reason = "Add an artificial new top node atop of the component";
            // Also kept as the shared top node, so CreateArtificialRoot puts further fatherless
            // nodes below it.
            s_ArtificialRoot = CreateArtificialTopNode(root, 0, -1);
        }
        else
        {
            reason = "Make the component a non-component -> create CATProduct";
            root->SetIsComponent(0);
            // An existing file is reported and not replaced by a template; a missing one gets the
            // template and a marker that holds the reason.
            if (OrvFileTools::FileExists(root->GetExternalFullPath()) != 0)
            {
                OrvQuorel::PrintSevereWarning("Unexpected flow within Asm preparation, continuing anyway", "");
            }
            else
            {
                OrvSubAssManager::RetrieveDummyProduct(root);
                root->SetMarker("ORV_NON_EXISTING_ROOT_PRODUCT_IN_MS", reason);
            }
        }
        OrvQuorel::Print("Top assembly node is a component node in the master structure!", reason, ORV_OUT_INFO);
    }

    // Needs the final component flags, since it picks its nodes by them, and so it comes after all
    // steps that set or clear the flag.
    ExternalizeRoofComps(structure);
    structure.BreakupAmbiguities(0);
    structure.PropagateComponentNames();
    if (switchExtNames)
        structure.ChangeSendtoName();
    if (recoverUuid && custMode == 1)
        CreateParallelTree(structure);
    if (custMode == 1)
    {
        using Handling = OrvOptEnum::QuorelV4V5Handling;
        const Handling handling = OrvOpt::QuorelV4V5Handling();
        // KeepV5Only removes the children in any case. Without a definite choice they are removed
        // unless a QLN export is asked for, and any other choice keeps them.
        bool remove = handling == Handling::KeepV5Only;
        if (handling == Handling::Unlisted || handling == Handling::Not_specified)
            remove = !qlnExport;
        if (remove)
            AsmStructUtils::DeleteInhomV4Children(&g_MasterAsmStruct);
        if (!OrvHooks::IsReverseActive())
            structure.AdjustLowerCaseConflicts();
    }

    // Done last and with a fresh node count, so nodes added by the steps above are recorded too,
    // under the paths they end up with.
    for (int i = 0, count = structure.GetNumNodes(); i < count; ++i)
    {
        AsmNode* node = structure.GetNode(i);
        const std::string path = node->GetExternalFullPath();
        OrvQuorelStats::AddStats(path, OrvFileTools::FileExists(path) != 0 ? QUOR_STATS_FILEEXISTS
                                                                           : QUOR_STATS_FILEEXISTS_NOT);
    }
    if (traced)
        PassDumpMaster("Asm in the end of ScanForQuorelComponents");
}

void AsmStructPasses::ExternalizeRoofComps(AsmStruct& structure)
{
    using Externalize = OrvOptEnum::QuorelExternalizeRoofComps;
    const Externalize externalize = OrvOpt::QuorelExternalizeRoofComps();
    // Active for Yes, and for OnlyInLDH just when the subassembly handling is PerGenericLDH.
    if (externalize != Externalize::Yes &&
        !(externalize == Externalize::OnlyInLDH &&
          OrvOpt::QuorelSubAssHandling() == OrvOptEnum::QuorelSubAssHandling::PerGenericLDH))
        return;
    // The roots themselves are not touched; the descent starts at their direct children.
    std::vector<AsmNode*> roots;
    structure.GetRootNodes(roots);
    for (AsmNode* root : roots)
        for (uint64_t i = 0; i < root->GetNumChildren(); ++i)
            ExternalizeRoofComp(root->GetChildLink(i)->GetChild());
}

void AsmStructPasses::ExternalizeRoofComp(AsmNode* node)
{
    // Each component is made physical once, so the descent ends on a cycle too.
    if (node == nullptr || node->IsComponent() == 0)
        return;
    // The descent ends at the first node that is no component. In root, A, B, C, with A and C
    // components and B not, A is made physical while C below B stays a component.
    OrvQuorel::Print("As per option QuorelExternalizeRoofComps, externalize component roof node >" +
                         node->GetExternalName() + "<",
                     "", ORV_OUT_INFO);
    // Has to come before the descent: a node met again further down must no longer count as a
    // component, or a cycle would not end.
    OrvSubAssManager::MakePhysical(node);
    OrvSubAssManager::RetrieveDummyProduct(node);
    for (uint64_t i = 0; i < node->GetNumChildren(); ++i)
        ExternalizeRoofComp(node->GetChildLink(i)->GetChild());
}

// Gives each product that has a GOOD_UUID_ file beside it a twin node for that file, with the same
// fathers and children. A new top node in uuid mode is set above the old root first.
void AsmStructPasses::CreateParallelTree(AsmStruct& structure)
{
    const bool traced = PassSwitch("CreateParallelTree");
    if (traced)
        PassDumpMaster("Before CreateParallelTree : ");
    const std::string prefix = "GOOD_UUID_";
    AsmNode* root = g_MasterAsmStruct.GetRootNode();
    if (root != nullptr)
    {
        s_ArtificialRoot = CreateArtificialTopNode(root, 1, -1);
        // Asked for again, because the old root now has a father and may no longer be the root.
        AsmNode* top = g_MasterAsmStruct.GetRootNode();
        if (top != nullptr)
            top->AdjustFileNames(1);
    }
    for (int i = 0; i < structure.GetNumNodes(); ++i)
    {
        AsmNode* node = structure.GetNode(i);
        // Components are passed over, as they have no file beside which a twin could lie.
        if (AsmStructUtils::NodeIsA(node, "CATProduct", false) == 0 || node->IsComponent() != 0)
            continue;
        const std::string path = node->GetExternalFullPath();
        // For a.CATProduct the file GOOD_UUID_a.CATProduct in the same folder is looked for, and
        // without it there is no twin. A twin that the walk itself reaches would need a file with
        // the prefix twice.
        const std::string twinPath = OrvFileTools::GetDirPath(path) + prefix + OrvFileTools::ExtractFileName(path);
        if (OrvFileTools::FileExists(twinPath) == 0)
            continue;
        AsmNode* twin = AsmNode::Create(*node, false);
        const std::string file = twin->GetFilename();
        twin->SetFilename(OrvFileTools::GetDirPath(file) + prefix + OrvFileTools::ExtractFileName(file));
        twin->SetLocalname(prefix + twin->GetLocalname());
        twin->SetExternalName(prefix + twin->GetExternalName(), 0);
        twin->SetExternalNameNew(prefix + twin->GetExternalNameNew(), 0);
        twin->SetProductIdentifier(prefix + twin->GetProductIdentifier());
        // The twin stands for another file than the node it was copied from, so the file entity is
        // reset after the names have been changed.
        twin->ResetQlnFileEntity();
        g_MasterAsmStruct.AppendNode(twin);
        const uint64_t fathers = node->GetNumFathers();
        for (uint64_t f = 0; f < fathers; ++f)
        {
            // The father keeps its link to the node and gets a second one to the twin. Here both
            // ends are set and entered by hand, and the same link object goes into the twin's and
            // the father's list.
            AsmLink* original = node->GetFatherLink(f);
            auto* copy = new AsmLink(*original);
            copy->SetChild(twin);
            copy->SetFather(original->GetFather());
            twin->AddFatherLink(copy);
            original->GetFather()->AddChildLink(copy);
            copy->SetInstanceName(prefix + original->GetInstanceName());
        }
        const uint64_t children = node->GetNumChildren();
        for (uint64_t c = 0; c < children; ++c)
        {
            // Children are shared, not copied: each gains the twin as a further father, and the
            // link keeps its instance name. If A has the child B and both have twins, B and its
            // twin each end up below A and below A's twin, whichever is visited first.
            AsmLink* original = node->GetChildLink(c);
            auto* copy = new AsmLink(*original);
            copy->SetFather(twin);
            copy->SetChild(original->GetChild());
            twin->AddChildLink(copy);
            original->GetChild()->AddFatherLink(copy);
        }
    }
    if (traced)
        PassDumpMaster("After CreateParallelTree : ");
}

// ---------------------------------------------------------------------------
// Standalone models

void AsmStructPasses::HandleStandaloneModels(AsmStruct* structure)
{
    if (structure == nullptr)
        return;
    // Fathers are numbered by the pass that made them; a father is no model
    // or cgr itself, so one walk in node order makes them all.
    int pass = 0;
    // Fixed before the loop, so the fathers appended below are not visited.
    const int count = structure->GetNumNodes();
    for (int i = 0; i < count; ++i)
    {
        AsmNode* node = structure->GetNode(i);
        // Either file kind will do, but a node that already has a father is left alone.
        if ((AsmStructUtils::NodeIsA(node, "model", false) == 0 && AsmStructUtils::NodeIsA(node, "cgr", false) == 0) ||
            node->GetNumFathers() != 0)
            continue;
        // Counts the fathers made, not the nodes walked, and starts at 1 in each call: the second
        // lone model gets 2___TMP____FATHER.CATProduct.
        const std::string name = std::to_string(++pass) + "___TMP____FATHER.CATProduct";
        OrvQuorel::DebugOutput("", "Detected a standalone model/cgr node >" + node->GetExternalName() +
                                       "<, create an art.father " + name);
        // Starts as a copy of the model node; the id and both external names are then replaced, so
        // that it no longer passes for the model's own file.
        AsmNode* father = AsmNode::Create(*node, false);
        father->SetId(name);
        father->SetExternalName(name, 0);
        father->SetExternalNameNew(name, 0);
        // Listed under the same name the father was just given, so that its temporary file in the
        // working folder goes away in the end.
        OrvRunState::AddDeleteCandidate(OrvSystemTools::GetUniquePath(OrvHooks::GetWorkingDir(1) + name),
                                        "DELETE_EVENTUALLY");
        double rotation[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
        double translation[3] = {0, 0, 0};
        // The pointer is not kept: as with PassIdentityLink, the constructor is relied on to enter
        // the link in both nodes. It places the model in its father unturned and unshifted.
        new AsmLink(father, node, rotation, translation, 1.0, 1);
        structure->AppendNode(father);
    }
}
