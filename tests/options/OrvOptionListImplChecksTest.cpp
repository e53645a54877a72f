/*
 * Runs the option list's checks against real files in a scratch folder and compares what they
 * leave behind: the derived output and log names, the format masks, the error texts and the
 * untouched inputs. The table-driven tests build a new folder, log capture and option list for
 * each row, feed the list its words, call one check method and then look at the options. The list
 * under test is registered through OrvOptionList::Set, and the fixture's own list is registered
 * again before the local one goes out of scope. Other tests work directly on the fixture's list,
 * one scenario per test.
 */
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "OrvOptionTestSupport.h"
#include "options/OrvOptError.h"

namespace
{

// A file that cannot be opened reads as an empty string, so comparing the result with "input"
// fails for a removed file just as it does for an overwritten one.
std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A folder with an input file, an input folder and an output folder. "@" in
// a case stands for the folder's path.
class CheckFolder
{
public:
    // The inputs carry known text so that a test can tell whether a check wrote to them. The
    // folder rel1.2 has a dot in its name while the file model in it has none: a search for the
    // extension that looked at the whole path would cut the name inside the folder part.
    CheckFolder()
    {
        mDir.Write("a.qln", "input");
        mDir.Write("asm.prt", "input");
        mDir.Write("x.log", "input log");
        std::filesystem::create_directories(mDir.Path() + "/out");
        std::filesystem::create_directories(mDir.Path() + "/logs");
        std::filesystem::create_directories(mDir.Path() + "/indir");
        // The folder must exist before rel1.2/model is written into it.
        std::filesystem::create_directories(mDir.Path() + "/rel1.2");
        mDir.Write("rel1.2/model", "input");
    }
    // Replaces "@" wherever it stands, so it serves whole option words as well as bare paths:
    // "-InFile=@/a.qln" becomes "-InFile=" followed by the folder's path and "/a.qln". Text
    // without "@" comes back unchanged.
    std::string Expand(const std::string& text) const
    {
        std::string result;
        for (char c : text)
            result += c == '@' ? mDir.Path() : std::string(1, c);
        return result;
    }
    const std::string& Path() const { return mDir.Path(); }

private:
    TempDir mDir;
};

} // namespace

using OrvOptionListImplChecksTest = OptionListFixture;

// One table serves successful and refused rows. If a row that expects an error text does not
// throw, that text is compared with the OutFile value and fails; if a row that expects a path does
// throw, the path is compared with the message and fails too.
TEST_F(OrvOptionListImplChecksTest, DerivedOutputAndLogNames)
{
    struct Case
    {
        // The first word also labels the row in failure output, so the list must not be empty.
        std::vector<const char*> words;
        const char* outFile; // expected, or the start of the error text
        const char* logFile; // expected; nullptr: not looked at
        // Compared after refused rows too. By the rows, NX gives 0x8000, QLN 0x4000, PLMXML 0x200,
        // JT 0x80 and CATIA 0x2; TXT or a missing format leaves all bits set, except in the
        // QuorelScanDisallowed=Only row, which ends with 0x2.
        uint32_t outputMask;
    } cases[] = {
        {{"-InFile=@/a.qln", "-OutFormat=NX"}, "@/a.prt", "@/a.qln.result.log", 0x8000},
        {{"-InFile=@\\a.qln", "-OutFormat=NX"}, "@/a.prt", nullptr, 0x8000},
        {{"-InFile=@/asm.prt", "-OutFormat=QLN", "-OutFile=@/out/"}, "@/out/asm.qln", nullptr, 0x4000},
        {{"-InFile=@/asm.prt", "-OutFormat=QLN", "-OutFile=@/out/x.prt"}, "@/out/x.prt.qln", nullptr, 0x4000},
        {{"-InFile=@/asm.prt", "-OutFormat=QLN", "-OutFile=@/out/x.plmxml"}, "@/out/x.qln", nullptr, 0x4000},
        {{"-InFile=@/asm.prt", "-OutFormat=NX", "-OutFile=@/out/y.qln"}, "@/out/y", nullptr, 0x8000},
        {{"-InFile=@/asm.prt", "-OutFormat=CATIA", "-OutFile=@/out/y.v2.CATProduct"}, "@/out/y_v2", nullptr, 0x2},
        {{"-InFile=@/asm.prt", "-OutFormat=CATIA"}, "@/asm", nullptr, 0x2},
        {{"-InFile=@/a.qln", "-OutFormat=QLN"}, "OutFile @/a.qln would overwrite the input file", nullptr, 0x4000},
        {{"-InFile=@/a.qln", "-OutFormat=QLN", "-OutFile=@/out/../a.qln"},
         "OutFile @/out/../a.qln would overwrite the input file",
         nullptr,
         0x4000},
        {{"-InFile=@/a.qln", "-OutFormat=QLN", "-QuorelPatchQlnFile=Yes"}, "@/a.qln", nullptr, 0x4000},
        {{"-InFile=@/rel1.2/model", "-OutFormat=PLMXML"}, "@/rel1.2/model.plmxml", nullptr, 0x200},
        {{"-InFile=@/indir", "-OutFormat=QLN", "-QuorelReverse=Yes"},
         "@/indir/artificial.qln",
         "@/indir/result.log",
         0x4000},
        // A forward run reads no folder: its log goes beside it, not into it.
        {{"-InFile=@/indir", "-OutFormat=NX"}, "@/indir/artificial.prt", "@/indir.result.log", 0x8000},
        {{"-InFile=@/a.qln", "-OutFormat=TXT"}, "@/a.", nullptr, 0xFFFFFFFF},
        {{"-InFile=@/asm.prt", "-OutFormat=JT", "-LogFile=@/logs/"}, "@/asm.jt", "@/logs/asm.log", 0x80},
        {{"-InFile=@/asm.prt", "-OutFormat=JT", "-OutFile=@/no/such/dir/x.jt"},
         "OutFile cannot be created: @/no/such/dir/x.jt, execution stopped!",
         nullptr,
         0x80},
        {{"-OutFormat=JT"}, "Input file not specified, execution stopped !", nullptr, 0xFFFFFFFF},
        {{"-InFile=@/a.qln"}, "output format not specified, execution stopped !", nullptr, 0xFFFFFFFF},
        {{"-InFile=@/a.qln", "-QuorelScanDisallowed=Only"}, "@/a", nullptr, 0x2},
    };
    for (const Case& c : cases)
    {
        // A new folder per row keeps a file made by one row from changing the result of the next.
        CheckFolder folder;
        LogCapture log;
        OrvOptionListImpl list;
        OrvOptionList::Set(&list);
        std::string where = folder.Expand(c.words.front());
        for (const char* word : c.words)
            list.ProcessWord(folder.Expand(word).c_str(), 0);
        // Holds either the full OutFile value or the beginning of the error message, depending on
        // how the row ends.
        std::string expected = folder.Expand(c.outFile);
        try
        {
            list.PerformChecks(0);
            EXPECT_EQ(list.GetOption("OutFile")->GetValue(), expected) << where;
            EXPECT_TRUE(list.GetOption("OutFile")->IsSet()) << where;
            if (c.logFile != nullptr)
            {
                EXPECT_EQ(list.GetOption("LogFile")->GetValue(), folder.Expand(c.logFile)) << where;
            }
        }
        catch (const OrvOptError& error)
        {
            // Compares only as many characters as the row gives, so a row may leave out the tail
            // of a message. A message shorter than that still differs.
            EXPECT_EQ(error.GetMessage().substr(0, expected.size()), expected) << where;
        }
        // Stands after the catch on purpose: the row that refuses to overwrite a.qln still has to
        // end with the QLN mask 0x4000.
        EXPECT_EQ(list.GetOutputMask(), c.outputMask) << where;
        // The checks never change or remove an input.
        EXPECT_EQ(ReadFile(folder.Path() + "/a.qln"), "input") << where;
        EXPECT_EQ(ReadFile(folder.Path() + "/asm.prt"), "input") << where;
        // The local list is destroyed at the end of the iteration, so the registered list has to
        // be the fixture's again by then.
        OrvOptionList::Set(&mList);
    }
}

// Finding out whether the output can be created must not truncate a result that is already there,
// nor leave an empty file at the name derived from the input.
TEST_F(OrvOptionListImplChecksTest, CreationTestLeavesExistingOutputAlone)
{
    CheckFolder folder;
    std::string existing = folder.Path() + "/out/result.plmxml";
    // The stream is a temporary that closes at the end of the statement, so the text is on disk
    // before the checks look at it.
    std::ofstream(existing) << "previous result";
    mList.ProcessWord(("-InFile=" + folder.Path() + "/a.qln").c_str(), 0);
    mList.ProcessWord("-OutFormat=PLMXML", 0);
    mList.ProcessWord(("-OutFile=" + existing).c_str(), 0);
    mList.PerformChecks(0);
    EXPECT_EQ(mList.GetOption("OutFile")->GetValue(), existing);
    EXPECT_EQ(ReadFile(existing), "previous result");
    // A file that did not exist before is not left behind.
    EXPECT_FALSE(std::filesystem::exists(folder.Path() + "/a.plmxml"));
}

// The output path differs from the input path as text and reaches the same file through a symbolic
// link, so comparing names would not be enough to refuse it.
TEST_F(OrvOptionListImplChecksTest, OverwriteTestSeesThroughLinks)
{
    CheckFolder folder;
    std::string link = folder.Path() + "/out/link.qln";
    ASSERT_EQ(symlink((folder.Path() + "/a.qln").c_str(), link.c_str()), 0);
    mList.ProcessWord(("-InFile=" + folder.Path() + "/a.qln").c_str(), 0);
    mList.ProcessWord("-OutFormat=QLN", 0);
    mList.ProcessWord(("-OutFile=" + link).c_str(), 0);
    EXPECT_THROW(mList.PerformChecks(0), OrvOptError);
    EXPECT_EQ(ReadFile(folder.Path() + "/a.qln"), "input");
}

// There is neither an input file nor an output format here, which stops an ordinary run with an
// error. The compare option alone lets PerformChecks return, with the lower 16 mask bits set.
TEST_F(OrvOptionListImplChecksTest, SpecialRunsSkipEveryCheck)
{
    mList.ProcessWord("-QuorelCompareDSIDOfFile1=left", 0);
    EXPECT_NO_THROW(mList.PerformChecks(0));
    EXPECT_EQ(mList.GetOutputMask(), 0x0000FFFFu);
}

TEST_F(OrvOptionListImplChecksTest, MissingInputIsOnlyADebugLine)
{
    CheckFolder folder;
    std::string missing = folder.Path() + "/missing.qln";
    mList.ProcessWord(("-InFile=" + missing).c_str(), 0);
    mList.ProcessWord("-OutFormat=NX", 0);
    mList.PerformChecks(0);
    EXPECT_NE(mLog.All().find("Infile does not (yet?) exist : " + missing), std::string::npos);
    // With the other argument value a missing input must not stop the run either; an exception
    // here would fail the test.
    mList.PerformChecks(1);
}

// SwitchOutFormats hands back three names through its reference parameters or throws. The refused
// rows have null formats and the accepted rows a null error, and the two ASSERT_NE calls use that
// to catch a row that ends the wrong way.
TEST_F(OrvOptionListImplChecksTest, OutputFormatCombinations)
{
    struct Case
    {
        const char* main;
        const char* sub;
        const char* format; // nullptr: refused
        const char* exportFormat;
        const char* preFormat;
        const char* error;
    } cases[] = {
        {"NX", "CREO", "NX", "NX", "", nullptr},
        {"QLN", "Not specified", "QLN", "QLN", "", nullptr},
        {"PLMXML", "Not specified", "PLMXML", "PLMXML", "PLMXML", nullptr},
        {"PLMXML", "JT", "PLMXML", "PLMXML", "PLMXML", nullptr},
        {"STEP-AP214", "JT", "STEP-AP214", "JT", "STEP-AP214", nullptr},
        {"JT", "None", "JT", "JT", "", nullptr},
        {"PLMXML", "STEP-AP214", nullptr, nullptr, nullptr, "not supported"},
        {"JT", "CATIA", nullptr, nullptr, nullptr, "not supported"},
        {"CATIA", "JT", nullptr, nullptr, nullptr, "not supported"},
        {"JT", "NX", nullptr, nullptr, nullptr, "not supported"},
        {"CATIA", "None", nullptr, nullptr, nullptr, "not yet supported"},
        {"STEP-AP214", "None", nullptr, nullptr, nullptr, "not yet supported"},
    };
    for (const Case& c : cases)
    {
        CheckFolder folder;
        LogCapture log;
        OrvOptionListImpl list;
        OrvOptionList::Set(&list);
        list.ProcessWord(("-InFile=" + folder.Path() + "/asm.prt").c_str(), 0);
        list.ProcessWord((std::string("-OutFormat=") + c.main).c_str(), 0);
        list.ProcessWord((std::string("-SubordinateOutFormat=") + c.sub).c_str(), 0);
        // Preset to a value that no row expects, so that an output left unwritten shows up, even
        // where the expected name is empty.
        std::string format = "x", exportFormat = "x", preFormat = "x";
        // The odd separator fits the message, which puts its own > and < around it: JT with CATIA
        // reads ">JT</>CATIA<".
        std::string where = std::string(c.main) + "</>" + c.sub;
        try
        {
            list.SwitchOutFormats(format, exportFormat, preFormat);
            ASSERT_NE(c.format, nullptr) << where;
            EXPECT_EQ(format, c.format) << where;
            EXPECT_EQ(exportFormat, c.exportFormat) << where;
            EXPECT_EQ(preFormat, c.preFormat) << where;
        }
        catch (const OrvOptError& error)
        {
            ASSERT_NE(c.error, nullptr) << where;
            EXPECT_EQ(error.GetMessage(), "Outformat/SubordinateFormat option combination >" + where + "< is " +
                                              c.error + ", execution stopped !");
        }
        // This accepted pair changes the list itself: the subordinate format takes over as
        // OutFormat, and OutFile and the mask follow it, so asm.prt now leads to asm.jt.
        if (std::string(c.main) == "STEP-AP214" && std::string(c.sub) == "JT")
        {
            EXPECT_EQ(list.GetOption("OutFormat")->GetValue(), "JT");
            EXPECT_EQ(list.GetOption("OutFile")->GetValue(), folder.Path() + "/asm.jt");
            EXPECT_EQ(list.GetOutputMask(), 0x80u);
        }
        OrvOptionList::Set(&mList);
    }
}

// SwitchAsmMap leaves a given CC1 alone until the subordinate format is JT and then puts CC6 over
// it. The given value stays underneath and comes back with SwitchBackToDefaults.
TEST_F(OrvOptionListImplChecksTest, AsmMapFollowsSubordinateFormat)
{
    EXPECT_EQ(Value("AsmMap"), "CC6");
    mList.ProcessWord("-AsmMap=CC1", 0);
    mList.SwitchAsmMap();
    EXPECT_EQ(Value("AsmMap"), "CC1");
    mList.ProcessWord("-SubordinateOutFormat=JT", 0);
    mList.SwitchAsmMap();
    EXPECT_EQ(Value("AsmMap"), "CC6");
    mList.SwitchBackToDefaults();
    EXPECT_EQ(Value("AsmMap"), "CC1");
}

// The input formats use the upper 16 bits of the mask, and all of them are set at the start. A
// known import type replaces the mask instead of adding to it: after 17 and then 1 just 0x80000 is
// left.
TEST_F(OrvOptionListImplChecksTest, InputMaskFollowsImportType)
{
    EXPECT_EQ(mList.GetInputMask(), 0xFFFF0000u);
    mList.SetInputFormatByImport(16); // PLMXML: no bit of its own
    EXPECT_EQ(mList.GetInputMask(), 0xFFFF0000u);
    mList.SetInputFormatByImport(17);
    EXPECT_EQ(mList.GetInputMask(), 0x4000000u);
    mList.SetInputFormatByImport(1);
    EXPECT_EQ(mList.GetInputMask(), 0x80000u);
}
