/*
 * Checks the wrapper around NX's load, update and session options. Tests call a setter, then read
 * the result straight from the simulator or the UF interface, and compare the log lines that the
 * setter or the dump wrote. Injected faults make NX refuse or throw, which shows what is reported
 * and what stays unchanged.
 */
#include "nxwrapper/ORVNXLoadOptions.h"

#include "NxWrapperTestSupport.h"
#include "nxsim/LoadOptions.h"
#include "nxsim/PartCollection.h"
#include "nxsim/Session.h"
#include "nxsim/uf.h"
#include "nxwrapper/ORVNXObjectManager.h"

namespace
{

using nxwrappertest::WrapperTest;

// The abort callback is a lambda without captures and cannot reach a local variable, so it leaves
// its code here.
int g_abortCode = 0;

class ORVNXLoadOptionsTest : public WrapperTest
{
protected:
    // Asks the UF interface directly, so the checks do not depend on what the wrapper believes it
    // has set.
    UF_ASSEM_options_t Options()
    {
        UF_ASSEM_options_t options{};
        UF_ASSEM_ask_assem_options(&options);
        return options;
    }
};

TEST_F(ORVNXLoadOptionsTest, SetDumpedAndRestored)
{
    UF_ASSEM_options_t before = Options();
    ORVNXLoadOptions::SetLoadFrom(LOAD_FROM_DIRECTORY);
    ORVNXLoadOptions::SetComponentLoad(COMPONENT_LOAD_PARTIALLY);
    EXPECT_EQ(Options().load_options, 0);
    EXPECT_EQ(Options().load_fully, 0);
    std::vector<std::string> lines = Lines();
    // The setter ends its output with a full dump: a start line, 14 option lines and an end line.
    // Taking the last 16 lines skips what the setters wrote before it, and relies on at least that
    // many being there.
    std::vector<std::string> dump(lines.end() - 16, lines.end());
    EXPECT_EQ(dump,
              (std::vector<std::string>{"@@ INFO    : Start    dumping NX load options",
                                        "@@ INFO    : load_options loading : load_from_directory",
                                        "@@ DEBUG   : updatereport loading : no_update_report",
                                        "@@ DEBUG   : emphasize    loading : do_not_emphasize_wp",
                                        "@@ DEBUG   : failure      loading : dont_abort_on_failure",
                                        "@@ DEBUG   : maintain wp  loading : do_maintain_work_part",
                                        "@@ DEBUG   : latest       loading : load_exact_version",
                                        "@@ INFO    : component    loading : do_load_components",
                                        "@@ INFO    : full/partial loading : load_components_partially",
                                        "@@ INFO    : lightweight  loading : dont_allow_lightweight_representations",
                                        "@@ INFO    : substitution loading : dont_allow_substitution",
                                        "@@ DEBUG   : refset level loading : dont_apply_to_all_levels",
                                        "@@ DEBUG   : wave data    loading : default_load_behaviour",
                                        "@@ DEBUG   : wave parents loading : none",
                                        "@@ DEBUG   : pfm regen    loading : dont_auto_generate_pfm",
                                        "@@ INFO    : Finished dumping NX load options"}));
    ORVNXLoadOptions::SetLoadFrom(static_cast<load_from_type>(before.load_options));
    ORVNXLoadOptions::SetComponentLoad(COMPONENT_LOAD_FULLY);
    EXPECT_EQ(Options().load_options, before.load_options);
    EXPECT_EQ(Options().load_fully, 1);
    EXPECT_EQ(ORVNXObjectManager::GetInstance().GetEnforceFullLoad(static_cast<ORV_NXPART_TYPE>(127)), 1);
    // At the information level only the five info lines stand between start and end.
    ClearLog();
    // At this level the nine DEBUG lines of the dump drop out, which leaves start, five options
    // and end, seven lines in all. The argument 2 of Dump indents them by two spaces.
    ORVNXSysUtils_SetLogLevel(4);
    ORVNXLoadOptions::Dump(2);
    ASSERT_EQ(Lines().size(), 7u);
    EXPECT_EQ(Lines()[0], "@@ INFO    :   Start    dumping NX load options");
}

TEST_F(ORVNXLoadOptionsTest, FailingUFCallsAndBadValues)
{
    // The two failures are used up by the setter and by Dump, one each. The setter stops after its
    // warning, and Dump stops after its start line without writing an end line. From then on the
    // query works again, which the Options call below needs.
    nxsim::Simulator::Get().AddFault("* uf-UF_ASSEM_ask_assem_options 900008 times=2");
    ORVNXLoadOptions::SetComponentLoad(COMPONENT_LOAD_NONE);
    ORVNXLoadOptions::Dump(0);
    EXPECT_EQ(Lines(),
              (std::vector<std::string>{
                  "@@ WARNING!: Cannot inquire assembly load options, uferr = >Last NXOpen error message = >The "
                  "second parameter passed in was invalid.<<",
                  "@@ INFO    : Start    dumping NX load options",
                  "@@ WARNING!: Cannot inquire assembly load options, uferr = >Last NXOpen error message = >The "
                  "second parameter passed in was invalid.<<"}));
    ClearLog();
    UF_ASSEM_options_t before = Options();
    // 9 is outside the values of the enum. It is reported as an internal error and the load option
    // keeps its value, although the line about modified options still follows.
    ORVNXLoadOptions::SetComponentLoad(static_cast<component_load_type>(9));
    EXPECT_EQ(Lines()[0], "@@ WARNING!: Internal error in = >ORVNXLoadOptions::SetComponentLoad<");
    EXPECT_TRUE(HasLine("@@ INFO    : Modified load options:"));
    EXPECT_EQ(Options().load_components, before.load_components);
}

TEST_F(ORVNXLoadOptionsTest, NestedAcceptAllBracketsRestoreTheFirstOption)
{
    // Starts from a known option, so that the end of the test can tell a real restore from a value
    // that was there by chance.
    UF_MODL_set_update_fail_option(UF_MODL_UPDATE_UNDO);
    EXPECT_EQ(ORVNXLoadOptions::SetUpdateFailOptionAcceptAll(), 1);
    // The inner call finds accept-all already in force. It must not remember that as the option to
    // return to, or the outermost reset would restore accept-all instead of undo.
    EXPECT_EQ(ORVNXLoadOptions::SetUpdateFailOptionAcceptAll(), 1);
    UF_MODL_update_option_t option;
    ORVNXLoadOptions::ResetUpdateFailOption();
    UF_MODL_ask_update_fail_option(&option);
    EXPECT_EQ(option, UF_MODL_UPDATE_ACCEPT_ALL) << "the outer bracket is still open";
    ORVNXLoadOptions::ResetUpdateFailOption();
    UF_MODL_ask_update_fail_option(&option);
    EXPECT_EQ(option, UF_MODL_UPDATE_UNDO);
    EXPECT_TRUE(HasLine("@@ DEBUG   : Successfully switched back to UF_MODL_UPDATE_UNDO"));
    // With the test switch nothing is switched.
    ORVNXSysUtils_InitGenericTestSwitch("NeverSetUpdateFailOptionAcceptAll");
    EXPECT_EQ(ORVNXLoadOptions::SetUpdateFailOptionAcceptAll(), 0);
    UF_MODL_ask_update_fail_option(&option);
    EXPECT_EQ(option, UF_MODL_UPDATE_UNDO);
}

TEST_F(ORVNXLoadOptionsTest, DeactivateKeepsNXsOwnSettings)
{
    UF_ASSEM_options_t before = Options();
    // From here on the load, attribute and fail option setters leave NX's values alone, and the
    // accept-all call returns 0. The update lock is not covered and still takes effect.
    ORVNXLoadOptions::Deactivate();
    ORVNXLoadOptions::SetComponentLoad(COMPONENT_LOAD_NONE);
    ORVNXLoadOptions::SetLoadFrom(LOAD_FROM_SEARCH_DIRS);
    ORVNXLoadOptions::SetAllowAttributeLocking(1);
    EXPECT_EQ(ORVNXLoadOptions::SetUpdateFailOptionAcceptAll(), 0);
    EXPECT_EQ(Options().load_components, before.load_components);
    EXPECT_EQ(Options().load_options, before.load_options);
    // Counting the key shows that the option was never written. Indexing a map with it would
    // create the entry.
    EXPECT_EQ(nxsim::Simulator::Get().options.count("UG_AllowAttributeLockingInNXOpen"), 0u);
    ORVNXLoadOptions::SetUpdateLock(true);
    EXPECT_TRUE(NXOpen::Session::GetSession()->UpdateManager()->UpdateLock());
}

TEST_F(ORVNXLoadOptionsTest, ChangeListSetters)
{
    ORVNXLoadOptions::SetJtExtract(JT_EXTRACT_TYPE_NONE);
    // One call sets two NX options, for errors and for warnings, so both are checked below.
    ORVNXLoadOptions::SetInterruptUpdateOnError(0);
    ORVNXLoadOptions::SetAllowAttributeLocking(1);
    auto& options = nxsim::Simulator::Get().options;
    EXPECT_EQ(options["Gateway_JT_ForeignInitialBrep"], 2);
    EXPECT_EQ(options["InterruptUpdate_OnError"], 2);
    EXPECT_EQ(options["InterruptUpdate_OnWarning"], 2);
    EXPECT_EQ(options["UG_AllowAttributeLockingInNXOpen"], 1);
    EXPECT_TRUE(HasLine("@@ INFO    : Successfully switched ON UG_AllowAttributeLockingInNXOpen option"));
    nxsim::Simulator::Get().AddFault("Gateway_JT_LoadPmiAndRefGeom option-throws \"option is locked\"");
    ClearLog();
    // The exception does not leave the setter. It becomes two warnings, first the option and value
    // that failed, then the text from NX.
    ORVNXLoadOptions::SetLoadPMIOnJT(1);
    EXPECT_EQ(Lines(), (std::vector<std::string>{
                           "@@ WARNING!: Failure trying to set JT_LoadPmiAndRefGeom = >1< . Possible reason:",
                           "@@ WARNING!: Last NXOpen error message = >option is locked<"}));
}

TEST_F(ORVNXLoadOptionsTest, SearchFoldersAndPartNameStyle)
{
    // The list has no length argument, so the closing null is what ends it.
    const char* const directories[] = {"/a", "/b", nullptr};
    ORVNXSysUtils_InitGenericTestSwitch("DumpLoadFromDirs");
    ORVNXLoadOptions::SetLoadFromDirs(directories);
    EXPECT_TRUE(HasLine("@@ INFO    : LoadFromDirs[/b]"));
    EXPECT_EQ(Options().load_options, 1);
    // Null in place of the list empties the search folders instead of keeping the earlier ones.
    ORVNXLoadOptions::SetLoadFromDirs(nullptr);
    EXPECT_TRUE(nxsim::Simulator::Get().searchDirectories.empty());
    ClearLog();
    ORVNXLoadOptions::SetPartNameStyle(PART_NAME_FILENAME);
    EXPECT_EQ(Lines().back(), "@@ DEBUG   : [ORVNXLoadOptions::SetPartNameStyle]" + std::string(9, ' ') +
                                  "No need to switch partNameStyle to >FILENAME<");
    // With this fault the simulator does not take over the new style, and the setter has to notice
    // and report it instead of assuming success.
    nxsim::Simulator::Get().AddFault("* partname-style-refuses");
    ORVNXLoadOptions::SetPartNameStyle(PART_NAME_DESCRIPTION);
    EXPECT_EQ(Lines().back(),
              "@@ WARNING!: Internal error in = >ORVNXLoadOptions::SetPartNameStyle<, cannot switch partNameStyle to "
              ">DESCRIPTION<");
}

TEST_F(ORVNXLoadOptionsTest, NoSessionIsFatal)
{
    // The callback only records the code and returns, so the calls below come back and the test
    // can go on after a fatal error.
    ORVNXSysUtils_SetAbortCallbackMethod([](const char*, int rc) { g_abortCode = rc; });
    nxsim::Simulator::Get().AddFault("* no-session");
    ORVNXLoadOptions::SetUpdateLock(true);
    EXPECT_EQ(g_abortCode, 214);
    // Reset so that the second check cannot pass on the 214 left by the first call.
    g_abortCode = 0;
    ORVNXLoadOptions::DumpLoadFromDirs();
    EXPECT_EQ(g_abortCode, 214);
}

} // namespace

namespace
{

TEST_F(ORVNXLoadOptionsTest, SessionSwitches)
{
    // Fetching the session before clearing the log keeps anything written on first access out of
    // the exact comparison below.
    ORVNXObjectManager::GetInstance().GetSession();
    ClearLog();
    ORVNXSysUtils_SetLogLevel(1);
    ORVNXLoadOptions::SetUpdateLock(true);
    ORVNXLoadOptions::SetShareGeometries(true);
    // This setter writes no line at log level 1, so the list below has two entries and its effect
    // is checked on the update manager instead.
    ORVNXLoadOptions::SetUpdateDelay(true);
    EXPECT_EQ(Lines(), (std::vector<std::string>{"@@ INFO    : Successfully switched ON update locking",
                                                 "@@ INFO    : Successfully switched ON geometry sharing"}));
    EXPECT_TRUE(NXOpen::Session::GetSession()->UpdateManager()->InterpartDelay());
    ORVNXSysUtils_SetLogLevel(4);
    ClearLog();
    // A refusal by NX must show as a warning that names the direction asked for, here OFF, and the
    // success line must not appear.
    nxsim::Simulator::Get().AddFault("* share-geometries-refuses");
    ORVNXLoadOptions::SetShareGeometries(false);
    EXPECT_EQ(Lines(), (std::vector<std::string>{"@@ WARNING!: Failed to switch OFF geometry sharing"}));
}

} // namespace
