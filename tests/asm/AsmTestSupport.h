#pragma once

#include <optional>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "asm/AsmLink.h"
#include "asm/AsmNode.h"
#include "asm/AsmNodeSerialize.h"
#include "asm/AsmStruct.h"
#include "asm/AsmStructUtils.h"
#include "base/strings/OrvError.h"
#include "base/log/OrvLog.h"
#include "base/log/OrvLogContext.h"
#include "base/log/OrvQuorel.h"
#include "base/system/OrvSystemTools.h"
#include "qln/OrvQLNRunModes.h"
#include "nxwrapper/ORVNXSysUtils.h"
#include "options/OrvOpt.h"
#include "options/OrvOption.h"
#include "options/OrvOptionList.h"
#include "options/OrvOptionListImpl.h"
#include "options/OrvRunInputs.h"
#include "qln/OrvQLNEntity.h"
#include "qln/OrvQLNTypeUtils.h"
#include "tests/common/ExpectAbort.h"
#include "tests/common/LogCapture.h"
#include "tests/common/RunStateHooks.h"
#include "tests/support/OrvOptionsTestState.h"
#include "tests/support/OrvQLNTestState.h"
#include "tests/support/OrvAsmTestState.h"

// Every process-wide state of the structure model back to its start, a real
// option list installed and both logs captured at every level.
class AsmTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        mLogs.emplace();
        OrvOptionList::Set(&mOptions);
        TestRunState::Reset();
        OrvOptionsTestState::ResetRunInputs();
        OrvAsmTestState::ResetStruct(g_MasterAsmStruct);
        OrvAsmTestState::ResetNodeSerials();
        OrvAsmTestState::ResetLinkIds();
        OrvAsmTestState::ResetStructUtils();
        AsmNodeSerialize::ResetReadNodes();
        OrvQLNTestState::ResetEntityRegistry();
        OrvQLNTestState::ResetTypeUtils();
        OrvQLNTypeUtils::RegisterAllTypes();
        OrvQLNTestState::ResetRunModes();
        OrvSystemTools::ResetTestSwitchCache();
        ClearLogs();
    }

    void TearDown() override
    {
        OrvAsmTestState::ResetStruct(g_MasterAsmStruct);
        AsmNodeSerialize::ResetReadNodes();
        OrvAsmTestState::ResetStructUtils();
        OrvOptionList::Set(nullptr);
        OrvOptionsTestState::ResetRunInputs();
        OrvSystemTools::ResetTestSwitchCache();
        // The driver's option evaluation points the wrapper's log at the
        // captured file log; it must not outlive the capture.
        ORVNXSysUtils_SetLogStream(nullptr, nullptr, nullptr);
        mLogs.reset();
    }

    void SetOption(const std::string& name, const std::string& value)
    {
        OrvOption* option = mOptions.GetOption(name);
        ASSERT_NE(option, nullptr) << name;
        option->SetValue(value);
        OrvSystemTools::ResetTestSwitchCache();
        StoreRunInput(name);
    }
    // What the driver's evaluation stores of these options, the tests find
    // in the run's inputs.
    static void StoreRunInput(const std::string& name)
    {
        OrvRunInputs::Value& inputs = OrvRunInputs::Edit();
        if (name == "InFile")
            inputs.inFile = OrvOpt::InFile();
        else if (name == "OutFile")
            inputs.outFile = OrvOpt::OutFile();
        else if (name == "QuorelSubProcLevel")
            inputs.subProcLevel = OrvOpt::QuorelSubProcLevel();
        else if (name == "QuorelSubProcMode")
            inputs.subProcMode = OrvOpt::Int(OrvOptId::QuorelSubProcMode, OrvRunInputs::kMainSubProcMode);
    }
    void SetTestSwitch(const std::string& words) { SetOption("QuorelGenericTestSwitch", words); }
    // Appends a node to the master structure, with a part number when one is given.
    AsmNode* Append(AsmNode* node, const std::string& partNumber = "")
    {
        g_MasterAsmStruct.AppendNode(node);
        if (!partNumber.empty())
            node->SetProductIdentifier(partNumber);
        return node;
    }

    void ClearLogs() { mLogs->Clear(); }
    std::string Log() const { return mLogs->All(); }
    std::string FileLog() const { return mLogs->File(); }
    std::string ConsoleLog() const { return mLogs->Console(); }

    OrvOptionListImpl mOptions;

private:
    std::optional<LogCapture> mLogs;
};
