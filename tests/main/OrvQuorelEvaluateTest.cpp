// The option evaluation: direction, customer mode and run-specific defaults,
// cheat sheet, directories and the wrapper set-up.

#include <filesystem>
#include <map>

#include <unistd.h>

#include "run/OrvRunState.h"
#include "main/OrvDriver.h"
#include "base/log/OrvMonitor.h"
#include "base/strings/OrvHooks.h"
#include "base/system/OrvFileTools.h"
#include "base/system/OrvStatCache.h"
#include "nxwrapper/ORVNXSysUtils.h"
#include "nxwrapper/ORVNXSysUtilsFiles.h"
#include "nxwrapper/ORVNXSysUtilsState.h"
#include "options/OrvOption.h"
#include "options/OrvOptionListItf.h"
#include "options/OrvRunInputs.h"
#include "qln/OrvQLNEntity.h"
#include "qln/OrvQLNFile.h"
#include "run/OrvQuorelStats.h"
#include "tests/main/DriverTestSupport.h"
#include "tests/support/OrvMainTestState.h"
#include "tests/support/OrvOptionsTestState.h"
#include "tests/support/OrvLogTestState.h"
#include "tests/support/OrvQLNTestState.h"
#include "tests/support/OrvRunTestState.h"

namespace
{

// Adds to DriverTest a way to run the evaluation and look at the outcome afterwards. An abort
// arrives as an OrvError, and turning it into false lets a test go on to check the log that led up
// to it.
class OrvQuorelEvaluateTest : public DriverTest
{
protected:
    // Evaluates with the words given; false when the evaluation aborted.
    bool Evaluate(const std::vector<std::string>& words)
    {
        // This stands outside the try block, so an error raised while the words are taken in fails
        // the test instead of passing for an aborted evaluation.
        Given(words);
        try
        {
            OrvDriver::EvaluateOptions();
            return true;
        }
        catch (const OrvError&)
        {
            // Only OrvError counts as an abort. Another exception type leaves the method and is
            // reported by GoogleTest as a failure.
            return false;
        }
    }
};

// Table test: each row feeds its words to a new option list, runs a whole evaluation, and compares
// the customer mode and the listed options with what the rules should have left there.
TEST_F(OrvQuorelEvaluateTest, CustomerModeRulesGiveRunSpecificDefaults)
{
    struct Case
    {
        const char* name;
        std::vector<std::string> words; // "%D" stands for the work folder
        int mode;
        // Option name to value after the evaluation. Options a row does not name are not checked,
        // so a rule that changes another one goes unnoticed here.
        std::map<std::string, std::string> expected;
    };
    // Several rows come in pairs that differ in one point. The xpdm suffix and the given XPDM both
    // lead to mode 7, but only the suffix yields ActivateAndDeactivate. "::ONLY" is cut from the
    // file name and switches data processing to None, while "::only" stays part of the name. For
    // the broken links, No ends up as Yes in mode 1 and ForceKeep is what really gives No; in mode
    // 2, ForceDel is left as it was given.
    const Case cases[] = {
        {"no customer given",
         {"-InFile=%D/a.qln"},
         1,
         {{"QuorelActivationMode", "Activate"}, {"QuorelCustMode", "Velmora"}}},
        {"Corvale",
         {"-InFile=%D/a.qln", "-QuorelCustMode=Corvale"},
         2,
         {{"QuorelActivationMode", "None"},
          {"QuorelRenameMethod", "UF_Clone"},
          {"QuorelMatchInstNames", "No"},
          {"QuorelMDProcessing", "None"}}},
        {"xpdm input",
         {"-InFile=%D/a.xpdm"},
         7,
         {{"QuorelCustMode", "XPDM"},
          {"QuorelVerbosityStrictness", "Strict"},
          {"QuorelActivationMode", "ActivateAndDeactivate"},
          {"QuorelRecoverUUID", "Yes"}}},
        {"xpdm given", {"-InFile=%D/a.qln", "-QuorelCustMode=XPDM"}, 7, {{"QuorelActivationMode", "None"}}},
        {"upper-case xpdm suffix", {"-InFile=%D/a.XPDM"}, 7, {{"QuorelCustMode", "XPDM"}}},
        {"critical size for generic LDH",
         {"-InFile=%D/a.qln", "-QuorelSubAssHandling=PerGenericLDH"},
         1,
         {{"QuorelCritAssSizeRepair", "450000000"}}},
        {"QLN file only",
         {"-InFile=%D/a.qln", "-QuorelWriteQlnFile=out.qln::ONLY"},
         1,
         {{"QuorelWriteQlnFile", "out.qln"}, {"QuorelDataProcessing", "None"}}},
        {"QLN file only, lower case",
         {"-InFile=%D/a.qln", "-QuorelWriteQlnFile=out.qln::only"},
         1,
         {{"QuorelWriteQlnFile", "out.qln::only"}, {"QuorelDataProcessing", "All"}}},
        {"reverse QLN output",
         {"-InFile=%D/a.prt", "-QuorelReverse=Yes", "-OutFormat=QLN"},
         1,
         {{"QuorelKinScanMode", "Unzipped_And_ZippedExact"},
          {"QuorelAddTiffs", "ToPartNumber"},
          {"QuorelTransienceSwitchPermission", ""},
          {"QuorelTZRLoadBehavior", "Partial"}}},
        {"reverse QLN output, simple kinematics scan",
         {"-InFile=%D/a.prt", "-QuorelReverse=Yes", "-OutFormat=QLN",
          "-QuorelGenericTestSwitch=Unzipped_And_ZippedSimple"},
         1,
         {{"QuorelKinScanMode", "Unzipped_And_ZippedSimple"}}},
        {"reverse QLN output, scan mode given",
         {"-InFile=%D/a.prt", "-QuorelReverse=Yes", "-OutFormat=QLN", "-QuorelKinScanMode=None"},
         1,
         {{"QuorelKinScanMode", "None"}}},
        {"QLN export",
         {"-InFile=%D/a.qln", "-QuorelQlnExport=Yes"},
         1,
         {{"QuorelTransienceSwitchPermission", "(PRODUCT:TPO)"},
          {"QuorelVerifyLowerCasing", "Informational"},
          {"QuorelMMLAnalysis", "No"},
          {"QuorelCleanBrokenLinks", "PerMaster"}}},
        {"forward update",
         {"-InFile=%D/a.qln"},
         1,
         {{"QuorelTransienceSwitchPermission", "(PRODUCT:*)"},
          {"QuorelJTInstantiation", "JtAsJt"},
          {"QuorelJtBrepStripperOptions", "<skip>"},
          {"AsmMap", "CC6"}}},
        {"broken links No", {"-InFile=%D/a.qln", "-QuorelCleanBrokenLinks=No"}, 1, {{"QuorelCleanBrokenLinks", "Yes"}}},
        {"broken links ForceKeep",
         {"-InFile=%D/a.qln", "-QuorelCleanBrokenLinks=ForceKeep"},
         1,
         {{"QuorelCleanBrokenLinks", "No"}}},
        {"broken links ForceDel elsewhere",
         {"-InFile=%D/a.qln", "-QuorelCustMode=Corvale", "-QuorelCleanBrokenLinks=ForceDel"},
         2,
         {{"QuorelCleanBrokenLinks", "ForceDel"}}},
        {"VQT",
         {"-InFile=%D/a.qln", "-QuorelCustMode=VQT"},
         6,
         {{"QuorelGenericTestSwitch", ">void<_COMPONENT_LOAD_FULL"},
          {"QuorelAssembleInstanceName", "DontTouch"},
          {"QuorelSetStableIDs", "No"},
          {"QuorelNXASMTemplateName", ""}}},
        {"MML stop",
         {"-InFile=%D/a.qln", "-QuorelGenericTestSwitch=StopT007"},
         1,
         {{"QuorelKeepAllLinks", "Yes"},
          {"QuorelSendDrawings", "No"},
          {"QuorelGenericTestSwitch", "StopT007_StopAfterTransferACsts_StopT007_StopT001_OmitDeleteObsoleteFiles"}}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The evaluation does its work once and then returns silently, so without these resets the
        // second row would be judged by the results of the first.
        OrvOptionList::Set(nullptr);
        ResetAll();
        OrvLogTestState::ResetQuorel();
        OrvRunTestState::ResetRunState();
        OrvMainTestState::ResetDriver();
        mLog.Clear();
        // The list lives for one pass of the loop only. The global pointer set here is cleared
        // again at the end of the pass, before the list is destroyed; otherwise it would dangle.
        OrvOptionListImpl list;
        OrvOptionList::Set(&list);
        // Taken by value because the word is edited while the table is const. In
        // "-InFile=%D/a.qln" the mark is found at 8 and its two characters give way to the work
        // folder. Only the first mark of a word is replaced.
        for (std::string word : c.words)
        {
            const size_t at = word.find("%D");
            if (at != std::string::npos)
                word.replace(at, 2, mDir.Path());
            list.ProcessWord(word.c_str(), 0);
        }
        // Rows differ in QuorelGenericTestSwitch, so answers cached for an earlier row must not
        // serve this one.
        OrvSystemTools::ResetTestSwitchCache();
        ASSERT_NO_THROW(OrvDriver::EvaluateOptions()) << mLog.All();
        EXPECT_EQ(OrvRunState::GetCustMode(), c.mode);
        for (const auto& [name, value] : c.expected)
            EXPECT_EQ(list.GetOption(name)->GetValue(), value) << name;
        // The configuration line is demanded for modes other than 1. It carries the final option
        // value, so for an xpdm input it names XPDM although nobody gave that option.
        if (c.mode != 1)
        {
            EXPECT_NE(mLog.All().find(" configuration: " + list.GetOption("QuorelCustMode")->GetValue()),
                      std::string::npos);
        }
        OrvOptionList::Set(nullptr);
    }
}

TEST_F(OrvQuorelEvaluateTest, ReplacedCustomerModeIsASevereWarning)
{
    // The two inputs disagree on purpose: the suffix asks for mode 7 and the option for Velmora,
    // and the option wins.
    ASSERT_TRUE(Evaluate({"-InFile=" + mDir.Path() + "/a.xpdm", "-QuorelCustMode=Velmora"}));
    EXPECT_EQ(OrvRunState::GetCustMode(), 1);
    // The doubled brackets are right: the message puts the old name between > and <, and mode 7
    // has no name of its own, so it appears as <Undefined Customer>.
    EXPECT_TRUE(Logged("@@ WARNING!: Resetting the customer mode form ><Undefined Customer>< to Velmora")) << Log();
    // Velmora's rules ran: its default for the JT instantiation is in force.
    EXPECT_EQ(Value("QuorelJTInstantiation"), "JtAsJt");
}

TEST_F(OrvQuorelEvaluateTest, CheatSheetLocksWhatItSetsAgainstCommandLineAndRules)
{
    // The sheet contradicts the command line below on the customer mode, so the result shows which
    // of the two is stronger.
    const std::string sheet = MakeFile("sheet.txt", "-QuorelMMLAnalysis=Yes\n-QuorelCustMode=Korvan\n");
    ScopedEnv quorel("QUOREL_CHEAT_SHEET", sheet.c_str());
    // A null value means the variable is absent for this scope. This keeps a sheet named in the
    // environment of the machine out of the test.
    ScopedEnv dravonel("DRAVONEL_CHEAT_SHEET", nullptr);
    ASSERT_TRUE(Evaluate({"-InFile=" + mDir.Path() + "/a.qln", "-QuorelCustMode=Corvale", "-QuorelQlnExport=Yes"}));
    EXPECT_TRUE(Logged("@@ WARNING : I detected+parsed a ")) << Log();
    EXPECT_TRUE(Logged(" cheat sheet : " + sheet));
    EXPECT_TRUE(Logged("[CHEAT SHEET CONTENTS]"));
    // Mode 5 belongs to the Korvan of the sheet; the Corvale of the command line would have given
    // 2.
    EXPECT_EQ(OrvRunState::GetCustMode(), 5);
    // Korvan's default rule for the analysis is refused: the sheet locked it.
    EXPECT_EQ(Value("QuorelMMLAnalysis"), "Yes");
    EXPECT_TRUE(mList.GetOption("QuorelMMLAnalysis")->IsLocked());
    // The lock covers what the sheet names and nothing more, so rules can still set the other
    // options.
    EXPECT_FALSE(mList.GetOption("QuorelRenameMethod")->IsLocked());
}

TEST_F(OrvQuorelEvaluateTest, ForcedRuleRefusedOnLockedOption)
{
    const std::string sheet = MakeFile("sheet.txt", "-QuorelMMLAnalysis=Yes\n");
    ScopedEnv quorel("QUOREL_CHEAT_SHEET", sheet.c_str());
    // The QLN export normally forces QuorelMMLAnalysis to No, as the table of the customer mode
    // rules expects. Here the sheet has locked it at Yes, so the rule is refused with a message
    // and the run goes on.
    ASSERT_TRUE(Evaluate({"-InFile=" + mDir.Path() + "/a.qln", "-QuorelQlnExport=Yes"}));
    EXPECT_EQ(OrvRunState::GetCustMode(), 1);
    EXPECT_EQ(Value("QuorelMMLAnalysis"), "Yes");
    EXPECT_TRUE(Logged("Cannot set locked option >QuorelMMLAnalysis<")) << Log();
}

TEST_F(OrvQuorelEvaluateTest, ReverseRunFallsBackToTheForwardCheatSheet)
{
    const std::string forward = MakeFile("forward.txt", "-QuorelRenameMethod=NXEdit\n");
    const std::string reverse = MakeFile("reverse.txt", "-QuorelRenameMethod=Smart\n");
    ScopedEnv quorel("QUOREL_CHEAT_SHEET", forward.c_str());
    {
        // Both reverse variables have to be absent, not merely empty. An empty
        // QUOREL_CHEAT_SHEET_REVERSE counts as an answer and would stop the fallback to the
        // forward sheet.
        ScopedEnv none("QUOREL_CHEAT_SHEET_REVERSE", nullptr);
        ScopedEnv noneEither("DRAVONEL_CHEAT_SHEET_REVERSE", nullptr);
        ASSERT_TRUE(Evaluate({"-InFile=" + mDir.Path() + "/a.prt", "-QuorelReverse=Yes", "-OutFormat=QLN"}));
        EXPECT_TRUE(Logged(" cheat sheet : " + forward)) << Log();
        EXPECT_TRUE(mList.GetOption("QuorelRenameMethod")->IsLocked());
    }
}

// A reverse variable set to the empty text names no cheat sheet; the forward
// one is not read instead.
TEST_F(OrvQuorelEvaluateTest, AnEmptyReverseCheatSheetVariableReadsNone)
{
    const std::string forward = MakeFile("forward.txt", "-QuorelRenameMethod=NXEdit\n");
    ScopedEnv quorel("QUOREL_CHEAT_SHEET", forward.c_str());
    ScopedEnv empty("QUOREL_CHEAT_SHEET_REVERSE", "");
    ScopedEnv none("DRAVONEL_CHEAT_SHEET_REVERSE", nullptr);
    ASSERT_TRUE(Evaluate({"-InFile=" + mDir.Path() + "/a.prt", "-QuorelReverse=Yes", "-OutFormat=QLN"}));
    EXPECT_FALSE(Logged(" cheat sheet : ")) << Log();
    // The forward sheet would have locked this option, so the missing lock confirms that it was
    // not applied, whatever the log says.
    EXPECT_FALSE(mList.GetOption("QuorelRenameMethod")->IsLocked());
}

TEST_F(OrvQuorelEvaluateTest, EvaluatesOnceAndSetsTheRunState)
{
    ASSERT_TRUE(Evaluate({"-InFile=" + mDir.Path() + "/a.qln", "-QuorelSarnic=Add"}));
    EXPECT_TRUE(Logged(" runs in synchronization/update mode"));
    EXPECT_EQ(OrvQLNFile::GetQLNOutEncoding(), 2);
    // The folder of the input becomes the working folder, without a slash at its end, and the run
    // state, the run inputs and the option have to agree on it.
    EXPECT_EQ(OrvRunState::GetWorkingDir(0), mDir.Path());
    EXPECT_EQ(OrvRunInputs::WorkingBaseDir(), mDir.Path());
    EXPECT_EQ(Value("QuorelWorkingBaseDir"), mDir.Path());
    // The log is emptied so that the second call can be judged alone: an empty log afterwards
    // shows that it returned without evaluating again.
    mLog.Clear();
    OrvDriver::EvaluateOptions();
    EXPECT_EQ(Log(), "");
}

TEST_F(OrvQuorelEvaluateTest, RelativeInputIsTakenFromTheStartFolder)
{
    // With a null buffer, getcwd allocates the text itself, so it has to be released with free
    // further down.
    char* old = ::getcwd(nullptr, 0);
    ASSERT_EQ(::chdir(mDir.Path().c_str()), 0);
    // The outcome is kept in a variable and asserted only after the old folder is restored. A
    // failed ASSERT returns at once and would otherwise leave the following tests in the temporary
    // folder.
    const bool evaluated = Evaluate({"-InFile=a.prt", "-OutFile=out.qln", "-QuorelReverse=Yes", "-OutFormat=QLN"});
    ::chdir(old);
    std::free(old);
    ASSERT_TRUE(evaluated);
    // Compared as folders, not as text: the path built from the current folder may spell a
    // symbolic link differently from mDir.
    EXPECT_TRUE(std::filesystem::equivalent(OrvFileTools::GetDirPath(Value("InFile")), mDir.Path())) << Value("InFile");
    EXPECT_EQ(OrvFileTools::GetFileName(Value("InFile")), "a.prt");
    EXPECT_TRUE(std::filesystem::equivalent(OrvRunState::GetWorkingDir(0), mDir.Path()));

    // The run's inputs hold the absolute input, found from any folder once
    // settled; the output keeps its spelling.
    OrvRunInputs::Settle();
    // The option was given as plain a.prt, so a leading slash here shows that the evaluation
    // replaced it with the absolute path.
    EXPECT_EQ(OrvRunInputs::InFile(), Value("InFile"));
    EXPECT_EQ(OrvRunInputs::InFile().front(), '/');
    EXPECT_TRUE(std::filesystem::equivalent(OrvRunInputs::InFileDir(), mDir.Path())) << OrvRunInputs::InFileDir();
    EXPECT_EQ(OrvRunInputs::OutFile(), "out.qln");
    EXPECT_TRUE(OrvRunInputs::IsReverse());
    EXPECT_EQ(OrvRunInputs::CustMode(), 1);
    EXPECT_EQ(OrvRunInputs::SubProcLevel(), 0);
    EXPECT_EQ(OrvRunInputs::SubProcMode(), OrvRunInputs::kMainSubProcMode);
}

TEST_F(OrvQuorelEvaluateTest, NewInflationClassAttributeWinsOverTheOld)
{
    // The attribute name outlasts a single evaluation, so the registry is reset before the test
    // and again at its end, to keep the chosen name from reaching other tests.
    OrvQLNTestState::ResetEntityRegistry();
    ASSERT_TRUE(Evaluate(
        {"-InFile=" + mDir.Path() + "/a.qln", "-QuorelGenericTestSwitch=UseOldInflationClass,UseNewInflationClass"}));
    const std::string log = Log();
    // The second search starts where the first one hit. It therefore proves the order as well: the
    // new attribute is activated after the old one and so replaces it.
    const size_t old = log.find("Activate r+w usage of J0inflationsourceclass");
    ASSERT_NE(old, std::string::npos);
    EXPECT_NE(log.find("Activate r+w usage of J0masterfileclass", old), std::string::npos);
    EXPECT_EQ(OrvQLNEntity::GetInflationClassAttrName(), "J0masterfileclass");
    OrvQLNTestState::ResetEntityRegistry();
}

TEST_F(OrvQuorelEvaluateTest, DirectionQueriesEvaluateNothing)
{
    // Given only puts the options in place. Although they ask for a reverse run, the queries below
    // still have to answer forward, with no working folder and no configuration line.
    Given({"-InFile=" + mDir.Path() + "/a.prt", "-QuorelReverse=Yes", "-OutFormat=QLN"});
    EXPECT_EQ(OrvRunState::IsActive(), 1);
    EXPECT_FALSE(OrvRunState::IsReverseActive());
    EXPECT_TRUE(OrvHooks::IsForwardActive());
    EXPECT_EQ(OrvRunState::GetWorkingDir(0), "");
    EXPECT_FALSE(Logged(" configuration: "));
    // Only the driver's evaluation turns the run around.
    OrvDriver::EvaluateOptions();
    // The same questions now give the opposite answers: IsActive falls from 1 to 0, reverse is on,
    // and the working folder is filled.
    EXPECT_EQ(OrvRunState::IsActive(), 0);
    EXPECT_TRUE(OrvRunState::IsReverseActive());
    EXPECT_EQ(OrvRunState::GetWorkingDir(0), mDir.Path());
}

TEST_F(OrvQuorelEvaluateTest, ProgramModeLine)
{
    struct Case
    {
        std::vector<std::string> words;
        const char* line;
    };
    // The announced mode follows from a combination of options, not from the format alone. With
    // reverse on, QLN together with the patch option is announced as patch mode, and CATIA as
    // creation of a STEP file.
    const Case cases[] = {
        {{"-QuorelScanDisallowed=Only", "-OutFormat=PLMXML"}, " runs in PLMXML file creation mode"},
        {{"-QuorelReverse=Yes", "-OutFormat=QLN", "-QuorelPatchQlnFile=Yes"}, " runs in QLN file patch mode"},
        {{"-QuorelReverse=Yes", "-OutFormat=CATIA"}, " runs in STEP file creation mode"},
        {{"-QuorelReverse=Yes", "-OutFormat=TXT"}, " runs in TXT file creation mode"},
        {{"-QuorelSarnic=Only"}, " runs in pure check mode (Sarnic)"},
    };
    for (const Case& c : cases)
    {
        // As in the table of the customer mode rules, each row needs a clean state and a list of
        // its own, because the evaluation takes effect only once.
        OrvOptionList::Set(nullptr);
        ResetAll();
        OrvLogTestState::ResetQuorel();
        OrvRunTestState::ResetRunState();
        OrvMainTestState::ResetDriver();
        mLog.Clear();
        OrvOptionListImpl list;
        OrvOptionList::Set(&list);
        // The input goes in first and is the same for all rows, so the differing lines come from
        // the row's own words.
        list.ProcessWord(("-InFile=" + mDir.Path() + "/a.prt").c_str(), 0);
        for (const std::string& word : c.words)
            list.ProcessWord(word.c_str(), 0);
        ASSERT_NO_THROW(OrvDriver::EvaluateOptions());
        EXPECT_NE(mLog.All().find(c.line), std::string::npos) << c.line << "\n" << mLog.All();
        OrvOptionList::Set(nullptr);
    }
}

TEST_F(OrvQuorelEvaluateTest, ObsoleteErrorFileIsRemoved)
{
    // The file lies in the folder of the input, which the evaluation takes as its working folder
    // and clears of an old error file.
    const std::string old = MakeFile("DravonelError.txt", "old\n");
    ASSERT_TRUE(Evaluate({"-InFile=" + mDir.Path() + "/a.qln"}));
    EXPECT_TRUE(Logged("Removing obsolete error file >" + old + "<")) << Log();
    EXPECT_FALSE(std::filesystem::exists(old));
}

TEST_F(OrvQuorelEvaluateTest, TransienceSwitchPermissionsAreChecked)
{
    // The groups are taken from left to right: (JT-PRT:*) is accepted and logged, then XY for
    // PRODUCT aborts the evaluation. The rules themselves use values such as * and TPO for
    // PRODUCT.
    EXPECT_FALSE(
        Evaluate({"-InFile=" + mDir.Path() + "/a.qln", "-QuorelTransienceSwitchPermission=(JT-PRT:*)(PRODUCT:XY)"}));
    EXPECT_TRUE(Logged("TSP(JT-PRT) = >*<")) << Log();
    // The expected text stops before the line number, so edits to the source that reports it do
    // not break the test.
    EXPECT_TRUE(Logged("Internal error in InitTransienceSwitches, line ")) << Log();
    EXPECT_TRUE(Logged("< --- Disallowed TSP value >XY<"));
}

TEST_F(OrvQuorelEvaluateTest, QlnNoteMapNamesOnlyItsOwnOptions)
{
    ASSERT_TRUE(Evaluate({"-InFile=" + mDir.Path() + "/a.qln"}));
    EXPECT_TRUE(Logged("OPT(CCP) = >QuorelMMLAnalysis<")) << Log();
    // The map turns the short names used in notes into full option names; an empty text means that
    // there is no such entry.
    EXPECT_EQ(OrvDriver::GetMappedOptName("LDH"), "QuorelSubAssHandling");
    EXPECT_EQ(OrvDriver::GetMappedOptName("WriteExtQln"), "QuorelWriteQlnFileExtended");
    // A name outside the map is no option name: input files cannot reach
    // options such as program paths this way.
    EXPECT_EQ(OrvDriver::GetMappedOptName("QuorelQlnValidatorFullPath"), "");
    // Lookup is case-sensitive: LDH is known, ldh is not.
    EXPECT_EQ(OrvDriver::GetMappedOptName("ldh"), "");
}

TEST_F(OrvQuorelEvaluateTest, ConsolePrefixFromTheEnvironmentOnlyAtTopLevel)
{
    ScopedEnv prefix("QuorelConsoleLogPrefixVar", "[job7]");
    ASSERT_TRUE(Evaluate({"-InFile=" + mDir.Path() + "/a.qln", "-QuorelConsoleLogPrefix=main"}));
    // The variable comes first, then a blank, then the option's own value.
    EXPECT_EQ(Value("QuorelConsoleLogPrefix"), "[job7] main");

    // A second evaluation within one test needs the same resets as a row of the tables; without
    // them it would return at once and the option would stay unevaluated.
    OrvOptionList::Set(nullptr);
    ResetAll();
    OrvLogTestState::ResetQuorel();
    OrvRunTestState::ResetRunState();
    OrvMainTestState::ResetDriver();
    OrvOptionListImpl list;
    OrvOptionList::Set(&list);
    // The variable is still set at this point, so the unchanged "main" is due to the sub-process
    // level of 1. The two literals are wrapped in std::string because the elements of a braced
    // list in a range loop must share one type.
    for (const std::string& word : {"-InFile=" + mDir.Path() + "/a.qln", std::string("-QuorelConsoleLogPrefix=main"),
                                    std::string("-QuorelSubProcLevel=1"), "-QuorelWorkingBaseDir=" + mDir.Path() + "/"})
        list.ProcessWord(word.c_str(), 0);
    ASSERT_NO_THROW(OrvDriver::EvaluateOptions());
    EXPECT_EQ(list.GetOption("QuorelConsoleLogPrefix")->GetValue(), "main");
    OrvOptionList::Set(nullptr);
}

// ---- Directories and customer-mode names -----------------------------------

TEST_F(OrvQuorelEvaluateTest, WorkingDirectoryTests)
{
    const std::string w = mDir.Path() + "/run1";
    std::filesystem::create_directories(w + "/sub");
    // The detour through .. has to disappear: /t/run1/../run1/top.qln gives the working folder
    // /t/run1.
    Given({"-InFile=" + w + "/../run1/top.qln"});
    OrvDriver::SetWorkingDir();
    EXPECT_EQ(OrvRunState::GetWorkingDir(0), w);
    // Argument 1 asks for the same folder with a slash at its end, ready to have a file name
    // appended.
    EXPECT_EQ(OrvRunState::GetWorkingDir(1), w + "/");

    struct Case
    {
        std::string path;
        bool inDir;
        bool inSubDir;
    };
    // The folder itself counts as inside, and a file at any depth below a subfolder counts only
    // for the subfolder test. The last three rows are near misses: run10 merely begins with the
    // same letters, the next path holds the folder in its middle instead of at its start, and RUN1
    // differs in case.
    const Case cases[] = {
        {w + "/a.prt", true, false},
        {w, true, false},
        {w + "/sub/a.prt", false, true},
        {w + "/sub/deeper/a.prt", false, true},
        // Only under the directory at a delimiter counts.
        {mDir.Path() + "/run10/a.prt", false, false},
        {mDir.Path() + "/x" + w + "/a.prt", false, false},
        {mDir.Path() + "/RUN1/a.prt", false, false},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(OrvRunInputs::IsInWorkingDir(c.path), c.inDir) << c.path;
        EXPECT_EQ(OrvRunInputs::IsInWorkingSubDir(c.path), c.inSubDir) << c.path;
        // The combined test has to be exactly the union of the two before it.
        EXPECT_EQ(OrvRunInputs::IsInWorkingDirOrSubDir(c.path), c.inDir || c.inSubDir) << c.path;
    }
}

// The folder a reverse run scans is its working folder; a forward run reads
// no folder, and one given as its input lies in its parent as a file would.
TEST_F(OrvQuorelEvaluateTest, InputDirectoryIsTheWorkingDirectoryOfAReverseRun)
{
    // A folder named like a QLN file, so the name alone cannot tell which of the two the input is.
    std::filesystem::create_directories(mDir.Path() + "/x.qln");
    struct Case
    {
        std::string input;
        bool reverse;
        std::string workingDir;
    };
    // The same x.qln folder gives itself in reverse and its parent in forward direction. A slash
    // at the end must not change that: /t/x.qln/ still yields /t, not /t/x.qln.
    const Case cases[] = {
        {mDir.Path() + "/", true, mDir.Path()},
        {mDir.Path() + "/x.qln", true, mDir.Path() + "/x.qln"},
        {mDir.Path() + "/x.qln", false, mDir.Path()},
        {mDir.Path() + "/x.qln/", false, mDir.Path()},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.input + (c.reverse ? " reverse" : " forward"));
        // Inputs settled earlier are released first, so that the value of this row can be stored.
        OrvOptionsTestState::UnsettleRunInputs();
        static_cast<OrvOptionListItf&>(mList).GetOption("InFile")->SetValue(c.input);
        StoreRunInputs();
        // The direction is set by hand because SetWorkingDir is called on its own here, without
        // the evaluation that normally turns a run around.
        OrvRunState::SetDirections(!c.reverse, c.reverse);
        OrvDriver::SetWorkingDir();
        EXPECT_EQ(OrvRunState::GetWorkingDir(0), c.workingDir);
        EXPECT_TRUE(OrvRunInputs::IsInWorkingDir(c.workingDir + "/a.prt"));
    }
    // Neither direction stays active for whatever runs next.
    OrvRunState::SetDirections(false, false);
}

TEST_F(OrvQuorelEvaluateTest, CustomerModeNames)
{
    // Mode 7 is in use for XPDM yet has no name in this lookup, so it reads like 0 and like the
    // unknown 42.
    const std::map<int, std::string> names = {{0, "<Undefined Customer>"},
                                              {1, "Velmora"},
                                              {3, "Smarteam"},
                                              {6, "VQT"},
                                              {7, "<Undefined Customer>"},
                                              {8, "QJ"},
                                              {42, "<Undefined Customer>"}};
    for (const auto& [mode, name] : names)
        EXPECT_EQ(OrvRunState::GetCustModeName(mode), name) << mode;

    // Neither leaving the undefined mode nor setting the same mode again is worth a warning; only
    // the change from 1 to 2 is.
    OrvRunState::SetCustMode(1);
    OrvRunState::SetCustMode(1);
    EXPECT_FALSE(Logged("Resetting the customer mode"));
    OrvRunState::SetCustMode(2);
    EXPECT_TRUE(Logged("@@ WARNING!: Resetting the customer mode form >Velmora< to Corvale"));
    OrvRunState::SetDirections(false, false);
    // Without an active direction the customer mode reads 0, although 2 was set just before.
    EXPECT_EQ(OrvRunState::GetCustMode(), 0);
}

} // namespace

// ---- Callbacks of the wrapper library ---------------------------------------

namespace
{

TEST_F(OrvQuorelEvaluateTest, WrapperAbortsAndFileTestsReachTheProgram)
{
    ASSERT_TRUE(Evaluate({"-InFile=" + mDir.Path() + "/a.qln"}));
    // The evaluation installs every callback the library reports through:
    // one left out would drop what the library tells the run. The monitor's
    // two are installed only while the monitor records.
    const ORVNXSysUtilsLogState& state = ORVNXSysUtils_LogState();
    // The text beside each flag is printed on failure, so that a missing callback is named instead
    // of showing up as a bare false.
    const std::map<std::string, bool> installed = {
        {"file exists", state.fileExists != nullptr}, {"is a directory", state.fileIsDirectory != nullptr},
        {"file size", state.fileSize != nullptr},     {"files changed", state.filesChanged != nullptr},
        {"tachometer", state.tachometer != nullptr},  {"after a dump", state.afterDump != nullptr},
        {"statistics", state.stats != nullptr},       {"abort", state.abort != nullptr},
        {"error message", state.errorMsg != nullptr}};
    for (const auto& [callback, set] : installed)
        EXPECT_TRUE(set) << callback;
    const bool monitoring = OrvMonitor::GetInstance()->IsActive();
    EXPECT_EQ(state.monitorEnter != nullptr, monitoring);
    EXPECT_EQ(state.monitorExit != nullptr, monitoring);
    const std::string file = MakeFile("five.txt", "12345");
    EXPECT_EQ(ORVNXSysUtils_FileExists(file), 1);
    EXPECT_EQ(ORVNXSysUtils_IsDirectory(mDir.Path()), 1);
    EXPECT_EQ(ORVNXSysUtils_GetFileSize(file), 5u);
    // A missing file is reported as size 0, so a caller cannot tell it from an empty one by the
    // size.
    EXPECT_EQ(ORVNXSysUtils_GetFileSize(mDir.Path() + "/none"), 0u);
    // A size beyond 4 GiB reaches the library whole (a sparse file costs no disk).
    const std::string big = mDir.Path() + "/big.prt";
    // The size is 5368709127 bytes. Kept in 32 bits it would shrink to 1073741831, which the exact
    // comparison below would catch. The ULL suffix is needed because the shift would overflow a
    // plain int.
    std::filesystem::resize_file(MakeFile("big.prt", ""), (5ULL << 30) + 7);
    EXPECT_EQ(ORVNXSysUtils_GetFileSize(big), (5ULL << 30) + 7);
    // A file the library changes (an NX save) is asked about afresh: the
    // run's kept answers go.
    {
        OrvStatCache::RunScope run;
        const std::string saved = MakeFile("saved.prt", "x");
        // This first question makes the run keep the answer 1. The removal below bypasses the
        // cache, so the later 0 depends on ORVNXSysUtils_FilesChanged having dropped the kept
        // answer.
        EXPECT_EQ(OrvFileTools::FileExists(saved), 1);
        std::filesystem::remove(saved);
        ORVNXSysUtils_FilesChanged();
        EXPECT_EQ(OrvFileTools::FileExists(saved), 0);
    }
    // A fact the library finds about a part file reaches the run's statistics.
    OrvRunTestState::ResetStats();
    ORVNXSysUtils_ReportStats(file, QUOR_STATS_IS_FAMILY_PART);
    EXPECT_EQ(OrvQuorelStats::HasFile(QUOR_STATS_IS_FAMILY_PART, file), 1);
    // The statistics are shared by the whole program, so the fact recorded here is wiped before
    // other tests count theirs.
    OrvRunTestState::ResetStats();

    // A fatal stop of the library ends the run through the driver's abort,
    // with the library's return code registered.
    EXPECT_THROW(ORVNXSysUtils_Abort("Stopped in the library", 240), OrvError);
    // The code handed to the library's abort has to arrive unchanged, since it is the one
    // registered for the run.
    EXPECT_EQ(OrvQuorel::GetErrorCode(), 240);
    EXPECT_TRUE(Logged("@@ ERROR   : Stopped in the library")) << Log();
}

} // namespace

namespace
{

TEST_F(OrvQuorelEvaluateTest, ProgramPathIsADirectoryGivenOrTheRunningProgram)
{
    // An existing folder is taken as it stands, and the directory query then only adds the slash
    // at the end.
    OrvDriver::SetProgramPath(mDir.Path());
    EXPECT_EQ(OrvDriver::GetProgramPath(), mDir.Path());
    EXPECT_EQ(OrvDriver::GetProgramDir(), mDir.Path() + "/");

    // A bare name is no folder, so the path of the running program is looked up instead. The check
    // below requires the test binary to be called test_main.
    OrvDriver::SetProgramPath("test_main");
    const std::string path = OrvDriver::GetProgramPath();
    EXPECT_EQ(std::filesystem::path(path).filename(), "test_main") << path;
    EXPECT_EQ(OrvDriver::GetProgramDir(), std::filesystem::path(path).parent_path().string() + "/");
}

} // namespace

namespace
{

// A piece's options come from the file its parent wrote, which holds the
// sheet's values already where the piece needs no other.
TEST_F(OrvQuorelEvaluateTest, SubProcessReadsNoCheatSheet)
{
    const std::string sheet = MakeFile("sheet.txt", "-QuorelSubAssHandling=PerRoot\n-QuorelActivateSendTo=Yes\n");
    ScopedEnv quorel("QUOREL_CHEAT_SHEET", sheet.c_str());
    // Level 1 marks a sub-process. Both options carry values that differ from the sheet's, so
    // reading the sheet would show up in the values as well as in the lock.
    ASSERT_TRUE(Evaluate({"-InFile=" + mDir.Path() + "/a.qln", "-QuorelSubProcLevel=1", "-QuorelSubAssHandling=Never",
                          "-QuorelActivateSendTo=No", "-QuorelWorkingBaseDir=" + mDir.Path() + "/"}));
    EXPECT_FALSE(Logged(" cheat sheet : ")) << Log();
    EXPECT_EQ(Value("QuorelSubAssHandling"), "Never");
    EXPECT_EQ(Value("QuorelActivateSendTo"), "No");
    EXPECT_FALSE(mList.GetOption("QuorelActivateSendTo")->IsLocked());
    EXPECT_FALSE(Logged("Internal error I"));
}

} // namespace
