#pragma once

#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "base/strings/OrvError.h"
#include "base/strings/OrvHooks.h"

// Stands in for the driver in the tests of the layers below it: the typed
// lines that the code under test sends through OrvHooks are written into a
// string as "@@ <type>: text" lines (the detail on a line of its own), severe
// warnings are also kept as records (once each) and set the run status (3 clean, 2
// warned, 1 severe), and an abort throws OrvError (the default). It also
// holds the working folder, the customer mode and the memory peak. Restores
// the table on destruction.
class HookCapture
{
public:
    struct Record
    {
        std::string text;
        std::string detail;
    };

    HookCapture() : mSaved(OrvHooks::Installed())
    {
        OrvHooks::Table& table = OrvHooks::Installed();
        table.output = [this](const std::string& text, const std::string& detail, int type, int, int, int, int)
        {
            if (type == ORV_OUT_SEVERE_WARNING)
            {
                // The driver keeps one record of a warning that repeats.
                if (!HasRecord(text, detail))
                    mSevere.push_back({text, detail});
                mStatus = 1;
            }
            else if (type == ORV_OUT_WARNING && mStatus != 1)
                mStatus = 2;
            mLog << Marker(type) << text << '\n';
            if (!detail.empty())
                mLog << "@@           " << detail << '\n';
        };
        table.fileLog = [this](const std::string& text, bool) { mLog << text; };
        table.abort = [this](int code, const std::string& reason, int)
        {
            if (code != 0)
                mErrorCode = code;
            mLog << Marker(ORV_OUT_ERROR) << reason << '\n';
            throw OrvError(reason);
        };
        table.workingDir = [this] { return mWorkingDir; };
        table.custMode = [this] { return mCustMode; };
        table.maxMemoryUsage = [this] { return mMaxMemory; };
        table.setMaxMemoryUsage = [this](int64_t kilobytes) { mMaxMemory = kilobytes; };
    }
    ~HookCapture() { OrvHooks::Installed() = mSaved; }
    HookCapture(const HookCapture&) = delete;
    HookCapture& operator=(const HookCapture&) = delete;

    std::string Log() const { return mLog.str(); }
    // The log, the records and the status back to their start.
    void Clear()
    {
        mLog.str("");
        mSevere.clear();
        mStatus = 3;
        mErrorCode = 0;
    }
    int Status() const { return mStatus; }
    int ErrorCode() const { return mErrorCode; }
    void SetWorkingDir(const std::string& dir) { mWorkingDir = dir; }
    void SetCustMode(int mode) { mCustMode = mode; }
    int64_t MaxMemoryUsage() const { return mMaxMemory; }
    const std::vector<Record>& SevereWarnings() const { return mSevere; }
    bool HasSevereWarning(const std::string& part) const
    {
        for (const Record& record : mSevere)
            if ((record.text + " " + record.detail).find(part) != std::string::npos)
                return true;
        return false;
    }

    bool HasRecord(const std::string& text, const std::string& detail) const
    {
        for (const Record& record : mSevere)
            if (record.text == text && record.detail == detail)
                return true;
        return false;
    }

    static const char* Marker(int type)
    {
        switch (type)
        {
        case ORV_OUT_SEVERE_WARNING: return "@@ WARNING!: ";
        case ORV_OUT_WARNING: return "@@ WARNING : ";
        case ORV_OUT_DEBUG: return "@@ DEBUG   : ";
        case ORV_OUT_MINOR_WARNING: return "@@ WARNING.: ";
        case ORV_OUT_ERROR: return "@@ ERROR   : ";
        default: return "@@ INFO    : ";
        }
    }

private:
    OrvHooks::Table mSaved;
    std::ostringstream mLog;
    std::vector<Record> mSevere;
    int mStatus = 3;
    int mErrorCode = 0;
    std::string mWorkingDir;
    int mCustMode = 0;
    int64_t mMaxMemory = -1;
};
