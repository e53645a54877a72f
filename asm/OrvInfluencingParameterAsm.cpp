// The items of OrvInfluencingParameter that come from the master assembly structure.
#include <set>

#include "asm/AsmLink.h"
#include "asm/AsmNode.h"
#include "asm/AsmStruct.h"
#include "asm/AsmStructUtils.h"
#include "base/log/OrvInfluencingParameter.h"

void OrvInfluencingParameter::AddInfluencingNodeItems(const std::vector<int>* types)
{
    AsmStruct& master = g_MasterAsmStruct;
    if (types == nullptr)
    {
        for (int i = 0; i < master.GetNumNodes(); ++i)
            if (AsmNode* node = master.GetNode(i))
                mItems.push_back(node->GetExternalFullPath());
        return;
    }
    for (int type : *types)
        for (const auto& [node, unused] : AsmStructUtils::GetNodesOfType(master, type))
            mItems.push_back(node->GetExternalFullPath());
}

void OrvInfluencingParameter::AddInfluencingInstanceItems(const std::vector<int>* types)
{
    AsmStruct& master = g_MasterAsmStruct;
    // The nodes on the way down: a cyclic structure ends the walk there
    // instead of recursing without end. Reused sub-assemblies still count
    // once per occurrence.
    std::set<const AsmNode*> path;
    auto visit = [&](auto&& self, AsmLink* link) -> void
    {
        AsmNode* node = link != nullptr ? link->GetChild() : nullptr;
        if (node == nullptr || path.count(node) != 0)
            return;
        if (types == nullptr || AsmStructUtils::NodeIsA(node, *types) != 0)
            mItems.push_back(node->GetExternalFullPath());
        path.insert(node);
        for (uint64_t i = 0; i < node->GetNumChildren(); ++i)
            self(self, node->GetChildLink(i));
        path.erase(node);
    };
    const int roots = master.GetNumRootNodes();
    for (int r = 0; r < roots; ++r)
    {
        AsmNode* root = master.GetRootNode(r);
        if (root == nullptr)
            continue;
        path.insert(root);
        for (uint64_t i = 0; i < root->GetNumChildren(); ++i)
            visit(visit, root->GetChildLink(i));
        path.erase(root);
    }
}
