/*
 * Checks what the environment helpers write to the log and how they treat the process around them.
 * Variables are set with setenv, the helper runs, and the text caught in the fixture's log is
 * searched or compared line by line. Environment and locale belong to the whole process, so the
 * tests unset what they set and the locale must end as it began.
 */
#include "nxwrapper/ORVNXSysUtilsEnv.h"

#include <clocale>
#include <cstdlib>

#include "NxWrapperTestSupport.h"

namespace
{

using nxwrappertest::WrapperTest;
class ORVNXSysUtilsEnvTest : public WrapperTest
{
};

TEST_F(ORVNXSysUtilsEnvTest, EnvironmentDumpsMaskSecrets)
{
    setenv("NXW_TEST_API_TOKEN", "s3cr3t", 1);
    setenv("NXW_TEST_PLAIN", "visible", 1);
    setenv("MIRDOVAN_DUMP_ENV", "", 1);
    ORVNXSysUtils_DumpRunTimeInfo(0);
    unsetenv("MIRDOVAN_DUMP_ENV");
    std::string all = log_.str();
    EXPECT_NE(all.find("Start    dumping ALL environment variables :"), std::string::npos);
    EXPECT_NE(all.find("NXW_TEST_API_TOKEN=***"), std::string::npos);
    // The value itself must appear nowhere in the dump, not just be masked in the line of its own
    // variable.
    EXPECT_EQ(all.find("s3cr3t"), std::string::npos);
    EXPECT_NE(all.find("NXW_TEST_PLAIN=visible"), std::string::npos);
    EXPECT_NE(all.find("Host platform                = >"), std::string::npos);
    // The variable's name decides, in upper or lower case, and the name stays readable. An entry
    // without an equals sign comes back unchanged.
    struct Case
    {
        const char* entry;
        const char* shown;
    } cases[] = {{"DB_PASSWORD=x", "DB_PASSWORD=***"},
                 {"ssh_key=x", "ssh_key=***"},
                 {"PATH=/bin", "PATH=/bin"},
                 {"NOVALUE", "NOVALUE"}};
    for (const Case& c : cases)
        EXPECT_EQ(ORVNXSysUtils_MaskedEnvEntry(c.entry), c.shown);
    unsetenv("NXW_TEST_API_TOKEN");
    unsetenv("NXW_TEST_PLAIN");
}

TEST_F(ORVNXSysUtilsEnvTest, VariableInfoAndHostId)
{
    setenv("CATSysForceBatchMode", "1", 1);
    ORVNXSysUtils_PrintEnvVarInfo("CATSysForceBatchMode", "Allow V5 sessions on non-display machines");
    unsetenv("CATSysForceBatchMode");
    ORVNXSysUtils_PrintEnvVarInfo("CATSysForceBatchMode", "");
    // The set variable gives two lines, the unset one a debug line. "[PrintEnvVarInfo]" has 17
    // characters, and 28 blanks fill the context column to 45.
    EXPECT_EQ(Lines(),
              (std::vector<std::string>{"@@ INFO    : CATSysForceBatchMode = >1< ",
                                        "@@           [Description: Allow V5 sessions on non-display machines]",
                                        "@@ DEBUG   : [PrintEnvVarInfo]" + std::string(28, ' ') +
                                            "Environment variable >CATSysForceBatchMode< is not set"}));
    EXPECT_EQ(ORVNXSysUtils_GetHostIDAsString(), "<unknown HostID>");
    EXPECT_EQ(ORVNXSysUtils_ErrorOccurred(), 1);
    EXPECT_EQ(ORVNXSysUtils_GetEnv("NXW_SURELY_UNSET"), "");
}

TEST_F(ORVNXSysUtilsEnvTest, NestedLocaleSwitchesRestoreTheOriginal)
{
    // Copied into a string because a later setlocale call may overwrite the text its pointer
    // refers to.
    std::string original = std::setlocale(LC_NUMERIC, nullptr);
    // A reset without an earlier switch must leave the locale alone.
    ORVNXSysUtils_ResetLocale();
    EXPECT_EQ(std::setlocale(LC_NUMERIC, nullptr), original);
    ORVNXSysUtils_SetLocaleToC();
    // The second switch already finds the C locale; saving that as the original would lose the
    // real one.
    ORVNXSysUtils_SetLocaleToC();
    ORVNXSysUtils_ResetLocale();
    ORVNXSysUtils_ResetLocale();
    EXPECT_EQ(std::setlocale(LC_NUMERIC, nullptr), original);
}

} // namespace
