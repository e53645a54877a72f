// Listing the children of an assembly must grow linearly with its occurrences:
// an all-levels list asks every occurrence for its direct children once, and a
// walk by index (GetDirectChild 0, 1, 2, ...) is served from one list.

#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <ostream>
#include <streambuf>
#include <string>
#include <vector>

#include "tests/common/TempFolder.h"
#include "nxwrapper/ORVNXComponent.h"
#include "nxwrapper/ORVNXPart.h"
#include "nxwrapper/ORVNXSysUtils.h"
#include "tests/support/ORVNXTesting.h"
#include "../common/NullSink.h"

namespace
{
std::string NewFolder()
{
    return MakeTempFolderOrDie("bench-components-");
}

// Component i is placed at (i, 0, 0), so no two children of one father share a place. With count 0
// only the header is written and child is unused, which is how the leaf parts are made.
void WritePart(const std::string& path, const std::string& child, int count)
{
    std::ofstream out(path, std::ios::binary);
    out << "NXSIM-PART 1\npart uid=|units=MM\n";
    for (int i = 1; i <= count; ++i)
        out << "comp " << i << "|C" << i << "|" << child << "|MODEL|0|1 0 0 0 1 0 0 0 1|" << i << " 0 0\n";
}

// Assemblies by shape, written once and removed when the program ends.
struct Assemblies
{
    // Keyed by shape and size, such as "wide250". The library may call a benchmark function
    // several times for one size, and the later calls find the folder here instead of writing it
    // again.
    std::map<std::string, std::string> folders;
    ~Assemblies()
    {
        // With the error code remove_all reports a failed removal instead of throwing, as an
        // exception leaving a destructor would end the program.
        std::error_code ec;
        for (const auto& entry : folders)
            std::filesystem::remove_all(entry.second, ec);
    }
    // top with `width` children of one leaf part.
    std::string Wide(int width)
    {
        const std::string key = "wide" + std::to_string(width);
        // Asked with count() because operator[] would itself insert an empty entry for a missing
        // key.
        if (!folders.count(key))
        {
            folders[key] = NewFolder();
            WritePart(folders[key] + "/top.prt", "leaf.prt", width);
            WritePart(folders[key] + "/leaf.prt", "", 0);
        }
        return folders[key] + "/top.prt";
    }
    // Five levels of `fanOut` children each: fanOut + fanOut^2 + ... + fanOut^5 occurrences.
    std::string Deep(int fanOut)
    {
        const std::string key = "deep" + std::to_string(fanOut);
        if (!folders.count(key))
        {
            folders[key] = NewFolder();
            WritePart(folders[key] + "/top.prt", "l1.prt", fanOut);
            // Each file names the next one as its child, so six small files stand for the whole
            // tree: top.prt uses l1.prt, and l1 to l4 each use the level below. l5.prt has no
            // children and ends the chain.
            for (int level = 1; level < 5; ++level)
                WritePart(folders[key] + "/l" + std::to_string(level) + ".prt",
                          "l" + std::to_string(level + 1) + ".prt", fanOut);
            WritePart(folders[key] + "/l5.prt", "", 0);
        }
        return folders[key] + "/top.prt";
    }
};

Assemblies& TheAssemblies()
{
    // Built on first use and destroyed at program exit, so the folders outlast the single
    // benchmark runs.
    static Assemblies assemblies;
    return assemblies;
}

// Opens the assembly in a fresh session; the root component of its part.
ORVNXComponent* FreshRoot(const std::string& path, std::ostream& sink)
{
    ORVNXTesting_ResetAll();
    // Set anew for each root, since Finish detaches the stream at the end of a run.
    ORVNXSysUtils_SetLogStream(&sink, "", "");
    ORVNXSysUtils_SetLogLevel(2);
    ORVNXPart* part = ORVNXPart::Open(path.c_str(), nullptr, 0, 0, ORV_CLASSIFY_VALIDATE_MODE_NONE, nullptr,
                                      ORV_NXPART_TYPE_UNDEFINED);
    return part ? part->GetRootComponent() : nullptr;
}

// The complexity N is the number of occurrences, not the benchmark's argument: a fan-out of 4 is
// fitted as 1364.
void Finish(benchmark::State& state, long long occurrences)
{
    ORVNXSysUtils_SetLogStream(nullptr, nullptr, nullptr);
    ORVNXTesting_ResetAll();
    state.SetItemsProcessed(state.iterations() * occurrences);
    state.SetComplexityN(occurrences);
}

void BM_WideAssemblyChildren(benchmark::State& state)
{
    const int width = static_cast<int>(state.range(0));
    // Fetched before the loop, so writing the files is never timed.
    const std::string path = TheAssemblies().Wide(width);
    std::ostream& sink = NullSink();
    for (auto _ : state)
    {
        state.PauseTiming();
        ORVNXComponent* root = FreshRoot(path, sink);
        state.ResumeTiming();
        ORVNXComponentList* all = root->GetAllChildren();
        benchmark::DoNotOptimize(all);
        // The list is released inside the timed part, so its cost counts too, and before the walk
        // by index starts.
        ORVNXComponent::TidyChildrenList(all);
        const int count = root->GetNumDirectChildren(ORV_NXOBJECT_CHILDTYPE_NXCOMPONENT_OCC_GLOBAL);
        for (int i = 0; i < count; ++i)
            benchmark::DoNotOptimize(root->GetDirectChild(i, ORV_NXOBJECT_CHILDTYPE_NXCOMPONENT_OCC_GLOBAL));
    }
    Finish(state, width);
}

void BM_DeepAssemblyChildren(benchmark::State& state)
{
    const int fanOut = static_cast<int>(state.range(0));
    const std::string path = TheAssemblies().Deep(fanOut);
    long long occurrences = 0;
    // n is the size of one level: for a fan-out of 4 it runs 4, 16, 64, 256, 1024, in sum 1364.
    for (long long level = 1, n = fanOut; level <= 5; ++level, n *= fanOut)
        occurrences += n;
    std::ostream& sink = NullSink();
    for (auto _ : state)
    {
        state.PauseTiming();
        ORVNXComponent* root = FreshRoot(path, sink);
        state.ResumeTiming();
        ORVNXComponentList* all = root->GetAllChildren();
        benchmark::DoNotOptimize(all);
        ORVNXComponent::TidyChildrenList(all);
    }
    Finish(state, occurrences);
}

} // namespace

// Complexity() fits a growth curve through the times of the sizes listed here, so each benchmark
// needs several of them.
BENCHMARK(BM_WideAssemblyChildren)->Arg(250)->Arg(1000)->Arg(4000)->Unit(benchmark::kMillisecond)->Complexity();
// 5 levels: 1364, 3905 and 19607 occurrences.
BENCHMARK(BM_DeepAssemblyChildren)->Arg(4)->Arg(5)->Arg(7)->Unit(benchmark::kMillisecond)->Complexity();

BENCHMARK_MAIN();
