// The kinematics of the structure: unpacked and bound after an import,
// loaded into the NX session when the NX export opens its output.
#include "nxtools/OrvNXKinMgr.h"

#include <string>

#include "asm/AsmNode.h"
#include "asm/AsmStruct.h"
#include "asm/AsmStructUtils.h"
#include "asm/OrvNXKinematics.h"
#include "base/log/OrvQuorel.h"
#include "base/strings/OrvStringTools.h"
#include "base/system/OrvFileTools.h"
#include "base/system/OrvZipFile.h"
#include "base/system/OrvZipFileMgr.h"
#include "base/system/OrvZipTools.h"
#include "base/system/OrvSystemTools.h"
#include "nxwrapper/ORVNXPart.h"
#include "nxwrapper/ORVNXSession.h"
#include "options/OrvOptionValue.h"

namespace
{
// asmnode_type of the kinematics archive nodes.
const int kKinArchiveNode = 28;
const char* const kContext = "OrvNXKinMgr::PreProcess";
const std::string kTask = "pre-processing NX kinematics to the Asm";

void FailInternal(const std::string& text)
{
    OrvQuorel::AbortWithCode(297, OrvStringTools::InternalError(kContext, __LINE__, __FILE__, text), 1);
}
} // namespace

OrvNXKinMgr& OrvNXKinMgr::GetInstance()
{
    static OrvNXKinMgr instance;
    return instance;
}

void OrvNXKinMgr::PreProcess(AsmStruct& asmStruct)
{
    if ((OrvOptionValue::Bool("QuorelQlnExport") && AsmStructUtils::NeedsKinematicLoadAndSave() == 0) ||
        OrvOptionValue::Bool("QuorelActivateMetaDataOnly"))
        return;
    OrvQuorel::DebugOutput(kContext, "Start    " + kTask);
    for (AsmNode* node : AsmStructUtils::GetNodesOfTypeSorted(asmStruct, 28))
    {
        const std::string zipPath = node->GetExternalFullPath();
        std::string rootPath = zipPath;
        if (OrvStringTools::EndsWith(rootPath, ".zip"))
            rootPath = rootPath.substr(0, rootPath.size() - 4) + ".prt";
        OrvZipFile* archive = nullptr;
        if (OrvFileTools::FileExists(zipPath) != 0)
        {
            archive = OrvZipFileMgr::GetInstance()->GetZipFile(zipPath);
            if (archive == nullptr)
            {
                FailInternal("Cannot 'get' >" + zipPath + "<");
                continue;
            }
            const std::string top = archive->GetRootDir(0);
            if (top.empty())
            {
                FailInternal(">" + zipPath +
                             "< does not contain a unique directory, this is invalid for a kinematic zip archive");
                continue;
            }
            rootPath = top + ".prt";
        }
        else if (OrvOptionValue::Bool("QuorelQlnExport"))
            continue;
        auto kinematics = std::make_unique<OrvNXKinematics>(rootPath, ORV_NXKIN_UNZIPPED);
        if (archive != nullptr)
        {
            OrvZipTools::Unzip(zipPath, OrvQuorel::GetWorkingDir(), nullptr);
            kinematics->SetUnzipped(1);
            // The unpacked files are the run's own: they go at its end.
            kinematics->Cleanup(0);
        }
        const int validity = kinematics->IsValid();
        if (validity != 999)
        {
            OrvQuorel::AbortWithCode(297,
                                     "NX kinematics >" + node->GetExternalName() +
                                         "< does not appear to be clonable [" + std::to_string(validity) + "]",
                                     0);
            continue;
        }
        node->SetKinematics(kinematics.get());
        mKinematics.push_back(std::move(kinematics));
    }
    OrvQuorel::DebugOutput(kContext, "Finished " + kTask);
}

void OrvNXKinMgr::ResetForTests()
{
    mKinematics.clear();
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
