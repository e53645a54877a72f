#pragma once

#include <algorithm>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "base/strings/OrvError.h"
#include "base/system/OrvSystemTools.h"
#include "options/OrvOption.h"
#include "options/OrvOptionList.h"
#include "options/OrvOptionListImpl.h"
#include "qln/OrvQLNEntity.h"
#include "qln/OrvQLNEntityGrid.h"
#include "qln/OrvQLNFile.h"
#include "qln/OrvQLNMappingUtils.h"
#include "qln/OrvQLNMappingUtilsSpec.h"
#include "qln/OrvQLNRunModes.h"
#include "qln/OrvQLNTypeUtils.h"
#include "tests/common/ExpectAbort.h"
#include "tests/common/LogCapture.h"
#include "tests/common/TempDir.h"
#include "tests/support/OrvQLNTestState.h"

// Every process-wide state of the QLN model back to its start, a real option
// list installed and both logs captured at every level. The built-in types are
// registered unless a test reads a mapping configuration first.
class QlnTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        mLogs.emplace();
        OrvOptionList::Set(&mOptions);
        OrvSystemTools::ResetTestSwitchCache();
        OrvQLNTestState::ResetRunModes();
        OrvQLNRunModes::InstallOmitSpecialAttr(nullptr);
        ResetModel();
        OrvQLNTypeUtils::RegisterAllTypes();
        ClearLogs();
    }

    void TearDown() override
    {
        ResetModel();
        OrvQLNTestState::ResetRunModes();
        OrvQLNRunModes::InstallOmitSpecialAttr(nullptr);
        OrvOptionList::Set(nullptr);
        OrvSystemTools::ResetTestSwitchCache();
        mLogs.reset();
    }

    static void ResetModel()
    {
        OrvQLNTestState::ResetFile();
        OrvQLNFile::InstallDriverHooks(OrvQLNFile::DriverHooks());
        OrvQLNTestState::ResetFolderModes();
        OrvQLNTestState::ResetEntityGrid();
        OrvQLNTestState::ResetEntityRegistry();
        OrvQLNTestState::ResetTypeUtils();
        OrvQLNTestState::ResetMappingUtils();
        OrvQLNTestState::ResetMappingUtilsSpec();
    }

    // Reads the configuration into a fresh registry, as the driver does at start.
    void ReadMapping(const std::string& content)
    {
        const std::string path = mDir.Write("mapping.cfg", content);
        SetOption("QuorelMappingCfg", path);
        ResetModel();
        OrvQLNMappingUtils::ScanMappingFile();
        OrvQLNTypeUtils::RegisterAllTypes();
    }

    void SetOption(const std::string& name, const std::string& value)
    {
        OrvOption* option = mOptions.GetOption(name);
        ASSERT_NE(option, nullptr) << name;
        option->SetValue(value);
        OrvSystemTools::ResetTestSwitchCache();
    }
    void SetTestSwitch(const std::string& words) { SetOption("QuorelGenericTestSwitch", words); }

    void ClearLogs() { mLogs->Clear(); }
    std::string Log() const { return mLogs->All(); }
    bool Logged(const std::string& text) const { return Log().find(text) != std::string::npos; }
    // How often a line was written; a line that goes to both logs counts once.
    size_t CountLogged(const std::string& text) const
    {
        return std::max(Count(mLogs->Console(), text), Count(mLogs->File(), text));
    }
    static size_t Count(const std::string& log, const std::string& text)
    {
        size_t count = 0;
        for (size_t at = log.find(text); at != std::string::npos; at = log.find(text, at + 1))
            ++count;
        return count;
    }

    OrvOptionListImpl mOptions;
    TempDir mDir;

private:
    std::optional<LogCapture> mLogs;
};
