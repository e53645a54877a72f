// What the pieces of a split run hand their parent about their files: one
// record per file in the sub-process info file, taken into the parent's
// store once the piece has succeeded.
#include <algorithm>
#include <charconv>
#include <fstream>
#include <string>
#include <vector>

#include "base/log/OrvQuorel.h"
#include "base/log/OrvSubProcInfoFile.h"
#include "base/strings/OrvStringTools.h"
#include "base/system/OrvFileTools.h"
#include "base/system/OrvSystemTools.h"
#include "options/OrvOpt.h"
#include "run/OrvQuorelStats.h"
#include "run/OrvRunState.h"

namespace
{
const char* const kUnsavedMark = "unsaved";
// The tag, six fields and the empty piece after the last separator.
constexpr size_t kPieceFileRecordPieces = 8;

// A name that stands for a file of a folder: no folder part, no "." or "..",
// no control character.
bool IsPlainName(const std::string& name)
{
    if (name.empty() || name == "." || name == "..")
        return false;
    return std::none_of(name.begin(), name.end(),
                        [](char c) { return c == '/' || c == '\\' || static_cast<unsigned char>(c) < 0x20; });
}

// "10 11 30": the values with a flag, each once, ascending, each written as
// the writer writes it (no leading zero).
bool ParseValues(const std::string& text, std::vector<int>& values)
{
    values.clear();
    if (text.empty())
        return true;
    for (const std::string& word : OrvStringTools::TokenizeToVector(text, " ", 0))
    {
        int value = 0;
        const auto [end, error] = std::from_chars(word.data(), word.data() + word.size(), value);
        if (error != std::errc() || end != word.data() + word.size() || word != std::to_string(value) ||
            !OrvFileStats::HasPair(value) || (!values.empty() && value <= values.back()))
            return false;
        values.push_back(value);
    }
    return true;
}

// The folder the run works in, closed by a delimiter.
std::string WorkingFolder()
{
    return OrvSystemTools::GetUniquePath(OrvRunState::GetWorkingDir(0), 0) + "/";
}

bool Determined(const std::string& type)
{
    return !type.empty() && type != "[UNDEFINED PARTTYPE]" && type != "<PARTTYPE : NOT_RETRIEVABLE>";
}
} // namespace

const char* const OrvQuorelStats::PieceFileTag = "<FILESTATS INFO>";

std::string OrvQuorelStats::FormatPieceFileRecord(const PieceFileRecord& record)
{
    std::string values;
    for (const int value : record.values)
        values += (values.empty() ? "" : " ") + std::to_string(value);
    return OrvSubProcInfoFile::FormatRecord(OrvQuorelStats::PieceFileTag,
                                            {record.pieceId, record.file, record.exists ? "U" : "N", record.partType,
                                             values, record.unsaved ? kUnsavedMark : ""});
}

int OrvQuorelStats::ParsePieceFileRecord(const std::string& line, PieceFileRecord& record)
{
    const std::vector<std::string> pieces = OrvSubProcInfoFile::SplitRecord(line);
    PieceFileRecord parsed;
    // Written by this program only: a record of another form is refused whole.
    bool valid = pieces.size() == kPieceFileRecordPieces && pieces[0] == OrvQuorelStats::PieceFileTag &&
                 pieces[7].empty() && !pieces[1].empty() && (pieces[3] == "U" || pieces[3] == "N") &&
                 (pieces[6].empty() || pieces[6] == kUnsavedMark) &&
                 (IsPlainName(pieces[2]) || (pieces[2].size() > 1 && pieces[2].front() == '/')) &&
                 ParseValues(pieces[5], parsed.values);
    if (!valid)
    {
        OrvQuorel::PrintSevereWarning("Cannot parse file statistics from line", ">" + line + "<");
        return 1;
    }
    parsed.pieceId = pieces[1];
    parsed.file = pieces[2];
    parsed.exists = pieces[3] == "U";
    parsed.partType = pieces[4];
    parsed.unsaved = pieces[6] == kUnsavedMark;
    record = std::move(parsed);
    return 0;
}

void OrvQuorelStats::TakePieceFileRecords(const std::string& pieceId)
{
    const char* const context = "OrvQuorelStats::TakePieceFileRecords";
    OrvQuorelStats& self = Instance();
    const std::string path = OrvOpt::QuorelLogSubProcInfoFile();
    if (!OrvOpt::IsSet(OrvOptId::QuorelLogSubProcInfoFile) || OrvFileTools::FileExists(path) == 0)
    {
        OrvQuorel::DebugOutput(context, "No file statistics of the subproc, no " + path);
        return;
    }
    std::ifstream in(path, std::ios::binary);
    in.seekg(0, std::ios::end);
    const std::streamoff size = in.tellg();
    // A file shorter than what was read is another one: read it whole.
    if (size < 0 || static_cast<std::uintmax_t>(size) < self.mInfoFileRead)
        self.mInfoFileRead = 0;
    in.seekg(static_cast<std::streamoff>(self.mInfoFileRead));
    const std::string workDir = WorkingFolder();
    std::string line;
    while (std::getline(in, line))
    {
        // A line without its end is still being written: it is read next time.
        if (in.eof())
            break;
        self.mInfoFileRead += line.size() + 1;
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (!OrvStringTools::StartsWith(line, OrvQuorelStats::PieceFileTag, true))
            continue;
        PieceFileRecord record;
        if (ParsePieceFileRecord(line, record) != 0 || record.pieceId != pieceId)
            continue;
        const std::string file = record.file.front() == '/' ? record.file : workDir + record.file;
        // Whether a file was there is this process's own verdict where it has one.
        if (self.Lookup(file) == nullptr)
            AddStats(file, record.exists ? QUOR_STATS_FILEEXISTS : QUOR_STATS_FILEEXISTS_NOT);
        for (const int value : record.values)
            AddStats(file, static_cast<QUOR_STATS_TYPE>(value));
        const std::string key = KeyOf(file).path;
        if (Determined(record.partType))
            self.mPieceTypes[key] = record.partType;
        if (record.unsaved)
            self.mPieceUnsaved.insert(key);
    }
}

void OrvQuorelStats::RestartPieceFileRecords()
{
    Instance().mInfoFileRead = 0;
}
