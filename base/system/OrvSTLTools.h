#pragma once

#include <algorithm>
#include <list>
#include <map>
#include <string>
#include <vector>

#include "base/strings/OrvStringTools.h"

class OrvNXKinematics;

// Operations over the standard containers in which the program keeps texts and
// objects: set arithmetic, conversions, content-based orderings and log dumps.
class OrvSTLTools
{
public:
    OrvSTLTools() = delete;

    // ---- Set arithmetic
    static bool IsSubset(const std::string& excludedPath, const std::list<std::string>& first,
                         const std::list<std::string>& second);
    // 1: key only in the first operand, 2: only in the second.
    static std::map<std::string, int> GetDifferences(const std::map<std::string, int>& first,
                                                     const std::map<std::string, int>& second);
    static std::map<std::string, int> GetDifferences(const std::list<std::string>& first,
                                                     const std::list<std::string>& second);
    static std::list<std::string> GetLeftOnly(const std::list<std::string>& first,
                                              const std::list<std::string>& second);
    static std::map<std::string, std::string> GetLeftOnly(const std::map<std::string, std::string>& first,
                                                          const std::map<std::string, std::string>& second);

    // ---- Conversions and merges
    static std::map<std::string, int> ListToIntMap(const std::list<std::string>& list);
    static std::map<std::string, std::string> ListToMap(const std::list<std::string>& list);
    static std::list<std::string> MapToList(const std::map<std::string, std::string>& map);
    static void AppendList(std::list<std::string>& target, const std::list<std::string>& source);
    static void MergeMap(std::map<std::string, std::string>& target, const std::map<std::string, std::string>& source);
    static void MergeMap(std::map<OrvNXKinematics*, int>& target, const std::map<OrvNXKinematics*, int>& source);
    static std::list<std::string> FilterList(const std::list<std::string>& list,
                                             const std::vector<OrvMatchPattern>& patterns);

    // ---- Orderings that depend on contents, not on addresses
    // The keys of a node map (AsmNode::IsHashGreaterThan) or a kinematics map
    // (OrvNXKinematics::CompareHash), greatest hash first; equal hashes keep map order.
    template <class Object> static std::vector<Object*> SortMap(const std::map<Object*, int>& map);
    // Ascending by OrvSystemTools::GetHash; equal hashes keep list order.
    static std::list<std::string> SortList(const std::list<std::string>& list);

    // ---- Dumps into the log and map files
    static void SetDumpMessageType(int type);
    static int GetDumpMessageType();
    static void DumpList(const std::list<std::string>& list, const std::string& prefix);
    static void DumpMap(const std::map<std::string, std::string>& map, const std::string& prefix,
                        bool withValues = true, const std::string& textToRemove = "");
    static void DumpMap(char** keys, char** values, const std::string& prefix, bool withValues);
    static void WriteMapToFile(const std::map<std::string, std::string>& map, const std::string& path, bool withValues,
                               const std::string& separator);

private:
    // The numbered block of the list and map dumps.
    static void DumpTexts(const std::vector<std::string>& texts, const std::string& prefix,
                          const std::string& emptyMarker);
    static void AbortWrongSizes(const char* function, int line);

    template <class Object> static bool HashIsGreater(Object* later, Object* candidate)
    {
        if constexpr (requires { later->IsHashGreaterThan(candidate); })
            return later->IsHashGreaterThan(candidate);
        else if constexpr (requires { later->CompareHash(candidate); })
            return later->CompareHash(candidate);
        else
            return later->CompareHash(*candidate);
    }
};

template <class Object> std::vector<Object*> OrvSTLTools::SortMap(const std::map<Object*, int>& map)
{
    std::vector<Object*> result;
    result.reserve(map.size());
    for (const auto& entry : map)
        result.push_back(entry.first);
    // Stable, so that of equal hashes the one first in map order comes first.
    std::stable_sort(result.begin(), result.end(), [](Object* a, Object* b) { return HashIsGreater(a, b); });
    if (result.size() != map.size())
        AbortWrongSizes("OrvSTLTools::SortMap", __LINE__);
    return result;
}
