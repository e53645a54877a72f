// The program's entry as a whole: what its start-up and its top-level handler
// leave behind.
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/log/OrvProcessStatus.h"
#include "main/OrvMain.h"
#include "tests/common/TempDir.h"
#include "tests/main/DriverTestSupport.h"

namespace
{

class OrvMainTest : public DriverTest
{
protected:
    void SetUp() override
    {
        DriverTest::SetUp();
        OrvProcessStatus::GetInstance()->Reset();
    }
    void TearDown() override
    {
        OrvProcessStatus::GetInstance()->Reset();
        DriverTest::TearDown();
    }
    int Run(std::vector<std::string> words)
    {
        words.insert(words.begin(), "ORVNXMain");
        std::vector<char*> argv;
        for (std::string& word : words)
            argv.push_back(word.data());
        argv.push_back(nullptr);
        return OrvMain(static_cast<int>(words.size()), argv.data());
    }
};

TEST_F(OrvMainTest, StartUpRaisesTheEscalationThresholdsAndAnErrorRaisesFatalStatus)
{
    const std::string input = MakeFile("top.qln");
    // A refused option value ends the run through the top-level handler.
    // Refused before its working folder is known, the run writes its error
    // file where it is told: into this test's folder, not the one the test
    // runs in.
    const std::string errorFile = mDir.Path() + "/DravonelError.txt";
    const int code = Run({"-InFile=" + input, "-OutFormat=NX", "-LogFile=" + mDir.Path() + "/run.log",
                          "-QuorelErrorFile=" + errorFile, "-QuorelPatchQlnFile=Maybe"});
    EXPECT_EQ(code, 204);
    EXPECT_TRUE(std::filesystem::exists(errorFile));
    OrvProcessStatus* status = OrvProcessStatus::GetInstance();
    // "Fatal error during processing"; message 21's lighter status does not replace it.
    EXPECT_EQ(status->GetCurrent(), 1);
    EXPECT_EQ(status->FindEntry(5)->mThreshold, 100);
    EXPECT_EQ(status->FindEntry(6)->mThreshold, 100);
}

} // namespace
