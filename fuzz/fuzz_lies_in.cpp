// The check that a path stays inside a folder. Input: folder, a line feed,
// path. Properties: a folder lies in itself, and a path that lies in the
// folder still does with a name added.
#include <cstdint>
#include <string>

#include "base/system/OrvFilePort.h"
#include "fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string input(reinterpret_cast<const char*>(data), size);
    const size_t split = input.find('\n');
    const std::string dir = input.substr(0, split);
    const std::string path = split == std::string::npos ? std::string() : input.substr(split + 1);
    const bool inside = OrvFilePort::LiesIn(dir, path);
    FUZZ_CHECK(OrvFilePort::LiesIn(dir, dir));
    if (inside)
        FUZZ_CHECK(OrvFilePort::LiesIn(dir, path.empty() ? std::string("name") : path + "/name"));
    return 0;
}
