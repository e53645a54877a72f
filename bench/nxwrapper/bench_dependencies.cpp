// Listing the dependencies of an assembly of N parts (100 subassemblies, each
// with N/100 leaf parts in a folder of its own; every leaf has a WAVE link and
// an interpart expression) must grow linearly with N: the component walk, the
// session scans and the filters touch every part a constant number of times.

#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "tests/common/TempFolder.h"
#include "nxwrapper/ORVNXPart.h"
#include "nxwrapper/ORVNXPartClassificator.h"
#include "nxwrapper/ORVNXPartDependencies.h"
#include "nxwrapper/ORVNXSysUtils.h"
#include "tests/support/ORVNXTesting.h"
#include "tests/support/ORVNXTestState.h"

namespace
{
const char* const kIdentity = "|MODEL|0|1 0 0 0 1 0 0 0 1|0 0 0\n";

void Write(const std::string& path, const std::string& text)
{
    std::ofstream out(path, std::ios::binary);
    out << text;
}

// The folders made for the runs, removed when the program ends.
struct Folders
{
    std::map<int, std::string> rootOfSize;
    std::map<int, std::string> folderOfSize;
    ~Folders()
    {
        std::error_code ec;
        for (const auto& entry : folderOfSize)
        {
            std::filesystem::remove_all(entry.second, ec);
        }
    }
};

// The assembly of n parts under a new folder; returns the root part's path.
std::string MakeAssembly(int n)
{
    static Folders folders;
    std::map<int, std::string>& made = folders.rootOfSize;
    if (made.count(n) != 0)
    {
        return made[n];
    }
    std::string dir = MakeTempFolderOrDie("bench-deps-");
    folders.folderOfSize[n] = dir;
    const int subs = 100;
    const int leaves = n / subs;
    std::string root = "NXSIM-PART 1\npart uid=|units=MM\n";
    for (int s = 0; s < subs; ++s)
    {
        std::string folder = "d" + std::to_string(s);
        std::filesystem::create_directory(dir + "/" + folder);
        std::string sub = "NXSIM-PART 1\npart uid=|units=MM\n";
        for (int l = 0; l < leaves; ++l)
        {
            std::string leaf = "leaf_" + std::to_string(s) + "_" + std::to_string(l);
            sub += "comp " + std::to_string(l + 1) + "|L|" + folder + "/" + leaf + ".prt" + kIdentity;
            Write(dir + "/" + folder + "/" + leaf + ".prt",
                  "NXSIM-PART 1\npart uid=|units=MM\nexpr 1|p|Number|1|1|\"sub" + std::to_string(s) +
                      "\"::p|1|-\niref \"sub" + std::to_string(s) + "\"::p\nfeat 2|LINKED_BODY|LINK(2)|" + leaf +
                      "|sub" + std::to_string(s) + "|0|-|pilo|0\n");
        }
        Write(dir + "/sub" + std::to_string(s) + ".prt", sub);
        root += "comp " + std::to_string(s + 1) + "|S|sub" + std::to_string(s) + ".prt" + kIdentity;
    }
    Write(dir + "/asm.prt", root);
    made[n] = dir + "/asm.prt";
    return made[n];
}

void Reset()
{
    ORVNXTestState::ResetPartDependencies();
    ORVNXTesting_ResetAll();
    ORVNXTestState::ResetPart();
    ORVNXSysUtils_SetLogLevel(1);
}

// Open the assembly, retrieve every kind of dependency and read them with all filters off.
void BM_OpenAndListDependencies(benchmark::State& state)
{
    const std::string path = MakeAssembly(static_cast<int>(state.range(0)));
    std::size_t records = 0;
    for (auto _ : state)
    {
        state.PauseTiming();
        Reset();
        state.ResumeTiming();
        ORVNXPartDependencies deps(path.c_str());
        deps.Retrieve(ORV_NXPART_REF_TYPE_ANY);
        records = static_cast<std::size_t>(deps.GetSize(0, 1, 1, 1, ORV_NXPART_TYPE_ANY, ORV_NXPART_REF_TYPE_ANY));
        benchmark::DoNotOptimize(records);
    }
    state.counters["records"] = static_cast<double>(records);
    state.SetComplexityN(state.range(0));
    Reset();
}
BENCHMARK(BM_OpenAndListDependencies)
    ->Arg(1000)
    ->Arg(2500)
    ->Arg(5000)
    ->Arg(10000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(2)
    ->Complexity(benchmark::oN);

// The assembly is open: the component walk, the session scans and the filters alone.
void BM_ListDependenciesOfOpenAssembly(benchmark::State& state)
{
    const std::string path = MakeAssembly(static_cast<int>(state.range(0)));
    Reset();
    ORVNXPart* root = ORVNXPart::Open(path.c_str(), nullptr, 0, 0, ORV_CLASSIFY_VALIDATE_MODE_NONE, nullptr,
                                      ORV_NXPART_TYPE_UNDEFINED);
    for (auto _ : state)
    {
        state.PauseTiming();
        ORVNXTestState::ResetPartDependencies();
        state.ResumeTiming();
        ORVNXPartDependencies deps(*root);
        deps.Retrieve(ORV_NXPART_REF_TYPE_ANY);
        benchmark::DoNotOptimize(deps.GetSize(0, 1, 1, 1, ORV_NXPART_TYPE_ANY, ORV_NXPART_REF_TYPE_ANY));
    }
    state.SetComplexityN(state.range(0));
    Reset();
}
BENCHMARK(BM_ListDependenciesOfOpenAssembly)
    ->Arg(1000)
    ->Arg(2500)
    ->Arg(5000)
    ->Arg(10000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->Complexity(benchmark::oN);

} // namespace
