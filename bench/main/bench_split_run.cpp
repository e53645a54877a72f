// A forward run of a huge assembly with two roots, in one process and cut
// per root into two sub-processes of the program: 20,000 unique parts,
// 40,000 occurrences, 1 % of the placements moved. The cut run pays for the
// children's start-up, the copies of each piece's data into its work folder,
// handing the results back and gathering them, and the take-over of the
// children's logs; `ratio` is its time over the time of the run in one
// process (the goal: at most 1.3). Both runs save every part: where the file
// system discards freed blocks at once, the waits for the disk dominate.
//
// Built in CI, run by hand on a Release build:
//   build/bench/bench_split_run --benchmark_counters_tabular=true
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "tests/common/TempFolder.h"
#include "../../tests/common/RoadAssembly.h"
#include "../common/ChildRun.h"

namespace fs = std::filesystem;

namespace
{

const int kRoots = 2;
const int kPartsPerRoot = 10000;
const int kOccurrencesPerRoot = 20000;
const int kSubsPerRoot = 100;
const int kMoveEvery = 100;

std::string Base()
{
    static const std::string base = [] { return MakeTempFolderOrDie("bench-split-"); }();
    return base;
}

// Roots R<r>, each placing its sub-assemblies R<r>S<s> once, each of those
// its own leaves R<r>S<s>L<j> round-robin; the QLN file moves every
// hundredth placement below the sub-assemblies by 5 in Z.
std::string Pristine()
{
    static const std::string dir = []
    {
        const std::string path = Base() + "/pristine";
        fs::create_directories(path);
        std::vector<std::string> names;
        struct Relation
        {
            long long father;
            long long child;
            road::Placement placement;
        };
        std::vector<Relation> relations;
        const int leavesPerSub = kPartsPerRoot / kSubsPerRoot - 1;
        const int placementsPerSub = (kOccurrencesPerRoot - kSubsPerRoot) / kSubsPerRoot;
        long long counter = 0;
        for (int r = 0; r < kRoots; ++r)
        {
            const std::string root = "R" + std::to_string(r);
            const long long rootIndex = static_cast<long long>(names.size());
            names.push_back(root);
            std::vector<road::Placement> top;
            for (int s = 0; s < kSubsPerRoot; ++s)
            {
                const std::string sub = root + "S" + std::to_string(s);
                const long long subIndex = static_cast<long long>(names.size());
                names.push_back(sub);
                top.push_back({sub, 1000.0 * s, 0, 0});
                relations.push_back({rootIndex, subIndex, top.back()});
                std::vector<road::Placement> placements;
                for (int i = 0; i < placementsPerSub; ++i)
                {
                    const int leaf = i % leavesPerSub;
                    road::Placement p{sub + "L" + std::to_string(leaf), 10.0 * i, 0, 0};
                    placements.push_back(p);
                    if (counter++ % kMoveEvery == 0)
                        p.z += 5;
                    relations.push_back({subIndex, subIndex + 1 + leaf, p});
                }
                road::WritePart(path + "/" + sub + ".prt", sub, placements);
                for (int j = 0; j < leavesPerSub; ++j)
                {
                    const std::string leaf = sub + "L" + std::to_string(j);
                    names.push_back(leaf);
                    road::WritePart(path + "/" + leaf + ".prt", leaf, {});
                }
            }
            road::WritePart(path + "/" + root + ".prt", root, top);
        }
        // In one process the two roots get an artificial father from this template.
        std::ofstream(path + "/asm_template.prt") << "NXSIM-PART 1\npart uid=|units=MM\n";
        std::ofstream out(path + "/split.qln", std::ios::binary);
        out << "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
               "<iso_10303_28 representation_category=\"OSEB\" version=\"TS-1\">\n"
               "<iso_10303_28_header>\n  <document_name>split.qln</document_name>\n"
               "  <time_stamp>2024-05-02T10:15:00</time_stamp>\n</iso_10303_28_header>\n"
               "<express_data id=\"DS1\">\n<osb:uos\n  xmlns=\"urn:iso10303-28:oseb/Quellin_pdm_schema\"\n"
               "  xmlns:osb=\"urn:iso10303-28:oseb\"\n  schema_name=\"Quellin_pdm_schema\"\n"
               "  schema_identifier=\"quellin_pdm_schema\"\n  c=\"\">\n";
        for (std::size_t k = 0; k < names.size(); ++k)
            road::WriteVersion(out, static_cast<long long>(k), names[k]);
        long long id = 10 * static_cast<long long>(names.size()) + 1;
        for (const Relation& relation : relations)
            road::WriteRelation(out, id++, relation.father, relation.child, relation.placement);
        out << "</osb:uos>\n</express_data>\n</iso_10303_28>\n";
        return path;
    }();
    return dir;
}

double& SingleSeconds()
{
    static double seconds = 0;
    return seconds;
}

// state.range(0): 0 in one process, 1 cut per root.
void BM_SplitRun(benchmark::State& state)
{
    const bool perRoot = state.range(0) != 0;
    const std::string work = Base() + (perRoot ? "/per-root" : "/single");
    ChildRun run;
    for (auto _ : state)
    {
        state.PauseTiming();
        fs::remove_all(work);
        fs::copy(Pristine(), work);
        state.ResumeTiming();
        run = Run(work, {"-InFile=" + work + "/split.qln", "-OutFormat=NX",
                         "-QuorelNXASMTemplateName=" + work + "/asm_template.prt",
                         std::string("-QuorelSubAssHandling=") + (perRoot ? "PerRoot" : "No")});
        state.SetIterationTime(run.seconds);
    }
    if (run.status != 0 && run.status != 1)
        state.SkipWithError(("the forward run ended with " + std::to_string(run.status)).c_str());
    state.counters["parts"] = kRoots * kPartsPerRoot;
    state.counters["cpu_s"] = run.cpuSeconds;
    state.counters["peak_MB"] = run.peakMB;
    if (!perRoot)
        SingleSeconds() = run.seconds;
    else if (SingleSeconds() > 0)
        state.counters["ratio"] = run.seconds / SingleSeconds();
}

} // namespace

BENCHMARK(BM_SplitRun)->DenseRange(0, 1)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);
