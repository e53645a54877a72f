/*
 * Brings the nodes and links of the assembly structure into shape before the update: it drops
 * nodes that cannot be processed, turns drawing links round, thins out and renumbers instances,
 * and hangs orphans below the root. ScanForQuorelInstances chains the instance steps, since
 * counters have to be set before links can be ordered by them. ScanForDrawingNodes remembers its
 * last direction in mNXDrawingNodesStatus and works with the shared artificial root.
 * BeginRootLUScan and EndRootLUScan bracket a walk that uses the shared visitedNodeMap. Discarding
 * changes mNodes, so the loops that discard collect first, start over or find their place again.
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
// Node preparation for the update

void AsmStruct::BeginRootLUScan()
{
    // Gives each node of this structure an entry of 0, keyed by its id. HandleRootLUProducts sets
    // the entry to 1 when it enters a node and reads it before a child's file data is taken over
    // by the father.
    for (AsmNode* node : mNodes)
        gAsmStructStatics.visitedNodeMap[node->GetId()] = 0;
}

void AsmStruct::EndRootLUScan()
{
    // Drops the entries altogether instead of zeroing them, so marks and ids of this scan cannot
    // leak into the next one.
    gAsmStructStatics.visitedNodeMap.clear();
}

void AsmStruct::RemoveDummyTbsvNodes()
{
    const std::string marker = "ASM-NODE-IS-INVALID-DUMMY-TBSV";
    // A single marked node is left alone. From two on the warning is printed and the marked nodes
    // are deleted together, not just the surplus ones.
    const int count = AsmStructUtils::GetNumNodesWithMarker(*this, marker);
    if (count <= 1)
        return;
    OrvQuorel::PrintSevereWarning("Asm contains " + Itoa(count) + " nodes referring 'dummy' TBSV xml files",
                                  "This results in erroneous TBSV handling; omit propagation of the TBSV to the CAD "
                                  "files");
    AsmStructUtils::DeleteMarkedNodes(this, marker);
}

int AsmStruct::RemoveTitleBlockFileNodes()
{
    // Matches are gathered before the first discard, because DiscardNode takes nodes out of mNodes
    // and would upset a range loop still running over it.
    std::vector<AsmNode*> files;
    // A node has to pass all the tests: below a father, without children, no component,
    // unsupported suffix and title-block class. A title-block file that is itself a root therefore
    // stays.
    for (AsmNode* node : mNodes)
        if (node->GetNumFathers() > 0 && node->GetNumChildren() == 0 && node->IsComponent() == 0 &&
            !SupportedSuffix(SuffixOf(node)) && node->GetQlnClass() == kTitleBlockFileClass)
            files.push_back(node);
    for (AsmNode* node : files)
    {
        OrvQuorel::DebugOutput("", "Node with extname >" + node->GetExternalName() +
                                       "< has an unsupported type (suffix = " + SuffixOf(node) +
                                       ") and gets removed from the processing list");
        DiscardNode(node);
    }
    return static_cast<int>(files.size());
}

bool AsmStruct::HoldsOnlyDrawings() const
{
    // An empty structure answers false; without this test the loop below would find no
    // counterexample and report true.
    if (OrvHooks::IsReverseActive() || mNodes.empty())
        return false;
    for (AsmNode* node : mNodes)
    {
        // One node that fails the test settles the answer. This is narrower than
        // ScanForDrawingNodes, which also accepts a node through its "CATDrawing" test.
        if (AsmStructUtils::NodeIsA(node, 23) == 0)
            return false;
    }
    return true;
}

// ---------------------------------------------------------------------------
// Drawing layouts

namespace
{

// Builds the name used in messages: "a.x" with the new name "b.x" gives "a.x|b.x", while an empty
// or unchanged new name gives just "a.x".
std::string DrawingDisplayName(const AsmNode* node)
{
    const std::string name = node->GetExternalName();
    const std::string newName = node->GetExternalNameNew();
    return !newName.empty() && newName != name ? name + "|" + newName : name;
}

// Replaces a link by a new one between the given nodes. The callers pass the two ends swapped,
// which is what turns the direction round. Only the entity is carried over explicitly, not the
// placement; both callers warn about a non-identity placement beforehand.
AsmLink* RelinkWithEntity(AsmLink* old, AsmNode* father, AsmNode* child)
{
    // Has to be read before the old link is deleted, as it is the one thing the new link takes
    // from it.
    OrvQLNEntity* entity = old->GetQlnEntity();
    DetachAndDelete(old);
    AsmLink* link = new AsmLink(father, child, 1);
    link->SetQlnEntity(entity);
    return link;
}

} // namespace

// Turns the link between each drawing and its model: with drawingsToTop 1 the drawing becomes the
// father of the model, with another value it goes back below it. Returns 1 as soon as one link was
// turned, and 0 if none was or the scan was skipped.
int AsmStruct::ScanForDrawingNodes(int drawingsToTop)
{
    const std::string context = "AsmStruct::ScanForDrawingNodes";
    const bool trace = AsmStructSwitch(context);
    auto traceLine = [&](const std::string& text)
    {
        if (!trace)
            return;
        OrvQuorel::PrintInfoForced(text, "");
        g_MasterAsmStruct.Dump(1);
    };
    // Leaves before the status is written, so an omitted scan does not count as done for this
    // direction.
    if (AsmStructSwitch("Omit" + context))
        return 0;
    traceLine(context + " - status " + Itoa(mNXDrawingNodesStatus) + ", drawingsToTop " + Itoa(drawingsToTop));
    // The structure is already in the wanted direction. Running on would meet drawings whose links
    // are turned and report them as suspicious.
    if (drawingsToTop == mNXDrawingNodesStatus)
    {
        OrvQuorel::DebugOutput(context, "Skipping, mNXDrawingNodesStatus == drawingsToTop = " + Itoa(drawingsToTop));
        return 0;
    }
    // Set before the loop, whatever becomes of the single drawings: one that is skipped below is
    // not tried again by a second call with the same direction.
    mNXDrawingNodesStatus = drawingsToTop;
    // Asked once up front, because HasArtificialRoot inspects the roots and may warn and dump,
    // while the loop below changes which nodes are roots.
    const bool artificial = HasArtificialRoot() != 0;
    AsmNode* root = s_ArtificialRoot;
    const std::string orphanMarker = "ASM-NODE-IS-DRW-ORPHAN";
    int result = 0;
    for (size_t i = 0; i < mNodes.size(); ++i)
    {
        AsmNode* drawing = mNodes[i];
        if (AsmStructUtils::NodeIsA(drawing, 23) == 0 && AsmStructUtils::NodeIsA(drawing, "CATDrawing", true) == 0)
            continue;
        const std::string display = DrawingDisplayName(drawing);
        // A drawing without a new path is checked under its present one.
        std::string newPath = drawing->GetExternalFullPathNew();
        if (newPath.empty())
            newPath = drawing->GetExternalFullPath();
        // One existing file is enough, under the old or the new path. Only a drawing missing in
        // both places is passed over.
        if (OrvFileTools::FileExists(drawing->GetExternalFullPath()) == 0 && OrvFileTools::FileExists(newPath) == 0)
        {
            OrvQuorel::DebugOutput(context, "Do not handle missing >" + display + "<");
            continue;
        }
        if (drawingsToTop == 1)
        {
            const std::string head = "Found a suspicious drawing >" + display + "< in the quellin master struct";
            // Covers zero fathers as well as several. Of several, SingularizeFathers leaves the
            // first link; with none it does nothing, and the drawing is skipped by one of the
            // tests below.
            if (drawing->GetNumFathers() != 1)
            {
                OrvQuorel::PrintSevereWarning(
                    head + ", #fathers = " + Itoa(static_cast<int64_t>(drawing->GetNumFathers())) +
                        " (most likely a 'coupled' file)",
                    "");
                SingularizeFathers(drawing);
            }
            // A drawing that already has children cannot simply become the father of its model, so
            // its links are left as they are.
            if (drawing->GetNumChildren() != 0)
            {
                OrvQuorel::PrintSevereWarning(
                    head + ", #children = " + Itoa(static_cast<int64_t>(drawing->GetNumChildren())), "");
                continue;
            }
            if (drawing->GetNumFathers() == 0)
            {
                OrvQuorel::PrintSevereWarning(
                    AsmStructError(context, "Unexpected flow, drawing >" + display + "< has no father. " +
                                                "Most likely this is due to an invalid hierarchy ASM-PRT => DWG-PRT"),
                    "");
                continue;
            }
            // The tests above leave exactly one father link here, so index 0 is the link to the
            // model.
            AsmLink* old = drawing->GetFatherLink(0);
            AsmNode* model = old->GetFather();
            if (old->IsIdentity() == 0)
            {
                OrvQuorel::PrintSevereWarning(
                    "Drawing >" + display + "< is instantiated with non-identity transformation!", "");
            }
            // Turns model > drawing into drawing > model. The old link is gone after this call, so
            // the model had to be read from it earlier.
            RelinkWithEntity(old, drawing, model);
            result = 1;
            if (artificial && root != nullptr)
            {
                // With an artificial root, root > model > drawing becomes root > drawing > model:
                // the drawing gets its own link from the root, and a model that was an original
                // root loses the one it had. Otherwise the model would stand both below the root
                // and below the drawing.
                new AsmLink(root, drawing, 1);
                if (model->IsOrigRoot() != 0 && model->GetNumFathers() > 0)
                {
                    // Only the first father link is examined. If it comes from another node than
                    // the artificial root, it stays.
                    AsmLink* top = model->GetFatherLink(0);
                    if (top->GetFather() == root)
                        DetachAndDelete(top);
                }
            }
            traceLine(context + " - converted " + display);
            continue;
        }
        const std::string head = "Found a suspicious drawing >" + display + "< in the internal master struct";
        // In this direction a drawing is expected on top: directly below the artificial root if
        // there is one, else without a father.
        const uint64_t expectedFathers = artificial ? 1 : 0;
        bool hung = false;
        // With an artificial root one father is the expected case, and other counts end in the
        // skip below. Without one, a single father is tolerated and remembered in hung, so hung is
        // true only when there is no artificial root.
        if (drawing->GetNumFathers() != expectedFathers)
        {
            const std::string text = head + ", #fathers = " + Itoa(static_cast<int64_t>(drawing->GetNumFathers())) +
                                     " (most likely a 'coupled' file)";
            if (drawing->GetNumFathers() != 1)
            {
                OrvQuorel::PrintSevereWarning(text, "");
                continue;
            }
            // A node marked as an orphan is known to sit in this place, so it passes without the
            // warning.
            if (drawing->HasMarker(orphanMarker) == 0)
                OrvQuorel::Output(text, "", ORV_OUT_WARNING);
            hung = true;
        }
        else if (drawing->GetNumChildren() != 1)
        {
            OrvQuorel::PrintSevereWarning(
                head + ", #children = " + Itoa(static_cast<int64_t>(drawing->GetNumChildren())), "");
            continue;
        }
        // Reached only by drawings that hang below a father, since the others were just required
        // to have exactly one child. A marked orphan is skipped silently, others with a warning.
        if (drawing->GetNumChildren() == 0)
        {
            if (drawing->HasMarker(orphanMarker) == 0)
            {
                OrvQuorel::PrintSevereWarning(
                    AsmStructError(context, "Unexpected flow, drawing >" + display + "< has no child. " +
                                                "Most likely this is due to an invalid hierarchy ASM-PRT => DWG-PRT"),
                    "");
            }
            continue;
        }
        AsmLink* old = drawing->GetChildLink(0);
        AsmNode* model = old->GetChild();
        if (old->IsIdentity() == 0)
            OrvQuorel::PrintSevereWarning("Drawing >" + display + "< has a child with non-identity transformation!",
                                          "");
        // Turns drawing > model into model > drawing. From here on the drawing has the model as a
        // father too, next to the one it may have had before.
        RelinkWithEntity(old, model, drawing);
        result = 1;
        const std::string placementText = "Drawing >" + display + "< is instantiated with non-identity transformation!";
        if (artificial && root != nullptr)
        {
            // Gives an original root its place below the artificial root again, the counterpart of
            // removing that link when the drawing was moved to the top.
            if (model->IsOrigRoot() != 0)
                new AsmLink(root, model, 1);
            // The link from the root is searched for, because the drawing now also has the link
            // from its model. The loop stops right after the deletion, as the father list it walks
            // has changed.
            for (uint64_t f = 0; f < drawing->GetNumFathers(); ++f)
            {
                AsmLink* top = drawing->GetFatherLink(f);
                if (top->GetFather() != root)
                    continue;
                if (top->IsIdentity() == 0)
                    OrvQuorel::PrintSevereWarning(placementText, "");
                DetachAndDelete(top);
                break;
            }
        }
        else if (hung)
        {
            // The model takes the place of the drawing: father > drawing > model ends as father >
            // model > drawing. Index 0 is the link the drawing hung by before the turn, and its
            // father is read before that link is deleted.
            AsmLink* top = drawing->GetFatherLink(0);
            AsmNode* father = top->GetFather();
            if (top->IsIdentity() == 0)
                OrvQuorel::PrintSevereWarning(placementText, "");
            new AsmLink(father, model, 1);
            DetachAndDelete(top);
        }
        traceLine(context + " - converted " + display);
    }
    traceLine(context + " - done");
    return result;
}

// ---------------------------------------------------------------------------
// Instances

void AsmStruct::SingularizeFathers(AsmNode* node)
{
    if (node == nullptr)
        return;
    while (node->GetNumFathers() > 1)
    {
        // Takes the last link each time, so the first one survives: of three fathers the third
        // goes, then the second. Nodes with one father or none are untouched. The loop relies on
        // RemoveLink to shorten the list.
        AsmLink* link = node->GetFatherLink(node->GetNumFathers() - 1);
        OrvQuorel::Print("AsmStruct::SingularizeFathers - remove the link to the father >" +
                             link->GetFather()->GetExternalName() + "<",
                         "", ORV_OUT_INFO);
        RemoveLink(link);
    }
}

void AsmStruct::ScanForDuplInstances()
{
    if (OrvOpt::AllowDuplLinks())
        return;
    // Removing a duplicate never makes a new pair: one walk per node. Two
    // links are alike when their children share the external name, even as
    // two node objects.
    for (size_t n = 0; n < mNodes.size(); ++n)
    {
        AsmNode* father = mNodes[n];
        for (uint64_t j = 0; j < father->GetNumChildren(); ++j)
        {
            AsmLink* first = father->GetChildLink(j);
            // Compares each link with those behind it and keeps the earlier one. k moves on only
            // when nothing was removed, because the next link slides into the freed place; for
            // links A, B, A, A both later A links go while k stays at 2.
            for (uint64_t k = j + 1; k < father->GetNumChildren();)
            {
                AsmLink* second = father->GetChildLink(k);
                // Two links without a child count as alike here, one with and one without do not.
                // The names are compared only when both children exist.
                const bool sameChild = second->GetChild() == first->GetChild() ||
                                       (second->GetChild() != nullptr && first->GetChild() != nullptr &&
                                        second->GetChild()->GetExternalName() == first->GetChild()->GetExternalName());
                if (!sameChild || first->Compare(*second, 1) != 0)
                {
                    ++k;
                    continue;
                }
                // The message reads both links, so it has to be written before the second one is
                // removed.
                OrvQuorel::Output("Node >" + father->GetExternalName() + "< has two identical child links >" +
                                      first->GetInstanceName() + "</>" + second->GetInstanceName() +
                                      "<, removing the second one (as per -AllowDuplLinks=No)",
                                  "", ORV_OUT_WARNING);
                // The child may go with its link and shift the nodes behind it.
                if (RemoveLink(second) != 0)
                    n = static_cast<size_t>(PositionOf(father));
            }
        }
    }
}

// Works child by child over the links from its fathers. It notes the fathers whose relation counts
// are below 1 or repeated, numbers unnamed links per father if renumber is 1, and then rewrites
// the counts of links from the noted fathers as mode says. With mode 0 the counts are only
// reported.
void AsmStruct::ProcessInstanceCounters(int renumber, int mode)
{
    const std::string context = "AsmStruct::ProcessInstanceCounters";
    const bool trace = AsmStructSwitch(context);
    DumpTraced(g_MasterAsmStruct, trace, context.c_str(), "Entering with asm:");
    // Empties the instance names first, so that every link visited below counts as unnamed and is
    // numbered afresh from 1.
    if (renumber == 1)
    {
        for (AsmNode* node : mNodes)
        {
            for (uint64_t i = 0; i < node->GetNumChildren(); ++i)
                node->GetChildLink(i)->SetInstanceName("");
        }
    }
    std::string detail;
    switch (mode)
    {
    case 1: detail = "Ignore j0RelCts for this relation and do sequential instance counting"; break;
    case -1: detail = "Completely ignore j0RelCts for this child node"; break;
    case -2: detail = "Ignore j0RelCts for this child node, where they cannot be set"; break;
    default: break;
    }
    // A generated structure gives nearly every link the count 1, so nearly
    // every link writes the duplicate line: it is built in one kept buffer.
    std::string line;
    const auto appendDisplay = [&line](AsmNode* node)
    {
        if (node->IsComponent() != 0)
            line.append("[COMP:").append(node->GetProductIdentifier()).append("]");
        else
            line.append(node->GetExternalName());
    };
    // The links of a child to one father follow each other and repeat the
    // same line: it is built again only when one of its parts changes.
    struct LineParts
    {
        AsmNode* father = nullptr;
        AsmNode* child = nullptr;
        int count = 0;
        const char* what = nullptr;
        bool operator==(const LineParts&) const = default;
    } built;
    const auto print = [&](AsmNode* father, AsmNode* child, int count, const char* what)
    {
        // The texts are compared by pointer, which is enough because the callers pass literals. A
        // mismatch would only build the same line again.
        const LineParts parts{father, child, count, what};
        if (!(parts == built))
        {
            line.assign("At least one relation count (j0RelCt) = >").append(Itoa(count)).append("< between >");
            appendDisplay(father);
            line.append("< and >");
            appendDisplay(child);
            line.append("< is ").append(what);
            built = parts;
        }
        OrvQuorel::Print(line, detail, ORV_OUT_INFO);
    };
    // Kept across the nodes. A link repeats a relation count when an earlier
    // link from the same father has it: the links sorted by father, count
    // and position show that in one pass.
    struct Seen
    {
        AsmNode* father;
        int count;
        uint64_t position;
        bool operator<(const Seen& other) const
        {
            // The position comes last in the key, so among equal counts the earliest link stands
            // first and is the one not marked as repeated.
            return std::tie(father, count, position) < std::tie(other.father, other.count, other.position);
        }
    };
    std::vector<Seen> order;
    std::vector<char> repeated;
    std::vector<AsmNode*> bad;
    std::map<std::string, int> named;
    // The number each link of the child was given here (0: none).
    std::vector<int> numbered;
    for (AsmNode* child : mNodes)
    {
        const uint64_t fathers = child->GetNumFathers();
        order.clear();
        for (uint64_t f = 0; f < fathers; ++f)
        {
            const AsmLink* link = child->GetFatherLink(f);
            order.push_back({link->GetFather(), link->GetRelCount(), f});
        }
        std::sort(order.begin(), order.end());
        repeated.assign(fathers, 0);
        // Example: three links from one father with the counts 1, 1, 2 sort as (1, 0), (1, 1), (2,
        // 2) by count and position. Only the second entry equals its predecessor, so position 1 is
        // marked.
        for (size_t i = 1; i < order.size(); ++i)
            if (order[i].father == order[i - 1].father && order[i].count == order[i - 1].count)
                repeated[order[i].position] = 1;
        bad.clear();
        named.clear();
        numbered.assign(fathers, 0);
        // A child's links mostly come from one father: its counter is looked
        // up once for the run of links from it.
        AsmNode* countedFather = nullptr;
        int* counter = nullptr;
        for (uint64_t f = 0; f < fathers; ++f)
        {
            AsmLink* link = child->GetFatherLink(f);
            AsmNode* father = link->GetFather();
            const int count = link->GetRelCount();
            // Counts below 1 are noted in any case but printed only when tracing, whereas repeated
            // counts are always printed.
            if (count < 1)
            {
                bad.push_back(father);
                if (trace)
                    print(father, child, count, "zero, invalid or empty");
            }
            // Repeated counts below 1 are marked as well, but the father is already noted for
            // them; the test on count keeps them out of the duplicate message.
            if (count > 0 && repeated[f] != 0)
            {
                print(father, child, count, "duplicated");
                bad.push_back(father);
            }
            if (renumber == 1 && link->GetInstanceName().empty())
            {
                if (counter == nullptr || father != countedFather)
                {
                    // The pointer stays good while further fathers are added, since elements of a
                    // std::map do not move. It is reset for each child because named is cleared
                    // there. Father objects with the same id share one counter.
                    counter = &named[father->GetId()];
                    countedFather = father;
                }
                // Counting starts at 1, which leaves 0 free to mean that no number was given.
                numbered[f] = ++*counter;
                link->SetInstanceName(Itoa(numbered[f]));
            }
        }
        if (mode == 0 || bad.empty())
            continue;
        // Sorted for the binary search below. A father noted several times does no harm.
        std::sort(bad.begin(), bad.end());
        for (uint64_t f = 0; f < child->GetNumFathers(); ++f)
        {
            // The fathers are noted, not the single links, so all links from such a father to this
            // child are considered, including those whose own count was fine.
            AsmLink* link = child->GetFatherLink(f);
            if (!std::binary_search(bad.begin(), bad.end(), link->GetFather()))
                continue;
            // Mode 1 uses the number given above, else the number read from the name, which is 0
            // if the name does not start with one. Three links with the counts 1, 1, 1,
            // renumbered, end up with 1, 2, 3. Mode -1 sets all links of a noted father to -1,
            // mode -2 only those with a count below 1.
            if (mode == 1)
                link->SetRelCount(numbered[f] != 0 ? numbered[f] : std::atoi(link->GetInstanceName().c_str()));
            else if (mode == -1)
                link->SetRelCount(-1);
            else if (mode == -2 && link->GetRelCount() < 1)
                link->SetRelCount(-1);
        }
    }
    DumpTraced(g_MasterAsmStruct, trace, context.c_str(), "Exiting with asm:");
}

namespace
{

// The group of each link, links to one child sharing a number below count.
// Sorted pairs, not a tree of the children: the large assemblies' nodes have
// thousands of links.
std::vector<uint32_t> ChildGroups(const std::vector<AsmLink*>& links, size_t& count)
{
    // The index travels with the child through the sort, so the group number can be written back
    // to the place of the link.
    std::vector<std::pair<AsmNode*, uint32_t>> byChild(links.size());
    for (size_t i = 0; i < links.size(); ++i)
        byChild[i] = {links[i]->GetChild(), static_cast<uint32_t>(i)};
    std::sort(byChild.begin(), byChild.end(),
              [](const auto& a, const auto& b)
              { return std::less<AsmNode*>()(a.first, b.first) || (a.first == b.first && a.second < b.second); });
    std::vector<uint32_t> groups(links.size());
    count = 0;
    // A new number begins where the child changes, so groups are numbered in pointer order, not in
    // order of appearance. Links to B, A, B with A sorted first give 1, 0, 1 and a count of 2.
    for (size_t i = 0; i < byChild.size(); ++i)
    {
        if (i > 0 && byChild[i].first != byChild[i - 1].first)
            ++count;
        groups[byChild[i].second] = static_cast<uint32_t>(count);
    }
    // Inside the loop count is the number of the current group. One more makes it a total, and for
    // an empty list it stays 0.
    if (!links.empty())
        ++count;
    return groups;
}

// Moves every link with a larger relation count than a later link to the
// same child to the end, as long as there is one; each move is found in one
// walk over the list.
void OrderByRelationCount(std::vector<AsmLink*>& links)
{
    // Stays right throughout, because each move takes out one link and appends it again.
    const size_t n = links.size();
    size_t groupCount = 0;
    // Moved along with their links.
    std::vector<uint32_t> groups = ChildGroups(links, groupCount);
    std::vector<int> maxBefore(groupCount);
    std::vector<char> seen(groupCount);
    while (true)
    {
        // Starts each walk afresh. Entries of maxBefore left from the last walk are not read,
        // since seen is tested first.
        std::fill(seen.begin(), seen.end(), 0);
        int64_t chosen = -1;
        for (size_t c = 0; c < n; ++c)
        {
            const uint32_t group = groups[c];
            const int count = links[c]->GetRelCount();
            // Later hits overwrite earlier ones, so chosen ends as the last link that has a larger
            // count of the same child before it.
            if (seen[group] != 0 && maxBefore[group] > count)
                chosen = static_cast<int64_t>(c);
            if (seen[group] == 0 || maxBefore[group] < count)
            {
                maxBefore[group] = count;
                seen[group] = 1;
            }
        }
        // No link has a larger count before it, so the counts for each child now rise or stay
        // equal along the list.
        if (chosen < 0)
            return;
        AsmLink* target = links[static_cast<size_t>(chosen)];
        for (size_t e = 0; e < static_cast<size_t>(chosen); ++e)
        {
            // Moves the first link that is too large for the target. For one child with the counts
            // 3, 1, 2 the target is the 2, the 3 goes to the end, and the next walk finds 1, 2, 3
            // in order.
            if (links[e]->GetChild() == target->GetChild() && links[e]->GetRelCount() > target->GetRelCount())
            {
                AsmLink* moved = links[e];
                const uint32_t group = groups[e];
                // Both lists get the same removal and the same append, or groups would no longer
                // describe the link at its index. The search then starts over, since the indices
                // behind e have shifted.
                links.erase(links.begin() + static_cast<std::ptrdiff_t>(e));
                links.push_back(moved);
                groups.erase(groups.begin() + static_cast<std::ptrdiff_t>(e));
                groups.push_back(group);
                break;
            }
        }
    }
}

// The links to one child stand together; n repetitions of "first group to
// the end" leave the groups in their order of appearance rotated by n
// modulo the number of groups.
void GroupByChild(std::vector<AsmLink*>& links)
{
    size_t groupCount = 0;
    const std::vector<uint32_t> groups = ChildGroups(links, groupCount);
    std::vector<uint32_t> order;
    order.reserve(groupCount);
    std::vector<size_t> sizes(groupCount);
    // Counts the links of each group and notes a group when it is first met, which restores the
    // order of appearance that the group numbers do not have.
    for (const uint32_t group : groups)
        if (sizes[group]++ == 0)
            order.push_back(group);
    // Needs at least one link, as the divisor would otherwise be 0; the caller passes only nodes
    // with two or more. Links to A, B, A, C, A give the order A, B, C and a shift of 5 % 3 = 2,
    // hence C, A, B.
    const size_t shift = links.size() % order.size();
    std::rotate(order.begin(), order.begin() + static_cast<std::ptrdiff_t>(shift), order.end());
    // Each group's links keep their order, from where the group starts.
    std::vector<size_t> next(groupCount);
    size_t at = 0;
    // Adds up the sizes to get the first place of each group. In the example above C starts at 0,
    // A at 1 and B at 4.
    for (const uint32_t group : order)
    {
        next[group] = at;
        at += sizes[group];
    }
    std::vector<AsmLink*> grouped(links.size());
    // Filling in list order keeps the links of one child as OrderByRelationCount left them.
    for (size_t i = 0; i < links.size(); ++i)
        grouped[next[groups[i]]++] = links[i];
    links.swap(grouped);
}

} // namespace

// Duplicates are taken out in either case, while numbering and ordering follow only in a forward
// run. The order of the steps matters: a duplicate removed later would leave a gap in the numbers.
void AsmStruct::ScanForQuorelInstances(int order)
{
    const std::string context = "AsmStruct::ScanForQuorelInstances";
    const bool trace = AsmStructSwitch(context);
    DumpTraced(g_MasterAsmStruct, trace, context.c_str(), "Entering with asm:");
    ScanForDuplInstances();
    if (OrvHooks::IsForwardActive() == 0)
        return;
    // Clears and renumbers the instance names and repairs bad counts from those numbers. It has to
    // come before the ordering below, which compares the counts.
    ProcessInstanceCounters(1, 1);
    if (order == 1)
    {
        for (AsmNode* node : mNodes)
        {
            if (node->GetNumChildren() < 2)
                continue;
            // The pointers are copied first, because the loop below empties the node's own list.
            std::vector<AsmLink*> links;
            links.reserve(node->GetNumChildren());
            for (uint64_t i = 0; i < node->GetNumChildren(); ++i)
                links.push_back(node->GetChildLink(i));
            OrderByRelationCount(links);
            GroupByChild(links);
            // The links are only taken off the node and must survive this, as the same objects are
            // added again in their new order.
            while (node->GetNumChildren() > 0)
                node->RemoveChildLink(node->GetChildLink(0), 1);
            for (AsmLink* link : links)
                node->AddChildLink(link);
        }
    }
    DumpTraced(g_MasterAsmStruct, trace, context.c_str(), "Exiting with asm:");
}

// ---------------------------------------------------------------------------
// Rename method, leaf components, send-to and standalone nodes

void AsmStruct::SelectRenameMethod()
{
    OrvOption* option = OrvOptionValue::Find(OrvOptId::QuorelRenameMethod);
    if (option == nullptr)
        return;
    // A value set by the user is respected unless it is Smart. If nothing was set, the names are
    // still checked.
    const bool smart = OrvOpt::QuorelRenameMethod() == OrvOptEnum::QuorelRenameMethod::Smart;
    if (option->IsSet() && !smart)
        return;
    for (AsmNode* node : mNodes)
    {
        // Both names of a node are checked, but the walk ends after the first node with a warning,
        // so at most two lines are written.
        bool warned = false;
        if (!OrvStringTools::IsUmlautFree(node->GetExternalName()))
        {
            OrvQuorel::Output("Asm contains a file with character(s) in the source name, which make trouble in "
                              "UF_Clone() : >" +
                                  node->GetExternalName() + "<",
                              "", ORV_OUT_WARNING);
            warned = true;
        }
        if (!OrvStringTools::IsUmlautFree(node->GetExternalNameNew()))
        {
            OrvQuorel::Output("Asm contains a file with character(s) in the target name, which make trouble in "
                              "UF_Clone() : >" +
                                  node->GetExternalNameNew() + "<",
                              "", ORV_OUT_WARNING);
            warned = true;
        }
        if (warned)
            break;
    }
    // The switch depends on the option alone, not on whether a name caused a warning.
    if (smart)
    {
        option->SwitchValue("UF_Clone");
        OrvQuorel::Print("QJ build, switch the rename method to >UF_Clone<", "", ORV_OUT_INFO);
    }
}

void AsmStruct::OmitLeafComponents()
{
    if (!OrvOpt::QuorelOmitLeafComponents())
        return;
    // A removal can only make the fathers of the removed node leaf
    // components: they are looked at again, in node order.
    for (bool again = true; again;)
    {
        again = false;
        for (AsmNode* node : mNodes)
        {
            // With a chain of components A > B > C and nothing below, C goes first, then B, then
            // A, each in a walk of its own.
            if (node->IsComponent() == 0 || node->GetNumChildren() != 0)
                continue;
            OrvQuorel::Print("Removing component node >" + node->GetProductIdentifier() + "< without children", "",
                             ORV_OUT_INFO);
            DiscardNode(node);
            // The walk is left at once, because the discard changed the list it runs over.
            again = true;
            break;
        }
    }
}

void AsmStruct::AddSendToMappings()
{
    if (!OrvOpt::QuorelActivateSendTo() || OrvOpt::QuorelRenameBySaveAs())
        return;
    for (AsmNode* node : mNodes)
    {
        // Registered for every node, even if its name stays the same. Whether the send-to step is
        // required at all is decided below, by a changed full path whose source file exists.
        AsmStructUtils::AddSendtoMapping(node->GetExternalName(), node->GetExternalNameNew(), 0);
        if (node->GetUniqueExternalFullPathNew() != node->GetUniqueExternalFullPath() &&
            OrvFileTools::FileExists(node->GetUniqueExternalFullPath()) != 0)
        {
            AsmStructUtils::SetSendToRequired(1);
        }
    }
}

void AsmStruct::HandleStandaloneNodes()
{
    // A lone node is the root itself and has nothing to be hung below.
    if (mNodes.size() == 1)
        return;
    AsmNode* root = GetRootNode();
    // Nothing to hang orphans below: a structure without a root is an error
    // of its own, reported as such instead of links without a father.
    auto needsRoot = [root]()
    {
        if (root != nullptr)
            return false;
        OrvQuorel::AbortWithCode(260, "Internal assembly struct does not have a root node", 1);
        return true;
    };
    bool orphanLine = false;
    for (bool again = true; again;)
    {
        again = false;
        for (AsmNode* node : mNodes)
        {
            // Only nodes with neither father nor child are handled here. Those with children are
            // left for the second loop.
            if (node == root || node->GetNumFathers() != 0 || node->GetNumChildren() != 0)
                continue;
            auto from = AsmStructUtils::GetConnectors(&g_MasterAsmStruct, node, 1, 0, 0, 0);
            auto to = AsmStructUtils::GetConnectors(&g_MasterAsmStruct, node, 2, 0, 0, 0);
            // A node tied to others only by connectors is reported with its partners and discarded
            // instead of being linked. The text is complete before the discard, since it reads the
            // node and its connectors, and the walk then starts over.
            if (!from.empty() || !to.empty())
            {
                std::vector<std::string> lines{"@@ INFO    : Found standalone node " + node->GetExternalName() +
                                               ", association :"};
                for (AsmConnector* connector : from)
                    lines.push_back("@@       To   : " + connector->GetToName());
                for (AsmConnector* connector : to)
                    lines.push_back("@@       From : " + connector->GetFromName());
                lines.push_back("@@ INFO    : Node " + node->GetExternalName() + " will not be converted!");
                for (const std::string& line : lines)
                {
                    smpConsoleLog->SetMessageLevel(1);
                    *smpConsoleLog << line << std::endl;
                    smpFileLog->SetMessageLevel(1);
                    *smpFileLog << line << std::endl;
                }
                DiscardNode(node);
                again = true;
                break;
            }
            if (!orphanLine)
            {
                smpConsoleLog->SetMessageLevel(1);
                *smpConsoleLog << "@@ INFO    : Found orphan product node(s), trying to fix the product structure."
                               << std::endl;
                orphanLine = true;
            }
            if (needsRoot())
                return;
            // Gives the node a father, so a repeated walk and the loop below pass over it.
            NewIdentityLink(root, node);
        }
    }
    bool reported = false;
    // What is still without a father here, apart from the root, has children of its own. The error
    // is raised once; should the call return, each of these nodes is linked below the root.
    for (size_t i = 0; i < mNodes.size(); ++i)
    {
        AsmNode* node = mNodes[i];
        if (node == root || node->GetNumFathers() != 0)
            continue;
        if (!reported)
        {
            OrvQuorel::AbortWithCode(261, "Found more than one root product node, this is not supported", 1);
            reported = true;
        }
        if (needsRoot())
            return;
        NewIdentityLink(root, node);
    }
}
