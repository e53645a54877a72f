// The structure scan of an NX assembly against the time the stand-in alone
// takes to open the same parts. The scan must stay linear in unique parts
// plus links: every file is expanded once and every node lookup is indexed.
//
//   BM_ScanShared/Open_Shared:  2,001 unique parts, 19,100 links (100
//                               sub-assemblies of 19 leaves used 10 times each)
//   BM_ScanUnique/Open_Unique: 20,001 unique parts, 20,000 links (200
//                               sub-assemblies of 99 leaves used once)
// Counters: time per unique part and per link; the scan/open ratio is the
// quotient of the Scan and Open rows of one shape. The parts carry their
// master attributes, as PDM data does; BM_ScanSharedBare leaves them out, so
// every node also looks for alternates on the components that use its part.

#include <malloc.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <ostream>
#include <streambuf>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "tests/common/TempFolder.h"
#include "asm/AsmStruct.h"
#include "base/log/OrvLog.h"
#include "base/log/OrvQuorel.h"
#include "nxtools/OrvNXScannerPDM.h"
#include "nxtools/OrvNXSingleton.h"
#include "nxwrapper/ORVNXObjectManager.h"
#include "nxwrapper/ORVNXPart.h"
#include "nxwrapper/ORVNXSysUtils.h"
#include "tests/support/ORVNXTesting.h"
#include "ScanBenchSession.h"

namespace
{
struct Shape
{
    int subs;
    int leavesPerSub;
    int usesPerLeaf;
    int UniqueParts() const { return 1 + subs + subs * leavesPerSub; }
    int Links() const { return subs + subs * leavesPerSub * usesPerLeaf; }
};

const Shape kShared{100, 19, 10};
const Shape kUnique{200, 99, 1};

// The assembly of a shape, written once per process into a fresh folder.
std::string WriteAssembly(const Shape& shape, const std::string& name, bool attributes)
{
    auto header = [attributes](std::ostream& out, const std::string& partName)
    {
        out << "NXSIM-PART 1\npart uid=|units=MM\n";
        if (attributes)
            out << "attr PARTNUMBER|String|0|-|" << partName << "\nattr NOMENCLATURE|String|0|-|N " << partName
                << "\nattr REVISION|String|0|-|A\n";
    };
    const std::string dir = MakeTempFolderOrDie("bench-nx-scan-");
    std::ofstream top(dir + "/" + name + ".prt");
    header(top, name);
    for (int s = 0; s < shape.subs; ++s)
    {
        const std::string sub = "S" + std::to_string(s);
        top << "comp " << s + 1 << "|" << sub << "_1|" << sub << ".prt|MODEL|0|1 0 0 0 1 0 0 0 1|" << s << " 0 0\n";
        std::ofstream out(dir + "/" + sub + ".prt");
        header(out, sub);
        int id = 1;
        for (int l = 0; l < shape.leavesPerSub; ++l)
        {
            const std::string leaf = sub + "L" + std::to_string(l);
            std::ofstream leafOut(dir + "/" + leaf + ".prt");
            header(leafOut, leaf);
            for (int u = 0; u < shape.usesPerLeaf; ++u, ++id)
                out << "comp " << id << "|" << leaf << "_" << u + 1 << "|" << leaf << ".prt|MODEL|0|1 0 0 0 1 0 0 0 1|"
                    << u << " " << l << " 0\n";
        }
    }
    return dir + "/" + name + ".prt";
}

const std::string& SharedAssembly()
{
    static const std::string path = WriteAssembly(kShared, "shared", true);
    return path;
}

const std::string& BareAssembly()
{
    static const std::string path = WriteAssembly(kShared, "bare", false);
    return path;
}

const std::string& UniqueAssembly()
{
    static const std::string path = WriteAssembly(kUnique, "unique", true);
    return path;
}

void Report(benchmark::State& state, const Shape& shape)
{
    const double runs = static_cast<double>(state.iterations());
    state.counters["per_unique_part"] =
        benchmark::Counter(runs * shape.UniqueParts(), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["per_link"] =
        benchmark::Counter(runs * shape.Links(), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void Scan(benchmark::State& state, const Shape& shape, const std::string& path)
{
    smpFileLog->SetStream(nullptr);
    smpConsoleLog->SetStream(nullptr);
    for (auto _ : state)
    {
        state.PauseTiming();
        FreshScanSession();
        state.ResumeTiming();
        OrvNXScannerPDM scanner;
        scanner.CreateAsmStruct(path, 0, 0, g_MasterAsmStruct, nullptr, 0, 0, 0, 0, 0, 1);
        benchmark::DoNotOptimize(g_MasterAsmStruct.GetNumNodes());
    }
    if (g_MasterAsmStruct.GetNumNodes() != shape.UniqueParts())
        state.SkipWithError("the scan did not reach every unique part");
    FreshScanSession();
    ORVNXSysUtils_SetLogStream(nullptr, nullptr, nullptr);
    Report(state, shape);
}

// The stand-in alone: opening the top file loads every part below it.
void Open(benchmark::State& state, const Shape& shape, const std::string& path)
{
    for (auto _ : state)
    {
        state.PauseTiming();
        FreshScanSession();
        state.ResumeTiming();
        benchmark::DoNotOptimize(ORVNXPart::Open(path.c_str(), nullptr, 0, 0, ORV_CLASSIFY_VALIDATE_MODE_NONE, nullptr,
                                                 ORV_NXPART_TYPE_UNDEFINED));
    }
    FreshScanSession();
    ORVNXSysUtils_SetLogStream(nullptr, nullptr, nullptr);
    Report(state, shape);
}

void BM_ScanShared(benchmark::State& state)
{
    Scan(state, kShared, SharedAssembly());
}
void BM_OpenShared(benchmark::State& state)
{
    Open(state, kShared, SharedAssembly());
}
void BM_ScanSharedBare(benchmark::State& state)
{
    Scan(state, kShared, BareAssembly());
}
void BM_ScanUnique(benchmark::State& state)
{
    Scan(state, kUnique, UniqueAssembly());
}
void BM_OpenUnique(benchmark::State& state)
{
    Open(state, kUnique, UniqueAssembly());
}
} // namespace

BENCHMARK(BM_OpenShared)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ScanShared)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ScanSharedBare)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_OpenUnique)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_ScanUnique)->Unit(benchmark::kMillisecond)->Iterations(2);
