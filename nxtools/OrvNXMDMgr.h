#pragma once

class ORVNXPart;

// Brings the master data stored in one NX part in line with the run: with
// QuorelQlnExport off the master-data blocks of a product are removed.
class OrvNXMDMgr
{
public:
    // A null part ends the run.
    explicit OrvNXMDMgr(ORVNXPart* part);

    // 0 when the part was skipped or nothing was to be done.
    int SetOrUnsetMasterData();

private:
    ORVNXPart* mPart;
};
