// The master-data string that NX products carry, and matrix values.

#include <map>
#include <string>

#include "masterdata/OrvMDManager.h"
#include "masterdata/OrvMDUtils.h"
#include "qln/OrvQLNEntity.h"
#include "tests/common/ExpectAbort.h"
#include "tests/masterdata/MDTestSupport.h"
#include "tests/support/OrvMasterDataTestState.h"

namespace
{
using Map = std::map<std::string, std::string>;

// Checks how a map of attribute names and values becomes one text of lines, how that text is
// parsed back, and how values that hold a tab-separated table are read. Each test starts from a
// manager initialised in export-repair mode, then calls the static functions of OrvMDUtils and
// compares returned strings and maps, or searches the captured log. The separator option and the
// test switches are set inside the tests that need them, before the calls they influence.
class OrvMDUtilsStringTest : public MDTest
{
protected:
    void SetUp() override
    {
        MDTest::SetUp();
        // The written names come from the synchronisation lists.
        OrvMDManager::SetQlnMode(ORV_QLN_MODE_EXPORT_REPAIR);
        OrvMDManager::Initialize();
    }
};

TEST_F(OrvMDUtilsStringTest, MapsRoundTrip)
{
    // One value has 400,001 characters on two long lines, the other 100,000 line feeds and an
    // empty last line, so both long lines and long runs of continuation lines must survive.
    const std::string big(200000, 'v');
    std::string lines;
    for (int i = 0; i < 100000; ++i)
        lines += "line\n";
    const Map maps[] = {
        {},
        {{"A", "x\ny"}},
        {{"A", ":x"}, {"B", "a:b"}, {"C", ""}},
        {{"Partnumber", "A 123"}, {"J0revseq", "0001.002"}},
        {{"A", "\n\nz\n"}},
        {{"Big", big + "\n" + big}},
        {{"Lines", lines}},
        // Pseudo attributes hold the separator in their prefix.
        {{"Nsa::foo", "1"}, {"Nsa::hasmasterdata", "+"}},
    };
    // The keys here are already in the form that parsing returns. Partnumber is written as
    // PartNumber and comes back as Partnumber, so a key in another spelling would not compare
    // equal.
    for (const Map& map : maps)
        EXPECT_EQ(OrvMDUtils::DeAssembleMDString(OrvMDUtils::AssembleMDString(map)), map) << map.size();
    // A line feed inside a value is followed by the separator. A line with an empty name therefore
    // continues the value above it, which is how "x\ny" stays one value.
    EXPECT_EQ(OrvMDUtils::AssembleMDString({{"A", "x\ny"}}), "A:x\n:y");
    EXPECT_EQ(OrvMDUtils::AssembleMDString({{"Nsa::hasmasterdata", "+"}}), "NSA::HasMasterData:+");
    EXPECT_EQ(OrvMDUtils::AssembleMDString({{"Partnumber", "P"}}), "PartNumber:P");
}

TEST_F(OrvMDUtilsStringTest, NomenclatureLinesFollowTheirAttribute)
{
    const struct
    {
        const char* value;
        const char* first;
        const char* third;
    } cases[] = {
        {"ABC / DEF", "ABC", "DEF"}, {"ABC/DEF", "ABC/DEF", ""},      {"ABC / ", "ABC", ""},
        {"/ DEF", "/ DEF", ""},      {"ABC  /  DEF", "ABC ", " DEF"}, {"A / B / C", "A", "B / C"},
    };
    for (const auto& c : cases)
    {
        // The split is at the first " / " with its blanks: "A / B / C" gives "A" and "B / C",
        // while "ABC/DEF" stays whole. Additional blanks remain in the parts. Both keys must exist
        // even when a part is empty, because at() throws on a missing key.
        const Map parsed = OrvMDUtils::DeAssembleMDString(OrvMDUtils::AssembleMDString({{"Nomenclature", c.value}}));
        EXPECT_EQ(parsed.at("Nomenclature_1"), c.first) << c.value;
        EXPECT_EQ(parsed.at("Nomenclature_3"), c.third) << c.value;
    }
    // The language-specific name adds a Nomenclature_2 line with the first part only, "ABC", and
    // no line for the second part.
    EXPECT_EQ(OrvMDUtils::AssembleMDString({{"J0nomenclature_en_us", "ABC / DEF"}}),
              "j0Nomenclature_en_us:ABC / DEF\nNomenclature_2:ABC");
    // The map's own entry sorts after "Nomenclature" and wins.
    const Map own = OrvMDUtils::DeAssembleMDString(
        OrvMDUtils::AssembleMDString({{"Nomenclature", "A / B"}, {"Nomenclature_1", "mine"}}));
    EXPECT_EQ(own.at("Nomenclature_1"), "mine");
}

TEST_F(OrvMDUtilsStringTest, ParsingKeepsWhatItCanAndWarnsForTheRest)
{
    // A name ends at the first separator, so "A::x" has the value ":x". Names are normalised
    // before they are stored, so "a" and "A" are one key and the later line wins. A final line
    // feed is accepted silently, but a blank line between entries counts as one without a
    // delimiter.
    const struct
    {
        const char* text;
        Map map;
        int delimiterWarnings;
        int emptyNameWarnings;
    } cases[] = {
        {"", {}, 0, 0},
        {"A::x", {{"A", ":x"}}, 0, 0},
        {"a:1\nA:2", {{"A", "2"}}, 0, 0},
        {"A:1\n", {{"A", "1"}}, 0, 0},
        {"A:1\n\nB:2", {{"A", "1"}, {"B", "2"}}, 1, 0},
        {"x", {}, 1, 0},
        {":x\nA:1", {{"A", "1"}}, 0, 1},
        {"NSA::Foo:1", {{"Nsa::foo", "1"}}, 0, 0},
    };
    for (const auto& c : cases)
    {
        // Without this, warnings of earlier cases would be counted again for the current one.
        ClearLogs();
        EXPECT_EQ(OrvMDUtils::DeAssembleMDString(c.text), c.map) << c.text;
        EXPECT_EQ(CountLogged("does not contaion the delimiter :"), static_cast<size_t>(c.delimiterWarnings)) << c.text;
        EXPECT_EQ(CountLogged("Internal error: changing the value of an empty attrname"),
                  static_cast<size_t>(c.emptyNameWarnings))
            << c.text;
    }
}

TEST_F(OrvMDUtilsStringTest, OtherSeparators)
{
    SetOption("QuorelMDStringSep", "::");
    // The lone colon after B still ends the name and gives an empty value, without a delimiter
    // warning.
    EXPECT_EQ(OrvMDUtils::DeAssembleMDString("A::x\nB:"), (Map{{"A", "x"}, {"B", ""}}));
    EXPECT_EQ(OrvMDUtils::AssembleMDString({{"A", "1\n2"}}), "A::1\n::2");
    SetOption("QuorelMDStringSep", "");
    EXPECT_EQ(OrvMDUtils::AssembleMDString({{"A", "1"}}), "A1");
    EXPECT_TRUE(OrvMDUtils::DeAssembleMDString("A1\nB2").empty());
    // The log is not cleared in this test, so the count covers it all: one warning for each of the
    // two lines just parsed, and none from the first parse.
    EXPECT_EQ(CountLogged("does not contaion the delimiter"), 2u);
}

TEST_F(OrvMDUtilsStringTest, NamesHoldingTheSeparatorAreReported)
{
    // The entry is still written. Split at its first colon, the line would give the name "osb" and
    // the value "x:1", hence the warning.
    EXPECT_EQ(OrvMDUtils::AssembleMDString({{"osb:x", "1"}}), "osb:x:1");
    EXPECT_TRUE(Logged("Master data attribute name >osb:x< holds the separator >:<"));
}

TEST_F(OrvMDUtilsStringTest, MatrixValues)
{
    const std::string square = "a\tb\nc\td";
    EXPECT_EQ(OrvMDUtils::GetMatrixRowCount(square), 2);
    EXPECT_EQ(OrvMDUtils::GetMatrixColumnCount(square), 2);
    EXPECT_EQ(OrvMDUtils::GetMatrixCell(square, 1, 1), "d");
    // The column comes before the row, both counted from zero: (0, 1) is the first cell of the
    // second row, "c". An index past the end gives an empty string.
    EXPECT_EQ(OrvMDUtils::GetMatrixCell(square, 0, 1), "c");
    EXPECT_EQ(OrvMDUtils::GetMatrixCell(square, 2, 0), "");
    EXPECT_EQ(OrvMDUtils::GetMatrixCell(square, 0, 2), "");
    EXPECT_EQ(OrvMDUtils::GetMatrixColName(square, 1), "b");
    EXPECT_EQ(OrvMDUtils::IsMatrixVal(square), 1);

    EXPECT_EQ(OrvMDUtils::GetMatrixRowCount("a\nb"), 2);
    EXPECT_EQ(OrvMDUtils::GetMatrixColumnCount("a\nb"), 1);
    // Two rows alone do not make a matrix value; this text has no tab and so a single column.
    EXPECT_EQ(OrvMDUtils::IsMatrixVal("a\nb"), 0);
    EXPECT_EQ(OrvMDUtils::GetMatrixRowCount(""), 1);
    // A line feed at the end opens another, empty row, and even the empty text counts as one row.
    EXPECT_EQ(OrvMDUtils::GetMatrixRowCount("a\tb\n"), 2);
    EXPECT_EQ(OrvMDUtils::GetMatrixCell("a\t\tc", 1, 0), "");
    EXPECT_EQ(OrvMDUtils::GetMatrixCell("a\t\tc", 2, 0), "c");
}

// The first row sets the width. Rows before the last must match it exactly, and the last may fall
// short of it but not exceed it.
TEST_F(OrvMDUtilsStringTest, RowsOfAnotherLengthEndTheRunButAShorterLastRow)
{
    // A short or long row inside, a longer last row.
    for (const std::string uneven : {"a\tb\nc\nd\te", "a\nb\tc\nd", "a\nb\tc\td", "a\tb\nc\td\te"})
        EXPECT_ABORT(OrvMDUtils::GetMatrixColumnCount(uneven),
                     "Inconsistent number of columns in matrix value " + uneven);
    // The last row, which no line feed ends, may be shorter: its missing
    // cells read as empty.
    for (const std::string fits : {"a\tb\nc\td\ne\tf", "a\tb\tc\nd", "a\tb\n"})
        EXPECT_EQ(OrvMDUtils::GetMatrixColumnCount(fits), fits == "a\tb\tc\nd" ? 3 : 2) << fits;
    EXPECT_EQ(OrvMDUtils::GetMatrixCell("a\tb\tc\nd", 2, 1), "");
}

// The matrix values of a structure's entities are checked as the QLN writer
// would find them: only the matrix attributes, the first uneven one named.
TEST_F(OrvMDUtilsStringTest, CheckMatrixValuesFindsTheFirstUnevenMatrix)
{
    OrvQLNEntity even("J0prtver", ORV_QLN_SOURCE_INTERNAL);
    even.SetAttrVal("j0StandardsMatrix", "a\tb\nc\td", ORV_QLN_ATTR_ENCODING_UTF8);
    even.SetAttrVal("Comment", "a\tb\nc", ORV_QLN_ATTR_ENCODING_UTF8);
    OrvQLNEntity empty("J0prtver", ORV_QLN_SOURCE_INTERNAL);
    empty.SetAttrVal("j0MaterialDetailMatrix", "", ORV_QLN_ATTR_ENCODING_UTF8);
    OrvQLNEntity uneven("J0prtver", ORV_QLN_SOURCE_INTERNAL);
    // The middle row "n" has one cell where the first row has two, and it is not the last row.
    uneven.SetAttrVal("j0MaterialDetailMatrix", "m\tx\nn\no\tp", ORV_QLN_ATTR_ENCODING_UTF8);
    OrvQLNEntity later("J0prtver", ORV_QLN_SOURCE_INTERNAL);
    later.SetAttrVal("j0StandardsMatrix", "p\nq\tr", ORV_QLN_ATTR_ENCODING_UTF8);

    // Null pointers in the list are skipped, and an empty matrix value passes.
    OrvMDUtils::CheckMatrixValues({&even, nullptr, &empty});
    // Both of the last two entities are uneven; the message names the value of the one that comes
    // first in the list.
    EXPECT_ABORT(OrvMDUtils::CheckMatrixValues({&even, &empty, &uneven, &later}),
                 "Inconsistent number of columns in matrix value m\tx\nn\no\tp");
    // A run told to go on hears of each and reads the first row's width.
    SetTestSwitch("ContinueOnControlledAbort");
    OrvMDUtils::CheckMatrixValues({&uneven, &later});
    EXPECT_TRUE(Logged("Inconsistent number of columns in matrix value p\nq\tr"));
    EXPECT_EQ(OrvMDUtils::GetMatrixColumnCount("a\tb\nc\nd\te"), 2);
}

TEST_F(OrvMDUtilsStringTest, TheTraceDumpsMatrixValuesOfTheParsedMap)
{
    SetTestSwitch("OrvMDUtils");
    // The reset follows the switch, so that the next call starts from fresh state with the trace
    // turned on.
    OrvMasterDataTestState::ResetMDUtils();
    OrvMDUtils::DeAssembleMDString("M:a\tb\n:c\td");
    EXPECT_TRUE(Logged("GetMatrixCols : 2"));
    EXPECT_TRUE(Logged("GetMatrixColName[0,1] : b"));
    // The trace prints the row before the column, the reverse of the argument order of
    // GetMatrixCell: [1,0] is "c".
    EXPECT_TRUE(Logged("GetMatrixRows   [1,0] : c"));
    // The dump shows an uneven value; only its use ends the run.
    EXPECT_NO_THROW(OrvMDUtils::DumpMatrixVal("x\ty\nz"));
    EXPECT_TRUE(Logged("GetMatrixRows   [1,1] : "));
}
} // namespace
