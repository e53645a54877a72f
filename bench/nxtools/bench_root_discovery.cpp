// Root discovery over a folder of 10,000 stand-in parts that form 50
// assemblies (each a top with 199 leaves of its own), against the time the
// stand-in takes to open every part once; the half folder (25 assemblies)
// shows the growth. Dependencies are compared as
// normalised paths in hash sets, so the discovery stays linear in parts
// plus references.
//
//   BM_OpenEveryPart:   each part file opened once
//   BM_RootDiscovery:   GetRootDocuments over the folder (50 roots found)
// Counters: time per part; peak_rss_mb, the process's peak resident size
// after the run (the stand-in keeps every opened part loaded, as NX does).

#include <malloc.h>
#include <stdlib.h>
#include <sys/resource.h>

#include <fstream>
#include <list>
#include <map>
#include <streambuf>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "run/OrvRunState.h"
#include "tests/common/TempFolder.h"
#include "asm/AsmStruct.h"
#include "base/log/OrvLog.h"
#include "base/log/OrvQuorel.h"
#include "base/system/OrvFolderTools.h"
#include "nxtools/OrvNXPDMTools.h"
#include "nxtools/OrvNXScannerPDM.h"
#include "nxtools/OrvNXSingleton.h"
#include "nxwrapper/ORVNXObjectManager.h"
#include "nxwrapper/ORVNXPart.h"
#include "nxwrapper/ORVNXSysUtils.h"
#include "tests/support/ORVNXTesting.h"
#include "ScanBenchSession.h"

namespace
{
const int kLeaves = 199;

int Parts(int assemblies)
{
    return assemblies * (kLeaves + 1);
}

// One folder per size, written once per process.
const std::string& Folder(int assemblies)
{
    static std::map<int, std::string> folders;
    std::string& dir = folders[assemblies];
    if (!dir.empty())
        return dir;
    dir = [assemblies]
    {
        const std::string folder = MakeTempFolderOrDie("bench-roots-");
        for (int a = 0; a < assemblies; ++a)
        {
            const std::string top = "A" + std::to_string(a);
            std::ofstream out(folder + "/" + top + ".prt");
            out << "NXSIM-PART 1\npart uid=|units=MM\nArrangements\n";
            for (int l = 0; l < kLeaves; ++l)
            {
                const std::string leaf = top + "L" + std::to_string(l);
                out << "comp " << l + 1 << "|" << leaf << "_1|" << leaf << ".prt|MODEL|0|1 0 0 0 1 0 0 0 1|" << l
                    << " 0 0\n";
                std::ofstream(folder + "/" + leaf + ".prt") << "NXSIM-PART 1\npart uid=|units=MM\n";
            }
        }
        return folder;
    }();
    return dir;
}

void Report(benchmark::State& state, int assemblies)
{
    state.counters["per_part"] = benchmark::Counter(static_cast<double>(state.iterations()) * Parts(assemblies),
                                                    benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    state.counters["peak_rss_mb"] = static_cast<double>(usage.ru_maxrss) / 1024.0;
}

void BM_OpenEveryPart(benchmark::State& state)
{
    const int assemblies = static_cast<int>(state.range(0));
    const std::list<std::string> files = OrvFolderTools::ScanDir(Folder(assemblies), "prt$", 1, 0, nullptr);
    for (auto _ : state)
    {
        state.PauseTiming();
        FreshScanSession();
        state.ResumeTiming();
        for (const std::string& file : files)
            benchmark::DoNotOptimize(ORVNXPart::Open(file.c_str(), nullptr, 0, 0, ORV_CLASSIFY_VALIDATE_MODE_NONE,
                                                     nullptr, ORV_NXPART_TYPE_UNDEFINED));
    }
    FreshScanSession();
    Report(state, assemblies);
}

void BM_RootDiscovery(benchmark::State& state)
{
    smpFileLog->SetStream(nullptr);
    smpConsoleLog->SetStream(nullptr);
    const int assemblies = static_cast<int>(state.range(0));
    OrvRunState::SetWorkingDir(Folder(assemblies));
    std::size_t roots = 0;
    for (auto _ : state)
    {
        state.PauseTiming();
        FreshScanSession();
        state.ResumeTiming();
        OrvNXScannerPDM scanner;
        std::map<std::string, std::string> dependencies, geometry, drawings;
        roots = scanner.GetRootDocuments(Folder(assemblies), dependencies, geometry, drawings).size();
    }
    if (roots != static_cast<std::size_t>(assemblies))
        state.SkipWithError("root discovery did not find every assembly");
    FreshScanSession();
    Report(state, assemblies);
}
} // namespace

BENCHMARK(BM_OpenEveryPart)->Unit(benchmark::kMillisecond)->Iterations(2)->Arg(50);
BENCHMARK(BM_RootDiscovery)->Unit(benchmark::kMillisecond)->Iterations(2)->Arg(25)->Arg(50);
