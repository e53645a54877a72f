#pragma once

#include <gtest/gtest.h>

#include <optional>
#include <sstream>
#include <string>

#include "base/strings/OrvStringTools.h"
#include "tests/common/HookCapture.h"
#include "tests/common/HookOptions.h"
#include "tests/support/OrvStringsTestState.h"

// Captures the typed lines and log-file text that the string tools send
// through OrvHooks, with every message type let through, and resets the
// process-wide state of the string tools.
class StringsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        OrvStringsTestState::ResetStringTools();
        mCapture.emplace();
        mOptions.emplace();
    }

    void TearDown() override
    {
        mOptions.reset();
        mCapture.reset();
        OrvStringsTestState::ResetStringTools();
    }

    std::string FileLog() const { return mCapture->Log(); }

    void ClearLog() { mCapture->Clear(); }

    // Number of log lines that contain the text.
    int CountLines(const std::string& text) const
    {
        std::istringstream in(FileLog());
        std::string line;
        int count = 0;
        while (std::getline(in, line))
            if (line.find(text) != std::string::npos)
                ++count;
        return count;
    }

    std::optional<HookCapture> mCapture;
    std::optional<HookOptions> mOptions;
};

// The same for tests that set options and test switches.
class StringsOptionsTest : public StringsTest
{
protected:
    void SetOption(const std::string& name, const std::string& value) { mOptions->Set(name, value); }
};
