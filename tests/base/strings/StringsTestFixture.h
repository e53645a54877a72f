#pragma once

#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "base/log/OrvError.h"
#include "base/log/OrvLog.h"
#include "base/log/OrvLogContext.h"
#include "base/log/OrvQuorel.h"
#include "base/strings/OrvStringTools.h"
#include "base/system/OrvSystemTools.h"
#include "options/OrvOptionList.h"
#include "options/OrvOptionListImpl.h"

// Captures the log file and console lines of the reporting side, with every
// message type let through, and resets the process-wide state of the string tools.
class StringsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        OrvLogContext::Reset();
        OrvQuorel::Reset();
        OrvStringTools::ResetForTests();
        OrvSystemTools::ResetTestSwitchCache();
        mSavedConsole = smpConsoleLog->GetStream();
        mSavedFile = smpFileLog->GetStream();
        mSavedCompressed = smpCompressedLog->GetStream();
        smpConsoleLog->SetStream(&mConsole);
        smpFileLog->SetStream(&mFile);
        smpCompressedLog->SetStream(&mCompressed);
        OrvLogContext::SetOption("QuorelVerbosity", "Trace");
        OrvLogContext::SetOption("QuorelConsoleLogDelta", "0");
        OrvLogContext::SetOption("QuorelWriteErrorFile", "No");
    }

    void TearDown() override
    {
        smpConsoleLog->SetStream(mSavedConsole);
        smpFileLog->SetStream(mSavedFile);
        smpCompressedLog->SetStream(mSavedCompressed);
        OrvQuorel::Reset();
        OrvLogContext::Reset();
        OrvStringTools::ResetForTests();
    }

    std::string FileLog() const { return mFile.str(); }

    void ClearLog()
    {
        mConsole.str("");
        mFile.str("");
        mCompressed.str("");
    }

    // Number of log file lines that contain the text.
    int CountLines(const std::string& text) const
    {
        std::istringstream in(mFile.str());
        std::string line;
        int count = 0;
        while (std::getline(in, line))
            if (line.find(text) != std::string::npos)
                ++count;
        return count;
    }

    std::ostringstream mConsole;
    std::ostringstream mFile;
    std::ostringstream mCompressed;
    std::ostream* mSavedConsole = nullptr;
    std::ostream* mSavedFile = nullptr;
    std::ostream* mSavedCompressed = nullptr;
};

// The same with a real option list installed, so that test switches and
// options can be set.
class StringsOptionsTest : public StringsTest
{
protected:
    void SetUp() override
    {
        StringsTest::SetUp();
        mSaved = OrvOptionList::Peek();
        OrvOptionList::Set(&mList);
    }
    void TearDown() override
    {
        OrvOptionList::Set(mSaved);
        OrvSystemTools::ResetTestSwitchCache();
        StringsTest::TearDown();
    }

    OrvOptionListImpl mList;
    OrvOptionListItf* mSaved = nullptr;
};
