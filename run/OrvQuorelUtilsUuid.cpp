// The UUID repair of the all-in-one mode: one sub-process for all files.
#include "run/OrvRunState.h"
#include "run/OrvQuorelUtils.h"

#include <list>
#include <string>

#include "asm/AsmNode.h"
#include "base/log/OrvQuorel.h"
#include "options/OrvOpt.h"
#include "base/system/OrvFileTools.h"
#include "base/system/OrvFolderTools.h"
#include "base/system/OrvSTLTools.h"
#include "base/system/OrvSystemTools.h"
#include "run/OrvSubAssManager.h"

namespace
{
// Both methods below rely on this prefix: one scans the working folder for it, the other builds an
// expected file name with it. A changed spelling must also reach whatever writes these files, or
// the scan finds nothing and the repair is skipped.
const char* const kGoodUuidPrefix = "GOOD_UUID_";
} // namespace

int OrvQuorelUtils::RepairUUIDsInSubProc()
{
    const std::string context = "OrvQuorelUtils::RepairUUIDsInSubProc";
    OrvQuorel::DebugOutput(context, "Entering");
    // Both conditions must allow the repair: the all-in-one option has to be Yes and the omit
    // switch off. Otherwise the method returns 0 before it touches the folder.
    if (OrvOpt::QuorelAllInOneHandling() != OrvOptEnum::QuorelAllInOneHandling::Yes ||
        OrvSystemTools::TestSwitchIsSetTo("OmitRepairUUIDsInSubProc") != 0)
    {
        OrvQuorel::DebugOutput(context, "Exiting in classic mode");
        return 0;
    }
    // A process already running in UUID mode leaves here, before the scan, so it cannot start a
    // further sub-process for the same files.
    if (OrvSubAssManager::GetSubProcMode() == SUBPROC_MODE_UUID)
    {
        OrvQuorel::DebugOutput(context, "Exiting in [UUID] subproc mode");
        return 0;
    }
    const std::string workingDir = OrvRunState::GetWorkingDir(0);
    if (OrvSystemTools::ClassIsTraced("OrvQuorelUtils"))
    {
        OrvQuorel::DebugOutput(context, "Quorel.GetWorkingDir() = " + workingDir);
        OrvFolderTools::DumpDir(workingDir, "*", 0, 1, 0, 0, 0);
    }
    const std::list<std::string> files = OrvFolderTools::ScanDir(workingDir, kGoodUuidPrefix, 1, 1, nullptr);
    OrvSTLTools::DumpList(files, "[UUID]");
    // With no prefixed file the mode stays as it was and no process is started.
    if (files.empty())
    {
        OrvQuorel::DebugOutput(context, "Nothing to do, exiting");
        return 0;
    }
    OrvQuorel::Output("Trigger a subprocess for UUID repair of >" + std::to_string(files.size()) + "< file" +
                          (files.size() == 1 ? "" : "s"),
                      "", ORV_OUT_INFO);
    // Process is given no mode as an argument, so the mode has to be in the shared state before
    // the call.
    OrvSubAssManager::SetSubAssMode(SUBASS_MODE_UUID_REPAIR);
    int proceed = -1;
    if (OrvSubAssManager::Process(&proceed, 1) != 0)
        OrvQuorel::AbortWithCode(212, "Subprocess for UUID repair failed", 1);
    OrvQuorel::DebugOutput(context, "Exiting");
    return 0;
}

// Checks that one node has both of its files in the working folder. With external name a.prt, new
// name b.prt and folder /w, it expects /w/a.prt and /w/GOOD_UUID_b.prt. A null node passes
// unchecked, as does any node at sub-process level 1 or deeper.
void OrvQuorelUtils::CheckUUIDRepairFiles(AsmNode* node)
{
    if (node == nullptr || OrvOpt::QuorelSubProcLevel() >= 1)
        return;
    // The delimiter is requested because the names are appended directly.
    const std::string directory = OrvRunState::GetWorkingDir(1);
    const std::string oldNamed = directory + node->GetExternalName();
    const std::string newNamed = directory + kGoodUuidPrefix + node->GetExternalNameNew();
    if (OrvFileTools::FileExists(oldNamed) == 0)
        OrvQuorel::AbortWithCode(233,
                                 "UUID repair: expect presence of ('oldnamed' + bad-UUID) file >" +
                                     OrvFileTools::GetFileName(oldNamed) + "<",
                                 1);
    else if (OrvFileTools::FileExists(newNamed) == 0)
        OrvQuorel::AbortWithCode(233,
                                 "UUID repair: expect presence of ('newnamed' + prefixed + good-UUID) file >" +
                                     OrvFileTools::GetFileName(newNamed) + "<",
                                 1);
}
