// Loading the kinematics of a structure into the NX session.

#include "nxtools/OrvNXKinMgr.h"

#include "asm/AsmNode.h"
#include "asm/AsmStruct.h"
#include "asm/AsmStructUtils.h"
#include "asm/OrvNXKinematics.h"
#include "base/log/OrvQuorel.h"
#include "base/system/OrvFileTools.h"
#include "base/system/OrvSystemTools.h"
#include "nxwrapper/ORVNXPart.h"
#include "nxwrapper/ORVNXSession.h"

namespace
{
// asmnode_type of the kinematics archive nodes.
const int kKinArchiveNode = 28;
} // namespace

OrvNXKinMgr& OrvNXKinMgr::GetInstance()
{
    static OrvNXKinMgr instance;
    return instance;
}

void OrvNXKinMgr::LoadKins(AsmStruct& structure)
{
    if (OrvSystemTools::TestSwitchIsSetTo("DontPreLoadKins") != 0)
        return;
    const std::vector<AsmNode*> nodes = AsmStructUtils::GetNodesOfTypeSorted(structure, kKinArchiveNode);
    if (nodes.empty() || AsmStructUtils::NeedsKinematicLoadAndSave() == 0)
        return;
    for (AsmNode* node : nodes)
    {
        const OrvNXKinematics* kinematics = node->GetKinematics();
        if (kinematics == nullptr)
        {
            OrvQuorel::Output("Expected a NX Kin object on >" + node->GetExternalName() +
                                  "< - maybe the zip is suppressed",
                              "", ORV_OUT_WARNING);
            continue;
        }
        ORVNXSession::DumpLoadedParts(0);
        kinematics->LoadSimFiles();
        ORVNXSession::DumpLoadedParts(0);
    }
}

void OrvNXKinematics::LoadSimFiles() const
{
    for (int i = 0; i < GetNumSimFiles(); ++i)
    {
        const std::string path = GetSimFileFullName(i);
        const std::string name = OrvFileTools::GetFileName(path);
        ORVNXPart* part =
            ORVNXPart::Open(path.c_str(), nullptr, 0, 0, ORV_CLASSIFY_VALIDATE_MODE_NONE, "", ORV_NXPART_TYPE_KIN);
        if (part != nullptr)
            OrvQuorel::PrintInfoForced("Successfully loaded simulation file >" + name + "<");
        else
            OrvQuorel::PrintSevereWarning("Failed to load simulation file >" + name +
                                          "<, transience switches may result in corrupted kinematics");
    }
}
