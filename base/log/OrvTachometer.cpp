/*
 * Keeps a run's progress estimate in a one-line text file, reads such lines back and shows them as
 * a bar on the console and in a log. Writing and parsing depend on the same "||" layout, so both
 * must change together. The file name and the estimates live in the single instance and have to be
 * set before a write, while the time of the last display is shared by the whole process. Tracking
 * another run's file is a polling loop that copies the file, displays the copy and removes it
 * again.
 */
#include "base/log/OrvTachometer.h"
#include "base/system/OrvFilePort.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <thread>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "base/log/OrvLogContext.h"
#include "base/strings/OrvBaseSettings.h"
#include "base/system/OrvFileTools.h"
#include "base/system/OrvTime.h"
#include "base/strings/OrvStringTools.h"
#include "base/log/OrvMeasuredTask.h"
#include "base/log/OrvMeasuredTaskMgr.h"
#include "base/log/OrvQuorel.h"

OrvTachometer* OrvTachometer::m_pInstance = nullptr;

namespace
{

// Lines without their line ends (a trailing CR dropped); false when the file
// cannot be opened, which a reader of another process's file takes quietly.
bool ReadLines(const std::string& path, std::vector<std::string>& lines)
{
    std::ifstream in(path);
    if (!in)
        return false;
    std::string line;
    while (std::getline(in, line))
    {
        // The test for an empty line must come first, as back() on an empty string is undefined.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        lines.push_back(line);
    }
    return true;
}

OrvTachometer::Statics gState;

// A run of `count` characters; a negative count gives none and the same
// warning as the fill tool.
std::string Run(int count, char c)
{
    // A negative count would become a huge size_t in the cast below and make the string
    // constructor throw. FormatDisplayLine can ask for one when a line carries a progress below 0
    // or above 100.
    if (count < 0)
    {
        OrvQuorel::Output("OrvStringTools::FillUp : maxlen < 0", "", 2, 1, 0, 0, 0);
        return "";
    }
    return std::string(static_cast<std::size_t>(count), c);
}

} // namespace

OrvTachometer* OrvTachometer::GetInstance()
{
    if (m_pInstance == nullptr)
        m_pInstance = new OrvTachometer();
    return m_pInstance;
}

OrvTachometer::Statics& OrvTachometer::State()
{
    return gState;
}

void OrvTachometer::WriteTachometerFile(ORV_TASKMEASURE_QTY quality)
{
    if (mTachometerFile.empty())
        return;
    // Progress 40, time 200 and quality 3 give "40||200||***". Quality 0 leaves the last piece
    // empty, but the line still splits into three pieces.
    const std::string line = std::to_string(mEstimatedOverallProgress) + "||" + std::to_string(mEstimatedOverallTime) +
                             "||" + Run(quality, '*');
    // Under "KeepEverything" no file is deleted, so an existing one is not
    // replaced either.
    if (OrvHooks::TestSwitchIsSetTo("KeepEverything") && (OrvFileTools::FileExists(mTachometerFile) != 0))
    {
        OrvQuorel::Output(mTachometerFile + " cannot be deleted", "", 2, 1, 0, 0, 0);
        return;
    }
    // A failed write is only reported: the run goes on, and the caller gets no sign of it.
    std::string reason;
    if (!OrvFilePort::WriteFileReplacing(mTachometerFile, line + "\n", reason))
        OrvQuorel::Output(mTachometerFile + " cannot be written (" + reason + ")", "", 2, 1, 0, 0, 0);
}

void DisAssembleProgressLine(const std::string& line, int& progress, int& seconds, std::string& stars)
{
    // A malformed line leaves both numbers at 0 and does not touch stars, so a caller should pass
    // stars in empty.
    progress = 0;
    seconds = 0;
    std::vector<std::string> pieces;
    if (!line.empty())
    {
        std::size_t start = 0;
        while (true)
        {
            const std::size_t pos = line.find("||", start);
            if (pos == std::string::npos)
            {
                // The rest after the last separator is a piece too, even when empty: "40||200||"
                // gives three pieces and passes, "40||200" gives two and is refused.
                pieces.push_back(line.substr(start));
                break;
            }
            pieces.push_back(line.substr(start, pos - start));
            start = pos + 2;
        }
    }
    if (pieces.size() != 3)
    {
        OrvQuorel::Output("Wrong input >" + line + "< for DisAssembleProgressLine", "", 2, 1, 0, 0, 0);
        return;
    }
    progress = std::atoi(pieces[0].c_str());
    seconds = std::atoi(pieces[1].c_str());
    stars = pieces[2];
}

void OrvTachometer::DisassembleTachometerFile(const std::string& file, int& progress, int& seconds,
                                              ORV_TASKMEASURE_QTY& quality)
{
    // These values stay when the file is missing or does not hold exactly one line. A single
    // malformed line ends differently, with progress, seconds and quality all 0.
    progress = 0;
    seconds = 100;
    quality = 1;
    std::vector<std::string> lines;
    if (OrvFileTools::FileExists(file) == 0 || !ReadLines(file, lines))
    {
        OrvQuorel::Output("OrvTachometer::DisassembleTachometerFile - >" + file + "< does not exist", "", 2, 1, 0, 0,
                          0);
        return;
    }
    // An empty file yields no lines and is refused here as well.
    if (lines.size() != 1)
    {
        OrvQuorel::Output("OrvTachometer::DisassembleTachometerFile - " + file +
                              " has an unexpected number of lines (" + std::to_string(lines.size()) + ")",
                          "", 2, 1, 0, 0, 0);
        return;
    }
    std::string stars;
    DisAssembleProgressLine(lines[0], progress, seconds, stars);
    // Only the length of the third piece counts, not which characters it holds.
    quality = static_cast<int>(stars.size());
}

void OrvTachometer::DisassembleTachometerFile(int& progress, int& seconds, ORV_TASKMEASURE_QTY& quality)
{
    DisassembleTachometerFile(mTachometerFile, progress, seconds, quality);
}

int OrvTachometer::ReadTachometerFileEstimatedOverallProgress()
{
    int progress = 0;
    int seconds = 0;
    ORV_TASKMEASURE_QTY quality = 0;
    DisassembleTachometerFile(progress, seconds, quality);
    // Quality 0 or 1 is too weak for the progress to be used, which also covers the fallback
    // quality of 1 for a missing file. "40||200||**" returns 40, "40||200||*" returns 0.
    return quality > 1 ? progress : 0;
}

std::string OrvTachometer::FormatDisplayLine(const std::string& line, int decreasedProgress)
{
    int p = 0;
    int s = 0;
    std::string stars;
    DisAssembleProgressLine(line, p, s, stars);
    // Dividing by 100.0 keeps the fraction that an integer division would lose. The elapsed part
    // is cut to whole seconds, so the remainder rounds up: 33 percent of 10 seconds is 3.3, cut to
    // 3, which leaves 7.
    const int remaining = s - static_cast<int>(p / 100.0 * s);
    // For a progress from 0 to 100 the two runs together are 100 characters wide, so successive
    // bars line up. At 120 there are 120 '#' and no '_'.
    std::string display = OrvStringTools::FillUp(std::to_string(p), 3, true, ' ') +
                          "% Remaining: " + OrvStringTools::FillUp(std::to_string(remaining), 3, true, ' ') + "s " +
                          Run(p, '#') + Run(100 - p, '_') + "  " + " [" + line + "]";
    if (OrvBaseSettings::Current().trackedTachometerFile.empty())
    {
        // The active task belongs to this process and would say nothing about another run's file,
        // so it is named only while no tracked file is configured.
        const OrvMeasuredTask* active = OrvMeasuredTaskMgr::GetInstance()->GetActiveTask();
        display += " [" + (active != nullptr ? active->GetName() : std::string("<no active task>")) + "]";
    }
    if (decreasedProgress >= 1)
        display += " [DECREASG.PRGRS. " + std::to_string(decreasedProgress) + "]";
    return display;
}

void OrvTachometer::DisplayTachometerFile(const std::string& file, int decreasedProgress)
{
    const std::string context = "OrvTachometer::DisplayTachometerFile";
    std::vector<std::string> lines;
    // Here a missing file or a wrong line count goes to the debug output, whereas
    // DisassembleTachometerFile reports both through Output.
    if (OrvFileTools::FileExists(file) == 0 || !ReadLines(file, lines))
    {
        OrvQuorel::DebugOutput(context, ">" + file + "< does not exist", "", 0, 1, 0, 0, 0);
        return;
    }
    if (lines.size() != 1)
    {
        OrvQuorel::DebugOutput(context,
                               file + " has an unexpected number of lines (" + std::to_string(lines.size()) + ")", "",
                               0, 1, 0, 0, 0);
        return;
    }
    const std::string display = FormatDisplayLine(lines[0], decreasedProgress);
    OrvQuorel::PrintInfoForced(display, "");

    const int64_t now = OrvLogContext::Now();
    // Without the flag the first display would measure from 0 and repeat its entry for the whole
    // value of the clock.
    if (!gState.haveLastDisplay)
    {
        gState.lastDisplay = now;
        gState.haveLastDisplay = true;
    }
    // The log gets one equal line per clock unit since the last display: 100 followed by 105
    // writes five. A second display at the same time, or a clock set back, still writes one.
    int64_t n = now - gState.lastDisplay;
    if (n < 1)
        n = 1;
    gState.lastDisplay = now;
    const std::string dir = OrvHooks::GetWorkingDir(0);
    // Without a working directory the log goes into the current directory.
    const std::string logPath = dir.empty() ? std::string("TachometerFile.txt") : dir + "/TachometerFile.txt";
    std::ofstream out;
    OrvFilePort::OpenNoFollow(out, logPath, std::ios::app);
    const std::string entry =
        "[" + OrvTime::TimeOfDay(now) + "]" + OrvBaseSettings::Current().consoleLogPrefix + " " + display;
    // Testing the stream in each round stops the repeats as soon as a write has failed.
    for (int64_t i = 0; i < n && out; ++i)
        out << entry << '\n';
}

void OrvTachometer::DisplayTachometerFile(int decreasedProgress)
{
    DisplayTachometerFile(mTachometerFile, decreasedProgress);
}

void OrvTachometer::TrackTachometerFileRounds(const std::string& file, int rounds)
{
    if (file.empty())
        return;
    OrvQuorel::Print("Start tracking progress meter file >" + file + "<", "", 3, 1, 0, 0, 0);
    const int period = OrvBaseSettings::Current().trackedTachometerPeriod;
    // A negative count makes the first half of the condition true in each round, so the loop has
    // no end.
    for (int round = 0; rounds < 0 || round < rounds; ++round)
    {
        // The wait comes before the checks, so the rounds skipped below are spaced by the period
        // too.
        std::this_thread::sleep_for(std::chrono::seconds(period > 0 ? period : 0));
        if (OrvFileTools::FileExists(file) == 0)
            continue;
        // The copy replaces whatever stands at its name, a planted link too,
        // instead of writing through it.
        const std::string copy = file + ".tmp";
        OrvFileTools::OrvCopyFile(file, copy, 0);
        // The result of the copy is judged by whether the copy exists; without one the round is
        // skipped.
        if (OrvFileTools::FileExists(copy) == 0)
            continue;
        DisplayTachometerFile(copy, 0);
        // With the old copy gone, the existence test of the next round speaks for that round's
        // copy.
        OrvFileTools::RemoveFile(copy);
    }
}

void OrvTachometer::TrackTachometerFile(const std::string& file)
{
    TrackTachometerFileRounds(file, -1);
}
