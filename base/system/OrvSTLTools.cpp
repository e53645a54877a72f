/*
 * Compares, converts, merges and filters standard lists and maps, and prints them or writes them
 * to a file. Differences of lists are taken through maps whose keys stand for the members of a
 * set, so the order and the repeats of the input are lost on that path. The dumps of standard
 * containers build a vector of texts and hand it to DumpBlock, which numbers and frames them. The
 * message type they print with is shared state: a caller sets it just before a dump, and DumpBlock
 * puts it back once the block is out.
 */
#include "base/system/OrvSTLTools.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "base/strings/OrvHooks.h"
#include "base/strings/OrvStringTools.h"
#include "base/system/OrvFileTools.h"
#include "base/system/OrvSystemTools.h"

namespace
{
// The message type of the next list or map dump.
int gDumpMessageType = ORV_OUT_INFO;

const std::string& FrameLine()
{
    // Built on the first call and kept for the rest of the program, so the reference handed out
    // stays valid.
    static const std::string line(52, '-');
    return line;
}

void DumpLine(const std::string& text)
{
    OrvHooks::Print(text, "", gDumpMessageType, 1, 0, 0, 0);
}

// The numbered block of both dumps: frame, "[K|N] text" lines or the empty marker, frame.
void DumpBlock(const std::vector<std::string>& texts, const std::string& prefix, const std::string& emptyMarker)
{
    // Without a prefix there is no separator either, so the lines then begin with the frame or the
    // bracket and not with a stray space.
    const std::string separator = prefix.empty() ? "" : " ";
    const std::string head = prefix + separator;
    const std::string total = std::to_string(static_cast<uint64_t>(texts.size()));
    DumpLine(head + FrameLine());
    int counter = 0;
    for (const std::string& text : texts)
    {
        ++counter;
        // The counter is filled up to the width of the total so that the texts line up: with 12
        // texts the width is 2, with 100 it is 3.
        DumpLine(head + "[" +
                 OrvStringTools::FillUp(std::to_string(static_cast<uint64_t>(counter)), static_cast<int>(total.size()),
                                        true, ' ') +
                 "|" + total + "] " + text);
    }
    if (texts.empty())
        DumpLine(head + emptyMarker);
    DumpLine(head + FrameLine());
    // A type set by SetDumpMessageType holds for one block only; the next dump prints as
    // information again unless its caller sets the type anew.
    gDumpMessageType = ORV_OUT_INFO;
}
} // namespace

// The caller passes its own function name and line, since __LINE__ in here would name this helper
// and not the place where the sizes went wrong.
void OrvSTLTools::AbortWrongSizes(const char* function, int line)
{
    OrvHooks::Abort(OrvStringTools::InternalError(function, line, __FILE__, "wrong sizes"), 1);
}

// ---------------------------------------------------------------------------
// Set arithmetic

std::map<std::string, int> OrvSTLTools::GetDifferences(const std::map<std::string, int>& first,
                                                       const std::map<std::string, int>& second)
{
    // Only keys are compared, the values of both inputs play no part. A key found in both is left
    // out: {a, b} against {b, c} gives a = 1 (first only) and c = 2 (second only).
    std::map<std::string, int> result;
    for (const auto& entry : first)
        if (second.count(entry.first) == 0)
            result[entry.first] = 1;
    for (const auto& entry : second)
        if (first.count(entry.first) == 0)
            result[entry.first] = 2;
    return result;
}

std::map<std::string, int> OrvSTLTools::GetDifferences(const std::list<std::string>& first,
                                                       const std::list<std::string>& second)
{
    return GetDifferences(ListToIntMap(first), ListToIntMap(second));
}

std::list<std::string> OrvSTLTools::GetLeftOnly(const std::list<std::string>& first,
                                                const std::list<std::string>& second)
{
    // The result comes from a map, so it is sorted and free of repeats: {c, a, c, b} without {b}
    // gives {a, c}.
    std::list<std::string> result;
    for (const auto& entry : GetDifferences(first, second))
        if (entry.second == 1)
            result.push_back(entry.first);
    return result;
}

std::map<std::string, std::string> OrvSTLTools::GetLeftOnly(const std::map<std::string, std::string>& first,
                                                            const std::map<std::string, std::string>& second)
{
    // Keys alone decide, and the values of first do not come through: ListToMap gives each key
    // that is left the value "1".
    return ListToMap(GetLeftOnly(MapToList(first), MapToList(second)));
}

// ---------------------------------------------------------------------------
// Conversions and merges

std::map<std::string, int> OrvSTLTools::ListToIntMap(const std::list<std::string>& list)
{
    // Repeated texts fall together into one key; the 1 only marks presence.
    std::map<std::string, int> result;
    for (const std::string& text : list)
        result[text] = 1;
    return result;
}

std::map<std::string, std::string> OrvSTLTools::ListToMap(const std::list<std::string>& list)
{
    std::map<std::string, std::string> result;
    for (const std::string& text : list)
        result[text] = "1";
    return result;
}

std::list<std::string> OrvSTLTools::MapToList(const std::map<std::string, std::string>& map)
{
    std::list<std::string> result;
    for (const auto& entry : map)
        result.push_back(entry.first);
    return result;
}

// Keeps repeats and the order of both lists; target's own entries come first.
void OrvSTLTools::AppendList(std::list<std::string>& target, const std::list<std::string>& source)
{
    if (&target == &source)
    {
        // A list must not be given a range of itself to insert, because the range would grow while
        // it is read. The copy fixes what is appended: {a, b} appended to itself becomes {a, b, a,
        // b}.
        const std::list<std::string> copy = source;
        target.insert(target.end(), copy.begin(), copy.end());
        return;
    }
    target.insert(target.end(), source.begin(), source.end());
}

// For a key in both maps the value of source wins; keys only in target stay as they are.
void OrvSTLTools::MergeMap(std::map<std::string, std::string>& target, const std::map<std::string, std::string>& source)
{
    for (const auto& entry : source)
        target[entry.first] = entry.second;
}

// The keys are compared as pointers, so two objects with equal contents remain two entries. Only
// the pointers are copied, the objects stay with their owner.
void OrvSTLTools::MergeMap(std::map<OrvNXKinematics*, int>& target, const std::map<OrvNXKinematics*, int>& source)
{
    for (const auto& entry : source)
        target[entry.first] = entry.second;
}

std::list<std::string> OrvSTLTools::FilterList(const std::list<std::string>& list,
                                               const std::vector<OrvMatchPattern>& patterns)
{
    // Order and repeats of the texts that pass are kept.
    std::list<std::string> result;
    for (const std::string& text : list)
        if (OrvStringTools::MatchesAllPatterns(text, patterns) == 1)
            result.push_back(text);
    return result;
}

// ---------------------------------------------------------------------------
// Orderings

// ---------------------------------------------------------------------------
// Dumps and map files

void OrvSTLTools::SetDumpMessageType(int type)
{
    gDumpMessageType = type;
}

int OrvSTLTools::GetDumpMessageType()
{
    return gDumpMessageType;
}

void OrvSTLTools::DumpTexts(const std::vector<std::string>& texts, const std::string& prefix,
                            const std::string& emptyMarker)
{
    DumpBlock(texts, prefix, emptyMarker);
}

void OrvSTLTools::DumpMap(const std::map<std::string, std::string>& map, const std::string& prefix, bool withValues,
                          const std::string& textToRemove)
{
    std::vector<std::string> texts;
    texts.reserve(map.size());
    for (const auto& [rawKey, rawValue] : map)
    {
        std::string key = rawKey;
        std::string value = rawValue;
        if (!textToRemove.empty())
        {
            // The text is cut from the copies, never from the caller's map. Keys that become equal
            // by this still get a line each, since the lines are gathered in a vector.
            key = OrvStringTools::ReplaceSubString(key, textToRemove, "");
            value = OrvStringTools::ReplaceSubString(value, textToRemove, "");
        }
        // Keys are filled up to 50 characters so that the values after the bar stand in one
        // column.
        std::string text = OrvStringTools::FillUp(key, 50, false, ' ');
        if (withValues)
            text += " | " + value;
        texts.push_back(text);
    }
    DumpBlock(texts, prefix, "<empty map>");
}

void OrvSTLTools::DumpMap(char** keys, char** values, const std::string& prefix, bool withValues)
{
    if (keys == nullptr)
    {
        DumpLine(prefix + " ppLeft = NULL");
        return;
    }
    if (values == nullptr)
    {
        DumpLine(prefix + " ppRight = NULL");
        return;
    }
    std::map<std::string, std::string> map;
    // Both arrays need a null pointer at their end, or at least the shorter one does: reading
    // stops at the first null in either. Of a repeated key the last value stays, and the dump
    // follows key order, not array order.
    for (size_t i = 0; keys[i] != nullptr && values[i] != nullptr; ++i)
        map[keys[i]] = values[i];
    DumpMap(map, prefix, withValues, "");
}

// True when each path of first, apart from excludedPath, is also in second. Both sides go through
// GetUniquePath, so spellings that it maps to one path count as equal. Repeats do not matter, and
// an empty first gives true.
bool OrvSTLTools::IsSubset(const std::string& excludedPath, const std::list<std::string>& first,
                           const std::list<std::string>& second)
{
    std::map<std::string, int> normalisedSecond;
    for (const std::string& path : second)
        normalisedSecond[OrvSystemTools::GetUniquePath(path, 0)] = 1;
    const std::string excluded = OrvSystemTools::GetUniquePath(excludedPath, 0);
    for (const std::string& path : first)
    {
        const std::string normalised = OrvSystemTools::GetUniquePath(path, 0);
        // The raw excludedPath is tested for being empty, so that without one no path is skipped,
        // whatever GetUniquePath makes of an empty text.
        if (!excludedPath.empty() && normalised == excluded)
            continue;
        if (normalisedSecond.count(normalised) == 0)
            return false;
    }
    return true;
}

// Orders by the hash of the texts, not by alphabet. Texts with equal hashes keep their order from
// the input, which is why the sort is a stable one.
std::list<std::string> OrvSTLTools::SortList(const std::list<std::string>& list)
{
    // Each hash is computed once; texts that occur more than once all stay.
    std::vector<std::pair<int64_t, const std::string*>> keyed;
    keyed.reserve(list.size());
    // Holds pointers into the caller's list instead of copies; they stay valid because the list is
    // not changed until the result is filled.
    for (const std::string& text : list)
        keyed.emplace_back(OrvSystemTools::GetHash(text), &text);
    std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::list<std::string> result;
    for (const auto& entry : keyed)
        result.push_back(*entry.second);
    if (result.size() != list.size())
        AbortWrongSizes("OrvSTLTools::SortList", __LINE__);
    return result;
}

void OrvSTLTools::WriteMapToFile(const std::map<std::string, std::string>& map, const std::string& path,
                                 bool withValues, const std::string& separator)
{
    // The lines are appended one at a time below, so an old file has to go first or its content
    // would stay in front of the new lines.
    if (OrvFileTools::FileExists(path) != 0)
    {
        OrvHooks::Print(path + " already exists, deleting", "", ORV_OUT_WARNING, 1, 0, 0, 0);
        OrvFileTools::RemoveFile(path);
    }
    for (const auto& entry : map)
    {
        const std::string line = withValues ? entry.first + separator + entry.second : entry.first;
        // A line break inside a line would hand whoever reads the file two lines.
        if (line.find_first_of("\r\n") != std::string::npos)
            OrvHooks::PrintSevereWarning(">" + OrvStringTools::ShowControlChars(line) +
                                         "< holds a line break and is left out of >" + path + "<");
        else
            OrvFileTools::OrvAppendLine(path, line);
    }
}

// Per-run folder names are shortened on the developers' site only.
void OrvSTLTools::DumpList(const std::list<std::string>& list, const std::string& prefix)
{
    // Asked once for the whole list, so all lines of a dump are treated alike.
    const bool atHome = OrvHooks::IsAtHome();
    std::vector<std::string> texts;
    texts.reserve(list.size());
    for (const std::string& text : list)
    {
        // Per-run sub-assembly and temporary directories would make logs differ from run to run.
        if (atHome)
        {
            const std::string directory = OrvFileTools::GetDirPath(text);
            // Only the directory is searched, so a file whose own name holds "tmp_" is not
            // shortened for that. /w/tmp_7/a.prt is shown as <subdir>/a.prt.
            if (OrvStringTools::Contains(directory, "subassy_") || OrvStringTools::Contains(directory, "tmp_"))
            {
                texts.push_back("<subdir>/" + OrvFileTools::GetFileName(text));
                continue;
            }
        }
        texts.push_back(text);
    }
    DumpTexts(texts, prefix, "<empty list>");
}
