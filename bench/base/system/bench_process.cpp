// Starting and waiting for a trivial program: the program's own road against a
// bare posix_spawn + waitpid.
#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/wait.h>

#include <vector>

#include "base/system/OrvSystemTools.h"

// POSIX leaves this declaration to the program; it hands the child our own environment.
extern char** environ;

static void BM_BarePosixSpawn(benchmark::State& state)
{
    // A writable array, since posix_spawn takes its arguments as char* and not as const char*.
    char program[] = "/bin/true";
    char* argv[] = {program, nullptr};
    for (auto _ : state)
    {
        pid_t pid = -1;
        // The result is an error number, not -1 with errno, hence the test against 0.
        if (::posix_spawn(&pid, program, nullptr, nullptr, argv, environ) != 0)
            state.SkipWithError("posix_spawn failed");
        // Waiting belongs to the measured cost, and it also reaps the child, which would otherwise
        // remain as a zombie each round.
        int status = 0;
        ::waitpid(pid, &status, 0);
        benchmark::DoNotOptimize(status);
    }
}
BENCHMARK(BM_BarePosixSpawn)->Unit(benchmark::kMicrosecond);

static void BM_ExecuteWait(benchmark::State& state)
{
    const std::vector<std::string> argv{"/bin/true"};
    for (auto _ : state)
    {
        const int code = OrvSystemTools::Execute(argv, OrvSystemTools::ORV_SYS_WAIT, nullptr, nullptr);
        if (code != 0)
            state.SkipWithError("Execute failed");
    }
}
BENCHMARK(BM_ExecuteWait)->Unit(benchmark::kMicrosecond);

// Differs from BM_ExecuteWait in naming an output file, so the gap between the two shows what that
// adds.
static void BM_ExecuteWaitWithOutputFile(benchmark::State& state)
{
    const std::vector<std::string> argv{"/bin/true"};
    for (auto _ : state)
        OrvSystemTools::Execute(argv, OrvSystemTools::ORV_SYS_WAIT, nullptr, "/dev/null");
}
BENCHMARK(BM_ExecuteWaitWithOutputFile)->Unit(benchmark::kMicrosecond);

// Passes one command text with a quoted argument instead of a ready list of words.
static void BM_ExecuteCommandText(benchmark::State& state)
{
    for (auto _ : state)
        OrvSystemTools::Execute("/bin/true \"an argument with blanks\"", OrvSystemTools::ORV_SYS_WAIT, nullptr,
                                nullptr);
}
BENCHMARK(BM_ExecuteCommandText)->Unit(benchmark::kMicrosecond);
