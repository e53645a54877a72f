// Finding the classified root nodes of assemblies with shared sub-assemblies
// by size: 1,000, 10,000 and 50,000 nodes, time per node. The pieces are
// the sub-assemblies below the top (one per 147 nodes), so the number of
// pieces grows with the assembly; sizes above a new piece are cut, not
// measured again, so the time per node stays flat.
#include <filesystem>
#include <string>

#include <benchmark/benchmark.h>

#include "options/OrvOpt.h"
#include "tests/common/SharedSubAssemblies.h"
#include "tests/common/TempFolder.h"
#include "../common/NullSink.h"
#include "asm/AsmNode.h"
#include "asm/AsmStruct.h"
#include "base/log/OrvLog.h"
#include "base/strings/OrvHooks.h"
#include "options/OrvOption.h"
#include "options/OrvOptionList.h"
#include "options/OrvOptionListImpl.h"
#include "options/OrvOptionValue.h"
#include "qln/OrvQLNTypeUtils.h"
#include "run/OrvSubAssManager.h"
#include "tests/support/OrvStringsTestState.h"
#include "tests/support/OrvRunTestState.h"
#include "tests/support/OrvAsmTestState.h"

namespace
{

class Setting
{
public:
    explicit Setting(int nodes)
    {
        mFolder = MakeTempFolderOrDie("orv_bench_classify_");
        OrvOptionList::Set(&mOptions);
        OrvOptionValue::InstallHooks();
        smpFileLog->SetStream(&NullSink());
        smpConsoleLog->SetStream(&NullSink());
        OrvQLNTypeUtils::RegisterAllTypes();
        mOptions.GetOption("QuorelSubAssHandling")->SetValue("PerGenericLDH");
        // Three levels of four below each top assembly, six parts each: 147 nodes.
        shared::Shape shape;
        shape.topChildren = nodes / 147;
        shape.depth = 3;
        shape.branching = 4;
        shape.parts = 6;
        shape.modules = nodes / 100;
        mAssembly = shared::Builder(mFolder, shape).Build();
        mNodes = g_MasterAsmStruct.GetNumNodes();
    }
    ~Setting()
    {
        OrvRunTestState::ResetSubAssManager();
        OrvAsmTestState::ResetStruct(g_MasterAsmStruct);
        mAssembly.entities.clear();
        OrvOptionList::Set(nullptr);
        OrvStringsTestState::ResetHooks();
        std::error_code ignored;
        std::filesystem::remove_all(mFolder, ignored);
    }
    Setting(const Setting&) = delete;
    Setting& operator=(const Setting&) = delete;

    void Unclassify()
    {
        OrvRunTestState::ResetSubAssManager();
        for (int i = 0; i < g_MasterAsmStruct.GetNumNodes(); ++i)
            g_MasterAsmStruct.GetNode(i)->SetClassification(CLASSIF_NOT_DEFINED);
    }
    int Nodes() const { return mNodes; }

private:
    std::string mFolder;
    OrvOptionListImpl mOptions;
    shared::Assembly mAssembly;
    int mNodes = 0;
};

void BM_ClassifyBySize(benchmark::State& state)
{
    Setting setting(static_cast<int>(state.range(0)));
    int pieces = 0;
    for (auto _ : state)
    {
        state.PauseTiming();
        setting.Unclassify();
        state.ResumeTiming();
        OrvSubAssManager::InitClassifiedRootNodes();
        pieces = OrvSubAssManager::GetNumClassifiedRootNodes();
    }
    state.SetComplexityN(setting.Nodes());
    state.counters["nodes"] = setting.Nodes();
    state.counters["pieces"] = pieces;
    state.counters["us_per_node"] =
        benchmark::Counter(static_cast<double>(setting.Nodes()) / 1e6,
                           benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// The same pieces found by passes that measure every size afresh along every
// path, for comparison (quadratic: only the two smaller assemblies).
void BM_ClassifyBySizeMeasuringAfresh(benchmark::State& state)
{
    Setting setting(static_cast<int>(state.range(0)));
    const std::string listed = OrvOpt::QuorelClassifiedRootQLNVersions();
    std::size_t pieces = 0;
    for (auto _ : state)
    {
        state.PauseTiming();
        setting.Unclassify();
        state.ResumeTiming();
        pieces = shared::ClassifyAfresh(true, 600000000, 5000000, listed).Run().size();
    }
    state.SetComplexityN(setting.Nodes());
    state.counters["nodes"] = setting.Nodes();
    state.counters["pieces"] = static_cast<double>(pieces);
    state.counters["us_per_node"] =
        benchmark::Counter(static_cast<double>(setting.Nodes()) / 1e6,
                           benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

BENCHMARK(BM_ClassifyBySizeMeasuringAfresh)->Arg(1000)->Arg(10000)->Iterations(1)->Unit(benchmark::kMillisecond);

BENCHMARK(BM_ClassifyBySize)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(50000)
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);

} // namespace
