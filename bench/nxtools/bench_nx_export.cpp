// The NX exporter's forward update over stand-in part files, and the search
// for a link's component among many children of one father.
//
//   BM_ForwardUpdate/P/S: an assembly of S sub-assemblies of 99 leaves
//       (S = 100: 10,001 parts); P % of the leaf links get a new place, so
//       P % of the sub-assemblies must be saved. S = 20 shows that the time
//       per link does not grow with the assembly. The walk is the converter's: open,
//       one call per link, post-processing, save. The time should follow the
//       parts saved, not the parts in the assembly. Counter: time per link.
//   BM_MatchChildren/N/indexed: one father with N children, each link's
//       component sought as the placement does; with the index (1) the time
//       per link stays flat as N grows, the walk (0) grows with N.

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <ostream>
#include <streambuf>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "run/OrvRunState.h"
#include "tests/common/TempFolder.h"
#include "asm/AsmLink.h"
#include "asm/AsmNodeNXProd.h"
#include "asm/AsmStruct.h"
#include "asm/AsmStructUtils.h"
#include "base/log/OrvLog.h"
#include "base/log/OrvQuorel.h"
#include "nxtools/OrvNXComponentMatchIndex.h"
#include "nxtools/OrvNXExport.h"
#include "nxtools/OrvNXSingleton.h"
#include "nxwrapper/ORVNXComponent.h"
#include "nxwrapper/ORVNXComponentAssembly.h"
#include "nxwrapper/ORVNXObjectManager.h"
#include "nxwrapper/ORVNXPart.h"
#include "nxwrapper/ORVNXSysUtils.h"
#include "tests/support/ORVNXTesting.h"
#include "nxwrapper/ORVNXTransform.h"
#include "../common/NullSink.h"
#include "tests/support/OrvNXToolsTestState.h"
#include "tests/support/OrvAsmTestState.h"

namespace
{
const double kIdentity[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
const int kLeaves = 99;

std::string NewFolder()
{
    return MakeTempFolderOrDie("bench-nx-export-");
}

void Header(std::ostream& out)
{
    out << "NXSIM-PART 1\npart uid=|units=MM\n";
}

// top.prt of subs sub-assemblies, each of kLeaves leaves at (leaf, 0, 0).
void WriteAssembly(const std::string& dir, int subs)
{
    std::ofstream top(dir + "/top.prt");
    Header(top);
    top << "Arrangements\n";
    for (int s = 0; s < subs; ++s)
    {
        const std::string sub = "S" + std::to_string(s);
        top << "comp " << s + 1 << "|" << sub << "|" << sub << ".prt|MODEL|0|1 0 0 0 1 0 0 0 1|" << s << " 0 0\n";
        std::ofstream out(dir + "/" + sub + ".prt");
        Header(out);
        out << "Arrangements\n";
        for (int l = 0; l < kLeaves; ++l)
        {
            const std::string leaf = sub + "L" + std::to_string(l);
            std::ofstream leafOut(dir + "/" + leaf + ".prt");
            Header(leafOut);
            out << "comp " << l + 1 << "|" << leaf << "|" << leaf << ".prt|MODEL|0|1 0 0 0 1 0 0 0 1|" << l << " 0 0\n";
        }
    }
}

void FreshSession(const std::string& dir)
{
    OrvAsmTestState::ResetStruct(g_MasterAsmStruct);
    OrvAsmTestState::ResetStructUtils();
    OrvNXToolsTestState::ResetStructNXPasses();
    ORVNXObjectManager::Cleanup();
    ORVNXTesting_ResetAll();
    ORVNXSysUtils_SetLogStream(&NullSink(), "", "");
    OrvNXToolsTestState::ResetSingleton();
    OrvRunState::SetWorkingDir(dir);
    OrvRunState::SetRootPart(nullptr);
}

// The structure of the assembly, the links of the first `moved` sub-assemblies
// shifted; the links in the converter's order, fathers first.
std::vector<AsmLink*> BuildStructure(const std::string& dir, int subs, int moved, AsmNode*& root)
{
    std::vector<AsmLink*> links;
    root = new AsmNodeNXProd(dir + "/top.prt");
    g_MasterAsmStruct.AppendNode(root);
    for (int s = 0; s < subs; ++s)
    {
        const std::string sub = "S" + std::to_string(s);
        AsmNode* subNode = new AsmNodeNXProd(dir + "/" + sub + ".prt");
        g_MasterAsmStruct.AppendNode(subNode);
        const double at[3] = {static_cast<double>(s), 0, 0};
        links.push_back(new AsmLink(root, subNode, kIdentity, at, 1.0, 1));
        for (int l = 0; l < kLeaves; ++l)
        {
            AsmNode* leaf = new AsmNodeNXProd(dir + "/" + sub + "L" + std::to_string(l) + ".prt");
            g_MasterAsmStruct.AppendNode(leaf);
            const double place[3] = {static_cast<double>(l), s < moved ? 5.0 : 0.0, 0};
            links.push_back(new AsmLink(subNode, leaf, kIdentity, place, 1.0, 1));
        }
    }
    return links;
}

void BM_ForwardUpdate(benchmark::State& state)
{
    const int subs = static_cast<int>(state.range(1));
    // A percentage of the leaf links: as many sub-assemblies as that is of 100.
    const int moved = static_cast<int>(state.range(0)) * subs / 100;
    smpFileLog->SetStream(nullptr);
    smpConsoleLog->SetStream(nullptr);
    std::size_t linkCount = 0;
    for (auto _ : state)
    {
        state.PauseTiming();
        const std::string dir = NewFolder();
        WriteAssembly(dir, subs);
        FreshSession(dir);
        AsmNode* root = nullptr;
        const std::vector<AsmLink*> links = BuildStructure(dir, subs, moved, root);
        linkCount = links.size();
        state.ResumeTiming();
        {
            OrvNXExport exporter;
            exporter.OutOpen(root, "");
            for (AsmLink* link : links)
                exporter.OutAddRefBegin(link);
            exporter.PostProcessOpen();
            exporter.WriteAllFiles();
        }
        state.PauseTiming();
        FreshSession(dir);
        std::filesystem::remove_all(dir);
        state.ResumeTiming();
    }
    ORVNXSysUtils_SetLogStream(nullptr, nullptr, nullptr);
    state.counters["per_link"] = benchmark::Counter(static_cast<double>(state.iterations() * linkCount),
                                                    benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// One father of n children of distinct files, each sought once in NX order.
void BM_MatchChildren(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    const bool indexed = state.range(1) != 0;
    const std::string dir = NewFolder();
    {
        std::ofstream father(dir + "/father.prt");
        Header(father);
        father << "Arrangements\n";
        for (int i = 0; i < n; ++i)
        {
            const std::string child = "C" + std::to_string(i);
            std::ofstream(dir + "/" + child + ".prt") << "NXSIM-PART 1\npart uid=|units=MM\n";
            father << "comp " << i + 1 << "|" << child << "|" << child << ".prt|MODEL|0|1 0 0 0 1 0 0 0 1|" << i
                   << " 0 0\n";
        }
    }
    for (auto _ : state)
    {
        state.PauseTiming();
        FreshSession(dir);
        ORVNXPart* part = ORVNXPart::Open((dir + "/father.prt").c_str(), nullptr, 0, 0, ORV_CLASSIFY_VALIDATE_MODE_NONE,
                                          nullptr, ORV_NXPART_TYPE_UNDEFINED);
        ORVNXComponentAssembly* assembly = part != nullptr ? part->GetComponentAssembly() : nullptr;
        if (assembly == nullptr)
        {
            state.SkipWithError("the father did not open");
            break;
        }
        OrvNXComponentMatchIndex index;
        state.ResumeTiming();
        for (int i = 0; i < n; ++i)
        {
            const double at[3] = {static_cast<double>(i), 0, 0};
            ORVNXTransform transform(kIdentity, at);
            int byNewName = 0;
            ORVNXComponent* found =
                OrvNXExport::GetBestMatch(*assembly, "X", "Y", dir + "/C" + std::to_string(i) + ".prt", false,
                                          transform, &byNewName, indexed ? &index : nullptr);
            if (found != nullptr)
                found->SetMarker(HAS_MASTER_EQUIVALENCE);
        }
    }
    FreshSession(dir);
    ORVNXSysUtils_SetLogStream(nullptr, nullptr, nullptr);
    std::filesystem::remove_all(dir);
    state.counters["per_link"] = benchmark::Counter(static_cast<double>(state.iterations() * n),
                                                    benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
} // namespace

BENCHMARK(BM_ForwardUpdate)
    ->Args({10, 20})
    ->Args({1, 100})
    ->Args({10, 100})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
BENCHMARK(BM_MatchChildren)
    ->Args({250, 0})
    ->Args({1000, 0})
    ->Args({250, 1})
    ->Args({1000, 1})
    ->Args({4000, 1})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
