#include "options/OrvOutputFiles.h"

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "OrvOptionTestSupport.h"
#include "base/strings/OrvError.h"
#include "tests/support/OrvLogTestState.h"

namespace
{

std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The input a.qln beside the files of a structure and others; "@" in a case
// stands for the folder.
class OrvOutputFilesTest : public OptionListFixture
{
protected:
    void SetUp() override
    {
        OptionListFixture::SetUp();
        OrvLogTestState::ResetQuorel();
        const std::string d = mDir.Path();
        mDir.Write("a.qln", "input");
        mDir.Write("gear.prt", "part");
        mDir.Write("shaft.JT", "jt");
        mDir.Write("kin.zip", "archive");
        mDir.Write("notes.txt", "notes");
        std::filesystem::create_directories(d + "/sub");
        std::filesystem::create_symlink(d, d + "/sub/up");
        std::filesystem::create_hard_link(d + "/a.qln", d + "/same.log");
    }
    void TearDown() override
    {
        OrvLogTestState::ResetQuorel();
        OptionListFixture::TearDown();
        mCase.reset();
    }
    std::string Expand(const std::string& text) const
    {
        std::string result;
        for (char c : text)
            result += c == '@' ? mDir.Path() : std::string(1, c);
        return result;
    }
    // A fresh option list of the words on the input a.qln.
    OrvOptionListImpl& Given(const std::vector<std::string>& words)
    {
        mCase = std::make_unique<OrvOptionListImpl>();
        OrvOptionList::Set(mCase.get());
        OrvLogTestState::ResetQuorel();
        mCase->ProcessWord(Expand("-InFile=@/a.qln").c_str(), 0);
        mCase->ProcessWord("-OutFormat=NX", 0);
        // An abort writes the error file: here, unless a case names it.
        if (words.empty() || words.front().rfind("-QuorelErrorFile=", 0) != 0)
            mCase->ProcessWord(Expand("-QuorelErrorFile=@/error.txt").c_str(), 0);
        for (const std::string& word : words)
            mCase->ProcessWord(Expand(word).c_str(), 0);
        return *mCase;
    }
    // The reason of the refusal, empty when the run may go on.
    template <class Check> static std::string Refusal(Check check)
    {
        try
        {
            check();
        }
        catch (const OrvError& error)
        {
            return error.GetMessage();
        }
        return std::string();
    }
    std::string PerformChecks(const std::vector<std::string>& words)
    {
        OrvOptionListImpl& list = Given(words);
        return Refusal([&list] { list.PerformChecks(0); });
    }

    std::unique_ptr<OrvOptionListImpl> mCase;

    TempDir mDir;
};

// The log is created, an old error file removed, before the structure is
// read: the input itself (by whatever path or link) and the existing files
// of the kinds a structure holds are refused, other files are the user's
// choice.
TEST_F(OrvOutputFilesTest, AtTheStartNoOutputMayReplaceTheInputOrAFileOfAStructuresKind)
{
    struct Case
    {
        std::vector<std::string> words;
        const char* refusal; // empty: accepted
    };
    const Case cases[] = {
        {{"-LogFile=@/a.qln"}, "-LogFile names >@/a.qln<, the input file of the run"},
        {{"-LogFile=@/sub/up/a.qln"}, "-LogFile names >@/sub/up/a.qln<, the input file of the run"},
        {{"-LogFile=@/same.log"}, "-LogFile names >@/same.log<, the input file of the run"},
        {{"-LogFile=@/gear.prt"}, "-LogFile names >@/gear.prt<, an existing file of a kind the run reads (.prt files)"},
        {{"-LogFile=@/sub/../gear.prt"}, "an existing file of a kind the run reads (.prt files)"},
        {{"-QuorelErrorFile=gear.prt"}, "-QuorelErrorFile names >@/gear.prt<, an existing file of a kind"},
        {{"-QuorelWriteQlnFile=@/a.qln"}, "-QuorelWriteQlnFile names >@/a.qln<, the input file of the run"},
        {{"-QuorelWriteTachometerFile=@/kin.zip"}, "-QuorelWriteTachometerFile names >@/kin.zip<, an existing file"},
        {{"-QuorelNewFiles=@/shaft.JT"}, "(.jt files)"},
        {{"-QuorelElectricTypes=@/gear.prt"}, "-QuorelElectricTypes names >@/gear.prt<"},
        {{"-LogFile=@/notes.txt"}, ""},
        {{"-LogFile=@/new.prt"}, ""},
        // A reverse run's output file is named by the checks (gear.prt.qln)
        // and checked once the structure is read.
        {{"-OutFile=@/gear.prt", "-QuorelReverse=Yes"}, ""},
        // A piece writes where its parent, which checked them, told it to.
        {{"-LogFile=@/a.qln", "-QuorelSubProcLevel=1"}, ""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.words.front() + " " + c.words.back());
        const std::string refusal = PerformChecks(c.words);
        const std::string expected = Expand(c.refusal);
        if (expected.empty())
        {
            EXPECT_EQ(refusal, "");
        }
        else
        {
            EXPECT_NE(refusal.find(expected), std::string::npos) << refusal;
            EXPECT_NE(refusal.find(": the run writes no output over a file it reads"), std::string::npos);
            EXPECT_EQ(OrvQuorel::GetErrorCode(), 211);
        }
        EXPECT_EQ(ReadFile(mDir.Path() + "/a.qln"), "input");
        EXPECT_EQ(ReadFile(mDir.Path() + "/gear.prt"), "part");
        EXPECT_EQ(ReadFile(mDir.Path() + "/kin.zip"), "archive");
        EXPECT_EQ(ReadFile(mDir.Path() + "/shaft.JT"), "jt");
    }
}

// The abort that names a clash of the error file writes no error file there.
TEST_F(OrvOutputFilesTest, AnErrorFileOverAnInputIsNotWrittenByTheAbort)
{
    const std::string refusal = PerformChecks({"-QuorelErrorFile=@/gear.prt"});
    EXPECT_NE(refusal.find("-QuorelErrorFile names"), std::string::npos) << refusal;
    EXPECT_EQ(static_cast<OrvOptionListItf&>(*mCase).GetOption("QuorelWriteErrorFile")->GetValue(), "No");
    EXPECT_EQ(ReadFile(mDir.Path() + "/gear.prt"), "part");
}

// Once the structure is read: its files under their current and new names,
// also those not made yet, by whatever path reaches them.
TEST_F(OrvOutputFilesTest, OnceTheStructureIsKnownNoOutputMayBeOneOfItsFiles)
{
    struct Case
    {
        std::string word;
        bool refused;
    };
    const Case cases[] = {
        {"-QuorelWriteQlnFile=@/sub/new.prt", true},        // a part the run will make
        {"-QuorelWriteQlnFile=@/sub/up/sub/new.prt", true}, // through a linked folder
        {"-QuorelNewFiles=@/table.xls", true},              // a file of no kind the start knows
        {"-QuorelWriteQlnFile=@/same.log", true},           // the input, hard-linked
        {"-QuorelWriteQlnFile=@/sub/NEW.prt", false},       // another name where case counts
        {"-QuorelWriteQlnFile=@/out.qln", false},
        {"-OutFile=@/gear.prt", false}, // a forward run does not write it
        {"-OutFile=@/gear.prt -QuorelReverse=Yes", true},
    };
    mDir.Write("table.xls", "table");
    const std::vector<std::string> structure = {Expand("@/gear.prt"), Expand("@/sub/new.prt"), Expand("@/table.xls")};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.word);
        std::vector<std::string> words;
        std::istringstream split(c.word);
        for (std::string word; split >> word;)
            words.push_back(word);
        OrvOptionListImpl& list = Given(words);
        const std::string refusal = Refusal([&] { OrvOutputFiles::CheckAgainstStructure(list, structure); });
        EXPECT_EQ(!refusal.empty(), c.refused) << refusal;
        if (c.refused)
        {
            EXPECT_NE(refusal.find(c.word.substr(0, c.word.find('=')) + " names >"), std::string::npos) << refusal;
        }
    }
}

} // namespace
