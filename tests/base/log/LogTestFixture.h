#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "tests/common/RunStateHooks.h"
#include "tests/common/TempFolder.h"
#include "base/log/OrvLog.h"
#include "base/log/OrvLogContext.h"
#include "base/log/OrvProcessorInfo.h"
#include "base/log/OrvQuorel.h"
#include "nxwrapper/ORVNXSysUtils.h"
#include "tests/common/HookOptions.h"
#include "tests/support/ORVNXTestState.h"
#include "tests/support/OrvLogTestState.h"

// Points the three logs at string streams and resets the reporting state,
// with a clock that stands still unless the test moves it.
class LogTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ORVNXTestState::ResetLog();
        OrvLogTestState::ResetLogContext();
        OrvLogTestState::ResetQuorel();
        TestRunState::Reset();
        OrvProcessorInfo::GetInstance()->Reset();
        OrvLogContext::SetClock([this] { return mNowMs; });
        mSavedHooks = OrvHooks::Installed();
        OrvQuorel::InstallHooks();
        mOptions.emplace();
        mSavedConsole = smpConsoleLog->GetStream();
        mSavedFile = smpFileLog->GetStream();
        mSavedCompressed = smpCompressedLog->GetStream();
        smpConsoleLog->SetStream(&mConsole);
        smpFileLog->SetStream(&mFile);
        smpCompressedLog->SetStream(&mCompressed);
        // The wrapper library writes into the log file, as the driver sets it up.
        ORVNXSysUtils_SetLogStream(&mFile, "", "");
        // No heartbeat unless a test asks for one.
        mOptions->Set("QuorelConsoleLogDelta", "0");
    }

    void TearDown() override
    {
        if (!mTempDir.empty())
            std::filesystem::remove_all(mTempDir);
        smpConsoleLog->SetStream(mSavedConsole);
        smpFileLog->SetStream(mSavedFile);
        smpCompressedLog->SetStream(mSavedCompressed);
        OrvLogTestState::ResetQuorel();
        TestRunState::Reset();
        OrvLogTestState::ResetLogContext();
        mOptions.reset();
        OrvHooks::Installed() = mSavedHooks;
        ORVNXTestState::ResetLog();
    }

    // A fresh directory under TMPDIR (or /tmp), removed after the test; it
    // also becomes the run's working directory.
    std::string TempDir()
    {
        if (mTempDir.empty())
        {
            mTempDir = MakeTempFolderOrDie("orvlog");
            TestRunState::SetWorkingDir(mTempDir);
        }
        return mTempDir;
    }

    static std::string ReadFile(const std::string& path)
    {
        std::ifstream in(path);
        std::stringstream content;
        content << in.rdbuf();
        return content.str();
    }

    static bool Exists(const std::string& path) { return std::filesystem::exists(path); }

    // The lines of a captured log.
    static std::vector<std::string> Lines(const std::ostringstream& out)
    {
        std::vector<std::string> lines;
        std::istringstream in(out.str());
        std::string line;
        while (std::getline(in, line))
            lines.push_back(line);
        return lines;
    }

    void AdvanceSeconds(int seconds) { mNowMs += 1000LL * seconds; }

    void Clear()
    {
        mConsole.str("");
        mFile.str("");
        mCompressed.str("");
    }

    std::ostringstream mConsole;
    std::ostringstream mFile;
    std::ostringstream mCompressed;
    OrvHooks::Table mSavedHooks;
    std::optional<HookOptions> mOptions;
    int64_t mNowMs = 1000000000000; // a fixed moment
    std::ostream* mSavedConsole = nullptr;
    std::ostream* mSavedFile = nullptr;
    std::ostream* mSavedCompressed = nullptr;
    std::string mTempDir;
};
