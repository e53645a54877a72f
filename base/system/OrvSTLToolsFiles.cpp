// The members of OrvSTLTools that normalise paths, hash or write files.
#include <algorithm>
#include <cstdint>

#include "base/strings/OrvHooks.h"
#include "base/strings/OrvSTLTools.h"
#include "base/strings/OrvStringTools.h"
#include "base/system/OrvFileTools.h"
#include "base/system/OrvSystemTools.h"

// True when every path of first, after normalisation, also occurs in second. Order and repeats
// play no part, and an empty first list gives true.
bool OrvSTLTools::IsSubset(const std::string& excludedPath, const std::list<std::string>& first,
                           const std::list<std::string>& second)
{
    // Used as a set: paths of second that normalise alike share one key, and the value 1 is not
    // read.
    std::map<std::string, int> normalisedSecond;
    for (const std::string& path : second)
        normalisedSecond[OrvSystemTools::GetUniquePath(path, 0)] = 1;
    const std::string excluded = OrvSystemTools::GetUniquePath(excludedPath, 0);
    for (const std::string& path : first)
    {
        const std::string normalised = OrvSystemTools::GetUniquePath(path, 0);
        // The raw argument is tested, so an empty excludedPath exempts nothing, whatever its
        // normalised form is.
        if (!excludedPath.empty() && normalised == excluded)
            continue;
        if (normalisedSecond.count(normalised) == 0)
            return false;
    }
    return true;
}

std::list<std::string> OrvSTLTools::SortList(const std::list<std::string>& list)
{
    // Each hash is computed once; texts that occur more than once all stay.
    std::vector<std::pair<int64_t, const std::string*>> keyed;
    keyed.reserve(list.size());
    // The pointers refer to the caller's list, which stays unchanged until the texts are copied
    // into the result.
    for (const std::string& text : list)
        keyed.emplace_back(OrvSystemTools::GetHash(text), &text);
    // Only the hashes are compared: texts a, b, c with hashes 7, 3, 7 come out as b, a, c.
    std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::list<std::string> result;
    for (const auto& entry : keyed)
        result.push_back(*entry.second);
    if (result.size() != list.size())
        AbortWrongSizes("OrvSTLTools::SortList", __LINE__);
    return result;
}

// Writes one line per entry in key order; separator matters only with values. An empty map writes
// no line, yet a file already at path is still removed.
void OrvSTLTools::WriteMapToFile(const std::map<std::string, std::string>& map, const std::string& path,
                                 bool withValues, const std::string& separator)
{
    if (OrvFileTools::FileExists(path) != 0)
    {
        OrvHooks::Print(path + " already exists, deleting", "", ORV_OUT_WARNING, 1, 0, 0, 0);
        OrvFileTools::RemoveFile(path);
    }
    for (const auto& entry : map)
        OrvFileTools::OrvAppendLine(path, withValues ? entry.first + separator + entry.second : entry.first);
}

// Per-run folder names are shortened on the developers' site only.
void OrvSTLTools::DumpList(const std::list<std::string>& list, const std::string& prefix)
{
    const bool atHome = OrvHooks::IsAtHome();
    std::vector<std::string> texts;
    texts.reserve(list.size());
    for (const std::string& text : list)
    {
        // Per-run sub-assembly and temporary directories would make logs differ from run to run.
        if (atHome)
        {
            const std::string directory = OrvFileTools::GetDirPath(text);
            // Only the folder part is searched, so a file whose own name contains "tmp_" keeps its
            // full text.
            if (OrvStringTools::Contains(directory, "subassy_") || OrvStringTools::Contains(directory, "tmp_"))
            {
                // For example, "/work/tmp_12/a.prt" is listed as "<subdir>/a.prt".
                texts.push_back("<subdir>/" + OrvFileTools::GetFileName(text));
                continue;
            }
        }
        texts.push_back(text);
    }
    DumpTexts(texts, prefix, "<empty list>");
}
