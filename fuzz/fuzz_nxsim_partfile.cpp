// The stand-in's part-file reader. Property: a part it reads is written and
// read again to the same text.
#include <cstdint>
#include <string>

#include "fuzz/FuzzSupport.h"
#include "nxsim/PartFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    nxsim::PartRecord record;
    std::string error;
    if (nxsim::ParsePartText(text, record, error) != nxsim::ReadResult::Ok)
        return 0;
    const std::string written = nxsim::FormatPartText(record);
    nxsim::PartRecord again;
    FUZZ_CHECK(nxsim::ParsePartText(written, again, error) == nxsim::ReadResult::Ok);
    FUZZ_CHECK(nxsim::FormatPartText(again) == written);
    (void)nxsim::NormalisePath(text);
    FUZZ_CHECK(nxsim::UnescapeField(nxsim::EscapeField(text)) == text);
    return 0;
}
