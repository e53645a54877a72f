#include <benchmark/benchmark.h>

#include <sstream>
#include <string>

#include "base/log/OrvLog.h"
#include "base/log/OrvLogContext.h"
#include "base/log/OrvQuorel.h"
#include "base/strings/OrvBaseSettings.h"
#include "tests/support/OrvLogTestState.h"
#include "tests/support/OrvStringsTestState.h"

namespace
{
// The three logs write into string streams that are emptied now and then.
struct Sink
{
    std::ostringstream console, file, compressed;
    explicit Sink(std::string verbosity = "Info", std::string strictness = "Standard")
    {
        OrvLogTestState::ResetLogContext();
        OrvLogTestState::ResetQuorel();
        OrvQuorel::InstallHooks();
        OrvBaseSettings settings;
        settings.verbosity = verbosity;
        settings.strictVerbosity = strictness == "Strict";
        OrvBaseSettings::Set(settings);
        OrvHooks::ResetTestSwitchCache();
        smpConsoleLog->SetStream(&console);
        smpFileLog->SetStream(&file);
        smpCompressedLog->SetStream(&compressed);
    }
    ~Sink()
    {
        smpConsoleLog->SetStream(nullptr);
        smpFileLog->SetStream(nullptr);
        smpCompressedLog->SetStream(nullptr);
        OrvLogTestState::ResetQuorel();
        OrvLogTestState::ResetLogContext();
        OrvStringsTestState::ResetHooks();
    }
    void Drain()
    {
        console.str("");
        file.str("");
        compressed.str("");
    }
};
} // namespace

// One info line with a detail to console and log file.
static void BM_InfoLine(benchmark::State& state)
{
    Sink sink;
    int i = 0;
    for (auto _ : state)
    {
        OrvQuorel::Print("Processing node >part_0815.prt<", "detail text", 3, 1, 0, 0, 0);
        if (++i % 1024 == 0)
            sink.Drain();
    }
}
BENCHMARK(BM_InfoLine);

// A debug line that no log receives at verbosity "Info": the cost of the
// bookkeeping alone (count, heartbeat clock, progress meter, after-line hook).
static void BM_SuppressedDebugLine(benchmark::State& state)
{
    Sink sink;
    for (auto _ : state)
        OrvQuorel::DebugOutput("OrvBench::Run", "not shown", "", 0, 1, 0, 0, 0);
}
BENCHMARK(BM_SuppressedDebugLine);

// The same line written into the log file at verbosity "Trace".
static void BM_WrittenDebugLine(benchmark::State& state)
{
    Sink sink("Trace");
    int i = 0;
    for (auto _ : state)
    {
        OrvQuorel::DebugOutput("OrvBench::Run", "shown", "", 0, 1, 0, 0, 0);
        if (++i % 1024 == 0)
            sink.Drain();
    }
}
BENCHMARK(BM_WrittenDebugLine);

// An info line that the strict mode keeps from both logs.
static void BM_SuppressedInfoLineStrict(benchmark::State& state)
{
    Sink sink("Warning", "Strict");
    for (auto _ : state)
        OrvQuorel::Print("not shown", "", 3, 1, 0, 0, 0);
}
BENCHMARK(BM_SuppressedInfoLineStrict);

// The check a caller makes before building a costly debug text.
static void BM_DebugLineIsWritten(benchmark::State& state)
{
    Sink sink;
    for (auto _ : state)
        benchmark::DoNotOptimize(OrvQuorel::DebugLineIsWritten());
}
BENCHMARK(BM_DebugLineIsWritten);

// Trace output written straight into the log file while the log's
// verbosity drops it.
static void BM_SuppressedTraceStreamLine(benchmark::State& state)
{
    Sink sink;
    for (auto _ : state)
        *smpFileLog << OrvLogTrace << "not shown " << 42 << std::endl;
}
BENCHMARK(BM_SuppressedTraceStreamLine);

// n distinct severe warnings: recording stays cheap as the list grows.
static void BM_SevereWarnings(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    for (auto _ : state)
    {
        Sink sink;
        for (int i = 0; i < n; ++i)
            OrvQuorel::AddSevereWarning("Cannot load part >p" + std::to_string(i) + ".prt<", "");
        benchmark::DoNotOptimize(OrvQuorel::GetSevereWarnings().size());
    }
    state.SetComplexityN(n);
}
BENCHMARK(BM_SevereWarnings)->Arg(1000)->Arg(10000)->Complexity();

BENCHMARK_MAIN();
