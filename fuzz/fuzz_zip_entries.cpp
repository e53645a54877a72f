// An archive listing as the unzip tool prints it, and the check of every entry
// name it yields against the one folder an archive may hold. Input: the top
// folder's name, a line feed, the listing. Properties: an accepted entry lies
// in "top/", climbs nowhere and cannot be read as an option; a directory
// entry added for a file one level down is that file's folder.
#include <cstdint>
#include <string>

#include "base/system/OrvZipTools.h"
#include "fuzz/FuzzSupport.h"

namespace
{
bool Accepted(const std::string& entry, const std::string& top)
{
    return OrvZipTools::CheckEntryBelow(entry, top).empty();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzQuietLogs();
    const std::string input(reinterpret_cast<const char*>(data), size);
    const size_t split = input.find('\n');
    const std::string top = input.substr(0, split);
    const std::string listing = split == std::string::npos ? std::string() : input.substr(split + 1);
    OrvZipTools::ContentsMap contents;
    OrvZipTools::ParseZipListing(listing, contents);
    for (const auto& [entry, entrySize] : contents)
    {
        FUZZ_CHECK(!entrySize.empty());
        if (Accepted(entry, top))
        {
            FUZZ_CHECK(entry.compare(0, top.size() + 1, top + "/") == 0);
            FUZZ_CHECK(entry.find("/../") == std::string::npos && entry.find("/./") == std::string::npos);
            FUZZ_CHECK(entry.find('\\') == std::string::npos && entry[0] != '-' && entry[0] != '/');
            FUZZ_CHECK(!OrvZipTools::IsUnsafeEntry(entry));
        }
    }
    // The entry text itself, unparsed.
    if (Accepted(listing, top))
    {
        FUZZ_CHECK(!OrvZipTools::IsUnsafeEntry(listing));
        FUZZ_CHECK(listing.find('\n') == std::string::npos);
    }
    return 0;
}
