#include <set>
#include <string>

#include <gtest/gtest.h>

#include "OrvOptionTestSupport.h"
#include "options/OrvOption.h"
#include "options/OrvOptionInputPolicy.h"

// A new option is refused until someone judges it: every option of the table
// has a verdict with its reason, and every verdict names an option.
TEST(OrvOptionInputPolicyTest, EveryOptionOfTheTableHasAVerdict)
{
    OrvOptionListImpl list;
    std::set<std::string> options;
    for (OrvOption* option = list.GetFirstOption(); option != nullptr; option = list.GetNextOption())
    {
        options.insert(option->GetName());
        const OrvOptionInputPolicy::Verdict* verdict = OrvOptionInputPolicy::FindVerdict(option->GetName());
        ASSERT_NE(verdict, nullptr) << option->GetName() << " has no verdict for input data";
        EXPECT_EQ(verdict->name, option->GetName());
        EXPECT_STRNE(verdict->reason, "") << option->GetName();
    }
    std::set<std::string> judged;
    for (const OrvOptionInputPolicy::Verdict& verdict : OrvOptionInputPolicy::GetVerdicts())
    {
        EXPECT_TRUE(judged.insert(verdict.name).second) << verdict.name << " is judged twice";
        EXPECT_EQ(options.count(verdict.name), 1u) << verdict.name << " is no option";
    }
}

TEST(OrvOptionInputPolicyTest, OnlyListedOptionsPassWhateverTheirValue)
{
    struct Case
    {
        const char* name;
        const char* value;
        bool allowed;
    } cases[] = {
        // On the list, by the names the option list takes.
        {"QuorelSubAssHandling", "PerRoot", true},
        {"SubAssHandling", "PerRoot", true},
        {"QuorelRenameMethod", "NXEdit", true},
        {"QuorelMDSynchAttrsPart", "TORQUE; MASS", true},
        {"QuorelCleanInvalidCSTs", "", true},
        // Not spelled as the option list spells it.
        {"quorelsubasshandling", "PerRoot", false},
        {"QuorelQuorelSubAssHandling", "PerRoot", false},
        {"QuorelNoSuchOption", "1", false},
        {"", "", false},
        // Off the list, whatever the value: a file read in a loop, files
        // inside the run's folders, programs, tests, rules of the run.
        {"QuorelTrackTachometerFile", "/etc/passwd", false},
        {"TrackTachometerFile", "tacho.txt", false},
        {"QuorelWriteQlnFile", "out/result.qln", false},
        {"QuorelErrorFile", "DravonelError.txt", false},
        {"LogFile", "", false},
        {"QuorelZipTool", "/usr/bin/zip", false},
        {"QuorelQlnValidatorOptions", "-x", false},
        {"GenericTestSwitch", "ContinueOnControlledAbort", false},
        {"ExecuteCommand", "true", false},
        {"QuorelTemplateDeletion", "None", false},
        {"CleanupTempDirs", "", false},
        {"QuorelScanDisallowed", "No", false},
        {"QuorelStopAfterSendTo", "1", false},
        {"OutFormat", "NX", false},
        {"QuorelSubProcLevel", "1", false},
        {"QuorelBadTrafoToleration", "Ignore", false},
        {"QuorelVerbosity", "Error", false},
        {"SubProcessTimeoutInSeconds", "0", false},
        {"QuorelQLNFileOptMap", "(X,QuorelZipTool)", false},
        {"QuorelCPPostfix", "/../x", false},
        // Listed, but the value would reach a sub-process changed.
        {"QuorelMDSynchAttrsPart", "A\n-QuorelZipTool=sh", false},
        {"QuorelMDSynchAttrsPart", "A\rB", false},
        {"QuorelMDSynchAttrsPart", "%HOME%", false},
        {"QuorelMDSynchAttrsPart", "a%b%c", false},
        {"QuorelMDSynchAttrsPart", "100%", true},
        {"QuorelMDSynchAttrsPart", "%%HOME%", true},
        {"QuorelMDSynchAttrsPart", "\"quoted\"", false},
        {"QuorelMDSynchAttrsPart", "trailing ", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(OrvOptionInputPolicy::Allows(c.name, c.value), c.allowed) << c.name << " = " << c.value;
    EXPECT_FALSE(OrvOptionInputPolicy::Allows("QuorelMDSynchAttrsPart", std::string("A\0B", 3)));
    // The child reads a line of its option file whole, however long.
    EXPECT_TRUE(OrvOptionInputPolicy::Allows("QuorelMDSynchAttrsPart", std::string(4000, 'a')));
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
