// Writing the internal structure file of a structure with shared parts:
// time per node and throughput in bytes of file written.
#include <filesystem>
#include <string>

#include <benchmark/benchmark.h>

#include "asm/AsmLeafNXPart.h"
#include "asm/AsmLink.h"
#include "asm/AsmNodeNXProd.h"
#include "asm/AsmStruct.h"
#include "base/log/OrvQuorel.h"
#include "qln/OrvQLNExportUtils.h"
#include "qln/OrvQLNFile.h"
#include "qln/OrvQLNTypeUtils.h"
#include "main/OrvQLNExport.h"
#include "tests/support/OrvQLNTestState.h"
#include "tests/support/OrvAsmTestState.h"

namespace
{

// Assemblies of ten parts each below one root; every part is used by two
// assemblies, so the writer must skip what it wrote already.
void BuildStructure(int nodes)
{
    const double rotation[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    const double translation[3] = {1, 2, 3};
    AsmNode* root = new AsmNodeNXProd("/work/assembly/root.prt");
    // Appends to the global structure without clearing it first, so the caller must start from an
    // empty one.
    g_MasterAsmStruct.AppendNode(root);
    AsmNode* assembly = nullptr;
    AsmNode* previous = nullptr;
    for (int i = 1; i < nodes; ++i)
    {
        const std::string path = "/work/assembly/N" + std::to_string(i) + ".prt";
        // Groups of eleven: i = 1, 12, 23 start an assembly and the ten numbers after each are its
        // parts. Since i = 1 comes first, assembly is set before any part needs it.
        if (i % 11 == 1)
        {
            previous = assembly;
            assembly = new AsmNodeNXProd(path);
            g_MasterAsmStruct.AppendNode(assembly);
            new AsmLink(root, assembly, rotation, translation, 1.0, 1);
            continue;
        }
        AsmNode* part = new AsmLeafNXPart(path);
        part->SetProductIdentifier("P" + std::to_string(i));
        g_MasterAsmStruct.AppendNode(part);
        new AsmLink(assembly, part, rotation, translation, 1.0, 1);
        // Parts 13 to 22 go below N12 and also below N1; parts 2 to 11 have no earlier assembly
        // and get one link.
        if (previous != nullptr)
            new AsmLink(previous, part, rotation, translation, 1.0, 1);
    }
}

// Builds the structure once, outside the timed loop, then writes and deletes the file in each
// iteration. Taking the file's size and removing it count towards the measured time.
void BM_WriteInternalFile(benchmark::State& state)
{
    const int nodes = static_cast<int>(state.range(0));
    OrvQLNTypeUtils::RegisterAllTypes();
    BuildStructure(nodes);
    const std::string path = (std::filesystem::temp_directory_path() / "bench_internal.qln").string();
    int64_t bytes = 0;
    for (auto _ : state)
    {
        OrvQLNExport exporter;
        exporter.SetWriteAsmFile(write_asm_file_asm);
        exporter.OutOpen(nullptr, path);
        exporter.WriteAllFiles();
        // Summed over the iterations, because SetBytesProcessed expects the total of the whole
        // run. The size must be read before the file is removed.
        bytes += static_cast<int64_t>(std::filesystem::file_size(exporter.GetInternalName()));
        std::filesystem::remove(exporter.GetInternalName());
    }
    state.SetBytesProcessed(bytes);
    state.SetComplexityN(nodes);
    // BuildStructure only appends, so without this reset the next size or repeated call would add
    // its nodes to the old ones.
    OrvAsmTestState::ResetStruct(g_MasterAsmStruct);
    OrvQLNTestState::ResetFile();
    OrvQLNTestState::ResetExportUtils();
}

} // namespace

// Runs 1,000, 10,000 and 100,000 nodes; Complexity fits the growth of the time from the node
// counts given to SetComplexityN.
BENCHMARK(BM_WriteInternalFile)->RangeMultiplier(10)->Range(1000, 100000)->Unit(benchmark::kMillisecond)->Complexity();
