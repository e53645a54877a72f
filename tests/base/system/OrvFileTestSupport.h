#pragma once

// Fixtures shared by the tests of the file and folder tools: a scratch
// directory, an option list that holds only what a test sets, and a capture
// of the log lines.

#include "base/log/OrvLog.h"
#include "base/log/OrvLogContext.h"
#include "base/log/OrvQuorel.h"
#include "base/system/OrvFileTools.h"
#include "base/system/OrvFolderTools.h"
#include "base/system/OrvSystemTools.h"
#include "options/OrvOptionB.h"
#include "options/OrvOptionList.h"
#include "options/OrvOptionListItf.h"
#include "options/OrvOptionS.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace orvtest
{
namespace fs = std::filesystem;

// An option list with string and bool options made on demand.
class FakeOptionList : public OrvOptionListItf
{
public:
    void SetString(const std::string& name, const std::string& value)
    {
        auto option = std::make_unique<OrvOptionS>(name, "", "", true, false, 0, "", 0, 0);
        option->SetValue(value);
        mOptions[name] = std::move(option);
    }
    void SetBool(const std::string& name, bool value)
    {
        auto option = std::make_unique<OrvOptionB>(name, "", "", true, false, 0, false, "Yes", "No", 0, 0);
        option->SetValue(value);
        mOptions[name] = std::move(option);
    }

    OrvOption* GetOption(const std::string& name) override
    {
        auto it = mOptions.find(name);
        return it == mOptions.end() ? nullptr : it->second.get();
    }
    bool HasOption(const std::string& name) override { return mOptions.count(name) > 0; }
    void ReplaceOptionValues(const std::string& find, const std::string& replacement) override
    {
        for (auto& entry : mOptions)
        {
            if (entry.second->GetType() != OrvOption::TYPE_STRING)
                continue;
            std::string value = entry.second->GetValue();
            for (size_t pos = value.find(find); pos != std::string::npos;
                 pos = value.find(find, pos + replacement.size()))
                value.replace(pos, find.size(), replacement);
            entry.second->SetValue(value);
        }
    }
    void SetLogStream(int) override {}
    void PrintHeader(const std::string&) override {}
    void PrintExit() override {}
    void PrintOnlineHelp() override {}
    void ProcessCmdLine(int, char* const*) override {}
    void ProcessOptFile(std::string&, int) override {}
    void PerformChecks(int) override {}
    void SetInFileMustExist(bool) override {}
    void SetInputFormatByImport(int) override {}
    int ProcessWord(const char*, int) override { return 0; }
    void SwitchBackToDefaults() override {}
    void SwitchAsmMap() override {}
    void SwitchOutFormats(std::string&, std::string&, std::string&) override {}
    void WriteOptions(const std::string&) override {}
    void InsertOption(const std::string&, OrvOption*) override {}
    OrvOption* GetFirstOption() override { return nullptr; }
    OrvOption* GetNextOption() override { return nullptr; }
    bool SwitchOption(const std::string&, const std::string&) override { return false; }

private:
    std::map<std::string, std::unique_ptr<OrvOption>> mOptions;
};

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
        OrvOptionList::Set(&mOptions);
        OrvQuorel::Reset();
        OrvLogContext::Reset();
        OrvLogContext::SetOption("QuorelVerbosity", "Trace");
        OrvSystemTools::ResetForTests();
        OrvFileTools::ResetForTests();
        OrvFolderTools::ResetForTests();
        mOldFileStream = smpFileLog->GetStream();
        mOldConsoleStream = smpConsoleLog->GetStream();
        smpFileLog->SetStream(&mLog);
        smpConsoleLog->SetStream(&mConsole);
    }

    void TearDown() override
    {
        smpFileLog->SetStream(mOldFileStream);
        smpConsoleLog->SetStream(mOldConsoleStream);
        OrvQuorel::Reset();
        OrvLogContext::Reset();
        OrvOptionList::Set(nullptr);
        std::error_code ec;
        // Restore write permission so that the scratch tree can go.
        for (auto it = fs::recursive_directory_iterator(mDir, ec); it != fs::recursive_directory_iterator();
             it.increment(ec))
            if (!it->is_symlink(ec))
                fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ec);
        fs::remove_all(mDir, ec);
        OrvSystemTools::ResetForTests();
    }

    // Sets the generic test switch (a word list) for the rest of the test.
    void SetSwitches(const std::string& words)
    {
        mOptions.SetString("QuorelGenericTestSwitch", words);
        OrvLogContext::SetOption("QuorelGenericTestSwitch", words);
        OrvSystemTools::ResetTestSwitchCache();
    }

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

    std::string Log() const { return mLog.str() + mConsole.str(); }
    bool Logged(const std::string& text) const { return Log().find(text) != std::string::npos; }
    void ClearLog()
    {
        mLog.str("");
        mConsole.str("");
    }

    std::string mDir;
    FakeOptionList mOptions;
    std::ostringstream mLog;
    std::ostringstream mConsole;
    std::ostream* mOldFileStream = nullptr;
    std::ostream* mOldConsoleStream = nullptr;
};
} // namespace orvtest
