#include "nxtools/OrvJtBrepStripper.h"

#include <vector>

#include "base/log/OrvQuorel.h"
#include "options/OrvOpt.h"
#include "base/strings/OrvStringTools.h"
#include "base/system/OrvFileTools.h"
#include "base/system/OrvRunMadeFiles.h"
#include "base/system/OrvRunTempFolder.h"
#include "base/system/OrvStagedPlacement.h"
#include "base/system/OrvSystemTools.h"
#include "nxtools/OrvJtToolRunner.h"
#include "nxwrapper/ORVNXSysUtilsFiles.h"

OrvJtBrepStripper::OrvJtBrepStripper() : OrvJtTool("OrvJtBrepStripper", "OmitTildificationForJtBrepStripper") {}

void OrvJtBrepStripper::SetJtkCfgFile(const std::string& path)
{
    if (mActive == 0)
        return;
    mJtkCfgFile = OrvSystemTools::GetUniquePath(path, mShortPath);
    if (OrvFileTools::FileExists(mJtkCfgFile) == 0)
    {
        OrvQuorel::PrintSevereWarning(Missing("SetJtkCfgFile", mJtkCfgFile));
        mJtkCfgFile.clear();
    }
}

void OrvJtBrepStripper::SetOutFile(const std::string& path)
{
    if (mActive == 0)
        return;
    const std::string directory = OrvJtToolRunner::FolderOf(path);
    if (OrvFileTools::FileExists(directory) == 0)
        OrvQuorel::Abort(Missing("SetOutFile", directory));
    mOutFile = OrvSystemTools::GetUniquePath(
        OrvJtToolRunner::Join(OrvSystemTools::GetUniquePath(directory, mShortPath), OrvFileTools::GetFileName(path)),
        0);
    if (OrvFileTools::FileExists(mOutFile) != 0)
    {
        OrvQuorel::Print("OrvJtBrepStripper::SetOutFile - >" + mOutFile + "< does exist, removing it...");
        OrvFileTools::RemoveFile(mOutFile);
    }
}

int OrvJtBrepStripper::Run()
{
    if (mActive == 0)
        return 0;
    // Every "-c" becomes "-c <configuration file> ", or a blank when there is
    // none; the program gets the words of that text, as the logged line shows.
    // The path is put in as one word after the split, so blanks in it cannot
    // cut it.
    const std::string placeholder(1, '\x01');
    std::string words = mOptions;
    if (OrvStringTools::Contains(mOptions, "-c"))
    {
        words = OrvStringTools::ReplaceSubString(mOptions, "-c", mJtkCfgFile.empty() ? " " : "-c " + placeholder + " ");
        mOptions =
            OrvStringTools::ReplaceSubString(mOptions, "-c", mJtkCfgFile.empty() ? " " : "-c " + mJtkCfgFile + " ");
    }
    std::vector<std::string> argv = {mExecutable};
    for (const std::string& word : OrvJtToolRunner::SplitOptions(words))
        argv.push_back(word == placeholder ? OrvJtToolRunner::PathArgument(mJtkCfgFile)
                                           : OrvStringTools::ReplaceSubString(word, placeholder, mJtkCfgFile));
    argv.insert(argv.end(),
                {"-i", OrvJtToolRunner::PathArgument(mInFile), "-o", OrvJtToolRunner::PathArgument(mOutFile)});
    const std::string command = mExecutable + " " + mOptions + " -i " + mInFile + " -o " + mOutFile;
    if (!RunProgram(argv, command, OrvOptId::JtBrepStripperTimeoutInSeconds, false))
    {
        mStatus = ORV_JTBS_STATUS_FAILURE;
        return 1;
    }
    mStatus = ORV_JTBS_STATUS_SUCCESS;
    if (OrvFileTools::FileExists(mOutFile) == 0)
    {
        OrvQuorel::Output(Missing("Run", mOutFile), "", ORV_OUT_WARNING);
        mStatus = ORV_JTBS_STATUS_FAILURE;
        return 1;
    }
    return 0;
}

int OrvJtBrepStripper::Finalize()
{
    if (mActive == 0)
        return 0;
    const std::string name = OrvFileTools::GetFileName(mInFile);
    if (mStatus == ORV_JTBS_STATUS_FAILURE)
    {
        OrvQuorel::Output("Failed to strip >" + name + "<, use the backup'd original JT file instead", "",
                          ORV_OUT_WARNING);
    }
    else
    {
        OrvQuorel::Print("File size of >" + name + "< changed from " + OrvFileTools::GetFileSizeStr(mInFile) + " to " +
                         OrvFileTools::GetFileSizeStr(mOutFile) + " (Bytes)");
        // The stripped file replaces the JT the way a save replaces a part:
        // the JT keeps its mode and group, and one this user may not write
        // stays as it is.
        OrvStagedPlacement placement(true);
        placement.Add(mOutFile, mInFile);
        const std::vector<std::string> refusals = placement.Check();
        std::string reason = refusals.empty() ? std::string() : refusals.front();
        if (!refusals.empty() || !placement.Stage(reason) || !placement.PutInPlace(reason))
            OrvQuorel::PrintSevereWarning("The stripped >" + name + "< does not replace the JT file, " + reason,
                                          "The JT file stays as it was");
    }
    if (OrvFileTools::FileExists(mInFile) == 0)
        OrvQuorel::Abort("Severe error in OrvJtBrepStripper::Finalize, >" + mInFile + "< has gone with the wind");
    return 0;
}

void OrvJtBrepStripper::Process(const std::string& path)
{
    OrvJtBrepStripper stripper;
    stripper.SetOptions(OrvOpt::QuorelJtBrepStripperOptions());
    if (stripper.IsActive() == 0 || OrvFileTools::FileExists(path) == 0)
        return;
    // A JT file this user may not write is not replaced by a stripped one,
    // although its folder would let a new file in: nothing is run for it.
    std::string reason;
    if (ORVNXSysUtils_CanReplaceFile(path, reason) == 0)
    {
        OrvQuorel::PrintSevereWarning("Cannot strip >" + OrvFileTools::GetFileName(path) + "<, " + reason,
                                      "The JT file stays as it was");
        return;
    }
    const std::string message = "to 'strip' the JtBrep from >" + OrvFileTools::GetFileName(path) + "<";
    OrvQuorel::Print("Start    " + message);
    // Program and configuration are checked before anything is written.
    stripper.SetExecutable(OrvJtToolRunner::ProgramRelativePath(OrvOpt::QuorelJtBrepStripperRelPath()));
    stripper.SetJtkCfgFile(OrvJtToolRunner::ProgramRelativePath(OrvOpt::QuorelJtBrepStripperRelPathCfg()));
    const std::string temporary = OrvJtToolRunner::SiblingPath(path, "tmp_" + std::to_string(OrvSystemTools::GetPID()) +
                                                                         "_to_be_stripped_by_dravonel.jt");
    stripper.SetInFile(path);
    stripper.SetOutFile(temporary);
    // The stripper's output is the run's own until it goes in: a signal that
    // ends the run takes it along, and the next run removes what a kill left.
    OrvStagedPlacement::RecordOwn(temporary);
    OrvRunTempFolder::AddOwnFile(temporary);
    stripper.Setup();
    stripper.Run();
    stripper.Finalize();
    // A JT under a new name that the run made is still the run's own once stripped.
    OrvRunMadeFiles::Renew(path);
    if (OrvFileTools::FileExists(temporary) != 0)
    {
        OrvQuorel::Print("Deleting the remnant >" + OrvFileTools::GetFileName(temporary) + "<");
        OrvFileTools::RemoveFile(temporary);
    }
    OrvRunTempFolder::ForgetOwnFile(temporary);
    OrvQuorel::Print("Finished " + message);
}
