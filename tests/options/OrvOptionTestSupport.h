/*
 * Lets option tests drive a list the way the program does, from command-line words, and read the
 * outcome back as text.
 */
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
#include "tests/common/ScopedEnv.h"
#include "tests/common/TempDir.h"

// A fresh option list installed as the global one.
class OptionListFixture : public ::testing::Test
{
protected:
    void SetUp() override { OrvOptionList::Set(&mList); }
    // The global pointer has to be cleared before mList is destroyed, or it would dangle.
    void TearDown() override { OrvOptionList::Set(nullptr); }

    std::string Value(const std::string& name) { return mList.GetOption(name)->GetValue(); }
    void Run(std::vector<std::string> words)
    {
        // Goes in before the pointers are taken, since inserting moves the strings; argv[0] is the
        // program name.
        words.insert(words.begin(), "ORVNXMain");
        std::vector<char*> argv;
        for (std::string& word : words)
            argv.push_back(word.data());
        mList.ProcessCmdLine(static_cast<int>(argv.size()), argv.data());
    }

    // Declared before mList so that it also captures output from the list's construction.
    LogCapture mLog;
    OrvOptionListImpl mList;
};
