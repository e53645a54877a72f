#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "base/log/OrvSevereWarning.h"
#include "base/strings/OrvHooks.h"

// The driver's reporting object: typed lines, abort, run status, return
// code, severe warnings, error files and memory peaks of the one run of the
// process. Every operation works on the one global instance, so callers
// write OrvQuorel::Print(...) without holding the object. The state of the
// run itself (working folder, customer mode, directions, registered files)
// is kept by OrvRunState in run/, the driver's own by OrvDriver in main/;
// this layer reads what it needs of them through OrvHooks.
class OrvQuorel
{
public:
    virtual ~OrvQuorel();
    OrvQuorel(const OrvQuorel&) = delete;
    OrvQuorel& operator=(const OrvQuorel&) = delete;

    // ---- Reporting half: typed lines --------------------------------------
    static void ConsoleOutput(const std::string& text, const std::string& detail = "", int type = ORV_OUT_INFO,
                              int target = 1, int frame = 0, int force = 0, int stamp = 0);
    static void Output(const std::string& text, const std::string& detail = "", int type = ORV_OUT_INFO, int target = 1,
                       int frame = 0, int force = 0, int stamp = 0);
    static void Print(const std::string& text, const std::string& detail = "", int type = ORV_OUT_INFO, int target = 1,
                      int frame = 0, int force = 0, int stamp = 0);
    static void PrintSevereWarning(const std::string& text, const std::string& detail = "", int type = 0,
                                   int target = 1, int frame = 0, int force = 0, int stamp = 0);
    static void PrintMinorWarning(const std::string& text, const std::string& detail = "", int type = 0, int target = 1,
                                  int frame = 0, int force = 0, int stamp = 0);
    static void PrintError(const std::string& text, const std::string& detail = "", int type = 0, int target = 1,
                           int frame = 0, int force = 0, int stamp = 0);
    static void PrintInfoForced(const std::string& text, const std::string& detail = "");
    // Views, so a line the verbosity drops makes no string from a literal.
    static void DebugOutput(std::string_view context, std::string_view text, std::string_view detail = {}, int type = 0,
                            int target = 1, int frame = 0, int force = 0, int stamp = 0);
    // Whether a debug line of that target reaches any log. A caller whose text
    // is costly builds it only then; DebugOutput counts the line either way.
    static bool DebugLineIsWritten(int target = 1, int force = 0);

    static void PrintSeparatorForced();
    static void PrintSeparator();
    static void PrintDebugSeparator();
    static void PrintWarningSeparator();
    static void PrintSevereWarningSeparator();

    static void IncreaseIndent();
    static void DecreaseIndent();
    static void ResetOutputSettings();
    // Time of day between vertical bars in front of every line of every log.
    static void SetAddTimeStamps(bool on);
    // Number of the line being written, shared with the wrapper library.
    static int GetCurrentLineNumber();

    // ---- Reporting half: severe warnings and errors ------------------------
    static void AddSevereWarning(const std::string& text, const std::string& detail);
    static bool IsSevereWarningKnown(const std::string& text, const std::string& detail);
    static void AddSevereWarningRecord(const OrvSevereWarning& record);
    static const std::map<std::string, OrvSevereWarning>& GetSevereWarnings();
    static const std::vector<std::string>& GetErrorList();

    static void Abort(const std::string& reason, int flag = 1);
    static void AbortWithCode(int code, const std::string& reason, int flag = 1);
    // Registers the detailed code unless one is registered already.
    static void SetErrorCodeIfUnset(int code);
    static void WriteErrorFile(const std::string& path, const std::string& content);
    static void PrintErrorSummary(const std::string& path);
    // Where the error file of this run goes (option QuorelErrorFile).
    static std::string GetErrorFilePath();
    static int GetErrorCode();

    // ---- Reporting half: run status and return code ------------------------
    static void SetStatus(int type);
    static int GetStatus();
    static int GetReturnCode();

    // ---- Reporting half: sub-process error records, final message ----------
    static void WriteErrorInfoToFile(const OrvSevereWarning& record);
    static void GetErrorInfoFromFile();
    static int ParseErrorInfoLine(const std::string& line, OrvSevereWarning& record);
    static void PrintFinalMessage();
    static void PrintSevereWarningSummary();
    static void ProcessAfterLineDump(int lineNumber);

    // ---- Reporting half: memory peaks -------------------------------------
    // Kept only with the test switch DoTaskLogging; -1 while none is known.
    static int64_t GetMaxMemoryUsage();
    static void SetMaxMemoryUsage(int64_t value);
    // The highest memory usage the sub-processes reported; -1 while none did.
    static int64_t GetCumulatedMemoryUsage();
    static int64_t GetMaxSubProcMemoryUsage();
    static void SetMaxSubProcMemoryUsage(int64_t value);

    // ---- Hooks ------------------------------------------------------------
    // Points the printer, abort and memory entries of OrvHooks at this
    // class, so that the lower layers report through the driver.
    static void InstallHooks();

    // Process-wide state of the line writer; a fresh one is its state at
    // process start.
    struct WriterState
    {
        // Verbosity and strictness and what they let through, worked out once
        // when they are read, so that deciding a line's logs compares flags.
        bool levelsRead = false;
        bool strict = false;
        bool showsErrors = false;
        bool showsWarnings = false;
        bool showsInfo = false;
        bool showsDebug = false; // the verbosity is "Trace"
        // Prefixes and heartbeat delta, read with the first line after a reset.
        bool prefixesRead = false;
        std::string consolePrefix;
        std::string filePrefix;
        int delta = -1;
        // Test switch and after-line option, kept until an option changes.
        unsigned debugSwitchGeneration = 0; // 0: not read
        bool debugToConsole = false;
        unsigned afterLineGeneration = 0; // 0: not read
        bool afterLineActive = false;
        std::string afterLineValue;
        std::string indentation;
        int lineNumber = 0;
        int lineNumberSwitch = -1; // read once per process
        bool timeStamps = false;
        int64_t lastHeartbeat = 0;
        int heartbeatCount = 0;
        std::vector<std::string> errorList;
        int stopFlag = 0;
        int abortCount = 0;
        bool inAfterLineDump = false;
    };

private:
    friend class OrvLogTestState;
    OrvQuorel();
    static OrvQuorel& Instance();
    static WriterState& WriterOf();

    int mStatus = 3;
    int mErrorCode = 0;
    std::map<std::string, OrvSevereWarning> mSevereWarnings;
    int mNumSevereWarnings = 0;
    // Text and detail of every record, so that the duplicate test does not
    // walk the whole list for each new warning. They view the records' own
    // texts, which stay in place: records are only added, or all cleared
    // together with these.
    std::set<std::pair<std::string_view, std::string_view>> mSevereWarningKeys;
    int64_t mMaxMemoryUsage = -1;
    int64_t mMaxSubProcMemoryUsage = -1;
};
