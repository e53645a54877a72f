// The list of product files a run hands to its product-creation child,
// written and read back as the child reads it. Input: names separated by
// 0xFE bytes. Properties: the child reads back exactly the names the list can
// hold, each once, and nothing else; a name it holds is a plain file name
// without line breaks; a name it cannot hold is refused, never cut or split.
#include <cstdint>
#include <cstdio>
#include <set>
#include <string>

#include "base/strings/OrvStringTools.h"
#include "fuzz/FuzzSupport.h"
#include "run/OrvProductCreationList.h"
#include "tests/support/OrvLogTestState.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzQuietLogs();
    std::set<std::string> names;
    std::string name;
    for (size_t i = 0; i <= size; ++i)
    {
        if (i == size || data[i] == 0xFE)
        {
            names.insert(name);
            name.clear();
        }
        else
        {
            name += static_cast<char>(data[i]);
        }
    }
    std::set<std::string> held;
    for (const std::string& entry : names)
    {
        if (!OrvProductCreationList::CanHold(entry))
            continue;
        FUZZ_CHECK(entry.find_first_of("\r\n/\\") == std::string::npos);
        FUZZ_CHECK(entry != "." && entry != ".." && !OrvStringTools::Trim(entry).empty());
        held.insert(entry);
    }

    const std::string path = FuzzFolder() + "/QuorelCreateProducts.txt";
    std::remove(path.c_str());
    FUZZ_CHECK(OrvProductCreationList::Write(names, path));
    FUZZ_CHECK(OrvProductCreationList::Read(path) == held);
    OrvLogTestState::ResetQuorel();
    return 0;
}
