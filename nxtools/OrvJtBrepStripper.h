#pragma once

#include <cstdint>
#include <string>
#include "nxtools/OrvJtTool.h"

enum ORV_JTBS_STATUS : int32_t
{
    ORV_JTBS_STATUS_SUCCESS = 0,
    ORV_JTBS_STATUS_FAILURE = 1
};

// Drives the external program that strips the boundary representation from
// a JT file. The program writes a stripped copy beside the file, which
// replaces the file only once it is complete: a failed run, or a program
// that is not there, leaves the JT file as it was.
class OrvJtBrepStripper : public OrvJtTool
{
public:
    OrvJtBrepStripper();

    void SetJtkCfgFile(const std::string& path);
    // Where the program writes the stripped copy.
    void SetOutFile(const std::string& path);
    int Setup() { return 0; }
    int Run();
    // After a successful run the stripped copy replaces the input file.
    int Finalize();
    void Dump(int) const {}
    ORV_JTBS_STATUS GetStatus() const { return mStatus; }

    // Strips the JT file in place; nothing for a missing file or a
    // switched-off tool.
    static void Process(const std::string& path);

private:
    std::string mJtkCfgFile;
    std::string mOutFile;
    ORV_JTBS_STATUS mStatus = ORV_JTBS_STATUS_SUCCESS;
};
