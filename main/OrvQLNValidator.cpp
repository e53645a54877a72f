/*
 * Runs an external program over a QLN file as a trial mapping to STEP and logs what its exit code
 * and output reveal. Process drives one pass: options come first, because "<skip>" turns the later
 * setters and Run into no-ops, then the paths, Run and Finalize. The setters turn the paths into
 * absolute ones and only warn about missing files, so a bad path shows up again as a failed run.
 * Exit code and captured output feed one shared status, which starts an object's life once and is
 * not reset between runs.
 */
#include "main/OrvQLNValidator.h"

#include <map>
#include <vector>

#include "base/log/OrvQuorel.h"
#include "options/OrvOpt.h"
#include "base/strings/OrvStringTools.h"
#include "base/system/OrvFileTools.h"
#include "base/system/OrvFolderTools.h"
#include "base/system/OrvSystemTools.h"
#include "options/OrvOption.h"

namespace
{
// The validator runs in its own folder, so every path it is handed must
// hold without the program's current folder.
std::string Absolute(const std::string& path)
{
    // An empty path stays empty instead of turning into the current folder. With current folder
    // /work, "a/b.qln" is resolved as "/work/a/b.qln".
    if (path.empty() || path[0] == '/')
        return path;
    return OrvSystemTools::GetUniquePath(OrvFolderTools::GetCurrentDir() + "/" + path);
}

// Goes into the names of the output files, so that processes working on the same QLN file at the
// same time do not share them.
std::string Pid()
{
    return std::to_string(OrvSystemTools::GetPID());
}

} // namespace

OrvQLNValidator::OrvQLNValidator()
{
    if (OrvSystemTools::TestSwitchIsSetTo("OmitTildificationForQlnValidator") != 0)
        mShortNames = 0;
}

void OrvQLNValidator::SetOptions(const std::string& options)
{
    mOptions = options;
    // Only the exact text switches the validator off; "<skip> -x" would be passed on as ordinary
    // options. Later options do not switch it on again.
    if (options == "<skip>")
        mActive = 0;
}

void OrvQLNValidator::SetExecutable(const std::string& path)
{
    if (mActive == 0)
        return;
    mExecutable = Absolute(OrvSystemTools::GetUniquePath(path, mShortNames));
    if (OrvFileTools::FileExists(mExecutable) == 0)
        OrvQuorel::PrintSevereWarning("OrvQLNValidator::SetExecutable - >" + mExecutable + "< does not exist");
}

void OrvQLNValidator::SetInFile(const std::string& path)
{
    if (mActive == 0)
        return;
    mInFile = Absolute(OrvSystemTools::GetUniquePath(path, mShortNames));
    if (OrvFileTools::FileExists(mInFile) == 0)
        OrvQuorel::PrintSevereWarning("OrvQLNValidator::SetInFile - >" + mInFile + "< does not exist");
    // Derived from the input path, so SetInFile has to precede Run. For /d/a.qln and process 4711
    // this is /d/a.qln.4711.stdout.txt.
    mStdoutFile = mInFile + "." + Pid() + ".stdout.txt";
}

void OrvQLNValidator::SetOutFile(const std::string& path)
{
    if (mActive == 0)
        return;
    const std::string absolute = Absolute(path);
    const std::string directory = OrvFileTools::GetDirectory(absolute);
    const std::string name = OrvFileTools::ExtractFileName(absolute);
    if (OrvFileTools::FileExists(directory) == 0)
        OrvQuorel::PrintSevereWarning("OrvQLNValidator::SetOutFile - >" + directory + "< does not exist");
    // Only the folder is normalised with the short name setting; the file name is appended as
    // given.
    std::string normalised = OrvSystemTools::GetUniquePath(directory, mShortNames);
    if (!normalised.empty() && normalised.back() != '/')
        normalised += "/";
    mOutFile = OrvSystemTools::GetUniquePath(normalised + name);
    // A leftover must go before the run, otherwise it could pass for the new result. The path must
    // therefore never be that of the input file.
    if (OrvFileTools::FileExists(mOutFile) != 0)
    {
        OrvQuorel::Print("OrvQLNValidator::SetOutFile - >" + mOutFile + "< does exist, removing it...");
        OrvFileTools::RemoveFile(mOutFile);
    }
}

// "unresolved reference" counts anywhere in the line, "Error(" only at its start.
int OrvQLNValidator::IndicatesError(const std::string& line)
{
    return OrvStringTools::Contains(line, "unresolved reference") || OrvStringTools::StartsWith(line, "Error(") ? 1 : 0;
}

int OrvQLNValidator::IndicatesWarning(const std::string& line)
{
    return OrvStringTools::StartsWith(line, "Warning(") ? 1 : 0;
}

// Returns 1 once an error has been recorded, otherwise 0, also when the validator is inactive.
int OrvQLNValidator::Run()
{
    if (mActive == 0)
        return 0;
    std::vector<std::string> argv = {mExecutable};
    // Only the options are split into words. Each path stays a single argument, so blanks in it
    // need no quoting here.
    for (const std::string& word : OrvSystemTools::SplitCommandLine(mOptions))
        argv.push_back(word);
    argv.push_back(mInFile);
    argv.push_back(mOutFile);
    argv.push_back("-");
    // Shown as the one command line it stands for, paths with blanks quoted.
    const std::string command = OrvSystemTools::QuoteArgument(mExecutable) + " " + mOptions + " " +
                                OrvSystemTools::QuoteArgument(mInFile) + " " + OrvSystemTools::QuoteArgument(mOutFile) +
                                " - ";
    OrvQuorel::Print("Now starting >" + command + "<");

    int exitCode = 0;
    {
        // The validator wants its own folder as its current one; the
        // program's current folder stays as it is.
        const std::string workingDir = OrvFileTools::GetDirPath(mExecutable);
        // The options hold bare pointers into mStdoutFile and workingDir, so both strings must
        // stay alive and unchanged until the call returns.
        OrvSystemTools::ExecOptions options;
        options.timeoutSeconds = OrvOpt::QlnValidatorTimeoutInSeconds();
        options.outputFile = mStdoutFile.c_str();
        options.workingDir = workingDir.empty() ? nullptr : workingDir.c_str();
        exitCode = OrvSystemTools::ExecuteSystemArgv(argv, options, OrvSystemTools::ORV_SYS_WAIT, command);
        // Comes before the exit code is looked at, so the output of a failed run is logged too.
        // Neither check clears the status: exit code 0 with an "Error(" line still makes Run
        // return 1.
        ValidateStdout();
        if (exitCode != 0)
        {
            OrvQuorel::PrintSevereWarning(">" + command + "< fails with return code >" + std::to_string(exitCode) +
                                          "<, either the call was impossible of the mapping has failed");
            mStatus = ORV_QLNVAL_ERROR;
        }
        else
        {
            OrvQuorel::Print("Finished the subprocess with RC 0");
        }
    }
    // Only the two files of this run go; whatever else appeared in the
    // folder meanwhile belongs to someone else.
    if (OrvSystemTools::TestSwitchIsSetTo("OmitVacuumCleaning") == 0)
    {
        // Must follow ValidateStdout, which reads the first file. The mapped STEP file goes as
        // well, since only the messages of the trial are kept.
        for (const std::string& file : {mStdoutFile, mOutFile})
            if (OrvFileTools::FileExists(file) != 0)
                OrvFileTools::RemoveFile(file);
    }
    return mStatus == ORV_QLNVAL_ERROR ? 1 : 0;
}

void OrvQLNValidator::ValidateStdout()
{
    // Missing output counts as an error even if the exit code is 0.
    if (OrvFileTools::FileExists(mStdoutFile) == 0)
    {
        OrvQuorel::Output("No Stdout output file >" + mStdoutFile + "< present", "", ORV_OUT_WARNING);
        mStatus = ORV_QLNVAL_ERROR;
        return;
    }
    OrvFileTools::AppendFileToLog(mStdoutFile, "[TESSOR-STDOUT][OMIT-IN-DIFF]", nullptr, "", 0, 0);
    const std::string fileName = OrvFileTools::ExtractFileName(mInFile);
    for (const auto& [line, unused] : OrvFileTools::ReadLinesToMap(mStdoutFile))
    {
        if (IndicatesError(line) != 0)
        {
            OrvQuorel::PrintSevereWarning(
                "Tessor output indicates severe issues during the mapping of >" + fileName + "< to STEP-AP214", line);
            mStatus = ORV_QLNVAL_ERROR;
        }
        // Not an else branch: "Warning(3): unresolved reference" is reported both as an error and
        // as a warning.
        if (IndicatesWarning(line) != 0)
            OrvQuorel::Output("Tessor output indicates a warning     during the mapping of >" + fileName +
                                  "< to STEP-AP214",
                              line, ORV_OUT_WARNING);
    }
}

// Checks that the input outlived the run; a loss is only logged, and the result is 0 either way.
int OrvQLNValidator::Finalize()
{
    if (mActive != 0 && OrvFileTools::FileExists(mInFile) == 0)
        OrvQuorel::PrintSevereWarning("Severe error in OrvQLNValidator::Finalize, >" + mInFile +
                                      "< has gone with the wind");
    return 0;
}

void OrvQLNValidator::Process(const std::string& qlnFile)
{
    OrvQLNValidator validator;
    validator.SetOptions(OrvOpt::QuorelQlnValidatorOptions());
    if (validator.IsActive() == 0)
        return;
    const std::string label =
        "validate the qln file >" + OrvFileTools::GetFileName(qlnFile) + "< by trying to map it to STEP";
    OrvQuorel::PrintInfoForced("Start    to " + label);
    std::string executable = OrvOpt::QuorelQlnValidatorFullPath();
    // A configured full path wins over the one built from the program's folder.
    if (executable.empty())
    {
        // The program's folder and the relative path of the validator.
        std::string programDir = OrvFileTools::GetDirPath(OrvFileTools::GetProgramPath());
        if (!programDir.empty() && programDir.back() != '/')
            programDir += "/";
        executable = programDir + OrvOpt::QuorelQlnValidatorRelPath();
    }
    validator.SetExecutable(executable);
    // Taken from the validator, not from the local variable, because the setter has normalised the
    // path. This is the folder Run makes the current one for the subprocess.
    std::string executableDir = OrvFileTools::GetDirPath(validator.GetExecutable());
    if (!executableDir.empty() && executableDir.back() != '/')
        executableDir += "/";
    const std::string mappingConfig = OrvSystemTools::GetUniquePath(executableDir + "mapping.cfg");
    if (OrvFileTools::FileExists(mappingConfig) == 0)
        OrvQuorel::PrintSevereWarning("Mapping Cfg >" + mappingConfig + "< is not present, call to >" +
                                      validator.GetExecutable() + "< will fail");
    validator.SetInFile(qlnFile);
    // The suffix keeps the result apart from the input, which SetOutFile would otherwise delete:
    // /d/a.qln becomes /d/a.qln.4711.stp for process 4711.
    validator.SetOutFile(qlnFile + "." + Pid() + ".stp");
    validator.Run();
    validator.Finalize();
    OrvQuorel::PrintInfoForced("Finished to " + label);
}
