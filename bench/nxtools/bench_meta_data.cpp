// The metadata step of a forward run over 1,000 and 10,000 loaded stand-in
// parts: part number, nomenclature and revision of each part's node written
// into the part, and the instance name of its one component's link into the
// component, as the export's pass runs it (products first, each part and then
// its owned components), first into parts without metadata, then again with
// nothing left to write.
//
//   BM_AddMetaData/N/again/indexed: time per part; with the node index of the
//       pass (indexed 1, as the export runs it) it stays flat from 1,000 to
//       10,000 parts, while the search of all nodes per part (indexed 0) grows
//       with N.
//   BM_AddMirrorLinkInfos/N: the mirror pass of the same step over N parts
//       without components, one in ten a mirror part, with the index of the
//       pass.

#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "../common/NullSink.h"
#include "../common/QuietLogs.h"
#include "ScanBenchSession.h"
#include "asm/AsmLeafNXPart.h"
#include "asm/AsmLink.h"
#include "asm/AsmNodeNXProd.h"
#include "nxtools/OrvNXMMLTools.h"
#include "nxtools/OrvNXMetaDataMgr.h"
#include "nxtools/OrvNXScannerPDM.h"
#include "nxwrapper/ORVNXComponent.h"
#include "nxwrapper/ORVNXPart.h"
#include "options/OrvOptionList.h"
#include "options/OrvOptionListImpl.h"
#include "qln/OrvQLNTypeUtils.h"
#include "run/OrvQuorelStats.h"
#include "tests/common/TempFolder.h"
#include "tests/support/OrvNXToolsTestState.h"
#include "tests/support/OrvRunTestState.h"

namespace
{

// Parts p0 ... with one component of the shared leaf each, or without
// components (parts of type PART) and every tenth a mirror part of the leaf.
void WriteParts(const std::string& dir, int count, bool mirrors)
{
    std::ofstream(dir + "/leaf_1.prt") << "NXSIM-PART 1\npart uid=|units=MM\n";
    for (int i = 0; i < count; ++i)
    {
        const std::string name = "p" + std::to_string(i);
        std::ofstream out(dir + "/" + name + ".prt");
        out << "NXSIM-PART 1\npart uid=|units=MM\n";
        if (!mirrors)
            out << "Arrangements\ncomp 1|C1|leaf_1.prt|MODEL|0|1 0 0 0 1 0 0 0 1|0 0 0\n";
        else if (i % 10 == 0)
            out << "attr MirrorPartType|String|0|-|ExactMirror\n"
                << "feat 11|LINKED_MIRROR_BODY|MIRROR(1)|" << name << "|leaf_1|0|-|pilo|0\n"
                << "feat 12|LINKED_DATUM_PLANE|PLANE(2)|" << name << "|" << name << "|0|-|none|0\n";
    }
}

// Opens the parts and builds their nodes and links as the import and the
// export's placement leave them: each component bound to its link.
std::vector<ORVNXPart*> LoadStructure(const std::string& dir, int count)
{
    AsmNode* leaf = new AsmLeafNXPart(dir + "/leaf_1.prt");
    leaf->SetProductIdentifier("LEAF");
    g_MasterAsmStruct.AppendNode(leaf);
    std::vector<ORVNXPart*> parts;
    for (int i = 0; i < count; ++i)
    {
        const std::string path = dir + "/p" + std::to_string(i) + ".prt";
        AsmNode* node = new AsmNodeNXProd(path);
        g_MasterAsmStruct.AppendNode(node);
        node->SetMetaDataEncoding(2);
        node->SetProductIdentifier("P" + std::to_string(i));
        node->SetProductLabel("Part " + std::to_string(i));
        node->SetProductRevision("A,1");
        ORVNXPart* part = ORVNXPart::Open(path.c_str(), nullptr, 0, 0, ORV_CLASSIFY_VALIDATE_MODE_NONE, nullptr,
                                          ORV_NXPART_TYPE_UNDEFINED);
        node->SetNXPart(part);
        parts.push_back(part);
        ORVNXComponent* root = part != nullptr ? part->GetRootComponent() : nullptr;
        int children = 0;
        ORVNXComponentList* list = root != nullptr ? root->GetChildren(0, 0, children) : nullptr;
        for (int c = 0; list != nullptr && c < list->mCount; ++c)
        {
            auto* link = new AsmLink(node, leaf, 1);
            ORVNXComponent* occurrence = list->mOccurrences[c];
            occurrence->SetMarker(HAS_MASTER_EQUIVALENCE);
            link->SetLocalOccComponentTag(occurrence->GetTag());
            if (ORVNXComponent* instance = occurrence->GetOccurrenceAsInstance())
                link->SetLocalInstComponentTag(instance->GetTag());
        }
        ORVNXComponent::TidyChildrenList(list);
    }
    return parts;
}

struct Session
{
    OrvOptionListImpl options;
    std::streambuf* console = nullptr;

    Session()
    {
        OrvQLNTypeUtils::RegisterAllTypes();
        OrvOptionList::Set(&options);
        QuietLogs();
        // Lines that reach the console all the same (wrapper traces) are dropped too.
        console = std::cout.rdbuf(NullSink().rdbuf());
        OrvNXScannerPDM::InstallStructureServices();
    }
    ~Session()
    {
        OrvOptionList::Set(nullptr);
        std::cout.rdbuf(console);
    }
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;
};

void AddMetaDatas(const std::vector<ORVNXPart*>& parts)
{
    for (int products = 1; products >= 0; --products)
        for (ORVNXPart* part : parts)
            if ((part->IsProduct() != 0) == (products == 1))
            {
                OrvNXMetaDataMgr::AddPartMetaData(part);
                OrvNXMetaDataMgr::AddOwnedCompMetaData(part);
            }
}

void PerPart(benchmark::State& state, int count)
{
    state.counters["per_part"] =
        benchmark::Counter(static_cast<double>(count) * static_cast<double>(state.iterations()),
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_AddMetaData(benchmark::State& state)
{
    const int count = static_cast<int>(state.range(0));
    const bool again = state.range(1) != 0;
    const bool indexed = state.range(2) != 0;
    Session session;
    double changed = 0;
    for (auto _ : state)
    {
        state.PauseTiming();
        const std::string dir = MakeTempFolderOrDie("bench-meta-data-");
        WriteParts(dir, count, false);
        FreshScanSession();
        const std::vector<ORVNXPart*> parts = LoadStructure(dir, count);
        {
            std::optional<OrvNXMetaDataMgr::NodeIndexScope> index;
            if (indexed)
                index.emplace();
            if (again)
                AddMetaDatas(parts);
            OrvRunTestState::ResetStats();
            state.ResumeTiming();
            AddMetaDatas(parts);
            state.PauseTiming();
        }
        changed = static_cast<double>(OrvQuorelStats::MatchStats(QUOR_STATS_ATTR_CHANGED).size());
        FreshScanSession();
        std::filesystem::remove_all(dir);
        state.ResumeTiming();
    }
    PerPart(state, count);
    // Parts whose metadata the timed pass changed: all, or none the second time.
    state.counters["changed"] = changed;
}
BENCHMARK(BM_AddMetaData)
    ->Args({1000, 0, 1})
    ->Args({10000, 0, 1})
    ->Args({1000, 1, 1})
    ->Args({10000, 1, 1})
    ->Args({1000, 1, 0})
    ->Args({10000, 1, 0})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

void BM_AddMirrorLinkInfos(benchmark::State& state)
{
    const int count = static_cast<int>(state.range(0));
    Session session;
    for (auto _ : state)
    {
        state.PauseTiming();
        const std::string dir = MakeTempFolderOrDie("bench-mirror-");
        WriteParts(dir, count, true);
        FreshScanSession();
        OrvNXMMLTools::ResetWaveLinkStatus();
        LoadStructure(dir, count);
        state.ResumeTiming();
        OrvNXMMLTools::AddMirrorLinkInfos(nullptr);
        state.PauseTiming();
        OrvNXMMLTools::ResetWaveLinkStatus();
        FreshScanSession();
        std::filesystem::remove_all(dir);
        state.ResumeTiming();
    }
    PerPart(state, count);
}
BENCHMARK(BM_AddMirrorLinkInfos)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace
