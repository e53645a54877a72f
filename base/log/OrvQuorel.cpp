#include "base/log/OrvQuorel.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdio_ext.h>
#include <ctime>
#include <fstream>
#include <initializer_list>
#include <set>
#include <sstream>
#include <string_view>
#include <utility>

#include "base/strings/OrvBaseSettings.h"
#include "base/strings/OrvError.h"
#include "base/log/OrvLog.h"
#include "base/log/OrvLogContext.h"
#include "base/strings/OrvOptionGeneration.h"
#include "base/system/OrvTime.h"
#include "base/log/OrvMeasuredTaskMgr.h"
#include "base/log/OrvProcessorInfo.h"
#include "base/log/OrvSubProcInfoFile.h"
#include "base/strings/OrvStringTools.h"
#include "base/system/OrvFilePort.h"
#include "base/system/OrvFileTools.h"
#include "base/system/OrvFolderTools.h"
#include "base/system/OrvSystemTools.h"
#include "nxwrapper/ORVNXSession.h"
#include "nxwrapper/ORVNXSetup.h"

namespace
{
const char* const kContinuationMarker = "\n@@           ";
const char* const kContinuationPrefix = "@@           ";
const char* const kErrorTag = "<ERROR         >";
const char* const kOmitInDiff = "[OMIT-IN-DIFF]";
constexpr size_t kKeptLineRoom = 64 * 1024;

using WriterState = OrvQuorel::WriterState;

void ReadLevels(WriterState& w)
{
    const OrvBaseSettings& settings = OrvBaseSettings::Current();
    w.strict = settings.strictVerbosity;
    const std::string& v = settings.verbosity;
    w.showsErrors = v == "Trace" || v == "Info" || v == "Warning" || v == "Error";
    w.showsWarnings = v == "Trace" || v == "Info" || v == "Warning";
    w.showsInfo = v == "Trace" || v == "Info";
    w.showsDebug = v == "Trace";
    w.levelsRead = true;
}

// The prefixes, the line-number switch being read; the file prefix shows
// the number of the line at which it is read.
void ReadPrefixes(WriterState& w, int lineNumber)
{
    const OrvBaseSettings& settings = OrvBaseSettings::Current();
    w.consolePrefix = settings.consoleLogPrefix;
    if (!w.consolePrefix.empty())
        w.consolePrefix += " ";
    w.filePrefix = settings.fileLogPrefix;
    if (w.lineNumberSwitch == 1)
        w.filePrefix = "[" + std::to_string(lineNumber) + "]" + w.filePrefix;
    if (!w.filePrefix.empty())
        w.filePrefix += " ";
    w.delta = settings.consoleLogDelta;
    w.prefixesRead = true;
}

bool DebugToConsole(WriterState& w)
{
    const unsigned generation = OrvOptionGeneration::Current();
    if (w.debugSwitchGeneration != generation)
    {
        w.debugToConsole = OrvHooks::TestSwitchIsSetTo("DoDebugConsoleTrace");
        w.debugSwitchGeneration = generation;
    }
    return w.debugToConsole;
}

// The string tools write the steps of a replacement under these switches: a
// detail with nothing to replace still goes through it then.
bool ReplacementTraced()
{
    static unsigned generation = 0;
    static bool known = false;
    static bool traced = false;
    const unsigned current = OrvOptionGeneration::Current();
    if (!known || generation != current)
    {
        // Settled first: a line written while the switches are asked comes back here.
        generation = current;
        known = true;
        traced = false;
        traced = OrvHooks::TestSwitchIsSetTo("OrvStringTools") || OrvHooks::TestSwitchIsSetTo("ORVTOOLSDEBUG");
    }
    return traced;
}

// Constant-initialised: ready before any static initialiser writes a line,
// and asked for by every line without a guard.
constinit WriterState gWriter;

WriterState& Writer()
{
    return gWriter;
}

std::string FillUp(const std::string& text, int width, bool front, char fill)
{
    return front ? OrvStringTools::FillUp(text, width, true, fill) : OrvStringTools::FillUp(text, width, false, fill);
}

std::string TimeOfDay()
{
    // Every severe warning is stamped: within one second the text is the
    // same, and making it costs more than the rest of the record.
    static int64_t shownSecond = 0;
    static bool shown = false;
    // Never destroyed: objects that end after it may still write lines at exit.
    static std::string& text = *new std::string;
    const int64_t now = OrvLogContext::Now();
    if (!shown || now != shownSecond)
    {
        text = OrvTime::TimeOfDay(now);
        shownSecond = now;
        shown = true;
    }
    return text;
}

std::string ETimeStamp()
{
    return "[" + TimeOfDay() + "]";
}

std::string Separator79()
{
    return std::string(79, '=');
}

// The hook after every line: nearly every run has no action, and while no
// option has changed since it was read, that is known here.
void AfterLine(const WriterState& w, int lineNumber)
{
    if (!w.inAfterLineDump && !w.afterLineActive && w.afterLineGeneration == OrvOptionGeneration::Current())
        return;
    OrvQuorel::ProcessAfterLineDump(lineNumber);
}

// The line's number; the count is shared with the wrapper library's lines.
int NumberLine(WriterState& w)
{
    const int lineNumber = OrvLogContext::CountLine();
    w.lineNumber = lineNumber;
    return lineNumber;
}

// Whether the line is a heartbeat. Asked for every line, written or not:
// the tick clock is exact enough for a delta of whole seconds.
bool Heartbeat(WriterState& w)
{
    if (w.strict || w.delta <= 0)
        return false;
    const int64_t now = OrvLogContext::NowCoarse();
    int64_t elapsed = now - w.lastHeartbeat;
    if (elapsed < 1)
        elapsed = 1;
    if (elapsed <= w.delta)
        return false;
    w.lastHeartbeat = now;
    ++w.heartbeatCount;
    return true;
}

// A line that no log takes keeps its count, its heartbeat and its hook, and
// nothing of its text is made; standard output has nothing new of it to flush.
void DropLine(const WriterState& w, int lineNumber, int type, int target, int frame, int force, int stamp,
              bool heartbeat)
{
    if (heartbeat && !w.timeStamps && stamp == 0)
        OrvSystemTools::TrackMemoryUsage("<During delta time dump>");
    if (frame == 2)
        return;
    if (frame == 1)
    {
        OrvQuorel::Output("", "", type, target, 2, force, 0);
        OrvQuorel::Output("", "", type, target, 2, force, 0);
    }
    if (heartbeat && w.heartbeatCount % 5 == 0)
        OrvHooks::TaskList(1);
    AfterLine(w, lineNumber);
}

using Pieces = std::initializer_list<std::string_view>;

// One line of a log: the pieces, a line end and a flush; with a second line
// (a message's detail), both lines, each with its line end, and one flush.
void WriteLine(OrvLog* log, Pieces pieces, const Pieces* second = nullptr)
{
    if (log == nullptr)
        return;
    // The line is joined in a buffer kept for the process and goes into the
    // stream in one insertion with one flush: the same bytes reach the file
    // at the same moment as with the pieces one by one. A field width left
    // on the stream would pad the first piece only, and a line written while
    // the buffer is in use must not overwrite it: both keep the pieces.
    // The buffer only grows (its bytes past a line are stale), so a line
    // costs no clearing. Never destroyed: objects that end after it may
    // still write lines at exit.
    static std::string& line = *new std::string;
    static bool inUse = false;
    const std::ostream* stream = log->GetStream();
    if (stream == nullptr)
    {
        // A log without a stream drops every piece: what is left of the line
        // is the state it leaves, at the start of the next line.
        log->WriteFlushed({});
        return;
    }
    if (inUse || stream->width() != 0)
    {
        *log << OrvLogAlways;
        for (std::string_view piece : pieces)
            *log << std::string(piece);
        *log << std::endl << std::flush;
        if (second != nullptr)
            WriteLine(log, *second);
        return;
    }
    // The log indents every line that follows a line end.
    const std::string_view indentation = second != nullptr ? log->GetIndentation() : std::string_view();
    std::size_t size = 1 + indentation.size() + (second != nullptr ? 1 : 0);
    for (std::string_view piece : pieces)
        size += piece.size();
    if (second != nullptr)
        for (std::string_view piece : *second)
            size += piece.size();
    if (line.size() < size)
        line.resize(size);
    char* const begin = line.data();
    char* at = begin;
    const auto join = [&at](Pieces from)
    {
        // Most pieces of most lines are empty (no prefix, no indentation).
        for (std::string_view piece : from)
            if (!piece.empty())
            {
                std::memcpy(at, piece.data(), piece.size());
                at += piece.size();
            }
        *at++ = '\n';
    };
    join(pieces);
    if (second != nullptr)
    {
        if (!indentation.empty())
        {
            std::memcpy(at, indentation.data(), indentation.size());
            at += indentation.size();
        }
        join(*second);
    }
    {
        struct Use
        {
            Use() { inUse = true; }
            ~Use() { inUse = false; }
        } use;
        log->WriteFlushed(std::string_view(begin, static_cast<std::size_t>(at - begin)));
    }
    // A long dump once must not hold its room for the rest of the run.
    if (line.size() > kKeptLineRoom)
        std::string().swap(line);
}
} // namespace

// ---------------------------------------------------------------------------
// Construction and driver state
// ---------------------------------------------------------------------------

OrvQuorel::OrvQuorel() = default;
OrvQuorel::~OrvQuorel() = default;

OrvQuorel& OrvQuorel::Instance()
{
    static OrvQuorel instance;
    return instance;
}

OrvQuorel::WriterState& OrvQuorel::WriterOf()
{
    return Writer();
}

int64_t OrvQuorel::GetMaxMemoryUsage()
{
    if (!OrvHooks::TestSwitchIsSetTo("DoTaskLogging"))
        return -1;
    return Instance().mMaxMemoryUsage;
}

int64_t OrvQuorel::GetMaxSubProcMemoryUsage()
{
    return Instance().mMaxSubProcMemoryUsage;
}

void OrvQuorel::SetMaxSubProcMemoryUsage(int64_t value)
{
    if (!OrvHooks::TestSwitchIsSetTo("DoTaskLogging"))
        return;
    if (value > Instance().mMaxSubProcMemoryUsage)
        Instance().mMaxSubProcMemoryUsage = value;
}

int64_t OrvQuorel::GetCumulatedMemoryUsage()
{
    return GetMaxSubProcMemoryUsage();
}

void OrvQuorel::SetMaxMemoryUsage(int64_t value)
{
    if (!OrvHooks::TestSwitchIsSetTo("DoTaskLogging"))
        return;
    if (value > Instance().mMaxMemoryUsage)
        Instance().mMaxMemoryUsage = value;
}

// ---------------------------------------------------------------------------
// The line writer
// ---------------------------------------------------------------------------

void OrvQuorel::ConsoleOutput(const std::string& text, const std::string& detail, int type, int target, int frame,
                              int force, int stamp)
{
    WriterState& w = Writer();
    const int lineNumber = NumberLine(w);

    if (type == ORV_OUT_SEVERE_WARNING)
        AddSevereWarning(text, detail);

    if (w.lineNumberSwitch < 0)
        w.lineNumberSwitch = OrvHooks::TestSwitchIsSetTo("DumpConsoleWarningCount") ? 1 : 0;
    if (!w.levelsRead)
        ReadLevels(w);
    if (!w.prefixesRead)
        ReadPrefixes(w, lineNumber);

    // Which logs take the line: flags only, no text is made before it is known.
    const bool strict = w.strict;
    bool console = false;
    bool file = strict ? false : target != 0;
    std::string_view typePrefix;
    switch (type)
    {
    case ORV_OUT_ERROR:
    case ORV_OUT_SEVERE_WARNING:
        typePrefix = type == ORV_OUT_ERROR ? "@@ ERROR   : " : "@@ WARNING!: ";
        SetStatus(1);
        console = w.showsErrors;
        if (strict)
            file = w.showsErrors;
        {
            std::string entry(typePrefix);
            entry += text;
            if (!detail.empty())
                entry.append(" - ").append(detail);
            w.errorList.push_back(std::move(entry));
        }
        break;
    case ORV_OUT_WARNING:
    case ORV_OUT_MINOR_WARNING:
        typePrefix = type == ORV_OUT_WARNING ? "@@ WARNING : " : "@@ WARNING.: ";
        if (type == ORV_OUT_WARNING)
            SetStatus(2);
        console = w.showsWarnings;
        if (strict)
            file = w.showsWarnings;
        break;
    case ORV_OUT_INFO:
        typePrefix = "@@ INFO    : ";
        SetStatus(3);
        console = w.showsInfo;
        if (strict)
            file = w.showsInfo;
        break;
    case ORV_OUT_DEBUG:
        typePrefix = "@@ DEBUG   : ";
        SetStatus(4);
        console = DebugToConsole(w);
        file = w.showsDebug;
        break;
    default: break;
    }

    if (target == 2)
        console = false;
    if (target == 3)
        file = false;
    if (force != 0 && !strict)
    {
        console = true;
        file = true;
    }
    const bool compressed = target != 0 && force != 0;

    const bool heartbeat = Heartbeat(w);
    if (heartbeat && type == ORV_OUT_INFO)
        console = true;

    OrvMeasuredTaskMgr::GetInstance()->DeltaWriteTachometerFile();

    if (!console && !file && !compressed)
    {
        DropLine(w, lineNumber, type, target, frame, force, stamp, heartbeat);
        return;
    }

    // Formatting the time costs more than most lines: only when a line shows it.
    std::string linePrefix;
    std::string timeNote;
    std::string workText;
    if (w.timeStamps || stamp != 0 || heartbeat)
    {
        const std::string time = TimeOfDay();
        if (w.timeStamps)
            linePrefix = "|" + time + "| ";
        else if (stamp != 0)
            workText = "[" + time + "] " + text;
        else
        {
            timeNote = "(current time = [" + time + "]) ";
            OrvSystemTools::TrackMemoryUsage("<During delta time dump>");
        }
    }
    const std::string& lineText = stamp != 0 && !w.timeStamps ? workText : text;

    if (frame == 1)
        Output("", "", type, target, 2, force, 0);

    if (frame == 2)
    {
        const std::string separator = "@@ " + std::string(62, '-');
        if (console)
            WriteLine(smpConsoleLog, {linePrefix, w.consolePrefix, separator});
        if (file)
            WriteLine(smpFileLog, {linePrefix, w.filePrefix, separator});
        if (compressed)
            WriteLine(smpCompressedLog, {linePrefix, w.filePrefix, separator});
        return;
    }

    // The detail lines go into each log with its message line, in one write:
    // each log receives the same lines in the same order, and all of them
    // are flushed before the call returns.
    const bool hasDetail = !detail.empty() || !timeNote.empty();
    std::string_view continuationMark;
    std::string_view consoleDetail;
    std::string_view fileDetail;
    std::string consoleMade;
    std::string fileMade;
    if (hasDetail)
    {
        continuationMark = detail.compare(0, 2, "@@") == 0 ? std::string_view() : kContinuationPrefix;
        // Most details are one line: they go in as they are. The replacement
        // runs when it has something to do or its trace is on.
        const bool replace = detail.find(kContinuationMarker) != std::string::npos || ReplacementTraced();
        const auto continued = [&](const std::string& prefix, const std::string& note)
        {
            std::string with = "\n" + linePrefix + prefix;
            with.append(continuationMark).append(w.indentation).append(note);
            return OrvStringTools::ReplaceSubString(detail, kContinuationMarker, with);
        };
        // Made only for a log that takes the line.
        if (console && !detail.empty())
        {
            if (replace)
                consoleMade = continued(w.consolePrefix, std::string());
            consoleDetail = replace ? std::string_view(consoleMade) : std::string_view(detail);
        }
        if (file || compressed)
        {
            if (replace)
                fileMade = continued(w.filePrefix, timeNote);
            fileDetail = replace ? std::string_view(fileMade) : std::string_view(detail);
        }
    }
    if (console)
    {
        const Pieces second{linePrefix, w.consolePrefix, continuationMark, w.indentation, consoleDetail};
        WriteLine(smpConsoleLog, {linePrefix, w.consolePrefix, typePrefix, w.indentation, lineText},
                  hasDetail && !detail.empty() ? &second : nullptr);
    }
    if (file || compressed)
    {
        const Pieces second{linePrefix, w.filePrefix, continuationMark, w.indentation, timeNote, fileDetail};
        const Pieces first{linePrefix, w.filePrefix, typePrefix, w.indentation, lineText};
        if (file)
            WriteLine(smpFileLog, first, hasDetail ? &second : nullptr);
        if (compressed)
            WriteLine(smpCompressedLog, first, hasDetail ? &second : nullptr);
    }

    if (frame == 1)
        Output("", "", type, target, 2, force, 0);

    if (heartbeat && w.heartbeatCount % 5 == 0)
        OrvHooks::TaskList(1);

    AfterLine(w, lineNumber);

    // What others left in standard output's buffer goes out with the line;
    // nearly always there is nothing, and then the flush would only lock.
    if (__fpending(stdout) != 0)
        std::fflush(stdout);
}

void OrvQuorel::Output(const std::string& text, const std::string& detail, int type, int target, int frame, int force,
                       int stamp)
{
    ConsoleOutput(text, detail, type, target, frame, force, stamp);
}

void OrvQuorel::Print(const std::string& text, const std::string& detail, int type, int target, int frame, int force,
                      int stamp)
{
    Output(text, detail, type, target, frame, force, stamp);
}

void OrvQuorel::PrintSevereWarning(const std::string& text, const std::string& detail, int, int target, int frame,
                                   int force, int stamp)
{
    Output(text, detail, ORV_OUT_SEVERE_WARNING, target, frame, force, stamp);
}

void OrvQuorel::PrintMinorWarning(const std::string& text, const std::string& detail, int, int target, int frame,
                                  int force, int stamp)
{
    Output(text, detail, ORV_OUT_MINOR_WARNING, target, frame, force, stamp);
}

void OrvQuorel::PrintError(const std::string& text, const std::string& detail, int, int target, int frame, int force,
                           int stamp)
{
    Output(text, detail, ORV_OUT_ERROR, target, frame, force, stamp);
}

void OrvQuorel::PrintInfoForced(const std::string& text, const std::string& detail)
{
    Output(text, detail, ORV_OUT_INFO, 1, 0, 1, 0);
}

bool OrvQuorel::DebugLineIsWritten(int target, int force)
{
    WriterState& w = Writer();
    if (!w.levelsRead)
        ReadLevels(w);
    if (force != 0 && (target != 0 || !w.strict))
        return true;
    return (w.showsDebug && target != 3) || (target != 2 && DebugToConsole(w));
}

void OrvQuorel::DebugOutput(std::string_view context, std::string_view text, std::string_view detail, int, int target,
                            int frame, int force, int stamp)
{
    if (!DebugLineIsWritten(target, force))
    {
        // Counted and hooked like any line, without its text. Most lines of
        // a run end here: once the settings are read, the line goes straight
        // to what a dropped line does.
        WriterState& w = Writer();
        if (!w.prefixesRead || w.lineNumberSwitch < 0)
        {
            static const std::string none;
            ConsoleOutput(none, none, ORV_OUT_DEBUG, target, frame, force, stamp);
            return;
        }
        // No status call: the status starts at an info line's and only moves
        // to a more severe one or to an abort's, so a debug line never sets it.
        const int lineNumber = NumberLine(w);
        const bool heartbeat = Heartbeat(w);
        OrvMeasuredTaskMgr::GetInstance()->DeltaWriteTachometerFile();
        DropLine(w, lineNumber, ORV_OUT_DEBUG, target, frame, force, stamp, heartbeat);
        return;
    }
    if (context.empty())
    {
        ConsoleOutput(std::string(text), std::string(detail), ORV_OUT_DEBUG, target, frame, force, stamp);
        return;
    }
    std::string head;
    head.reserve(context.size() + 3);
    head.append("[").append(context).append("] ");
    ConsoleOutput(FillUp(head, 45, false, ' ').append(text), std::string(detail), ORV_OUT_DEBUG, target, frame, force,
                  stamp);
}

void OrvQuorel::PrintSeparatorForced()
{
    Output("", "", ORV_OUT_INFO, 1, 2, 1, 0);
}
void OrvQuorel::PrintSeparator()
{
    Output("", "", ORV_OUT_INFO, 1, 2, 0, 0);
}
void OrvQuorel::PrintDebugSeparator()
{
    Output("", "", ORV_OUT_DEBUG, 1, 2, 0, 0);
}
void OrvQuorel::PrintWarningSeparator()
{
    Output("", "", ORV_OUT_WARNING, 1, 2, 0, 0);
}
void OrvQuorel::PrintSevereWarningSeparator()
{
    PrintSevereWarning("", "", 0, 1, 2, 0, 0);
}

void OrvQuorel::IncreaseIndent()
{
    Writer().indentation += "  ";
}

void OrvQuorel::DecreaseIndent()
{
    std::string& indentation = Writer().indentation;
    if (indentation.size() >= 2)
        indentation.erase(indentation.size() - 2);
}

void OrvQuorel::ResetOutputSettings()
{
    WriterState& w = Writer();
    w.levelsRead = false;
    w.prefixesRead = false;
    w.debugSwitchGeneration = 0;
    w.afterLineGeneration = 0;
}

void OrvQuorel::SetAddTimeStamps(bool on)
{
    Writer().timeStamps = on;
}

int OrvQuorel::GetCurrentLineNumber()
{
    return Writer().lineNumber;
}

// ---------------------------------------------------------------------------
// Severe warnings
// ---------------------------------------------------------------------------

void OrvQuorel::AddSevereWarning(const std::string& text, const std::string& detail)
{
    if (Writer().stopFlag != 0)
        return;
    // The replacement writes its steps when the string tools are traced, a
    // text without the marker included.
    const bool traced = ReplacementTraced();
    const auto clean = [traced](const std::string& from)
    {
        return traced || from.find(kOmitInDiff) != std::string::npos
                   ? OrvStringTools::ReplaceSubString(from, kOmitInDiff, "")
                   : from;
    };
    std::string cleanText = clean(text);
    std::string cleanDetail = clean(detail);
    OrvQuorel& self = Instance();
    // One look finds a known record and where a new one goes.
    const std::pair<std::string_view, std::string_view> key{cleanText, cleanDetail};
    const auto place = self.mSevereWarningKeys.lower_bound(key);
    if (place != self.mSevereWarningKeys.end() && *place == key)
        return;
    ++self.mNumSevereWarnings;
    OrvSevereWarning record{ETimeStamp(), std::move(cleanText), std::move(cleanDetail),
                            OrvBaseSettings::Current().consoleLogPrefix};
    // The numbers count up: the new record goes last, which the hint says.
    const auto stored = self.mSevereWarnings.insert_or_assign(
        self.mSevereWarnings.end(), FillUp(std::to_string(self.mNumSevereWarnings), 5, true, '0'), std::move(record));
    self.mSevereWarningKeys.emplace_hint(place, stored->second.mText, stored->second.mDetail);
}

bool OrvQuorel::IsSevereWarningKnown(const std::string& text, const std::string& detail)
{
    return Instance().mSevereWarningKeys.count({text, detail}) != 0;
}

void OrvQuorel::AddSevereWarningRecord(const OrvSevereWarning& record)
{
    if (IsSevereWarningKnown(record.mText, record.mDetail))
        return;
    OrvQuorel& self = Instance();
    ++self.mNumSevereWarnings;
    const auto stored = self.mSevereWarnings.insert_or_assign(
        self.mSevereWarnings.end(), FillUp(std::to_string(self.mNumSevereWarnings), 5, true, '0'), record);
    self.mSevereWarningKeys.emplace(stored->second.mText, stored->second.mDetail);
}

const std::map<std::string, OrvSevereWarning>& OrvQuorel::GetSevereWarnings()
{
    return Instance().mSevereWarnings;
}

const std::vector<std::string>& OrvQuorel::GetErrorList()
{
    return Writer().errorList;
}

// ---------------------------------------------------------------------------
// Abort and error file
// ---------------------------------------------------------------------------

void OrvQuorel::Abort(const std::string& reason, int flag)
{
    WriterState& w = Writer();
    OrvQuorel& self = Instance();
    ++w.abortCount;
    SetStatus(204);
    if (self.mErrorCode == 0)
        self.mErrorCode = 210;

    PrintError(reason, "", 0, 1, 0, 0, 0);

    Print(Separator79(), "", ORV_OUT_INFO, 2, 0, 0, 0);
    Print("All I know about the environment when abort is triggered:", "", ORV_OUT_INFO, 2, 0, 0, 0);
    if (ORVNXSetup::IsUFInitialized() != 0 && flag != 0)
    {
        Print(Separator79(), "", ORV_OUT_INFO, 2, 0, 0, 0);
        OrvHooks::NXSystemLog(true);
        ORVNXSession::Dump(0, 0, 0);
    }
    w.stopFlag = 1;
    Print(Separator79(), "", ORV_OUT_INFO, 2, 0, 0, 0);
    OrvHooks::TaskList(0);
    const std::string workingDir = OrvHooks::GetWorkingDir(0);
    if (!workingDir.empty())
    {
        Print(Separator79(), "", ORV_OUT_INFO, 2, 0, 0, 0);
        OrvFolderTools::DumpDir(workingDir, "*", 0, 1, 0, 0, 0);
    }
    if (OrvHooks::TestSwitchIsSetTo("DSTInAbort"))
    {
        Print(Separator79(), "", ORV_OUT_INFO, 2, 0, 0, 0);
        OrvHooks::StackTrace();
    }
    if (!workingDir.empty())
        OrvSystemTools::CheckSpace(10000000, workingDir, "Continuing work");

    const std::string fileReason = reason.empty() ? "<reason not specified>" : reason;
    std::string consoleReason = fileReason;
    const std::string logFile = OrvBaseSettings::Current().logFile;
    if (!logFile.empty() && OrvFileTools::FileExists(logFile) != 0 &&
        !OrvStringTools::Contains(consoleReason, "Also see the logfile >"))
        consoleReason += "\n@@           \n@@           Also see the logfile >" +
                         OrvSystemTools::GetUniquePath(logFile) + "<\n@@           ";

    const std::string product = OrvProcessorInfo::GetInstance()->GetProductName(0);
    const std::string exiting = "Exiting " + product + " due to the following fact";
    std::string heading = "It is [" + TimeOfDay() + "]; " + exiting;
    const int returnCode = GetReturnCode();
    if (returnCode != 0)
        heading += " [RC = " + std::to_string(returnCode) + "]";
    heading += " : ";

    if (w.abortCount == 1)
    {
        Print(Separator79(), "", ORV_OUT_INFO, 1, 0, 0, 0);
        Output(heading, consoleReason, ORV_OUT_ERROR, 3, 0, 0, 0);
        Output(heading, fileReason, ORV_OUT_ERROR, 2, 0, 0, 0);
        if (OrvBaseSettings::Current().writeErrorFile)
        {
            const std::string content =
                OrvBaseSettings::Current().qlnExport ? reason : product + " ERROR: " + consoleReason;
            WriteErrorFile(GetErrorFilePath(), content);
        }
    }

    const int records = static_cast<int>(self.mSevereWarnings.size());
    if (records > 1)
    {
        PrintSeparatorForced();
        PrintInfoForced("All (" + std::to_string(records) + ") more severe warnings in timely order:", " ");
        PrintSevereWarningSummary();
    }

    if (self.mErrorCode != 214)
    {
        const std::string specific = "ContinueOnSpecificAbort::" + reason.substr(0, 20);
        if (OrvHooks::TestSwitchIsSetTo("ContinueOnControlledAbort") || OrvHooks::TestSwitchIsSetTo(specific))
        {
            PrintSevereWarning("Oh-la-la, cheat sheet switch is set",
                               "*** NO MORE GUARANTEES OR WARRANTIES, I AM CONTINUING ON YOUR OWN RISK !! ***", 0, 1, 0,
                               0, 0);
            self.mErrorCode = 0;
            return;
        }
    }

    std::string exceptionText = fileReason;
    if (!OrvStringTools::Contains(exceptionText, exiting))
        exceptionText = heading + exceptionText;

    // There is no message box in a batch run: the text goes to the logs and
    // the run goes on to its end.
    if (std::getenv("ORV_SHOW_ABORT_MESSAGE") != nullptr)
        PrintInfoForced(exceptionText + "\n\nPlease check the logfile \n   " + logFile + "\nfor more details.");

    SetStatus(204);
    throw OrvError(exceptionText);
}

void OrvQuorel::AbortWithCode(int code, const std::string& reason, int flag)
{
    Instance().mErrorCode = code;
    Abort(reason, flag);
}

void OrvQuorel::SetErrorCodeIfUnset(int code)
{
    if (Instance().mErrorCode == 0)
        Instance().mErrorCode = code;
}

std::string OrvQuorel::GetErrorFilePath()
{
    const std::string value = OrvBaseSettings::Current().errorFile;
    if (OrvStringTools::Contains(value, "/") || OrvStringTools::Contains(value, "\\"))
        return value;
    const std::string dir = OrvHooks::GetWorkingDir(0);
    // Without a working directory the file goes into the current directory,
    // never into the file system's root.
    if (dir.empty())
        return value;
    return OrvSystemTools::GetUniquePath(dir + "/" + value);
}

int OrvQuorel::GetErrorCode()
{
    return Instance().mErrorCode;
}

void OrvQuorel::WriteErrorFile(const std::string& path, const std::string& content)
{
    if (content.empty())
        return;
    DebugOutput("", "Writing error file " + path, "", 0, 1, 0, 0, 0);
    // Written beside its place and put there whole: a reader never sees half
    // an error file, and a failed write is said instead of lost.
    std::string reason;
    if (!OrvFilePort::WriteFileReplacing(path, content + "\n", reason))
        PrintSevereWarning("Cannot write error file " + path, reason);
}

void OrvQuorel::PrintErrorSummary(const std::string& path)
{
    std::string joined;
    for (const std::string& entry : Writer().errorList)
    {
        if (!joined.empty())
            joined += "\n";
        joined += entry;
    }
    if (Writer().errorList.empty())
        return;
    const std::string rule = "@@ " + std::string(46, '-') + "\n";
    WriteErrorFile(path, rule + "@@ SUMMARY OF ALL ERRORS (IN ORDER OF APPEARANCE)\n" + rule + joined);
}

// ---------------------------------------------------------------------------
// Run status and return code
// ---------------------------------------------------------------------------

void OrvQuorel::SetStatus(int type)
{
    // Every line sets it. 1 (severe) wins over 2 (warning) over 3 (info)
    // over 4 (debug); an abort's 204 wins over all and stays.
    int& status = Instance().mStatus;
    if (status != 204 && (type == 204 || (type >= 1 && type < status)))
        status = type;
}

int OrvQuorel::GetStatus()
{
    if (OrvLogContext::WrapperWarningOccurred())
        SetStatus(2);
    if (OrvLogContext::WrapperErrorOccurred())
        SetStatus(1);
    return Instance().mStatus;
}

int OrvQuorel::GetReturnCode()
{
    if (OrvHooks::TestSwitchIsSetTo("OmitRCs"))
        return 0;
    if (OrvHooks::GetCustMode() == 1 || OrvHooks::TestSwitchIsSetTo("DetailedRCs"))
    {
        if (OrvBaseSettings::Current().subProcLevel > 0)
            return 0;
        return Instance().mErrorCode;
    }
    switch (Instance().mStatus)
    {
    case 204: return 204;
    case 1: return 203;
    case 2: return 202;
    case 3:
    case 4: return 0;
    default: PrintSevereWarning("Undefined RC", "", 0, 1, 0, 0, 0); return 203;
    }
}

// ---------------------------------------------------------------------------
// Sub-process error records and the final message
// ---------------------------------------------------------------------------

void OrvQuorel::WriteErrorInfoToFile(const OrvSevereWarning& record)
{
    const std::string path = OrvBaseSettings::Current().subProcInfoFile;
    // A record that cannot be handed over is said, without changing the
    // run status: the parent would otherwise never learn of the warning.
    if (!OrvSubProcInfoFile::AppendRecord(path, kErrorTag,
                                          {record.mTimeStamp, record.mConsolePrefix, record.mText, record.mDetail}))
        PrintMinorWarning("Cannot write the error information into >" + path + "<", record.mText, 0, 1, 0, 0, 0);
}

void OrvQuorel::GetErrorInfoFromFile()
{
    const std::string context = "OrvQuorel::GetErrorInfoFromFile";
    const std::string path = OrvBaseSettings::Current().subProcInfoFile;
    if (OrvFileTools::FileExists(path) == 0)
    {
        DebugOutput(context, "Will not pick up subproc ERROR info, no " + path, "", 0, 1, 0, 0, 0);
        return;
    }
    DebugOutput(context, "Picking up ERROR info from the file " + path, "", 0, 1, 0, 0, 0);
    // A file that is there but cannot be read is a severe warning of the
    // reading itself.
    for (const auto& line : OrvFileTools::ReadLinesToMap(path))
    {
        const std::string& entry = line.first;
        if (!OrvStringTools::StartsWith(entry, kErrorTag, true))
            continue;
        OrvSevereWarning record;
        if (ParseErrorInfoLine(entry, record) != 0)
        {
            PrintSevereWarning("Cannot parse ERROR information from line", ">" + entry + "<", 0, 1, 0, 0, 0);
            continue;
        }
        if (!record.mText.empty())
            AddSevereWarningRecord(record);
    }
}

int OrvQuorel::ParseErrorInfoLine(const std::string& line, OrvSevereWarning& record)
{
    const std::vector<std::string> pieces = OrvSubProcInfoFile::SplitRecord(line);
    if (pieces.size() < 5)
    {
        PrintSevereWarning("Invalid too short token line >" + line + "<", "", 0, 1, 0, 0, 0);
        return 1;
    }
    record.mTimeStamp = pieces[1];
    record.mConsolePrefix = pieces[2];
    record.mText = pieces[3];
    record.mDetail = pieces[4];
    return 0;
}

void OrvQuorel::PrintFinalMessage()
{
    Writer().stopFlag = 1;
    std::string product = OrvProcessorInfo::GetInstance()->GetProductName(0);
    const std::string sarnic = OrvBaseSettings::Current().sarnic;
    if (sarnic == "Only")
        product = "Sarnic";
    else if (sarnic == "Add")
        product = "Quorel/Sarnic";
    if (OrvLogContext::WrapperErrorOccurred() || OrvHooks::TestSwitchIsSetTo("AlwaysAddNXSysLog"))
        OrvHooks::NXSystemLog(false);

    const std::string version = "[V" + OrvProcessorInfo::GetInstance()->GetVersion() + "]";
    const std::string head = product + " " + version;
    const std::string logFileReference = "\n@@           in the console window or the logfile \n@@           " +
                                         OrvSystemTools::GetUniquePath(OrvBaseSettings::Current().logFile);

    const int status = GetStatus();
    std::string text;
    std::string detail;
    if (status == 3 || status == 4)
        text = head + " finished successfully.";
    else if (status == 2)
    {
        text = head + " finished successfully, " + "but with WARNING(s).";
        detail = "Please check the WARNING output" + logFileReference;
    }
    else
    {
        text = head + " finished, but " +
               (Instance().mSevereWarnings.size() == 1 ? "a severe WARNING" : "severe WARNINGS") +
               " occurred, see summary below.";
        detail = "Please also check the WARNING output" + logFileReference;
    }
    Output(text, detail, status, 1, 1, 1, 0);
    if (status == 1)
        PrintSevereWarningSummary();
}

void OrvQuorel::PrintSevereWarningSummary()
{
    // Walked in place, the first n records only: the summary lines are
    // severe warnings themselves, and a record they added would come after
    // these (insertion leaves the walk valid). Both callers stop recording
    // first, so there are none.
    const auto& records = Instance().mSevereWarnings;
    const int n = static_cast<int>(records.size());
    const bool subProcess = OrvBaseSettings::Current().subProcLevel > 0;
    auto entry = records.begin();
    for (int walked = 0; walked < n; ++walked, ++entry)
    {
        const auto& [key, record] = *entry;
        const int i = std::stoi(key);
        const std::string label = "#" + OrvStringTools::CounterText(i, n) + " " + record.mTimeStamp;
        const std::string origin =
            (subProcess && !record.mConsolePrefix.empty()) ? " " + record.mConsolePrefix : std::string();
        const std::string detail =
            record.mDetail.empty() ? std::string() : std::string(label.size() + 1, ' ') + record.mDetail;
        PrintSevereWarning(label + origin + " " + record.mText, detail, 0, 1, 0, 0, 0);
        if (subProcess)
            WriteErrorInfoToFile(record);
    }
    if (n > 0)
        PrintSeparatorForced();

    const std::vector<std::string> tolerated = OrvHooks::ToleratedFiles();
    const std::size_t k = tolerated.size();
    if (k == 0)
        return;
    PrintSevereWarning(
        "The following " + (k > 1 ? std::to_string(k) + " " : std::string()) + "file" + (k == 1 ? "" : "s") +
            " could not be loaded (and " + (k == 1 ? "is" : "are") +
            " only tolerated due to -LoadFailureToleration=" + OrvBaseSettings::Current().loadFailureToleration + ")",
        "", 0, 1, 0, 0, 0);
    PrintSevereWarning(std::string("The father/child structure 'at ") + (k == 1 ? "this file" : "these files") +
                           "' is NOT GUARANTEED TO BE VALID, and meta data will not be updated !",
                       "", 0, 1, 0, 0, 0);
    PrintSeparator();
    for (const std::string& name : tolerated)
        PrintSevereWarning("[UNLOADABLE FILE]  " + name, "", 0, 1, 0, 0, 0);
    PrintSeparator();
}

// ---------------------------------------------------------------------------
// After-line test hooks
// ---------------------------------------------------------------------------

void OrvQuorel::ProcessAfterLineDump(int lineNumber)
{
    WriterState& w = Writer();
    // The lines that an action writes run this hook again; a pattern that
    // matches them would trigger the action without end.
    if (w.inAfterLineDump)
        return;
    // Runs after nearly every line: the option is read again only when an
    // option has changed.
    const unsigned generation = OrvOptionGeneration::Current();
    if (w.afterLineGeneration != generation)
    {
        w.afterLineValue = OrvBaseSettings::Current().processAfterLineDump;
        w.afterLineActive =
            w.afterLineValue.size() >= 2 && w.afterLineValue.front() == '(' && w.afterLineValue.back() == ')';
        w.afterLineGeneration = generation;
    }
    if (!w.afterLineActive)
        return;
    // A copy: an action may change the options and so the cache.
    const std::string value = w.afterLineValue;

    struct Guard
    {
        bool& flag;
        explicit Guard(bool& f) : flag(f) { flag = true; }
        ~Guard() { flag = false; }
    } guard(w.inAfterLineDump);

    const std::vector<std::string> items = OrvStringTools::TokenizeToVector(value.substr(1, value.size() - 2), ")(", 0);
    const int subProcLevel = OrvBaseSettings::Current().subProcLevel;
    const std::string consolePrefix = OrvBaseSettings::Current().consoleLogPrefix;
    const std::string number = std::to_string(lineNumber);
    for (const std::string& item : items)
    {
        const std::vector<std::string> parts = OrvStringTools::TokenizeToVector(item, ":", 0);
        if (parts.size() != 3)
            continue;
        const std::string what = OrvStringTools::Trim(parts[0]);
        const std::string process = OrvStringTools::Trim(parts[1]);
        const std::string lines = OrvStringTools::Trim(parts[2]);
        const bool applies = (process.empty() && subProcLevel == 0) ? true : process == consolePrefix;
        if (!applies || !OrvStringTools::IsLike(number, lines))
            continue;
        if (what == "ABORT")
            Abort("This is an intentional Abort(" + process + ") after dumping line >" + number + "<", 1);
        else if (what == "DUMPWORKDIR")
            OrvFolderTools::DumpDir(OrvHooks::GetWorkingDir(0), "*", 0, 1, 0, 0, 0);
        else if (what == "DUMPDISKSPACE")
            OrvSystemTools::CheckSpace(10000000, OrvHooks::GetWorkingDir(0), "Continuing work");
        else if (what == "DUMPPROCESSES")
            OrvHooks::TaskList(0);
        else if (what == "DUMPSTACKTRACE")
            OrvHooks::StackTrace();
        else if (what == "DUMPNXSYSLOG")
            OrvHooks::NXSystemLog(false);
        else if (what == "MAGICDUMP" || what == "SAVEALL")
            OrvHooks::RunAfterLineAction(what);
        else
            PrintSevereWarning("OrvQuorel::ProcessAfterLineDump - doWhat = (" + what + ") is not supported", "", 0, 1,
                               0, 0, 0);
    }
}

// ---------------------------------------------------------------------------
// Hooks
// ---------------------------------------------------------------------------

void OrvQuorel::InstallHooks()
{
    OrvHooks::Table& table = OrvHooks::Installed();
    table.output = &OrvQuorel::ConsoleOutput;
    table.fileLog = [](const std::string& text, bool trace)
    {
        if (smpFileLog == nullptr)
            return;
        if (trace)
            *smpFileLog << OrvLogTrace << text;
        else
            *smpFileLog << OrvLogAlways << text;
    };
    table.abort = [](int code, const std::string& reason, int flag)
    {
        if (code == 0)
            Abort(reason, flag);
        else
            AbortWithCode(code, reason, flag);
    };
    table.maxMemoryUsage = &OrvQuorel::GetMaxMemoryUsage;
    table.setMaxMemoryUsage = &OrvQuorel::SetMaxMemoryUsage;
}
