/*
 * Drives the static store of OrvQuorelStats from outside: facts about files go in through AddStats
 * or StatsCallback and come out through MatchStats, HasFile, GetSublist and the report builders.
 * The first tests pin the fixed text tables and value groups, the later ones the records kept per
 * file and the lists made from them. The store, the process status and the options outlive a
 * single test, so the fixture resets the store and the status before and after each one. Expected
 * names depend on real files in a temporary folder, because a record also remembers whether its
 * file exists. A last test without the fixture checks a product list dump.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "base/log/OrvLog.h"
#include "base/log/OrvLogContext.h"
#include "base/log/OrvProcessStatus.h"
#include "base/log/OrvQuorel.h"
#include "base/system/OrvSystemTools.h"
#include "options/OrvOption.h"
#include "options/OrvOptionList.h"
#include "options/OrvOptionListImpl.h"
#include "asm/AsmNodeNXProd.h"
#include "run/OrvQuorelCst.h"
#include "run/OrvQuorelStats.h"
#include "tests/asm/AsmTestSupport.h"
#include "tests/common/TempDir.h"
#include "tests/support/OrvLogTestState.h"
#include "tests/support/OrvRunTestState.h"

namespace
{
using Names = std::vector<std::string>;

// A fresh store on top of the structure-model fixture (real option list,
// both logs captured at every level); files live in a private temporary
// folder that is also the input directory.
class StatsTest : public AsmTest
{
protected:
    // The base fixture goes first because SetOption and the captured logs used below come with it.
    // The store and the process status are reset here too, so a test does not depend on what ran
    // before it.
    void SetUp() override
    {
        AsmTest::SetUp();
        OrvProcessStatus::GetInstance()->Reset();
        OrvRunTestState::ResetStats();

        mDir = mTemp.Path();
        ASSERT_FALSE(mDir.empty());
        // The input file itself is not created. Its folder is what counts: a bare name such as
        // beside.prt is looked for there.
        SetOption("InFile", mDir + "/input.qln");
    }

    // Undoes SetUp in reverse, with the base fixture last, so the resets still run while its
    // options and logs are in place.
    void TearDown() override
    {
        OrvRunTestState::ResetStats();
        OrvProcessStatus::GetInstance()->Reset();
        AsmTest::TearDown();
    }

    // An existing file under the temporary folder (sub-folders made as needed).
    std::string MakeFile(const std::string& relative)
    {
        // The relative name must not start with a slash, as operator/ would then drop mDir and the
        // file would land outside the temporary folder.
        const std::filesystem::path path = std::filesystem::path(mDir) / relative;
        std::filesystem::create_directories(path.parent_path());
        // The unnamed stream is closed at the end of this statement, so the file is on disk before
        // the caller records it.
        std::ofstream(path) << "x";
        return path.string();
    }
    // The folder nowhere is not made by any test here, so the path is certain to name a file that
    // does not exist.
    std::string Missing(const std::string& relative) const { return mDir + "/nowhere/" + relative; }

    // Counts matches that do not overlap, since the search goes on behind the last hit: "aa" is
    // found once in "aaa". The part must not be empty, or the position would never advance and the
    // loop would not end.
    static size_t Count(const std::string& text, const std::string& part)
    {
        size_t count = 0;
        for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size()))
            ++count;
        return count;
    }

    // The folder lives as long as the fixture object. GoogleTest makes a new one for each test, so
    // files of one test are not seen by the next.
    TempDir mTemp;
    std::string mDir;
};

// Lets tests pass plain numbers, including ones outside the enumeration such as 5, 99 or -3, to
// check how the lookups answer them.
QUOR_STATS_TYPE V(int value)
{
    return static_cast<QUOR_STATS_TYPE>(value);
}

// Every value of the enumeration, and the ones that carry texts.
const std::vector<int> kAllValues = {0,  1,  10, 11, 12, 13, 14, 15, 16, 17, 20, 21, 22, 23, 24,
                                     30, 31, 32, 33, 34, 35, 36, 37, 40, 50, 52, 53, 54, 55, 60,
                                     70, 71, 72, 73, 74, 75, 76, 77, 80, 81, 82, 83, 84};
// These are skipped by the text checks but still need a name. A value with texts that is added to
// kAllValues also needs an entry in the sublistTypes table below.
const std::set<int> kWithoutTexts = {70, 80, 81, 82, 83};

// ===========================================================================
// Texts of the values

TEST_F(StatsTest, TextsOfSingleValues)
{
    struct Case
    {
        int value;
        int form; // 0..n: GetValueText form; -1 list header; -2 warning; -3 detail heading; -4 tag
        std::string expected;
    };
    // Trailing blanks belong to the expected texts. The row with form 7 shows that an unknown form
    // falls back to the long text of form 0, and the rows with <Error or [Internal Error pin the
    // answers for values that lack the text asked for.
    const Case cases[] = {
        {16, 0, "(C47) File shows TZR invalidities "},
        {16, 2, "C47"},
        {77, 0, "(C26) File was persistified"},
        {77, 2, "C27"},
        {75, 0, "(C23.1) prt has suppressed assembly constraint(s) "},
        {75, 2, "C23"},
        {20, 0, "(I11) prt has embedded prt(s)  "},
        {22, 0, "(C21) prt has broken instance link(s) to missing/unknown file(s)  "},
        {10, 7, "(C41) File needs meta data update "},
        {10, 0, "(C41) File needs meta data update "},
        {10, 1, "Meta Data"},
        {37, 1, "eCP Status"},
        {84, 2, "C28"},
        {22, -3, "V5 Links with following instance names are contained:"},
        {0, -3, ""},
        {73, -3, "(is family part)"},
        {20, -1, "List of files which have embedded prt(s)"},
        {70, -1, "<Error: undefined description>"},
        {50, -2, "Found NX template files:"},
        {5, -2, "<Error: undefined warning description>"},
        {50, -4, "[NX template file]"},
        {52, -4, "[erroneous representation(s)]"},
        {60, -4, "[file occurs with multiple revisions]"},
        {10, -4, "[Internal Error: undefined classification]"},
    };
    for (const Case& c : cases)
    {
        // Forms from 0 up go to GetValueText as they are, while the negative ones merely select
        // another lookup function. The last branch takes whatever is left, which in this table is
        // -4.
        std::string actual;
        if (c.form >= 0)
            actual = OrvQuorelStats::GetValueText(V(c.value), c.form);
        else if (c.form == -1)
            actual = OrvQuorelStats::GetListHeader(V(c.value));
        else if (c.form == -2)
            actual = OrvQuorelStats::GetWarningText(V(c.value));
        else if (c.form == -3)
            actual = OrvQuorelStats::GetSublistHeader(V(c.value));
        else
            actual = OrvQuorelStats::GetClassificationText(V(c.value));
        EXPECT_EQ(actual, c.expected) << "value " << c.value << " form " << c.form;
    }
    // Even the error answers above must be quiet: the lookups of list header, warning and tag
    // return their placeholder without logging a banner.
    EXPECT_EQ(Count(Log(), "Stats value without"), 0u) << Log();
    EXPECT_EQ(OrvQuorelStats::GetValueName(QUOR_STATS_MD_ATTR_CHANGED), "QUOR_STATS_MD_ATTR_CHANGED");
    EXPECT_EQ(OrvQuorelStats::GetValueName(QUOR_STATS_WAS_EXTRACTED), "QUOR_STATS_WAS_EXTRACTED");
    // A number without a name is answered with the number itself, negative ones included, so a
    // trace still shows what was passed.
    EXPECT_EQ(OrvQuorelStats::GetValueName(V(5)), "Unknown statval 5");
    EXPECT_EQ(OrvQuorelStats::GetValueName(V(-3)), "Unknown statval -3");
}

// The whole table at once: each long text opens with its code, every value
// with texts has all of them, and the sublist types follow their own table.
TEST_F(StatsTest, EveryValueHasConsistentTexts)
{
    const std::map<int, int> sublistTypes = {{0, 0},  {1, 0},  {10, 1}, {11, 1}, {12, 1}, {13, 1}, {14, 1}, {17, 1},
                                             {55, 1}, {20, 2}, {31, 2}, {37, 2}, {21, 3}, {22, 3}, {23, 3}, {24, 3},
                                             {30, 3}, {32, 3}, {33, 3}, {34, 3}, {40, 3}, {15, 4}, {16, 4}, {35, 4},
                                             {36, 4}, {50, 4}, {52, 4}, {53, 4}, {54, 4}, {71, 4}, {72, 4}, {73, 4},
                                             {75, 4}, {76, 4}, {77, 4}, {60, 5}, {74, 6}, {84, 6}};
    // Collects the names in a set, so that two values sharing one name make it smaller than
    // kAllValues and fail the size check after the loop.
    std::set<std::string> names;
    for (int value : kAllValues)
    {
        const std::string name = OrvQuorelStats::GetValueName(V(value));
        // Searching backwards from position 0 can match just at the start, so this tests for a
        // prefix and not for the text somewhere inside.
        EXPECT_EQ(name.rfind("QUOR_STATS_", 0), 0u) << value;
        names.insert(name);
        // Stands after the name check on purpose. Going on would log missing texts and make
        // sublistTypes.at throw, as these values have no entry there.
        if (kWithoutTexts.count(value) != 0)
            continue;
        const std::string code = OrvQuorelStats::GetValueText(V(value), 2);
        const std::string longText = OrvQuorelStats::GetValueText(V(value), 0);
        // Both are left out because their long text opens with another code than form 2 returns:
        // (C23.1) against C23 for 75, and (C26) against C27 for 77.
        if (value != 75 && value != 77)
        {
            EXPECT_EQ(longText.rfind("(" + code + ") ", 0), 0u) << value << ": " << longText;
        }
        EXPECT_FALSE(OrvQuorelStats::GetValueText(V(value), 1).empty()) << value;
        // at() throws for a value that is missing from the table, so a forgotten entry fails the
        // test instead of passing as type 0.
        EXPECT_EQ(OrvQuorelStats::GetSublistType(V(value)), sublistTypes.at(value)) << value;
        EXPECT_EQ(OrvQuorelStats::GetListHeader(V(value)).find("<Error"), std::string::npos) << value;
        EXPECT_EQ(OrvQuorelStats::GetWarningText(V(value)).find("<Error"), std::string::npos) << value;
        // The sublist header spells its placeholder with a small e, unlike the two lookups above,
        // and find is case-sensitive.
        EXPECT_EQ(OrvQuorelStats::GetSublistHeader(V(value)).find("<error"), std::string::npos) << value;
    }
    EXPECT_EQ(names.size(), kAllValues.size());
    EXPECT_EQ(Count(Log(), "Stats value without"), 0u) << Log();
    // A missing text would raise the process status, as the next test shows, so 0 confirms that no
    // lookup reported one.
    EXPECT_EQ(OrvProcessStatus::GetInstance()->GetCurrent(), 0);
}

// A missing description does not stop the caller: a placeholder text comes back, a banner is
// logged and the process status rises from 0 to 10.
TEST_F(StatsTest, UnknownTextsReportMessage51Once)
{
    EXPECT_EQ(OrvQuorelStats::GetValueText(QUOR_STATS_HAS_CHILD_FILE, 1), "(C0)  <error: missing description>");
    // Log() joins both captured logs, so one report is counted twice. The (1) is part of the
    // banner and not the form asked for: the lookup with form 2 below logs the same (1), while
    // GetSublistHeader logs (2).
    EXPECT_EQ(Count(Log(), "Stats value without description (1)!"), 2u) << "one banner per log:\n" << Log();
    EXPECT_EQ(OrvProcessStatus::GetInstance()->GetCurrent(), 10);

    ClearLogs();
    EXPECT_EQ(OrvQuorelStats::GetValueText(V(99), 2), "(C0)  <error: missing description>");
    // Type 0 is also the regular answer for the values 0 and 1, so the banner alone tells a
    // missing sublist type from a real one.
    EXPECT_EQ(OrvQuorelStats::GetSublistType(QUOR_STATS_OPEN), 0);
    EXPECT_EQ(OrvQuorelStats::GetSublistHeader(QUOR_STATS_UNLOCK), "<error: missing description>");
    // Taken as a copy, because the logs are cleared again before the quiet lookups.
    const std::string log = Log();
    EXPECT_NE(log.find("Stats value without description (1)!"), std::string::npos);
    EXPECT_NE(log.find("Stats value without sublist type!"), std::string::npos);
    EXPECT_NE(log.find("Stats value without description (2)!"), std::string::npos);

    // Texts that only some values have are answered quietly.
    ClearLogs();
    EXPECT_EQ(OrvQuorelStats::GetClassificationHeader(QUOR_STATS_ATTR_CHANGED), "[Internal Error: undefined header]");
    EXPECT_EQ(OrvQuorelStats::GetWarningText(QUOR_STATS_CLOSE), "<Error: undefined warning description>");
    EXPECT_EQ(Log(), "");
}

// The option is read at the time of the call: switching it between two calls changes the wording
// from imported to exported without any reset of the store.
TEST_F(StatsTest, ClassificationHeaderFollowsQlnExport)
{
    SetOption("QuorelQlnExport", "No");
    EXPECT_EQ(OrvQuorelStats::GetClassificationHeader(QUOR_STATS_C_STRUCT_HAS_REPERR),
              "Following files must not be imported / Folgende Dateien duerfen nicht importiert werden");
    SetOption("QuorelQlnExport", "Yes");
    EXPECT_EQ(OrvQuorelStats::GetClassificationHeader(QUOR_STATS_C_STRUCT_HAS_TEMPLATE),
              "Following files must not be exported / Folgende Dateien duerfen nicht exportiert werden");
    // Checked while the export option is still Yes; this header speaks of data conflicts and names
    // no direction.
    EXPECT_EQ(OrvQuorelStats::GetClassificationHeader(QUOR_STATS_IDENT_FILES),
              "Following files show critical (meta-) data conflicts / Folgende Dateien weisen kritische "
              "(Meta)Daten-Konflikte auf");
}

TEST_F(StatsTest, ReportGroups)
{
    // Turns the enumeration values into plain numbers, so they compare with the literals below and
    // a failure prints readable numbers.
    auto ints = [](const OrvQuorelStats::ValueGroup& group) { return std::vector<int>(group.begin(), group.end()); };
    // The order is part of the contract, as vectors compare position by position. Value 53 stands
    // in this group twice, which gives 33 entries for 32 different values.
    EXPECT_EQ(ints(OrvQuorelStats::GetCategoryGroup()),
              (std::vector<int>{30, 32, 31, 33, 36, 37, 22, 23, 71, 72, 73, 76, 77, 60, 10, 40, 14,
                                12, 13, 17, 15, 16, 11, 24, 50, 52, 53, 54, 55, 84, 21, 53, 74}));
    // The groups overlap: 74 is in the category, information and warning groups, so a report that
    // walks several of them meets it more than once.
    EXPECT_EQ(ints(OrvQuorelStats::GetInformationGroup()), (std::vector<int>{0, 1, 20, 74}));
    EXPECT_EQ(ints(OrvQuorelStats::GetWarningGroup()), (std::vector<int>{21, 20, 53, 54, 55, 71, 72, 74, 73, 16}));
    EXPECT_EQ(ints(OrvQuorelStats::GetClassificationGroup()), (std::vector<int>{60, 50, 52}));
}

// ===========================================================================
// Recording and queries

// Two files of one name in two folders are two files: each has its own
// record and its own existence; lists show the bare name of each.
TEST_F(StatsTest, SameNamedFilesInTwoFoldersAreKeptApart)
{
    // The first file is on disk and the second is not, which lets the checks below tell their
    // existence flags apart as well as their facts.
    const std::string first = MakeFile("a/part.prt");
    const std::string second = Missing("part.prt");
    OrvQuorelStats::AddStats(first, QUOR_STATS_ATTR_CHANGED);
    OrvQuorelStats::AddStats(second, QUOR_STATS_ATTRINST_CHANGED);
    // Other spellings of the first path name the same file.
    OrvQuorelStats::AddStats(mDir + "/a/./x/../part.prt", QUOR_STATS_DRW_ATTR_CHANGED);
    // Backslashes count as separators. In the spelling before, folder x does not exist, so the ..
    // has to be folded in the text of the path and not by opening it.
    OrvQuorelStats::AddStats(mDir + "\\a\\part.prt", QUOR_STATS_DRW_ATTR_CHANGED);

    // Four recordings under four spellings must leave two records, one for each real path.
    ASSERT_EQ(OrvQuorelStats::GetFileStatsMap().size(), 2u);
    const OrvFileStats* here = OrvQuorelStats::FindFileStats(first);
    const OrvFileStats* there = OrvQuorelStats::FindFileStats(second);
    // Has to be an ASSERT, since the lines below dereference both pointers and an EXPECT would
    // carry on into a null one.
    ASSERT_TRUE(here != nullptr && there != nullptr);
    EXPECT_TRUE(here->file_existence_is_defined);
    EXPECT_TRUE(here->file_exists);
    EXPECT_TRUE(here->attr_changed && here->drw_attr_changed);
    EXPECT_FALSE(here->attrinst_changed);
    EXPECT_FALSE(there->file_exists);
    EXPECT_TRUE(there->attrinst_changed && !there->attr_changed);

    EXPECT_EQ(OrvQuorelStats::MatchStats(QUOR_STATS_ATTR_CHANGED), Names{"part.prt"});
    EXPECT_EQ(OrvQuorelStats::MatchStats(QUOR_STATS_ATTRINST_CHANGED), Names{}); // its file is missing
    EXPECT_EQ(OrvQuorelStats::MatchStats(QUOR_STATS_FILEEXISTS_NOT), Names{"part.prt"});
    // HasFile answers for the full path: the second file shares the bare name but neither carries
    // this value nor exists.
    EXPECT_EQ(OrvQuorelStats::HasFile(QUOR_STATS_ATTR_CHANGED, first), 1);
    EXPECT_EQ(OrvQuorelStats::HasFile(QUOR_STATS_ATTR_CHANGED, second), 0);
    // The optional second argument narrows the list to one file. It is compared by path, otherwise
    // both calls would find part.prt.
    EXPECT_EQ(OrvQuorelStats::MatchStats(QUOR_STATS_FILEEXISTS, &first), Names{"part.prt"});
    EXPECT_EQ(OrvQuorelStats::MatchStats(QUOR_STATS_FILEEXISTS, &second), Names{});

    // Listed by name, then by folder.
    MakeFile("b/part.prt");
    OrvQuorelStats::AddStats(mDir + "/b/part.prt", QUOR_STATS_ATTR_CHANGED);
    EXPECT_EQ(OrvQuorelStats::MatchStats(QUOR_STATS_ATTR_CHANGED), (Names{"part.prt", "part.prt"}));
    std::vector<std::string> paths;
    for (const auto& [key, record] : OrvQuorelStats::GetFileStatsMap())
        paths.push_back(key.path);
    // The keys come in the order a, b, nowhere. The file in b was recorded last, so this is the
    // order of the keys and not that of recording.
    EXPECT_EQ(paths, (Names{first, mDir + "/b/part.prt", second}));
}

// When the first value recorded for a file is one of the two existence values, it settles the
// matter against the disk and against later recordings. Here.prt is on disk but stays listed as
// missing, and there.prt the other way round.
TEST_F(StatsTest, ExistenceIsFixedAtTheFirstRecording)
{
    const std::string existing = MakeFile("here.prt");
    OrvQuorelStats::AddStats(existing, QUOR_STATS_FILEEXISTS_NOT);
    OrvQuorelStats::AddStats(existing, QUOR_STATS_FILEEXISTS);
    OrvQuorelStats::AddStats(Missing("there.prt"), QUOR_STATS_FILEEXISTS);
    EXPECT_EQ(OrvQuorelStats::MatchStats(QUOR_STATS_FILEEXISTS_NOT), Names{"here.prt"});
    EXPECT_EQ(OrvQuorelStats::MatchStats(QUOR_STATS_FILEEXISTS), Names{"there.prt"});
}

// HasStats asks whether a value was recorded at all, whereas MatchStats and HasFile also require
// the file to exist. That is why the same recording of a.prt gives 1, an empty list and 0.
TEST_F(StatsTest, FactsOfMissingFilesAreRecordedButNotListed)
{
    OrvQuorelStats::AddStats(Missing("a.prt"), QUOR_STATS_ATTR_CHANGED);
    OrvQuorelStats::AddStats(Missing("b.prt"), QUOR_STATS_IDENT_FILES);
    EXPECT_EQ(OrvQuorelStats::MatchStats(QUOR_STATS_ATTR_CHANGED), Names{});
    EXPECT_EQ(OrvQuorelStats::HasStats(QUOR_STATS_ATTR_CHANGED), 1);
    EXPECT_EQ(OrvQuorelStats::HasStats(QUOR_STATS_ATTRINST_CHANGED), 0);
    EXPECT_EQ(OrvQuorelStats::HasFile(QUOR_STATS_ATTR_CHANGED, Missing("a.prt")), 0);
    // Revision conflicts count whether the file is there or not.
    EXPECT_EQ(OrvQuorelStats::MatchStats(QUOR_STATS_IDENT_FILES), Names{"b.prt"});
    EXPECT_EQ(OrvQuorelStats::HasFile(QUOR_STATS_IDENT_FILES, Missing("b.prt")), 1);
    // The path decides here too: the bare name b.prt was recorded, but for another folder.
    EXPECT_EQ(OrvQuorelStats::HasFile(QUOR_STATS_IDENT_FILES, "/other/dir/b.prt"), 0);
}

// Neither name carries a folder, so existence depends on the folder of the InFile option. Both get
// a record, but the one without a file shows up in the list of missing files alone.
TEST_F(StatsTest, BareNameIsLookedForBesideTheInputFile)
{
    MakeFile("beside.prt");
    OrvQuorelStats::AddStats("beside.prt", QUOR_STATS_MD_ATTR_CHANGED);
    OrvQuorelStats::AddStats("elsewhere.prt", QUOR_STATS_MD_ATTR_CHANGED);
    EXPECT_EQ(OrvQuorelStats::MatchStats(QUOR_STATS_MD_ATTR_CHANGED), Names{"beside.prt"});
    EXPECT_EQ(OrvQuorelStats::MatchStats(QUOR_STATS_FILEEXISTS_NOT), Names{"elsewhere.prt"});
}

// Open, close, lock and unlock change counters instead of setting a flag. Two opens and one close
// leave 1, and a lone unlock leaves -1, so a balance may go below zero.
TEST_F(StatsTest, BalancesAndValuesWithoutPair)
{
    const std::string file = MakeFile("x.prt");
    OrvQuorelStats::AddStats(file, QUOR_STATS_OPEN);
    OrvQuorelStats::AddStats(file, QUOR_STATS_OPEN);
    OrvQuorelStats::AddStats(file, QUOR_STATS_CLOSE);
    OrvQuorelStats::AddStats(file, QUOR_STATS_UNLOCK);
    OrvQuorelStats::AddStats(MakeFile("gap.prt"), V(5));
    // A null file name must be ignored without a crash. The map size checked at the end proves
    // that it left no record: x.prt and gap.prt make the two.
    OrvQuorelStats::StatsCallback(nullptr, QUOR_STATS_IS_FAMILY_PART);
    OrvQuorelStats::StatsCallback(file.c_str(), QUOR_STATS_IS_FAMILY_PART);

    const OrvFileStats* record = OrvQuorelStats::FindFileStats(file);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->open_balance, 1);
    EXPECT_EQ(record->lock_balance, -1);
    EXPECT_TRUE(record->is_family_part);
    // A balance value has no flag to match, so its list stays empty although the file exists and
    // has an open balance of 1.
    EXPECT_EQ(OrvQuorelStats::MatchStats(QUOR_STATS_OPEN), Names{});
    EXPECT_EQ(OrvQuorelStats::MatchStats(QUOR_STATS_IS_FAMILY_PART), Names{"x.prt"});
    // A number that is no value still leaves its traces, quietly.
    EXPECT_NE(OrvQuorelStats::FindFileStats(mDir + "/gap.prt"), nullptr);
    // HasStats keeps track of the number itself and does not check it against the enumeration,
    // hence 1 here beside an empty list on the next line.
    EXPECT_EQ(OrvQuorelStats::HasStats(V(5)), 1);
    EXPECT_EQ(OrvQuorelStats::MatchStats(V(5)), Names{});
    EXPECT_EQ(OrvQuorelStats::GetFileStatsMap().size(), 2u);
    EXPECT_EQ(Log(), "");
}

// All values go to the same file and pile up there. Each detail text is unique, so two values
// sharing one list would show a second entry, for example d10 next to d11.
TEST_F(StatsTest, EveryPairedValueSetsItsOwnFlagAndList)
{
    const std::string file = MakeFile("all.prt");
    for (int value : kAllValues)
    {
        // Values without a flag and list must be skipped, because GetSublist reports an internal
        // error for them.
        if (!OrvFileStats::HasPair(value))
            continue;
        const std::string detail = "d" + std::to_string(value);
        OrvQuorelStats::AddStats(file, V(value), &detail);
        EXPECT_EQ(OrvQuorelStats::MatchStats(V(value)), Names{"all.prt"}) << value;
        EXPECT_EQ(OrvQuorelStats::GetSublist("all.prt", V(value)), Names{detail}) << value;
    }
    // 37 pairs: every value but 0, 1 and the balance values.
    int pairs = 0;
    for (int value : kAllValues)
        pairs += OrvFileStats::HasPair(value) ? 1 : 0;
    // Of the 43 values six have no pair, which leaves 37. A new value without a pair has to be
    // counted here as well.
    EXPECT_EQ(pairs, static_cast<int>(kAllValues.size()) - 6);
}

// The store keeps details as they arrive, and the presenting functions sort them and drop repeats:
// b, a, b is returned raw by GetSublist but shown as [a][b].
TEST_F(StatsTest, DetailTextsKeepDuplicatesUntilPresented)
{
    const std::string file = MakeFile("d.prt");
    const std::string b = "b", a = "a";
    OrvQuorelStats::AddStats(file, QUOR_STATS_C_STRUCT_CHANGED_ADD, &b);
    OrvQuorelStats::AddStats(file, QUOR_STATS_C_STRUCT_CHANGED_ADD, &a);
    OrvQuorelStats::AddStats(file, QUOR_STATS_C_STRUCT_CHANGED_ADD, &b);
    // Recording the value again without a detail sets the flag once more and adds no empty entry
    // to the list.
    OrvQuorelStats::AddStats(file, QUOR_STATS_C_STRUCT_CHANGED_ADD);

    EXPECT_EQ(OrvQuorelStats::GetSublist("d.prt", QUOR_STATS_C_STRUCT_CHANGED_ADD), (Names{"b", "a", "b"}));
    EXPECT_EQ(OrvQuorelStats::GetSublistInBrackets("d.prt", QUOR_STATS_C_STRUCT_CHANGED_ADD), "[a][b]");
    EXPECT_EQ(OrvQuorelStats::GetSublist("unknown.prt", QUOR_STATS_C_STRUCT_CHANGED_ADD), Names{});
    // A value recorded without any detail text has an empty list.
    OrvQuorelStats::AddStats(file, QUOR_STATS_ATTR_CHANGED);
    EXPECT_EQ(OrvQuorelStats::GetSublist("d.prt", QUOR_STATS_ATTR_CHANGED), Names{});

    std::string text;
    // Without its own name in the test switch option the function leaves the text untouched,
    // whatever details there are.
    OrvQuorelStats::AppendLongChanges("d.prt", QUOR_STATS_C_STRUCT_CHANGED_ADD, "m", 3, text);
    EXPECT_EQ(text, "");

    SetOption("QuorelGenericTestSwitch", "AppendLongChanges");
    OrvQuorelStats::AppendLongChanges("d.prt", QUOR_STATS_C_STRUCT_CHANGED_ADD, "m", 3, text);
    // Each line is built from @@, the given number of blanks, the mark in brackets and the detail.
    // No line break comes first, as the text was empty.
    EXPECT_EQ(text, "@@   (m) a\n@@   (m) b");
    std::string more = "head";
    OrvQuorelStats::AppendLongChanges("d.prt", QUOR_STATS_C_STRUCT_CHANGED_ADD, "t", 0, more);
    // A text that already has content gets a line break before the first new line, and an indent
    // of 0 puts the bracket directly behind @@.
    EXPECT_EQ(more, "head\n@@(t) a\n@@(t) b");
    EXPECT_EQ(Log(), "");
}

// The file has a record, so the error comes from the value, which owns no detail list. The caller
// still receives an empty list and can go on.
TEST_F(StatsTest, SublistOfValueWithoutPairIsAnInternalError)
{
    OrvQuorelStats::AddStats(MakeFile("e.prt"), QUOR_STATS_ATTR_CHANGED);
    EXPECT_EQ(OrvQuorelStats::GetSublist("e.prt", QUOR_STATS_FILEEXISTS), Names{});
    EXPECT_NE(Log().find("Internal error in Stats handling"), std::string::npos) << Log();
}

TEST_F(StatsTest, MatchStatsOrderAndFilter)
{
    // Recorded in an order that differs from the expected one, so the result cannot pass by mere
    // order of recording.
    for (const char* name : {"b.prt", "B.prt", "a.prt", "_x.prt"})
        OrvQuorelStats::AddStats(MakeFile(name), QUOR_STATS_RF_ATTR_CHANGED);
    // Byte-wise: upper case before the underscore before lower case.
    EXPECT_EQ(OrvQuorelStats::MatchStats(QUOR_STATS_RF_ATTR_CHANGED), (Names{"B.prt", "_x.prt", "a.prt", "b.prt"}));

    // Both ways of answering a filter, the quiet lookup and the traced walk.
    // A bare name names the file beside the input file.
    for (const char* switches : {"", "StatsMatchStats"})
    {
        // Naming MatchStats in the switch makes it walk and trace the records instead of looking
        // the file up. The answers must not differ, which is why the same five checks run for
        // both.
        SetOption("QuorelGenericTestSwitch", switches);
        // Covers one filter for each way to hit or miss: a bare name, a name that differs in case,
        // a full path, and the same bare name in a foreign folder.
        const std::string exact = "b.prt", otherCase = "A.prt", withPath = mDir + "/a.prt", elsewhere = "/x/a.prt";
        EXPECT_EQ(OrvQuorelStats::MatchStats(QUOR_STATS_RF_ATTR_CHANGED, &exact), Names{"b.prt"}) << switches;
        EXPECT_EQ(OrvQuorelStats::MatchStats(QUOR_STATS_RF_ATTR_CHANGED, &otherCase), Names{}) << switches;
        EXPECT_EQ(OrvQuorelStats::MatchStats(QUOR_STATS_RF_ATTR_CHANGED, &withPath), Names{"a.prt"}) << switches;
        EXPECT_EQ(OrvQuorelStats::MatchStats(QUOR_STATS_RF_ATTR_CHANGED, &elsewhere), Names{}) << switches;
        // Here the file is known but was not recorded with this value, which must give an empty
        // list like an unknown file.
        EXPECT_EQ(OrvQuorelStats::MatchStats(QUOR_STATS_ATTR_CHANGED, &exact), Names{}) << switches;
    }
    EXPECT_EQ(OrvQuorelStats::HasFile(QUOR_STATS_RF_ATTR_CHANGED, mDir + "/B.prt"), 1);
    EXPECT_EQ(OrvQuorelStats::HasFile(QUOR_STATS_RF_ATTR_CHANGED, "c.prt"), 0);
}

// The same two calls run twice, first without switches to show that they log nothing, then with
// both switches, given as one text separated by a blank.
TEST_F(StatsTest, TracesUnderTheirSwitches)
{
    const std::string file = MakeFile("t.prt");
    OrvQuorelStats::AddStats(file, QUOR_STATS_MD_ATTR_CHANGED);
    OrvQuorelStats::MatchStats(QUOR_STATS_MD_ATTR_CHANGED);
    EXPECT_EQ(Log(), "");

    SetOption("QuorelGenericTestSwitch", "StatsAddStats StatsMatchStats");
    ClearLogs();
    OrvQuorelStats::AddStats(file, QUOR_STATS_MD_ATTR_CHANGED);
    OrvQuorelStats::MatchStats(QUOR_STATS_MD_ATTR_CHANGED);
    const std::string log = Log();
    // The loop needs elements of one type. The lines joined with file are std::string already, so
    // the pure literals are wrapped to match them.
    for (const std::string& line :
         {"val = QUOR_STATS_MD_ATTR_CHANGED filename = " + file, file + " exists as per pStat->file_exists",
          file + " file_existence_is_defined = TRUE ",
          std::string("entering with NULL and val = QUOR_STATS_MD_ATTR_CHANGED"), "traversing " + file,
          std::string("pStat->md_attr_changed = 1 pStat->file_exists = 1"), "traversing " + file + ", add = 1",
          "traversing " + file + ", pushback!"})
        EXPECT_NE(log.find(line), std::string::npos) << line << "\n" << log;
    EXPECT_NE(log.find("[OrvQuorelStats::MatchStats]"), std::string::npos);
}

TEST_F(StatsTest, ClassificationLines)
{
    EXPECT_EQ(OrvQuorelStats::GetClassificationLines(QUOR_STATS_C_STRUCT_HAS_REPERR), "");
    OrvQuorelStats::AddStats(MakeFile("abcdef.prt"), QUOR_STATS_C_STRUCT_HAS_REPERR);
    EXPECT_EQ(OrvQuorelStats::GetClassificationLines(QUOR_STATS_C_STRUCT_HAS_REPERR),
              "abcdef.prt" + std::string(25, ' ') + "[erroneous representation(s)]");

    // At 40 characters the name is wider than the column. It is neither cut nor followed by a
    // blank, so the tag joins it directly.
    const std::string longName(40, 'n');
    OrvQuorelStats::AddStats(MakeFile(longName), QUOR_STATS_C_STRUCT_HAS_TEMPLATE);
    OrvQuorelStats::AddStats(MakeFile("a.prt"), QUOR_STATS_C_STRUCT_HAS_TEMPLATE);
    EXPECT_EQ(OrvQuorelStats::GetClassificationLines(QUOR_STATS_C_STRUCT_HAS_TEMPLATE),
              "a.prt" + std::string(30, ' ') + "[NX template file]\n" + longName + "[NX template file]");
    // The display name is the given text unchanged, with its folder and extension.
    EXPECT_EQ(OrvQuorelStats::GetDisplayName("dir/a.prt"), "dir/a.prt");
    EXPECT_EQ(OrvQuorelStats::GetDisplayName("noext"), "noext");
}

// Each recorded file under the part numbers of its own nodes; a second build
// appends again.
TEST_F(StatsTest, PartNumberMapAppendsOnEveryBuild)
{
    // Files and nodes overlap only partly: p3.prt has a node but is not recorded below, and p4.prt
    // is recorded but has no node, so neither may appear in the map.
    for (const auto& [name, partNumber] : {std::pair{"p1.prt", "4711"}, {"p2.prt", "4711"}, {"p3.prt", "4712"}})
        Append(new AsmNodeNXProd(MakeFile(name)), partNumber);
    // A node of the same name in another folder is another file.
    Append(new AsmNodeNXProd(MakeFile("sub/p1.prt")), "4713");
    // p2.prt is recorded before p1.prt, yet the map lists p1 first, because the build follows the
    // sorted store.
    for (const char* name : {"p2.prt", "p1.prt", "p4.prt", "sub/p1.prt"})
        OrvQuorelStats::AddStats(mDir + "/" + name, QUOR_STATS_FILEEXISTS);
    OrvQuorelStats::BuildPartNumberMap();
    using Map = OrvQuorelStats::PartNumberMap;
    const std::string p1 = mDir + "/p1.prt", p2 = mDir + "/p2.prt", sub = mDir + "/sub/p1.prt";
    // The node is matched by its full path. Matching by bare name would mix sub/p1.prt with p1.prt
    // and put files under both 4711 and 4713.
    EXPECT_EQ(OrvQuorelStats::GetPartNumberMap(), (Map{{"4711", {p1, p2}}, {"4713", {sub}}}));
    OrvQuorelStats::BuildPartNumberMap();
    // The second build does not clear the first, so callers that want one entry per file must
    // build once per reset.
    EXPECT_EQ(OrvQuorelStats::GetPartNumberMap().at("4711"), (Names{p1, p2, p1, p2}));

    OrvRunTestState::ResetStats();
    EXPECT_TRUE(OrvQuorelStats::GetPartNumberMap().empty());
    EXPECT_TRUE(OrvQuorelStats::GetFileStatsMap().empty());
    EXPECT_EQ(OrvQuorelStats::HasStats(QUOR_STATS_FILEEXISTS), 0);
    // The value groups are fixed tables and not recorded data: all 33 entries are still there
    // after the reset.
    EXPECT_EQ(OrvQuorelStats::GetCategoryGroup().size(), 33u);
}

// Runs without the fixture, so it redirects the file log by hand and has to put stream and
// verbosity back itself.
TEST(OrvQuorelCstTest, DumpsNameAndEndMarker)
{
    std::ostringstream file;
    std::ostream* old = smpFileLog->GetStream();
    const int oldVerbosity = smpFileLog->GetVerbosity();
    // The log now points to a local stream. It must get its old stream back before this test
    // returns, or later messages would write to a destroyed object.
    smpFileLog->SetStream(&file);
    smpFileLog->SetVerbosity(4);
    HookOptions options;
    options.Set("QuorelVerbosity", "Trace");
    OrvQuorelCst cst;
    // A null list is accepted: the heading with the given name and the end marker are still
    // written.
    cst.DumpProductList("roots", nullptr);
    // Restored before the checks, so that nothing logged from here on ends up in the captured
    // text.
    smpFileLog->SetStream(old);
    smpFileLog->SetVerbosity(oldVerbosity);
    OrvLogTestState::ResetLogContext();
    EXPECT_NE(file.str().find("Dumping product list [roots]"), std::string::npos) << file.str();
    EXPECT_NE(file.str().find("--- "), std::string::npos);
}
} // namespace
