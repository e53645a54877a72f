// Importing generated XPDM files of 2,000 and 20,000 products into the master
// structure, beside xmlwf (expat's own checker) reading the same files. Each
// product but the root is placed twice below its father (five children per
// father); half of the products are standard products whose CATPart comes
// through a Rep3DInst, a quarter are 3D parts with a Rep3DAggr, the rest
// have no file and get a CATProduct. The files are made in a temporary
// folder and removed at the end.
//
// Reported: the time of one import (reading the file and building the
// structure), its time per product, its throughput in MB/s of the file, the
// processor time of reading the file alone, and xmlwf's time on the same
// file; the import should grow linearly with the
// products and read at least half as fast as xmlwf. Both are given by wall
// and by processor time (the best of the runs): on a shared machine the
// processor time of each is the steadier measure of the two.
#include <stdlib.h>
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>

#include <benchmark/benchmark.h>

#include "asm/AsmStruct.h"
#include "formats/xpdm/OrvXPDMFile.h"
#include "formats/xpdm/OrvXPDMImport.h"
#include "../../common/QuietLogs.h"
#include "../../common/Xmlwf.h"
#include "tests/support/OrvXPDMTestState.h"
#include "tests/support/OrvAsmTestState.h"

namespace
{

struct File
{
    std::string dir;
    std::string path;
    int64_t size = 0;
    ~File()
    {
        std::error_code ignored;
        if (!dir.empty())
            std::filesystem::remove_all(dir, ignored);
    }
};

void Make(File& file, int products)
{
    char pattern[] = "/tmp/orvbenchxpdmXXXXXX";
    if (mkdtemp(pattern) == nullptr)
        return;
    file.dir = pattern;
    file.path = file.dir + "/generated.xpdm";
    std::ofstream out(file.path, std::ios::binary);
    out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<XPDMXML>\n  <ProductStructure rootRefs=\"p0\">\n";
    for (int i = 0; i < products; ++i)
    {
        const std::string id = std::to_string(i);
        const bool part = i % 4 == 1;
        out << "    <Product id=\"p" << id << "\"" << (part ? " productType=\"3DPart\"" : "") << ">\n"
            << "      <ID>PN-" << id << "</ID>\n      <Material>Steel</Material>\n"
            << "      <Property name=\"Nomenclature\"><Value>Product " << id << "</Value></Property>\n"
            << "    </Product>\n";
        if (part)
            out << "    <Rep3DAggr id=\"ra" << id << "\"><ID>RA-" << id << "</ID><FileRef>f" << id
                << "</FileRef><Owned>p" << id << "</Owned></Rep3DAggr>\n";
        else if (i % 2 == 0 && i > 0)
            out << "    <Rep3DInst id=\"ri" << id << "\"><Owned>p" << id << "</Owned><Instancing>r" << id
                << "</Instancing><ID>RI-" << id << "</ID></Rep3DInst>\n"
                << "    <Rep3D id=\"r" << id << "\"><ID>R-" << id << "</ID><FileRef>f" << id << "</FileRef></Rep3D>\n";
        if (i == 0)
            continue;
        for (int copy = 0; copy < 2; ++copy)
            out << "    <ProductInst id=\"i" << id << "_" << copy << "\"><Owned>p" << (i - 1) / 5 << "</Owned>"
                << "<Instancing>p" << id << "</Instancing><ID>I" << id << "_" << copy << "</ID>\n"
                << "      <RelativeTransformation3D><Rotation3D>1 0 0 0 1 0 0 0 1</Rotation3D>"
                << "<Translation3D>0." << copy << " 0.2 0.3</Translation3D></RelativeTransformation3D>\n"
                << "    </ProductInst>\n";
    }
    out << "  </ProductStructure>\n";
    for (int i = 0; i < products; ++i)
        if (i % 4 == 1 || (i % 2 == 0 && i > 0))
            out << "  <File id=\"f" << i << "\"><Name>part_" << i << ".CATPart</Name></File>\n";
    out << "</XPDMXML>\n";
    out.close();
    file.size = static_cast<int64_t>(std::filesystem::file_size(file.path));
}

const File& GetFile(int products)
{
    static std::map<int, std::unique_ptr<File>> files;
    std::unique_ptr<File>& file = files[products];
    if (!file)
    {
        file = std::make_unique<File>();
        Make(*file, products);
    }
    return *file;
}

std::map<int, double> gImportSeconds;
std::map<int, double> gImportCpuSeconds;
std::map<int, double> gReadCpuSeconds;

void BM_XPDMImport(benchmark::State& state)
{
    QuietLogs();
    const int products = static_cast<int>(state.range(0));
    const File& file = GetFile(products);
    if (file.size == 0)
    {
        state.SkipWithError("no temporary folder");
        return;
    }
    double best = 0;
    double bestCpu = 0;
    double bestReadCpu = 0;
    int nodes = 0;
    for (auto _ : state)
    {
        state.PauseTiming();
        OrvAsmTestState::ResetStruct(g_MasterAsmStruct);
        OrvXPDMTestState::ResetXPDMImport();
        state.ResumeTiming();
        const auto start = std::chrono::steady_clock::now();
        const double cpuStart = OwnCpuSeconds();
        OrvXPDMFile* input = OrvXPDMFile::GetInstance();
        input->Open(file.path, "");
        input->Read();
        const double readCpu = OwnCpuSeconds() - cpuStart;
        OrvXPDMImport import;
        import.SetTree(input->GetRoot());
        import.CreateAsmStruct();
        const double cpu = OwnCpuSeconds() - cpuStart;
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        best = best == 0 ? seconds : std::min(best, seconds);
        bestCpu = bestCpu == 0 ? cpu : std::min(bestCpu, cpu);
        bestReadCpu = bestReadCpu == 0 ? readCpu : std::min(bestReadCpu, readCpu);
        nodes = g_MasterAsmStruct.GetNumNodes();
    }
    gImportSeconds[products] = best;
    gImportCpuSeconds[products] = bestCpu;
    gReadCpuSeconds[products] = bestReadCpu;
    state.counters["file_MB"] = static_cast<double>(file.size) / 1e6;
    state.counters["nodes"] = nodes;
    state.counters["best_MB_per_s"] = static_cast<double>(file.size) / 1e6 / best;
    state.counters["best_us_per_product"] = best * 1e6 / products;
    state.counters["best_MB_per_cpu_s"] = bestCpu > 0 ? static_cast<double>(file.size) / 1e6 / bestCpu : 0;
    state.counters["read_MB_per_cpu_s"] = bestReadCpu > 0 ? static_cast<double>(file.size) / 1e6 / bestReadCpu : 0;
    OrvAsmTestState::ResetStruct(g_MasterAsmStruct);
    OrvXPDMTestState::ResetXPDMImport();
}
BENCHMARK(BM_XPDMImport)->Arg(2000)->Arg(20000)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

void BM_XmlwfSameFile(benchmark::State& state)
{
    const int products = static_cast<int>(state.range(0));
    const File& file = GetFile(products);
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
        const double cpu = CpuSeconds(usage);
        bestCpu = bestCpu == 0 ? cpu : std::min(bestCpu, cpu);
    }
    state.counters["best_MB_per_s"] = static_cast<double>(file.size) / 1e6 / best;
    state.counters["best_MB_per_cpu_s"] = bestCpu > 0 ? static_cast<double>(file.size) / 1e6 / bestCpu : 0;
    // The import's speed as a share of xmlwf's, by wall and by processor time.
    if (gImportSeconds[products] > 0)
        state.counters["import_speed_share"] = best / gImportSeconds[products];
    if (gImportCpuSeconds[products] > 0 && bestCpu > 0)
        state.counters["import_cpu_share"] = bestCpu / gImportCpuSeconds[products];
    // Reading the file alone, by processor time.
    if (gReadCpuSeconds[products] > 0 && bestCpu > 0)
        state.counters["read_cpu_share"] = bestCpu / gReadCpuSeconds[products];
}
BENCHMARK(BM_XmlwfSameFile)->Arg(2000)->Arg(20000)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

} // namespace
