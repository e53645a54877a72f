#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "base/log/OrvLog.h"
#include "base/log/OrvQuorel.h"
#include "base/system/OrvSystemTools.h"
#include "base/system/OrvTmpDir.h"
#include "base/system/OrvTmpFile.h"
#include "base/system/OrvZipFileMgr.h"
#include "base/system/OrvZipTools.h"
#include "options/OrvOption.h"
#include "options/OrvOptionList.h"
#include "options/OrvOptionListImpl.h"

// A fresh option list, fresh process-wide state, a scratch folder, and the file
// log captured in a string, for the tests of the system services.
class OrvSysTestEnv : public ::testing::Test
{
protected:
    void SetUp() override
    {
        OrvOptionList::Set(&mOptions);
        OrvQuorel::Reset();
        OrvSystemTools::ResetForTests();
        OrvTmpDir::ResetForTests();
        OrvTmpFile::ResetForTests();
        OrvZipTools::ResetForTests();
        OrvZipFileMgr::DeleteInstance();
        char pattern[] = "/tmp/orv_sys_test_XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        mDir = pattern;
        OrvQuorel::SetWorkingDir(mDir);
        mOldFileStream = smpFileLog->GetStream();
        mOldFileVerbosity = smpFileLog->GetVerbosity();
        smpFileLog->SetStream(&mFileLog);
        smpFileLog->SetVerbosity(9);
    }

    void TearDown() override
    {
        smpFileLog->SetStream(mOldFileStream);
        smpFileLog->SetVerbosity(mOldFileVerbosity);
        OrvZipFileMgr::DeleteInstance();
        OrvQuorel::SetWorkingDir("");
        OrvQuorel::Reset();
        OrvOptionList::Set(nullptr);
        OrvSystemTools::ResetForTests();
        std::error_code ec;
        std::filesystem::remove_all(mDir, ec);
    }

    void SetOption(const std::string& name, const std::string& value)
    {
        ASSERT_TRUE(mOptions.GetOption(name)->SetValue(value)) << name;
        OrvSystemTools::ResetTestSwitchCache();
    }

    void WriteFile(const std::string& path, const std::string& text)
    {
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        std::ofstream(path) << text;
    }

    std::string ReadFile(const std::string& path)
    {
        std::ifstream in(path);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    bool HasSevereWarning(const std::string& part)
    {
        for (const auto& [key, record] : OrvQuorel::GetSevereWarnings())
            if ((record.mText + " " + record.mDetail).find(part) != std::string::npos)
                return true;
        return false;
    }

    OrvOptionListImpl mOptions;
    std::string mDir;
    std::ostringstream mFileLog;
    std::ostream* mOldFileStream = nullptr;
    int mOldFileVerbosity = 1;
};
