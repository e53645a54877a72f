// Direction, output format, assembly mapping and input suffix must fit.

#include <filesystem>

#include "run/OrvRunState.h"
#include "main/OrvDriver.h"
#include "base/strings/OrvStringTools.h"
#include "main/OrvMain.h"
#include "tests/main/DriverTestSupport.h"
#include "tests/support/OrvMainTestState.h"
#include "tests/support/OrvLogTestState.h"
#include "tests/support/OrvRunTestState.h"

namespace
{

// Runs the option checks against option lists built by hand and reduces the outcome to a string
// that can be compared. Check() shows only whether the run was stopped; the reason is read from
// the captured log and from the error code, so a test has to look at all three before it resets
// anything.
class OrvCheckModeAndOptionsTest : public DriverTest
{
protected:
    // The reason the checks aborted with, or "" when they passed.
    std::string Check()
    {
        try
        {
            // An OrvError is the expected way for the checks to refuse a run. An exception of
            // another type is not caught here and fails the test.
            OrvCheckModeAndOptions();
            return "";
        }
        catch (const OrvError&)
        {
            return "aborted";
        }
    }
};

TEST_F(OrvCheckModeAndOptionsTest, DirectionFormatMappingAndSuffixMustFit)
{
    // One row is one complete command line plus its expected outcome. The reason is matched as
    // part of the log, so other messages may stand round it.
    struct Case
    {
        bool reverse;
        const char* outFormat;
        const char* asmMap;
        const char* input;  // a file made in the work folder; "DIR" a folder without a dot
        const char* reason; // nullptr: the checks pass; "%P" stands for the product name
    };
    const Case cases[] = {
        {false, "NX", "CC6", "a.qln", nullptr},
        {false, "CATIA", "CC6", "a.plmxml", nullptr},
        {false, "SW", "CC6", "a.xpdm", nullptr},
        // Suffixes count in either case.
        {false, "CREO", "CC6", "a.QLN", nullptr},
        {false, "NX", "CC1", "a.qln", "(Disallowed option combination for %P (repair), OutFormat = >NX<)"},
        {false, "PLMXML", "CC6", "a.qln", "(Disallowed option combination for %P (repair), OutFormat = >PLMXML<)"},
        // STEP files have no importer.
        {false, "NX", "CC6", "a.stp", "(Disallowed input file for %P (repair), suffix = >stp<)"},
        {false, "NX", "CC6", "a.STEP", "(Disallowed input file for %P (repair), suffix = >STEP<)"},
        {false, "NX", "CC6", "noext", "(Disallowed input file for %P (repair), suffix = ><)"},
        {true, "QLN", "CC6", "a.prt", nullptr},
        {true, "TXT", "CC1", "a.plmxml", nullptr},
        {true, "QLN", "CC6", "DIR", nullptr},
        {true, "QLN", "CC6", "a.asm", "(Disallowed input file for %P (NX->QLN conversion), suffix = >asm<)"},
        // Reverse suffixes are compared exactly.
        {true, "QLN", "CC6", "B.PRT", "(Disallowed input file for %P (NX->QLN conversion), suffix = >PRT<)"},
        {true, "PLMXML", "CC6", "b.PLMXML",
         "(Disallowed input file for %P (NX->PLMXML conversion), suffix = >PLMXML<)"},
        {true, "CATIA", "CC6", "a.prt", "(Disallowed option combination for %P (NX->CATIA conversion))"},
    };
    for (const Case& c : cases)
    {
        // All rows share one fixture, so what the row before left behind is cleared here by hand.
        // The framework calls TearDown once more after the last row, so it has to bear repeated
        // calls.
        TearDown();
        mLog.Clear();
        OrvLogTestState::ResetQuorel();
        OrvRunTestState::ResetRunState();
        OrvMainTestState::ResetDriver();
        // The list lives for one row only; it is unregistered at the end of the loop body, before
        // it goes out of scope.
        OrvOptionListImpl list;
        OrvOptionList::Set(&list);
        std::string input;
        if (std::string(c.input) == "DIR")
        {
            input = mDir.Path() + "/scan" + (c.reverse ? "R" : "F");
            std::filesystem::create_directories(input);
        }
        else
        {
            input = MakeFile(c.input);
        }
        // The first row gives -InFile with the path of a.qln, -OutFormat=NX, -AsmMap=CC6 and
        // -QuorelReverse=No.
        const std::vector<std::string> words = {"-InFile=" + input, std::string("-OutFormat=") + c.outFormat,
                                                std::string("-AsmMap=") + c.asmMap,
                                                std::string("-QuorelReverse=") + (c.reverse ? "Yes" : "No")};
        for (const std::string& word : words)
            list.ProcessWord(word.c_str(), 0);

        const std::string result = Check();
        const std::string log = mLog.All();
        if (c.reason == nullptr)
        {
            EXPECT_EQ(result, "") << c.input << " " << c.outFormat << "\n" << log;
            EXPECT_EQ(OrvQuorel::GetErrorCode(), 0);
        }
        else
        {
            // For a.stp the log must hold "@@ ERROR   : (Disallowed input file for", then the text
            // of Product(), then "(repair), suffix = >stp<)".
            const std::string reason = OrvStringTools::ReplaceSubString(c.reason, "%P", Product());
            EXPECT_EQ(result, "aborted") << c.input << " " << c.outFormat;
            EXPECT_NE(log.find("@@ ERROR   : " + reason), std::string::npos) << reason << "\n" << log;
            // A refused combination or suffix ends with 211, whereas the missing input of the
            // patch test below ends with 210.
            EXPECT_EQ(OrvQuorel::GetErrorCode(), 211);
        }
        if (std::string(c.input) == "DIR")
        {
            EXPECT_NE(log.find("Infile is a directory, scanning complete contents of"), std::string::npos);
        }
        OrvOptionList::Set(nullptr);
    }
}

TEST_F(OrvCheckModeAndOptionsTest, PatchRunOnlyNeedsAnExistingInput)
{
    const std::string missing = mDir.Path() + "/gone.qln";
    Given({"-InFile=" + missing, "-QuorelPatchQlnFile=Yes"});
    EXPECT_EQ(Check(), "aborted");
    EXPECT_TRUE(Logged("File/directory subject to patch/scan does not exist : " + missing)) << Log();
    EXPECT_EQ(OrvQuorel::GetErrorCode(), 210);

    // An existing input passes whatever format and suffix say.
    OrvLogTestState::ResetQuorel();
    // The first half has left error code 210 and its own options behind; without these resets they
    // would reach the second check.
    OrvRunTestState::ResetRunState();
    OrvMainTestState::ResetDriver();
    OrvOptionListImpl list;
    OrvOptionList::Set(&list);
    // Both settings are refused in the table above for a forward run: suffix stp, and PLMXML as
    // output format. Passing here shows that patch mode skips both checks.
    const std::string input = MakeFile("a.stp");
    for (const std::string& word :
         {"-InFile=" + input, std::string("-QuorelPatchQlnFile=Yes"), std::string("-OutFormat=PLMXML")})
        list.ProcessWord(word.c_str(), 0);
    EXPECT_EQ(Check(), "");
    EXPECT_TRUE(Logged(" runs in QLN file patch mode"));
    OrvOptionList::Set(nullptr);
}

} // namespace
