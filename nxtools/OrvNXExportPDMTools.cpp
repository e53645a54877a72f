// The PDM-tool questions that only the NX export asks.

#include "asm/AsmLink.h"
#include "asm/AsmNode.h"
#include "asm/AsmStructUtils.h"
#include "base/log/OrvQuorel.h"
#include "nxtools/OrvNXPDMTools.h"

// Supplies answers the NX export needs about parts and nodes: preparing a mirror part does nothing
// and reports 0, while the assembly test checks a node's type and its direct children against a
// list of permitted types.
int OrvNXPDMTools::PrepareMirrorPart(const std::string&, ORVNXTransform&, const std::string&)
{
    return 0;
}

bool OrvNXPDMTools::IsJtOnlyAssembly(AsmNode* node)
{
    if (node == nullptr || AsmStructUtils::NodeIsA(node, 21) == 0 || node->IsRoot() != 0 || node->IsOrigRoot() != 0)
        return false;
    // NX JT, JT assembly, NX assembly, spreadsheet, other document.
    static const int kAllowed[] = {24, 25, 21, 29, 41};
    // Only direct children are tested, so a nested assembly passes unexamined, and an assembly
    // without children passes too.
    for (std::uint64_t i = 0; i < node->GetNumChildren(); ++i)
    {
        AsmNode* child = node->GetChildLink(i)->GetChild();
        bool allowed = false;
        for (int type : kAllowed)
            allowed = allowed || AsmStructUtils::NodeIsA(child, type) != 0;
        if (!allowed)
            return false;
    }
    OrvQuorel::DebugOutput("", node->GetExternalName() + " has only direct JT/ASM children");
    return true;
}
