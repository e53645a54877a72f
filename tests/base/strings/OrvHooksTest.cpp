/*
 * Exercises the hook layer in two states: with an empty table, where calls fall back to stderr,
 * exceptions and option defaults, and with a table filled by the test, where the same calls reach
 * the installed functions. The table, the base settings and the cached test switch are
 * process-wide state, so the fixture saves or resets them around each test. A test fills the table
 * through the reference that Installed() returns, and only then makes its calls.
 */
#include <gtest/gtest.h>

#include <string>

#include "base/strings/OrvBaseSettings.h"
#include "base/strings/OrvError.h"
#include "base/strings/OrvHooks.h"
#include "tests/support/OrvStringsTestState.h"

namespace
{

// The table as a layer finds it when nothing above has filled it.
class OrvHooksTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Copies the table before the reset; the reverse order would save an empty table and lose
        // the functions installed before the test.
        mSaved = OrvHooks::Installed();
        OrvStringsTestState::ResetHooks();
    }
    void TearDown() override
    {
        OrvHooks::Installed() = mSaved;
        OrvBaseSettings::Set(OrvBaseSettings());
        // The switch words are cached, so without this the next test could still see the words set
        // here.
        OrvHooks::ResetTestSwitchCache();
    }

    OrvHooks::Table mSaved;
};

TEST_F(OrvHooksTest, UnfilledTheLayerStillWorks)
{
    testing::internal::CaptureStderr();
    OrvHooks::PrintSevereWarning("lost disk", "detail");
    OrvHooks::DebugOutput("Ctx", "hidden");
    // The abort surfaces as an exception, and its text still goes to stderr, which is checked
    // below.
    EXPECT_THROW(OrvHooks::AbortWithCode(213, "stop"), OrvError);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("lost disk\ndetail\n"), std::string::npos) << err;
    EXPECT_EQ(err.find("hidden"), std::string::npos);
    EXPECT_NE(err.find("stop"), std::string::npos);

    // Options read their option-table default and count as unset.
    EXPECT_EQ(OrvHooks::OptionText("QuorelVerbosity"), "Warning");
    // The name is found with or without its Quorel prefix.
    EXPECT_EQ(OrvHooks::OptionText("Verbosity"), "Warning");
    // The table default 100 wins over the fallback -1 given by the caller.
    EXPECT_EQ(OrvHooks::OptionInt("QuorelSubProcMTRangeMax", -1), 100);
    EXPECT_FALSE(OrvHooks::OptionBool("KeepBatchConversionTmpDir"));
    EXPECT_FALSE(OrvHooks::OptionIsSet("QuorelVerbosity"));
    EXPECT_FALSE(OrvHooks::SetOption("QuorelVerbosity", "Info"));
    EXPECT_EQ(OrvHooks::OptionText("QuorelNoSuchOption"), "");
    // The default test switch ">void<" switches nothing on.
    EXPECT_FALSE(OrvHooks::TestSwitchIsSetTo("KeepEverything"));

    // An empty directory stays empty: no slash is added, unlike "/w" in the next test.
    EXPECT_EQ(OrvHooks::GetWorkingDir(1), "");
    EXPECT_EQ(OrvHooks::GetCustMode(), 0);
    EXPECT_TRUE(OrvHooks::ToleratedFiles().empty());
    EXPECT_FALSE(OrvHooks::RunAfterLineAction("SAVEALL"));
}

TEST_F(OrvHooksTest, CallsGoThroughTheFilledTable)
{
    std::string seen;
    OrvHooks::Table& table = OrvHooks::Installed();
    // Records each output as type:force:text| so that one string also proves the order of the
    // calls.
    table.output = [&seen](const std::string& text, const std::string&, int type, int, int, int force, int)
    { seen += std::to_string(type) + ":" + std::to_string(force) + ":" + text + "|"; };
    table.optionText = [](const std::string&) { return std::string("7"); };
    table.workingDir = [] { return std::string("/w"); };
    table.afterLineActions["SAVEALL"] = [&seen] { seen += "saved|"; };

    OrvHooks::PrintInfoForced("info");
    OrvHooks::Line(ORV_OUT_WARNING, "warn");
    OrvHooks::DebugOutput("Ctx", "dbg");
    EXPECT_TRUE(OrvHooks::RunAfterLineAction("SAVEALL"));
    // Only the forced info has force 1. The debug text starts after 45 characters: "[Ctx] " has 6,
    // and 39 blanks follow.
    EXPECT_EQ(seen, "3:1:info|2:0:warn|4:0:" + std::string("[Ctx] ") + std::string(39, ' ') + "dbg|saved|");
    EXPECT_EQ(OrvHooks::OptionInt("QuorelSubProcLevel"), 7);
    EXPECT_EQ(OrvHooks::GetWorkingDir(1), "/w/");
}

// The switch words come from the base settings, read at the first question
// after a reset.
TEST_F(OrvHooksTest, TestSwitchIsReadFromTheSettingsAfterAReset)
{
    // This first question fills the cache, which is why the new settings stay unseen until the
    // reset.
    EXPECT_FALSE(OrvHooks::TestSwitchIsSetTo("DoTaskLogging"));
    OrvBaseSettings settings;
    settings.testSwitch = "DoTaskLogging";
    OrvBaseSettings::Set(settings);
    EXPECT_FALSE(OrvHooks::TestSwitchIsSetTo("DoTaskLogging"));
    OrvHooks::ResetTestSwitchCache();
    EXPECT_TRUE(OrvHooks::TestSwitchIsSetTo("DoTaskLogging"));
}

} // namespace
