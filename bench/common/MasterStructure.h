#pragma once

#include <string>
#include <vector>

#include "asm/AsmLeafNXPart.h"
#include "asm/AsmLink.h"
#include "asm/AsmNodeNXProd.h"
#include "asm/AsmStruct.h"
#include "tests/support/OrvAsmTestState.h"

// A product tree of n nodes in the master structure: every fourth node a
// product, each node below a product picked from the earlier ones, every
// tenth part also below a second product (shared parts), names repeated
// every 1000 nodes in a second folder.
inline void BuildMaster(int nodes)
{
    OrvAsmTestState::ResetStruct(g_MasterAsmStruct);
    std::vector<AsmNode*> products;
    for (int i = 0; i < nodes; ++i)
    {
        const std::string folder = (i / 1000) % 2 == 0 ? "/work/a/" : "/work/b/";
        const std::string path = folder + "N" + std::to_string(i % (nodes / 2 + 1)) + ".prt";
        const bool product = i % 4 == 0;
        AsmNode* node = product ? static_cast<AsmNode*>(new AsmNodeNXProd(path)) : new AsmLeafNXPart(path);
        node->SetProductIdentifier("P" + std::to_string(i));
        g_MasterAsmStruct.AppendNode(node);
        if (!products.empty())
        {
            const size_t pick = (static_cast<size_t>(i) * 7919) % products.size();
            new AsmLink(products[pick], node, 1);
            if (!product && i % 10 == 1)
                new AsmLink(products[(pick * 31 + 7) % products.size()], node, 1);
        }
        if (product)
            products.push_back(node);
    }
}
