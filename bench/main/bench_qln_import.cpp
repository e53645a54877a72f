// Building the master structure from a scanned QLN file of growing size: per
// part a master, a version, an item revision, a file and its version-to-file
// relation, and three assembly relations that place the part below the
// version of an earlier part (four links per part: 50,000 parts give 200,000
// links). The time per link should stay flat, since each relation end is
// found through one index of the node ids.
#include <malloc.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include <benchmark/benchmark.h>

#include "asm/AsmStruct.h"
#include "base/log/OrvLog.h"
#include "base/log/OrvQuorel.h"
#include "qln/OrvQLNEntity.h"
#include "qln/OrvQLNEntityGrid.h"
#include "qln/OrvQLNFile.h"
#include "qln/OrvQLNTypeUtils.h"
#include "main/OrvQLNImport.h"
#include "tests/support/OrvMainTestState.h"
#include "tests/support/OrvQLNTestState.h"
#include "tests/support/OrvAsmTestState.h"

namespace
{

std::string Id(int64_t id)
{
    return "ID" + std::to_string(id);
}

void WriteQln(const std::string& path, int parts)
{
    std::ofstream out(path);
    out << "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<iso_10303_28>\n<express_data id=\"DS1\">\n";
    // Ids per part: master 10k+1, version +2, item revision +3, file +4, version-to-file +5.
    for (int64_t i = 0; i < parts; ++i)
    {
        const int64_t b = 10 * i;
        out << "<J0prtmst x-id=\"" << Id(b + 1) << "\"\n  Class=\"j0PrtMst\"\n/>\n";
        out << "<J0prtver x-id=\"" << Id(b + 2) << "\"\n  Class=\"j0PrtVer\"\n  Partnumber=\"P" << i
            << "\"\n  Nomenclature=\"Part " << i << "\"\n  Revision=\"A\"\n  Sequence=\"1\"\n/>\n";
        out << "<Itemrev x-id=\"" << Id(b + 3) << "\"\n  Class=\"ItemRev\"\n  Left-r=\"" << Id(b + 1)
            << "\"\n  Right-r=\"" << Id(b + 2) << "\"\n  Class1=\"j0PrtMst\"\n  Class2=\"j0PrtVer\"\n/>\n";
        out << "<J0nxprt x-id=\"" << Id(b + 4) << "\"\n  Class=\"j0NXPrt\"\n  Dataitemdesc=\"Part " << i
            << "\"\n  Sequence=\"1\"\n  Relativepath=\"F" << i << ".prt\"\n/>\n";
        out << "<J2pbidti x-id=\"" << Id(b + 5) << "\"\n  Class=\"j2PbiDti\"\n  Left-r=\"" << Id(b + 2)
            << "\"\n  Right-r=\"" << Id(b + 4) << "\"\n  Class1=\"j0PrtVer\"\n  Class2=\"j0NXPrt\"\n/>\n";
    }
    int64_t next = 10 * static_cast<int64_t>(parts) + 1;
    for (int64_t i = 1; i < parts; ++i)
    {
        const int64_t father = (i - 1) / 3;
        for (int k = 0; k < 3; ++k)
        {
            out << "<J2pprdst x-id=\"" << Id(next++) << "\"\n  Class=\"j2pPrdSt\"\n  Left-r=\"" << Id(10 * father + 2)
                << "\"\n  Right-r=\"" << Id(10 * i + 1) << "\"\n  Class1=\"j0PrtVer\"\n  Class2=\"j0PrtMst\"\n"
                << "  Tmatrix41=\"" << k * 10 << "\"\n/>\n";
        }
    }
    out << "</express_data>\n</iso_10303_28>\n";
}

void BM_CreateAsmStruct(benchmark::State& state)
{
    const int parts = static_cast<int>(state.range(0));
    smpFileLog->SetStream(nullptr);
    smpConsoleLog->SetStream(nullptr);
    const std::string path =
        (std::filesystem::temp_directory_path() / ("bench_qln_import_" + std::to_string(parts) + ".qln")).string();
    WriteQln(path, parts);
    OrvQLNTypeUtils::RegisterAllTypes();
    OrvQLNFile* file = OrvQLNFile::GetInstance();
    file->Open(path, "");
    file->ScanInFile();
    OrvQLNEntityGrid::GetInstance()->Complete();
    for (auto _ : state)
    {
        state.PauseTiming();
        OrvAsmTestState::ResetStruct(g_MasterAsmStruct);
        OrvMainTestState::ResetQLNImport();
        malloc_trim(0);
        state.ResumeTiming();
        OrvQLNImport::CreateAsmStruct(path, file->GetEntities());
    }
    const int64_t links = 4 * static_cast<int64_t>(parts) - 3;
    state.counters["nodes"] = g_MasterAsmStruct.GetNumNodes();
    OrvAsmTestState::ResetStruct(g_MasterAsmStruct);
    OrvQLNTestState::ResetFile();
    OrvQLNTestState::ResetEntityGrid();
    OrvQLNTestState::ResetEntityRegistry();
    std::remove(path.c_str());
    state.SetComplexityN(links);
    state.SetItemsProcessed(state.iterations() * links);
}
BENCHMARK(BM_CreateAsmStruct)->Arg(5000)->Arg(20000)->Arg(50000)->Unit(benchmark::kMillisecond)->Complexity();

} // namespace
