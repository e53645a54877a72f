// After each single clone: NX's clone log into the program's log, and the
// check that every renamed part, JT and simulation file exists.
#include "asm/OrvNXKinematics.h"
#include "base/log/OrvQuorel.h"
#include "options/OrvOpt.h"
#include "base/strings/OrvStringTools.h"
#include "base/system/OrvFileTools.h"
#include "base/system/OrvFolderTools.h"
#include "base/system/OrvSystemTools.h"
#include "base/system/OrvTmpDir.h"
#include "nxtools/OrvNXPDMTools.h"
#include "nxtools/OrvNXRenameTools.h"

// The result stays empty unless the UF_Clone method is selected, a directory is given and exactly
// one log is found in it. The log's text goes into the program's log on the way, and the caller
// gets the bare file name, not the path.
std::string OrvNXRenameTools::AppendCloneLog(OrvTmpDir* cloneDir)
{
    static const std::string kMethod = "OrvNXRenameTools::AppendCloneLog";
    std::string cloneLog;
    if (OrvOpt::QuorelRenameMethod() != OrvOptEnum::QuorelRenameMethod::UF_Clone)
        return cloneLog;
    IsTraced();
    OrvQuorel::DebugOutput(kMethod, "Entering");
    if (cloneDir == nullptr)
    {
        OrvQuorel::Abort("Internal error in " + kMethod, 1);
        return cloneLog;
    }
    const std::list<std::string> logs = OrvFolderTools::ScanDir(cloneDir->GetPath(), "*log", 1, 0, nullptr);
    // None and several are handled alike: two matches give a warning with "numlog = >2<" and no
    // log is copied, since it would be unclear which belongs to this clone. Past this point
    // front() is valid.
    if (logs.size() != 1)
    {
        OrvQuorel::Print("Did not find a (unique) NX clone logfile, numlog = >" + std::to_string(logs.size()) + "<", "",
                         ORV_OUT_WARNING);
        return cloneLog;
    }
    cloneLog = OrvFileTools::GetFileName(logs.front());
    OrvQuorel::Print("Contents of NX clone logfile :");
    OrvFileTools::AppendFileToLog(logs.front(), "[CLONELOG]", nullptr, "", 0, 0);
    OrvQuorel::DebugOutput(kMethod, "Exiting");
    return cloneLog;
}

// Works through the map from old path to new name and stops at the first missing result that is
// not tolerated; tolerated ones only give a severe warning.
void OrvNXRenameTools::CheckResultFiles(const NameMap& cloneMap, OrvTmpDir* targetDir, OrvNXKinematics* kinematics)
{
    static const std::string kMethod = "OrvNXRenameTools::CheckResultFiles";
    IsTraced();
    OrvQuorel::DebugOutput(kMethod, "Entering");
    if (targetDir == nullptr)
    {
        OrvQuorel::Abort("Internal error in " + kMethod, 1);
        return;
    }
    for (const auto& [source, target] : cloneMap)
    {
        // For a file of the kinematics, the name the kinematics gives replaces the map's target;
        // both are taken relative to the target directory.
        const std::string expected = kinematics != nullptr && kinematics->ContainsFile(source)
                                         ? kinematics->GetKinFileNameNew(source, 1)
                                         : target;
        const std::string result =
            OrvSystemTools::GetUniquePath(targetDir->GetPath() + OrvSystemTools::PathDelimStr() + expected, 0);
        const std::string extension = OrvStringTools::ToLower(OrvFileTools::GetExtension(source));
        // A source that does not exist cannot have produced a result, so it is passed over. The
        // extension was lowered before, so "A.PRT" mapped to "b.prt" is still checked, while an
        // "xlsx" source is not.
        if (!OrvFileTools::FileExists(source) || OrvFileTools::FileExists(result) ||
            (extension != "prt" && extension != "jt" && extension != "sim"))
            continue;
        OrvFolderTools::DumpDir(targetDir->GetPath(), "*", 0, 1, 0, 0, 0);
        const std::string message = "Severe error from UF_Clone()/nx_edit, source file >" + source +
                                    "< does exist, but the target file >" + result + "< does NOT exist";
        // Tolerance is decided by the source path, and a nonzero answer lets the loop go on to the
        // remaining entries.
        if (OrvNXPDMTools::CheckLoadFailureToleration(source) != 0)
            OrvQuorel::PrintSevereWarning(message);
        else
        {
            OrvQuorel::Abort(message, 1);
            return;
        }
    }
    OrvQuorel::DebugOutput(kMethod, "Exiting");
}
