#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "base/strings/OrvStringTools.h"
#include "nxtools/OrvJtTool.h"

enum ORV_JTAT_STATUS : int32_t
{
    ORV_JTAT_STATUS_SUCCESS = 0,
    ORV_JTAT_STATUS_FAILURE = 1
};

// Drives the external JT attribute program, which deletes named attributes
// from a JT file in place. The file is backed up first and restored when the
// program fails.
class OrvJtAttributeTool : public OrvJtTool
{
public:
    OrvJtAttributeTool();

    // Adds the attribute to those the program deletes, active or not.
    void AddAttrDeletion(const std::string& name);
    int Setup();
    int Run();
    int Finalize();
    void Dump(int) const {}
    ORV_JTAT_STATUS GetStatus() const { return mStatus; }

    // The whole sequence for one file, with the deletions added before.
    void Process(const std::string& path);
    static std::map<std::string, string_match_type> GetGeoAttrs();
    // Deletes the geometric attributes of a mirrored JT file; nothing for a
    // path where no file exists.
    static void EraseGeoAttrs(const std::string& path);

private:
    std::string mBackupFile;
    // The tool runs unless switched off: a mirrored JT must lose the centre
    // of gravity and the moments of inertia of its original.
    ORV_JTAT_STATUS mStatus = ORV_JTAT_STATUS_SUCCESS;
};
