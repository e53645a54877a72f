// Removing the matching children of an assembly must grow (close to) linearly with
// its children: every child is compared once, in one walk over one child list,
// not once per removal. Nine of every ten children match and go.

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
#include "nxwrapper/ORVNXComparator.h"
#include "nxwrapper/ORVNXComponent.h"
#include "nxwrapper/ORVNXComponentAssembly.h"
#include "nxwrapper/ORVNXPart.h"
#include "nxwrapper/ORVNXSysUtils.h"
#include "tests/support/ORVNXTesting.h"
#include "../common/NullSink.h"

namespace
{

// A folder with top.prt of `count` children: every tenth places keep.prt, the others gone.prt.
struct Folder
{
    std::string path;
    explicit Folder(int count)
    {
        path = MakeTempFolderOrDie("bench-remove-");
        std::ofstream top(path + "/top.prt", std::ios::binary);
        top << "NXSIM-PART 1\npart uid=|units=MM\n";
        for (int i = 1; i <= count; ++i)
            top << "comp " << i << "|C" << i << "|" << (i % 10 == 0 ? "keep.prt" : "gone.prt")
                << "|MODEL|0|1 0 0 0 1 0 0 0 1|" << i << " 0 0\n";
        for (const char* leaf : {"/keep.prt", "/gone.prt"})
            std::ofstream(path + leaf, std::ios::binary) << "NXSIM-PART 1\npart uid=|units=MM\n";
    }
    ~Folder()
    {
        std::error_code ec;
        std::filesystem::remove_all(path, ec);
    }
};

void BM_RemoveMatchingChildren(benchmark::State& state)
{
    const int count = static_cast<int>(state.range(0));
    Folder folder(count);
    const std::string gone = folder.path + "/gone.prt";
    std::ostream& sink = NullSink();
    for (auto _ : state)
    {
        state.PauseTiming();
        ORVNXTesting_ResetAll();
        ORVNXSysUtils_SetLogStream(&sink, "", "");
        ORVNXSysUtils_SetLogLevel(2);
        ORVNXPart* top = ORVNXPart::Open((folder.path + "/top.prt").c_str(), nullptr, 0, 0,
                                         ORV_CLASSIFY_VALIDATE_MODE_NONE, nullptr, ORV_NXPART_TYPE_UNDEFINED);
        ORVNXComparator comparator;
        comparator.SetLeftPartNameC(gone.c_str());
        state.ResumeTiming();
        int removed = 0;
        top->GetComponentAssembly()->RemoveChildComponents(comparator, 0, removed);
        if (removed != count - count / 10)
            state.SkipWithError("wrong number of children removed");
    }
    ORVNXSysUtils_SetLogStream(nullptr, nullptr, nullptr);
    ORVNXTesting_ResetAll();
    state.SetItemsProcessed(state.iterations() * count);
    state.SetComplexityN(count);
}

} // namespace

BENCHMARK(BM_RemoveMatchingChildren)->Arg(1000)->Arg(2000)->Arg(4000)->Unit(benchmark::kMillisecond)->Complexity();
