#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "LogTestFixture.h"
#include "base/log/OrvInfluencingParameter.h"
#include "base/log/OrvMeasuredTaskMgr.h"
#include "base/log/OrvTachometer.h"
#include "tests/support/OrvLogTestState.h"

namespace fs = std::filesystem;

// Measuring on, a progress-meter file in a fresh directory, and a clock
// that moves only when the test moves it.
class TaskTest : public LogTest
{
protected:
    void SetUp() override
    {
        LogTest::SetUp();
        OrvLogTestState::ResetMeasuredTaskMgr();
        OrvLogTestState::ResetTachometer();
        mTachometer = TempDir() + "/tachometer.txt";
        mOptions->Set("QuorelDoMeasureTasks", "1");
        mOptions->Set("QuorelWriteTachometerFile", mTachometer);
        mOptions->Set("QuorelWriteTachometerDelta", "0");
        Mgr()->Initialize();
    }
    void TearDown() override
    {
        OrvLogTestState::ResetMeasuredTaskMgr();
        OrvLogTestState::ResetTachometer();
        LogTest::TearDown();
    }

    static OrvMeasuredTaskMgr* Mgr() { return OrvMeasuredTaskMgr::GetInstance(); }

    void MakeFile(const std::string& path, uintmax_t size)
    {
        std::ofstream(path).close();
        fs::resize_file(path, size);
    }

    // A parameter of whole seconds: FILECOUNT over 100 items with that factor.
    static OrvInfluencingParameter* Seconds(int seconds)
    {
        auto* parameter = new OrvInfluencingParameter("t", "FILECOUNT", ORV_INFLUPARAM_FILECOUNT, 0);
        for (int i = 0; i < 100; ++i)
            parameter->AddItem("item");
        parameter->SetFactor(seconds);
        return parameter;
    }

    std::string mTachometer;
};
