#pragma once

#include <map>
#include <set>
#include <string>
#include <vector>

#include "options/OrvOpt.h"
#include "base/system/OrvTime.h"

class AsmNode;

// One run of the program itself as a child process: the child's options are
// collected in a map, written as an option file of "-Name=Value" lines, and
// the program is started with that file as its only argument.
class OrvBatchJob
{
public:
    enum Status
    {
        BATCH_NOT_RUN = 0,
        BATCH_SUCCEEDED = 1,
        // Ended with an accepted code other than 0.
        BATCH_FAILED = 2,
        BATCH_RUNNING = 3,
        // Not started, ended by a signal or by the time-out, or a code outside
        // the accepted ones: the child is not to be trusted whatever its log says.
        BATCH_REJECTED = 4
    };
    OrvBatchJob();

    void SetTmpDir(const std::string& path);
    void SetDefaultLogFile();
    void SetOptionFile(const std::string& path);
    void SetInFile(const std::string& path);
    void SetOutFile(const std::string& path);
    void SetOption(const std::string& key, const std::string& value);
    void SetOption(OrvOptId id, const std::string& value) { SetOption(OrvOptName(id), value); }
    void EraseOption(const std::string& key);
    void EraseOption(OrvOptId id) { EraseOption(OrvOptName(id)); }
    // The value; empty with a warning when the key is not set.
    std::string GetOption(const std::string& key) const;
    std::string GetOption(OrvOptId id) const { return GetOption(OrvOptName(id)); }
    // The parent's set options, except the excluded names.
    void CopyOptions(const std::set<std::string>& excluded);
    void SetLogFileFromOption();
    void SetMode(int mode);
    void SetNode(AsmNode* node);
    // The program to start; by default the configured executable, else this
    // program itself.
    void SetProgram(const std::string& path);

    const std::string& GetInFile() const;
    const std::string& GetOutFile() const;
    const std::string& GetTmpDir() const;
    const std::string& GetOptionFile() const;
    void* GetProcessHandle() const;
    int GetMode() const;
    int GetStatus() const;
    int GetReturnCode() const;
    std::string GetProgram() const;
    const std::map<std::string, std::string>& GetOptions() const;

    // Writes the option file, starts the child and, in mode 2, waits for it.
    // A child that was not started, died by a signal, timed out or ended with
    // a code outside the accepted ones leaves the status BATCH_REJECTED; the
    // caller takes the child's log and records over and then ends the run
    // (AbortIfRejected), so that nothing the child said is lost.
    int ProcessBatchJob();
    // Ends the run with 212 when the child was rejected.
    void AbortIfRejected() const;
    void Poll();
    void DumpOptions() const;
    void Cleanup(bool wholeDirectory);
    // True when Cleanup(true) removes the temporary directory: one is set and
    // no switch keeps it.
    bool CleanupRemovesTmpDir() const;
    void WriteOptionFile();
    static void CreateTmpDir(const std::string& path);
    void ReportReturnCode(int code) const;

    // 1 when the batch job accepts the code (after mapping an 8-bit exit
    // status back), else 0.
    static int IsAcceptedReturnCode(int code);
    // The seconds a child may run: the amount of SubProcessTimeoutInSeconds;
    // 0, its default, never ends a child.
    static int TimeoutSeconds();

private:
    std::string mInFile;
    std::string mOutFile;
    std::map<std::string, std::string> mOptions;
    std::string mTmpDir;
    std::string mOptionFile;
    int mStatus = BATCH_NOT_RUN;
    int mMode = 2;
    void* mProcess = nullptr;
    int mReturnCode = -1;
    OrvTime mStartTime;
    AsmNode* mNode = nullptr;
    std::string mProgram;
    std::string mRejection;
};
