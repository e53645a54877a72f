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
#include "tests/support/OrvAsmTestState.h"

namespace
{

size_t HeapInUse()
{
    return mallinfo2().uordblks;
}

// A product tree of n nodes in the master structure: every fourth node a
// product, each node below a product picked from the earlier ones, every
// tenth part also below a second product (shared parts), names repeated
// every 1000 nodes in a second folder.
void BuildMaster(int nodes)
{
    OrvAsmTestState::ResetStruct(g_MasterAsmStruct);
    std::vector<AsmNode*> products;
    for (int i = 0; i < nodes; ++i)
    {
        const std::string folder = (i / 1000) % 2 == 0 ? "/work/a/" : "/work/b/";
        const std::string path = folder + "N" + std::to_string(i % (nodes / 2 + 1)) + ".prt";
        const bool product = i % 4 == 0;
        AsmNode* node = product ? static_cast<AsmNode*>(new AsmNodeNXProd(path)) : new AsmLeafNXPart(path);
        node->SetProductIdentifier("P" + std::to_string(i));
        g_MasterAsmStruct.AppendNode(node);
        if (!products.empty())
        {
            const size_t pick = (static_cast<size_t>(i) * 7919) % products.size();
            new AsmLink(products[pick], node, 1);
            if (!product && i % 10 == 1)
                new AsmLink(products[(pick * 31 + 7) % products.size()], node, 1);
        }
        if (product)
            products.push_back(node);
    }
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
