#pragma once

#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/log/OrvLog.h"
#include "base/log/OrvLogContext.h"
#include "base/log/OrvQuorel.h"
#include "options/OrvOptionList.h"
#include "options/OrvOptionListImpl.h"

// Captures the console log and the file log (every level, debug lines
// included) while a test runs; an abort writes no error file.
class LogCapture {
public:
    LogCapture()
    {
        OrvQuorel::Reset();
        OrvLogContext::Reset();
        OrvLogContext::SetOption("QuorelVerbosity", "Trace");
        OrvLogContext::SetOption("QuorelWriteErrorFile", "No");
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
        OrvQuorel::Reset();
        OrvLogContext::Reset();
    }
    std::string Console() const { return mConsole.str(); }
    std::string File() const { return mFile.str(); }
    std::string All() const { return mConsole.str() + mFile.str(); }
    void Clear()
    {
        mConsole.str("");
        mFile.str("");
    }

private:
    std::ostringstream mConsole;
    std::ostringstream mFile;
    std::ostream* mOldConsole;
    std::ostream* mOldFile;
    int mOldConsoleVerbosity;
    int mOldFileVerbosity;
};

// A temporary folder, removed with its contents.
class TempDir {
public:
    TempDir()
    {
        const char* base = getenv("TMPDIR");
        std::string pattern = std::string(base != nullptr && *base != '\0' ? base : "/tmp") + "/orvoptXXXXXX";
        std::vector<char> buffer(pattern.begin(), pattern.end());
        buffer.push_back('\0');
        mPath = mkdtemp(buffer.data());
    }
    ~TempDir() { std::filesystem::remove_all(mPath); }
    const std::string& Path() const { return mPath; }
    std::string Write(const std::string& name, const std::string& content) const
    {
        std::string path = mPath + "/" + name;
        std::ofstream(path, std::ios::binary) << content;
        return path;
    }

private:
    std::string mPath;
};

// Sets or removes an environment variable for one scope.
class ScopedEnv {
public:
    ScopedEnv(std::string name, const char* value) : mName(std::move(name))
    {
        const char* old = getenv(mName.c_str());
        mHadOld = old != nullptr;
        if (mHadOld)
            mOld = old;
        if (value != nullptr)
            setenv(mName.c_str(), value, 1);
        else
            unsetenv(mName.c_str());
    }
    ~ScopedEnv()
    {
        if (mHadOld)
            setenv(mName.c_str(), mOld.c_str(), 1);
        else
            unsetenv(mName.c_str());
    }

private:
    std::string mName;
    std::string mOld;
    bool mHadOld = false;
};

// A fresh option list installed as the global one.
class OptionListFixture : public ::testing::Test {
protected:
    void SetUp() override { OrvOptionList::Set(&mList); }
    void TearDown() override { OrvOptionList::Set(nullptr); }

    std::string Value(const std::string& name) { return mList.GetOption(name)->GetValue(); }
    void Run(std::vector<std::string> words)
    {
        words.insert(words.begin(), "ORVNXMain");
        std::vector<char*> argv;
        for (std::string& word : words)
            argv.push_back(word.data());
        mList.ProcessCmdLine(static_cast<int>(argv.size()), argv.data());
    }

    LogCapture mLog;
    OrvOptionListImpl mList;
};
