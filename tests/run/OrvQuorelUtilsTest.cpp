/*
 * Exercises the label hook, the stack trace dump and the task-list logging of the run utilities
 * against a real option list. The fixture installs its own list as the process-wide one; the tests
 * then read the effects from that list and from the captured file log. The installed list pointer
 * and the cached test switches outlive a test, so tear-down restores the one and resets the other.
 */
#include <gtest/gtest.h>

#include <string>

#include <optional>
#include <sstream>

#include "base/strings/OrvStringTools.h"
#include "base/system/OrvSystemTools.h"
#include "options/OrvOption.h"
#include "options/OrvOptionList.h"
#include "options/OrvOptionListImpl.h"
#include "run/OrvQuorelUtils.h"
#include "tests/common/LogCapture.h"

// A real option list and both logs captured.
class OptionHookTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Must run before Set: once mList is installed, the previous list could no longer be asked
        // for and TearDown would have nothing to put back.
        mSaved = OrvOptionList::Peek();
        OrvOptionList::Set(&mList);
        mLog.emplace();
    }
    void TearDown() override
    {
        mLog.reset();
        // mList dies with the fixture, after TearDown, so the process-wide pointer has to leave it
        // here.
        OrvOptionList::Set(mSaved);
        OrvSystemTools::ResetTestSwitchCache();
    }

    std::string Value(const std::string& name) { return mList.GetOption(name)->GetValue(); }
    std::string FileLog() const { return mLog->File(); }
    // Counts lines, not hits: a line holding the text twice counts once.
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
    void ClearLog() { mLog->Clear(); }

    OrvOptionListImpl mList;
    OrvOptionListItf* mSaved = nullptr;
    std::optional<LogCapture> mLog;
};

TEST_F(OptionHookTest, LabelWithoutOptionWords)
{
    EXPECT_EQ(OrvQuorelUtils::OptionHook("ABC"), "");
    EXPECT_EQ(OrvQuorelUtils::OptionHook(""), "");
    EXPECT_FALSE(OrvQuorelUtils::IsAtHome());
}

TEST_F(OptionHookTest, SwitchesOptionsAndReturnsTheFirstWord)
{
    // The earlier value is kept to prove that the hook changed it; otherwise the test would also
    // pass if NXEdit were the default.
    const std::string before = Value("QuorelRenameMethod");
    EXPECT_EQ(OrvQuorelUtils::OptionHook("  ABC   -QuorelRenameMethod=NXEdit"), "ABC");
    EXPECT_EQ(Value("QuorelRenameMethod"), "NXEdit");
    EXPECT_NE(before, "NXEdit");
    EXPECT_EQ(CountLines("@@ WARNING : OrvQuorelUtils::OptionHook: Switching option " +
                         OrvStringTools::FillUp(">-QuorelRenameMethod<", 35, false, ' ') + " to >NXEdit<"),
              1)
        << FileLog();

    ClearLog();
    // The first word is returned even when it is itself an option word, and its switch still takes
    // effect.
    EXPECT_EQ(OrvQuorelUtils::OptionHook("-QuorelRenameMethod=Smart ABC"), "-QuorelRenameMethod=Smart");
    EXPECT_EQ(Value("QuorelRenameMethod"), "Smart");

    ClearLog();
    // A word without a value and one with two equals signs are passed over without a warning.
    EXPECT_EQ(OrvQuorelUtils::OptionHook("X -QuorelRenameMethod -QuorelA=b=c"), "X");
    EXPECT_EQ(CountLines("@@ WARNING"), 0) << FileLog();

    EXPECT_EQ(OrvQuorelUtils::OptionHook("X -QuorelNoSuchOption=1"), "X");
    EXPECT_EQ(CountLines("OrvQuorelUtils::OptionHook: Option QuorelNoSuchOption does not exist, cannot switch to >1<"),
              1)
        << FileLog();
}

TEST_F(OptionHookTest, InputDataCannotSetTestSwitches)
{
    const std::string before = Value("QuorelGenericTestSwitch");
    EXPECT_EQ(OrvQuorelUtils::OptionHook("X -QuorelGenericTestSwitch=KeepEverything"), "X");
    EXPECT_EQ(Value("QuorelGenericTestSwitch"), before);
    EXPECT_EQ(CountLines("QuorelGenericTestSwitch"), 2) << FileLog();
}

TEST_F(OptionHookTest, StackTraceAndTaskListGoToTheLog)
{
    OrvQuorelUtils::DumpStackTrace();
    EXPECT_EQ(CountLines("@@ INFO    : " + std::string(52, '-')), 2) << FileLog();

    // Without its switch the task logging does nothing.
    ClearLog();
    OrvQuorelUtils::LogTaskList(0);
    EXPECT_EQ(FileLog(), "");

    mList.GetOption("QuorelGenericTestSwitch")->SetValue("DoTaskLogging");
    // Switches are cached, so a changed option value only counts after this reset.
    OrvSystemTools::ResetTestSwitchCache();
    OrvQuorelUtils::LogTaskList(0);
    EXPECT_EQ(CountLines("@@ INFO    : [ALL RUNNING PROCESSES]:"), 1) << FileLog();
    // The own process is marked in the list (and again in the summary of
    // the processes of the program's name, where ps does not cut it short).
    EXPECT_GE(CountLines("<--- this is me"), 1) << FileLog();
    mList.GetOption("QuorelGenericTestSwitch")->SetValue("");
    OrvSystemTools::ResetTestSwitchCache();
}
