// Reading a generated XML file of about 50 MB into the generic tree, beside
// xmlwf (expat's own checker) reading the same file. The file looks like the
// documents the tree reader gets: products with properties and character
// data, links with several attributes, relations. It is made in a temporary
// folder at the first run and removed at the end.
//
// Reported: the tree reader's throughput (by wall and by processor time) and
// its memory over the file size; xmlwf's throughput and the tree reader's
// speed as a share of it. The processor times hold up on a loaded machine.
#include <malloc.h>
#include <stdlib.h>
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include <benchmark/benchmark.h>

#include "formats/xml/OrvXMLFileGeneric.h"
#include "formats/xml/OrvXMLReaderGeneric.h"
#include "../../common/QuietLogs.h"
#include "../../common/Xmlwf.h"

namespace
{

const int64_t kTargetSize = 50 * 1000 * 1000;

struct File
{
    std::string dir;
    std::string path;
    int64_t size = 0;
    bool made = false;
    ~File()
    {
        std::error_code ignored;
        if (made)
            std::filesystem::remove_all(dir, ignored);
    }
};

void WriteProduct(std::ofstream& out, int i)
{
    const std::string id = std::to_string(100000 + i);
    out << "    <Product id=\"P" << id << "\" name=\"part_" << id << "\" type=\"assembly\">\n"
        << "      <Property name=\"Nomenclature\">\n"
        << "        <Value>Gear shaft &amp; bearing seat " << id << "</Value>\n"
        << "      </Property>\n"
        << "      <Property name=\"Material\">\n"
        << "        <Value>Steel 42CrMo4</Value>\n"
        << "      </Property>\n"
        << "      <ObjectId tag=\"" << 70000 + i << "\"/>\n"
        << "    </Product>\n";
}

void WriteLink(std::ofstream& out, int i)
{
    const std::string id = std::to_string(100000 + i);
    out << "    <GeometryLinks owningPart=\"P" << id << "\" name=\"LINKED_BODY(" << i % 97
        << ")\" icon=\"wave_linked_body\" parentRelations=\"R" << id << " R" << 100000 + (i + 1) << "\"/>\n"
        << "    <ObjectObjectRelations id=\"R" << id << "\" isOutOfDate=\"" << (i % 7 == 0 ? "true" : "false")
        << "\"/>\n";
}

void Make(File& file)
{
    char pattern[] = "/tmp/orvbenchxmlXXXXXX";
    if (mkdtemp(pattern) == nullptr)
        return;
    file.made = true;
    file.dir = pattern;
    file.path = file.dir + "/model.xml";
    std::ofstream out(file.path, std::ios::binary);
    out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<BrowserModel>\n  <Products>\n";
    int count = 0;
    for (; out.tellp() < kTargetSize * 6 / 10; ++count)
        WriteProduct(out, count);
    out << "  </Products>\n  <Links>\n";
    for (int i = 0; out.tellp() < kTargetSize; ++i)
        WriteLink(out, i % count);
    out << "  </Links>\n</BrowserModel>\n";
    out.close();
    file.size = static_cast<int64_t>(std::filesystem::file_size(file.path));
}

const File& GetFile()
{
    static File file;
    if (!file.made)
        Make(file);
    return file;
}

double ThreadCpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_THREAD, &usage);
    return CpuSeconds(usage);
}

// The best times of the reader: wall and processor seconds.
double gReaderSeconds = 0;
double gReaderCpuSeconds = 0;

void BM_GenericTreeReader(benchmark::State& state)
{
    QuietLogs();
    const File& file = GetFile();
    if (!file.made)
    {
        state.SkipWithError("no temporary folder");
        return;
    }
    // Memory: the heap the tree holds once read (every block, the entities'
    // own included), and how far the first read raised the process's peak
    // resident size.
    int64_t held = 0;
    rusage first{};
    getrusage(RUSAGE_SELF, &first);
    int64_t peakGrowth = -1;
    size_t entities = 0;
    double best = 0;
    double bestCpu = 0;
    double firstSeconds = 0;
    for (auto _ : state)
    {
        const int64_t before = static_cast<int64_t>(mallinfo2().uordblks + mallinfo2().hblkhd);
        const double cpuStart = ThreadCpuSeconds();
        const auto start = std::chrono::steady_clock::now();
        auto reader = std::make_unique<OrvXMLReaderGeneric>();
        if (reader->ParseFile(file.path) != 0)
        {
            state.SkipWithError("parse failed");
            return;
        }
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        firstSeconds = firstSeconds == 0 ? seconds : firstSeconds;
        best = best == 0 ? seconds : std::min(best, seconds);
        const double cpu = ThreadCpuSeconds() - cpuStart;
        bestCpu = bestCpu == 0 ? cpu : std::min(bestCpu, cpu);
        held = std::max(held, static_cast<int64_t>(mallinfo2().uordblks + mallinfo2().hblkhd) - before);
        if (peakGrowth < 0)
        {
            rusage now{};
            getrusage(RUSAGE_SELF, &now);
            peakGrowth = (now.ru_maxrss - first.ru_maxrss) * 1024;
        }
        entities = reader->GetXMLFile()->GetAllEntities().size();
        state.PauseTiming();
        reader.reset();
        state.ResumeTiming();
    }
    gReaderSeconds = best;
    gReaderCpuSeconds = bestCpu;
    state.SetBytesProcessed(state.iterations() * file.size);
    state.counters["file_MB"] = static_cast<double>(file.size) / 1e6;
    state.counters["entities"] = static_cast<double>(entities);
    state.counters["best_MB_per_s"] = static_cast<double>(file.size) / 1e6 / best;
    state.counters["best_cpu_MB_per_s"] = static_cast<double>(file.size) / 1e6 / bestCpu;
    // The first read takes the process's heap from the system page by page;
    // later reads find it ready.
    state.counters["first_MB_per_s"] = static_cast<double>(file.size) / 1e6 / firstSeconds;
    state.counters["heap_per_file_size"] = static_cast<double>(held) / static_cast<double>(file.size);
    state.counters["peak_rss_growth_per_file_size"] = static_cast<double>(peakGrowth) / static_cast<double>(file.size);
}
BENCHMARK(BM_GenericTreeReader)->Unit(benchmark::kMillisecond)->Iterations(4)->UseRealTime();

// xmlwf on the same file as a child process, in wall time, after the reader.
void BM_XmlwfSameFile(benchmark::State& state)
{
    const File& file = GetFile();
    if (!file.made)
    {
        state.SkipWithError("no temporary folder");
        return;
    }
    double best = 0;
    double bestCpu = 0;
    for (auto _ : state)
    {
        const auto start = std::chrono::steady_clock::now();
        rusage usage{};
        if (!RunXmlwf(file.path, usage))
        {
            state.SkipWithError("xmlwf is not installed (Debian package expat)");
            return;
        }
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        best = best == 0 ? seconds : std::min(best, seconds);
        bestCpu = bestCpu == 0 ? CpuSeconds(usage) : std::min(bestCpu, CpuSeconds(usage));
    }
    const auto size = static_cast<double>(file.size);
    state.SetBytesProcessed(state.iterations() * file.size);
    state.counters["best_MB_per_s"] = size / 1e6 / best;
    state.counters["best_cpu_MB_per_s"] = size / 1e6 / bestCpu;
    // The reader's speed as a share of xmlwf's, by wall and by processor time.
    if (gReaderSeconds > 0)
        state.counters["reader_speed_share"] = best / gReaderSeconds;
    if (gReaderCpuSeconds > 0)
        state.counters["reader_cpu_speed_share"] = bestCpu / gReaderCpuSeconds;
}
BENCHMARK(BM_XmlwfSameFile)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

} // namespace
