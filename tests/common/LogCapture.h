#pragma once

#include <optional>
#include <sstream>
#include <string>

#include "base/log/OrvLog.h"
#include "base/log/OrvLogContext.h"
#include "base/log/OrvQuorel.h"
#include "options/OrvOptionValue.h"
#include "tests/common/HookOptions.h"
#include "tests/support/OrvLogTestState.h"

// Captures the console log and the file log (every level, debug lines
// included) while a test runs; an abort writes no error file. The lower
// layers report through the driver and read the installed option list, as
// in a run.
class LogCapture
{
public:
    LogCapture()
    {
        OrvLogTestState::ResetQuorel();
        OrvLogTestState::ResetLogContext();
        OrvQuorel::InstallHooks();
        OrvOptionValue::InstallHooks();
        mOptions.emplace();
        mOptions->Set("QuorelVerbosity", "Trace");
        mOptions->Set("QuorelWriteErrorFile", "No");
        mOldConsole = smpConsoleLog->GetStream();
        mOldFile = smpFileLog->GetStream();
        mOldConsoleVerbosity = smpConsoleLog->GetVerbosity();
        mOldFileVerbosity = smpFileLog->GetVerbosity();
        smpConsoleLog->SetStream(&mConsole);
        smpFileLog->SetStream(&mFile);
        smpConsoleLog->SetVerbosity(4);
        smpFileLog->SetVerbosity(4);
    }
    ~LogCapture()
    {
        smpConsoleLog->SetStream(mOldConsole);
        smpFileLog->SetStream(mOldFile);
        smpConsoleLog->SetVerbosity(mOldConsoleVerbosity);
        smpFileLog->SetVerbosity(mOldFileVerbosity);
        OrvLogTestState::ResetQuorel();
        OrvLogTestState::ResetLogContext();
        mOptions.reset();
        OrvHooks::Installed() = mSavedHooks;
    }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;
    std::string Console() const { return mConsole.str(); }
    std::string File() const { return mFile.str(); }
    std::string All() const { return mConsole.str() + mFile.str(); }
    void Clear()
    {
        mConsole.str("");
        mFile.str("");
    }

private:
    OrvHooks::Table mSavedHooks = OrvHooks::Installed();
    std::optional<HookOptions> mOptions;
    std::ostringstream mConsole;
    std::ostringstream mFile;
    std::ostream* mOldConsole;
    std::ostream* mOldFile;
    int mOldConsoleVerbosity;
    int mOldFileVerbosity;
};
