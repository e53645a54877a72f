// Assembly sizes over large structures: time per node and the heap the size
// caches hold.
#include <malloc.h>

#include <string>

#include <benchmark/benchmark.h>

#include "asm/AsmLeafNXPart.h"
#include "asm/AsmLink.h"
#include "asm/AsmNodeNXProd.h"
#include "asm/AsmStruct.h"
#include "asm/AsmStructUtils.h"
#include "base/log/OrvQuorel.h"
#include "../common/MasterStructure.h"
#include "tests/support/OrvAsmTestState.h"

namespace
{

size_t HeapInUse()
{
    return mallinfo2().uordblks;
}

// The question of the sub-assembly processing for its first candidate: the
// size below the top, asked afresh each round.
void BM_AssemblySizeOfTheTop(benchmark::State& state)
{
    const int nodes = static_cast<int>(state.range(0));
    BuildMaster(nodes);
    AsmNode* top = g_MasterAsmStruct.GetNode(0);
    size_t cacheBytes = 0;
    for (auto _ : state)
    {
        OrvAsmTestState::ResetStructUtils();
        const size_t before = HeapInUse();
        benchmark::DoNotOptimize(AsmStructUtils::GetAssemblySize(*top, 1, 19, 1, ""));
        cacheBytes = HeapInUse() - before;
    }
    state.counters["heap_bytes_after_query"] = static_cast<double>(cacheBytes);
    state.SetComplexityN(nodes);
    OrvAsmTestState::ResetStruct(g_MasterAsmStruct);
}
BENCHMARK(BM_AssemblySizeOfTheTop)->Arg(10000)->Arg(50000)->Unit(benchmark::kMillisecond)->Complexity();

// Every product asked once, as the sub-assembly processing walks its
// candidates; sub-trees are short, so the total grows with the node count.
void BM_AssemblySizeOfEveryProduct(benchmark::State& state)
{
    const int nodes = static_cast<int>(state.range(0));
    BuildMaster(nodes);
    size_t peak = 0;
    for (auto _ : state)
    {
        OrvAsmTestState::ResetStructUtils();
        const size_t before = HeapInUse();
        int64_t total = 0;
        for (int i = 4; i < g_MasterAsmStruct.GetNumNodes(); i += 4)
        {
            AsmNode* node = g_MasterAsmStruct.GetNode(i);
            total += AsmStructUtils::GetAssemblySize(*node, 1, 19, 1, "");
            total += AsmStructUtils::GetAverageChildSubAssSize(*node, 1, 19, 1);
        }
        benchmark::DoNotOptimize(total);
        peak = HeapInUse() - before;
    }
    state.counters["heap_bytes_after_queries"] = static_cast<double>(peak);
    state.SetComplexityN(nodes);
    OrvAsmTestState::ResetStruct(g_MasterAsmStruct);
}
BENCHMARK(BM_AssemblySizeOfEveryProduct)->Arg(10000)->Arg(50000)->Unit(benchmark::kMillisecond)->Complexity();

} // namespace
