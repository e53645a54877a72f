// The user's road at scale: the reverse run (assembly to QLN file) and the
// forward update with 1 % of the placements moved, on generated stand-in
// assemblies of 2,000 unique parts / 20,000 occurrences and 20,000 / 200,000,
// against the time the stand-in alone takes to read every part file once.
// ORVNXMain runs as a child process, as a user starts it; its wall time is
// the benchmark time and its peak resident memory the counter peak_MB.
// x_read is the run's time over the Read row of the same shape; cpu_s is the
// run's processor time (user and system), which a loaded machine changes
// far less than the wall time.
//
// Run through scripts/run-road-benchmark.sh (a Release build).
#include <fcntl.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <ostream>
#include <streambuf>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "tests/common/TempFolder.h"
#include "../../tests/common/RoadAssembly.h"
#include "nxwrapper/ORVNXPart.h"
#include "nxwrapper/ORVNXSysUtils.h"
#include "../common/ChildRun.h"
#include "../common/NullSink.h"

namespace fs = std::filesystem;

namespace
{

const road::Shape kShapes[] = {
    {2000, 20000, 100, 0.01},
    {20000, 200000, 1000, 0.01},
};

std::string Base()
{
    static const std::string base = [] { return MakeTempFolderOrDie("bench-road-"); }();
    return base;
}

// The generated assembly of a shape, written once per process.
const road::Assembly& Pristine(int shape)
{
    static std::map<int, road::Assembly> assemblies;
    auto it = assemblies.find(shape);
    if (it == assemblies.end())
    {
        const std::string dir = Base() + "/pristine" + std::to_string(shape);
        fs::create_directories(dir);
        it = assemblies.emplace(shape, road::Write(dir, kShapes[shape])).first;
    }
    return it->second;
}

std::map<int, double>& ReadSeconds()
{
    static std::map<int, double> seconds;
    return seconds;
}

void Report(benchmark::State& state, int shape, double seconds, double peakMB, double cpuSeconds)
{
    state.counters["cpu_s"] = cpuSeconds;
    state.counters["parts"] = kShapes[shape].parts;
    state.counters["occurrences"] = kShapes[shape].occurrences;
    state.counters["peak_MB"] = peakMB;
    const auto read = ReadSeconds().find(shape);
    if (read != ReadSeconds().end() && read->second > 0)
        state.counters["x_read"] = seconds / read->second;
}

// The stand-in alone: opening the top part loads every part below it once.
// It runs in a child process like the runs: a parent that had grown by the
// read would pass its size on to the peak memory of every later child.
void BM_Read(benchmark::State& state)
{
    const int shape = static_cast<int>(state.range(0));
    const std::string top = Pristine(shape).top;
    double result[3] = {0, 0, 0}; // seconds, peak MB, processor seconds
    for (auto _ : state)
    {
        int channel[2];
        if (pipe(channel) != 0)
        {
            state.SkipWithError("no pipe");
            return;
        }
        const pid_t pid = fork();
        if (pid == 0)
        {
            const int null = open("/dev/null", O_RDWR);
            dup2(null, 1);
            dup2(null, 2);
            ORVNXSysUtils_SetLogStream(&NullSink(), "", "");
            const auto start = std::chrono::steady_clock::now();
            benchmark::DoNotOptimize(ORVNXPart::Open(top.c_str(), nullptr, 0, 0, ORV_CLASSIFY_VALIDATE_MODE_NONE,
                                                     nullptr, ORV_NXPART_TYPE_UNDEFINED));
            double out[3] = {std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(), 0, 0};
            rusage self{};
            getrusage(RUSAGE_SELF, &self);
            out[1] = static_cast<double>(self.ru_maxrss) / 1024.0;
            out[2] = Seconds(self.ru_utime) + Seconds(self.ru_stime);
            const ssize_t written = write(channel[1], out, sizeof out);
            _exit(written == static_cast<ssize_t>(sizeof out) ? 0 : 1);
        }
        close(channel[1]);
        if (read(channel[0], result, sizeof result) != static_cast<ssize_t>(sizeof result))
            state.SkipWithError("the read ended without a result");
        close(channel[0]);
        waitpid(pid, nullptr, 0);
        state.SetIterationTime(result[0]);
    }
    ReadSeconds()[shape] = result[0];
    Report(state, shape, result[0], result[1], result[2]);
}

void BM_Reverse(benchmark::State& state)
{
    const int shape = static_cast<int>(state.range(0));
    const road::Assembly& assembly = Pristine(shape);
    const std::string dir = fs::path(assembly.top).parent_path().string();
    ChildRun run;
    for (auto _ : state)
    {
        run = Run(dir, {"-InFile=" + assembly.top, "-QuorelReverse=Yes", "-OutFormat=QLN",
                        "-OutFile=" + Base() + "/reverse" + std::to_string(shape) + ".qln"});
        state.SetIterationTime(run.seconds);
    }
    if (run.status != 0 && run.status != 1)
        state.SkipWithError(("the reverse run ended with " + std::to_string(run.status)).c_str());
    Report(state, shape, run.seconds, run.peakMB, run.cpuSeconds);
}

void BM_Forward(benchmark::State& state)
{
    const int shape = static_cast<int>(state.range(0));
    const road::Assembly& assembly = Pristine(shape);
    const std::string work = Base() + "/work" + std::to_string(shape);
    ChildRun run;
    for (auto _ : state)
    {
        state.PauseTiming();
        fs::remove_all(work);
        fs::copy(fs::path(assembly.top).parent_path(), work);
        state.ResumeTiming();
        run = Run(work, {"-InFile=" + work + "/road.qln", "-OutFormat=NX"});
        state.SetIterationTime(run.seconds);
    }
    if (run.status != 0 && run.status != 1)
        state.SkipWithError(("the forward run ended with " + std::to_string(run.status)).c_str());
    state.counters["moved"] = assembly.moved;
    state.counters["parts_changed"] = static_cast<double>(assembly.movedIn.size());
    Report(state, shape, run.seconds, run.peakMB, run.cpuSeconds);
}

} // namespace

BENCHMARK(BM_Read)->DenseRange(0, 1)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_Reverse)->DenseRange(0, 1)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_Forward)->DenseRange(0, 1)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);
