/*
 * Traces function calls and adds up their run times. Enter and Exit must come in pairs: Enter
 * opens a level, stores its start time under the current depth and counts the call, and Exit finds
 * the matching statistics record, adds the elapsed time and closes the level. The texts go to the
 * result log, the monitor file or both, depending on the monitor setting, and DumpStatistics
 * prints the totals once the levels are closed.
 */
#include "base/log/OrvMonitor.h"
#include "base/strings/OrvBaseSettings.h"
#include "base/system/OrvFilePort.h"

#include "base/log/OrvLogContext.h"
#include "base/strings/OrvStringTools.h"
#include "base/log/OrvQuorel.h"

OrvMonitor* OrvMonitor::smpInstance = nullptr;

namespace
{
// Accepts both kinds of separator: "src/a.cpp" gives "a.cpp". A path whose last separator is its
// first character, such as "/a.cpp", comes back whole.
std::string FileNamePart(const std::string& path)
{
    const std::size_t pos = path.find_last_of("/\\");
    if (pos == std::string::npos || pos == 0)
        return path;
    return path.substr(pos + 1);
}
} // namespace

OrvMonitor* OrvMonitor::GetInstance()
{
    if (smpInstance == nullptr)
        smpInstance = new OrvMonitor();
    return smpInstance;
}

// The next GetInstance builds a new monitor and reads the settings again. Statistics gathered so
// far are lost, and pointers obtained earlier become invalid.
void OrvMonitor::DeleteInstance()
{
    delete smpInstance;
    smpInstance = nullptr;
}

OrvMonitor::OrvMonitor()
{
    const std::string mode = OrvBaseSettings::Current().monitor;
    // Settings are read just once, here, and compared exactly: everything except "No" and an empty
    // text switches the monitor on, while output needs one of the three log modes.
    mActive = mode == "No" || mode.empty() ? 0 : 1;
    mResultLog = (mode == "ResultLog" || mode == "FullLog") ? 1 : 0;
    mMonitorLog = (mode == "MonitorLog" || mode == "FullLog") ? 1 : 0;
    mVerbose = OrvHooks::TestSwitchIsSetTo("OrvMonitorVerbose") ? 1 : 0;
    if (mMonitorLog != 0)
    {
        mMonitorFile = std::make_unique<std::ofstream>();
        OrvFilePort::OpenNoFollow(*mMonitorFile, OrvBaseSettings::Current().logFile + ".monitor", std::ios::trunc);
    }
}

OrvMonitor::~OrvMonitor() = default;

std::string OrvMonitor::GetFunctionId(const std::string& file, int line, const std::string& function)
{
    const std::string suffix = " [" + std::to_string(line) + "]";
    if (function.find("::") != std::string::npos)
        return function + suffix;
    return FileNamePart(file) + "::" + function + suffix;
}

void OrvMonitor::WriteFileLine(const std::string& line)
{
    // The stream test covers a file that could not be opened or failed later; its lines are
    // dropped silently.
    if (mMonitorFile && *mMonitorFile)
        *mMonitorFile << line << '\n';
}

void OrvMonitor::Print(const std::string& text, const std::string& detail, int type)
{
    std::string prefix;
    if (mVerbose != 0)
    {
        // -1 means that no origin is set yet. Whichever of Print, Enter or Exit needs a time first
        // sets it, and later times count from there.
        if (mTimeOrigin == -1)
            mTimeOrigin = OrvLogContext::Milliseconds();
        const int64_t elapsed = OrvLogContext::Milliseconds() - mTimeOrigin;
        prefix = "[" +
                 OrvStringTools::GroupDigits(OrvStringTools::FillUp(std::to_string(elapsed), 9, true, ' '), ".", 3) +
                 " ms]" + "  ";
    }
    const std::string line = prefix + mIndentation + text;
    const std::string detailLine = detail.empty() ? std::string() : prefix + mIndentation + detail;
    if (mResultLog != 0)
        OrvQuorel::Output("[MONITOR] " + line, detailLine.empty() ? std::string() : "[MONITOR] " + detailLine, type, 1,
                          0, 0, 0);
    if (mMonitorFile)
    {
        WriteFileLine(line);
        if (!line.empty() && !detailLine.empty())
            WriteFileLine(detailLine);
    }
}

void OrvMonitor::PrintSeparator()
{
    if (mResultLog != 0)
        OrvQuorel::PrintSeparator();
    if (mMonitorFile)
        WriteFileLine("@@ --------------------------------------------------------------");
}

void OrvMonitor::Enter(const std::string& file, int line, const std::string& function)
{
    if (mActive == 0)
        return;
    if (mTimeOrigin == -1)
        mTimeOrigin = OrvLogContext::Milliseconds();
    // Taken before the entry line is printed, so the cost of that output counts towards the
    // function.
    const int64_t t = OrvLogContext::Milliseconds() - mTimeOrigin;
    ++mDepth;
    mIndentation += "  ";
    const std::string id = GetFunctionId(file, line, function);
    PrintInfo(std::to_string(mDepth) + "-> >" + id + "<");
    OrvMonitorEntry& entry = mStatistics[id];
    ++entry.mCalls;
    entry.mSourceFile = file;
    entry.mFunctionName = function;
    entry.mLine = line;
    // The slot belongs to the depth, not the function; the next call at the same depth overwrites
    // it.
    mEntryTimes[mDepth] = t;
    mEntryFunctions[mDepth] = function;
}

void OrvMonitor::Exit(const std::string& file, int line, const std::string& function)
{
    if (mActive == 0)
        return;
    // A mismatch is reported along with the levels below, but the exit still goes on and closes
    // the innermost level.
    if (mEntryFunctions[mDepth] != function)
    {
        PrintSevereWarning("Internal error in OrvMonitor::Exit f1 = >" + mEntryFunctions[mDepth] + "< f2 = >" +
                           function + "<");
        for (int i = 0; i < mDepth; ++i)
            PrintSevereWarning(" mEntryFunctions[" + std::to_string(i) + "] = >" + mEntryFunctions[i] + "<");
    }
    // An exit without any open entry has no entry time to measure from.
    if (mDepth == 0)
    {
        PrintSevereWarning("Internal error in OrvMonitor::Exit");
        return;
    }
    if (mTimeOrigin == -1)
        mTimeOrigin = OrvLogContext::Milliseconds();
    const int64_t t = OrvLogContext::Milliseconds() - mTimeOrigin;
    const std::string id = GetEntryFunctionId(file, line, function);
    auto it = mStatistics.find(id);
    if (it == mStatistics.end())
        PrintSevereWarning("Internal error in OrvMonitor::Exit");
    else
    {
        // Times include nested calls: outer entered at 100 and left at 180, inner from 120 to 150,
        // gives 80 and 30.
        const int64_t d = t - mEntryTimes[mDepth];
        it->second.mMilliseconds += static_cast<int>(d);
        const std::string exitText = std::to_string(mDepth) + "<- >" + id + "<";
        std::string timing;
        if (mVerbose != 0)
        {
            timing = "[" +
                     OrvStringTools::GroupDigits(OrvStringTools::FillUp(std::to_string(d), 9, true, ' '), ".", 3) +
                     " ms]";
            const std::size_t used = mIndentation.size() + exitText.size();
            // Pads the timing to the width left of 120 columns. The subtraction is unsigned, so a
            // longer line must skip it or the width would wrap to a huge value.
            if (used <= 119)
                timing = OrvStringTools::FillUp(timing, 120 - used, true, ' ');
        }
        PrintInfo(exitText + " " + timing);
    }
    --mDepth;
    // Takes back the two blanks added by Enter; the size test keeps the unsigned position from
    // wrapping.
    if (mIndentation.size() > 1)
        mIndentation.erase(mIndentation.size() - 2);
}

std::string OrvMonitor::GetEntryFunctionId(const std::string& file, int exitLine, const std::string& function)
{
    int best = -1;
    bool found = false;
    for (const auto& [id, entry] : mStatistics)
    {
        if (entry.mSourceFile != file || entry.mFunctionName != function || entry.mLine >= exitLine)
            continue;
        if (!found || entry.mLine > best)
            best = entry.mLine;
        found = true;
    }
    if (!found)
    {
        PrintSevereWarning("Internal error in OrvMonitor::GetEntryFunctionId for >" + function + "<");
        best = -1;
    }
    return GetFunctionId(file, best, function);
}

void OrvMonitor::DumpStatistics()
{
    if (mActive == 0)
        return;
    // Levels still open have not added their time yet.
    if (mDepth != 0)
        PrintSevereWarning("Level != 0, performance meters are unreliable");
    int m = 0;
    for (const auto& [id, entry] : mStatistics)
        if (entry.mMilliseconds > m)
            m = entry.mMilliseconds;
    // Up to 1000 ms a single range holds all records, listed in container order. Above that,
    // ranges of 10 ms give a rough ascending order: for m = 2500, b is 251 and k = 250 covers 2500
    // to 2509.
    int w = m + 1;
    int b = 1;
    if (m > 1000)
    {
        w = 10;
        b = m / 10 + 1;
    }
    PrintInfo("------------------------------------------------------------------");
    PrintInfo("Start    dumping the run-time statistics");
    PrintInfo("--------------------------------------------------#calls----#msecs");
    for (int k = 0; k <= b; ++k)
        for (const auto& [id, entry] : mStatistics)
        {
            // Computed in 64 bits so that the range limits cannot overflow for totals near the int
            // maximum.
            const int64_t low = static_cast<int64_t>(k) * w;
            if (low <= entry.mMilliseconds && entry.mMilliseconds < low + w)
                PrintInfo(OrvStringTools::FillUp(id, 60, false, ' ') + "| " +
                          OrvStringTools::FillUp(std::to_string(entry.mCalls), 7, true, ' ') + "| " +
                          OrvStringTools::GroupDigits(
                              OrvStringTools::FillUp(std::to_string(entry.mMilliseconds), 8, true, ' '), ".", 3));
        }
    PrintSeparator();
}
