#pragma once

#include <cstdint>
#include <list>
#include <map>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include <sys/types.h>

#include "base/system/OrvTime.h"

class GenAttrBase; // only named by DumpGenAttr
class OrvLog;

// Free and total space of the file system that holds a path.
struct strucDiskSpaceInformation
{
    std::string freeBytesAvailableText = "?";
    std::string totalBytesText = "?";
    std::string totalFreeBytesText = "?";
    uint64_t freeBytesAvailable = 0;
    uint64_t totalBytes = 0;
    uint64_t totalFreeBytes = 0;
};

// One recorded memory point of the memory graph.
struct ORV_POINT_IN_TIME
{
    std::string time;
    std::string label;
    std::string memoryUsage; // K, decimal digits
};

// One row of the task list.
struct ORV_TASK_PROP
{
    std::string imageName;
    std::string processId;
    std::string sessionName;
    std::string sessionNumber;
    std::string memoryUsage; // K, decimal digits
};

// Small system services: number and time texts, processes, environment, paths,
// temporary folders, test switches, memory and developer utilities.
// All functions are static. Functions that return char* hand out one of a small
// ring of buffers, so several results can be used in one statement.
class OrvSystemTools
{
public:
    OrvSystemTools() = delete;

    // ---- Numbers and times
    static char* Lltoa(int64_t value);
    static char* Ultoa(uint32_t value);
    static char* UItoa(uint64_t value);
    static char* Ltoa(int32_t value);
    static char* Itoa(uint64_t value);
    static char* Ftoa(double value, const char* format = nullptr);
    static char* Dtoa(double value, const char* format = nullptr);
    static std::string ArrayFtoa(const double* values, int count, const char* format = nullptr);
    static std::string ArrayDtoa(const double* values, int count, const char* format = nullptr);
    static std::string MinusCorrection(const std::string& number);
    static int IsAlphaNum(char c);
    static int IsInteger(const std::string& text);

    static char* TimeStamp();
    static std::string ETimeStamp();
    static void Datim(char* date, char* time, int colon);
    // The same texts of a given point in time instead of now.
    static void Datim(char* date, char* time, int colon, const OrvTime& at);
    static void CPUTime(char* buffer);
    static void Time(OrvTime& value);
    static int TimeDifference(OrvTime start, OrvTime end, OrvTime& result);
    static int ElapsedTime(OrvTime start, OrvTime& result);
    // Millisecond counter; 32 bits, so differences survive the wrap.
    static uint32_t TimeGetTime();
    static void Sleep(int amount, int milliseconds);

    struct LocaleSettings
    {
        std::string numeric;
        std::string ctype;
        std::string collate;
        std::string time;
    };
    static void SetLocaleToEnglish();
    static void ResetLocale();
    static uint64_t GetLocaleStackSize();

    // ---- Processes
    enum ORV_SYS_FLAGS
    {
        ORV_SYS_NOWAIT = 0,
        ORV_SYS_WAIT = 1
    };

    // Result codes of process execution.
    static constexpr int ORV_EXEC_CANNOT_START = 100;
    static constexpr int ORV_EXEC_STATUS_ERROR = 102;
    static constexpr int ORV_EXEC_KILLED = 103;
    static constexpr int ORV_EXEC_STILL_RUNNING = 259;

    // The command text is split into an argument vector (SplitCommandLine); no shell.
    static int Execute(const std::string& command, ORV_SYS_FLAGS mode, void** processHandle, const char* outputFile);
    static int Execute(const std::vector<std::string>& argv, ORV_SYS_FLAGS mode, void** processHandle,
                       const char* outputFile);
    static int ExecuteSystem(const std::string& command, const char* outputFile, ORV_SYS_FLAGS mode);

    // Where a child's output goes and where it runs; the parent's own current
    // directory and standard handles never change.
    struct ExecOptions
    {
        const char* outputFile = nullptr; // standard output and error
        bool stdoutOnly = false;          // standard error stays the parent's
        const char* workingDir = nullptr; // the child's current directory
        // The time-out of this call in seconds (negative: the progress file counts
        // as a sign of life too), where the user did not set the general one,
        // SubProcessTimeoutInSeconds; 0 leaves it to that option.
        int timeoutSeconds = 0;
        // Files the child keeps writing while it works (its log, its progress
        // file). With the time-out of this call, the child is ended only after
        // none of them changed for that long, so a long run that still works
        // survives and a hung one does not.
        std::vector<std::string> signsOfLife;
        // How the call ended, beyond its code: started at all (if not, why),
        // ended by the time-out, or by a signal of its own (its number).
        struct Outcome
        {
            bool started = false;
            bool timedOut = false;
            int signal = 0;
            std::string reason;
        };
        Outcome* outcome = nullptr;
    };
    // `shownCommand` is the text the log shows; empty: the quoted argument vector.
    static int ExecuteArgv(const std::vector<std::string>& argv, ORV_SYS_FLAGS mode, void** processHandle,
                           const ExecOptions& options, const std::string& shownCommand = "");
    static int ExecuteSystemArgv(const std::vector<std::string>& argv, const ExecOptions& options, ORV_SYS_FLAGS mode,
                                 const std::string& shownCommand = "");
    static int ExecuteBatch(const std::string& command, ORV_SYS_FLAGS mode);
    static int GetProcessExitCode(void* processHandle);
    static void TerminateProcess(void* processHandle);
    static void ShowMessageEx(const std::string& text);

    // Command text <-> argument vector. Blanks separate words; double quotes group
    // them; a backslash escapes a quote only (2n backslashes before a quote give n).
    static std::vector<std::string> SplitCommandLine(const std::string& command);
    static std::string JoinCommandLine(const std::vector<std::string>& argv);
    static std::string QuoteArgument(const std::string& argument);

    // Exit codes: a POSIX exit status keeps 8 bits. Codes above 255 leave the
    // process as code - 100; a parent maps 156..201 back by adding 100.
    static int ToExitStatus(int returnCode);
    static int FromExitStatus(int exitStatus);

    // ---- Environment, paths, libraries, host
    enum OSVersion
    {
        ORV_OS_UNKNOWN = 0,
        ORV_OS_LINUX64 = 11
    };

    static uint32_t GetPID();
    static uint32_t GetPPID();
    static int64_t GetHash(const std::string& text);
    static std::string GetHashAsStr(const std::string& text);
    static char PathDelimChar();
    static const std::string& PathDelimStr();
    static std::string TrimPathDelim(const std::string& path);
    static std::string CorrectPathDelim(const std::string& path);
    static std::string GetUniquePath(const std::string& path, int shortName = 0);
    static std::string GetUniquePath(std::string&& path, int shortName = 0);
    static std::string ReplaceEnvVars(const std::string& text);
    static int SetEnvVar(const std::string& name, const std::string& value);
    static std::string GetEnvVar(const std::string& name);
    // The names of the variables of the environment, in its order.
    static std::vector<std::string> GetEnvVarNames();
    // Whether the variable is set, also to the empty text.
    static bool IsEnvVarDefined(const std::string& name);
    // Removes a variable without a message; nothing when it is not set.
    static void UnsetEnvVar(const std::string& name);
    static int PathListContains(const std::string& path, const std::list<std::string>& paths);
    static std::string GetCurrentWorkingDir();
    static void SetCurrentWorkingDir(const std::string& path);
    static void* LibLoadExternal(const char* library);
    static void LibFreeExternal(void* module);
    static void* LibGetFunction(void* module, const char* function);
    static int LibGetErrorMsg(char* buffer, int length);
    static std::string GetHostIdAsString();
    static std::string GetHostName();
    // USER, else LOGNAME, else the account of the effective user in the
    // password database, else "UNKNOWN_USER".
    static std::string GetLoginName();
    // The login name as a part of a file name: separators and control
    // characters become '_', so the name cannot lead into another folder,
    // and a name longer than kMaxLoginNameInFileName bytes is cut there (at
    // a character's start), so that the file names holding it stay within
    // the system's limit for one name.
    static std::string GetLoginNameForFileName();
    static constexpr size_t kMaxLoginNameInFileName = 64;
    // Six letters or digits nobody can guess (mkdtemp's way), added to
    // path; false when the system gives no random bytes.
    static bool AppendRandomTail(std::string& path);
    static OSVersion GetWinOS();
    static std::string GetOSName();
    static int IsWinOS64();
    static int IsNX64();
    static int IsAPI64();
    static int IsCatia64();
    // Environment text for reports; values of secret-looking names show as ***.
    static std::string DumpEnvironment();
    static bool IsSecretName(const std::string& name);

    // ---- Temporary folders and disk space
    static int GetOSTempFolder(std::string& folder);
    static std::string GetTempFolder(const std::string& prefix, const std::string& base);
    static int GetDiskSpace(strucDiskSpaceInformation& info, const std::string& path);
    static int GetDiskSpaceInt(strucDiskSpaceInformation* info, const std::string& drive);
    static void CheckSpace(uint64_t requiredBytes, const std::string& path, const std::string& purpose);
    static std::string GetAddr(const void* pointer);
    static void OutDebugString(const char* text);

    // ---- Test switches
    static int TestSwitchIsSetTo(std::string_view name);
    // A class's trace lines: its own test switch or the switch for all classes.
    static bool ClassIsTraced(const std::string& className);
    static void ResetTestSwitchCache();

    // ---- Debug aids
    static void DebugSleep(int seconds);
    static void DumpTimeDiff(const OrvTime& start, const std::string& label, int force);
    static void DumpGenAttr(const std::string& label, GenAttrBase* attribute, int flag);

    // ---- Memory usage and task list
    static void TrackMemoryUsage(const std::string& label);
    static std::string GetMemoryUsage();
    static void DumpMemoryUsage(const ORV_POINT_IN_TIME& point, int labelWidth);
    static void DumpMemoryUsage();
    static std::vector<ORV_TASK_PROP> AskTaskManager(const std::string& filter);
    static std::vector<ORV_TASK_PROP> AnalyzeTaskManagerFile(const std::string& file, const std::string& filter);
    static int GetNumberOfProcesses(const std::string& filter);
    static void PrintMemoryInfo();
    static uint32_t GetSizeOfLargestAvailableMemoryBlock(uint32_t step, uint32_t limit);
    static void GetAndPrintMemoryUsage(uint64_t& value);
    static uint64_t PrintMemoryUsage(OrvLog& log, const std::string& text);
    static int ConfigureHeap(int mode);
    static std::string FormatMemoryGraphLine(const ORV_POINT_IN_TIME& point, int labelWidth, int maxUsage);

    // ---- Developer file utilities
    // What a developer's run asks for instead of a job: open or compare the
    // newest file of a folder, merge a message file, run a command.
    struct DeveloperRequests
    {
        std::string openLastFileOf;
        std::string openLastFileOfType;
        std::string diffLastFileOf;
        std::string mergeMessageFile;
        std::string command;
    };
    // 1 when one of them was done (the first given), else 0.
    static int OddVlmHacks(const DeveloperRequests& requests);
    static int OpenLastFileOf(const std::string& directory, const std::string& pattern);
    static int DiffLastFileOf(const std::string& directory);
    static int MergeTZRMsgFile(const std::string& file);

    // Process-wide state; a fresh one is the state at process start.
    struct Statics
    {
        std::vector<LocaleSettings> localeStack;
        std::map<std::string, ORV_POINT_IN_TIME> memoryPoints;
        bool recording = true;
        int batchCounter = 0;
        // Exit codes of no-wait children that were collected, so that repeated
        // queries give the same answer.
        std::map<pid_t, int> collectedChildren;
    };

private:
    friend class OrvSystemTestState;
    static Statics& State();
    static int UnixExecute(const std::vector<std::string>& argv, const std::string& shownCommand, ORV_SYS_FLAGS mode,
                           void** processHandle, const ExecOptions& options);
};
