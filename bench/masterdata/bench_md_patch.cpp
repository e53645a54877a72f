// The master-data half of a QLN patch run over 5,000 and 50,000 documents
// (half NX products with their master, version, item revision and
// version-to-file relation, half NX parts): the dummy structure of the
// scanned entities, the synchronisation of every node (each product with
// master data read from its part) and the detaching before the file is
// written. The time per document should stay flat.
#include <memory>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "asm/AsmNode.h"
#include "asm/AsmStruct.h"
#include "masterdata/OrvMDManager.h"
#include "qln/OrvQLNEntity.h"
#include "qln/OrvQLNFile.h"
#include "qln/OrvQLNRunModes.h"
#include "qln/OrvQLNTypeUtils.h"
#include "../common/QuietLogs.h"
#include "tests/support/OrvMasterDataTestState.h"
#include "tests/support/OrvQLNTestState.h"
#include "tests/support/OrvAsmTestState.h"

namespace
{

struct Documents
{
    std::vector<std::unique_ptr<OrvQLNEntity>> owned;
    std::vector<OrvQLNEntity*> list;

    OrvQLNEntity* Add(const char* cls, int id)
    {
        owned.push_back(std::make_unique<OrvQLNEntity>(OrvQLNTypeUtils::Qlnify(cls), ORV_QLN_SOURCE_INFILE));
        owned.back()->SetId(std::to_string(id), 0);
        list.push_back(owned.back().get());
        return owned.back().get();
    }
    void Relate(const char* cls, int id, OrvQLNEntity* left, OrvQLNEntity* right)
    {
        OrvQLNEntity* relation = Add(cls, id);
        relation->SetAttrValISO8859("Left-r", left->GetPrefixedId());
        relation->SetAttrValISO8859("Right-r", right->GetPrefixedId());
        relation->SetLeftClass(left->GetType());
        relation->SetRightClass(right->GetType());
    }
};

void Make(Documents& docs, int count)
{
    for (int i = 0; i < count; ++i)
    {
        const int base = 10 * i + 100;
        const std::string name = "d" + std::to_string(i) + ".prt";
        if (i % 2 != 0)
        {
            docs.Add("j0NXPrt", base)->SetAttrValISO8859("J0originalfilename", name);
            continue;
        }
        OrvQLNEntity* master = docs.Add("j0PrtMst", base);
        OrvQLNEntity* version = docs.Add("j0PrtVer", base + 1);
        OrvQLNEntity* file = docs.Add("j0NXAsm", base + 2);
        file->SetAttrValISO8859("J0originalfilename", name);
        docs.Relate("ItemRev", base + 3, master, version);
        docs.Relate("j2PbiDti", base + 4, version, file);
    }
}

void BM_PatchMasterData(benchmark::State& state)
{
    QuietLogs();
    OrvQLNTypeUtils::RegisterAllTypes();
    const int count = static_cast<int>(state.range(0));
    for (auto _ : state)
    {
        state.PauseTiming();
        OrvQLNTestState::ResetEntityRegistry();
        OrvMasterDataTestState::ResetMDManager();
        // The patch mode looks relations up in the entity list.
        OrvMDManager::SetQlnMode(ORV_QLN_MODE_IMPORT_PATCH);
        OrvMDManager::SetQlnFolderWriteMode(2);
        OrvMDManager::Initialize();
        Documents docs;
        Make(docs, count);
        state.ResumeTiming();

        OrvMDManager::CreateDummyAsm(docs.list);
        state.PauseTiming();
        // What the products' master-data blocks would give.
        for (int i = 0; i < g_MasterAsmStruct.GetNumNodes(); ++i)
        {
            AsmNode* node = g_MasterAsmStruct.GetNode(i);
            if (node->GetQlnVersionEntity() == nullptr)
                continue;
            OrvQLNEntity* cad = docs.Add("j0NXAsm", 1000000 + i);
            cad->SetAttrValUTF8("Partnumber", "P" + std::to_string(i));
            cad->SetAttrValUTF8("J0nomenclature_en_us", "Part in English");
            cad->SetAttrValUTF8("J0zgsnumber", "ZGS-" + std::to_string(i));
            node->SetQlnV5FileEntity(cad, 0);
        }
        state.ResumeTiming();
        OrvMDManager::SynchAsm();
        OrvMDManager::DetachFromAsm();

        state.PauseTiming();
        OrvAsmTestState::ResetStruct(g_MasterAsmStruct);
        OrvQLNTestState::ResetFile();
        state.ResumeTiming();
    }
    state.counters["us_per_document"] = benchmark::Counter(
        static_cast<double>(count) * 1e-6, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

} // namespace

BENCHMARK(BM_PatchMasterData)->Arg(5000)->Arg(50000)->Unit(benchmark::kMillisecond)->Iterations(2);
