// Judging NX's save status: only the saved part itself makes its save fail.

#include <gtest/gtest.h>

#include <string>

#include "NxWrapperTestSupport.h"
#include "nxsim/NXOpen.h"
#include "nxwrapper/ORVNXObjectManager.h"
#include "nxwrapper/ORVNXPart.h"
#include "nxwrapper/ORVNXPartSaveStatus.h"
#include "nxwrapper/ORVNXSysUtils.h"
#include "tests/support/ORVNXTestState.h"

namespace
{

// Checks how a status that lists unsaved parts is judged and printed. The test opens two parts,
// enters one of them and a null part into an NXOpen::PartSaveStatus, and asks the wrapper around
// it whether the save of a given part failed. The wrapper is built once on the address of that
// status, so an entry added later shows up in its next print. Results are read as return values
// and as counted log lines, so the log is cleared before each print.
class ORVNXPartSaveStatusTest : public nxwrappertest::WrapperTest
{
protected:
    void SetUp() override
    {
        WrapperTest::SetUp();
        ORVNXTestState::ResetPart();
        ORVNXSysUtils_SetLogLevel(5);
    }
    void TearDown() override
    {
        ORVNXObjectManager::Cleanup();
        ORVNXTestState::ResetPart();
        WrapperTest::TearDown();
    }
    // Counts lines, not hits: a line that holds the text twice counts once.
    int CountLines(const std::string& text)
    {
        int n = 0;
        for (const std::string& line : Lines())
            if (line.find(text) != std::string::npos)
                ++n;
        return n;
    }
    static ORVNXPart* Open(const std::string& path)
    {
        return ORVNXPart::Open(path.c_str(), nullptr, 0, 0, static_cast<ORV_CLASSIFY_VALIDATE_MODE>(1), nullptr,
                               ORV_NXPART_TYPE_UNDEFINED);
    }
    nxwrappertest::TempDir dir_;
};

TEST_F(ORVNXPartSaveStatusTest, OnlyTheSavedPartCountsAndAllAreListed)
{
    nxwrappertest::WritePart(dir_ / "a.prt");
    nxwrappertest::WritePart(dir_ / "b.prt");
    ORVNXPart* a = Open(dir_ / "a.prt");
    ORVNXPart* b = Open(dir_ / "b.prt");
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    NXOpen::PartSaveStatus nxStatus;
    nxStatus.Add(static_cast<NXOpen::BasePart*>(b->GetHandle(0)), 900004);
    ORVNXPartSaveStatus status(&nxStatus);
    // The only entry belongs to b, so the same status gives 0 for a and 1 for b.
    EXPECT_EQ(status.TestSaveFailure(a), 0);
    EXPECT_EQ(status.TestSaveFailure(b), 1);
    EXPECT_EQ(CountLines("Failure saving >" + (dir_ / "b.prt") + "<. "), 1);

    nxStatus.Add(nullptr, 900004);
    ClearLog();
    status.Print(0);
    EXPECT_EQ(CountLines("# of unsaved parts = >2<"), 1);
    EXPECT_EQ(CountLines("PartName     = >"), 2);
    EXPECT_EQ(CountLines("StatusCode   = >900004<"), 2);
    EXPECT_EQ(CountLines("StatusString = >"), 2);
    EXPECT_EQ(CountLines("PartName     = ><unknown file name><"), 1);
    EXPECT_EQ(CountLines("Cannot dump NULL part name"), 1);

    ORVNXPartSaveStatus none(nullptr);
    EXPECT_EQ(none.TestSaveFailure(a), 0);
    ClearLog();
    none.Print(0);
    EXPECT_EQ(CountLines("Cannot dump NULL part save status"), 1);
}

} // namespace
