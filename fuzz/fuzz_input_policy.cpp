// The policy for options set from input data (QLN notes, product labels),
// over the whole option table. Input: a selector byte, an option byte, then
// the name (when the selector asks for one of its own), a line feed and the
// value. Properties: an option is allowed only when the table holds it (by
// the name the option list takes) and its verdict allows it; no option that
// names a program, a path, tool arguments or a test is ever allowed; an
// allowed value holds no line break, NUL or %VARIABLE% reference; nothing crashes.
#include <array>
#include <cctype>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "fuzz/FuzzSupport.h"
#include "options/OrvOptionInputPolicy.h"

namespace
{

#define ORV_TABLE_NAME(name, ...) name,
#define ORV_OPTION_S ORV_TABLE_NAME
#define ORV_OPTION_MS ORV_TABLE_NAME
#define ORV_OPTION_I ORV_TABLE_NAME
#define ORV_OPTION_R ORV_TABLE_NAME
#define ORV_OPTION_B ORV_TABLE_NAME
#define ORV_OPTION_E ORV_TABLE_NAME
constexpr const char* kTable[] = {
#include "base/strings/OrvOptionTable.def"
};
#undef ORV_TABLE_NAME

bool InTable(const std::string& name)
{
    for (const char* row : kTable)
        if (name == row)
            return true;
    return false;
}

// The option the option list finds for a name: the name, else with the prefix.
std::string Resolved(const std::string& name)
{
    if (InTable(name) || name.rfind("Quorel", 0) == 0)
        return name;
    return "Quorel" + name;
}

// Names that tell what the option holds, whatever its verdict says.
bool NamesSomethingDangerous(const std::string& name)
{
    static constexpr std::array<std::string_view, 10> kEndings = {"File",    "Path",       "Dir", "Tool",   "Options",
                                                                  "Command", "TestSwitch", "Cfg", "Runner", "Runnable"};
    for (std::string_view ending : kEndings)
        if (name.size() >= ending.size() && name.compare(name.size() - ending.size(), ending.size(), ending) == 0)
            return true;
    return false;
}

bool ReadsDifferently(const std::string& value)
{
    if (value.find_first_of(std::string_view("\r\n\0", 3)) != std::string::npos)
        return true;
    const size_t open = value.find('%');
    return open != std::string::npos && open + 1 < value.size() && value[open + 1] != '%' &&
           value.find('%', open + 1) != std::string::npos;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool once = []
    {
        FuzzQuietLogs();
        return true;
    }();
    (void)once;
    if (size < 2)
        return 0;
    const uint8_t selector = data[0];
    const std::string table = kTable[data[1] % std::size(kTable)];
    const std::string rest(reinterpret_cast<const char*>(data + 2), size - 2);
    const size_t split = rest.find('\n');
    const std::string text = rest.substr(0, split);
    const std::string value = split == std::string::npos ? std::string() : rest.substr(split + 1);

    // A name of the table as it is, without its prefix, in another case, with
    // text added, or the input's own.
    std::string name;
    switch (selector % 5)
    {
    case 0: name = table; break;
    case 1: name = table.rfind("Quorel", 0) == 0 ? table.substr(6) : table; break;
    case 2:
        name = table;
        for (size_t i = 0; i < name.size(); ++i)
            if ((selector >> 3) & (1u << (i % 5)))
                name[i] = static_cast<char>(std::islower(static_cast<unsigned char>(name[i]))
                                                ? std::toupper(static_cast<unsigned char>(name[i]))
                                                : std::tolower(static_cast<unsigned char>(name[i])));
        break;
    case 3: name = table + text; break;
    default: name = text; break;
    }

    const bool allowed = OrvOptionInputPolicy::Allows(name, value);
    const OrvOptionInputPolicy::Verdict* verdict = OrvOptionInputPolicy::FindVerdict(name);
    if (verdict != nullptr)
        FUZZ_CHECK(verdict->name == Resolved(name));
    if (allowed)
    {
        FUZZ_CHECK(verdict != nullptr && verdict->allowed);
        FUZZ_CHECK(InTable(Resolved(name)));
        FUZZ_CHECK(!NamesSomethingDangerous(Resolved(name)));
        FUZZ_CHECK(!ReadsDifferently(value));
    }
    return 0;
}
