#pragma once

#include <stdlib.h>

#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/strings/OrvError.h"
#include "base/log/OrvMeasuredTaskMgr.h"
#include "base/log/OrvProcessorInfo.h"
#include "base/log/OrvQuorel.h"
#include "base/system/OrvSystemTools.h"
#include "asm/AsmStruct.h"
#include "nxtools/OrvNXSingleton.h"
#include "main/OrvInstallHooks.h"
#include "tests/support/ORVNXTesting.h"
#include "options/OrvOpt.h"
#include "options/OrvOption.h"
#include "options/OrvOptionList.h"
#include "options/OrvOptionListImpl.h"
#include "options/OrvRunInputs.h"
#include "run/OrvRunState.h"
#include "run/OrvSubAssManager.h"
#include "tests/common/LogCapture.h"
#include "tests/common/ScopedEnv.h"
#include "tests/common/TempDir.h"
#include "tests/support/OrvMainTestState.h"
#include "tests/support/OrvNXToolsTestState.h"
#include "tests/support/OrvOptionsTestState.h"
#include "tests/support/OrvLogTestState.h"
#include "tests/support/OrvAsmTestState.h"
#include "tests/support/OrvRunTestState.h"

// A fresh option list, driver object and NX stand-in per test; the options
// are given as command-line words.
class DriverTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ResetAll();
        OrvOptionList::Set(&mList);
    }
    void TearDown() override
    {
        OrvOptionList::Set(nullptr);
        ResetAll();
    }
    static void ResetAll()
    {
        ORVNXTesting_ResetAll();
        OrvLogTestState::ResetMeasuredTaskMgr();
        OrvNXToolsTestState::ResetSingleton();
        OrvRunTestState::ResetSubAssManager();
        OrvSystemTools::ResetTestSwitchCache();
        // The options are evaluated once per driver: a driver left evaluated
        // skips the next test's evaluation and keeps its customer mode.
        OrvRunTestState::ResetRunState();
        OrvMainTestState::ResetDriver();
        OrvOptionsTestState::ResetRunInputs();
    }

    void Given(const std::vector<std::string>& words)
    {
        for (const std::string& word : words)
            mList.ProcessWord(word.c_str(), 0);
        OrvSystemTools::ResetTestSwitchCache();
        StoreRunInputs();
    }
    // What the driver's evaluation stores of the options given, for the tests
    // that run a later step alone; an evaluation stores its own.
    static void StoreRunInputs()
    {
        if (OrvRunInputs::IsSettled())
            return;
        OrvRunInputs::Value& inputs = OrvRunInputs::Edit();
        inputs.inFile = OrvOpt::InFile();
        inputs.outFile = OrvOpt::OutFile();
        inputs.subProcLevel = OrvOpt::QuorelSubProcLevel();
        inputs.subProcMode = OrvOpt::IsSet(OrvOptId::QuorelSubProcMode)
                                 ? OrvOpt::Int(OrvOptId::QuorelSubProcMode, OrvRunInputs::kMainSubProcMode)
                                 : OrvRunInputs::kMainSubProcMode;
    }
    std::string MakeFile(const std::string& name, const std::string& content = "x\n")
    {
        const std::string path = mDir.Path() + "/" + name;
        std::ofstream(path) << content;
        return path;
    }
    std::string Value(const std::string& name) { return mList.GetOption(name)->GetValue(); }
    static std::string Product() { return OrvProcessorInfo::GetInstance()->GetProductName(0); }
    std::string Log() const { return mLog.All(); }
    bool Logged(const std::string& text) const { return Log().find(text) != std::string::npos; }

    // The hooks as at the program's start, under the log capture's own.
    struct ProgramHooks
    {
        ProgramHooks() { OrvInstallHooks(); }
        ~ProgramHooks()
        {
            OrvHooks::Installed() = mSaved;
            OrvAsmTestState::ResetStructServices();
        }
        OrvHooks::Table mSaved = OrvHooks::Installed();
    };

    ProgramHooks mHooks;
    LogCapture mLog;
    TempDir mDir;
    OrvOptionListImpl mList;
};
