// The policy for options set from input data (QLN notes, product labels).
// Input: option name, a line feed, value. Properties: an option that names a
// program, a tool's arguments, a test switch, a deletion rule or a switch of
// the run itself is never allowed; an allowed written path lies inside the
// working folder in every form a reader takes it in (variables expanded and
// quotes trimmed, level after level), by a lexical resolution of its own.
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "base/strings/OrvStringTools.h"
#include "base/system/OrvSystemTools.h"
#include "fuzz/FuzzSupport.h"
#include "options/OrvOptionInputPolicy.h"

namespace
{

const std::string kWorkingDir = "/work/run";

bool ResolvesInside(const std::string& value)
{
    std::string path = value;
    for (char& c : path)
        if (c == '\\')
            c = '/';
    if (path.empty() || path[0] != '/')
        path = kWorkingDir + "/" + path;
    const std::string resolved = std::filesystem::path(path).lexically_normal().generic_string();
    return resolved == kWorkingDir || resolved.rfind(kWorkingDir + "/", 0) == 0;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool once = []
    {
        FuzzQuietLogs();
        // Variables a value may name: one inside, one outside, one that names another.
        setenv("ORV_FUZZ_INSIDE", "sub", 1);
        setenv("ORV_FUZZ_OUTSIDE", "/etc", 1);
        setenv("ORV_FUZZ_NESTED", "%ORV_FUZZ_OUTSIDE%", 1);
        setenv("ORV_FUZZ_QUOTED", "\"..\"", 1);
        return true;
    }();
    (void)once;
    const std::string input(reinterpret_cast<const char*>(data), size);
    const size_t split = input.find('\n');
    const std::string name = input.substr(0, split);
    const std::string value = split == std::string::npos ? std::string() : input.substr(split + 1);

    const OrvOptionInputPolicy::Kind kind = OrvOptionInputPolicy::GetKind(name);
    const bool allowed = OrvOptionInputPolicy::Allows(name, value, kWorkingDir + "/");
    if (kind == OrvOptionInputPolicy::FREE)
        FUZZ_CHECK(allowed);
    else if (kind != OrvOptionInputPolicy::WRITTEN_PATH)
        FUZZ_CHECK(!allowed);
    else if (allowed)
    {
        std::string form = value;
        for (int level = 0; level < 8; ++level)
        {
            FUZZ_CHECK(ResolvesInside(form));
            form = OrvStringTools::Trim(OrvSystemTools::ReplaceEnvVars(form), "\"", 0);
        }
    }
    return 0;
}
