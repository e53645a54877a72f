/*
 * Gives each test a clean start and takes everything away afterwards. SetUp installs the log
 * capture and the options, resets the process-wide state of the services and makes a scratch
 * folder; TearDown goes back through these and deletes the folder. The helpers act on the same
 * three members, which derived tests also use directly.
 */
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>

#include "base/system/OrvSystemTools.h"
#include "base/system/OrvTmpDir.h"
#include "base/system/OrvTmpFile.h"
#include "base/system/OrvZipFileMgr.h"
#include "base/system/OrvZipTools.h"
#include "tests/common/HookCapture.h"
#include "tests/common/HookOptions.h"
#include "tests/support/OrvSystemTestState.h"

// A fresh option list, fresh process-wide state, a scratch folder, and the file
// log captured in a string, for the tests of the system services.
class OrvSysTestEnv : public ::testing::Test
{
protected:
    void SetUp() override
    {
        mHooks.emplace();
        mOptions.emplace();
        OrvSystemTestState::ResetSystemTools();
        OrvSystemTestState::ResetTmpDir();
        OrvSystemTestState::ResetTmpFile();
        OrvSystemTestState::ResetZipTools();
        OrvSystemTestState::ResetZipFileMgr();
        // mkdtemp writes the final name over the X characters, so this must be a writable array.
        char pattern[] = "/tmp/orv_sys_test_XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        mDir = pattern;
        mHooks->SetWorkingDir(mDir);
    }

    void TearDown() override
    {
        // Runs while options and hooks still exist; the system tools are reset after both are
        // gone.
        OrvSystemTestState::ResetZipFileMgr();
        mOptions.reset();
        mHooks.reset();
        OrvSystemTestState::ResetSystemTools();
        // With an error code the removal does not throw.
        std::error_code ec;
        std::filesystem::remove_all(mDir, ec);
    }

    void SetOption(const std::string& name, const std::string& value) { mOptions->Set(name, value); }

    void WriteFile(const std::string& path, const std::string& text)
    {
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        std::ofstream(path) << text;
    }

    // A file that cannot be opened reads as empty text, which lets tests poll for it.
    std::string ReadFile(const std::string& path)
    {
        std::ifstream in(path);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    bool HasSevereWarning(const std::string& part) { return mHooks->HasSevereWarning(part); }

    std::optional<HookCapture> mHooks;
    std::optional<HookOptions> mOptions;
    std::string mDir;
};
