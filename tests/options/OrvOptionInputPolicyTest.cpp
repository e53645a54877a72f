#include <string>

#include <gtest/gtest.h>

#include "OrvOptionTestSupport.h"
#include "options/OrvOptionInputPolicy.h"

TEST(OrvOptionInputPolicyTest, InputDataSetsNoProgramsSwitchesOrOutsidePaths)
{
    struct Case
    {
        const char* name;
        const char* value;
        bool allowed;
    } cases[] = {
        {"QuorelSubAssHandling", "PerRoot", true},
        {"SubAssHandling", "PerRoot", true},
        {"QuorelZipTool", "/usr/bin/zip", false},
        {"zipTool", "zip", false},
        {"QuorelQlnValidatorOptions", "-x", false},
        {"GenericTestSwitch", "ContinueOnControlledAbort", false},
        {"ExecuteCommand", "true", false},
        {"QuorelWriteQlnFile", "out/result.qln", true},
        {"QuorelWriteQlnFile", "../result.qln", false},
        {"QuorelWriteQlnFile", "a/../../result.qln", false},
        {"QuorelWriteQlnFile", "/work/run/sub/result.qln", true},
        {"QuorelWriteQlnFile", "/work/run/../other/result.qln", false},
        {"QuorelErrorFile", "/tmp/x.txt", false},
        {"LogFile", "/work/runner/x.log", false},
        // Deletion rules and switches that turn the update off or elsewhere.
        {"QuorelTemplateDeletion", "All", false},
        {"CleanupTempDirs", "sub", false},
        {"QuorelScanDisallowed", "Only", false},
        {"ScanDisallowed", "No", false},
        {"QuorelStopAfterSendTo", "1", false},
        {"OutFormat", "QLN", false},
        {"QuorelReverse", "Yes", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(OrvOptionInputPolicy::Allows(c.name, c.value, "/work/run/"), c.allowed) << c.name << " " << c.value;
}

TEST(OrvOptionInputPolicyTest, WrittenPathsAreResolvedFullyBeforeTheyAreCompared)
{
    struct Case
    {
        const char* value;
        bool allowed;
    } cases[] = {
        {"./x/../../../../etc/evil.qln", false},
        {"./../evil.qln", false},
        {".//..//evil.qln", false},
        {"x/./../../evil.qln", false},
        {"x//..//..//evil.qln", false},
        {".\\x\\..\\..\\evil.qln", false},
        {"..", false},
        {"./x/..", true},
        {"./x/y/../z.qln", true},
        {"/work/run/./x/../../run2/evil.qln", false},
        {"/work/run//sub//../../../etc/evil.qln", false},
        {"/work/run/../run/x.qln", true},
        {"/work/./run//x.qln", true},
        {"/work/runner/x.qln", false},
        {"\\work\\run\\..\\other\\x.qln", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(OrvOptionInputPolicy::Allows("QuorelWriteQlnFile", c.value, "/work/run/"), c.allowed) << c.value;
    EXPECT_FALSE(OrvOptionInputPolicy::Allows("QuorelWriteQlnFile", "./../x.qln", "./work/run"));
    EXPECT_FALSE(OrvOptionInputPolicy::Allows("QuorelWriteQlnFile", "/work/run/x.qln", ""));
}

// A written path is judged as its reader takes it: variables expanded and
// quotes trimmed, once more in each sub-process that reads it again.
TEST(OrvOptionInputPolicyTest, WrittenPathsAreJudgedAsTheirReaderTakesThem)
{
    ScopedEnv home("HOME", "/home/user");
    ScopedEnv inside("ORV_POLICY_INSIDE", "out");
    ScopedEnv nested("ORV_POLICY_NESTED", "%HOME%");
    ScopedEnv growing("ORV_POLICY_GROWING", "a/%ORV_POLICY_GROWING%");
    struct Case
    {
        const char* value;
        bool allowed;
    } cases[] = {
        {"%HOME%/evil.zip", false},          {"\"../escaped.txt\"", false},
        {"\"/work/run/x.txt\"", true},       {"\"out/x.txt\"", true},
        {"%ORV_POLICY_INSIDE%/x.zip", true}, {"%ORV_POLICY_NESTED%/evil.zip", false},
        {"%ORV_POLICY_UNSET%/x.zip", true},  {"%ORV_POLICY_GROWING%", false},
    };
    for (const Case& c : cases)
        for (const char* name : {"QuorelNewZipCont", "QuorelErrorFile"})
            EXPECT_EQ(OrvOptionInputPolicy::Allows(name, c.value, "/work/run/"), c.allowed) << name << " " << c.value;
}

TEST(OrvOptionInputPolicyTest, RefusalNamesTheOption)
{
    LogCapture log;
    EXPECT_FALSE(OrvOptionInputPolicy::CheckFromInput("QuorelUnzipTool", "sh", "the j0Note entity"));
    EXPECT_NE(log.Console().find("@@ WARNING!: Option >QuorelUnzipTool< cannot be set from the j0Note entity, "
                                 "setting ignored"),
              std::string::npos);
    EXPECT_TRUE(OrvOptionInputPolicy::CheckFromInput("QuorelV4V5Handling", "KeepV4V5", "the j0Note entity"));
}
