// The master-data writer of a forward run with QuorelQlnExport on, over 1,000
// and 10,000 loaded stand-in products (each with one component and a version
// entity in the master structure): the export's pass that sets the master
// data of every loaded part, first into parts without master data, then
// again with nothing left to write.
//
//   BM_SetMasterData/N/again/indexed: time per part; with the node index of
//       the pass (indexed 1, as the export runs it) it stays flat from 1,000
//       to 10,000 parts, while the search of all nodes per part (indexed 0)
//       grows with N. Counters: attribute accesses through the NX tools
//       (reads, writes, deletes) per part and per written attribute.

#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "../common/NullSink.h"
#include "../common/QuietLogs.h"
#include "ScanBenchSession.h"
#include "asm/AsmNodeNXProd.h"
#include "masterdata/OrvMDManager.h"
#include "nxtools/OrvNXMDMgr.h"
#include "nxtools/OrvNXScannerPDM.h"
#include "nxwrapper/ORVNXPart.h"
#include "options/OrvOption.h"
#include "options/OrvOptionList.h"
#include "options/OrvOptionListImpl.h"
#include "qln/OrvQLNEntity.h"
#include "qln/OrvQLNFile.h"
#include "qln/OrvQLNTypeUtils.h"
#include "tests/common/TempFolder.h"
#include "tests/support/OrvMasterDataTestState.h"
#include "tests/support/OrvQLNTestState.h"

namespace
{

void WriteParts(const std::string& dir, int count)
{
    std::ofstream(dir + "/leaf.prt") << "NXSIM-PART 1\npart uid=|units=MM\n";
    for (int i = 0; i < count; ++i)
        std::ofstream(dir + "/p" + std::to_string(i) + ".prt")
            << "NXSIM-PART 1\npart uid=|units=MM\nArrangements\n"
            << "comp 1|C1|leaf.prt|MODEL|0|1 0 0 0 1 0 0 0 1|0 0 0\n";
}

// Counts what the master data ask of the NX tools' attribute access.
struct CountingHooks
{
    long long calls = 0;
    long long writes = 0;
    OrvMDManager::PropertyHooks inner;

    void Install()
    {
        OrvMDManager::PropertyHooks& hooks = OrvMDManager::Properties();
        inner = hooks;
        hooks.get = [this](ORVNXPart* part, const std::string& name, std::string& value)
        {
            ++calls;
            return inner.get(part, name, value);
        };
        hooks.set =
            [this](ORVNXPart* part, const std::string& name, const std::string& value, const std::string& category)
        {
            ++calls;
            const int result = inner.set(part, name, value, category);
            writes += result == 1 ? 1 : 0;
            return result;
        };
        hooks.erase = [this](ORVNXPart* part, const std::string& name)
        {
            ++calls;
            return inner.erase(part, name);
        };
    }
    void Restore() { OrvMDManager::Properties() = inner; }
};

void BM_SetMasterData(benchmark::State& state)
{
    const int count = static_cast<int>(state.range(0));
    const bool again = state.range(1) != 0;
    const bool indexed = state.range(2) != 0;
    OrvQLNTypeUtils::RegisterAllTypes();
    OrvOptionListImpl options;
    OrvOptionList::Set(&options);
    options.GetOption("QuorelQlnExport")->SetValue("Yes");
    QuietLogs();
    // Lines that reach the console all the same (wrapper traces) are dropped too.
    std::streambuf* console = std::cout.rdbuf(NullSink().rdbuf());
    OrvNXScannerPDM::InstallStructureServices();
    long long calls = 0;
    long long writes = 0;
    for (auto _ : state)
    {
        state.PauseTiming();
        const std::string dir = MakeTempFolderOrDie("bench-md-writer-");
        WriteParts(dir, count);
        FreshScanSession();
        OrvQLNTestState::ResetFile();
        OrvMasterDataTestState::ResetMDManager();
        OrvMDManager::SetQlnMode(ORV_QLN_MODE_EXPORT_REPAIR);
        OrvMDManager::Initialize();
        std::vector<ORVNXPart*> parts;
        for (int i = 0; i < count; ++i)
        {
            const std::string path = dir + "/p" + std::to_string(i) + ".prt";
            AsmNode* node = new AsmNodeNXProd(path);
            g_MasterAsmStruct.AppendNode(node);
            node->SetProductIdentifier("P" + std::to_string(i));
            auto version = std::make_unique<OrvQLNEntity>(OrvQLNTypeUtils::Qlnify("j0PrtVer"), ORV_QLN_SOURCE_INTERNAL);
            version->SetId(std::to_string(i), 0);
            version->SetAttrVal("Nomenclature", "ABC / DEF " + std::to_string(i), ORV_QLN_ATTR_ENCODING_UTF8);
            version->SetAttrVal("Partnumber", "P" + std::to_string(i), ORV_QLN_ATTR_ENCODING_UTF8);
            node->SetQlnVersionEntity(OrvQLNFile::GetInstance()->AdoptEntity(std::move(version)), 1);
            parts.push_back(ORVNXPart::Open(path.c_str(), nullptr, 0, 0, ORV_CLASSIFY_VALIDATE_MODE_NONE, nullptr,
                                            ORV_NXPART_TYPE_UNDEFINED));
        }
        CountingHooks counting;
        {
            std::optional<OrvMDManager::NodeIndexScope> index;
            if (indexed)
                index.emplace();
            if (again)
                for (ORVNXPart* part : parts)
                    OrvNXMDMgr(part).SetOrUnsetMasterData();
            counting.Install();
            state.ResumeTiming();
            for (ORVNXPart* part : parts)
                OrvNXMDMgr(part).SetOrUnsetMasterData();
            state.PauseTiming();
            counting.Restore();
        }
        calls = counting.calls;
        writes = counting.writes;
        FreshScanSession();
        OrvQLNTestState::ResetFile();
        std::filesystem::remove_all(dir);
        state.ResumeTiming();
    }
    OrvOptionList::Set(nullptr);
    std::cout.rdbuf(console);
    state.counters["per_part"] =
        benchmark::Counter(static_cast<double>(count) * static_cast<double>(state.iterations()),
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["accesses_per_part"] = static_cast<double>(calls) / count;
    state.counters["accesses_per_write"] = writes > 0 ? static_cast<double>(calls) / static_cast<double>(writes) : 0;
}
BENCHMARK(BM_SetMasterData)
    ->Args({1000, 0, 1})
    ->Args({10000, 0, 1})
    ->Args({1000, 1, 1})
    ->Args({10000, 1, 1})
    ->Args({1000, 1, 0})
    ->Args({10000, 1, 0})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

} // namespace
