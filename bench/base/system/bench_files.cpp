// Folder listing, sorting of a scan result and removal of a temporary tree.

#include "tests/common/TempFolder.h"
#include "base/strings/OrvHooks.h"
#include "base/system/OrvSTLTools.h"
#include "base/system/OrvFolderTools.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

namespace
{
namespace fs = std::filesystem;

// Global because the output hook set in QuietLogs stays installed after the benchmark that set it
// has returned.
std::ostringstream gSink;

void QuietLogs()
{
    OrvHooks::Installed().output = [](const std::string& text, const std::string&, int, int, int, int, int)
    { gSink << text << '\n'; };
    gSink.str("");
}

std::string ScratchDir(const std::string& stem)
{
    return MakeTempFolderOrDie(stem + "_");
}

// Folders of n files, half of them part files, made once per size.
std::map<int, std::string> folders;

// The benchmark functions are entered more than once, and the map spares them making the files
// again. The returned reference stays valid when other sizes are added, as a std::map does not
// move its elements.
const std::string& FolderOf(int n)
{
    auto it = folders.find(n);
    if (it != folders.end())
        return it->second;
    std::string dir = ScratchDir("orvbench_scan");
    for (int i = 0; i < n; ++i)
    {
        // 7919 shares no factor with the sizes used here, so each number below n comes up once:
        // with n = 1000, i = 1 gives "/p0000919.prt". The product is an int and would overflow for
        // folders above about 271000 files.
        char name[64];
        // Names out of order, so that the listing really has to be sorted.
        std::snprintf(name, sizeof name, "/p%07d.%s", (i * 7919) % n, i % 2 ? "prt" : "jt");
        // The temporary stream closes at the end of the statement, so open files do not add up.
        std::ofstream(dir + name).put('x');
    }
    return folders.emplace(n, dir).first->second;
}

void BM_ScanDirWithPattern(benchmark::State& state)
{
    QuietLogs();
    const std::string& dir = FolderOf(static_cast<int>(state.range(0)));
    size_t found = 0;
    for (auto _ : state)
    {
        std::list<std::string> parts = OrvFolderTools::ScanDir(dir, "prt$", 1, 0, nullptr);
        found = parts.size();
        benchmark::DoNotOptimize(parts);
    }
    state.counters["found"] = static_cast<double>(found);
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_ScanDirWithPattern)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Complexity();

void BM_SortScanResult(benchmark::State& state)
{
    QuietLogs();
    // Scanned once ahead of the loop, so that only the sorting is timed.
    std::list<std::string> parts =
        OrvFolderTools::ScanDir(FolderOf(static_cast<int>(state.range(0))), "prt$", 1, 0, nullptr);
    for (auto _ : state)
    {
        std::list<std::string> sorted = OrvSTLTools::SortList(parts);
        benchmark::DoNotOptimize(sorted);
    }
    // The length of the sorted list, not the file count in range(0), is what the fit has to use.
    state.SetComplexityN(static_cast<int64_t>(parts.size()));
}
BENCHMARK(BM_SortScanResult)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oNLogN);

void BM_RemoveTemporaryTree(benchmark::State& state)
{
    QuietLogs();
    const int files = static_cast<int>(state.range(0));
    for (auto _ : state)
    {
        // Removal uses up the tree, so each round builds a new one off the clock: 10000 files make
        // 10 folders of 1000.
        state.PauseTiming();
        std::string dir = ScratchDir("orvbench_tree");
        for (int d = 0; d < 10; ++d)
        {
            std::string sub = dir + "/sub" + std::to_string(d);
            fs::create_directory(sub);
            for (int i = 0; i < files / 10; ++i)
                std::ofstream(sub + "/f" + std::to_string(i) + ".tmp").put('x');
        }
        state.ResumeTiming();
        OrvFolderTools::RemoveDirRec(dir);
        state.PauseTiming();
        if (fs::exists(dir))
            state.SkipWithError("tree not removed");
        state.ResumeTiming();
    }
}
BENCHMARK(BM_RemoveTemporaryTree)->Arg(10000)->Iterations(3)->Unit(benchmark::kMillisecond);
} // namespace

// Written out instead of BENCHMARK_MAIN because the cached folders can go only after the last
// benchmark has run.
int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    for (const auto& folder : folders)
    {
        // With an error code remove_all does not throw on a file system error, and the remaining
        // folders still get their turn.
        std::error_code ec;
        fs::remove_all(folder.second, ec);
    }
    return 0;
}
