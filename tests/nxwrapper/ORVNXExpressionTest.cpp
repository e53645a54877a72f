// The expression wrapper against the NX stand-in: reading and writing, the
// design-table references of formula and comment, and their repairs.

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "NxWrapperTestSupport.h"
#include "nxsim/Simulator.h"
#include "nxwrapper/ORVNXExpression.h"
#include "nxwrapper/ORVNXObjectList.h"
#include "nxwrapper/ORVNXObjectManager.h"
#include "nxwrapper/ORVNXPart.h"
#include "nxwrapper/ORVNXSysUtils.h"
#include "tests/support/ORVNXTestState.h"

namespace
{

// Gives each test a temporary folder for its part file and spreadsheets. A test writes the part
// with Part, looks expressions up by name with Find, and checks both the formula NX holds and the
// log text.
class ORVNXExpressionTest : public nxwrappertest::WrapperTest
{
protected:
    // The base setup runs first, then part state left from an earlier test is dropped. The log
    // level is set explicitly because the tests search for low-level lines such as the
    // [DBGWARNING] one.
    void SetUp() override
    {
        WrapperTest::SetUp();
        ORVNXTestState::ResetPart();
        ORVNXSysUtils_SetLogLevel(5);
    }
    // Wrappers are cleaned up before the part state is reset, and the base teardown comes last.
    // Emptying the test switches here keeps a switch set by one test from reaching the next, even
    // if that test returned early.
    void TearDown() override
    {
        ORVNXObjectManager::Cleanup();
        ORVNXTestState::ResetPart();
        ORVNXSysUtils_InitGenericTestSwitch("");
        WrapperTest::TearDown();
    }
    // A part "p.prt" of the given expression records.
    ORVNXPart* Part(const std::string& records)
    {
        // After the header, a record holds id, name, type, two numbers, formula, value and
        // comment, separated by bars. A single dash stands for no value or no comment, so the
        // texts themselves must not contain a bar.
        nxwrappertest::WriteFile(dir_ / "p.prt", "NXSIM-PART 1\npart uid=|units=MM\n" + records);
        return ORVNXPart::Open((dir_ / "p.prt").c_str(), nullptr, 0, 0, static_cast<ORV_CLASSIFY_VALIDATE_MODE>(1),
                               nullptr, ORV_NXPART_TYPE_UNDEFINED);
    }
    // Searches the part's list from the front and returns the first match, or null if there is
    // none. It asks the part for its expressions on every call, so tests call it again after a
    // change to see the current state. An expression whose read failed early has an empty name and
    // is found with "".
    static ORVNXExpression* Find(ORVNXPart* part, const std::string& name)
    {
        ORVNXObjectList* expressions = part->GetExpressions();
        // The null check sits in the loop condition, so a part that gives no list is treated like
        // one without expressions.
        for (std::uint64_t i = 0; expressions && i < expressions->Size(); ++i)
        {
            auto* expression = static_cast<ORVNXExpression*>(expressions->Get(i));
            if (expression->GetName() == name)
                return expression;
        }
        return nullptr;
    }
    // Searches the log as one text, so it says whether something was written but not how often.
    // Count is for that: it gives the number of lines that contain the text, counting a line once
    // even if the text occurs in it twice.
    bool LogHas(const std::string& text) { return log_.str().find(text) != std::string::npos; }
    int Count(const std::string& text)
    {
        int n = 0;
        for (const std::string& line : Lines())
            n += line.find(text) != std::string::npos ? 1 : 0;
        return n;
    }
    std::string Path(const std::string& name) { return dir_ / name; }

    nxwrappertest::TempDir dir_;
};

TEST_F(ORVNXExpressionTest, ReadsNameTypeFormulaCommentAndValue)
{
    const struct Case
    {
        const char* name;
        const char* type;
        const char* formula;
        const char* comment;
        // The expected text depends on the type: a Number gets seven decimals, so 3 becomes
        // 3.0000000, an Integer gets none, a true Boolean reads 1, and a String loses the quotes
        // its formula has.
        const char* value;
        ORV_NX_EXPRESSION_TYPE typeEnum;
    } cases[] = {
        {"n", "Number", "2.5", "", "2.5000000", ORV_NX_EXPRESSION_NUMBER},
        {"i", "Integer", "7", "", "7", ORV_NX_EXPRESSION_INTEGER},
        {"b", "Boolean", "true", "", "1", ORV_NX_EXPRESSION_BOOLEAN},
        {"s", "String", "\"abc\"", "", "abc", ORV_NX_EXPRESSION_STRING},
        // The comment keeps every further " //".
        {"c", "Number", "a+b", "note // more", "3.0000000", ORV_NX_EXPRESSION_NUMBER},
        // A point has no value as text.
        {"p", "Point", "point(0,0,0)", "", "", ORV_NX_EXPRESSION_POINT},
    };
    ORVNXPart* part = Part("expr 1|n|Number|1|1|2.5|2.5|-\n"
                           "expr 2|i|Integer|1|1|7|7|-\n"
                           "expr 3|b|Boolean|1|1|true|1|-\n"
                           "expr 4|s|String|1|1|\"abc\"|abc|-\n"
                           "expr 5|c|Number|1|1|a+b|3|note // more\n"
                           "expr 6|p|Point|1|1|point(0,0,0)|-|-\n");
    ASSERT_NE(part, nullptr);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ORVNXExpression* expression = Find(part, c.name);
        ASSERT_NE(expression, nullptr);
        EXPECT_EQ(expression->GetType(), c.type);
        EXPECT_EQ(expression->GetTypeEnum(), c.typeEnum);
        EXPECT_EQ(expression->GetFormula(), c.formula);
        EXPECT_EQ(expression->GetComment(), c.comment);
        EXPECT_EQ(expression->GetCurrentValAsString(), c.value);
        EXPECT_EQ(expression->GetStatus(), ORV_NX_EXPRESSION_READ);
        EXPECT_EQ(expression->CharacteristicName(), c.name);
    }
    EXPECT_TRUE(LogHas("[DBGWARNING] [reading current value as string] is NYI for expression >p< of type >Point<"));

    // A read expression is not asked again: a fault on NX's side goes unnoticed.
    nxsim::Simulator::Get().AddFault("p.prt expression-read-throws \"gone\"");
    EXPECT_EQ(Find(part, "n")->ReadFromNX(), 0);
}

TEST_F(ORVNXExpressionTest, ReadFailuresAreReportedAndKeepTheirStatus)
{
    // Each record fails differently: v has no value, w has a type the wrapper does not know, e
    // will throw while being read, and f has a right-hand side without a formula.
    ORVNXPart* part = Part("expr 1|v|Number|1|0|cellread(\"x.xls\",\"A1\")|-|-\n"
                           "expr 2|w|Weird|1|1|1|1|-\n"
                           "expr 3|e|Number|1|1|1|1|-\n"
                           "expr 4|f|Number|1|1||1|starts with a comment\n");
    ASSERT_NE(part, nullptr);
    // An exception while the expression is read names it when NX's text hints at a syntax error.
    nxsim::Simulator::Get().AddFault("p.prt expression-read-throws \"Data error\" e");
    // Opening the part has not read the expressions yet. The first Find below does, so the fault
    // for e must be set before it, and the messages of all four records land in the log cleared
    // here.
    ClearLog();
    ORVNXExpression* value = Find(part, "v");
    EXPECT_EQ(value->GetStatus(), ORV_NX_EXPRESSION_VALUE_FAILED);
    EXPECT_TRUE(LogHas("Last NXOpen error message = >Cannot evaluate expression >v<<"));
    // Status 3 stays: every read goes to NX again and fails again.
    EXPECT_EQ(value->ReadFromNX(), 1);
    // While the part holds expressions that could not be read properly, it answers that its
    // expressions cannot be internalized.
    EXPECT_EQ(part->CanInternalizeExpressions(), 0);

    EXPECT_EQ(Find(part, "w")->GetTypeEnum(), ORV_NX_EXPRESSION_UNKNOWN);
    EXPECT_TRUE(LogHas("Encountered an expression with unknown type >Weird<"));

    EXPECT_TRUE(LogHas("Most likely this is because the syntax of the expression is not correct, or the design "
                       "table reference cannot be resolved."));
    EXPECT_TRUE(LogHas("Expression[] within [p.prt], <attempt to read the complete expression>"));
    // The read of e threw before its name was stored, so it can only be found under the empty
    // name, and the message above shows empty brackets for the same reason.
    EXPECT_EQ(Find(part, "")->GetStatus(), ORV_NX_EXPRESSION_UNREAD);

    // A right-hand side that begins with " //" has an empty formula.
    EXPECT_EQ(Find(part, "f")->GetComment(), "starts with a comment");
    EXPECT_TRUE(LogHas("Setting an empty formula (on expression [f] within [p.prt] ) will not be possible"));
}

TEST_F(ORVNXExpressionTest, Dumps)
{
    ORVNXPart* part = Part("expr 1|e|Number|1|1|1|1|-\n");
    ASSERT_NE(part, nullptr);
    ORVNXExpression* e = Find(part, "e");
    e->SetComment("c");

    ClearLog();
    // The second argument adds the part name, the third pads the columns, and the last indents.
    // Here the name is shown, nothing is padded, and the two spaces of indentation precede the
    // given prefix.
    e->OneLinerDump("> ", 1, 0, 2);
    EXPECT_TRUE(LogHas("   > [p.prt] [e] [1] [1.0000000] [Number] [c]")) << log_.str();
    ClearLog();
    e->OneLinerDump("", 0, 1, 0);
    // Padded columns are 18, 100, 15, 10 and 30 characters wide, brackets included, with one space
    // between them. For example, [e] takes 3 characters and gets 15 spaces, and [1.0000000] takes
    // 11 and gets 4.
    EXPECT_TRUE(LogHas("[e]" + std::string(15, ' ') + " [1]" + std::string(97, ' ') + " [1.0000000]" +
                       std::string(4, ' ') + " [Number]   [c]" + std::string(27, ' ')))
        << log_.str();
    ClearLog();
    e->Dump(1);
    EXPECT_EQ(Count(" --------------------------------"), 2);
    EXPECT_TRUE(LogHas(" currval = >1.0000000<"));
}

// The six forms of a spreadsheet piece, and a comment-only reference.
TEST_F(ORVNXExpressionTest, SpreadsheetReferencesAreClassified)
{
    nxwrappertest::WriteFile(dir_ / "a.xls", "");
    const std::string dir = dir_.Path() + "/";
    const struct Case
    {
        const char* name;
        std::string formula;
        std::string comment;
        // Both maps lead from the bare file name to the name of the expression that refers to it.
        // A file found on disk goes to the active map, while a missing one, or one named only in
        // the comment, goes to the inactive map.
        std::map<std::string, std::string> active;
        std::map<std::string, std::string> inactive;
        // 1 reports a formula reference that is missing, has no path or variable in front, or puts
        // an absolute path behind the variable. The last two enter neither map, even though a.xls
        // exists. A mention in the comment alone leaves the result at 0.
        int result;
    } cases[] = {
        {"getenvHere", "cellread(getenv(\"V\") + \"a.xls\",\"B3\")", "", {{"a.xls", "getenvHere"}}, {}, 0},
        {"getenvMissing", "getenv(\"V\") + \"m.xls\"", "", {}, {{"m.xls", "getenvMissing"}}, 1},
        {"absoluteHere", "cellread(\"" + dir + "a.xls\",\"A1\")", "", {{"a.xls", "absoluteHere"}}, {}, 0},
        {"absoluteMissing", "\"/elsewhere/m.xlsx\"", "", {}, {{"m.xlsx", "absoluteMissing"}}, 1},
        {"bareName", "\"a.xls\"", "", {}, {}, 1},
        {"absoluteBehindVariable", "getenv(\"V\") + \"" + dir + "a.xls\"", "", {}, {}, 1},
        {"commentOnly", "1", "getenv(\"V\") + \"a.xls\"", {}, {{"a.xls", "commentOnly"}}, 0},
        {"notASpreadsheet", "\"notes.txt\" + \"B3\"", "", {}, {}, 0},
    };
    std::string records;
    int id = 0;
    for (const Case& c : cases)
        records += "expr " + std::to_string(++id) + "|" + c.name + "|Number|1|1|" + c.formula + "|1|" +
                   (c.comment.empty() ? "-" : c.comment) + "\n";
    ORVNXPart* part = Part(records);
    ASSERT_NE(part, nullptr);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The maps are created anew for each case, so that entries from the case before cannot
        // satisfy or spoil the exact comparison.
        std::map<std::string, std::string> active;
        std::map<std::string, std::string> inactive;
        EXPECT_EQ(Find(part, c.name)->GetRefdDocInfo("V", 0, active, inactive), c.result);
        EXPECT_EQ(active, c.active);
        EXPECT_EQ(inactive, c.inactive);
    }
}

// The C form fills null-terminated arrays and leaves out what does not fit.
TEST_F(ORVNXExpressionTest, DocumentKeysIntoCallerBuffers)
{
    nxwrappertest::WriteFile(dir_ / "a.xls", "");
    // With its extension this name has 44 characters, far more than the 16 bytes of a buffer. The
    // file exists, so only its length keeps it out of the active array.
    const std::string longName(40, 'x');
    nxwrappertest::WriteFile(dir_ / (longName + ".xls"), "");
    ORVNXPart* part = Part("expr 1|d|Number|1|1|getenv(\"V\") + \"a.xls\" + getenv(\"V\") + \"" + longName +
                           ".xls\"|1|getenv(\"V\") + \"gone.xls\"\n");
    ASSERT_NE(part, nullptr);
    char buffers[4][16];
    char* active[3] = {buffers[0], buffers[1], buffers[2]};
    char* inactive[2] = {buffers[3], nullptr};
    ClearLog();
    EXPECT_EQ(Find(part, "d")->GetRefdDocInfoC("V", 0, active, inactive, 2, 16), 0);
    EXPECT_STREQ(active[0], "a.xls");
    // The end mark is written into the pointer array itself: slot 1 pointed to buffers[1] before
    // the call and is null afterwards. A caller that allocates its buffers must therefore keep
    // their addresses elsewhere to release them.
    EXPECT_EQ(active[1], nullptr);
    EXPECT_STREQ(inactive[0], "gone.xls");
    EXPECT_EQ(inactive[1], nullptr);
    EXPECT_TRUE(LogHas("does not fit into 16 bytes"));
}

TEST_F(ORVNXExpressionTest, InternalizeRewritesAbsolutePathsIntoTheVariableForm)
{
    nxwrappertest::WriteFile(dir_ / "sheet.xlsx", "");
    const std::string formula =
        "cellread(\"" + Path("sheet.xlsx") + "\",\"A1\")+cellread(\"" + Path("sheet.xlsx") + "\",\"A2\")";
    ORVNXPart* part = Part("expr 1|d1|Number|1|1|" + formula + "|1|kept\n");
    ASSERT_NE(part, nullptr);
    ClearLog();
    // -1 says that the expression was changed, and 0 that nothing had to be done. Both mentions of
    // the sheet are rewritten in this one call.
    EXPECT_EQ(Find(part, "d1")->Internalize("VLM_DESIGNTABLE_DIR"), -1);
    const std::string expected = "cellread(getenv(\"VLM_DESIGNTABLE_DIR\") + \"sheet.xlsx\",\"A1\")+"
                                 "cellread(getenv(\"VLM_DESIGNTABLE_DIR\") + \"sheet.xlsx\",\"A2\")";
    EXPECT_TRUE(LogHas("Expression[d1]: formula = >" + formula + "< gets changed to")) << log_.str();
    // The new formula is logged on a line of its own, indented by the length of the label, so that
    // it stands right below the old one.
    EXPECT_TRUE(LogHas(std::string(std::string("Expression[d1]: formula = ").size(), ' ') + ">" + expected + "<"));
    EXPECT_TRUE(
        LogHas("Finished to internalize the expression [d1]" + std::string(14, ' ') + " within >p.prt<, ret = -1"));
    ORVNXExpression* again = Find(part, "d1"); // read back from NX
    EXPECT_EQ(again->GetFormula(), expected);
    EXPECT_EQ(again->GetComment(), "kept");
    // The variable form is final: a second run finds nothing to rewrite, so repeated runs do not
    // mark the expression as changed again.
    EXPECT_EQ(again->Internalize("VLM_DESIGNTABLE_DIR"), 0);
}

// A suspicious reference freezes the expression to its value: a String value
// goes to NX in its quotes and stays there, the old formula becomes the comment.
TEST_F(ORVNXExpressionTest, InternalizeFreezesSuspiciousReferencesOnce)
{
    nxwrappertest::WriteFile(dir_ / "t.xls", "");
    const std::string bare = "cellread(\"t.xls\",\"A1\")";
    // t.xls is named without a path, which makes the reference suspicious although the file
    // exists. For s the value abc becomes the formula "abc" in quotes. For useless the quoted
    // value equals the formula it already has, so a freeze would change nothing.
    ORVNXPart* part = Part("expr 1|s|String|1|1|" + bare +
                           "|abc|-\n"
                           "expr 2|n|Number|1|1|" +
                           bare +
                           "|2.5|-\n"
                           "expr 3|useless|String|1|1|\"t.xls\"|t.xls|-\n"
                           "expr 4|pt|Point|1|1|" +
                           bare + "|-|-\n");
    ASSERT_NE(part, nullptr);
    const struct Case
    {
        const char* name;
        int result;
        const char* formula; // as NX holds it afterwards
        std::string comment;
    } cases[] = {
        {"s", -1, "\"abc\"", bare},
        {"n", -1, "2.5000000", bare},
        {"useless", 0, "\"t.xls\"", ""},
        // A point has no value to freeze to: the freeze fails, says so and
        // changes nothing.
        {"pt", 0, "cellread(\"t.xls\",\"A1\")", ""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Find(part, c.name)->Internalize("VLM_DESIGNTABLE_DIR"), c.result);
        ORVNXExpression* again = Find(part, c.name);
        EXPECT_EQ(again->GetFormula(), c.formula);
        EXPECT_EQ(again->GetComment(), c.comment);
    }
    EXPECT_TRUE(LogHas("Do not invalidate the expression >useless< within >p.prt<, swap would be useless"));
    EXPECT_TRUE(LogHas("Setting formula [] on expression [pt] within [p.prt] ) fails or is impossible")) << log_.str();
}

// A freeze that fails does not hide what the part's other expressions
// changed: the part counts as changed, so that it is saved with them.
TEST_F(ORVNXExpressionTest, FailedFreezeKeepsThePartsOtherChanges)
{
    nxwrappertest::WriteFile(dir_ / "t.xls", "");
    const std::string bare = "cellread(\"t.xls\",\"A1\")";
    // The expression that can be frozen comes first and the one that fails comes last. The result
    // must still be -1, so the later failure may not overwrite the change already noted for n.
    ORVNXPart* part = Part("expr 1|n|Number|1|1|" + bare + "|2.5|-\nexpr 2|pt|Point|1|1|" + bare + "|-|-\n");
    ASSERT_NE(part, nullptr);
    EXPECT_EQ(part->InternalizeExpressions("VLM_DESIGNTABLE_DIR"), -1);
    EXPECT_TRUE(part->IsMarked(PART_IS_DIRTY, ORV_NXOBJECT_MARKER_FILTERING_MUST_BE_SET));
    EXPECT_EQ(Find(part, "n")->GetFormula(), "2.5000000");
}

// A file the caller names as no design table is left as the formula names it,
// neither rewritten nor frozen, although the reference rule takes it for one;
// a quoted path of the folder of a table that names no table keeps its path.
TEST_F(ORVNXExpressionTest, InternalizeLeavesFilesThatAreNoTables)
{
    nxwrappertest::WriteFile(dir_ / "t.xls", "");
    nxwrappertest::WriteFile(dir_ / "W300.prt", "");
    const std::string userText = "\"C:\\models\\W300.prt\"";
    const std::string frozen = "cellread(\"C:\\x\\gone.dat\",\"A1\")";
    // Both files lie in the part's folder, but only t.xls is a table. Its path is rewritten while
    // the path to W300.prt stays, even without a set of other files.
    const std::string sameFolder =
        "cellread(\"" + Path("t.xls") + "\",\"A1\")+cellread(\"" + Path("W300.prt") + "\",\"A1\")";
    const std::set<std::string> others = {"W300.prt", "gone.dat"};
    const struct Case
    {
        const char* name;
        // Null means that no file is exempt. u1 and u2 share one formula, as do f1 and f2, so the
        // set alone decides the outcome. Without it, u1 is rewritten because W300.prt lies beside
        // the part, and f1 is frozen to 3.0000000 because gone.dat is nowhere.
        const std::set<std::string>* otherFiles;
        int result;
        std::string formula; // as NX holds it afterwards
    } cases[] = {
        {"u1", nullptr, -1, "getenv(\"V\") + \"W300.prt\""},
        {"u2", &others, 0, userText},
        {"f1", nullptr, -1, "3.0000000"},
        {"f2", &others, 0, frozen},
        {"s1", nullptr, -1, "cellread(getenv(\"V\") + \"t.xls\",\"A1\")+cellread(\"" + Path("W300.prt") + "\",\"A1\")"},
    };
    // The part file holds a backslash doubled.
    const auto inFile = [](std::string text)
    {
        // The search resumes two characters on, past the inserted backslash and the one it
        // doubles. In C:\x the match is at 2, the pair then fills 2 and 3, and the search goes on
        // at 4. A smaller step would find the same backslash again without end.
        for (std::size_t at = text.find('\\'); at != std::string::npos; at = text.find('\\', at + 2))
            text.insert(at, 1, '\\');
        return text;
    };
    const std::string value = inFile("C:\\models\\W300.prt");
    ORVNXPart* part =
        Part("expr 1|u1|String|1|1|" + inFile(userText) + "|" + value + "|-\n" + "expr 2|u2|String|1|1|" +
             inFile(userText) + "|" + value + "|-\n" + "expr 3|f1|Number|1|1|" + inFile(frozen) + "|3|-\n" +
             "expr 4|f2|Number|1|1|" + inFile(frozen) + "|3|-\n" + "expr 5|s1|Number|1|1|" + sameFolder + "|1|-\n");
    ASSERT_NE(part, nullptr);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Find(part, c.name)->Internalize("V", c.otherFiles), c.result);
        EXPECT_EQ(Find(part, c.name)->GetFormula(), c.formula);
    }
}

// A text longer than what replaces it, named twice near the formula's start:
// both occurrences are rewritten.
TEST_F(ORVNXExpressionTest, RewritesReachEveryOccurrenceOfALongerText)
{
    // The path is longer than its replacement, so the formula shrinks with the first rewrite and
    // the second occurrence moves towards the front. A position kept from before the rewrite would
    // miss it.
    const std::string deep = Path("a-folder-name-longer-than-the-getenv-form/sheet.xlsx");
    std::filesystem::create_directories(Path("a-folder-name-longer-than-the-getenv-form"));
    nxwrappertest::WriteFile(deep, "");
    nxwrappertest::WriteFile(Path("sheet.xlsx"), ""); // beside the part, where it is looked for
    const std::string formula = "cellread(\"" + deep + "\",\"A1\")+cellread(\"" + deep + "\",\"A2\")";
    ORVNXPart* part = Part("expr 1|d|Number|1|1|" + formula + "|1|-\nexpr 2|r|Number|1|1|" + formula + "|1|-\n");
    ASSERT_NE(part, nullptr);

    EXPECT_EQ(Find(part, "d")->Internalize("V"), -1);
    EXPECT_EQ(Find(part, "d")->GetFormula(),
              "cellread(getenv(\"V\") + \"sheet.xlsx\",\"A1\")+cellread(getenv(\"V\") + \"sheet.xlsx\",\"A2\")");
    EXPECT_EQ(Find(part, "d")->Internalize("V"), 0);

    const std::string shallow = Path("s.xlsx");
    // Reroute takes the whole path as the text to replace. The new target was not created on disk,
    // so the call does not depend on the file being there.
    EXPECT_EQ(Find(part, "r")->Reroute(deep.c_str(), shallow.c_str()), -1);
    EXPECT_EQ(Find(part, "r")->GetFormula(),
              "cellread(\"" + shallow + "\",\"A1\")+cellread(\"" + shallow + "\",\"A2\")");
}

TEST_F(ORVNXExpressionTest, RerouteReplacesEveryOccurrenceAndWritesOnce)
{
    ORVNXPart* part = Part("expr 1|r|Number|1|1|getenv(\"V\") + \"old.xls\" + getenv(\"V\") + \"old.xls\"|1|-\n");
    ASSERT_NE(part, nullptr);
    ORVNXExpression* r = Find(part, "r");
    // A new name equal to the old one, an old name that does not occur, and an empty old name each
    // change nothing and return 0. The empty one matters because an empty text matches at every
    // position.
    EXPECT_EQ(r->Reroute("old.xls", "old.xls"), 0);
    EXPECT_EQ(r->Reroute("absent.xls", "new.xls"), 0);
    EXPECT_EQ(r->Reroute("", "new.xls"), 0);
    // The fault works once. The first write fails and returns 4711, and the same request then
    // succeeds, so a failed attempt does not block a later one.
    nxsim::Simulator::Get().AddFault("p.prt expression-set-throws \"locked\" times=1");
    EXPECT_EQ(r->Reroute("old.xls", "new.xls"), 4711);
    ClearLog();
    EXPECT_EQ(Find(part, "r")->Reroute("old.xls", "new.xls"), -1);
    // The formula names old.xls twice, yet a single write is logged: all replacements are made in
    // the text before it goes to NX.
    EXPECT_EQ(Count("SetFormula       >"), 1);
    EXPECT_EQ(Find(part, "r")->GetFormula(), "getenv(\"V\") + \"new.xls\" + getenv(\"V\") + \"new.xls\"");
}

TEST_F(ORVNXExpressionTest, TestSwitchesTurnTheRepairsOff)
{
    nxwrappertest::WriteFile(dir_ / "t.xls", "");
    ORVNXPart* part = Part("expr 1|d|Number|1|1|cellread(\"" + Path("t.xls") + "\",\"A1\")|1|-\n");
    ASSERT_NE(part, nullptr);
    // Each switch turns off one of the three calls below. The table exists and is named by its
    // absolute path, a form Internalize otherwise rewrites, so the results of 0 come from the
    // switches.
    ORVNXSysUtils_InitGenericTestSwitch("DontInvalidateNXDTs,DontInternalizeNXDTs,DontRerouteNXDTs");
    ORVNXExpression* d = Find(part, "d");
    EXPECT_EQ(d->Invalidate(), 0);
    EXPECT_EQ(d->Internalize("V"), 0);
    EXPECT_EQ(d->Reroute("t.xls", "u.xls"), 0);
    ORVNXSysUtils_InitGenericTestSwitch("");
    EXPECT_EQ(Find(part, "d")->GetFormula(), "cellread(\"" + Path("t.xls") + "\",\"A1\")");
}

} // namespace
