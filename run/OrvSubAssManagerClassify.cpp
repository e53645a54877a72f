// Classified root nodes: which nodes of the master structure become the roots
// of separately processed pieces, and which stay in the roof above them.
#include "run/OrvSubAssManager.h"

#include <charconv>
#include <map>
#include <memory>
#include <unordered_map>
#include <unordered_set>

#include "asm/AsmLink.h"
#include "asm/AsmNode.h"
#include "asm/AsmStruct.h"
#include "asm/AsmStructUtils.h"
#include "base/log/OrvMeasuredTask.h"
#include "base/log/OrvMeasuredTaskMgr.h"
#include "base/log/OrvQuorel.h"
#include "options/OrvOpt.h"
#include "base/strings/OrvStringTools.h"
#include "base/system/OrvSystemTools.h"
#include "options/OrvOptionValue.h"
#include "qln/OrvQLNEntity.h"

namespace
{

// Sub-assembly sizes of the classification, kept up to date across its
// passes: a size is the sum over the distinct names of the nodes reached
// below a node, and a new classification only cuts the reach of the nodes
// above it. Each measured node keeps how often every node below it is
// reached (once per link from a node that is entered), so a cut removes
// exactly what is no longer reached, in time proportional to what it removes.
// Sizes equal those of AsmStructUtils::GetAssemblySize (current files, NX
// documents, stopping at classified nodes).
class SubAssSizes
{
public:
    // Returns 0 for null. The tables are rebuilt first if a counter has moved, and a result stays
    // cached per node until a cut changes it or the tables are cleared.
    int64_t Size(AsmNode* node);
    // The node was just classified; namesChanged when it was also renamed.
    void Classified(AsmNode* node, bool namesChanged);
    // Leaves the tables unbuilt, so the next Size call builds them again from the master
    // structure.
    void Clear();

private:
    // What one measured top node reaches. Measure fills it and Cut lowers it; both keep size in
    // step with names, so Size can return it without another walk.
    struct Reach
    {
        // Node id to the number of links that lead to it from entered nodes. An entry may stay
        // behind at 0 after a cut, so a reached node is one with a count above 0, not merely one
        // with an entry.
        std::unordered_map<int, int> links;
        // Name id to the number of distinct reached nodes carrying that name. The weight of a name
        // enters size when this goes from 0 to 1 and leaves it when it falls back to 0.
        std::unordered_map<int, int> names;
        int64_t size = 0;
    };

    bool IsFresh() const;
    void Build();
    void Sync();
    int Id(AsmNode* node);
    int64_t Own(int id);
    Reach& Measure(int top);
    // Takes out of reach what was reached only through node. The node itself stays counted, since
    // the links leading to it still exist.
    void Cut(Reach& reach, int top, int node);

    bool mBuilt = false;
    // Set by Build when some node reaches itself. The link counts are then unusable, and Size
    // passes each larger request on to AsmStructUtils.
    bool mCycle = false;
    // The three counters as they stood when the tables were last in step. A difference in one of
    // them makes the tables stale as a whole.
    uint64_t mNameEpoch = 0;
    uint64_t mLinkEpoch = 0;
    uint64_t mMasterVersion = 0;
    // Node to id. The id is the index into mNodes, mName and mOwn, which must therefore grow
    // together, as Id does.
    std::unordered_map<const AsmNode*, int> mIds;
    std::vector<AsmNode*> mNodes;
    // Name id per node, or -1 for a component or a name that no master node carries; such a node
    // adds no weight when reached.
    std::vector<int> mName;
    // Document size per node, fetched at first need; -1 means not fetched yet.
    std::vector<int64_t> mOwn;
    std::unordered_map<std::string, int> mNameIds;
    // Per name id, the summed document sizes of all master nodes with that name.
    std::vector<int64_t> mNameWeight;
    // Keyed by the id of the measured top node. Classified nodes have no entry, because Classified
    // erases it and Size answers for them before looking here.
    std::unordered_map<int, Reach> mReach;
};

// The current file of an NX document node; other nodes weigh nothing.
int64_t DocumentSize(AsmNode& node)
{
    return AsmStructUtils::NodeIsA(&node, 19) != 0 ? node.GetFileSize(1, 0) : 0;
}

bool SubAssSizes::IsFresh() const
{
    return mBuilt && mNameEpoch == AsmNode::GetNameEpoch() && mLinkEpoch == AsmNode::GetLinkEpoch() &&
           mMasterVersion == g_MasterAsmStruct.GetVersion();
}

void SubAssSizes::Sync()
{
    mNameEpoch = AsmNode::GetNameEpoch();
    mLinkEpoch = AsmNode::GetLinkEpoch();
    mMasterVersion = g_MasterAsmStruct.GetVersion();
}

void SubAssSizes::Clear()
{
    mBuilt = false;
    mCycle = false;
    mIds.clear();
    mNodes.clear();
    mName.clear();
    mOwn.clear();
    mNameIds.clear();
    mNameWeight.clear();
    mReach.clear();
}

// Hands out ids on demand, also for nodes that are reached by links but not listed in the master
// structure. Names are only looked up here, not added, so Build must have filled mNameIds before
// the first call; otherwise the node would keep -1 as its name.
int SubAssSizes::Id(AsmNode* node)
{
    auto found = mIds.find(node);
    if (found != mIds.end())
        return found->second;
    const int id = static_cast<int>(mNodes.size());
    mIds.emplace(node, id);
    mNodes.push_back(node);
    int name = -1;
    if (node->IsComponent() == 0)
    {
        auto named = mNameIds.find(node->GetExternalName());
        if (named != mNameIds.end())
            name = named->second;
    }
    mName.push_back(name);
    mOwn.push_back(-1);
    return id;
}

int64_t SubAssSizes::Own(int id)
{
    if (mOwn[id] < 0)
        mOwn[id] = DocumentSize(*mNodes[id]);
    return mOwn[id];
}

// The order matters: first the name weights, then the ids that look names up, then the cycle check
// that walks by id.
void SubAssSizes::Build()
{
    Clear();
    // Every master node of a name counts when the name is reached.
    for (int i = 0; i < g_MasterAsmStruct.GetNumNodes(); ++i)
    {
        AsmNode* node = g_MasterAsmStruct.GetNode(i);
        if (node == nullptr)
            continue;
        // The new id is the current length of mNameWeight, so the push below lands exactly at that
        // index. With two master nodes named A whose documents take 100 and 50, A weighs 150, and
        // reaching either of them adds the full 150 once.
        auto [entry, added] = mNameIds.emplace(node->GetExternalName(), static_cast<int>(mNameWeight.size()));
        if (added)
            mNameWeight.push_back(0);
        mNameWeight[entry->second] += DocumentSize(*node);
    }
    for (int i = 0; i < g_MasterAsmStruct.GetNumNodes(); ++i)
        if (g_MasterAsmStruct.GetNode(i) != nullptr)
            Id(g_MasterAsmStruct.GetNode(i));
    // Reach counts hold only where no node reaches itself; with a cycle every
    // size is measured afresh.
    std::vector<char> state(mNodes.size(), 0);
    // Depth-first search without recursion, so deep structures cannot exhaust the call stack.
    // State 0 is unseen, 1 is on the current path, 2 is finished. A child in state 1 closes a
    // cycle (A to B to A), while a shared child met again in state 2 does not. Classification is
    // ignored here, so a loop through a classified node counts too.
    for (std::size_t start = 0; start < mNodes.size() && !mCycle; ++start)
    {
        if (state[start] != 0)
            continue;
        std::vector<std::pair<int, uint64_t>> stack{{static_cast<int>(start), 0}};
        state[start] = 1;
        while (!stack.empty() && !mCycle)
        {
            // Both names refer into the top stack entry. The child index is advanced before
            // emplace_back, which may move the entries, and neither name is used after it.
            auto& [id, next] = stack.back();
            AsmNode* node = mNodes[id];
            if (next >= node->GetNumChildren())
            {
                state[id] = 2;
                stack.pop_back();
                continue;
            }
            AsmNode* child = node->GetChildLink(next++)->GetChild();
            if (child == nullptr)
                continue;
            const int childId = Id(child);
            // Id may just have added a node that the master list does not contain, so the state
            // table has to follow the growth.
            if (static_cast<std::size_t>(childId) >= state.size())
                state.resize(mNodes.size(), 0);
            if (state[childId] == 1)
                mCycle = true;
            else if (state[childId] == 0)
            {
                state[childId] = 1;
                stack.emplace_back(childId, 0);
            }
        }
    }
    mBuilt = true;
    Sync();
}

// Walks down from top and counts every link of each entered node. A node is entered at its first
// arrival only, and a classified one is counted but not entered, so its name still weighs while
// its content does not. With two links from top to B and one from B to D, the counts are B 2 and D
// 1.
SubAssSizes::Reach& SubAssSizes::Measure(int top)
{
    Reach& reach = mReach[top];
    std::vector<int> pending{top};
    while (!pending.empty())
    {
        AsmNode* father = mNodes[pending.back()];
        pending.pop_back();
        for (uint64_t i = 0; i < father->GetNumChildren(); ++i)
        {
            AsmNode* child = father->GetChildLink(i)->GetChild();
            if (child == nullptr)
                continue;
            const int id = Id(child);
            if (++reach.links[id] == 1 && id != top && child->IsClassified() == 0)
                pending.push_back(id);
        }
    }
    // The top counts with its own document only, not with the weight of its name.
    reach.size = Own(top);
    for (const auto& [id, count] : reach.links)
    {
        // The names are counted after the walk, once per distinct node, so several links to the
        // same node do not raise the name count. The order of the conditions keeps -1 from being
        // used as a name id.
        const int name = mName[id];
        if (count > 0 && name >= 0 && reach.names[name]++ == 0)
            reach.size += mNameWeight[name];
    }
    return reach;
}

// Undoes what Measure counted below node. Suppose top links to N and C, N links to C, and C links
// to D. Cutting N lowers C from 2 to 1, and D stays. Without the direct link from top, C falls to
// 0, its name is released, and its own links are then taken back as well, which drops D.
void SubAssSizes::Cut(Reach& reach, int top, int node)
{
    std::vector<int> entered{node};
    while (!entered.empty())
    {
        AsmNode* father = mNodes[entered.back()];
        entered.pop_back();
        for (uint64_t i = 0; i < father->GetNumChildren(); ++i)
        {
            AsmNode* child = father->GetChildLink(i)->GetChild();
            if (child == nullptr)
                continue;
            const int id = Id(child);
            auto found = reach.links.find(id);
            // Only the link that brings a count to exactly 0 goes further. Counts already at 0 are
            // left alone, so they cannot turn negative and release a name twice.
            if (found == reach.links.end() || found->second <= 0 || --found->second > 0)
                continue;
            const int name = mName[id];
            if (name >= 0 && --reach.names[name] == 0)
                reach.size -= mNameWeight[name];
            // A child that is already classified was not entered, or its links were taken back
            // when it was classified. Entering it here would subtract links that are no longer
            // counted.
            if (id != top && child->IsClassified() == 0)
                entered.push_back(id);
        }
    }
}

int64_t SubAssSizes::Size(AsmNode* node)
{
    if (node == nullptr)
        return 0;
    if (!IsFresh())
        Build();
    // Nothing is cached in this case, so each call costs a full measurement.
    if (mCycle)
        return AsmStructUtils::GetAssemblySize(*node, 1, 19, 1, "");
    const int id = Id(node);
    // A classified node stands for a separate piece, so only its own document is left to count.
    if (node->IsClassified() != 0 || node->GetNumChildren() == 0)
        return Own(id);
    auto found = mReach.find(id);
    return found != mReach.end() ? found->second.size : Measure(id).size;
}

// Call this after the classification is set on the node. A rename changes which names weigh what,
// which the cuts cannot express, so the tables are dropped and the next Size call rebuilds them.
void SubAssSizes::Classified(AsmNode* node, bool namesChanged)
{
    if (!mBuilt || namesChanged || mCycle)
    {
        Clear();
        return;
    }
    const int id = Id(node);
    mReach.erase(id);
    // Only nodes above the new piece reach into it; a classified node
    // reaches nothing, so the search up ends there.
    std::unordered_set<AsmNode*> seen{node};
    std::vector<AsmNode*> pending{node};
    while (!pending.empty())
    {
        AsmNode* current = pending.back();
        pending.pop_back();
        for (uint64_t i = 0; i < current->GetNumFathers(); ++i)
        {
            AsmNode* father = current->GetFatherLink(i)->GetFather();
            // The set keeps a father that is reachable on several paths from being cut more than
            // once for the same node.
            if (father == nullptr || father->IsClassified() != 0 || !seen.insert(father).second)
                continue;
            pending.push_back(father);
            auto reach = mReach.find(Id(father));
            // A father that was not measured yet needs no cut; a later Measure already sees the
            // new classification.
            if (reach == mReach.end())
                continue;
            auto links = reach->second.links.find(id);
            if (links != reach->second.links.end() && links->second > 0)
                Cut(reach->second, reach->first, id);
        }
    }
    // The cuts have brought the tables in line with the new classification, so the current
    // counters become the baseline and the next Size call need not rebuild.
    Sync();
}

} // namespace

// Defined here, beside the sizes it holds.
struct OrvSubAssManager::ClassifyStatics
{
    // In the order of classification. The list holds plain pointers and does not own the nodes.
    std::vector<AsmNode*> classified;
    // Product identifier to classification; a second node with the same identifier makes the run
    // fail.
    std::map<std::string, int> classifiedProducts;
    SubAssSizes sizes;
    // Nodes walked in the current pass: a shared sub-assembly is walked once.
    std::unordered_set<AsmNode*> walked;
    // Read from the option once at the start of a run, so all passes of the walk follow the same
    // mode.
    bool bySize = false;
};

namespace
{
using ClassifyState = OrvSubAssManager::ClassifyStatics;
using ClassifyHolderType = std::unique_ptr<ClassifyState, void (*)(ClassifyState*)>;

// Made at the first use, and again after it is dropped.
ClassifyHolderType& ClassifyHolderOf()
{
    // The deleter is a function pointer created here, where the struct is complete. Code that sees
    // only its declaration can still reset the holder.
    static ClassifyHolderType holder(nullptr, [](ClassifyState* state) { delete state; });
    return holder;
}

// The reference is valid until the holder is reset, so the state must not be dropped while a
// classification run is using it.
ClassifyState& Classify()
{
    ClassifyHolderType& holder = ClassifyHolderOf();
    if (holder == nullptr)
        holder.reset(new ClassifyState());
    return *holder;
}

void Debug(const char* context, const std::string& text)
{
    if (OrvSubAssManager::IsTracing())
        OrvQuorel::DebugOutput(context, text);
}

bool WalkTraced()
{
    return OrvSubAssManager::IsTracing() || OrvSystemTools::TestSwitchIsSetTo("InitClassifiedRootNodes") != 0;
}

bool PerChildLines()
{
    return OrvSystemTools::TestSwitchIsSetTo("InitClassifiedRootNodes2") != 0;
}

std::string Grouped(int64_t value)
{
    return OrvStringTools::GroupDigits(std::to_string(value), ".", 3);
}

bool BySizeMode()
{
    return OrvOpt::QuorelSubAssHandling() == OrvOptEnum::QuorelSubAssHandling::PerGenericLDH;
}

std::string LinkPart(AsmLink* link)
{
    return link != nullptr ? "/" + link->GetAddressText() : std::string();
}

} // namespace

int64_t OrvSubAssManager::GetSubAssSize(AsmNode* node)
{
    return Classify().sizes.Size(node);
}

// The whole trimmed text must be one number that fits into 64 bits. "3000000000" is taken as it
// is, while "12abc" stops at the a and an empty or too large text fails; these give a warning and
// 0. A critical threshold of 0 rules out classification by size, because no size from 0 upwards
// lies below it.
int64_t OrvSubAssManager::GetSizeThreshold(OrvOptId id)
{
    const std::string text = OrvOpt::Text(id);
    const std::string trimmed = OrvStringTools::Trim(text);
    int64_t value = 0;
    const char* end = trimmed.data() + trimmed.size();
    const auto result = std::from_chars(trimmed.data(), end, value);
    // Sizes beyond 2 GB are common and written in full by the decision;
    // "12abc" is no size.
    if (trimmed.empty() || result.ec != std::errc() || result.ptr != end)
    {
        OrvQuorel::Output("Option " + std::string(OrvOpt::Name(id)) + " = >" + text +
                              "< is not a number, it counts as 0",
                          "", ORV_OUT_WARNING);
        return 0;
    }
    return value;
}

// Only decides and leaves the node unchanged; the caller records the result. An already classified
// node returns its existing value, so a positive answer does not by itself mean a new
// classification.
int OrvSubAssManager::IsClassifiedRootNode(AsmNode* node, AsmLink* link)
{
    const char* context = "OrvSubAssManager::IsClassifiedRootNode";
    IsTracing();
    if (node == nullptr)
    {
        OrvQuorel::PrintSevereWarning("Internal error IX in OrvSubAssManager::IsClassifiedRootNode");
        return CLASSIF_ERROR;
    }
    const std::string address = node->GetAddressText();
    Debug(context, "Entering for " + address);
    if (node->IsClassified() != 0)
    {
        Debug(context, "Node is already classified : " + address);
        return node->GetClassification();
    }
    if (node->IsRoot() != 0)
    {
        Debug(context, "Node is the root node, do not classify : " + address);
        return CLASSIF_NOT_DEFINED;
    }
    int result = CLASSIF_NOT_DEFINED;
    if (AsmStructUtils::NodeIsA(node, 21) != 0 && node->GetLU() == 0)
    {
        const bool bySize = BySizeMode();
        int64_t critical = 0;
        int64_t minimal = 0;
        int64_t size = 0;
        if (bySize)
        {
            critical = GetSizeThreshold(OrvOptId::QuorelCritAssSizeRepair);
            minimal = GetSizeThreshold(OrvOptId::QuorelCritAssSizeRepairMin);
            size = GetSubAssSize(node);
            Debug(context, "Current critthreshold = " + Grouped(critical));
            Debug(context, "Current minthreshold  = " + Grouped(minimal));
            Debug(context,
                  "Current subasssize (stopAtClassifieds) for                 " + address + " = " + Grouped(size));
            Debug(context, std::string("C4: subasssize < critthreshold : ") + (size < critical ? "TRUE" : "FALSE"));
            Debug(context, std::string("C8: subasssize > minthreshold  : ") + (size > minimal ? "TRUE" : "FALSE"));
            // Both limits are exclusive. With a critical size of 1000 and a minimum of 100, a node
            // of 500 qualifies, but nodes of exactly 100 or 1000 do not. Components are left out
            // here, though they can still classify by type.
            if (node->IsComponent() == 0 && size < critical && size > minimal)
            {
                // Without a link the father is the node itself, which is below the threshold.
                AsmNode* father = link != nullptr ? link->GetFather() : node;
                const int64_t fatherSize = GetSubAssSize(father);
                Debug(context, "Current maxfthrsubasssize (stopAtClassifieds) for          " + address + " = " +
                                   Grouped(fatherSize));
                // The father must be too large for one piece. A node of 600 under a father of 1500
                // is split off at a critical size of 1000; under a father of 900 it is not, since
                // the father still fits as a whole.
                if (fatherSize > critical)
                {
                    OrvQuorel::PrintInfoForced(
                        OrvStringTools::FillUp(">" + node->GetExternalName() + "<", 30, false, ' ') +
                            " is classified as a root node for subassembly handling",
                        "");
                    OrvQuorel::Print("(via subassembly sizes " + Grouped(size) + " (node) / " + Grouped(fatherSize) +
                                     " (father)");
                    result = CLASSIF_BY_SIZE;
                }
            }
        }
        if (result != CLASSIF_BY_SIZE)
        {
            Debug(context, "Node " + address + " does NOT classify by size");
            OrvQLNEntity* version = node->GetQlnVersionEntity();
            if (version == nullptr)
                OrvQuorel::Output(std::string(context) + " - Node " + address + " does not have a qln version entity",
                                  "", ORV_OUT_WARNING);
            else
            {
                const std::string type = version->GetType();
                Debug(context, "Node " + address + " has type " + type);
                const std::string listed = OrvOpt::QuorelClassifiedRootQLNVersions();
                // The brackets make the match exact: type AB does not match an entry (ABC).
                if (OrvStringTools::Contains(listed, "(" + type + ")"))
                {
                    const std::string who = ">" + node->GetExternalName() + "</>" + node->GetProductIdentifier() + "<";
                    // In the size mode a listed type is still refused above the critical size.
                    // With a limit of 1000, a size of 1200 is refused while 1000 and 50 pass; the
                    // minimum plays no part here.
                    if (bySize && critical < size)
                        OrvQuorel::Print(who + " would classify as a root node for subassembly handling",
                                         "(via type " + type + "), but it's subass size " + Grouped(size) +
                                             " is beyond the threshold " + Grouped(critical));
                    else
                    {
                        OrvQuorel::PrintInfoForced(who + " is classified as a root node for subassembly handling",
                                                   "(via type " + type + ")");
                        result = CLASSIF_BY_TYPE;
                    }
                }
            }
        }
    }
    Debug(context, "Node " + address + " is " + (result < CLASSIF_BY_TYPE ? "not" : "") +
                       " classified as a root node for subassembly handling, ret = " + ClassificationAsStr(result));
    Debug(context, "Exiting for " + address);
    return result;
}

// Repeats the walk from the root until a pass classifies nothing new, then marks the roof. Returns
// 0 on success, also when there is no root node, and 1 after an error.
int OrvSubAssManager::InitClassifiedRootNodes()
{
    const char* context = "OrvSubAssManager::InitClassifiedRootNodes";
    IsTracing();
    ClassifyState& state = Classify();
    state.bySize = BySizeMode();
    const int count = g_MasterAsmStruct.GetNumNodes();
    OrvQuorel::PrintInfoForced("Start    to look for a reasonable subprocess decomposition of the assembly",
                               "(if necessary or implied as per option -QuorelSubAssHandling)");
    OrvMeasuredTask* task = nullptr;
    if (count > 100 && state.bySize)
    {
        OrvMeasuredTaskMgr* tasks = OrvMeasuredTaskMgr::GetInstance();
        if (tasks != nullptr)
            task = tasks->GetOrCreateTask(context, 1);
        OrvQuorel::PrintInfoForced("The assembly has [" + std::to_string(count) + "] nodes, please be patient",
                                   "as the analysis effort grows with [#nodes]*[#nodes]");
    }
    AsmNode* root = g_MasterAsmStruct.GetRootNode();
    int result = 0;
    for (int pass = 1; root != nullptr; ++pass)
    {
        // Each repeated pass has classified at least one more node, so count passes plus a final
        // one without a find are enough. Going beyond that means the walk no longer makes
        // progress, and the loop is broken off.
        if (pass > count + 1)
        {
            OrvQuorel::PrintSevereWarning("Internal error VI in OrvSubAssManager::InitClassifiedRootNodes");
            result = 1;
            break;
        }
        // Must be emptied for each pass, otherwise the root would count as walked and the next
        // pass would end at once.
        state.walked.clear();
        result = InitClassifiedRootNodes(root, nullptr, root->GetExternalName());
        if (OrvSystemTools::TestSwitchIsSetTo("IntermediateView") != 0)
        {
            OrvQuorel::Print("Intermediate view " + std::to_string(pass) +
                             " of [ISCLASSIFIED BY] sections (stop at classifieds):");
            VerticalAsmDump(root, 1, 1);
        }
        // A result of -1 asks for another pass, because a new piece shrinks the sizes above it.
        // Take a critical size of 1000 and a root of 1500, made of A with 800 (20 of it its own
        // document) and B with 700. Once A is classified, the root measures 20 + 700 = 720, and
        // the next pass stops there.
        if (result != -1)
            break;
        result = 0;
        Debug(context, "Restarting");
    }
    state.walked.clear();
    // MarkRoofNodes only sets the flag, so marks from an earlier run have to be removed first.
    for (int i = 0; i < count; ++i)
        if (g_MasterAsmStruct.GetNode(i) != nullptr)
            g_MasterAsmStruct.GetNode(i)->SetInRoof(0);
    if (root != nullptr)
        MarkRoofNodes(root);
    OrvQuorel::Print("Finished to look for a reasonable subprocess decomposition of the assembly");
    if (task != nullptr)
        task->End(1);
    return result;
}

// Returns 0 when there is nothing to report, -1 when a node was newly classified and the walk
// should restart, and 1 on an error. The link is the one the node was reached by, null for the
// root, and the path serves the trace output only.
int OrvSubAssManager::InitClassifiedRootNodes(AsmNode* node, AsmLink* link, const std::string& path)
{
    const char* context = "OrvSubAssManager::InitClassifiedRootNodes";
    IsTracing();
    if (node == nullptr)
    {
        OrvQuorel::PrintSevereWarning("Internal error VII in OrvSubAssManager::InitClassifiedRootNodes");
        return 1;
    }
    if (AsmStructUtils::NodeIsA(node, 21) == 0 && AsmStructUtils::NodeIsA(node, 23) == 0)
        return 0;
    ClassifyState& state = Classify();
    // A sub-assembly reached again in the same pass gives nothing new: what
    // classifies below it did so on the first visit.
    if (!state.walked.insert(node).second)
        return 0;
    const bool traced = WalkTraced();
    const std::string linkPart = LinkPart(link);
    if (traced)
    {
        OrvQuorel::DebugOutput(context, "Entering for " + node->GetExternalName() + "/" + node->GetAddressText() +
                                            linkPart + " #children : " + std::to_string(node->GetNumChildren()));
        OrvQuorel::DebugOutput(context, "Entering for full path : " + path);
    }
    int ret = 0;
    const int classification = IsClassifiedRootNode(node, link);
    if (classification == CLASSIF_BY_TYPE || classification == CLASSIF_BY_SIZE)
    {
        // Kept from before the node is altered, since it is needed again below to tell the size
        // tables that names have changed.
        const bool renamed = node->IsComponent() != 0;
        if (renamed)
        {
            // The piece root needs a file of its own.
            MakePhysical(node);
            RetrieveDummyProduct(node);
        }
        // Nodes classified earlier also get here, as the decision returns their existing value.
        // They must not enter the list twice or trigger another pass.
        if (node->IsClassified() == 0)
        {
            ret = -1;
            state.classified.push_back(node);
            node->SetClassification(classification);
            // Comes after SetClassification, so the counters taken over at the end include
            // whatever that call changed.
            state.sizes.Classified(node, renamed);
            const std::string productId = node->GetProductIdentifier();
            if (!state.classifiedProducts.emplace(productId, classification).second)
            {
                OrvQuorel::Abort("Strangely, I found two classified nodes with the same product ID >" + productId +
                                 "<, this would result in ambiguous artificial products for the classified nodes");
                ret = 1;
            }
        }
    }
    else if (classification == CLASSIF_NOT_DEFINED)
    {
        if (state.bySize)
        {
            const int64_t size = GetSubAssSize(node);
            if (traced)
                OrvQuorel::DebugOutput(context,
                                       "root  size (stopAtClass) " +
                                           OrvStringTools::FillUp(">" + node->GetExternalName() + "<", 30, false, ' ') +
                                           " = " + OrvStringTools::FillUp(Grouped(size), 14, true, ' '));
            // By-size classification needs a father above the critical size, so the descent ends
            // at a node below it. This also ends the search for listed types underneath. A size
            // equal to the threshold still goes on.
            if (size < GetSizeThreshold(OrvOptId::QuorelCritAssSizeRepair))
            {
                if (traced)
                    OrvQuorel::DebugOutput(context, "root  size is < crit, do not proceed classification here");
                return 0;
            }
            // Only one child is followed per level, so a pass in the size mode runs down a single
            // path and classifies at most one node.
            ret = VisitMaxUnclassifiedChild(node, path);
        }
        else
        {
            // Without sizes there is no preferred child, so each child not yet classified is
            // visited, and one pass can classify several nodes.
            for (uint64_t i = 0; i < node->GetNumChildren(); ++i)
            {
                AsmLink* childLink = node->GetChildLink(i);
                AsmNode* child = childLink->GetChild();
                if (child == nullptr)
                    continue;
                if (child->IsClassified() != 0)
                {
                    if (PerChildLines())
                        OrvQuorel::DebugOutput(context, "already classified   child : " + child->GetExternalName());
                    continue;
                }
                if (traced)
                    OrvQuorel::IncreaseIndent();
                ret = InitClassifiedRootNodes(child, childLink, path + "|" + child->GetExternalName());
                if (traced)
                    OrvQuorel::DecreaseIndent();
            }
        }
        if (traced)
            OrvQuorel::DebugOutput(context, "ret                        : " + std::to_string(ret));
    }
    else
    {
        OrvQuorel::Output("Cannot determine a consistent partinioning of the overall assembly,",
                          "handle it without subprocessing (Reason: internal error classifying node " +
                              node->GetExternalName() + ")",
                          ORV_OUT_WARNING);
        ret = 1;
    }
    if (traced)
        OrvQuorel::DebugOutput(context,
                               "Exiting  for " + node->GetExternalName() + "/" + node->GetAddressText() + linkPart);
    return ret;
}

// Picks the heaviest child that is still unclassified and continues the walk there. Lighter
// siblings get their turn in later passes, once the heaviest has been classified and is skipped.
int OrvSubAssManager::VisitMaxUnclassifiedChild(AsmNode* node, const std::string& path)
{
    const char* context = "OrvSubAssManager::VisitMaxUnclassifiedChild";
    if (node == nullptr)
        return 0;
    const bool traced = WalkTraced();
    const bool perChild = PerChildLines();
    std::unordered_map<AsmNode*, int64_t> sizes;
    for (uint64_t i = 0; i < node->GetNumChildren(); ++i)
    {
        AsmNode* child = node->GetChildLink(i)->GetChild();
        // A child linked several times is measured and traced once. The second loop finds a size
        // for each child, as both run over the same links.
        if (child == nullptr || sizes.count(child) != 0)
            continue;
        const int64_t size = GetSubAssSize(child);
        sizes.emplace(child, size);
        if (traced)
            OrvQuorel::DebugOutput(context,
                                   "child size (stopAtClass) " +
                                       OrvStringTools::FillUp(">" + child->GetExternalName() + "<", 30, false, ' ') +
                                       " = " + OrvStringTools::FillUp(Grouped(size), 14, true, ' '));
    }
    // Starts below 0 so that a child of size 0 can still be chosen.
    int64_t maximum = -1;
    AsmLink* chosen = nullptr;
    for (uint64_t i = 0; i < node->GetNumChildren(); ++i)
    {
        AsmLink* link = node->GetChildLink(i);
        AsmNode* child = link->GetChild();
        if (child == nullptr)
            continue;
        const std::string name = child->GetExternalName();
        if (child->IsClassified() != 0)
        {
            if (perChild)
                OrvQuorel::DebugOutput(context, "already classified   child    : " + name);
            continue;
        }
        if (AsmStructUtils::NodeIsA(child, 21) == 0)
        {
            if (perChild)
                OrvQuorel::DebugOutput(context, "not a Product        child    : " + name);
            continue;
        }
        // The strict comparison lets the first link win a tie: with sizes 300, 700 and 700 the
        // second link is chosen.
        const bool larger = maximum < sizes[child];
        if (larger)
        {
            maximum = sizes[child];
            chosen = link;
        }
        if (perChild)
        {
            OrvQuorel::DebugOutput(
                context, (larger ? "at the moment,the maxchIld    : " : "at the moment,no  maxchild    : ") + name);
            OrvQuorel::DebugOutput(context, "pCurrentNonClassifiedMaxChild : " +
                                                (chosen != nullptr ? chosen->GetChild()->GetExternalName() : "NULL"));
            OrvQuorel::DebugOutput(context, "currmaxsize                   : " + std::to_string(maximum));
        }
    }
    // With no candidate left, 0 travels up the call chain and ends the passes.
    if (chosen == nullptr)
        return 0;
    AsmNode* child = chosen->GetChild();
    if (traced)
        OrvQuorel::IncreaseIndent();
    const int ret = InitClassifiedRootNodes(child, chosen, path + "|" + child->GetExternalName());
    if (traced)
        OrvQuorel::DecreaseIndent();
    return ret;
}

// Marks everything reachable from node without passing through a classified node. The classified
// nodes themselves are marked, as the lower edge of the roof, but not what lies below them, unless
// another path leads there.
void OrvSubAssManager::MarkRoofNodes(AsmNode* node)
{
    // Every node once, however many paths lead to it.
    std::unordered_set<AsmNode*> seen;
    std::vector<AsmNode*> pending{node};
    while (!pending.empty())
    {
        AsmNode* current = pending.back();
        pending.pop_back();
        if (current == nullptr || !seen.insert(current).second)
            continue;
        current->SetInRoof(1);
        if (current->IsClassified() != 0)
            continue;
        // Pushed in reverse so that the first child is taken from the stack first. Null children
        // are dropped when they are popped.
        for (uint64_t i = current->GetNumChildren(); i > 0; --i)
            pending.push_back(current->GetChildLink(i - 1)->GetChild());
    }
}

bool OrvSubAssManager::HasClassifiedRootNodes()
{
    return !Classify().classified.empty();
}

int OrvSubAssManager::GetNumClassifiedRootNodes()
{
    return static_cast<int>(Classify().classified.size());
}

// Hands out the list itself, not a copy, so changes by the caller affect the state, and the
// reference ends when the holder is reset.
std::vector<AsmNode*>& OrvSubAssManager::GetClassifiedRootNodes()
{
    return Classify().classified;
}

void OrvSubAssManager::DumpClassifiedRootNodes()
{
    const std::vector<AsmNode*>& nodes = Classify().classified;
    for (std::size_t i = 0; i < nodes.size(); ++i)
    {
        OrvQuorel::DebugOutput("OrvSubAssManager::DumpClassifiedRootNodes",
                               "Classified node index " + std::to_string(i));
        nodes[i]->DumpInfo();
    }
}

// Gives access to the holder so that the state can be dropped. This frees the lists and size
// tables but does not reset the classification on the nodes; the next use starts with an empty
// state.
std::unique_ptr<OrvSubAssManager::ClassifyStatics, void (*)(OrvSubAssManager::ClassifyStatics*)>&
OrvSubAssManager::ClassifyHolder()
{
    return ClassifyHolderOf();
}
