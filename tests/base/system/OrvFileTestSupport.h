#pragma once

// Fixtures shared by the tests of the file and folder tools: a scratch
// directory, the options a test sets, and a capture of the log lines.

#include "base/system/OrvFileTools.h"
#include "base/system/OrvFolderTools.h"
#include "base/system/OrvSystemTools.h"
#include "tests/common/HookCapture.h"
#include "tests/common/HookOptions.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>
#include "tests/support/OrvSystemTestState.h"

namespace orvtest
{
namespace fs = std::filesystem;

// A scratch directory with the option list, the driver state and a capture of
// the log lines; everything is put back afterwards.
class FileToolsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        std::string base = std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp";
        std::string templ = base + "/orvfiles_XXXXXX";
        char* made = ::mkdtemp(templ.data());
        ASSERT_NE(made, nullptr);
        mDir = made;
        mHooks.emplace();
        mOptions.emplace();
        OrvSystemTestState::ResetSystemTools();
        OrvSystemTestState::ResetFileTools();
        OrvSystemTestState::ResetFolderTools();
        OrvSystemTestState::ResetStatCache();
    }

    void TearDown() override
    {
        mOptions.reset();
        mHooks.reset();
        std::error_code ec;
        // Restore write permission so that the scratch tree can go.
        for (auto it = fs::recursive_directory_iterator(mDir, ec); it != fs::recursive_directory_iterator();
             it.increment(ec))
            if (!it->is_symlink(ec))
                fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ec);
        fs::remove_all(mDir, ec);
        OrvSystemTestState::ResetSystemTools();
    }

    // Sets the generic test switch (a word list) for the rest of the test.
    void SetSwitches(const std::string& words) { mOptions->Set("QuorelGenericTestSwitch", words); }

    std::string Path(const std::string& name) const { return mDir + "/" + name; }

    static void Write(const std::string& path, const std::string& content)
    {
        fs::create_directories(fs::path(path).parent_path());
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out << content;
    }

    static std::string Read(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        std::stringstream buffer;
        buffer << in.rdbuf();
        return buffer.str();
    }

    static bool Exists(const std::string& path)
    {
        struct stat st;
        return ::lstat(path.c_str(), &st) == 0;
    }

    std::string Log() const { return mHooks->Log(); }
    bool Logged(const std::string& text) const { return Log().find(text) != std::string::npos; }
    void ClearLog() { mHooks->Clear(); }

    std::string mDir;
    std::optional<HookCapture> mHooks;
    std::optional<HookOptions> mOptions;
};

// The tests of files that go in place together: the placements' process-wide
// state and the run's made files are put back around each test.
class PlacementTest : public FileToolsTest
{
protected:
    void SetUp() override
    {
        FileToolsTest::SetUp();
        OrvSystemTestState::ResetStagedPlacement();
        OrvSystemTestState::ResetRunMadeFiles();
    }
    void TearDown() override
    {
        OrvSystemTestState::ResetSystemFault();
        OrvSystemTestState::ResetStagedPlacement();
        OrvSystemTestState::ResetRunMadeFiles();
        FileToolsTest::TearDown();
    }
    // Names in the folder, hidden ones too, sorted.
    static std::vector<std::string> Names(const std::string& dir)
    {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(dir))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
};
} // namespace orvtest
