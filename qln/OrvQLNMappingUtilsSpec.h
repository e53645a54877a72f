#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

// Chooses a part's master entity class from the part-number patterns of the
// PART_INFO entities of the mapping configuration.
class OrvQLNMappingUtilsSpec
{
public:
    OrvQLNMappingUtilsSpec() = delete;

    // The master class of the best match ("j0PrtMst" without one); secondaryType
    // becomes the secondary type of the winning entity, or empty.
    static std::string GetBestPartInfoMatch(const std::string& partNumber, std::string& secondaryType);
    static bool CheckPartNumMatch(const std::string& partNumber, const std::string& pattern);
    static void GetPartInfo(const std::string& hashValue);
    static void DumpAllPartInfo();

    // No priority given: below every given one.
    static constexpr int kNoPriority = 99999;

    struct PartPattern
    {
        std::string pattern;  // quotes removed, doubled backslashes made single
        int storedLength = 0; // the element as stored, quotes included
        std::string element;
    };
    struct PartInfo
    {
        std::string hashValue;
        std::string masterClass;
        std::string secondaryType;
        int priority = kNoPriority;
        std::vector<PartPattern> patterns;
    };
    struct Match
    {
        std::string masterClass;
        std::string secondaryType;
    };
    // Process-wide state; a fresh one is the state at process start.
    struct Statics
    {
        bool warnEmptyMap = true;
        int classTrace = -1;
        // The PART_INFO entities as read from the map, and the answers given, both
        // valid while the map and the matcher stay as they were.
        uint64_t generation = UINT64_MAX;
        bool oldStyle = false;
        std::vector<PartInfo> partInfos;
        std::map<std::string, Match> answers;
    };

private:
    friend class OrvQLNTestState;
    static Statics& State();
};
