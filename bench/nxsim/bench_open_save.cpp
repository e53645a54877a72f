// Opening an assembly of N part files through the stand-in and saving all of
// them. Items per second are parts per second; the per-part time must not grow
// with N (loading is linear in the number of parts).

#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "tests/common/TempFolder.h"
#include "nxsim/NXOpen.h"
#include "nxsim/PartFile.h"
#include "nxsim/Simulator.h"

namespace
{

// root -> S sub-assemblies -> leaves, N part files in all (one folder).
std::string MakeAssembly(int parts)
{
    // Each call makes its own temporary folder; the benchmark that asked for it removes it after
    // its loop.
    std::string dir = MakeTempFolderOrDie("nxsim-bench-");
    int subs = 100;
    // The division rounds down, so the number of files can stay below the number asked for: 1000
    // gives 899 / 100 = 8 leaves per sub-assembly and 1 + 100 + 800 = 901 files, 10000 gives 98
    // and 9901.
    int leavesPerSub = (parts - 1 - subs) / subs;
    nxsim::PartRecord root;
    std::string error;
    for (int s = 0; s < subs; ++s)
    {
        nxsim::PartRecord sub;
        for (int l = 0; l < leavesPerSub; ++l)
        {
            nxsim::ComponentRecord c;
            // Ids restart at 1 in each sub-assembly, so they are unique only within their parent;
            // the file name carries both indices because all parts share one folder.
            c.id = std::to_string(l + 1);
            c.file = "leaf_" + std::to_string(s) + "_" + std::to_string(l) + ".prt";
            c.name = c.file;
            c.referenceSet = "MODEL";
            sub.components.push_back(c);
            nxsim::PartRecord leaf;
            leaf.attributes.push_back({"PARTNUMBER", 5, false, "", c.file});
            nxsim::WritePartFileAtomic(dir + "/" + c.file, nxsim::FormatPartText(leaf), error);
        }
        nxsim::ComponentRecord c;
        c.id = std::to_string(s + 1);
        c.file = "sub_" + std::to_string(s) + ".prt";
        c.name = c.file;
        root.components.push_back(c);
        // Written only after the inner loop, since the text must hold the complete component list;
        // the root follows last for the same reason.
        nxsim::WritePartFileAtomic(dir + "/" + c.file, nxsim::FormatPartText(sub), error);
    }
    nxsim::WritePartFileAtomic(dir + "/root.prt", nxsim::FormatPartText(root), error);
    return dir;
}

// The part files are written once, before the timed loop, so only the reset, the opening and the
// count are measured.
void BM_OpenAssembly(benchmark::State& state)
{
    std::string dir = MakeAssembly(static_cast<int>(state.range(0)));
    std::size_t loaded = 0;
    for (auto _ : state)
    {
        nxsim::Simulator::Reset();
        NXOpen::PartLoadStatus* status = nullptr;
        NXOpen::Session::GetSession()->Parts()->OpenBase(dir + "/root.prt", &status);
        delete status;
        loaded = NXOpen::Session::GetSession()->Parts()->Count();
    }
    // Counts the parts really loaded, not the number asked for, so the rate stays right despite
    // the rounding in MakeAssembly.
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * loaded));
    state.counters["parts"] = static_cast<double>(loaded);
    nxsim::Simulator::Reset();
    std::filesystem::remove_all(dir);
}

// Does the same opening as BM_OpenAssembly inside the timed loop, so the saving cost is the
// difference between the two at equal N.
void BM_OpenAndSaveAll(benchmark::State& state)
{
    std::string dir = MakeAssembly(static_cast<int>(state.range(0)));
    std::size_t loaded = 0;
    for (auto _ : state)
    {
        nxsim::Simulator::Reset();
        NXOpen::PartLoadStatus* status = nullptr;
        NXOpen::PartCollection* parts = NXOpen::Session::GetSession()->Parts();
        parts->OpenBase(dir + "/root.prt", &status);
        delete status;
        for (NXOpen::BasePart* part : *parts)
            part->MarkModified();
        NXOpen::PartSaveStatus* saved = nullptr;
        bool any = false;
        parts->SaveAll(&any, &saved);
        delete saved;
        // Taken before the reset that follows the loop; the last iteration's count stands for all
        // of them.
        loaded = parts->Count();
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * loaded));
    state.counters["parts"] = static_cast<double>(loaded);
    nxsim::Simulator::Reset();
    std::filesystem::remove_all(dir);
}

BENCHMARK(BM_OpenAssembly)->Arg(1000)->Arg(2500)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenAndSaveAll)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

} // namespace
