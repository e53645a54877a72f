// Memory usage and the task list.
#include "base/system/OrvSystemCall.h"
#include "base/system/OrvSystemTools.h"
#include "base/system/OrvFilePort.h"
#include "base/system/OrvRunTempFolder.h"
#include "base/system/OrvStatCache.h"
#include "base/system/OrvSystemFault.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <langinfo.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/syscall.h>
#include <sys/utsname.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cinttypes>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <iostream>
#include <set>
#include <sstream>
#include <string_view>
#include <thread>

#include "base/strings/OrvHooks.h"
#include "base/strings/OrvOptionGeneration.h"
#include "base/system/OrvFileTools.h"
#include "nxwrapper/ORVNXSysUtils.h"
#include "base/system/OrvFolderTools.h"
#include "base/system/OrvSystemToolsShared.h"

// Takes labelled snapshots of this process's resident memory, prints them as a text graph, lists
// running processes through ps, and reports or probes available memory. Snapshots go from
// TrackMemoryUsage into a map in the shared state, and DumpMemoryUsage later draws one line for
// each, scaled by the maximum it gets from the hooks. Task rows pass from ps through a raw file
// and a reworked listing into AnalyzeTaskManagerFile. Tracking, dumping and task listing do
// nothing unless the DoTaskLogging switch is set.
extern char** environ;

using namespace OrvSystemToolsShared;

// ---------------------------------------------------------------------------
// Memory usage and task list
// ---------------------------------------------------------------------------

namespace
{
std::map<std::string, ORV_POINT_IN_TIME>& MemoryPoints()
{
    return StateOf().memoryPoints;
}
} // namespace

void OrvSystemTools::TrackMemoryUsage(const std::string& label)
{
    if (!TestSwitchIsSetTo("DoTaskLogging"))
        return;
    char time[32];
    Datim(nullptr, time, 1);
    if (!StateOf().recording)
        return;
    // The flag is down while the snapshot is taken, so a nested call that gets here in the
    // meantime returns at the check above instead of recording again. It must go up again
    // afterwards, or no later snapshot would be kept.
    StateOf().recording = false;
    ORV_POINT_IN_TIME point{time, label, GetMemoryUsage()};
    // The time text is the key: a second snapshot with the same text replaces the first, and the
    // dump runs in the sort order of these texts.
    MemoryPoints()[time] = point;
    StateOf().recording = true;
}

std::string OrvSystemTools::GetMemoryUsage()
{
    // Measured only while memory is being tracked, like the task list itself.
    // The own resident size comes straight from /proc: no task list run needed.
    std::ifstream status(TestSwitchIsSetTo("DoTaskLogging") ? "/proc/self/status" : "");
    std::string line;
    while (std::getline(status, line))
    {
        if (line.rfind("VmRSS:", 0) == 0)
        {
            // A line such as "VmRSS:    5120 kB" loses its six-character prefix; the extraction
            // skips the blanks, reads 5120 and leaves the unit alone.
            std::istringstream fields(line.substr(6));
            long long kb = -1;
            fields >> kb;
            if (kb >= 0)
            {
                // The hooks get the same reading because DumpMemoryUsage asks them for the maximum
                // that scales the graph.
                OrvHooks::SetMaxMemoryUsage(kb);
                return std::to_string(kb);
            }
        }
    }
    OrvHooks::DebugOutput("OrvSystemTools::GetMemoryUsage",
                          std::string("PID >") + Itoa(GetPID()) + "< not found in current tasks");
    return "0";
}

// Puts the marker in one of 31 columns by its share of maxUsage. With a usage of 5000 and a
// maximum of 20000, 30 * 0.25 is cut to 7, giving 7 blanks, the "o" and 23 blanks.
std::string OrvSystemTools::FormatMemoryGraphLine(const ORV_POINT_IN_TIME& point, int labelWidth, int maxUsage)
{
    std::string line = "[MEMORY GRAPH]";
    const int v = std::atoi(point.memoryUsage.c_str());
    // Without a positive maximum there is nothing to divide by, and a value more than 100 above it
    // is off the scale; both lines go out without the graph part.
    if (maxUsage > 0 && v <= maxUsage + 100)
    {
        int b = static_cast<int>(30.0f * (static_cast<float>(v) / static_cast<float>(maxUsage)));
        // Values up to 100 above the maximum get this far and may exceed 30 columns. Both bounds
        // matter, since b and 30 - b become unsigned string lengths and a negative one would turn
        // into a huge size.
        b = std::min(b, 30);
        b = std::max(b, 0);
        line +=
            " |" + std::string(static_cast<size_t>(b), ' ') + "o" + std::string(static_cast<size_t>(30 - b), ' ') + "|";
    }
    std::string amount = " [" + GroupDigits(point.memoryUsage) + "]";
    // Bracketed amounts are right-aligned in 12 characters, enough for nine characters of grouped
    // digits; longer ones are kept whole and shift the rest of the line.
    if (amount.size() < 12)
        amount = std::string(12 - amount.size(), ' ') + amount;
    line += amount;
    std::string label = point.label;
    if (static_cast<int>(label.size()) < labelWidth)
        label += std::string(static_cast<size_t>(labelWidth) - label.size(), ' ');
    line += "[" + point.time + "] " + label;
    return line;
}

void OrvSystemTools::DumpMemoryUsage(const ORV_POINT_IN_TIME& point, int labelWidth)
{
    OrvHooks::Line(ORV_OUT_INFO,
                   FormatMemoryGraphLine(point, labelWidth, static_cast<int>(OrvHooks::GetMaxMemoryUsage())), "", 2);
}

void OrvSystemTools::DumpMemoryUsage()
{
    if (MemoryPoints().empty() || !TestSwitchIsSetTo("DoTaskLogging"))
        return;
    OrvHooks::Line(ORV_OUT_INFO, std::string("Start    ") + "dumping memory usage", "", 2);
    // A first pass finds the longest label so that the second can pad them all to one width.
    int width = 0;
    for (const auto& [time, point] : MemoryPoints())
        width = std::max(width, static_cast<int>(point.label.size()));
    for (const auto& [time, point] : MemoryPoints())
        DumpMemoryUsage(point, width);
    OrvHooks::Line(ORV_OUT_INFO, std::string("Finished ") + "dumping memory usage", " ", 2);
}

// Returns an empty list both when nothing matches and when the tasks cannot be listed, so callers
// cannot tell the two apart.
std::vector<ORV_TASK_PROP> OrvSystemTools::AskTaskManager(const std::string& filter)
{
    std::vector<ORV_TASK_PROP> rows;
    if (!TestSwitchIsSetTo("DoTaskLogging"))
        return rows;
    std::string directory = TrimPathDelim(OrvHooks::GetWorkingDir());
    if (directory.empty())
        GetOSTempFolder(directory);
    if (!IsDirectoryPath(directory))
    {
        OrvHooks::Line(ORV_OUT_DEBUG, ">" + directory + "< does not exist, cannot log tasks");
        return rows;
    }
    if (directory.rfind("//", 0) == 0)
        return rows; // a network folder
    const std::string raw = CreateUniqueFile(directory + "/" + Itoa(GetPID()) + "_2819_TaskList.txt", ".raw");
    if (raw.empty())
        return rows;
    // One row per process, its last word the unit K, as the row parser expects.
    const int code = Execute(std::vector<std::string>{"ps", "-e", "-o", "comm=,pid=,tty=,sess=,rss="}, ORV_SYS_WAIT,
                             nullptr, raw.c_str());
    // Swaps the four characters of ".raw" for ".txt", keeping the unique part of the name. The cut
    // depends on the length of the suffix passed to CreateUniqueFile.
    const std::string listing = raw.substr(0, raw.size() - 4) + ".txt";
    // After a failed ps no listing is written, which leads to the message below. The streams close
    // at the end of this block, so the listing is flushed before it is parsed.
    if (code == 0)
    {
        std::ifstream in(raw);
        std::ofstream out;
        OrvFilePort::OpenNoFollow(out, listing, std::ios::trunc);
        std::string line;
        while (std::getline(in, line))
            out << line << " K\n";
    }
    OrvSystemCall::Unlink(raw.c_str());
    if (PathExists(listing))
        rows = AnalyzeTaskManagerFile(listing, filter);
    else
        OrvHooks::Line(ORV_OUT_INFO, "Cannot log the current tasks, >" + listing + "< n'existe pas");
    OrvSystemCall::Unlink(listing.c_str());
    return rows;
}

// Counts columns from the end of the row, because a process name may hold blanks. "bash 4242 pts/0
// 4200 5120 K" yields process 4242, session name pts/0, session number 4200 and memory 5120.
std::vector<ORV_TASK_PROP> OrvSystemTools::AnalyzeTaskManagerFile(const std::string& file, const std::string& filter)
{
    std::vector<ORV_TASK_PROP> rows;
    std::ifstream in(file);
    if (!in)
    {
        OrvHooks::Line(ORV_OUT_INFO, "Input file " + file + " cannot be opened");
        return rows;
    }
    std::string line;
    while (std::getline(in, line))
    {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        // Rows without the unit, such as headings or blank lines, are passed over; the size test
        // comes first so that the subtraction cannot wrap.
        if (line.size() < 2 || line.compare(line.size() - 2, 2, " K") != 0)
            continue;
        std::vector<std::string> tokens;
        std::istringstream words(line);
        std::string w;
        while (words >> w)
            tokens.push_back(w);
        const size_t n = tokens.size();
        if (n < 5)
        {
            OrvHooks::DebugOutput("OrvSystemTools::AnalyzeTaskManagerFile",
                                  std::string("Unexpected vecsize <") + "5" + " for >" + line + "<");
            continue;
        }
        // The filter must equal the first word of the row exactly, the same word that becomes the
        // image name.
        if (!filter.empty() && tokens[0] != filter)
            continue;
        auto digits = [](const std::string& t)
        { return !t.empty() && std::all_of(t.begin(), t.end(), [](char c) { return c >= '0' && c <= '9'; }); };
        ORV_TASK_PROP row;
        row.imageName = tokens[0];
        // The digit test tells a row with a session name from one without. In "My App 12 1 900 K"
        // the fifth word from the end is "App", so the next branch takes 12 as the process and 1
        // as the session.
        if (n >= 6 && digits(tokens[n - 5]))
        {
            row.processId = tokens[n - 5];
            row.sessionName = tokens[n - 4];
            row.sessionNumber = tokens[n - 3];
        }
        else if (digits(tokens[n - 4]))
        {
            row.processId = tokens[n - 4];
            row.sessionNumber = tokens[n - 3];
        }
        else
        {
            // A row with no number in either place is still kept, and so still counts in
            // GetNumberOfProcesses.
            row.processId = "-1";
            row.sessionNumber = "0";
        }
        std::string memory = tokens[n - 2];
        // Drops digit grouping in either style, so "12.345" and "12,345" both become "12345".
        memory.erase(std::remove_if(memory.begin(), memory.end(), [](char c) { return c == '.' || c == ','; }),
                     memory.end());
        row.memoryUsage = memory;
        rows.push_back(row);
    }
    return rows;
}

int OrvSystemTools::GetNumberOfProcesses(const std::string& filter)
{
    return static_cast<int>(AskTaskManager(filter).size());
}

void OrvSystemTools::PrintMemoryInfo()
{
    std::ifstream meminfo("/proc/meminfo");
    if (!meminfo)
        return;
    long long totalKb = -1;
    long long availableKb = -1;
    std::string key;
    long long value = 0;
    std::string unit;
    std::string line;
    while (std::getline(meminfo, line))
    {
        std::istringstream fields(line);
        if (!(fields >> key >> value))
            continue;
        if (key == "MemTotal:")
            totalKb = value;
        else if (key == "MemAvailable:")
            availableKb = value;
    }
    // Prints both figures or neither; this also keeps the -1 start values out of the unsigned
    // conversion below.
    if (totalKb < 0 || availableKb < 0)
        return;
    auto bytes = [](long long kb)
    {
        // The kernel reports units of 1024 bytes: 2048 becomes 2097152 before grouping.
        std::string t = GroupDigits(std::to_string(static_cast<unsigned long long>(kb) * 1024ull));
        if (t.size() < 16)
            t = std::string(16 - t.size(), ' ') + t;
        return t;
    };
    OrvHooks::Line(ORV_OUT_INFO, "Phys. memory (total)         = " + bytes(totalKb) + " (Byte)");
    OrvHooks::Line(ORV_OUT_INFO, "Phys. memory (available)     = " + bytes(availableKb) + " (Byte)");
}

// Probes step, twice step and so on with single allocations. A step of 64 and a limit of 150 tries
// 64, 128 and 192, and returns 192 if all succeed, so the result may pass the limit. UINT32_MAX as
// limit means none.
uint32_t OrvSystemTools::GetSizeOfLargestAvailableMemoryBlock(uint32_t step, uint32_t limit)
{
    // With a step of zero the size would not grow and the loop might not end.
    if (step == 0)
        return 0;
    uint32_t size = step;
    for (;;)
    {
        void* block = std::malloc(size);
        if (!block)
            return size;
        // Released before the next try, so each probe asks for one block and not for the sum of
        // all so far.
        std::free(block);
        if (limit != UINT32_MAX && size >= limit)
            return size;
        // Tested before the addition, since an unsigned wrap would restart the probe at small
        // sizes.
        if (size > UINT32_MAX - step)
            return size; // the next step would leave the 32-bit range
        size += step;
    }
}

// Kept for their callers: per-call memory figures and heap tuning have no use on this platform.
void OrvSystemTools::GetAndPrintMemoryUsage(uint64_t&) {}
// As above: nothing printed, nothing counted.
uint64_t OrvSystemTools::PrintMemoryUsage(OrvLog&, const std::string&)
{
    return 0;
}
// The C library's heap needs no set-up on Linux; reported as done.
int OrvSystemTools::ConfigureHeap(int)
{
    return 1;
}
