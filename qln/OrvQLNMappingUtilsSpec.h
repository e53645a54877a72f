#pragma once

#include <string>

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

    // Caches, the warn-once flag and the trace switches back to their start (tests).
    static void Reset();
};
