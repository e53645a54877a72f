#pragma once

#include <string>

enum ORV_QLNVAL_STATUS
{
    ORV_QLNVAL_OK = 0,
    ORV_QLNVAL_ERROR = 1,
};

// Checks a written QLN file with the external validator program, which maps
// it to STEP and reports problems on its standard output. Its exit code and
// the "Error(", "Warning(" and "unresolved reference" lines of that output
// become log lines; errors count against the run, nothing stops it.
class OrvQLNValidator
{
public:
    OrvQLNValidator();
    ~OrvQLNValidator() = default;
    OrvQLNValidator(const OrvQLNValidator&) = delete;
    OrvQLNValidator& operator=(const OrvQLNValidator&) = delete;

    // The whole check of one file.
    static void Process(const std::string& qlnFile);

    int IsActive() const { return mActive; }
    std::string GetExecutable() const { return mExecutable; }
    void SetExecutable(const std::string& path);
    void SetInFile(const std::string& path);
    void SetOutFile(const std::string& path);
    // "<skip>" makes the validator inactive.
    void SetOptions(const std::string& options);
    int Setup() { return 0; }
    int Run();
    int Finalize();
    void Dump(int) {}
    ORV_QLNVAL_STATUS GetStatus() const { return mStatus; }
    void ValidateStdout();
    std::string GetStdoutFile() const { return mStdoutFile; }
    std::string GetOutFile() const { return mOutFile; }

protected:
    static int IndicatesError(const std::string& line);
    static int IndicatesWarning(const std::string& line);

private:
    std::string mExecutable;
    std::string mOptions;
    std::string mInFile;
    std::string mOutFile;
    std::string mStdoutFile = "/dev/null";
    int mShortNames = 1;
    int mActive = 1;
    ORV_QLNVAL_STATUS mStatus = ORV_QLNVAL_OK;
};
