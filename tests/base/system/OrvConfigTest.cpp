/*
 * Checks how the configuration singleton merges an INI file with the environment, and what it
 * exports back. The first GetInstance call after a reset does the loading, so a test has to put
 * its variables in place before that call. A second load within one test needs ResetConfig in
 * between.
 */
#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

#include "base/strings/OrvError.h"
#include "base/system/OrvConfig.h"
#include "tests/common/ScopedEnv.h"
#include "tests/common/TempDir.h"
#include "tests/support/OrvSystemTestState.h"

namespace
{

// Every variable that the loader reads, unset unless a test sets it.
class OrvConfigTest : public ::testing::Test
{
protected:
    // The instance is process-wide, so values loaded by one test would otherwise still be there
    // for the next.
    void SetUp() override { OrvSystemTestState::ResetConfig(); }
    void TearDown() override { OrvSystemTestState::ResetConfig(); }

    ScopedEnv mConfigFile{"ORV_CONFIG_FILE", nullptr};
    ScopedEnv mLogName{"LOGNAME", nullptr};
    ScopedEnv mToolkitDir{"ORV_TOOLKIT_DIR", nullptr};
    ScopedEnv mPavixDir{"PAVIX_TOOLKIT_DIR", nullptr};
    ScopedEnv mHome{"HOME", nullptr};
    TempDir mDir;
};

} // namespace

TEST_F(OrvConfigTest, IniFileLines)
{
    // Name and equals sign take 8 characters, so the lines are exactly 511 and 512 long. The first
    // loads with its 503-character value. The second is dropped, yet AFTER behind it still loads,
    // so reading resumes at the next line.
    std::string line511 = "LONG511=" + std::string(511 - 8, 'a');
    std::string line512 = "LONG512=" + std::string(512 - 8, 'b');
    // Blanks around a name go, but a leading tab stays part of it. The first equals sign splits
    // the line, so EQ gives a=b. The later, empty KEEP does not displace the first one.
    std::string ini = "[section]\n"
                      "  NAME  =  \"quoted value\"  \r\n"
                      "EQ=a=b\n"
                      "\tTAB=1\n"
                      "KEEP=first\n"
                      "KEEP=\"\"\n"
                      "EMPTY=\n"
                      "# comment = counts\n" +
                      line511 + "\n" + line512 + "\nAFTER=long\n" +
                      "ORV_executable=lower\n"
                      "LAST=no line end";
    ScopedEnv file("ORV_CONFIG_FILE", mDir.Write("orv.ini", ini).c_str());
    OrvConfig& config = OrvConfig::GetInstance();
    struct Case
    {
        const char* name;
        std::string value;
    } cases[] = {
        {"NAME", "quoted value"},
        {"EQ", "a=b"},
        {"\tTAB", "1"},
        {"TAB", ""},
        {"KEEP", "first"},
        {"EMPTY", ""},
        {"# comment", "counts"},
        {"LONG511", std::string(503, 'a')},
        {"LONG512", ""},
        {"AFTER", "long"},
        {"ORV_executable", "lower"},
        {"ORV_EXECUTABLE", ""},
        {"LAST", "no line end"},
        {"[section]", ""},
    };
    // GetValue gives an empty string for an unknown name too, so EMPTY and [section] look alike
    // here.
    for (const Case& c : cases)
        EXPECT_EQ(config.GetValue(c.name), c.value) << c.name;
}

TEST_F(OrvConfigTest, EnvironmentOverridesFileForBuiltInNames)
{
    // LOGNAME is set in both places and the environment wins. The fixture unsets HOME, so the
    // file's value stands. OWN is no built-in name, so its environment value is ignored.
    ScopedEnv file(
        "ORV_CONFIG_FILE",
        mDir.Write("orv.ini", "LOGNAME=fromfile\nHOME=/file/home\nORV_TOOLKIT_DIR=/file/tk\nOWN=file\n").c_str());
    ScopedEnv logName("LOGNAME", "fromenv");
    ScopedEnv toolkit("ORV_TOOLKIT_DIR", "/env/ignored"); // its alternative name is the one read
    ScopedEnv own("OWN", "env");
    OrvConfig& config = OrvConfig::GetInstance();
    EXPECT_EQ(config.GetValue("LOGNAME"), "fromenv");
    EXPECT_EQ(config.GetValue("HOME"), "/file/home");
    EXPECT_EQ(config.GetValue("ORV_TOOLKIT_DIR"), "/file/tk");
    EXPECT_EQ(config.GetValue("OWN"), "file");
    EXPECT_STREQ(getenv("ORV_TOOLKIT_DIR"), "/file/tk"); // exported

    // Add replaces even a value that came from the environment, and strips one enclosing pair of
    // quotes. A lone quote is no pair and stays.
    config.Add("LOGNAME", "\"added\"");
    EXPECT_EQ(config.GetValue("LOGNAME"), "added");
    config.Add("ONE", "\"");
    EXPECT_EQ(config.GetValue("ONE"), "\"");
    config.Add("TWO", "\"\"");
    EXPECT_EQ(config.GetValue("TWO"), "");
    EXPECT_EQ(config.GetValue("UNDEFINED"), "");
}

TEST_F(OrvConfigTest, AlternativeNameAndExportOfEmptyValue)
{
    {
        ScopedEnv pavix("PAVIX_TOOLKIT_DIR", "/pavix");
        OrvConfig& config = OrvConfig::GetInstance();
        EXPECT_EQ(config.GetValue("ORV_TOOLKIT_DIR"), "/pavix");
        EXPECT_STREQ(getenv("ORV_TOOLKIT_DIR"), "/pavix");
    }
    // Without this reset the next call would return the instance that still holds /pavix.
    OrvSystemTestState::ResetConfig();
    ScopedEnv toolkit("ORV_TOOLKIT_DIR", "/set/before");
    OrvConfig::GetInstance();
    EXPECT_EQ(getenv("ORV_TOOLKIT_DIR"), nullptr); // empty value: removed
}

// A folder opens as a stream that reads nothing; taken for an empty file, it
// would let the run go on without the settings the file was to give.
TEST_F(OrvConfigTest, UnreadableFileStopsTheFirstCallOnly)
{
    for (const std::string& path : {mDir.Path() + "/missing.ini", mDir.Path()})
    {
        OrvSystemTestState::ResetConfig();
        ScopedEnv file("ORV_CONFIG_FILE", path.c_str());
        try
        {
            OrvConfig::GetInstance();
            ADD_FAILURE() << "no error for " << path;
        }
        catch (const OrvError& error)
        {
            EXPECT_EQ(error.GetMessage(), "Could not read INI file [" + path + "].");
        }
        // The error is thrown once; the next call returns an instance with empty values.
        EXPECT_EQ(OrvConfig::GetInstance().GetValue("LOGNAME"), "");
    }
}
