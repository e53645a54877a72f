#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "base/log/OrvLog.h"
#include "options/OrvOptionList.h"
#include "options/OrvOptionListImpl.h"

namespace
{

// One million lookups by name, the way components read their settings:
// full names and names without the "Quorel" prefix.
void BM_GetOptionMillion(benchmark::State& state)
{
    OrvOptionListImpl list;
    OrvOptionList::Set(&list);
    std::vector<std::string> names;
    for (OrvOption* option = list.GetFirstOption(); option != nullptr; option = list.GetNextOption())
    {
        std::string name = option->GetName();
        names.push_back(name.rfind("Quorel", 0) == 0 && names.size() % 4 == 0 ? name.substr(6) : name);
    }
    for (auto _ : state)
    {
        OrvOptionListItf* itf = OrvOptionList::Get();
        for (int i = 0; i < 1000000; ++i)
            benchmark::DoNotOptimize(itf->GetOption(names[static_cast<size_t>(i) % names.size()]));
    }
    OrvOptionList::Set(nullptr);
}
BENCHMARK(BM_GetOptionMillion)->Unit(benchmark::kMillisecond);

// Start-up: the whole table loaded into a new list.
void BM_ConstructList(benchmark::State& state)
{
    for (auto _ : state)
    {
        OrvOptionListImpl list;
        benchmark::DoNotOptimize(&list);
    }
}
BENCHMARK(BM_ConstructList)->Unit(benchmark::kMicrosecond);

} // namespace
