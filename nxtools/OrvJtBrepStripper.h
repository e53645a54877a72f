#pragma once

#include <cstdint>
#include <string>

enum ORV_JTBS_STATUS : int32_t
{
    ORV_JTBS_STATUS_SUCCESS = 0,
    ORV_JTBS_STATUS_FAILURE = 1
};

// Drives the external program that strips the boundary representation from
// a JT file. The program writes a stripped copy beside the file, which
// replaces the file only once it is complete: a failed run, or a program
// that is not there, leaves the JT file as it was.
class OrvJtBrepStripper
{
public:
    OrvJtBrepStripper();

    int IsActive() const { return mActive; }
    // "<skip>" switches the tool off; nothing switches it on again.
    void SetOptions(const std::string& options);
    void SetExecutable(const std::string& path);
    void SetJtkCfgFile(const std::string& path);
    // The JT file to strip.
    void SetInFile(const std::string& path);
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
    std::string mExecutable;
    std::string mJtkCfgFile;
    std::string mOptions;
    std::string mInFile;
    std::string mOutFile;
    int32_t mShortPath;
    int32_t mActive = 1;
    ORV_JTBS_STATUS mStatus = ORV_JTBS_STATUS_SUCCESS;
};
