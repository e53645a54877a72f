// Records of the sub-process info file, written and read back. Input: a
// selector byte (the tag; with its high bit, the record also goes through the
// file), then the fields separated by 0xFE bytes (a field may hold anything
// else: separators, line breaks, escapes of its own). Properties: the record
// is one line that starts with its tag; written to the file it is the one
// line a reader gets back; split, it gives the tag, the same fields and the
// empty piece after the last separator; an error record parses into the same
// four fields; a file-statistics record that is taken is the one its fields
// give.
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "base/log/OrvQuorel.h"
#include "base/log/OrvSevereWarning.h"
#include "base/log/OrvSubProcInfoFile.h"
#include "fuzz/FuzzSupport.h"
#include "run/OrvQuorelStats.h"
#include "tests/support/OrvLogTestState.h"

namespace
{
constexpr const char* kTags[] = {"<ERROR         >", "<INSTANCES INFO>", "<MML       INFO>", "<MIRRORMML INFO>",
                                 "<DT        INFO>", "<DRW      ASSOC>", "<DRW       INFO>", "<FILESTATS INFO>"};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzQuietLogs();
    if (size < 1)
        return 0;
    const std::string tag = kTags[data[0] % std::size(kTags)];
    std::vector<std::string> fields(1);
    for (size_t i = 1; i < size; ++i)
    {
        if (data[i] == 0xFE)
            fields.emplace_back();
        else
            fields.back() += static_cast<char>(data[i]);
    }

    const std::string line = OrvSubProcInfoFile::FormatRecord(tag, fields);
    FUZZ_CHECK(line.compare(0, tag.size(), tag) == 0);
    FUZZ_CHECK(line.find_first_of("\r\n") == std::string::npos);
    std::vector<std::string> expected{tag};
    expected.insert(expected.end(), fields.begin(), fields.end());
    expected.emplace_back();
    FUZZ_CHECK(OrvSubProcInfoFile::SplitRecord(line) == expected);

    // The file costs most of a run: only every other input takes that way.
    if ((data[0] & 0x80) != 0)
    {
        const std::string path = FuzzFolder() + "/info.log";
        std::remove(path.c_str());
        FUZZ_CHECK(OrvSubProcInfoFile::AppendRecord(path, tag, fields));
        std::ifstream in(path, std::ios::binary);
        std::vector<std::string> lines;
        for (std::string read; std::getline(in, read);)
            lines.push_back(read);
        FUZZ_CHECK(lines.size() == 1 && lines.front() == line);
    }

    if (tag == kTags[0] && fields.size() == 4)
    {
        OrvSevereWarning record;
        FUZZ_CHECK(OrvQuorel::ParseErrorInfoLine(line, record) == 0);
        FUZZ_CHECK(record.mTimeStamp == fields[0] && record.mConsolePrefix == fields[1] && record.mText == fields[2] &&
                   record.mDetail == fields[3]);
    }
    OrvQuorelStats::PieceFileRecord record;
    if (tag == kTags[7] && OrvQuorelStats::ParsePieceFileRecord(line, record) == 0)
    {
        FUZZ_CHECK(fields.size() == 6 && record.pieceId == fields[0] && record.file == fields[1] &&
                   record.partType == fields[3]);
        FUZZ_CHECK(OrvQuorelStats::FormatPieceFileRecord(record) == line);
    }
    OrvLogTestState::ResetQuorel();
    return 0;
}
