/*
 * Checks how failures from the two NX interfaces are turned into log lines, a stored last message
 * and error or warning flags. Exceptions go through HandleException, while UF return codes go
 * through the report functions, which also write to the system log. Texts registered as tolerated
 * on the session change how a failure is treated. The tests inject failures by hand or through the
 * simulator and compare the exact lines written.
 */
#include "nxwrapper/ORVNXError.h"

#include <cstdlib>
#include <cstring>

#include "NxWrapperTestSupport.h"
#include "nxsim/ErrorList.h"
#include "nxsim/NXException.h"
#include "nxsim/uf.h"
#include "nxwrapper/ORVNXSession.h"

namespace
{

using nxwrappertest::WrapperTest;
class ORVNXErrorTest : public WrapperTest
{
};

TEST_F(ORVNXErrorTest, AnExceptionBecomesTheLastNXErrorMessage)
{
    EXPECT_EQ(ORVNXError::GetLastNXErrorMessage(), "");
    // With 0 as second argument the exception counts as an error and the result is 0. The message
    // is stored as well as logged.
    EXPECT_EQ(ORVNXException::HandleException(NXOpen::NXException("Part is read only"), 0), 0);
    EXPECT_EQ(ORVNXError::GetLastNXErrorMessage(), "Last NXOpen error message = >Part is read only<");
    EXPECT_TRUE(HasLine("@@ WARNING!: Last NXOpen error message = >Part is read only<"));
    EXPECT_EQ(ORVNXSysUtils_ErrorOccurred(), 1);
    // An exception without text still replaces the stored message, with a fixed filler, so the
    // previous text does not linger.
    EXPECT_EQ(ORVNXException::HandleException(NXOpen::NXException(""), 0), 0);
    EXPECT_EQ(ORVNXError::GetLastNXErrorMessage(),
              "Last NXOpen error message = >... UNFORTUNATELY: ABSOLUTELY NOTHING ...<");
}

TEST_F(ORVNXErrorTest, WarningsOnlyAndToleratedMessages)
{
    // Passing 1 lowers the exception to a warning: the result is 1 and the error flag stays unset.
    EXPECT_EQ(ORVNXException::HandleException(NXOpen::NXException("w"), 1), 1);
    EXPECT_EQ(ORVNXSysUtils_WarningOccurred(), 1);
    EXPECT_EQ(ORVNXSysUtils_ErrorOccurred(), 0);
    // A tolerated text turns the result into 1 even though the second argument is 0, so callers
    // see the same answer as for a warning.
    ORVNXSession::AddToleratedErrorMessage("Cannot modify object controlled by rule", "[COMPONENT-REMOVAL]");
    EXPECT_EQ(ORVNXException::HandleException(NXOpen::NXException("Cannot modify object controlled by rule"), 0), 1);
    // Still an error of the run.
    EXPECT_EQ(ORVNXSysUtils_ErrorOccurred(), 1);
}

TEST_F(ORVNXErrorTest, AFailedUFCallGoesToTheSystemLogAndTheLog)
{
    // Code 0 means success: it is handed back and neither log receives a line.
    EXPECT_EQ(ORVNXError::UFReportError("a.cpp", 7, "UF_x()", 0), 0);
    EXPECT_EQ(ORVNXError::UFReport("a.cpp", 8, "UF_x()", 0), 0);
    EXPECT_TRUE(nxsim::Simulator::Get().syslog.empty());
    EXPECT_TRUE(Lines().empty());
    // The entry the UF call sites use reports a failure in full.
    EXPECT_EQ(ORVNXError::UFReport("a.cpp", 12, "UF_PART_save()", UF_err_save_failed), UF_err_save_failed);
    ASSERT_EQ(nxsim::Simulator::Get().syslog.size(), 1u);
    EXPECT_EQ(nxsim::Simulator::Get().syslog[0],
              "ERROR:\nError [Part could not be saved] [900004] at line 12 in a.cpp [UF_PART_save()]");
    EXPECT_TRUE(HasLine("@@ WARNING!: ERROR:"));
    EXPECT_TRUE(HasLine("Error [Part could not be saved] [900004] at line 12 in a.cpp [UF_PART_save()]"));
    // A code without a known text is still reported with its number, here 123456, next to the
    // filler text.
    ORVNXError::UFReportError("b.cpp", 1, "UF_y()", 123456);
    EXPECT_TRUE(HasLine("Error [<unknown NX UF error>] [123456] at line 1 in b.cpp [UF_y()]"));
    // A tolerated text is a warning led by its reason.
    ORVNXSession::AddToleratedErrorMessage("The second parameter passed in was invalid.", "[SAVE_HISTORY]");
    ClearLog();
    ORVNXError::UFReportError("c.cpp", 2, "UF_z()", UF_err_bad_parameter);
    EXPECT_EQ(Lines().front(), "@@ WARNING : [SAVE_HISTORY] ERROR:");
    // A very long report line is cut to 1023 characters.
    ORVNXError::UFReportError(std::string(2000, 'f'), 3, "UF_w()", UF_err_bad_parameter);
    EXPECT_EQ(nxsim::Simulator::Get().syslog.back().size(), 1023u);
}

TEST_F(ORVNXErrorTest, FailMessagesAndLoadNotes)
{
    // A known code gives the text wrapped in the last message form, whereas an unknown one such as
    // 42 gives the bare filler. Either result is stored as the last message.
    EXPECT_EQ(ORVNXError::UFGetFailMessage(UF_err_file_not_found),
              "Last NXOpen error message = >Failed to find file using current search options<");
    EXPECT_EQ(ORVNXError::UFGetFailMessage(42), "<unknown NX UF error>");
    EXPECT_EQ(ORVNXError::GetLastNXErrorMessage(), "<unknown NX UF error>");
    // Zero initialisation sets n_parts to 0, so there is nothing to report.
    UF_PART_load_status_t status{};
    EXPECT_EQ(ORVNXError::ReportLoadStatus(&status), 0);
    EXPECT_TRUE(Lines().empty());
    status.n_parts = 1;
    status.file_names = static_cast<char**>(std::malloc(sizeof(char*)));
    status.file_names[0] = static_cast<char*>(std::malloc(6));
    std::strcpy(status.file_names[0], "x.prt");
    status.statuses = static_cast<int*>(std::malloc(sizeof(int)));
    status.statuses[0] = UF_err_invalid_part_file;
    // The three blocks allocated by hand are entered in the simulator's count, because
    // ReportLoadStatus releases the status contents. The final check for 0 proves that all three
    // were given back.
    nxsim::Simulator::Get().allocations += 3;
    ORVNXError::ReportLoadStatus(&status);
    EXPECT_EQ(Lines(), (std::vector<std::string>{"@@ INFO    : Load notes:",
                                                 "@@ INFO    :   [x.prt] ==> File is not a valid part file"}));
    EXPECT_EQ(nxsim::Simulator::Get().allocations, 0);
}

TEST_F(ORVNXErrorTest, ErrorListsGiveFiveLinesPerEntry)
{
    NXOpen::ErrorList list;
    list.Add(std::make_unique<NXOpen::ErrorInfo>(17, "bad", "the object", nullptr));
    // Neither a null entry nor a null list writes a line, so the five expected lines all come from
    // the first entry.
    list.Add(nullptr);
    ORVNXError::ReportErrorList(nullptr);
    ORVNXError::ReportErrorList(&list);
    EXPECT_EQ(Lines(), (std::vector<std::string>{"@@ WARNING!: Error Info:", "@@ WARNING!: errcode = >17<",
                                                 "@@ WARNING!: msg     = >bad<", "@@ WARNING!: obj msg = >the object<",
                                                 "@@ WARNING!: obj tag = ><NULL><"}));
}

} // namespace
