#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

// Message types of the typed log lines.
enum ORV_OUTPUT_TYPE
{
    ORV_OUT_SEVERE_WARNING = 1, // "@@ WARNING!: ", counted for the run status
    ORV_OUT_WARNING = 2,        // "@@ WARNING : "
    ORV_OUT_INFO = 3,           // "@@ INFO    : "
    ORV_OUT_DEBUG = 4,          // "@@ DEBUG   : "
    ORV_OUT_MINOR_WARNING = 21, // "@@ WARNING.: ", leaves the run status alone
    ORV_OUT_ERROR = 22,         // "@@ ERROR   : ", the abort report
};

// What the lower layers call of the layers above them: the driver's typed
// printers, abort, option values, test switches, the working folder and a
// few reports of a run. The program fills the table once at start-up
// (OrvInstallHooks in main/); until then every entry has a plain default
// (lines to standard error, every option at the default of the option
// table and none set, no test switch), so that each layer works, and is
// tested, on its own.
class OrvHooks
{
public:
    struct Table
    {
        // One typed line, with the arguments of OrvQuorel::ConsoleOutput.
        std::function<void(const std::string& text, const std::string& detail, int type, int target, int frame,
                           int force, int stamp)>
            output;
        // Text for the log file only: always written, or only at trace level.
        std::function<void(const std::string& text, bool trace)> fileLog;
        // Aborts the run; returns only when a continue switch lets it go on.
        // A code of 0 keeps the error code the run has.
        std::function<void(int code, const std::string& reason, int flag)> abort;

        // Option values by name, as text; empty for an option that is unknown.
        // Unfilled, every option has its default of the option table.
        std::function<std::string(const std::string& name)> optionText;
        std::function<bool(const std::string& name)> optionIsSet;
        // False when there is no such option or the value is refused.
        std::function<bool(const std::string& name, const std::string& value)> setOption;
        // Every option value holding the text gets the replacement instead.
        std::function<void(const std::string& text, const std::string& replacement)> replaceOptionValues;

        // The run's state, kept by the run layer: working folder, customer
        // mode and directions. Unfilled: no folder, mode 0, forward only.
        std::function<std::string()> workingDir;
        std::function<int()> custMode;
        // The forward direction; its first query evaluates the options.
        std::function<bool()> forwardActive;
        std::function<bool()> reverseActive;
        // Whether the run is on the developers' own site.
        std::function<bool()> atHome;
        std::function<int64_t()> maxMemoryUsage;
        std::function<void(int64_t kilobytes)> setMaxMemoryUsage;

        // Reports of a run: the process list (only the run's own at a
        // heartbeat), the stack, the NX system log (echoed into the log when
        // asked) and the files only tolerated although they could not be loaded.
        std::function<void(int ownOnly)> taskList;
        std::function<void()> stackTrace;
        std::function<void(bool echo)> nxSystemLog;
        std::function<std::vector<std::string>()> toleratedFiles;
        // Whether the master structure's node of that file name (or new
        // file name, case ignored) carries the marker.
        std::function<bool(const std::string& fileName, const std::string& marker)> fileNodeHasMarker;
        // Further actions of the after-line dump by their word (MAGICDUMP, SAVEALL ...).
        std::map<std::string, std::function<void()>> afterLineActions;
    };

    // The table to fill; a fresh Table holds the defaults.
    static Table& Installed();

    // Calls through the table, shaped like the driver's own.
    static void Output(const std::string& text, const std::string& detail = "", int type = ORV_OUT_INFO, int target = 1,
                       int frame = 0, int force = 0, int stamp = 0);
    static void Print(const std::string& text, const std::string& detail = "", int type = ORV_OUT_INFO, int target = 1,
                      int frame = 0, int force = 0, int stamp = 0);
    static void Line(int type, const std::string& text, const std::string& detail = "", int target = 1, int force = 0);
    static void PrintSevereWarning(const std::string& text, const std::string& detail = "", int type = 0,
                                   int target = 1, int frame = 0, int force = 0, int stamp = 0);
    static void PrintMinorWarning(const std::string& text, const std::string& detail = "", int type = 0, int target = 1,
                                  int frame = 0, int force = 0, int stamp = 0);
    static void PrintInfoForced(const std::string& text, const std::string& detail = "");
    static void DebugOutput(const std::string& context, const std::string& text, const std::string& detail = "",
                            int type = 0, int target = 1, int frame = 0, int force = 0, int stamp = 0);
    // Text for the log file as it stands; LogFileLine and TraceLine end the line.
    static void FileLogText(const std::string& text);
    static void LogFileLine(const std::string& text);
    static void TraceLine(const std::string& text);
    static void Abort(const std::string& reason, int flag = 1);
    static void AbortWithCode(int code, const std::string& reason, int flag = 1);
    // The internal-error text of a function, named after the file's last component.
    static std::string InternalError(const char* function, int line, const char* file, const std::string& detail);

    static std::string OptionText(const std::string& name);
    static bool OptionIsSet(const std::string& name);
    // The value of an option whose text is a whole number, or the fallback.
    static int OptionInt(const std::string& name, int fallback = 0);
    // "1", "Yes", "true", "On" in their usual spellings.
    static bool OptionBool(const std::string& name);
    static bool SetOption(const std::string& name, const std::string& value);
    static void ReplaceOptionValues(const std::string& text, const std::string& replacement);
    // Whether the test switch of the base settings holds the word; it is
    // read once, until the cache is reset.
    static bool TestSwitchIsSetTo(std::string_view word);
    static void ResetTestSwitchCache();
    // The default of an option in the option table, in the accessor's spelling.
    static std::string DefaultOptionText(const std::string& name);

    // The working folder, with a trailing delimiter when asked; empty while unset.
    static std::string GetWorkingDir(int trailingDelimiter = 0);
    static int GetCustMode();
    static bool IsForwardActive();
    static bool IsReverseActive();
    static bool IsAtHome();
    static int64_t GetMaxMemoryUsage();
    static void SetMaxMemoryUsage(int64_t kilobytes);

    static void TaskList(int ownOnly);
    static void StackTrace();
    static void NXSystemLog(bool echo);
    static std::vector<std::string> ToleratedFiles();
    static bool FileNodeHasMarker(const std::string& fileName, const std::string& marker);
    // False when no action of that word is installed.
    static bool RunAfterLineAction(const std::string& word);

    static bool IsTrueText(const std::string& value);
};
