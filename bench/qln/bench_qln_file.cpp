// Scanning a generated QLN file of 100,000 parts (a master, a version, a file
// and two relations each, about 50 MB) into entities and the grid, and
// patching it back. The file is made in a temporary folder at the first run.
// When xmlwf (expat's checker) is installed, it reads the same file after the
// scan, and its line shows both throughputs side by side (the best of the
// runs, by wall and by processor time) with the scan's peak heap over the
// file size: the scan is meant to be at least as fast as xmlwf and to hold at
// most three times the file. The machine's speed drifts, so each scan is
// followed at once by a run of xmlwf on the file, and the share of xmlwf's
// speed is the median over these pairs (paired_cpu_speed_share; the
// counters of xmlwf's own line compare the best runs of each).
#include <stdlib.h>
#include <sys/resource.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <new>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "base/log/OrvLog.h"
#include "qln/OrvQLNEntity.h"
#include "qln/OrvQLNEntityGrid.h"
#include "qln/OrvQLNFile.h"
#include "qln/OrvQLNRunModes.h"
#include "qln/OrvQLNTypeUtils.h"
#include "CountingHeap.h"
#include "../common/QuietLogs.h"
#include "../common/Median.h"
#include "../common/Xmlwf.h"
#include "tests/support/OrvQLNTestState.h"

namespace
{

// ORV_BENCH_QLN_PARTS makes a smaller file, for a profile under valgrind.
int Parts()
{
    const char* given = getenv("ORV_BENCH_QLN_PARTS");
    const int parts = given != nullptr ? atoi(given) : 0;
    return parts > 0 ? parts : 100000;
}

// The scan's best times and peak heap, for xmlwf's line.
double g_ScanSeconds = 0;
// Medians of xmlwf's time over the scan's, each xmlwf run right after a scan.
double g_PairedSpeedShare = 0;
double g_PairedCpuSpeedShare = 0;
double g_ScanCpuSeconds = 0;
double g_ScanHeapPerFileSize = 0;
// Of the scan with the best processor time: its share of system time and the
// page faults it took (fresh memory comes a page at a time).
double g_ScanSysSeconds = 0;
long g_ScanPageFaults = 0;

double SystemSeconds(const rusage& usage)
{
    return static_cast<double>(usage.ru_stime.tv_sec) + static_cast<double>(usage.ru_stime.tv_usec) / 1e6;
}

double Seconds(clockid_t clock)
{
    timespec now{};
    clock_gettime(clock, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

// The generated files; their folder goes when the benchmark ends.
struct Files
{
    std::string dir;
    std::string input;
    int64_t size = 0;
    bool made = false;
    ~Files()
    {
        std::error_code ignored;
        if (made)
            std::filesystem::remove_all(dir, ignored);
    }
};

std::string Attr(const char* name, const std::string& value)
{
    return std::string("  ") + name + "=\"" + value + "\"\n";
}

void MakeFiles(Files& made)
{
    char pattern[] = "/tmp/orvbenchqlnXXXXXX";
    made.made = mkdtemp(pattern) != nullptr;
    if (!made.made)
        return;
    made.dir = pattern;
    made.input = made.dir + "/parts.qln";
    std::ofstream out(made.input, std::ios::binary);
    out << "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
           "<iso_10303_28 representation_category=\"OSEB\" version=\"TS-1\">\n"
           "<iso_10303_28_header>\n"
           "  <documentation>File written by Quellin server</documentation>\n"
           "</iso_10303_28_header>\n"
           "<express_data id=\"DS1\">\n"
           "<osb:uos\n"
           "  xmlns=\"urn:iso10303-28:oseb/Quellin_pdm_schema\"\n"
           "  xmlns:osb=\"urn:iso10303-28:oseb\"\n"
           "  c=\"\">\n";
    for (int i = 0, parts = Parts(); i < parts; ++i)
    {
        const int base = 10 * i + 100;
        const std::string number = "P" + std::to_string(100000 + i);
        const std::string master = std::to_string(base);
        const std::string version = std::to_string(base + 1);
        const std::string file = std::to_string(base + 2);
        out << "<J0prtmst x-id=\"ID" << master << "\"\n"
            << Attr("Class", "j0PrtMst") << Attr("Obid", "#" + master) << "/>\n";
        out << "<J0prtver x-id=\"ID" << version << "\"\n"
            << Attr("Class", "j0PrtVer") << Attr("Partnumber", number) << Attr("Revision", "1")
            << Attr("Nomenclature", "Part &amp; piece " + number) << "/>\n";
        out << "<Itemrev x-id=\"ID" << base + 3 << "\"\n"
            << Attr("Class", "ItemRev") << Attr("Left-r", "ID" + master) << Attr("Right-r", "ID" + version)
            << Attr("Class1", "j0PrtMst") << Attr("Class2", "j0PrtVer") << "/>\n";
        out << "<J0nxprt x-id=\"ID" << file << "\"\n"
            << Attr("Class", "j0NXPrt") << Attr("Relativepath", number + ".prt") << "/>\n";
        out << "<J2pbidti x-id=\"ID" << base + 4 << "\"\n"
            << Attr("Class", "j2PbiDti") << Attr("Left-r", "ID" + version) << Attr("Right-r", "ID" + file)
            << Attr("Class1", "j0PrtVer") << Attr("Class2", "j0NXPrt") << "/>\n";
    }
    out << "</osb:uos>\n</express_data>\n</iso_10303_28>\n";
    out.close();
    made.size = static_cast<int64_t>(std::filesystem::file_size(made.input));
}

const Files& GetFiles()
{
    static Files files;
    if (!files.made)
        MakeFiles(files);
    return files;
}

void ResetModel()
{
    OrvQLNTestState::ResetFile();
    OrvQLNTestState::ResetFolderModes();
    OrvQLNTestState::ResetEntityGrid();
    OrvQLNTestState::ResetEntityRegistry();
    OrvQLNTestState::ResetTypeUtils();
    OrvQLNTypeUtils::RegisterAllTypes();
}

OrvQLNFile* Scan(const Files& files, const std::string& output)
{
    ResetModel();
    OrvQLNFile* file = OrvQLNFile::GetInstance();
    file->Open(files.input, output);
    file->ScanInFile();
    OrvQLNEntityGrid::GetInstance()->Complete();
    return file;
}

void BM_ScanQlnFile(benchmark::State& state)
{
    QuietLogs();
    const Files& files = GetFiles();
    if (!files.made)
    {
        state.SkipWithError("no temporary folder");
        return;
    }
    int64_t heldMax = 0;
    double best = 1e30;
    double bestCpu = 1e30;
    std::vector<double> pairedShares, pairedCpuShares;
    for (auto _ : state)
    {
        state.PauseTiming();
        ResetModel();
        const int64_t before = g_Heap.load();
        g_HeapPeak = before;
        state.ResumeTiming();
        rusage usageBefore{};
        getrusage(RUSAGE_SELF, &usageBefore);
        const double start = Seconds(CLOCK_MONOTONIC);
        const double startCpu = Seconds(CLOCK_PROCESS_CPUTIME_ID);
        OrvQLNFile* file = Scan(files, "");
        benchmark::DoNotOptimize(file);
        const double wall = Seconds(CLOCK_MONOTONIC) - start;
        best = std::min(best, wall);
        const double cpu = Seconds(CLOCK_PROCESS_CPUTIME_ID) - startCpu;
        rusage usageAfter{};
        getrusage(RUSAGE_SELF, &usageAfter);
        if (cpu < bestCpu)
        {
            bestCpu = cpu;
            g_ScanSysSeconds = SystemSeconds(usageAfter) - SystemSeconds(usageBefore);
            g_ScanPageFaults = usageAfter.ru_minflt - usageBefore.ru_minflt;
        }
        state.PauseTiming();
        heldMax = std::max(heldMax, g_HeapPeak.load() - before);
        rusage xmlwf{};
        const double xmlwfStart = Seconds(CLOCK_MONOTONIC);
        if (RunXmlwf(files.input, xmlwf))
        {
            pairedShares.push_back((Seconds(CLOCK_MONOTONIC) - xmlwfStart) / wall);
            pairedCpuShares.push_back(CpuSeconds(xmlwf) / cpu);
        }
        state.ResumeTiming();
    }
    g_PairedSpeedShare = Median(pairedShares);
    g_PairedCpuSpeedShare = Median(pairedCpuShares);
    const double size = static_cast<double>(files.size);
    g_ScanSeconds = best;
    g_ScanCpuSeconds = bestCpu;
    g_ScanHeapPerFileSize = static_cast<double>(heldMax) / size;
    state.SetBytesProcessed(state.iterations() * files.size);
    state.counters["file_MB"] = size / 1e6;
    state.counters["entities"] = static_cast<double>(OrvQLNFile::GetInstance()->GetEntities().size());
    state.counters["best_MB_per_s"] = size / 1e6 / best;
    state.counters["best_cpu_MB_per_s"] = size / 1e6 / bestCpu;
    state.counters["peak_heap_per_file_size"] = g_ScanHeapPerFileSize;
    state.counters["best_cpu_sys_share"] = g_ScanSysSeconds / bestCpu;
    state.counters["best_cpu_page_faults"] = static_cast<double>(g_ScanPageFaults);
    // The process's high-water mark so far; the scan runs first, so this is
    // its peak (with the program's own few megabytes).
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    state.counters["peak_rss_MB"] = static_cast<double>(usage.ru_maxrss) / 1024.0;
    ResetModel();
}
BENCHMARK(BM_ScanQlnFile)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

void BM_PatchQlnFile(benchmark::State& state)
{
    QuietLogs();
    const Files& files = GetFiles();
    if (!files.made)
    {
        state.SkipWithError("no temporary folder");
        return;
    }
    const std::string output = files.dir + "/patched.qln";
    for (auto _ : state)
    {
        state.PauseTiming();
        OrvQLNFile* file = Scan(files, output);
        OrvQLNEntity::SetSerializationMode(ORV_QLN_SER_FINAL_OUTPUT);
        state.ResumeTiming();
        file->WriteOutFile();
    }
    state.SetBytesProcessed(state.iterations() * files.size);
    ResetModel();
}
BENCHMARK(BM_PatchQlnFile)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();

// xmlwf on the same file, as a child process, in wall time (its processor
// time from the child's usage), after the scan: its line shows the scan's
// figures beside its own. (Its peak memory is not taken here: a spawned child
// starts with the parent's high-water mark.)
void BM_XmlwfSameFile(benchmark::State& state)
{
    const Files& files = GetFiles();
    if (!files.made)
    {
        state.SkipWithError("no temporary folder");
        return;
    }
    double best = 1e30;
    double bestCpu = 1e30;
    for (auto _ : state)
    {
        rusage usage{};
        const double start = Seconds(CLOCK_MONOTONIC);
        if (!RunXmlwf(files.input, usage))
        {
            state.SkipWithError("xmlwf is not installed (Debian package expat)");
            return;
        }
        best = std::min(best, Seconds(CLOCK_MONOTONIC) - start);
        bestCpu = std::min(bestCpu, CpuSeconds(usage));
    }
    const double size = static_cast<double>(files.size) / 1e6;
    state.SetBytesProcessed(state.iterations() * files.size);
    state.counters["xmlwf_MB_per_s"] = size / best;
    state.counters["xmlwf_cpu_MB_per_s"] = size / bestCpu;
    if (g_ScanSeconds > 0)
    {
        state.counters["scan_MB_per_s"] = size / g_ScanSeconds;
        state.counters["scan_cpu_MB_per_s"] = size / g_ScanCpuSeconds;
        // At least 1 when the scan is as fast as xmlwf.
        state.counters["scan_speed_share"] = best / g_ScanSeconds;
        state.counters["scan_cpu_speed_share"] = bestCpu / g_ScanCpuSeconds;
        state.counters["scan_peak_heap_per_file_size"] = g_ScanHeapPerFileSize;
        state.counters["paired_speed_share"] = g_PairedSpeedShare;
        state.counters["paired_cpu_speed_share"] = g_PairedCpuSpeedShare;
    }
}
BENCHMARK(BM_XmlwfSameFile)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

} // namespace
