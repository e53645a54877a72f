// Writes a generated stand-in assembly of the road (its part files,
// road.qln and unchanged.qln) into a folder, for scripts that run the
// program on it outside the benchmark (scripts/compare-runs.sh).
//
//   road_write FOLDER PARTS OCCURRENCES SUBS
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "../../tests/common/RoadAssembly.h"

int main(int argc, char** argv)
{
    if (argc != 5)
    {
        std::fprintf(stderr, "usage: road_write FOLDER PARTS OCCURRENCES SUBS\n");
        return 2;
    }
    road::Shape shape;
    shape.parts = std::atoi(argv[2]);
    shape.occurrences = std::atoi(argv[3]);
    shape.subs = std::atoi(argv[4]);
    if (shape.parts <= 0 || shape.occurrences <= 0 || shape.subs <= 0)
    {
        std::fprintf(stderr, "road_write: PARTS, OCCURRENCES and SUBS are positive numbers\n");
        return 2;
    }
    std::error_code error;
    std::filesystem::create_directories(argv[1], error);
    if (error)
    {
        std::fprintf(stderr, "road_write: cannot make %s: %s\n", argv[1], error.message().c_str());
        return 1;
    }
    const road::Assembly assembly = road::Write(argv[1], shape);
    std::printf("%s: %zu parts, %d placements moved by road.qln\n", assembly.top.c_str(), assembly.partFiles.size(),
                assembly.moved);
    return 0;
}
