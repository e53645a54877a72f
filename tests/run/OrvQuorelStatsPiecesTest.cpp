// What the pieces of a split run hand their parent about their files, and
// the parent's table made from it.

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "base/log/OrvProcessStatus.h"
#include "base/log/OrvQuorel.h"
#include "base/strings/OrvStringTools.h"
#include "run/OrvQuorelStats.h"
#include "run/OrvRunState.h"
#include "tests/asm/AsmTestSupport.h"
#include "tests/common/TempDir.h"
#include "tests/support/ORVNXTestState.h"
#include "tests/support/OrvLogTestState.h"
#include "tests/support/OrvRunTestState.h"

namespace
{
using Record = OrvQuorelStats::PieceFileRecord;

class StatsPiecesTest : public AsmTest
{
protected:
    void SetUp() override
    {
        AsmTest::SetUp();
        Reset();
        OrvRunState::SetDirections(true, false);
        OrvRunState::SetWorkingDir(mDir.Path());
        SetOption("InFile", mDir.Path() + "/in.qln");
        SetOption("QuorelLogSubProcInfoFile", mInfo.Path() + "/QuorSubProcInfo.log");
        // The type of a file no process has loaded: the reports' own guess.
        OrvQuorelStats::InstalledHooks().partType = [](const std::string&, AsmNode*) { return std::string("GUESS"); };
    }
    void TearDown() override
    {
        Reset();
        AsmTest::TearDown();
    }
    static void Reset()
    {
        OrvRunTestState::ResetStats();
        OrvRunTestState::ResetStatsHooks();
        OrvLogTestState::ResetQuorel();
        OrvRunTestState::ResetRunState();
        OrvProcessStatus::GetInstance()->Reset();
        ORVNXTestState::ResetPart();
    }
    std::string File(const std::string& name) const { return mDir.Write(name, "x"); }
    std::string InfoFile() const { return mInfo.Path() + "/QuorSubProcInfo.log"; }
    void AppendToInfoFile(const std::string& text) const
    {
        std::ofstream(InfoFile(), std::ios::app | std::ios::binary) << text;
    }
    static std::string Line(const Record& record) { return OrvQuorelStats::FormatPieceFileRecord(record) + "\n"; }
    // The rows of the closing table, without its head.
    std::string Rows()
    {
        ClearLogs();
        OrvQuorelStats::DumpProcessedFiles();
        const std::string log = FileLog();
        const std::string head = "UpdateTypes \n@@ " + std::string(76, '=') + "\n";
        const size_t start = log.find(head);
        return start == std::string::npos ? log : log.substr(start + head.size());
    }
    static size_t Count(const std::string& text, const std::string& what)
    {
        size_t count = 0;
        for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
            ++count;
        return count;
    }

    TempDir mDir;
    TempDir mInfo;
};

TEST_F(StatsPiecesTest, RecordsComeBackAsTheyWereWrittenAndNoOtherFormIsTaken)
{
    // Text from the input cannot cut or forge a record.
    const Record written{
        "4711_0000618000003C80", "a|%|b<FILESTATS INFO>%0A.prt", true, "PRO\nDUCT|%|", {10, 11, 30}, true};
    const std::string line = OrvQuorelStats::FormatPieceFileRecord(written);
    EXPECT_EQ(line.find_first_of("\r\n"), std::string::npos) << line;
    Record read;
    ASSERT_EQ(OrvQuorelStats::ParsePieceFileRecord(line, read), 0) << line;
    EXPECT_EQ(read.pieceId, written.pieceId);
    EXPECT_EQ(read.file, written.file);
    EXPECT_TRUE(read.exists);
    EXPECT_EQ(read.partType, written.partType);
    EXPECT_EQ(read.values, written.values);
    EXPECT_TRUE(read.unsaved);
    EXPECT_EQ(OrvQuorelStats::FormatPieceFileRecord({"7", "/w/x.prt", false, "", {}, false}),
              "<FILESTATS INFO>|%|7|%|/w/x.prt|%|N|%||%||%||%|");

    const std::string tag = "<FILESTATS INFO>|%|";
    const struct
    {
        const char* why;
        std::string line;
    } refused[] = {
        {"another tag", "<MML       INFO>|%|7|%|a.prt|%|U|%|PART|%|10|%||%|"},
        {"a field short", tag + "7|%|a.prt|%|U|%|PART|%|10|%|"},
        {"a field more", tag + "7|%|a.prt|%|U|%|PART|%|10|%||%|x|%|"},
        {"no closing separator", tag + "7|%|a.prt|%|U|%|PART|%|10|%|"},
        {"no piece", tag + "|%|a.prt|%|U|%|PART|%|10|%||%|"},
        {"neither new nor updated", tag + "7|%|a.prt|%|X|%|PART|%|10|%||%|"},
        {"a value without a flag", tag + "7|%|a.prt|%|U|%|PART|%|0|%||%|"},
        {"a value out of range", tag + "7|%|a.prt|%|U|%|PART|%|850|%||%|"},
        {"a word that is no number", tag + "7|%|a.prt|%|U|%|PART|%|10 A|%||%|"},
        {"two blanks", tag + "7|%|a.prt|%|U|%|PART|%|10  11|%||%|"},
        {"a leading zero", tag + "7|%|a.prt|%|U|%|PART|%|010|%||%|"},
        {"a value twice", tag + "7|%|a.prt|%|U|%|PART|%|10 10|%||%|"},
        {"values out of order", tag + "7|%|a.prt|%|U|%|PART|%|11 10|%||%|"},
        {"a relative folder", tag + "7|%|sub/a.prt|%|U|%|PART|%|10|%||%|"},
        {"the parent folder", tag + "7|%|..|%|U|%|PART|%|10|%||%|"},
        {"a line break in the name", tag + "7|%|a%0Ab.prt|%|U|%|PART|%|10|%||%|"},
        {"no file", tag + "7|%||%|U|%|PART|%|10|%||%|"},
        {"another save mark", tag + "7|%|a.prt|%|U|%|PART|%|10|%|saved|%|"},
    };
    for (const auto& entry : refused)
    {
        SCOPED_TRACE(entry.why);
        ClearLogs();
        Record untouched{"keep", "keep.prt", true, "KEPT", {10}, false};
        EXPECT_EQ(OrvQuorelStats::ParsePieceFileRecord(entry.line, untouched), 1);
        EXPECT_EQ(untouched.file, "keep.prt");
        EXPECT_NE(ConsoleLog().find("Cannot parse file statistics from line"), std::string::npos) << ConsoleLog();
    }
}

// The parent's table lists what its pieces did as one process lists it: the
// kinds of change, the type the piece knew, no part whose save failed.
TEST_F(StatsPiecesTest, ParentListsWhatItsPiecesDid)
{
    // This process knows two of the files already: it imported them.
    OrvQuorelStats::AddStats(File("top.prt"), QUOR_STATS_FILEEXISTS);
    OrvQuorelStats::AddStats(mDir / "made.prt", QUOR_STATS_FILEEXISTS_NOT);
    File("sa.prt");
    const std::string elsewhere = mInfo.Write("other.prt", "x");
    AppendToInfoFile(
        "<MML       INFO>|%|top.prt|%|x|%|\n" + Line({"P1", "top.prt", true, "PRODUCT", {10, 11, 40}, false}) +
        Line({"P1", "made.prt", true, "PART", {30}, false}) +
        Line({"P1", "new.prt", false, "<PARTTYPE : NOT_RETRIEVABLE>", {30}, false}) +
        Line({"P1", "sa.prt", true, "PART", {10}, true}) + Line({"P1", elsewhere, true, "PART", {}, false}) +
        Line({"P2", "p2.prt", true, "PART", {10}, false}) + "<FILESTATS INFO>|%|P1|%|bad|%|\n");
    // A record still being written is not taken yet.
    AppendToInfoFile(OrvQuorelStats::FormatPieceFileRecord({"P1", "late.prt", false, "PART", {10}, false}));
    OrvQuorelStats::TakePieceFileRecords("P1");
    EXPECT_EQ(Count(ConsoleLog(), "Cannot parse file statistics from line"), 1) << ConsoleLog();

    const auto row = [](const std::string& name, const std::string& type, const std::string& letters)
    {
        // The names are shorter than 12: the name column is 12 + 7 wide.
        return "@@ " + OrvStringTools::FillUp(name, 19, false, ' ') +
               OrvStringTools::FillUp("[" + type + "]", 10, false, ' ') + letters + "\n";
    };
    const std::string separator = "@@ " + std::string(76, '=') + "\n";
    // made.prt keeps this process's verdict (new); new.prt, which only the
    // piece knew, the piece's; a type the piece did not know is guessed here.
    EXPECT_EQ(Rows(), row("made.prt", "PART", "N    I") + row("new.prt", "GUESS", "N    I") +
                          row("other.prt", "PART", "U    ") + row("top.prt", "PRODUCT", "U    AaT") + separator +
                          "@@\n");

    // Records are read once; the one finished meanwhile is taken now.
    AppendToInfoFile("\n");
    OrvQuorelStats::TakePieceFileRecords("P1");
    EXPECT_EQ(Count(ConsoleLog(), "Cannot parse file statistics from line"), 0) << ConsoleLog();
    const std::string rows = Rows();
    EXPECT_NE(rows.find(row("late.prt", "PART", "N    A")), std::string::npos) << rows;

    // A part this process saved itself is typed as this process holds it.
    ORVNXTestState::RecordSavedFile(mDir / "top.prt", false);
    EXPECT_NE(Rows().find(row("top.prt", "GUESS", "U    AaT")), std::string::npos);

    // An info file made anew is read from its start.
    std::ofstream(InfoFile(), std::ios::trunc) << Line({"P3", "p3.prt", true, "PART", {10}, false});
    OrvQuorelStats::RestartPieceFileRecords();
    OrvQuorelStats::TakePieceFileRecords("P3");
    EXPECT_NE(Rows().find(row("p3.prt", "PART", "U    A")), std::string::npos);
}

// A piece writes a record per file it recorded and per file whose save
// failed; a process that is no piece writes none.
TEST_F(StatsPiecesTest, PieceHandsOverEveryFileItRecorded)
{
    OrvQuorelStats::AddStats(File("r1.prt"), QUOR_STATS_ATTR_CHANGED);
    OrvQuorelStats::AddStats(File("r1.prt"), QUOR_STATS_C_TRAFO_CHANGED);
    OrvQuorelStats::AddStats(File("r1.prt"), QUOR_STATS_OPEN); // no flag: not handed over
    OrvQuorelStats::AddStats(mDir / "new.prt", QUOR_STATS_FILEEXISTS_NOT);
    const std::string elsewhere = mInfo.Write("other.prt", "x");
    OrvQuorelStats::AddStats(elsewhere, QUOR_STATS_ATTR_CHANGED);
    OrvQuorelStats::AddStats(File("sa.prt"), QUOR_STATS_ATTR_CHANGED);
    ORVNXTestState::RecordUnsavedFile(mDir / "sa.prt");
    ORVNXTestState::RecordUnsavedFile(File("kept.prt"));

    OrvQuorelStats::DumpProcessedFiles();
    EXPECT_FALSE(TempDir::Exists(InfoFile()));

    SetOption("QuorelSubProcLevel", "1");
    SetOption("QuorelSubProcID", "4711_X");
    const std::string rows = Rows();
    EXPECT_EQ(rows.find("@@ sa.prt"), std::string::npos) << rows;
    EXPECT_EQ(TempDir::ReadFile(InfoFile()), Line({"4711_X", "new.prt", false, "GUESS", {}, false}) +
                                                 Line({"4711_X", elsewhere, true, "GUESS", {10}, false}) +
                                                 Line({"4711_X", "r1.prt", true, "GUESS", {10, 40}, false}) +
                                                 Line({"4711_X", "sa.prt", true, "GUESS", {10}, true}) +
                                                 Line({"4711_X", "kept.prt", true, "GUESS", {}, true}));
}

} // namespace
