// The driver utilities' lookups and checks of single files.

#include <fstream>
#include <string>

#include "qln/OrvQLNFile.h"
#include "run/OrvQuorelUtils.h"
#include "tests/asm/AsmTestSupport.h"
#include "tests/common/ExpectAbort.h"
#include "tests/common/TempDir.h"
#include "tests/support/OrvQLNTestState.h"

namespace
{

// Adds a private folder to the options and captured logs of AsmTest.
class OrvQuorelUtilsFilesTest : public AsmTest
{
protected:
    TempDir mDir;
};

// The folder holds A.prt while a.prt is asked for, so the file system must tell upper from lower
// case for this test. Strict ends the run, Informational logs a line, and No stays silent.
TEST_F(OrvQuorelUtilsFilesTest, ChildFoundOnlyInAnotherCaseIsReportedAsTheModeSays)
{
    std::ofstream(mDir.Path() + "/A.prt") << "x\n";
    const std::string child = mDir.Path() + "/a.prt";
    const std::string father = mDir.Path() + "/top.prt";

    SetOption("QuorelVerifyLowerCasing", "Strict");
    // The message gives bare names for father and child but the full path of the file that was
    // found.
    EXPECT_ABORT(OrvQuorelUtils::VerifyLowerCasing(child, father),
                 ">top.prt< references child file >a.prt< , which exists on the file system,\n"
                 "             but with different upper/lower casing: >" +
                     mDir.Path() + "/A.prt<.\n");

    struct Case
    {
        const char* mode;
        std::string child;
        std::string father;
        const char* expected; // "" for no line at all
    };
    // With an empty father the message starts at the child's name.
    const Case cases[] = {
        {"Informational", child, "", ">a.prt< exists on the file system,"},
        {"No", child, father, ""},
        {"Informational", mDir.Path() + "/A.prt", father, ""},    // spelled as on disk
        {"Informational", mDir.Path() + "/none.prt", father, ""}, // not there in any case
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.mode) + " " + c.child);
        ClearLogs();
        SetOption("QuorelVerifyLowerCasing", c.mode);
        OrvQuorelUtils::VerifyLowerCasing(c.child, c.father);
        // Looks for the phrase and not for an empty log, so unrelated lines do not matter.
        if (*c.expected == '\0')
            EXPECT_EQ(Log().find("upper/lower casing"), std::string::npos) << Log();
        else
            EXPECT_NE(Log().find(c.expected), std::string::npos) << Log();
    }
}

// The reset leaves no file read. The caller gets a null pointer and a logged error, not an abort.
TEST_F(OrvQuorelUtilsFilesTest, FileEntityBeforeTheQlnFileIsReadIsAnInternalError)
{
    OrvQLNTestState::ResetFile();
    EXPECT_EQ(OrvQuorelUtils::GetFileEntity("a.prt", 1), nullptr);
    EXPECT_NE(Log().find("Internal error in OrvQuorelUtils::GetFileEntity, qln file has not been read"),
              std::string::npos);
}

// The result is also written to the first argument, so its old content must not survive.
TEST_F(OrvQuorelUtilsFilesTest, FallbackInstanceNameIsAlwaysEmpty)
{
    std::string out = "stale";
    EXPECT_EQ(OrvQuorelUtils::GetFallbackInstName(out, nullptr), "");
    EXPECT_EQ(out, "");
}

} // namespace
