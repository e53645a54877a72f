#pragma once

#include <map>
#include <string>

class ORVNXPart;

// Brings the master data stored in one NX part in line with the master
// structure (QuorelQlnExport on) or removes them (off): products get or lose
// their three property blocks, geometry parts their master-data attributes;
// other part types are left alone.
class OrvNXMDMgr
{
public:
    // A null part ends the run.
    explicit OrvNXMDMgr(ORVNXPart* part);
    ~OrvNXMDMgr() {}

    // 0 when the part was skipped; else the result of the writers (0 or 1).
    int SetOrUnsetMasterData();

private:
    int SetProductBlocks(const std::string& file, const std::string& path,
                         const std::map<std::string, std::string>& attributes);

    ORVNXPart* mPart;
};
