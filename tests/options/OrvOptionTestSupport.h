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

#include "tests/common/LogCapture.h"
#include "tests/common/TempDir.h"

// Sets or removes an environment variable for one scope.
class ScopedEnv
{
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
class OptionListFixture : public ::testing::Test
{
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
