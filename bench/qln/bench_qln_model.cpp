// Building and linking the entities of a QLN file, and finding each by id and
// by its relations, with the entity grid on and off.

#include <atomic>
#include <cstdlib>
#include <memory>
#include <new>
#include <sstream>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "base/log/OrvLog.h"
#include "qln/OrvQLNEntity.h"
#include "qln/OrvQLNEntityGrid.h"
#include "qln/OrvQLNRunModes.h"
#include "qln/OrvQLNTypeUtils.h"
#include "CountingHeap.h"
#include "tests/support/OrvQLNTestState.h"

namespace
{

// Callers take the difference of two readings, so memory that was already live before the first
// one drops out.
int64_t HeapInUse()
{
    return g_Heap.load();
}

struct Model
{
    // The vector owns the entities; list and versions hold plain pointers to the same objects.
    // Growing the vector moves the unique_ptrs, not the entities, so those pointers stay valid
    // until owned is cleared.
    std::vector<std::unique_ptr<OrvQLNEntity>> owned;
    OrvQLNEntityList list;
    std::vector<OrvQLNEntity*> versions;
};

OrvQLNEntity* Add(Model& model, const char* type, int id)
{
    model.owned.push_back(std::make_unique<OrvQLNEntity>(type, ORV_QLN_SOURCE_INFILE));
    OrvQLNEntity* entity = model.owned.back().get();
    entity->SetAttrValISO8859("x-id", std::to_string(id));
    entity->SetAttrValISO8859("Name", "N" + std::to_string(id));
    model.list.push_back(entity);
    OrvQLNEntityGrid::GetInstance()->AddEntity(entity);
    return entity;
}

void Relate(Model& model, const char* type, int id, int left, int right)
{
    // The relation reaches the grid inside Add, before its two ends are set. The ends carry the
    // prefix "ID" while Add stores the bare number: in the first part, relation 4 gets left "ID1"
    // and right "ID2".
    OrvQLNEntity* relation = Add(model, type, id);
    relation->SetLeftId("ID" + std::to_string(left));
    relation->SetRightId("ID" + std::to_string(right));
}

// entities / 5 parts, each a master, a version, a file, the master-to-version
// and the version-to-file relation, in the order a file holds them.
void Build(Model& model, int entities, bool grid)
{
    // The division drops a remainder, yet the counters divide by entities, so the sizes should be
    // multiples of 5. 1000 entities give 200 parts; the second part has base 6 and takes the ids 6
    // to 10.
    const int parts = entities / 5;
    for (int i = 0; i < parts; ++i)
    {
        const int base = 5 * i + 1;
        Add(model, "J0prtmst", base);
        model.versions.push_back(Add(model, "J0prtver", base + 1));
        Add(model, "J0nxprt", base + 2);
        Relate(model, "Itemrev", base + 3, base, base + 1);
        Relate(model, "J2pbidti", base + 4, base + 1, base + 2);
    }
    if (grid)
        OrvQLNEntityGrid::GetInstance()->Complete();
}

void Lookup(Model& model)
{
    for (OrvQLNEntity* version : model.versions)
    {
        OrvQLNEntity* found = OrvQLNEntity::GetEntityByPrefixedId(model.list, version->GetPrefixedId());
        OrvQLNEntity* relation = nullptr;
        OrvQLNEntity* child = nullptr;
        version->GetUniqueFatherRelEntity(model.list, ORV_QLN_CAT_REL_MASTER_TO_VERSION, &relation);
        version->GetUniqueChildEntity(model.list, ORV_QLN_CAT_REL_VERSION_TO_FILE, "<undef>", &relation, &child);
        benchmark::DoNotOptimize(found);
        benchmark::DoNotOptimize(child);
    }
}

void Start(bool grid)
{
    // Static, because the logs keep its address after this function returns; emptied so that the
    // text of earlier rounds does not pile up.
    static std::ostringstream sink;
    sink.str("");
    smpConsoleLog->SetStream(&sink);
    smpFileLog->SetStream(&sink);
    // The grid is off in QLN patch mode (3).
    OrvQLNRunModes::SetQlnMode(grid ? 0 : 3);
    OrvQLNTestState::ResetEntityGrid();
    OrvQLNTestState::ResetEntityRegistry();
    OrvQLNTestState::ResetTypeUtils();
    OrvQLNTypeUtils::RegisterAllTypes();
}

void BM_BuildLinkAndLookUp(benchmark::State& state)
{
    const int entities = static_cast<int>(state.range(0));
    const bool grid = state.range(1) != 0;
    double bytes = 0;
    for (auto _ : state)
    {
        state.PauseTiming();
        Start(grid);
        malloc_trim(0);
        const int64_t before = HeapInUse();
        state.ResumeTiming();
        Model model;
        Build(model, entities, grid);
        Lookup(model);
        state.PauseTiming();
        // Read while model is still filled, so its vectors and what the grid holds count too. Each
        // round overwrites the value, and the counter shows the last one.
        bytes = static_cast<double>(HeapInUse() - before) / entities;
        // Emptied while the clock stands, so that freeing the entities is not timed; the
        // destructor at the end of the round then finds nothing left to free.
        model = Model();
        OrvQLNTestState::ResetEntityGrid();
        state.ResumeTiming();
    }
    state.counters["bytes_per_entity"] = bytes;
    state.SetComplexityN(entities);
    state.SetItemsProcessed(state.iterations() * entities);
}
BENCHMARK(BM_BuildLinkAndLookUp)
    ->ArgsProduct({{1000, 10000, 100000}, {1, 0}})
    ->ArgNames({"entities", "grid"})
    ->Unit(benchmark::kMillisecond);

} // namespace
