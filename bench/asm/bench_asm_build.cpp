// Building a product structure: nodes and links, memory per object and time.
#include <malloc.h>

#include <memory>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "asm/AsmLeafNXPart.h"
#include "asm/AsmLink.h"
#include "asm/AsmNodeNXProd.h"
#include "asm/AsmStruct.h"
#include "tests/support/OrvAsmTestState.h"

namespace
{

size_t HeapInUse()
{
    return mallinfo2().uordblks;
}

// n nodes, each but the first linked below two fathers picked from earlier
// nodes, so the structure has 2(n-1) links and shared sub-assemblies.
void BuildStructure(AsmStruct& structure, int nodes)
{
    const double rotation[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    const double translation[3] = {1, 2, 3};
    for (int i = 0; i < nodes; ++i)
    {
        const std::string path = "/work/assembly/N" + std::to_string(i) + ".prt";
        AsmNode* node = i % 4 == 0 ? static_cast<AsmNode*>(new AsmNodeNXProd(path)) : new AsmLeafNXPart(path);
        // Appended, not "P" + text: g++ 12 warns of an impossible overflow in
        // that form when it inlines it here.
        node->SetProductIdentifier(std::string("P").append(std::to_string(i)));
        structure.AppendNode(node);
        if (i == 0)
            continue;
        for (int k = 0; k < 2; ++k)
        {
            // A spread of earlier nodes, so lists stay short as in real assemblies.
            AsmNode* father = structure.GetNode(static_cast<int>((static_cast<int64_t>(i) * 7919 + k * 104729) % i));
            new AsmLink(father, node, rotation, translation, 1.0, 1);
        }
    }
}

void BM_BuildNodesAndLinks(benchmark::State& state)
{
    const int nodes = static_cast<int>(state.range(0));
    for (auto _ : state)
    {
        AsmStruct structure;
        BuildStructure(structure, nodes);
        benchmark::DoNotOptimize(structure.GetNumNodes());
        state.PauseTiming();
        OrvAsmTestState::ResetStruct(structure);
        // Hand the freed blocks back, so each round starts from a tidy heap and
        // the allocator's bookkeeping of earlier rounds does not count here.
        malloc_trim(0);
        state.ResumeTiming();
    }
    state.SetComplexityN(nodes);
    state.SetItemsProcessed(state.iterations() * nodes);
}
BENCHMARK(BM_BuildNodesAndLinks)->RangeMultiplier(10)->Range(1000, 100000)->Unit(benchmark::kMillisecond)->Complexity();

// Heap bytes per node (with its names and paths) and per link, measured apart.
void BM_MemoryPerObject(benchmark::State& state)
{
    const int nodes = 100000;
    for (auto _ : state)
    {
        AsmStruct structure;
        const size_t start = HeapInUse();
        for (int i = 0; i < nodes; ++i)
        {
            structure.AppendNode(new AsmLeafNXPart("/work/assembly/N" + std::to_string(i) + ".prt"));
        }
        const size_t afterNodes = HeapInUse();
        for (int i = 1; i < nodes; ++i)
        {
            new AsmLink(structure.GetNode(static_cast<int>((static_cast<int64_t>(i) * 7919) % i)), structure.GetNode(i),
                        1);
            new AsmLink(structure.GetNode(static_cast<int>((static_cast<int64_t>(i) * 7919 + 104729) % i)),
                        structure.GetNode(i), 1);
        }
        const size_t afterLinks = HeapInUse();
        state.counters["bytes_per_node"] = static_cast<double>(afterNodes - start) / nodes;
        state.counters["bytes_per_link"] = static_cast<double>(afterLinks - afterNodes) / (2.0 * (nodes - 1));
        state.counters["sizeof_node"] = sizeof(AsmNode);
        state.counters["sizeof_link"] = sizeof(AsmLink);
        OrvAsmTestState::ResetStruct(structure);
    }
}
BENCHMARK(BM_MemoryPerObject)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace
