/*
 * Produces the log output of the wrapper and keeps the settings and callbacks around it. The
 * level-based log functions decide whether a line is wanted, and ORVNXSysUtils_WriteLogLine then
 * counts it, adds stamps and passes it on to standard output, the log file, a caller's stream and
 * NX's system log. Targets, level, indent, test switches and callbacks share one state object,
 * returned by ORVNXSysUtils_LogState. ORVNXSysUtils_Abort logs a last error and ends the process,
 * unless a callback takes over.
 */
#include "nxwrapper/ORVNXSysUtils.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>
#include <string_view>

#include "nxsim/uf.h"
#include "nxwrapper/ORVNXError.h"
#include "nxwrapper/ORVNXSetup.h"
#include "nxwrapper/ORVNXSysUtilsEnv.h"
#include "nxwrapper/ORVNXSysUtilsFiles.h"
#include "nxwrapper/ORVNXSysUtilsState.h"
#include "nxwrapper/ORVNXSysUtilsStrings.h"

namespace
{

ORVNXSysUtilsLogState& LogState()
{
    return ORVNXSysUtils_LogState();
}

// Twelve characters, the same width as "@@ INFO    :", so a suffix starts in the column of the
// message above it.
const char* const kContinuationPrefix = "@@          ";

// The printed words differ from the function names: LogError prints "WARNING!" with an exclamation
// mark, LogTrace prints "DEBUG" and LogTrack prints "TRACE". Searches in a log must use the
// printed words.
const char* PrefixOfKind(int kind)
{
    switch (kind)
    {
    case ORVNX_LOG_ERROR: return "@@ WARNING!:";
    case ORVNX_LOG_WARNING: return "@@ WARNING :";
    case ORVNX_LOG_INFO: return "@@ INFO    :";
    case ORVNX_LOG_DEBUG: return "@@ DEBUG   :";
    case ORVNX_LOG_TRACK: return "@@ TRACE   :";
    case ORVNX_LOG_PLAIN: return "@@";
    default: return "@@ ???     :";
    }
}

// Whether lines go into NX's system log too (environment, read once).
bool SysLogWanted()
{
    // The mode is -1 until the environment has been read, then 0 for off, 1 for on and 2 for on
    // with a stack trace. The second variable is enough by itself. The UF state is not stored but
    // asked on each call, because UF may be initialised after the first line was logged.
    ORVNXSysUtilsLogState& s = LogState();
    if (s.sysLogMode == -1)
    {
        s.sysLogMode = ORVNXSysUtils_GetEnv("AddIntegratedSyslogDump").empty() ? 0 : 1;
        if (!ORVNXSysUtils_GetEnv("AddIntegratedSyslogDumpWithStackTrace").empty())
        {
            s.sysLogMode = 2;
        }
    }
    return s.sysLogMode != 0 && ORVNXSetup::IsUFInitialized() != 0;
}

// One log line (two with a suffix) made from its pieces: the line's text is
// "head indent body", the line of a suffix "@@" and blanks, indent, suffix.
struct LogLine
{
    // The views own no text. The message, the suffix and the indent they point to must stay
    // unchanged until the line has been written.
    std::string_view head;
    std::string_view indent;
    std::string_view body;
};

// Appends the line, framed by what goes in front of it, and its line end.
// Most fronts and indents are empty.
void AppendLine(std::string& to, std::string_view front1, std::string_view front2, const LogLine& line)
{
    // Sized once and copied: an append per piece costs more than the copy.
    const std::string_view pieces[] = {front1, front2, line.head, std::string_view(" "), line.indent, line.body};
    // Starts at 1 for the line end. With empty fronts and no indent, "@@ INFO    :" and "Hello"
    // give 1 + 12 + 1 + 5 = 19 bytes.
    std::size_t size = 1;
    for (std::string_view piece : pieces)
    {
        size += piece.size();
    }
    // The old length is where this line begins, so a second line lands behind the first in the
    // same text.
    const std::size_t at = to.size();
    to.resize(at + size);
    char* out = to.data() + at;
    for (std::string_view piece : pieces)
    {
        // An empty view may hold a null pointer, which memcpy must not be given even for zero
        // bytes.
        if (!piece.empty())
        {
            std::memcpy(out, piece.data(), piece.size());
            out += piece.size();
        }
    }
    *out = '\n';
}

// Every target receives the lines of one call in one piece: standard output
// and the file log are flushed once, the log stream is flushed once with
// both lines in it, so a killed run keeps all of them.
void WriteToTargets(const LogLine* lines, int count, const std::string& timeStamp, const std::string& countPrefix)
{
    ORVNXSysUtilsLogState& s = LogState();
    // Kept for the process: a log line makes no allocation once it has room.
    // Never destroyed: objects that end after it may still write lines at exit.
    static std::string& text = *new std::string;
    text.clear();
    for (int i = 0; i < count; ++i)
    {
        // The targets differ in what goes in front: the console gets time stamp and console
        // prefix, the file gets count and time stamp, and the stream gets count, time stamp and
        // stream prefix.
        AppendLine(text, timeStamp, s.consolePrefix, lines[i]);
    }
    std::fwrite(text.data(), 1, text.size(), stdout);
    if (s.logFile != nullptr)
    {
        text.clear();
        for (int i = 0; i < count; ++i)
        {
            AppendLine(text, countPrefix, timeStamp, lines[i]);
        }
        std::fwrite(text.data(), 1, text.size(), s.logFile);
    }
    if (s.stream != nullptr)
    {
        // The unformatted write() below takes no notice of a field width, so a stream that has one
        // set must go through the << operators.
        if (s.stream->width() != 0)
        {
            // A field width left on the stream pads the first piece of each line.
            for (int i = 0; i < count; ++i)
            {
                *s.stream << countPrefix << timeStamp << s.streamPrefix << lines[i].head << " " << lines[i].indent
                          << lines[i].body << std::endl;
            }
        }
        else
        {
            text.clear();
            for (int i = 0; i < count; ++i)
            {
                // AppendLine takes only two front pieces, so the third one, the count, is added
                // beforehand.
                text.append(countPrefix);
                AppendLine(text, timeStamp, s.streamPrefix, lines[i]);
            }
            s.stream->write(text.data(), static_cast<std::streamsize>(text.size()));
            s.stream->flush();
        }
    }
    if (SysLogWanted())
    {
        for (int i = 0; i < count; ++i)
        {
            // No line end is passed, because ORVNXSysUtils_SysLogDump adds its own.
            ORVNXSysUtils_SysLogDump(countPrefix + timeStamp + std::string(lines[i].head) + " " +
                                     std::string(lines[i].indent) + std::string(lines[i].body));
        }
    }
    // A long dump once must not hold its room for the rest of the run.
    if (text.capacity() > 64 * 1024)
    {
        // Swapping with an empty temporary gives the memory back, whereas clear() would normally
        // keep it.
        std::string().swap(text);
    }
}

// "[" + context + "] " padded on the right to width; empty context gives nothing.
std::string FramedContext(const std::string& context, int width)
{
    if (context.empty())
    {
        return "";
    }
    return ORVNXSysUtils_PadString("[" + context + "] ", width, 0, " ");
}

} // namespace

// The stream is not owned, so it must outlive its use here or be replaced first; null switches
// this target off. A null prefix keeps the former one, while an empty text removes it.
void ORVNXSysUtils_SetLogStream(std::ostream* stream, const char* streamPrefix, const char* consolePrefix)
{
    ORVNXSysUtilsLogState& s = LogState();
    s.stream = stream;
    if (streamPrefix != nullptr)
    {
        s.streamPrefix = streamPrefix;
    }
    if (consolePrefix != nullptr)
    {
        s.consolePrefix = consolePrefix;
    }
}

void ORVNXSysUtils_SetLogLevel(int level)
{
    LogState().level = level;
}

// Each name sets the lowest level at which that kind is written. "Info" gives 4: LogInfo tests 4 >
// 3 and writes, LogTrace tests 4 > 4 and stays silent. The names are matched exactly, so "info"
// counts as unknown.
void ORVNXSysUtils_SetLogLevel(const char* levelName)
{
    std::string name = levelName != nullptr ? levelName : "";
    if (name == "Trace")
    {
        LogState().level = 5;
    }
    else if (name == "Info")
    {
        LogState().level = 4;
    }
    else if (name == "Warning")
    {
        LogState().level = 3;
    }
    else if (name == "Error")
    {
        LogState().level = 2;
    }
    else
    {
        // Logged before the level changes, so the old level decides whether this warning is seen.
        ORVNXSysUtils_LogWarning("Internal error in ORVNXSysUtils_SetLogLevel, default to >Info< level ");
        LogState().level = 4;
    }
}

int ORVNXSysUtils_GetLogLevel()
{
    return LogState().level;
}

void ORVNXSysUtils_SetLogFile(const std::string& fileName)
{
    if (ORVNXSysUtils_GetFileTrace() != 0)
    {
        ORVNXSysUtils_LogTrace("SetLogFile", "Opening logfile " + fileName);
    }
    // The new file is opened before the old one is closed, so when opening fails, logging goes on
    // in the current file.
    FILE* file = ORVNXSysUtils_OpenFileForWriting(fileName);
    if (file == nullptr)
    {
        ORVNXSysUtils_LogWarning("Cannot open logfile " + fileName);
        return;
    }
    // A second log file replaces the first; its handle is closed, not lost.
    ORVNXSysUtils_CloseLogFile();
    LogState().logFile = file;
    LogState().logFileName = fileName;
}

void ORVNXSysUtils_AddTimeStamps()
{
    LogState().timeStamps = 1;
}
// The counter is not limited to warnings: ORVNXSysUtils_WriteLogLine raises it once per call for
// every kind of line, and a suffix line is not counted separately.
void ORVNXSysUtils_SetConsoleWarningCount(int count)
{
    LogState().lineCounter = count;
}
int ORVNXSysUtils_GetConsoleWarningCount()
{
    return LogState().lineCounter;
}
int ORVNXSysUtils_CountConsoleLine()
{
    return ++LogState().lineCounter;
}
// Returns 1 once ORVNXSysUtils_LogError has been called, even if the level kept the message out of
// the log.
int ORVNXSysUtils_ErrorOccurred()
{
    return LogState().errorFlag;
}
int ORVNXSysUtils_WarningOccurred()
{
    return LogState().warningFlag;
}

void ORVNXSysUtils_SysLogDump(const std::string& text)
{
    // Tested here too, since this function can be called directly and not only from
    // WriteToTargets.
    if (!SysLogWanted())
    {
        return;
    }
    std::string line = "[EMBEDDED BY NXOPEN APP]   " + text + "\n";
    UF_print_syslog(line.c_str(), LogState().sysLogMode == 2);
}

void ORVNXSysUtils_InitGenericTestSwitch(const char* text)
{
    LogState().testSwitch = text != nullptr ? text : "";
}
void ORVNXSysUtils_SetImAtHome(int atHome)
{
    LogState().atHome = atHome;
}

void ORVNXSysUtils_GetLastNXErrorMessageC(char* buffer, std::size_t bufferSize)
{
    if (buffer == nullptr || bufferSize == 0)
    {
        return;
    }
    std::string message = ORVNXError::GetLastNXErrorMessage();
    if (message.size() + 1 > bufferSize)
    {
        ORVNXSysUtils_LogInternalError("ORVNXSysUtils_GetLastNXErrorMessageC", __LINE__, __FILE__,
                                       "buffer of " + ORVNXSysUtils_SizeToString(bufferSize) +
                                           " bytes too small for the last NX error message, cut");
        // Leaves room for the zero that the copy below includes. A message of 300 characters for a
        // buffer of 256 bytes is cut to 255, and 256 bytes are copied.
        message.resize(bufferSize - 1);
    }
    std::memcpy(buffer, message.c_str(), message.size() + 1);
}

void ORVNXSysUtils_SetFileExists(ORVNXFileExistsCallback callback)
{
    LogState().fileExists = callback;
}
void ORVNXSysUtils_SetFileIsDirectory(ORVNXFileIsDirectoryCallback callback)
{
    LogState().fileIsDirectory = callback;
}
void ORVNXSysUtils_SetFileSize(ORVNXFileSizeCallback callback)
{
    LogState().fileSize = callback;
}
// This and the setters below each hold one callback. A new one replaces the former, and null
// switches it off, as the code that calls them tests for null.
void ORVNXSysUtils_SetFilesChanged(ORVNXFilesChangedCallback callback)
{
    LogState().filesChanged = callback;
}
// The two belong together: before is asked by ORVNXSysUtils_FileCallFails, where a nonzero answer
// makes the file call count as failed, and done is called by ORVNXSysUtils_FileCallDone.
void ORVNXSysUtils_SetFileCall(ORVNXFileCallCallback before, ORVNXFileCallDoneCallback done)
{
    LogState().fileCall = before;
    LogState().fileCallDone = done;
}
void ORVNXSysUtils_SetDeltaWriteTachometerFile(ORVNXTachometerCallback callback)
{
    LogState().tachometer = callback;
}
void ORVNXSysUtils_SetAfterDumpCallbackMethod(ORVNXAfterDumpCallback callback)
{
    LogState().afterDump = callback;
}
void ORVNXSysUtils_SetStatsCallbackMethod(ORVNXStatsCallback callback)
{
    LogState().stats = callback;
}
void ORVNXSysUtils_SetAbortCallbackMethod(ORVNXAbortCallback callback)
{
    LogState().abort = callback;
}
void ORVNXSysUtils_SetErrorMsgCallbackMethod(ORVNXErrorMsgCallback callback)
{
    LogState().errorMsg = callback;
}
void ORVNXSysUtils_SetMonitorCallbackEnter(ORVNXMonitorCallback callback)
{
    LogState().monitorEnter = callback;
}
void ORVNXSysUtils_SetMonitorCallbackExit(ORVNXMonitorCallback callback)
{
    LogState().monitorExit = callback;
}

ORVNXFileExistsCallback ORVNXSysUtils_GetFileExistsCallback()
{
    return LogState().fileExists;
}
ORVNXFileIsDirectoryCallback ORVNXSysUtils_GetFileIsDirectoryCallback()
{
    return LogState().fileIsDirectory;
}
ORVNXFileSizeCallback ORVNXSysUtils_GetFileSizeCallback()
{
    return LogState().fileSize;
}

// An entry point the library exports for NX's loader; it has nothing to do.
extern "C" int NXTEST_main(int /*argc*/, char** /*argv*/)
{
    return 0;
}

// The level only decides about the written line. The callback and the error flag come into play at
// any level, so a silent log does not hide that an error occurred. A callback that logs an error
// itself would be called again and needs its own stop.
void ORVNXSysUtils_LogError(const std::string& message, const std::string& suffix)
{
    ORVNXSysUtilsLogState& s = LogState();
    if (s.level > 1)
    {
        ORVNXSysUtils_WriteLogLine(ORVNX_LOG_ERROR, message, suffix);
    }
    if (s.errorMsg != nullptr)
    {
        s.errorMsg(message.c_str(), suffix.c_str());
    }
    s.errorFlag = 1;
}

void ORVNXSysUtils_LogWarning(const std::string& message, const std::string& suffix)
{
    if (LogState().level > 2)
    {
        ORVNXSysUtils_WriteLogLine(ORVNX_LOG_WARNING, message, suffix);
    }
    LogState().warningFlag = 1;
}

void ORVNXSysUtils_LogInfo(const std::string& message, const std::string& suffix)
{
    if (LogState().level > 3)
    {
        ORVNXSysUtils_WriteLogLine(ORVNX_LOG_INFO, message, suffix);
    }
}

// There is no level test, so these lines appear even when the level suppresses errors.
void ORVNXSysUtils_LogInfoAlways(const std::string& message, const std::string& suffix)
{
    ORVNXSysUtils_WriteLogLine(ORVNX_LOG_INFO, message, suffix);
}

void ORVNXSysUtils_LogPlain(const std::string& message, const std::string& suffix)
{
    if (LogState().level > 3)
    {
        ORVNXSysUtils_WriteLogLine(ORVNX_LOG_PLAIN, message, suffix);
    }
}

// The framed context is padded to 45 characters so that messages line up. With an empty context
// the message starts right after the prefix and indent.
void ORVNXSysUtils_LogTrace(const std::string& context, const std::string& message, const std::string& suffix)
{
    if (LogState().level > 4)
    {
        ORVNXSysUtils_WriteLogLine(ORVNX_LOG_DEBUG, FramedContext(context, 45) + message, suffix);
    }
}

// Written at any level, unlike ORVNXSysUtils_LogTrace, and with the context behind the message
// instead of in front of it.
void ORVNXSysUtils_LogTrack(const std::string& context, const std::string& message, const std::string& suffix)
{
    ORVNXSysUtils_WriteLogLine(ORVNX_LOG_TRACK, message + "    " + FramedContext(context, 40), suffix);
}

void ORVNXSysUtils_LogSeparator()
{
    ORVNXSysUtils_LogPlain(std::string(77, '-'));
}

void ORVNXSysUtils_WriteLogLine(int kind, const std::string& message, const std::string& suffix)
{
    ORVNXSysUtilsLogState& s = LogState();
    // Raised before the count prefix is built, so after the counter was set to 0 the next line
    // carries [1].
    ++s.lineCounter;
    std::string timeStamp = s.timeStamps != 0 ? "|" + ORVNXSysUtils_GetTime(1) + "| " : "";
    std::string countPrefix =
        ORVNXSysUtils_HasTestSwitch("DumpConsoleWarningCount") != 0 ? "[" + std::to_string(s.lineCounter) + "] " : "";
    const LogLine lines[2] = {{PrefixOfKind(kind), s.indent, message}, {kContinuationPrefix, s.indent, suffix}};
    // An empty suffix leaves the second entry unused, so no bare continuation line is written.
    WriteToTargets(lines, suffix.empty() ? 1 : 2, timeStamp, countPrefix);
    // The callbacks run after the line has gone to its targets. One that logs comes back into this
    // function and is called again, so it must guard against endless nesting.
    if (s.afterDump != nullptr)
    {
        s.afterDump(s.lineCounter);
    }
    if (s.tachometer != nullptr)
    {
        s.tachometer();
    }
    // Standard output is buffered and was only filled so far; this flush also covers what the
    // callbacks printed with C output functions.
    std::fflush(stdout);
}

void ORVNXSysUtils_IncreaseIndent(int n)
{
    if (n > 0)
    {
        LogState().indent.append(static_cast<std::size_t>(n), ' ');
    }
}

void ORVNXSysUtils_DecreaseIndent(int n)
{
    std::string& indent = LogState().indent;
    // A negative number would become a huge one in the casts below.
    if (n < 0)
    {
        return;
    }
    // Taking away more than there is leaves no indent: 4 blanks minus 6 gives 0, where the
    // unsigned subtraction would wrap around.
    if (indent.size() < static_cast<std::size_t>(n))
    {
        indent.clear();
    }
    else
    {
        indent.resize(indent.size() - static_cast<std::size_t>(n));
    }
}

void ORVNXSysUtils_Abort(const std::string& message, int returnCode)
{
    ORVNXSysUtilsLogState& s = LogState();
    // With a callback installed this function returns, and nothing is logged or closed here.
    // Callers therefore need a sensible path after the call, as the process may go on.
    if (s.abort != nullptr)
    {
        s.abort(message.c_str(), returnCode);
        return;
    }
    std::string text = "It is [" + ORVNXSysUtils_GetTime(1) + "]; Exiting (with rc=" + std::to_string(returnCode) +
                       ") due to the following fact :\n@@\n@@ " + message + "\n@@";
    ORVNXSysUtils_LogError(text);
    // Closed only after the error was logged, so that the reason for the exit still reaches the
    // file.
    ORVNXSysUtils_CloseLogFile();
    std::fflush(stdout);
    std::exit(ORVNXSysUtils_ExitStatusOfReturnCode(returnCode));
}

std::string ORVNXSysUtils_GetGenericTestSwitch()
{
    return LogState().testSwitch;
}

// A plain substring search: with "DumpOODParts" in the text, asking for "Dump" also gives 1. New
// switch names should therefore not be contained in others. An empty name gives 1 as well.
int ORVNXSysUtils_HasTestSwitch(std::string_view name)
{
    // Most names asked are longer than the whole text: no search for them.
    const std::string& text = LogState().testSwitch;
    if (name.size() > text.size())
        return 0;
    return std::string_view(text).find(name) != std::string_view::npos ? 1 : 0;
}

int ORVNXSysUtils_GetImAtHome()
{
    return LogState().atHome;
}

void ORVNXSysUtils_ReportStats(const std::string& text, int code)
{
    if (LogState().stats != nullptr)
    {
        LogState().stats(text.c_str(), code);
    }
}

void ORVNXSysUtils_FilesChanged(int writtenFd)
{
    if (LogState().filesChanged != nullptr)
    {
        LogState().filesChanged(writtenFd);
    }
}

bool ORVNXSysUtils_FileCallFails(const char* call)
{
    // Without a callback the answer is false, so file calls go ahead normally.
    return LogState().fileCall != nullptr && LogState().fileCall(call) != 0;
}

void ORVNXSysUtils_FileCallDone()
{
    if (LogState().fileCallDone != nullptr)
        LogState().fileCallDone();
}

void ORVNXSysUtils_MonitorEnter(const char* name, int line, const char* file)
{
    if (LogState().monitorEnter != nullptr)
    {
        LogState().monitorEnter(name, line, file);
    }
}

void ORVNXSysUtils_MonitorExit(const char* name, int line, const char* file)
{
    if (LogState().monitorExit != nullptr)
    {
        LogState().monitorExit(name, line, file);
    }
}

std::string ORVNXSysUtils_GetLogFile()
{
    return LogState().logFileName;
}

// The null handle makes WriteToTargets skip the file and makes a second call harmless. The name is
// kept, so ORVNXSysUtils_GetLogFile still returns it after closing.
void ORVNXSysUtils_CloseLogFile()
{
    ORVNXSysUtilsLogState& s = LogState();
    if (s.logFile != nullptr)
    {
        ORVNXSysUtils_CloseFile(s.logFile);
        s.logFile = nullptr;
    }
}

std::string ORVNXSysUtils_GetReturnCodeName(int returnCode)
{
    switch (returnCode)
    {
    case ORVNX_RC_OK: return "RC_OK";
    case ORVNX_RC_INTERNAL_ERROR: return "RC_INTERNAL_ERROR";
    case ORVNX_RC_NOK: return "RC_NOK";
    default: return "<unknown rc>";
    }
}

// Directories are cut from the file name at the last slash of either kind, so "src/nx/a.cpp" is
// shown as "a.cpp". A null file gives an empty name.
std::string ORVNXSysUtils_InternalErrorText(const std::string& context, int line, const char* file,
                                            const std::string& text)
{
    std::string fileName = file != nullptr ? file : "";
    std::size_t slash = fileName.find_last_of("/\\");
    if (slash != std::string::npos)
    {
        fileName = fileName.substr(slash + 1);
    }
    return "Internal error in " + context + ", line " + std::to_string(line) + " of file >" + fileName + "< --- " +
           text;
}

void ORVNXSysUtils_LogInternalError(const std::string& context, int line, const char* file, const std::string& text)
{
    ORVNXSysUtils_LogError(ORVNXSysUtils_InternalErrorText(context, line, file, text));
}

// Return codes from 256 to 301 survive the trip through the exit status: 256 becomes 156 and 301
// becomes 201. Smaller codes pass unchanged, so a code from 156 to 201 looks the same to the
// parent as one that is 100 higher.
int ORVNXSysUtils_ExitStatusOfReturnCode(int returnCode)
{
    // A POSIX exit status keeps 8 bits; the parent adds the 100 back.
    return (returnCode > 255 ? returnCode - 100 : returnCode) & 0xFF;
}

// Reverses ORVNXSysUtils_ExitStatusOfReturnCode: 156 gives 256, while 155 and 202 stay as they
// are. The two ranges must be changed together.
int ORVNXSysUtils_ReturnCodeOfExitStatus(int exitStatus)
{
    return exitStatus >= 156 && exitStatus <= 201 ? exitStatus + 100 : exitStatus;
}

// The state is created on the first call, so code that logs while other static objects are still
// being set up already finds it ready.
ORVNXSysUtilsLogState& ORVNXSysUtils_LogState()
{
    static ORVNXSysUtilsLogState state;
    return state;
}
