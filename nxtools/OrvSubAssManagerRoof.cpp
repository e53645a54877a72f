// The artificial roof of the sub-assembly manager needs the NX tools, which
// lie above the manager's own layer.

#include <list>

#include "asm/AsmNode.h"
#include "asm/AsmStruct.h"
#include "asm/AsmStructUtils.h"
#include "base/system/OrvFileTools.h"
#include "nxtools/OrvNXPDMTools.h"
#include "run/OrvSubAssManager.h"

int OrvSubAssManager::CreateArtificialRoof(const std::string& baseName, int /*flag1*/, int /*flag2*/)
{
    std::list<std::string> roots;
    for (int i = 0; i < g_MasterAsmStruct.GetNumNodes(); ++i)
    {
        AsmNode* node = g_MasterAsmStruct.GetNode(i);
        // NX products and parts on disk only: an artificial root of the
        // structure has no file, and drawings hang under no assembly.
        if (node->GetNumFathers() == 0 && node->IsComponent() == 0 &&
            (AsmStructUtils::NodeIsA(node, 21) != 0 || AsmStructUtils::NodeIsA(node, 22) != 0) &&
            OrvFileTools::FileExists(node->GetUniqueExternalFullPath()) != 0)
            roots.push_back(node->GetUniqueExternalFullPath());
    }
    if (roots.size() < 2)
        return 0;
    return OrvNXPDMTools::CreateArtificialNXFather(roots, baseName).empty() ? 0 : 1;
}
