// The passes that prepare an imported structure, over structures of growing
// size: ten links per product, 30 % of the sub-assemblies shared by two
// fathers (the time per node should stay flat); and the post-processing over
// large structures.
#include <malloc.h>

#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "tests/common/RunStateHooks.h"
#include "asm/AsmLeafNXPart.h"
#include "asm/AsmLink.h"
#include "asm/AsmNodeNXProd.h"
#include "asm/AsmStruct.h"
#include "asm/AsmStructUtils.h"
#include "base/log/OrvLog.h"
#include "base/log/OrvQuorel.h"
#include "run/AsmStructPasses.h"
#include "../common/MasterStructure.h"
#include "tests/support/OrvAsmTestState.h"

namespace
{

// A ten-way tree in breadth-first order: node k is a product when it has
// children. Three of ten sub-assemblies also hang below the product just
// before their father, which never lies below them.
void BuildImport(int nodes)
{
    const double rotation[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    double translation[3] = {0, 0, 0};
    auto isProduct = [nodes](int k) { return static_cast<int64_t>(k) * 10 + 1 < nodes; };
    for (int i = 0; i < nodes; ++i)
    {
        const std::string path = "/work/assembly/N" + std::to_string(i) + ".prt";
        AsmNode* node = isProduct(i) ? static_cast<AsmNode*>(new AsmNodeNXProd(path)) : new AsmLeafNXPart(path);
        node->SetMetaDataEncoding(1);
        node->SetProductIdentifier("P" + std::to_string(i));
        g_MasterAsmStruct.AppendNode(node);
        if (i == 0)
            continue;
        const int father = (i - 1) / 10;
        translation[0] = (i - 1) % 10;
        AsmLink* link = new AsmLink(g_MasterAsmStruct.GetNode(father), node, rotation, translation, 1.0, 1);
        link->SetRelCount((i - 1) % 10 + 1);
        if (isProduct(i) && i % 10 < 3 && father > 0)
        {
            AsmLink* shared = new AsmLink(g_MasterAsmStruct.GetNode(father - 1), node, rotation, translation, 1.0, 1);
            shared->SetRelCount(11);
        }
    }
}

void RunImportPasses()
{
    g_MasterAsmStruct.MarkOrigRoots();
    AsmStructPasses::CreateArtificialRoot(g_MasterAsmStruct);
    g_MasterAsmStruct.HandleStandaloneNodes();
    AsmStructPasses::ScanForQuorelNodes(g_MasterAsmStruct, 1);
    g_MasterAsmStruct.ScanForDrawingNodes(1);
    AsmStructPasses::CreateArtificialRoot(g_MasterAsmStruct);
    g_MasterAsmStruct.ScanForQuorelInstances(1);
    g_MasterAsmStruct.OmitLeafComponents();
    AsmStructPasses::HandleSuppressedNodes(g_MasterAsmStruct, g_MasterAsmStruct.GetRootNode());
    g_MasterAsmStruct.ResolveAmbiguities();
    g_MasterAsmStruct.ResolveComponentAmbiguities();
    g_MasterAsmStruct.SelectRenameMethod();
    g_MasterAsmStruct.AddSendToMappings();
    // The finders that the importers and the driver call once per node.
    const int count = g_MasterAsmStruct.GetNumNodes();
    int64_t found = 0;
    for (int i = 0; i < count; ++i)
    {
        AsmNode* node = g_MasterAsmStruct.GetNode(i);
        found += g_MasterAsmStruct.FindNodeById(node->GetId()) != nullptr ? 1 : 0;
        found += g_MasterAsmStruct.FindNodeByProductId(node->GetProductIdentifier(), 1, 0) != nullptr ? 1 : 0;
        found +=
            static_cast<int64_t>(AsmStructUtils::GetNodesByPrefixedQLNId("ID" + std::to_string(i), "j0PrtVer").size());
    }
    for (int i = 0; i < g_MasterAsmStruct.GetNumRootNodes(); ++i)
        found += g_MasterAsmStruct.GetRootNode(i) != nullptr ? 1 : 0;
    found += AsmStructUtils::GetLinkCount(&g_MasterAsmStruct);
    AsmStruct* copy = g_MasterAsmStruct.CopyStruct(&g_MasterAsmStruct);
    found += copy->GetNumNodes();
    delete copy;
    g_MasterAsmStruct.DeleteArtificialRoot();
    benchmark::DoNotOptimize(found);
}

void BM_ImportPasses(benchmark::State& state)
{
    const int nodes = static_cast<int>(state.range(0));
    // Only the passes' own work is measured: no log output.
    smpFileLog->SetStream(nullptr);
    smpConsoleLog->SetStream(nullptr);
    TestRunState::SetDirections(true, false);
    TestRunState::SetCustMode(1);
    for (auto _ : state)
    {
        state.PauseTiming();
        OrvAsmTestState::ResetStruct(g_MasterAsmStruct);
        malloc_trim(0);
        BuildImport(nodes);
        state.ResumeTiming();
        RunImportPasses();
    }
    OrvAsmTestState::ResetStruct(g_MasterAsmStruct);
    state.SetComplexityN(nodes);
    state.SetItemsProcessed(state.iterations() * nodes);
}
BENCHMARK(BM_ImportPasses)->Arg(1000)->Arg(10000)->Arg(50000)->Unit(benchmark::kMillisecond)->Complexity();

void BM_PostProcess(benchmark::State& state)
{
    const int nodes = static_cast<int>(state.range(0));
    TestRunState::SetCustMode(1);
    TestRunState::SetDirections(true, false);
    for (auto _ : state)
    {
        state.PauseTiming();
        BuildMaster(nodes);
        OrvAsmTestState::ResetStructUtils();
        state.ResumeTiming();
        AsmStructPasses::PostProcess(g_MasterAsmStruct);
    }
    state.SetComplexityN(nodes);
    OrvAsmTestState::ResetStruct(g_MasterAsmStruct);
    TestRunState::SetDirections(false, false);
}
BENCHMARK(BM_PostProcess)->Arg(10000)->Arg(50000)->Unit(benchmark::kMillisecond)->Complexity();

} // namespace
