#pragma once

#include <string>

// Numbers for the blocks and objects written into QLN files. They continue
// after the highest entity id of the run's QLN file.
class OrvQLNExportUtils
{
public:
    OrvQLNExportUtils() = delete;

    // The number of a key as decimal text: a new key gets the next number
    // after the QLN file's highest entity id (which it raises), a known key
    // its earlier number.
    static std::string GetIntQLNID(const std::string& key);
    // Forgets every key (tests).
    static void ResetIds();
};
