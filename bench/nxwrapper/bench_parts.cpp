// Opening N parts through ORVNXPart::Open must grow linearly with N: the lookup
// of a managed part by its path, the session lookup and the true full path of a
// part in a folder of N files each cost the same for the first and the last part.

#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <ostream>
#include <streambuf>
#include <string>
#include <vector>

#include "tests/common/TempFolder.h"
#include "nxwrapper/ORVNXObjectManager.h"
#include "nxwrapper/ORVNXPart.h"
#include "nxwrapper/ORVNXPartClassificator.h"
#include "nxwrapper/ORVNXSysUtils.h"
#include "tests/support/ORVNXTesting.h"
#include "../common/NullSink.h"
#include "tests/support/ORVNXTestState.h"

namespace
{
// One flat folder of N part files per size, removed when the program ends.
struct Folders
{
    std::map<int, std::string> folderOfSize;
    ~Folders()
    {
        std::error_code ec;
        for (const auto& entry : folderOfSize)
            std::filesystem::remove_all(entry.second, ec);
    }
    const std::string& Get(int size)
    {
        auto found = folderOfSize.find(size);
        if (found != folderOfSize.end())
            return found->second;
        std::string folder = MakeTempFolderOrDie("bench-parts-");
        for (int i = 0; i < size; ++i)
        {
            std::ofstream out(folder + "/p" + std::to_string(i) + ".prt", std::ios::binary);
            out << "NXSIM-PART 1\npart uid=U" << i << "|units=MM\nattr PARTNUMBER|String|0|-|" << i << "\n";
        }
        return folderOfSize[size] = folder;
    }
};

Folders& TheFolders()
{
    static Folders folders;
    return folders;
}

void BM_OpenParts(benchmark::State& state)
{
    const int size = static_cast<int>(state.range(0));
    const std::string folder = TheFolders().Get(size);
    std::ostream& sink = NullSink();
    for (auto _ : state)
    {
        state.PauseTiming();
        ORVNXTesting_ResetAll();
        ORVNXTestState::ResetPart();
        ORVNXSysUtils_SetLogStream(&sink, "", "");
        ORVNXSysUtils_SetLogLevel(2);
        state.ResumeTiming();
        for (int i = 0; i < size; ++i)
        {
            const std::string path = folder + "/p" + std::to_string(i) + ".prt";
            ORVNXPart* part = ORVNXPart::Open(path.c_str(), nullptr, 0, 0, ORV_CLASSIFY_VALIDATE_MODE_NONE, nullptr,
                                              ORV_NXPART_TYPE_UNDEFINED);
            benchmark::DoNotOptimize(part);
        }
        // Opening every part a second time finds the managed wrappers.
        for (int i = 0; i < size; ++i)
        {
            const std::string path = folder + "/p" + std::to_string(i) + ".prt";
            benchmark::DoNotOptimize(ORVNXPart::Open(path.c_str(), nullptr, 0, 0, ORV_CLASSIFY_VALIDATE_MODE_NONE,
                                                     nullptr, ORV_NXPART_TYPE_UNDEFINED));
        }
    }
    ORVNXSysUtils_SetLogStream(nullptr, nullptr, nullptr);
    ORVNXTesting_ResetAll();
    ORVNXTestState::ResetPart();
    state.SetItemsProcessed(state.iterations() * size);
    state.SetComplexityN(size);
}

} // namespace

BENCHMARK(BM_OpenParts)->Arg(1000)->Arg(2500)->Arg(10000)->Unit(benchmark::kMillisecond)->Complexity();

BENCHMARK_MAIN();
