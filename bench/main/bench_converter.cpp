// The converter's walk over a structure with shared sub-assemblies: every
// link gets its pair of hooks, every node is converted once.
#include <string>

#include <benchmark/benchmark.h>

#include "run/OrvRunState.h"
#include "asm/AsmLeafNXPart.h"
#include "asm/AsmLink.h"
#include "asm/AsmNodeNXProd.h"
#include "asm/AsmStruct.h"
#include "base/log/OrvLog.h"
#include "base/log/OrvQuorel.h"
#include "main/OrvConverter.h"
#include "main/OrvExportRegistry.h"
#include "asm/OrvSpecExport.h"
#include "tests/support/OrvMainTestState.h"
#include "tests/support/OrvAsmTestState.h"

namespace
{

// Begin and end hooks share this counter, so a link walked once adds 2.
long long gHooks = 0;

// Does no export work of its own beyond counting link hooks, so the timing reflects the walk and
// not file output.
class CountingExport : public OrvSpecExport
{
public:
    OrvExportType GetType() override { return ORV_EXPORT_TYPE_QLN; }
    const char* CopyName(const char* name) override { return name; }
    void WriteNodeFiles(AsmNode*) override {}
    void WriteAllFiles() override {}
    void Initialize() override {}
    int OutOpen(AsmNode*, const std::string&) override { return 1; }
    void OutAddRefBegin(AsmLink*) override { ++gHooks; }
    void OutAddRefEnd(AsmLink*) override { ++gHooks; }
};

// n nodes below one root; each node but the first hangs below two earlier
// products, so sub-assemblies are shared.
void Build(int nodes)
{
    OrvAsmTestState::ResetStruct(g_MasterAsmStruct);
    for (int i = 0; i < nodes; ++i)
    {
        const std::string path = "/work/N" + std::to_string(i) + ".prt";
        AsmNode* node = i % 4 == 0 ? static_cast<AsmNode*>(new AsmNodeNXProd(path)) : new AsmLeafNXPart(path);
        g_MasterAsmStruct.AppendNode(node);
        if (i == 0)
            continue;
        // Products sit at indexes 0, 4, 8 and so on, and (i + 3) / 4 of them lie below i, so a
        // father always precedes its child and no cycle can form. For i = 13 there are 4: 13 *
        // 7919 % 4 is 3, giving node 12, and 13 * 104729 % 4 is 1, giving node 4. The larger
        // multiplication fits an int up to i = 20505; bigger structures need a wider type.
        const int products = (i + 3) / 4;
        new AsmLink(g_MasterAsmStruct.GetNode(4 * ((i * 7919) % products)), node, 1);
        // Up to i = 4 the root is the only candidate, so a second link would just repeat the
        // first.
        if (i > 4)
            new AsmLink(g_MasterAsmStruct.GetNode(4 * ((i * 104729) % products)), node, 1);
    }
}

void BM_ConverterWalk(benchmark::State& state)
{
    smpConsoleLog->SetStream(nullptr);
    smpFileLog->SetStream(nullptr);
    OrvRunState::SetDirections(false, true);
    OrvExportRegistry::AddExporter(
        ORV_EXPORT_TYPE_QLN, []() -> OrvSpecExport* { return new CountingExport(); },
        [](const std::string& name) { return name == "QLN"; });
    OrvExportRegistry::SelectExport("QLN");
    const int nodes = static_cast<int>(state.range(0));
    for (auto _ : state)
    {
        state.PauseTiming();
        Build(nodes);
        // Cleared per iteration, so the reported counter holds the hooks of the last walk and not
        // a sum.
        gHooks = 0;
        state.ResumeTiming();
        OrvConverter converter("QLN", nullptr);
        converter.Run();
        benchmark::DoNotOptimize(gHooks);
    }
    state.counters["hooks"] = static_cast<double>(gHooks);
    // The structure and the registry are global and the library calls this function repeatedly, so
    // both are reset for the next call.
    OrvAsmTestState::ResetStruct(g_MasterAsmStruct);
    OrvMainTestState::ResetExportRegistry();
}
BENCHMARK(BM_ConverterWalk)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

} // namespace
