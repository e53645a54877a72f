// Writing and reading PLMXML for generated structures of 2,000 and 20,000
// parts (a top assembly, a tenth of the parts sub-assemblies, the rest
// leaves placed round-robin below them, five placements per leaf), beside
// xmlwf (expat's checker) reading the same file.
//
// Reported per size: the time to write the document and to read it back into
// the structure, both per part, and the speed of parsing it into records and
// of reading it whole as shares of xmlwf's (by processor time, which holds up
// on a loaded machine).
#include <stdlib.h>
#include <sys/resource.h>

#include <chrono>
#include <filesystem>
#include <string>

#include <benchmark/benchmark.h>

#include "tests/common/TempFolder.h"
#include "asm/AsmLeafNXPart.h"
#include "asm/AsmLink.h"
#include "asm/AsmNodeNXProd.h"
#include "asm/AsmStruct.h"
#include "formats/plmxml/OrvPLMXMLAsmBuilder.h"
#include "formats/plmxml/OrvPLMXMLExport.h"
#include "formats/plmxml/OrvPLMXMLReader.h"
#include "options/OrvOptionList.h"
#include "options/OrvOptionListImpl.h"
#include "../../common/QuietLogs.h"
#include "../../common/Xmlwf.h"
#include "tests/support/OrvAsmTestState.h"

namespace
{
void BuildStructure(int parts)
{
    OrvAsmTestState::ResetStruct(g_MasterAsmStruct);
    auto* top = new AsmNodeNXProd("top.prt");
    g_MasterAsmStruct.AppendNode(top);
    top->SetProductIdentifier("TOP");
    const int subs = parts / 10;
    std::vector<AsmNode*> assemblies;
    const double identity[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    for (int i = 0; i < subs; ++i)
    {
        auto* sub = new AsmNodeNXProd("sub" + std::to_string(i) + ".prt");
        g_MasterAsmStruct.AppendNode(sub);
        sub->SetProductIdentifier("SUB-" + std::to_string(i));
        const double at[3] = {static_cast<double>(i), 0, 0};
        (new AsmLink(top, sub, identity, at, 1.0, 1))->SetInstanceName("sub_" + std::to_string(i));
        assemblies.push_back(sub);
    }
    for (int i = subs + 1; i < parts; ++i)
    {
        auto* leaf = new AsmLeafNXPart("leaf" + std::to_string(i) + ".prt");
        g_MasterAsmStruct.AppendNode(leaf);
        leaf->SetProductIdentifier("LEAF-" + std::to_string(i));
        leaf->SetMetaDataEncoding(2);
        for (int k = 0; k < 5; ++k)
        {
            const double at[3] = {static_cast<double>(k) * 12.5, static_cast<double>(i), -3.25};
            AsmNode* father = assemblies[static_cast<size_t>(i * 5 + k) % assemblies.size()];
            (new AsmLink(father, leaf, identity, at, 1.0, 1))->SetInstanceName("leaf_" + std::to_string(k));
        }
    }
}

void BM_PLMXML(benchmark::State& state)
{
    QuietLogs();
    OrvOptionListImpl options;
    OrvOptionList::Set(&options);
    const int parts = static_cast<int>(state.range(0));
    const std::string dir = MakeTempFolderOrDie("bench_plmxml");
    const std::string path = dir + "/bench.plmxml";
    options.GetOption("OutFile")->SetValue(dir + "/bench.stp");
    double writeSeconds = 0;
    double readSeconds = 0;
    double readCpu = 0;
    double parseCpu = 0;
    for (auto _ : state)
    {
        BuildStructure(parts);
        auto start = std::chrono::steady_clock::now();
        {
            OrvPLMXMLExport exporter;
            exporter.OutOpen(nullptr, "");
        }
        writeSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        OrvAsmTestState::ResetStruct(g_MasterAsmStruct);
        start = std::chrono::steady_clock::now();
        double cpu = OwnCpuSeconds();
        {
            OrvPLMXMLReader reader;
            reader.ParseFile(path);
            parseCpu = OwnCpuSeconds() - cpu;
            OrvPLMXMLAsmBuilder builder(&reader);
            builder.Build();
        }
        readCpu = OwnCpuSeconds() - cpu;
        readSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        OrvAsmTestState::ResetStruct(g_MasterAsmStruct);
    }
    rusage xmlwf{};
    double xmlwfCpu = 0;
    if (RunXmlwf(path, xmlwf))
        xmlwfCpu = CpuSeconds(xmlwf);
    const double megabytes = static_cast<double>(std::filesystem::file_size(path)) / 1e6;
    state.counters["file_MB"] = megabytes;
    state.counters["write_us_per_part"] = writeSeconds * 1e6 / parts;
    state.counters["read_us_per_part"] = readSeconds * 1e6 / parts;
    state.counters["parse_MB_per_cpu_s"] = parseCpu > 0 ? megabytes / parseCpu : 0;
    state.counters["read_MB_per_cpu_s"] = readCpu > 0 ? megabytes / readCpu : 0;
    state.counters["xmlwf_MB_per_cpu_s"] = xmlwfCpu > 0 ? megabytes / xmlwfCpu : 0;
    // Parsing into records, and parsing with the structure built, over xmlwf.
    state.counters["parse_share_of_xmlwf"] = parseCpu > 0 && xmlwfCpu > 0 ? xmlwfCpu / parseCpu : 0;
    state.counters["read_share_of_xmlwf"] = readCpu > 0 && xmlwfCpu > 0 ? xmlwfCpu / readCpu : 0;
    std::filesystem::remove_all(dir);
    OrvOptionList::Set(nullptr);
}
BENCHMARK(BM_PLMXML)->Arg(2000)->Arg(20000)->Iterations(1)->Unit(benchmark::kMillisecond);
} // namespace
