// The user's road at scale: the reverse run (assembly to QLN file) and the
// forward update with 1 % of the placements moved, on generated stand-in
// assemblies of 2,000 unique parts / 20,000 occurrences and 20,000 / 200,000,
// against the time the stand-in alone takes to read every part file once.
// ORVNXMain runs as a child process, as a user starts it; its wall time is
// the benchmark time and its peak resident memory the counter peak_MB.
// x_read is the run's time over the time of a read of the same shape,
// x_read_cpu the same for processor time (user and system), which a loaded
// machine changes far less than the wall time; floor is the most x_read may
// be. The machine's speed drifts from minute to minute, so each run is paired
// with a read taken just before it, in kRounds rounds, and the ratios are the
// medians of the rounds' ratios (the spread of the processor ratio is printed
// beside them).
//
// The update works on a copy of the assembly that a forward run of the
// unchanged structure has brought up to date first (untimed): the generated
// part files lack the metadata a forward run writes, so the first run saves
// every part. Moving 1 % of the placements touches every sub-assembly, so
// the update saves all of them and the top (saves: 101 and 1,001 of 2,001
// and 20,001 parts).
//
// Run through scripts/run-road-benchmark.sh (a Release build).
#include <fcntl.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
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
#include "../common/Median.h"
#include "../common/NullSink.h"

namespace fs = std::filesystem;

namespace
{

const road::Shape kShapes[] = {
    {2000, 20000, 100, 0.01},
    {20000, 200000, 1000, 0.01},
};

// The folder of this run's assemblies, made at its first use and removed at
// the end of main.
std::string& BaseMade()
{
    static std::string base;
    return base;
}

std::string Base()
{
    std::string& base = BaseMade();
    if (base.empty())
        base = MakeTempFolderOrDie("bench-road-");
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

// Reads and runs taken in turn per ratio.
constexpr int kRounds = 3;

// The ratios of the runs, printed together at the end.
struct Ratio
{
    std::string run;
    int shape = 0;
    double xRead = 0;
    double xReadCpu = 0;
    double xReadCpuLow = 0;
    double xReadCpuHigh = 0;
    double floor = 0;
};

std::vector<Ratio>& Ratios()
{
    static std::vector<Ratio> ratios;
    return ratios;
}

void Report(benchmark::State& state, int shape, double peakMB, double cpuSeconds)
{
    state.counters["cpu_s"] = cpuSeconds;
    state.counters["parts"] = kShapes[shape].parts;
    state.counters["occurrences"] = kShapes[shape].occurrences;
    state.counters["peak_MB"] = peakMB;
}

// The assembly after a forward run of its unchanged structure, made once per process.
const std::string& Settled(int shape)
{
    static std::map<int, std::string> folders;
    auto it = folders.find(shape);
    if (it == folders.end())
    {
        const road::Assembly& assembly = Pristine(shape);
        const std::string dir = Base() + "/settled" + std::to_string(shape);
        fs::remove_all(dir);
        fs::copy(fs::path(assembly.top).parent_path(), dir);
        const ChildRun run = Run(dir, {"-InFile=" + dir + "/unchanged.qln", "-OutFormat=NX"});
        if (run.status != 0 && run.status != 1)
            return folders.emplace(shape, std::string()).first->second;
        fs::remove(dir + "/unchanged.qln.result.log");
        it = folders.emplace(shape, dir).first;
    }
    return it->second;
}

// Part files a run saved, by its log's lines.
int SavesInLog(const std::string& log)
{
    std::ifstream in(log);
    int saves = 0;
    for (std::string line; std::getline(in, line);)
        saves += line.find("Finished saving the document") != std::string::npos ? 1 : 0;
    return saves;
}

// The stand-in alone: opening the top part loads every part below it once.
// It runs in a child process like the runs: a parent that had grown by the
// read would pass its size on to the peak memory of every later child.
ChildRun ReadOnce(const std::string& top)
{
    ChildRun sample;
    int channel[2];
    if (pipe(channel) != 0)
        return sample;
    const pid_t pid = fork();
    if (pid == 0)
    {
        const int null = open("/dev/null", O_RDWR);
        dup2(null, 1);
        dup2(null, 2);
        ORVNXSysUtils_SetLogStream(&NullSink(), "", "");
        const auto start = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(ORVNXPart::Open(top.c_str(), nullptr, 0, 0, ORV_CLASSIFY_VALIDATE_MODE_NONE, nullptr,
                                                 ORV_NXPART_TYPE_UNDEFINED));
        double out[3] = {std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(), 0, 0};
        rusage self{};
        getrusage(RUSAGE_SELF, &self);
        out[1] = static_cast<double>(self.ru_maxrss) / 1024.0;
        out[2] = Seconds(self.ru_utime) + Seconds(self.ru_stime);
        const ssize_t written = write(channel[1], out, sizeof out);
        _exit(written == static_cast<ssize_t>(sizeof out) ? 0 : 1);
    }
    close(channel[1]);
    double result[3] = {0, 0, 0}; // seconds, peak MB, processor seconds
    if (read(channel[0], result, sizeof result) == static_cast<ssize_t>(sizeof result))
    {
        sample.status = 0;
        sample.seconds = result[0];
        sample.peakMB = result[1];
        sample.cpuSeconds = result[2];
    }
    close(channel[0]);
    waitpid(pid, nullptr, 0);
    return sample;
}

void BM_Read(benchmark::State& state)
{
    const int shape = static_cast<int>(state.range(0));
    const std::string top = Pristine(shape).top;
    ChildRun sample;
    for (auto _ : state)
    {
        sample = ReadOnce(top);
        if (sample.status != 0)
            state.SkipWithError("the read ended without a result");
        state.SetIterationTime(sample.seconds);
    }
    Report(state, shape, sample.peakMB, sample.cpuSeconds);
}

// kRounds rounds of a read of the shape and then the run that prepare and
// start make; the counters and the ratio are the rounds' medians.
template <typename Prepare, typename Start>
void Rounds(benchmark::State& state, int shape, const char* name, double floor, Prepare prepare, Start start)
{
    const std::string top = Pristine(shape).top;
    std::vector<double> seconds, cpu, peak, xRead, xReadCpu;
    ChildRun run;
    for (auto _ : state)
    {
        for (int round = 0; round < kRounds; ++round)
        {
            state.PauseTiming();
            prepare();
            const ChildRun read = ReadOnce(top);
            state.ResumeTiming();
            run = start();
            if (run.status != 0 && run.status != 1)
            {
                state.SkipWithError(("the " + std::string(name) + " ended with " + std::to_string(run.status)).c_str());
                return;
            }
            if (read.status != 0 || read.seconds <= 0 || read.cpuSeconds <= 0)
            {
                state.SkipWithError("the read ended without a result");
                return;
            }
            seconds.push_back(run.seconds);
            cpu.push_back(run.cpuSeconds);
            peak.push_back(run.peakMB);
            xRead.push_back(run.seconds / read.seconds);
            xReadCpu.push_back(run.cpuSeconds / read.cpuSeconds);
        }
        state.SetIterationTime(Median(seconds));
    }
    Report(state, shape, Median(peak), Median(cpu));
    Ratio ratio{name,
                shape,
                Median(xRead),
                Median(xReadCpu),
                *std::min_element(xReadCpu.begin(), xReadCpu.end()),
                *std::max_element(xReadCpu.begin(), xReadCpu.end()),
                floor};
    state.counters["x_read"] = ratio.xRead;
    state.counters["x_read_cpu"] = ratio.xReadCpu;
    state.counters["floor"] = floor;
    Ratios().push_back(ratio);
}

void BM_Reverse(benchmark::State& state)
{
    const int shape = static_cast<int>(state.range(0));
    const road::Assembly& assembly = Pristine(shape);
    const std::string dir = fs::path(assembly.top).parent_path().string();
    Rounds(
        state, shape, "reverse run", 5, [] {},
        [&]
        {
            return Run(dir, {"-InFile=" + assembly.top, "-QuorelReverse=Yes", "-OutFormat=QLN",
                             "-OutFile=" + Base() + "/reverse" + std::to_string(shape) + ".qln"});
        });
}

void BM_Forward(benchmark::State& state)
{
    const int shape = static_cast<int>(state.range(0));
    const road::Assembly& assembly = Pristine(shape);
    const std::string& settled = Settled(shape);
    if (settled.empty())
    {
        state.SkipWithError("the forward run of the unchanged structure failed");
        return;
    }
    const std::string work = Base() + "/work" + std::to_string(shape);
    Rounds(
        state, shape, "forward update", 8,
        [&]
        {
            fs::remove_all(work);
            fs::copy(settled, work);
        },
        [&] {
            return Run(work, {"-InFile=" + work + "/road.qln", "-OutFormat=NX"});
        });
    state.counters["moved"] = assembly.moved;
    state.counters["saves"] = SavesInLog(work + "/road.qln.result.log");
}

} // namespace

BENCHMARK(BM_Read)->DenseRange(0, 1)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_Reverse)->DenseRange(0, 1)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_Forward)->DenseRange(0, 1)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (!BaseMade().empty())
    {
        std::error_code ignored;
        fs::remove_all(BaseMade(), ignored);
    }
    if (!Ratios().empty())
        std::printf("\nMedians of %d rounds, each a read and then the run:\n%-16s %-30s %8s %12s %13s %6s\n", kRounds,
                    "run", "case", "x_read", "x_read_cpu", "(cpu spread)", "floor");
    for (const Ratio& ratio : Ratios())
    {
        const std::string shape = std::to_string(kShapes[ratio.shape].parts) + " parts / " +
                                  std::to_string(kShapes[ratio.shape].occurrences) + " occurrences";
        const char* verdict = ratio.xRead <= ratio.floor      ? "met"
                              : ratio.xReadCpu <= ratio.floor ? "met in processor time"
                                                              : "NOT met";
        std::printf("%-16s %-30s %7.2fx %11.2fx  (%4.2f-%4.2f) %5.0fx %s\n", ratio.run.c_str(), shape.c_str(),
                    ratio.xRead, ratio.xReadCpu, ratio.xReadCpuLow, ratio.xReadCpuHigh, ratio.floor, verdict);
    }
    return 0;
}
