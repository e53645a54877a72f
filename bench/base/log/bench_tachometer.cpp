/*
 * Times two parts of the task measuring: writing the progress file again and again, and composing
 * the summary line of one task. The first benchmark drives the process-wide task manager through
 * settings that name a file in a temporary folder, then resets that state and removes the folder.
 * The second works on a task object of its own and needs neither settings nor manager.
 */
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "tests/common/TempFolder.h"
#include "base/log/OrvLog.h"
#include "base/log/OrvLogContext.h"
#include "base/log/OrvMeasuredTask.h"
#include "base/log/OrvMeasuredTaskMgr.h"
#include "base/log/OrvQuorel.h"
#include "base/log/OrvTachometer.h"
#include "base/strings/OrvBaseSettings.h"
#include "tests/support/OrvLogTestState.h"
#include "tests/support/OrvStringsTestState.h"

namespace
{
std::string MakeTempDir()
{
    return MakeTempFolderOrDie("orvbench");
}
} // namespace

// One progress write of the top process: read back the shared file, then
// write the new line through a new file and a rename.
static void BM_WriteProgress(benchmark::State& state)
{
    const std::string dir = MakeTempDir();
    std::ostringstream sink;
    smpConsoleLog->SetStream(&sink);
    smpFileLog->SetStream(&sink);
    OrvLogTestState::ResetLogContext();
    OrvBaseSettings settings;
    settings.measureTasks = true;
    settings.tachometerFile = dir + "/tachometer.txt";
    OrvBaseSettings::Set(settings);
    OrvLogTestState::ResetMeasuredTaskMgr();
    OrvMeasuredTaskMgr* mgr = OrvMeasuredTaskMgr::GetInstance();
    mgr->Initialize();
    mgr->SetEstimateQuality(4);
    mgr->GetOrCreateTask("OrvNXExport::WriteAllFiles", 0)->SetEstimate(100);
    int progress = 1;
    for (auto _ : state)
    {
        mgr->WriteTachometerFile(progress);
        // Runs from 1 to 99 and starts over (98 gives 99, 99 gives 1), so 0 and 100 are never
        // written and the value changes with each write.
        progress = progress % 99 + 1;
        // Emptied each round, or log text would pile up with the number of iterations.
        sink.str("");
    }
    OrvLogTestState::ResetMeasuredTaskMgr();
    OrvLogTestState::ResetTachometer();
    OrvLogTestState::ResetLogContext();
    OrvStringsTestState::ResetHooks();
    // The logs hold a pointer to the local sink, so it must be taken from them before this
    // function returns.
    smpConsoleLog->SetStream(nullptr);
    smpFileLog->SetStream(nullptr);
    std::filesystem::remove_all(dir);
}
BENCHMARK(BM_WriteProgress);

// The summary line of a task with two parameters over 200 items each.
static void BM_TaskSummaryLine(benchmark::State& state)
{
    std::ostringstream sink;
    smpConsoleLog->SetStream(&sink);
    smpFileLog->SetStream(&sink);
    OrvMeasuredTask task("OrvNXExport::OutOpen", 0);
    task.SetAccumulated(0);
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(task.GetSummaryLine(0));
        sink.str("");
    }
    smpConsoleLog->SetStream(nullptr);
    smpFileLog->SetStream(nullptr);
}
BENCHMARK(BM_TaskSummaryLine);

BENCHMARK_MAIN();
