// The end-of-run statistics reports over many recorded files: the
// processed-files table and the check report, time per file. Every per-file
// question of both is a lookup, so the time per file stays flat from 10,000
// to 100,000 files.
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include <benchmark/benchmark.h>

#include "run/OrvRunState.h"
#include "tests/common/TempFolder.h"
#include "asm/AsmLeafNXPart.h"
#include "asm/AsmLink.h"
#include "asm/AsmNodeNXProd.h"
#include "asm/AsmStruct.h"
#include "base/log/OrvLog.h"
#include "base/log/OrvQuorel.h"
#include "base/strings/OrvHooks.h"
#include "../common/NullSink.h"
#include "options/OrvOption.h"
#include "options/OrvOptionList.h"
#include "options/OrvOptionListImpl.h"
#include "options/OrvOptionValue.h"
#include "run/OrvQuorelStats.h"
#include "tests/support/OrvStringsTestState.h"
#include "tests/support/OrvRunTestState.h"
#include "tests/support/OrvAsmTestState.h"

namespace
{

// A run's worth of records: n files in two folders (every tenth name also in
// the second folder), a product above every four, each product file with
// added children and attribute changes, every part with a transformation
// change, a few with warnings; the structure holds a node per file.
void Record(int files)
{
    OrvRunTestState::ResetStats();
    OrvAsmTestState::ResetStruct(g_MasterAsmStruct);
    std::vector<AsmNode*> products;
    for (int i = 0; i < files; ++i)
    {
        const std::string folder = i % 10 == 9 ? "/work/b/" : "/work/a/";
        const std::string name = std::string("N").append(std::to_string(i % 10 == 9 ? i - 9 : i)).append(".prt");
        const std::string path = folder + name;
        const bool product = i % 4 == 0;
        AsmNode* node = product ? static_cast<AsmNode*>(new AsmNodeNXProd(path)) : new AsmLeafNXPart(path);
        node->SetProductIdentifier(std::string("P").append(std::to_string(i / 4)));
        g_MasterAsmStruct.AppendNode(node);
        if (!products.empty() && !product)
            new AsmLink(products.back(), node, 1);
        if (product)
            products.push_back(node);

        // Existence first: the benchmark measures the reports, not the disk.
        OrvQuorelStats::AddStats(path, QUOR_STATS_FILEEXISTS);
        if (product)
        {
            for (const char* child : {"inst_1", "inst_2", "inst_3"})
            {
                const std::string detail = child;
                OrvQuorelStats::AddStats(path, QUOR_STATS_C_STRUCT_CHANGED_ADD, &detail);
            }
            const std::string attribute = "PARTNUMBER";
            OrvQuorelStats::AddStats(path, QUOR_STATS_ATTR_CHANGED, &attribute);
        }
        else
        {
            OrvQuorelStats::AddStats(path, QUOR_STATS_C_TRAFO_CHANGED);
        }
        if (i % 50 == 0)
            OrvQuorelStats::AddStats(path, QUOR_STATS_C_STRUCT_HAS_BROKEN);
    }
}

class Setting
{
public:
    Setting()
    {
        mFolder = MakeTempFolderOrDie("orv_bench_stats_");
        OrvOptionList::Set(&mOptions);
        OrvOptionValue::InstallHooks();
        mOptions.GetOption("OutFile")->SetValue(mFolder + "/out.qln");
        smpFileLog->SetStream(&NullSink());
        smpConsoleLog->SetStream(&NullSink());
        OrvQuorelStats::InstalledHooks().partType = [](const std::string&, AsmNode* node)
        { return node != nullptr ? std::string("PRODUCT") : std::string("GEO-PRT"); };
        OrvRunState::SetWorkingDir("/work/a");
    }
    ~Setting()
    {
        OrvRunTestState::ResetStats();
        OrvRunTestState::ResetStatsHooks();
        OrvAsmTestState::ResetStruct(g_MasterAsmStruct);
        OrvRunState::SetDirections(false, false);
        OrvOptionList::Set(nullptr);
        OrvStringsTestState::ResetHooks();
        std::error_code ignored;
        std::filesystem::remove_all(mFolder, ignored);
    }
    Setting(const Setting&) = delete;
    Setting& operator=(const Setting&) = delete;

private:
    std::string mFolder;
    OrvOptionListImpl mOptions;
};

void PerFile(benchmark::State& state, int files)
{
    state.SetComplexityN(files);
    state.counters["us_per_file"] = benchmark::Counter(
        static_cast<double>(files) / 1e6, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_ProcessedFilesReport(benchmark::State& state)
{
    const int files = static_cast<int>(state.range(0));
    const Setting setting;
    OrvRunState::SetDirections(true, false);
    Record(files);
    for (auto _ : state)
        OrvQuorelStats::DumpProcessedFiles();
    PerFile(state, files);
}
// The same number of rounds for both sizes, so that both are measured alike
// (a first round costs more than later ones).
BENCHMARK(BM_ProcessedFilesReport)
    ->Arg(10000)
    ->Arg(100000)
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);

// The check report fills the part-number map afresh each time, so each round
// records the run anew (not timed).
void BM_CheckReport(benchmark::State& state)
{
    const int files = static_cast<int>(state.range(0));
    const Setting setting;
    OrvRunState::SetDirections(false, true);
    for (auto _ : state)
    {
        state.PauseTiming();
        Record(files);
        state.ResumeTiming();
        OrvQuorelStats::WriteCheckReport();
    }
    PerFile(state, files);
}
BENCHMARK(BM_CheckReport)
    ->Arg(10000)
    ->Arg(100000)
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);

} // namespace
