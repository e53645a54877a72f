/*
 * Runs the program as a child process and judges how it ended. The setters gather options in one
 * map; ProcessBatchJob writes the map to the option file, starts the child and, unless the mode is
 * 1, waits and derives the status from the return code, a signal or the timeout. In mode 1 it
 * returns at once, and Poll has to be called until the status leaves BATCH_RUNNING. Set the option
 * file before the temporary directory, since the default log name is built from it, and call
 * Cleanup after the child has ended.
 */
#include "run/OrvBatchJob.h"

#include <cctype>

#include "run/OrvRunState.h"
#include "asm/AsmNode.h"
#include "base/strings/OrvError.h"
#include "base/log/OrvQuorel.h"
#include "options/OrvOpt.h"
#include "base/strings/OrvStringTools.h"
#include "base/system/OrvConfig.h"
#include "base/system/OrvFilePort.h"
#include "base/system/OrvFileTools.h"
#include "base/system/OrvFolderTools.h"
#include "base/system/OrvSystemTools.h"
#include "options/OrvOption.h"
#include "options/OrvOptionList.h"
#include "options/OrvOptionListItf.h"
#include "options/OrvOptionValue.h"

OrvBatchJob::OrvBatchJob()
{
    if (OrvOptionValue::Find(OrvOptId::BatchConversionTmpDir) != nullptr)
        mTmpDir = OrvOpt::BatchConversionTmpDir();
}

void OrvBatchJob::SetTmpDir(const std::string& path)
{
    mTmpDir = OrvFileTools::OrvGetShortPathPath(path, 1);
    // This replaces a log file set before, and the name comes from mOptionFile as it is now: with
    // job.opt the child logs to job.opt.log.
    SetDefaultLogFile();
}

void OrvBatchJob::SetDefaultLogFile()
{
    SetOption(OrvOptId::LogFile, mOptionFile + ".log");
}

void OrvBatchJob::SetOptionFile(const std::string& path)
{
    mOptionFile = OrvFileTools::OrvGetShortPathPath(path, 1);
}

void OrvBatchJob::SetInFile(const std::string& path)
{
    mInFile = path;
    // A path with a blank is replaced by its short name. The member and the option get the same
    // value, so the check in ProcessBatchJob looks at the very path the child is given.
    if (OrvStringTools::Contains(path, " "))
    {
        mInFile = OrvFileTools::OrvGetShortPathPath(path, 1);
        OrvQuorel::Print("Detected a blank in the path >" + path + "<", "Using short name >" + mInFile + "<");
    }
    SetOption(OrvOptId::InFile, mInFile);
}

void OrvBatchJob::SetOutFile(const std::string& path)
{
    mOutFile = path;
    SetOption(OrvOptId::OutFile, path);
}

void OrvBatchJob::SetOption(const std::string& key, const std::string& value)
{
    mOptions[key] = value;
}

void OrvBatchJob::EraseOption(const std::string& key)
{
    mOptions.erase(key);
}

std::string OrvBatchJob::GetOption(const std::string& key) const
{
    const auto found = mOptions.find(key);
    if (found == mOptions.end())
    {
        OrvQuorel::Print("Option >" + key + "< is not set for OrvBatchJob", "", ORV_OUT_WARNING);
        return std::string();
    }
    return found->second;
}

void OrvBatchJob::CopyOptions(const std::set<std::string>& excluded)
{
    OrvOptionListItf* options = OrvOptionList::Get();
    if (options == nullptr)
        return;
    // A copied value replaces one already in the map, so settings meant for the child alone belong
    // after this call. The list itself keeps the position of the walk, so nothing in the loop may
    // start another one.
    for (OrvOption* option = options->GetFirstOption(); option != nullptr; option = options->GetNextOption())
        if (option->IsSet() && excluded.count(option->GetName()) == 0)
            mOptions[option->GetName()] = option->GetValue();
}

void OrvBatchJob::SetLogFileFromOption()
{
    // Needs the input file to be set before: with LogFile >run< and the stripped name >b.prt< the
    // child logs to >run_b.prt.quorel.log<.
    SetOption(OrvOptId::LogFile, OrvOpt::LogFile() + "_" + OrvFileTools::StripPath(mInFile) + ".quorel.log");
}

void OrvBatchJob::SetMode(int mode)
{
    mMode = mode;
}

void OrvBatchJob::SetNode(AsmNode* node)
{
    // The node is not owned; it has to live as long as Poll may be called, which writes the
    // child's outcome to it.
    mNode = node;
}

void OrvBatchJob::SetProgram(const std::string& path)
{
    mProgram = path;
}

const std::string& OrvBatchJob::GetInFile() const
{
    return mInFile;
}

const std::string& OrvBatchJob::GetOutFile() const
{
    return mOutFile;
}

const std::string& OrvBatchJob::GetTmpDir() const
{
    return mTmpDir;
}

const std::string& OrvBatchJob::GetOptionFile() const
{
    return mOptionFile;
}

void* OrvBatchJob::GetProcessHandle() const
{
    return mProcess;
}

int OrvBatchJob::GetMode() const
{
    return mMode;
}

int OrvBatchJob::GetStatus() const
{
    return mStatus;
}

int OrvBatchJob::GetReturnCode() const
{
    return mReturnCode;
}

std::string OrvBatchJob::GetProgram() const
{
    if (!mProgram.empty())
        return mProgram;
    const std::string configured = OrvConfig::GetInstance().GetValue("ORV_EXECUTABLE");
    return configured.empty() ? OrvFileTools::GetProgramPath() : configured;
}

const std::map<std::string, std::string>& OrvBatchJob::GetOptions() const
{
    return mOptions;
}

// Accepted is not the same as successful: 4 and 203 give 1 here, yet ProcessBatchJob sets
// BATCH_FAILED for them and BATCH_SUCCEEDED only for 0. A code such as 150 or -1 gives 0 and leads
// to BATCH_REJECTED.
int OrvBatchJob::IsAcceptedReturnCode(int code)
{
    // 100 means "cannot start" and 103 a kill: both lie outside on purpose.
    if (code == 0 || (code >= 1 && code <= 99))
        return 1;
    return code == 202 || code == 203 || code == 204 ? 1 : 0;
}

int OrvBatchJob::TimeoutSeconds()
{
    const int value = OrvOpt::SubProcessTimeoutInSeconds();
    // The sign plays no part: -30 and 30 both allow 30 seconds.
    return value < 0 ? -value : value;
}

void OrvBatchJob::CreateTmpDir(const std::string& path)
{
    if (path.empty())
        return;
    if (OrvFolderTools::IsDir(path) == 0)
        OrvFolderTools::CreateDir(path);
    // The directory itself is checked again instead of a result of CreateDir, so one that another
    // process made in the meantime also counts.
    if (OrvFolderTools::IsDir(path) == 0)
        throw OrvError("Could not create the temporary directory for batch job: " + path);
}

void OrvBatchJob::WriteOptionFile()
{
    std::string content;
    // The map is sorted by key, so the same options give the same file. An equals sign is refused
    // in a key, where it would blur the end of the name, but allowed in a value: InFile with >a=b<
    // gives >-InFile=a=b<.
    for (const auto& [key, value] : mOptions)
    {
        // A line break would hand the child options nobody set.
        if (key.find_first_of("\r\n=") != std::string::npos || value.find_first_of("\r\n") != std::string::npos)
            throw OrvError("Option >" + key + "< holds a line break and cannot be passed to a subprocess");
        content += "-" + key + "=" + value + "\n";
    }
    std::string reason;
    if (mOptionFile.empty() || !OrvFilePort::WriteFileReplacing(mOptionFile, content, reason) ||
        OrvFileTools::FileExists(mOptionFile) == 0)
        throw OrvError("Option file does not exist: " + mOptionFile + (reason.empty() ? "" : " (" + reason + ")"));
}

void OrvBatchJob::ReportReturnCode(int code) const
{
    std::string text = code == OrvSystemTools::ORV_EXEC_KILLED
                           ? "[MAJORPROC] Timeout reached, subprocess was killed after " +
                                 std::to_string(TimeoutSeconds()) + " seconds !"
                           : std::string("[MAJORPROC] Finished the subprocess");
    text += " [Return code = " + std::to_string(code) + "]";
    OrvQuorel::Print(text, "", code == 0 ? ORV_OUT_INFO : ORV_OUT_WARNING, 1, 1, 1);
}

int OrvBatchJob::ProcessBatchJob()
{
    // The clock starts before the preparation, and Poll measures the timeout from here.
    mStartTime = OrvTime(true);
    int result = 0;
    // This error goes straight to the caller, outside the try block below. A reverse run may start
    // without the input file.
    if (OrvFileTools::FileExists(mInFile) == 0 && !OrvRunState::IsReverseActive())
        throw OrvError("Input file does not exist: " + mInFile + ", execution stopped!");
    try
    {
        CreateTmpDir(mTmpDir == "Not specified" ? std::string() : mTmpDir);
        WriteOptionFile();
    }
    catch (const OrvError& error)
    {
        // If the abort call returns, the result 1 still makes the method leave before a child is
        // started.
        OrvQuorel::AbortWithCode(211, "Issue with batch job preparation: " + error.GetMessage(), 1);
        result = 1;
    }
    const std::string program = GetProgram();
    if (result == 0 && program.empty())
    {
        OrvQuorel::AbortWithCode(211, "Executable name (needed for subproc batch exection) is not set", 1);
        result = 1;
    }
    else if (result == 0 && OrvFileTools::FileExists(program) == 0)
    {
        OrvQuorel::AbortWithCode(211, "Batch executable >" + program + "< not found on file system", 1);
        result = 1;
    }
    if (result != 0)
        return result;

    const std::vector<std::string> argv{program, mOptionFile};
    const std::string commandLine = OrvSystemTools::JoinCommandLine(argv);
    OrvQuorel::Print("[MAJORPROC] Start the following subprocess: ", "[OMIT-IN-DIFF] " + commandLine, ORV_OUT_INFO, 1,
                     1, 1);
    const auto log = mOptions.find(OrvOptName(OrvOptId::LogFile));
    const std::string logFile = log == mOptions.end() ? std::string() : log->second;
    OrvQuorel::Print("Logfile of subprocess: ", "[OMIT-IN-DIFF] " + logFile);

    OrvSystemTools::ExecOptions exec;
    OrvSystemTools::ExecOptions::Outcome outcome;
    exec.outcome = &outcome;
    try
    {
        if (mMode == 1)
        {
            // Without waiting, BATCH_RUNNING only means that there is a process handle. The return
            // code is not known yet and is read later by Poll.
            OrvSystemTools::ExecuteArgv(argv, OrvSystemTools::ORV_SYS_NOWAIT, &mProcess, exec, commandLine);
            mStatus = mProcess != nullptr ? BATCH_RUNNING : BATCH_REJECTED;
            if (mProcess == nullptr)
                OrvQuorel::AbortWithCode(212, "Processor batch execution aborted!", 1);
            return result;
        }
        mReturnCode = OrvSystemTools::ExecuteArgv(argv, OrvSystemTools::ORV_SYS_WAIT, nullptr, exec, commandLine);
        std::string line;
        if (!outcome.started)
            line = "The subprocess could not be started (" + outcome.reason + ")";
        else if (outcome.signal != 0)
            line = "The subprocess was ended by signal " + std::to_string(outcome.signal);
        if (!line.empty())
            OrvQuorel::Print("[MAJORPROC] " + line + " [Return code = " + std::to_string(mReturnCode) + "]", "",
                             ORV_OUT_WARNING, 1, 1, 1);
        else
            ReportReturnCode(mReturnCode);
        if (outcome.timedOut)
            line = "the timeout of " + std::to_string(TimeoutSeconds()) + " seconds was reached";
        else if (line.empty() && IsAcceptedReturnCode(mReturnCode) == 0)
            line = "rc = >" + std::to_string(mReturnCode) + "<";
        if (!line.empty())
        {
            // The text follows a comma in the message, hence the small first letter: >aborted, the
            // subprocess was ended by signal 9<. The cast is needed because tolower is undefined
            // for negative char values.
            line[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(line[0])));
            mRejection = "Processor batch execution aborted, " + line;
        }
        mStatus = !mRejection.empty() ? BATCH_REJECTED : (mReturnCode == 0 ? BATCH_SUCCEEDED : BATCH_FAILED);
    }
    catch (const OrvError&)
    {
        // Passed on as it is; the handler below would turn it into a 212 and lose its message.
        throw;
    }
    catch (...)
    {
        mStatus = BATCH_REJECTED;
        OrvQuorel::AbortWithCode(212, "Processor batch execution aborted ", 1);
        result = 2;
    }
    return result;
}

void OrvBatchJob::AbortIfRejected() const
{
    if (mStatus == BATCH_REJECTED)
        OrvQuorel::AbortWithCode(212, mRejection, 1);
}

void OrvBatchJob::Poll()
{
    if (mMode != 1)
        return;
    if (mProcess == nullptr)
    {
        mStatus = BATCH_REJECTED;
    }
    else
    {
        mReturnCode = OrvSystemTools::GetProcessExitCode(mProcess);
        if (mReturnCode == OrvSystemTools::ORV_EXEC_STILL_RUNNING)
        {
            const int timeout = TimeoutSeconds();
            // A timeout of 0 never ends the child. With 60 it is ended at the first call that
            // finds more than 60 seconds gone, so the limit is only as exact as the calls are
            // frequent.
            if (timeout != 0 && (OrvTime(true) - mStartTime).GetValue() > timeout)
            {
                OrvSystemTools::TerminateProcess(mProcess);
                mRejection = "Processor batch execution aborted, the timeout of " + std::to_string(TimeoutSeconds()) +
                             " seconds was reached";
                mStatus = BATCH_REJECTED;
            }
        }
        else
        {
            ReportReturnCode(mReturnCode);
            // Here 4 counts as success as well, whereas ProcessBatchJob gives BATCH_SUCCEEDED for
            // 0 only.
            mStatus = mReturnCode == 0 || mReturnCode == 4 ? BATCH_SUCCEEDED : BATCH_FAILED;
        }
    }
    // While the child runs, the node is left alone; it gets 1 for a failed or rejected child and 2
    // for a successful one.
    if (mNode != nullptr && (mStatus == BATCH_FAILED || mStatus == BATCH_REJECTED))
        mNode->SetSubProcessStatus(1);
    else if (mNode != nullptr && mStatus == BATCH_SUCCEEDED)
        mNode->SetSubProcessStatus(2);
}

void OrvBatchJob::DumpOptions() const
{
    for (const auto& [key, value] : mOptions)
        OrvQuorel::DebugOutput("OrvBatchJob::DumpOptions",
                               OrvStringTools::FillUp(key, 25, false, ' ') + " = >" + value + "<");
}

bool OrvBatchJob::CleanupRemovesTmpDir() const
{
    // The text >Not specified< stands for no directory and must not reach RemoveDir as a path.
    return !OrvOpt::KeepBatchConversionTmpDir() && OrvFolderTools::RemovesDirs() && !mTmpDir.empty() &&
           mTmpDir != "Not specified";
}

void OrvBatchJob::Cleanup(bool wholeDirectory)
{
    if (OrvOpt::KeepBatchConversionTmpDir() || OrvSystemTools::TestSwitchIsSetTo("KeepEverything"))
        return;
    if (wholeDirectory)
    {
        if (CleanupRemovesTmpDir())
            OrvFolderTools::RemoveDir(mTmpDir, 0);
        return;
    }
    // The input file is removed too, so this form fits only jobs whose input is not needed any
    // more.
    OrvFileTools::RemoveFile(mOptionFile);
    OrvFileTools::RemoveFile(mInFile);
}
