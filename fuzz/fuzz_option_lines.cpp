// Option-file lines and the option hooks of product labels. Properties: a
// label never changes an option that is not on the list of those input data
// may set; the lines read as an option file (each judged by the names it
// holds) and their messages end without a fault.
#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "base/strings/OrvError.h"
#include "fuzz/FuzzSupport.h"
#include "options/OrvOption.h"
#include "options/OrvOptionInputPolicy.h"
#include "options/OrvOptionList.h"
#include "options/OrvOptionListImpl.h"
#include "run/OrvQuorelUtils.h"
#include "tests/support/OrvLogTestState.h"

namespace
{
// The options a label must not change, judged once: their verdicts never change.
const std::vector<OrvOption*>& GuardedOptions(OrvOptionListItf& list)
{
    static const std::vector<OrvOption*> guarded = [&list]
    {
        std::vector<OrvOption*> options;
        for (OrvOption* option = list.GetFirstOption(); option != nullptr; option = list.GetNextOption())
        {
            const OrvOptionInputPolicy::Verdict* verdict = OrvOptionInputPolicy::FindVerdict(option->GetName());
            if (verdict == nullptr || !verdict->allowed)
                options.push_back(option);
        }
        return options;
    }();
    return guarded;
}

// Their values, in the order of the list.
std::vector<std::string> GuardedValues(OrvOptionListItf& list)
{
    std::vector<std::string> values;
    values.reserve(GuardedOptions(list).size());
    for (OrvOption* option : GuardedOptions(list))
        values.push_back(option->GetValue());
    return values;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static OrvOptionListImpl* list = []
    {
        FuzzQuietLogs();
        auto* created = new OrvOptionListImpl();
        OrvOptionList::Set(created);
        return created;
    }();
    std::istringstream lines(std::string(reinterpret_cast<const char*>(data), size));
    std::string line;
    std::vector<std::string> all;
    while (std::getline(lines, line))
        all.push_back(line);
    for (const std::string& word : all)
    {
        // "$NAME=value" lines set environment variables of the fuzzer itself.
        if (!word.empty() && word[0] == '$')
            continue;
        try
        {
            list->ProcessWord(word.c_str(), 0);
        }
        catch (const OrvError&)
        {
            // Refused lines are reported; the fuzzer goes on.
        }
    }
    // The same lines as an option file, where those that hold an option's
    // name or a file's are named with their place.
    {
        const std::string path = FuzzFolder() + "/lines.opt";
        {
            std::ofstream file(path, std::ios::binary | std::ios::trunc);
            for (const std::string& line : all)
                if (line.empty() || line[0] != '$')
                    file << line << '\n';
        }
        std::string name = path;
        try
        {
            static_cast<OrvOptionListItf*>(list)->ProcessOptFile(name, 0);
        }
        catch (const OrvError&)
        {
        }
    }
    const std::vector<std::string> before = GuardedValues(*list);
    for (const std::string& label : all)
    {
        try
        {
            (void)OrvQuorelUtils::OptionHook(label);
        }
        catch (const OrvError&)
        {
        }
    }
    FUZZ_CHECK(GuardedValues(*list) == before);
    OrvLogTestState::ResetQuorel();
    FuzzQuietLogs();
    return 0;
}
