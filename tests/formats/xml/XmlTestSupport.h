#pragma once

#include <memory>
#include <optional>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "base/log/OrvProcessStatus.h"
#include "formats/xml/OrvXMLAttributeMatchDef.h"
#include "formats/xml/OrvXMLReaderGeneric.h"
#include "tests/common/HookOptions.h"
#include "tests/common/LogCapture.h"
#include "tests/common/TempDir.h"
#include "tests/support/OrvXMLTestState.h"

// The XML layer's tests: captured logs, a fresh process status, test
// switches and a temporary folder for the files read.
class XmlTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        mLogs.emplace();
        mSwitches.emplace();
        OrvProcessStatus::GetInstance()->Reset();
        OrvXMLTestState::ResetXMLReaderGeneric();
        OrvXMLTestState::ResetXMLAttributeMatchDef();
    }
    void TearDown() override
    {
        mSwitches.reset();
        mLogs.reset();
        OrvProcessStatus::GetInstance()->Reset();
        OrvXMLTestState::ResetXMLReaderGeneric();
        OrvXMLTestState::ResetXMLAttributeMatchDef();
    }

    // The file log without the time lines that the log puts in now and then.
    std::string Log() const
    {
        std::istringstream in(mLogs->File());
        std::string kept;
        for (std::string line; std::getline(in, line);)
            if (line.rfind("@@           (current time = ", 0) != 0)
                kept += line + "\n";
        return kept;
    }
    void ClearLog() { mLogs->Clear(); }
    bool LogHas(const std::string& text) const { return Log().find(text) != std::string::npos; }
    void SetTestSwitch(const std::string& words) { mSwitches->Set("QuorelGenericTestSwitch", words); }

    // A generic reader that has parsed the text as the file name.
    std::unique_ptr<OrvXMLReaderGeneric> Read(const std::string& text, const std::string& name = "doc.xml",
                                              int* result = nullptr)
    {
        auto reader = std::make_unique<OrvXMLReaderGeneric>();
        const int parsed = reader->ParseFile(mDir.Write(name, text));
        if (result != nullptr)
            *result = parsed;
        return reader;
    }

    TempDir mDir;
    std::optional<LogCapture> mLogs;
    std::optional<HookOptions> mSwitches;
};
