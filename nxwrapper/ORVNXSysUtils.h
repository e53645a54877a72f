#pragma once
// Logging, fatal stop, test switches and callbacks of the wrapper library.
// The program passes its log stream, switches and callbacks in through these
// functions; the line counter and the error/warning flags are shared with the
// program's own console printers.

#include <cstddef>
#include <cstdint>
#include <ostream>
#include <string>
#include <string_view>

// Status results of the wrapper's methods.
enum ORVNX_RETURN_CODE
{
    ORVNX_RC_OK = 0,
    ORVNX_RC_INTERNAL_ERROR = 210,
    ORVNX_RC_NOK = 4711
};

// Line kinds of ORVNXSysUtils_WriteLogLine.
enum ORVNX_LOG_KIND
{
    ORVNX_LOG_PLAIN = 0,
    ORVNX_LOG_ERROR = 2,
    ORVNX_LOG_WARNING = 3,
    ORVNX_LOG_INFO = 4,
    ORVNX_LOG_DEBUG = 5,
    ORVNX_LOG_TRACK = 6
};

typedef int (*ORVNXFileExistsCallback)(const char* path);
typedef int (*ORVNXFileIsDirectoryCallback)(const char* path);
typedef std::uint64_t (*ORVNXFileSizeCallback)(const char* path);
// Files changed under the program's eyes; writtenFd: a descriptor held open
// for writing from now on, or -1.
typedef void (*ORVNXFilesChangedCallback)(int writtenFd);
typedef void (*ORVNXTachometerCallback)();
typedef void (*ORVNXAfterDumpCallback)(int lineCount);
typedef void (*ORVNXStatsCallback)(const char* text, int code);
typedef void (*ORVNXAbortCallback)(const char* message, int returnCode);
typedef void (*ORVNXErrorMsgCallback)(const char* message, const char* suffix);
typedef void (*ORVNXMonitorCallback)(const char* name, int line, const char* file);
// A file call of the library is about to be made: nonzero when it is to fail
// instead (errno set). Done: the call announced last has done its work.
typedef int (*ORVNXFileCallCallback)(const char* call);
typedef void (*ORVNXFileCallDoneCallback)();

// ---- exported to the program ----
void ORVNXSysUtils_SetLogStream(std::ostream* stream, const char* streamPrefix, const char* consolePrefix);
void ORVNXSysUtils_SetLogLevel(int level);
void ORVNXSysUtils_SetLogLevel(const char* levelName);
int ORVNXSysUtils_GetLogLevel();
void ORVNXSysUtils_SetLogFile(const std::string& fileName);
void ORVNXSysUtils_AddTimeStamps();
void ORVNXSysUtils_SetConsoleWarningCount(int count);
int ORVNXSysUtils_GetConsoleWarningCount();
// Counts one more line of the program's own and returns its number.
int ORVNXSysUtils_CountConsoleLine();
int ORVNXSysUtils_ErrorOccurred();
int ORVNXSysUtils_WarningOccurred();
void ORVNXSysUtils_SysLogDump(const std::string& text);
void ORVNXSysUtils_InitGenericTestSwitch(const char* text);
void ORVNXSysUtils_SetImAtHome(int atHome);
// Copies the last NX error message with its terminating zero when it fits into
// bufferSize bytes; a message that does not fit is cut and an error line written.
void ORVNXSysUtils_GetLastNXErrorMessageC(char* buffer, std::size_t bufferSize);

void ORVNXSysUtils_SetFileExists(ORVNXFileExistsCallback callback);
void ORVNXSysUtils_SetFileIsDirectory(ORVNXFileIsDirectoryCallback callback);
void ORVNXSysUtils_SetFileSize(ORVNXFileSizeCallback callback);
void ORVNXSysUtils_SetFilesChanged(ORVNXFilesChangedCallback callback);
void ORVNXSysUtils_SetDeltaWriteTachometerFile(ORVNXTachometerCallback callback);
void ORVNXSysUtils_SetAfterDumpCallbackMethod(ORVNXAfterDumpCallback callback);
void ORVNXSysUtils_SetStatsCallbackMethod(ORVNXStatsCallback callback);
void ORVNXSysUtils_SetAbortCallbackMethod(ORVNXAbortCallback callback);
void ORVNXSysUtils_SetErrorMsgCallbackMethod(ORVNXErrorMsgCallback callback);
void ORVNXSysUtils_SetMonitorCallbackEnter(ORVNXMonitorCallback callback);
void ORVNXSysUtils_SetMonitorCallbackExit(ORVNXMonitorCallback callback);
void ORVNXSysUtils_SetFileCall(ORVNXFileCallCallback before, ORVNXFileCallDoneCallback done);

extern "C" int NXTEST_main(int argc, char** argv);

// ---- used inside the library ----
void ORVNXSysUtils_LogError(const std::string& message, const std::string& suffix = "");
void ORVNXSysUtils_LogWarning(const std::string& message, const std::string& suffix = "");
void ORVNXSysUtils_LogInfo(const std::string& message, const std::string& suffix = "");
void ORVNXSysUtils_LogInfoAlways(const std::string& message, const std::string& suffix = "");
void ORVNXSysUtils_LogPlain(const std::string& message, const std::string& suffix = "");
void ORVNXSysUtils_LogTrace(const std::string& context, const std::string& message, const std::string& suffix = "");
void ORVNXSysUtils_LogTrack(const std::string& context, const std::string& message, const std::string& suffix = "");
void ORVNXSysUtils_LogSeparator();
void ORVNXSysUtils_WriteLogLine(int kind, const std::string& message, const std::string& suffix);
void ORVNXSysUtils_IncreaseIndent(int n);
void ORVNXSysUtils_DecreaseIndent(int n);
void ORVNXSysUtils_Abort(const std::string& message, int returnCode);
std::string ORVNXSysUtils_GetGenericTestSwitch();
// True when the switch name occurs in the generic test-switch text (case counts).
int ORVNXSysUtils_HasTestSwitch(std::string_view name);
int ORVNXSysUtils_GetImAtHome();
void ORVNXSysUtils_ReportStats(const std::string& text, int code);
// Tells the program that the library or NX wrote, replaced or removed files.
void ORVNXSysUtils_FilesChanged(int writtenFd = -1);
// Before and after each file call the library makes (see ORVNXFileCallCallback).
bool ORVNXSysUtils_FileCallFails(const char* call);
void ORVNXSysUtils_FileCallDone();
void ORVNXSysUtils_MonitorEnter(const char* name, int line, const char* file);
void ORVNXSysUtils_MonitorExit(const char* name, int line, const char* file);
std::string ORVNXSysUtils_GetLogFile();
void ORVNXSysUtils_CloseLogFile();
std::string ORVNXSysUtils_GetReturnCodeName(int returnCode);
// "Internal error in <context>, line <line> of file ><file>< --- <text>", the one
// form of the library's internal errors; file is the caller's __FILE__ and
// is named without its folders.
std::string ORVNXSysUtils_InternalErrorText(const std::string& context, int line, const char* file,
                                            const std::string& text);
// Writes that text as an error line.
void ORVNXSysUtils_LogInternalError(const std::string& context, int line, const char* file, const std::string& text);
// The process exit status for a return code: codes above 255 leave as code - 100.
// Both deliverables leave the process through this one mapping.
int ORVNXSysUtils_ExitStatusOfReturnCode(int returnCode);
// Its inverse, for a parent judging a child: 156..201 are the codes 256..301.
int ORVNXSysUtils_ReturnCodeOfExitStatus(int exitStatus);
