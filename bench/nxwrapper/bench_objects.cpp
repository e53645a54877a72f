// Registry of the object model: registering N wrappers and finding each by
// tag and by characteristic name must grow linearly (no registry scan per lookup).

#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

#include "nxwrapper/ORVNXObject.h"
#include "nxwrapper/ORVNXObjectManager.h"
#include "nxwrapper/ORVNXSysUtils.h"

namespace
{
// A part-like wrapper whose tag and handle are made up, so that no NX object is needed.
class BenchWrapper : public ORVNXObject
{
public:
    BenchWrapper(void* handle, int tag, std::string name)
        : ORVNXObject(nullptr), m_fakeTag(tag), m_name(std::move(name))
    {
        m_classId = ORV_NXOBJECT_CLASSID_NXPART;
        m_initialized = 1;
        SetHandle(handle);
    }
    int GetTag() override { return m_fakeTag; }
    void ObjectManagerDump(int) override {}
    std::string CharacteristicName() override { return m_name; }
    std::string ShortCharacteristicName() override { return m_name; }

private:
    int m_fakeTag;
    std::string m_name;
};

void* Handle(std::int64_t i)
{
    return reinterpret_cast<void*>(static_cast<std::uintptr_t>(0x100000 + 16 * i));
}

std::string PartPath(std::int64_t i)
{
    return "/data/project/parts/P" + std::to_string(1000000 + i) + ".prt";
}

std::vector<std::string> Names(std::int64_t count)
{
    std::vector<std::string> names;
    names.reserve(static_cast<std::size_t>(count));
    for (std::int64_t i = 0; i < count; ++i)
        names.push_back(PartPath(i));
    return names;
}

void Register(const std::vector<std::string>& names)
{
    for (std::size_t i = 0; i < names.size(); ++i)
        new BenchWrapper(Handle(static_cast<std::int64_t>(i)), static_cast<int>(i + 1), names[i]);
}

std::int64_t FindEach(const std::vector<std::string>& names)
{
    ORVNXObjectManager& manager = ORVNXObjectManager::GetInstance();
    std::int64_t found = 0;
    for (std::size_t i = 0; i < names.size(); ++i)
    {
        found += manager.Get(static_cast<int>(i + 1), ORV_NXOBJECT_CLASSID_NXPART, 0) != nullptr;
        found += manager.GetC(names[i].c_str(), ORV_NXOBJECT_CLASSID_NXPART) != nullptr;
    }
    return found;
}

// Registration, one lookup by tag and one by name per wrapper, release.
void RegisterAndFindEach(benchmark::State& state)
{
    ORVNXSysUtils_SetLogLevel(1);
    const std::int64_t count = state.range(0);
    const std::vector<std::string> names = Names(count);
    for (auto _ : state)
    {
        Register(names);
        if (FindEach(names) != 2 * count)
            state.SkipWithError("a wrapper was not found");
        ORVNXObjectManager::Cleanup();
    }
    state.SetComplexityN(count);
    state.SetItemsProcessed(state.iterations() * count);
}

// The lookups alone, over a registry of the given size.
void FindEachInRegistry(benchmark::State& state)
{
    ORVNXSysUtils_SetLogLevel(1);
    const std::int64_t count = state.range(0);
    const std::vector<std::string> names = Names(count);
    Register(names);
    FindEach(names); // the name index is built at the first name lookup
    for (auto _ : state)
    {
        if (FindEach(names) != 2 * count)
            state.SkipWithError("a wrapper was not found");
    }
    ORVNXObjectManager::Cleanup();
    state.SetComplexityN(count);
    state.SetItemsProcessed(state.iterations() * count);
}
} // namespace

// Fixed iterations: every size pays the same share of first-touch memory.
BENCHMARK(RegisterAndFindEach)
    ->RangeMultiplier(10)
    ->Range(1000, 100000)
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);
BENCHMARK(FindEachInRegistry)
    ->RangeMultiplier(10)
    ->Range(1000, 100000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);
