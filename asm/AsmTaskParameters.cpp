/*
 * Collects the external full paths of nodes in the master assembly structure and attaches them,
 * with a factor, to a measured task as an influencing parameter. One collector runs over the flat
 * node list, the other walks down from the roots and counts repeated use. The Add methods do
 * nothing unless measuring is on and a task is given; otherwise they fill a parameter, hand it to
 * the task and then have the estimate recalculated.
 */
#include "asm/AsmTaskParameters.h"

#include <set>

#include "asm/AsmLink.h"
#include "asm/AsmNode.h"
#include "asm/AsmStruct.h"
#include "asm/AsmStructUtils.h"
#include "base/log/OrvInfluencingParameter.h"
#include "base/log/OrvMeasuredTask.h"
#include "base/log/OrvMeasuredTaskMgr.h"

std::vector<std::string> AsmTaskParameters::NodeItems(const std::vector<int>* types)
{
    std::vector<std::string> items;
    AsmStruct& master = g_MasterAsmStruct;
    if (types == nullptr)
    {
        for (int i = 0; i < master.GetNumNodes(); ++i)
            if (AsmNode* node = master.GetNode(i))
                items.push_back(node->GetExternalFullPath());
        return items;
    }
    // The node list is queried once per entry of the type list, so an empty list gives no items
    // and a type listed twice adds its nodes twice.
    for (int type : *types)
        for (const auto& [node, unused] : AsmStructUtils::GetNodesOfType(master, type))
            items.push_back(node->GetExternalFullPath());
    return items;
}

std::vector<std::string> AsmTaskParameters::InstanceItems(const std::vector<int>* types)
{
    std::vector<std::string> items;
    AsmStruct& master = g_MasterAsmStruct;
    // The nodes on the way down: a cyclic structure ends the walk there
    // instead of recursing without end. Reused sub-assemblies still count
    // once per occurrence.
    std::set<const AsmNode*> path;
    // The lambda receives itself as a parameter because it cannot name itself while being defined.
    // If a root links twice to B and B links to C, the items are B, C, B, C.
    auto visit = [&](auto&& self, AsmLink* link) -> void
    {
        AsmNode* node = link != nullptr ? link->GetChild() : nullptr;
        if (node == nullptr || path.count(node) != 0)
            return;
        // The type filter decides only what is recorded; the children of a node that does not
        // match are still visited.
        if (types == nullptr || AsmStructUtils::NodeIsA(node, *types) != 0)
            items.push_back(node->GetExternalFullPath());
        path.insert(node);
        for (uint64_t i = 0; i < node->GetNumChildren(); ++i)
            self(self, node->GetChildLink(i));
        // Removing the node on the way back up keeps the set to the current branch; without this a
        // second use elsewhere would be taken for a cycle and dropped.
        path.erase(node);
    };
    const int roots = master.GetNumRootNodes();
    for (int r = 0; r < roots; ++r)
    {
        AsmNode* root = master.GetRootNode(r);
        if (root == nullptr)
            continue;
        // The root goes into the path so that a link back to it ends the walk, but it is never
        // added to the items itself.
        path.insert(root);
        for (uint64_t i = 0; i < root->GetNumChildren(); ++i)
            visit(visit, root->GetChildLink(i));
        path.erase(root);
    }
    return items;
}

void AsmTaskParameters::AddNodesParameter(OrvMeasuredTask* task, const std::vector<int>* types, double factor,
                                          int category, int onlyExisting)
{
    if (OrvMeasuredTaskMgr::GetInstance()->IsMeasuring() == 0 || task == nullptr)
        return;
    auto* parameter = new OrvInfluencingParameter(task->GetName(), OrvInfluencingParameter::GetCategoryName(category),
                                                  category, onlyExisting);
    for (const std::string& item : NodeItems(types))
        parameter->AddItem(item);
    // The items and the factor are set before the parameter reaches the task, and the estimate is
    // updated last so that it can take both into account.
    parameter->SetFactor(factor);
    task->AddInfluencingParameter(parameter);
    task->UpdateEstimate();
}

void AsmTaskParameters::AddInstancesParameter(OrvMeasuredTask* task, const std::vector<int>* types, double factor,
                                              int category, int onlyExisting)
{
    if (OrvMeasuredTaskMgr::GetInstance()->IsMeasuring() == 0 || task == nullptr)
        return;
    auto* parameter = new OrvInfluencingParameter(task->GetName(), OrvInfluencingParameter::GetCategoryName(category),
                                                  category, onlyExisting);
    for (const std::string& item : InstanceItems(types))
        parameter->AddItem(item);
    parameter->SetFactor(factor);
    task->AddInfluencingParameter(parameter);
    task->UpdateEstimate();
}

OrvMeasuredTask* AsmTaskParameters::GetOrCreateTaskForNodes(const std::vector<int>* types, const std::string& name,
                                                            int start, double factor, int category, int onlyExisting)
{
    int created = 0;
    OrvMeasuredTask* task = OrvMeasuredTaskMgr::GetInstance()->GetOrCreateTask(name, start, &created);
    // Only a newly created task gets the parameter, so repeated calls with the same name do not
    // add the nodes again.
    if (task != nullptr && created != 0)
        AddNodesParameter(task, types, factor, category, onlyExisting);
    return task;
}
