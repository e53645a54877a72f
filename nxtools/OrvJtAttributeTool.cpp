/*
 * Runs an external program that removes named attributes from a JT file in place, with a backup
 * copy as the way back. The deletions are collected first as option text; Process then sets
 * program and file and calls Setup, Run and Finalize in that order. These steps share the status:
 * a failed backup makes Run do nothing, and a failed run makes Finalize restore the file.
 * EraseGeoAttrs wraps all this for the fixed set of geometric attributes.
 */
#include "nxtools/OrvJtAttributeTool.h"

#include <vector>

#include "base/log/OrvQuorel.h"
#include "options/OrvOpt.h"
#include "base/system/OrvFileTools.h"
#include "base/system/OrvSystemTools.h"
#include "nxtools/OrvJtToolRunner.h"

OrvJtAttributeTool::OrvJtAttributeTool() : OrvJtTool("OrvJtAttributeTool", "OmitTildificationForJtAttributeTool") {}

void OrvJtAttributeTool::AddAttrDeletion(const std::string& name)
{
    // The blanks at both ends keep repeated calls apart: "a" and "b" give " -r a  -r b ", which is
    // later split into four words. A name that contains a blank would be split as well.
    mOptions += " -r " + name + " ";
}

// Returns 0 even when the backup fails; the failure is visible only in the status, which Run
// checks.
int OrvJtAttributeTool::Setup()
{
    if (mActive == 0)
        return 0;
    mBackupFile = mInFile + ".bck";
    OrvFileTools::OrvCopyFile(mInFile, mBackupFile, 0);
    if (OrvFileTools::FileExists(mBackupFile) == 0)
    {
        OrvQuorel::PrintSevereWarning("OrvJtAttributeTool::Setup: cannot create backup file >" + mBackupFile +
                                      "<, skip the handling");
        mStatus = ORV_JTAT_STATUS_FAILURE;
    }
    return 0;
}

int OrvJtAttributeTool::Run()
{
    if (mActive == 0 || mStatus == ORV_JTAT_STATUS_FAILURE)
        return 0;
    // This joined text is handed over beside the argument list. The program's arguments come from
    // argv, where the file stays one argument even if its path has blanks.
    const std::string command = mExecutable + " " + mOptions + " " + mInFile;
    // Each "-r" and each attribute name is one argument, the file another.
    std::vector<std::string> argv = {mExecutable};
    for (const std::string& word : OrvJtToolRunner::SplitOptions(mOptions))
        argv.push_back(word);
    argv.push_back(OrvJtToolRunner::PathArgument(mInFile));
    if (!RunProgram(argv, command, OrvOptId::JtMirrorMakerTimeoutInSeconds, true))
    {
        mStatus = ORV_JTAT_STATUS_FAILURE;
        return 1;
    }
    mStatus = ORV_JTAT_STATUS_SUCCESS;
    return 0;
}

int OrvJtAttributeTool::Finalize()
{
    if (mActive == 0)
        return 0;
    // When Setup could not make a backup there is nothing to restore, and Run has not touched the
    // file either.
    if (mStatus == ORV_JTAT_STATUS_FAILURE && !mBackupFile.empty() && OrvFileTools::FileExists(mBackupFile) != 0)
    {
        OrvQuorel::Output("Restoring backup >" + mBackupFile + "<", "", ORV_OUT_WARNING);
        OrvFileTools::OrvCopyFile(mBackupFile, mInFile, 0);
    }
    // Checked after the restore and before the backup is removed, so a lost JT file is noticed
    // while a backup may still exist.
    if (OrvFileTools::FileExists(mInFile) == 0)
        OrvQuorel::Abort("Severe error in OrvJtAttributeTool::Finalize, >" + mInFile + "< has gone with the wind");
    if (!mBackupFile.empty() && OrvFileTools::FileExists(mBackupFile) != 0)
        OrvFileTools::RemoveFile(mBackupFile);
    return 0;
}

// The results of the steps are not passed on; a caller that needs the outcome has to ask
// GetStatus.
void OrvJtAttributeTool::Process(const std::string& path)
{
    if (mActive == 0)
        return;
    const std::string message = "call jtattribute on the JT file >" + OrvFileTools::GetFileName(path) + "<";
    OrvQuorel::Print("Start    to " + message);
    SetExecutable(OrvJtToolRunner::ProgramRelativePath(OrvOpt::QuorelJtAttributeRelPath()));
    SetInFile(path);
    Setup();
    Run();
    Finalize();
    OrvQuorel::Print("Finished to " + message);
}

std::map<std::string, string_match_type> OrvJtAttributeTool::GetGeoAttrs()
{
    return {
        {"j0CentreOfGravity_x", FULL_MATCH},
        {"j0CentreOfGravity_y", FULL_MATCH},
        {"j0CentreOfGravity_z", FULL_MATCH},
        {"j0Ixx", FULL_MATCH},
        {"j0Ixy", FULL_MATCH},
        {"j0Ixz", FULL_MATCH},
        {"j0Iyy", FULL_MATCH},
        {"j0Iyz", FULL_MATCH},
        {"j0Izz", FULL_MATCH},
    };
}

void OrvJtAttributeTool::EraseGeoAttrs(const std::string& path)
{
    if (path.empty() || OrvFileTools::FileExists(path) == 0)
        return;
    const std::string message =
        "to erase potentially wrong geometric meta datas from mirror JT >" + OrvFileTools::GetFileName(path) + "<";
    OrvQuorel::Print("Start    " + message);
    OrvJtAttributeTool tool;
    tool.SetInFile(path);
    // Only the names are used, since the program takes the attributes by name; the match type
    // serves other users of the table.
    for (const auto& [name, kind] : GetGeoAttrs())
    {
        (void)kind;
        tool.AddAttrDeletion(name);
    }
    tool.Process(path);
    OrvQuorel::Print("Finished " + message);
}
