/*
 * Checks the text form of a part and the functions that move it to and from disk. The first half
 * works in memory: records are formatted, parsed and formatted again, and since equal text means
 * equal content, the second text is often compared with the first. Other cases feed hand-written
 * lines to the parser and look at the fields or at the kind of refusal. The second half saves into
 * temporary folders, where faults given to the shared simulator make single file calls fail, and
 * then looks at the bytes, modes, links and number of files left. Tests that add faults reset the
 * simulator, because faults would otherwise reach later tests.
 */
#include "nxsim/PartFile.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "NxsimTestSupport.h"
#include "nxsim/Simulator.h"
#include "tests/common/AsNobody.h"

namespace
{

// Fills a record with texts that clash with the format: bars, line breaks, tabs, backslashes,
// control characters and a value that is just a dash. It also holds a component, so the record
// counts as an assembly.
nxsim::PartRecord SampleRecord()
{
    nxsim::PartRecord r;
    r.uid = "ASM|0001";
    r.units = "INCH";
    r.family = true;
    r.history.push_back({"NX 1953", "jdoe", "WS042", 1953, 1700000000});
    // The initialisers run title, type, locked, category, value. Types 3, 4 and 5 are written as
    // Integer, Real and String.
    r.attributes.push_back({"PART|NUMBER", 5, false, "", "line1\nline2\\end\ttab"});
    // The value is a real dash, which must not come back as a missing value.
    r.attributes.push_back({"REVISION", 5, true, "PDM", "-"});
    r.attributes.push_back({"WEIGHT", 4, false, "", "12.5"});
    // Type 42 has no name in the format and is written as a number. The \r at the end has to be
    // escaped, or the reader would take it for part of the line ending.
    r.attributes.push_back({"ODD", 42, false, "", "\x01\r"});
    r.referenceSets = {"MODEL", "Entire Part"};
    nxsim::ComponentRecord c;
    c.id = "1";
    c.name = "BOLT 1";
    c.file = "sub/Bolt.prt";
    c.referenceSet = "MODEL";
    c.suppressed = true;
    c.translation[0] = 0.1;
    // So small a number only survives if the exponent is written; fixed decimals would turn it
    // into 0.
    c.translation[2] = -1e-300;
    r.components.push_back(c);
    r.motionSolutions.push_back({"1", "Solution|1"});
    r.motionLinks.push_back({"2", "L001", "BODY(1)@1,FACE(2)"});
    r.motionLinks.push_back({"3", "L002", ""});
    return r;
}

TEST(PartFileTest, AnyTextRoundTrips)
{
    nxsim::PartRecord original = SampleRecord();
    std::string text = nxsim::FormatPartText(original);
    nxsim::PartRecord read;
    std::string error;
    ASSERT_EQ(nxsim::ParsePartText(text, read, error), nxsim::ReadResult::Ok) << error;
    EXPECT_EQ(read.uid, original.uid);
    EXPECT_EQ(read.units, "INCH");
    EXPECT_TRUE(read.family);
    // The sizes are asserted and not just expected, because the loop indexes both lists and would
    // run past the end of a shorter one.
    ASSERT_EQ(read.attributes.size(), original.attributes.size());
    for (std::size_t i = 0; i < read.attributes.size(); ++i)
    {
        EXPECT_EQ(read.attributes[i].title, original.attributes[i].title);
        EXPECT_EQ(read.attributes[i].type, original.attributes[i].type);
        EXPECT_EQ(read.attributes[i].locked, original.attributes[i].locked);
        EXPECT_EQ(read.attributes[i].category, original.attributes[i].category);
        EXPECT_EQ(read.attributes[i].value, original.attributes[i].value);
    }
    ASSERT_EQ(read.components.size(), 1u);
    EXPECT_EQ(read.components[0].name, "BOLT 1");
    // Compared without tolerance, since the writer picks enough digits for the same double to be
    // read back.
    EXPECT_EQ(read.components[0].translation[0], 0.1);
    EXPECT_EQ(read.components[0].translation[2], -1e-300);
    ASSERT_EQ(read.motionLinks.size(), 2u);
    EXPECT_EQ(read.motionSolutions.at(0).name, "Solution|1");
    EXPECT_EQ(read.motionLinks[0].geometries, "BODY(1)@1,FACE(2)");
    EXPECT_EQ(read.motionLinks[1].geometries, "");
    // Equal text also covers what is not compared one by one above, such as the history, the
    // reference sets and the suppressed flag.
    EXPECT_EQ(nxsim::FormatPartText(read), text);
}

// The saved text itself, escapes and all, so that a faster writer cannot
// change a byte of what earlier saves wrote.
TEST(PartFileTest, SavedTextIsExact)
{
    nxsim::PartRecord r;
    r.uid = "U|1";
    // The bar becomes \| and the tab becomes \t, so the line still splits into five fields.
    r.attributes.push_back({"A|B", 5, true, "PDM", "x\ty"});
    // A dash that is meant as text is written as \- in title and value, while the missing category
    // of this record is a bare dash.
    r.attributes.push_back({"-", 42, false, "", "-"});
    r.attributes.push_back({"E", 5, false, "", ""});
    nxsim::ComponentRecord c;
    c.id = "1";
    c.name = "N|1";
    c.file = "n.prt";
    c.referenceSet = "-";
    c.translation[0] = 10;
    c.translation[2] = 0.5;
    // Attributes of a component are not nested in its line. They follow as cattr and oattr records
    // that repeat its id, and cblank with the id stands for the blanked flag.
    c.instanceAttributes.push_back({"TZR", 5, true, "", "a\\b"});
    c.occurrenceAttributes.push_back({"O", 3, false, "C|1", "\x01"});
    c.blanked = true;
    r.components.push_back(c);
    EXPECT_EQ(nxsim::FormatPartText(r), "NXSIM-PART 1\n"
                                        "part uid=U\\|1|units=MM|piece=0|family=0|jt_source=-|ood=0\n"
                                        "Arrangements\n"
                                        "attr A\\|B|String|1|PDM|x\\ty\n"
                                        "attr \\-|42|0|-|\\-\n"
                                        "attr E|String|0|-|\n"
                                        "comp 1|N\\|1|n.prt|\\-|0|1 0 0 0 1 0 0 0 1|10 0 0.5\n"
                                        "cattr 1|TZR|String|1|-|a\\\\b\n"
                                        "oattr 1|O|Integer|0|C\\|1|\\x01\n"
                                        "cblank 1\n");
}

// Saved numbers must not change between versions of the writer: each is the
// shortest of printf's %.15g, %.16g and %.17g that strtod reads back exactly.
TEST(PartFileTest, NumbersAreWrittenAsPrintfWritesThem)
{
    // Works as the yardstick for FormatNumber: it tries 15, 16 and 17 digits and stops at the
    // first text that reads back as the same double. 0.1 stops at 15, 1.0 / 3 needs more. A NaN
    // never equals itself, so the loop runs to its end, which does no harm as the digits do not
    // change its text.
    const auto printfText = [](double value)
    {
        char buffer[64];
        for (int precision = 15; precision <= 17; ++precision)
        {
            std::snprintf(buffer, sizeof buffer, "%.*g", precision, value);
            if (std::strtod(buffer, nullptr) == value)
                break;
        }
        return std::string(buffer);
    };
    // The list sits on the edges where the text changes form. With 15 digits 1e14 is written out
    // in full but 1e15 becomes 1e+15, and 1e-4 stays decimal while 1e-5 gets an exponent. 5e-324
    // and 1.7976931348623157e308 are the smallest and largest positive doubles, and
    // 0.30000000000000004 needs all 17 digits.
    std::vector<double> values = {1,
                                  -1,
                                  5,
                                  999999999999999,
                                  -999999999999999,
                                  1e15 - 0.5,
                                  0.1,
                                  1.0 / 3,
                                  2.0 / 3,
                                  100000,
                                  1e14,
                                  1e15,
                                  1e16,
                                  123456789012345678.0,
                                  1e-4,
                                  1e-5,
                                  9.9999999999999995e-5,
                                  -1e-300,
                                  5e-324,
                                  1.7976931348623157e308,
                                  0.30000000000000004,
                                  1234.5678,
                                  -2.5e-7,
                                  std::nan(""),
                                  -std::nan(""),
                                  HUGE_VAL,
                                  -HUGE_VAL};
    // The fixed seed makes every run test the same numbers, so a failure can be repeated.
    std::mt19937_64 random(53);
    for (int i = 0; i < 20000; ++i)
    {
        // The raw bits copied into a double reach every range of exponents, which evenly spread
        // numbers would not.
        const std::uint64_t bits = random();
        double value = 0;
        std::memcpy(&value, &bits, sizeof value);
        values.push_back(value);
        // Gives everyday lengths with three decimals: the shift leaves 24 bits, so the values run
        // from 0 to 16777.215.
        values.push_back(static_cast<double>(static_cast<std::int64_t>(bits >> 40)) / 1000.0);
        // Shifting the signed number by 0 to 63 gives whole numbers of every size and both signs.
        values.push_back(static_cast<double>(static_cast<std::int64_t>(bits) >> (i % 64)));
    }
    EXPECT_EQ(nxsim::FormatNumber(0.0), "0");
    // Kept out of the comparison below because printf writes -0 here, while the format wants plain
    // 0.
    EXPECT_EQ(nxsim::FormatNumber(-0.0), "0");
    // An assertion is used so that the first wrong number ends the test instead of filling the log
    // with tens of thousands of failures.
    for (double value : values)
        ASSERT_EQ(nxsim::FormatNumber(value), printfText(value)) << value;
}

// The line marks a part with components: the sample has one, a fresh record has none. The first
// search includes both line breaks, so the word inside some other record would not satisfy it.
TEST(PartFileTest, AssembliesCarryTheArrangementsLine)
{
    std::string text = nxsim::FormatPartText(SampleRecord());
    EXPECT_NE(text.find("\nArrangements\n"), std::string::npos);
    nxsim::PartRecord piece;
    EXPECT_EQ(nxsim::FormatPartText(piece).find("Arrangements"), std::string::npos);
}

TEST(PartFileTest, RecordsOfANewerWriterAreKept)
{
    // The lines end in \r\n and carry an unknown key in the part record and an unknown text after
    // the translation. Both must be written again, but with a plain \n, so the \r may not stick to
    // the last field.
    std::string text = "NXSIM-PART 1\r\npart uid=X|units=MM|future=yes\r\nexpr 1|p1|Number|1|1|25.4|25.4|length\r\n"
                       "attr A|String|0|-|v\r\ncomp 1|C|c.prt|MODEL|0|1 0 0 0 1 0 0 0 1|0 0 0|extra field\r\n";
    nxsim::PartRecord read;
    std::string error;
    ASSERT_EQ(nxsim::ParsePartText(text, read, error), nxsim::ReadResult::Ok) << error;
    std::string written = nxsim::FormatPartText(read);
    EXPECT_NE(written.find("|future=yes"), std::string::npos);
    EXPECT_NE(written.find("expr 1|p1|Number|1|1|25.4|25.4|length\n"), std::string::npos);
    EXPECT_NE(written.find("|0 0 0|extra field\n"), std::string::npos);

    // Stray carriage returns after a newer writer's field do not travel
    // with it: the next read would take one of them off again.
    const std::string strayReturns =
        "NXSIM-PART 1\npart uid=X\ncomp 1|C|c.prt|MODEL|0|1 0 0 0 1 0 0 0 1|0 0 0|1|extra\r\r\r\n";
    ASSERT_EQ(nxsim::ParsePartText(strayReturns, read, error), nxsim::ReadResult::Ok) << error;
    written = nxsim::FormatPartText(read);
    EXPECT_NE(written.find("|0 0 0|1|extra\n"), std::string::npos);
    ASSERT_EQ(nxsim::ParsePartText(written, read, error), nxsim::ReadResult::Ok) << error;
    // A record that has been saved once must not change at the next save, or files would drift
    // each time they are opened and saved.
    EXPECT_EQ(nxsim::FormatPartText(read), written);
}

TEST(PartFileTest, KeptRecordsRoundTripByteForByte)
{
    // In a record of unknown kind even a trailing \r belongs to the content and is kept. The last
    // entry has a backslash and an r followed by a real carriage return: the first must not be
    // decoded and the second must not be dropped.
    const std::string kept[] = {"zzz future", "zzz future\r", "zzz future\r\r", "zzz \\r\r"};
    for (const std::string& record : kept)
    {
        std::string text = "NXSIM-PART 1\npart uid=X|units=MM|piece=0|family=0|jt_source=-|ood=0\n" + record + "\n";
        // The second round reads what the writer made in the first. A reader and writer that lose
        // or add one character per save would pass a single round more easily.
        for (int save = 1; save <= 2; ++save)
        {
            nxsim::PartRecord read;
            std::string error;
            ASSERT_EQ(nxsim::ParsePartText(text, read, error), nxsim::ReadResult::Ok) << error;
            ASSERT_EQ(read.unknownLines.size(), 1u);
            EXPECT_EQ(read.unknownLines[0], record) << "save " << save;
            text = nxsim::FormatPartText(read);
            EXPECT_NE(text.find("\n" + record + "\n"), std::string::npos) << "save " << save;
        }
    }
}

// The records of a component name it by its instance id, in any order and
// also before later components; one that names no component is refused.
TEST(PartFileTest, ComponentRecordsFindTheirComponentInAnyOrder)
{
    const std::string comps = "NXSIM-PART 1\n"
                              "comp 1|A|a.prt|MODEL|0|1 0 0 0 1 0 0 0 1|0 0 0\n"
                              "comp 2|B|b.prt|MODEL|0|1 0 0 0 1 0 0 0 1|0 0 0\n"
                              "comp 3|C|c.prt|MODEL|0|1 0 0 0 1 0 0 0 1|0 0 0\n";
    // The records jump between the components, and comp 4 comes after records of the others. A
    // reader that remembers only the latest component would put nearly all of them in the wrong
    // place.
    const std::string text = comps + "cattr 3|X|String|0|-|x3\n"
                                     "cattr 1|X|String|0|-|x1\n"
                                     "oattr 3|Y|String|0|-|y3\n"
                                     "cblank 2\n"
                                     "cattr 2|X|String|0|-|x2\n"
                                     "cattr 2|Z|String|0|-|z2\n"
                                     "comp 4|D|d.prt|MODEL|0|1 0 0 0 1 0 0 0 1|0 0 0\n"
                                     "cattr 4|X|String|0|-|x4\n"
                                     "cattr 1|Z|String|0|-|z1\n";
    nxsim::PartRecord read;
    std::string error;
    ASSERT_EQ(nxsim::ParsePartText(text, read, error), nxsim::ReadResult::Ok) << error;
    ASSERT_EQ(read.components.size(), 4u);
    // Within one component the order of the lines counts: x1 and z1 are far apart in the text but
    // end up as "x1 z1".
    const char* const instance[4] = {"x1 z1", "x2 z2", "x3", "x4"};
    for (std::size_t i = 0; i < 4; ++i)
    {
        const nxsim::ComponentRecord& c = read.components[i];
        std::string values;
        for (const nxsim::AttributeRecord& a : c.instanceAttributes)
            values += (values.empty() ? "" : " ") + a.value;
        EXPECT_EQ(values, instance[i]) << c.id;
        EXPECT_EQ(c.blanked, c.id == "2") << c.id;
        EXPECT_EQ(c.occurrenceAttributes.size(), c.id == "3" ? 1u : 0u) << c.id;
    }
    // The ids 5, 0 and 9 do not occur among the three components. Id 1 does, so its line is tried
    // behind a bare header, where no component exists at all.
    for (const char* stray : {"cattr 5|X|String|0|-|v\n", "oattr 0|X|String|0|-|v\n", "cblank 9\n", "cblank 1\n"})
    {
        const std::string bad = (std::string(stray) == "cblank 1\n" ? "NXSIM-PART 1\n" : comps) + stray;
        EXPECT_EQ(nxsim::ParsePartText(bad, read, error), nxsim::ReadResult::Invalid) << stray;
    }
}

// Attribute records field by field: escapes (also in the component id), a
// lone trailing backslash, numeric types, wrong field counts.
TEST(PartFileTest, AttributeRecordsReadTheirFields)
{
    // The columns after ok hold the fields expected from a good line and mean nothing for a
    // refused one. A bare - as category reads as none, but \- reads as a dash. The text a\\\|b\x41
    // gives a\|bA, and a single backslash at the end stays as it is. Number 42 is accepted as a
    // type, 0 is not.
    struct Case
    {
        const char* line;
        bool ok;
        const char* title;
        int type;
        bool locked;
        const char* category;
        const char* value;
    } cases[] = {
        {"attr A\\|B|String|1|PDM|x\\ty", true, "A|B", 5, true, "PDM", "x\ty"},
        {"attr \\-|42|0|-|\\-", true, "-", 42, false, "", "-"},
        {"attr E|Real|0|\\-|", true, "E", 4, false, "-", ""},
        {"attr T|String|0|-|end\\", true, "T", 5, false, "", "end\\"},
        {"attr T|String|0|-|a\\\\\\|b\\x41", true, "T", 5, false, "", "a\\|bA"},
        {"cattr c\\|1|T|String|1|-|v", true, "T", 5, true, "", "v"},
        {"oattr c\\|1|T|Integer|0|C\\|1|7", true, "T", 3, false, "C|1", "7"},
        {"attr T|String|0|-", false, "", 0, false, "", ""},
        {"attr T|String|0|-|v|w", false, "", 0, false, "", ""},
        {"attr", false, "", 0, false, "", ""},
        {"attr T|0|0|-|v", false, "", 0, false, "", ""},
        {"cattr T|String|0|-|v", false, "", 0, false, "", ""},
        {"cattr c|1|T|String|0|-|v", false, "", 0, false, "", ""},
        {"cattr c\\|2|T|String|0|-|v", false, "", 0, false, "", ""},
    };
    for (const Case& c : cases)
    {
        // The component id is c|1, so its records must write it as c\|1; with a bare bar the id
        // falls into two fields and the count is wrong. The \r\n checks that the line ending does
        // not get into the value.
        const std::string text =
            std::string("NXSIM-PART 1\ncomp c\\|1|A|a.prt|MODEL|0|1 0 0 0 1 0 0 0 1|0 0 0\n") + c.line + "\r\n";
        nxsim::PartRecord read;
        std::string error;
        const nxsim::ReadResult result = nxsim::ParsePartText(text, read, error);
        ASSERT_EQ(result, c.ok ? nxsim::ReadResult::Ok : nxsim::ReadResult::Invalid) << c.line;
        if (!c.ok)
        {
            EXPECT_EQ(error, "bad record in line 3") << c.line;
            continue;
        }
        const nxsim::ComponentRecord& component = read.components.at(0);
        // The word before the first space tells which of the three lists the attribute must have
        // landed in.
        const std::string kind = std::string(c.line).substr(0, std::string(c.line).find(' '));
        const std::vector<nxsim::AttributeRecord>& list = kind == "attr"    ? read.attributes
                                                          : kind == "cattr" ? component.instanceAttributes
                                                                            : component.occurrenceAttributes;
        ASSERT_EQ(list.size(), 1u) << c.line;
        // A sum of one shows that the attribute was not stored in another list as well.
        EXPECT_EQ(read.attributes.size() + component.instanceAttributes.size() + component.occurrenceAttributes.size(),
                  1u)
            << c.line;
        EXPECT_EQ(list[0].title, c.title) << c.line;
        EXPECT_EQ(list[0].type, c.type) << c.line;
        EXPECT_EQ(list[0].locked, c.locked) << c.line;
        EXPECT_EQ(list[0].category, c.category) << c.line;
        EXPECT_EQ(list[0].value, c.value) << c.line;
    }
}

TEST(PartFileTest, BadFilesAreRecognised)
{
    // A version that is no number is invalid, but version 2 gets its own answer, so callers can
    // tell a newer file from a damaged one. The component lines fail on a matrix with three
    // numbers instead of nine and on letters glued to the last number, which a lenient number
    // reader would let pass.
    struct Case
    {
        const char* text;
        nxsim::ReadResult expected;
    } cases[] = {
        {"", nxsim::ReadResult::Invalid},
        {"garbage\n", nxsim::ReadResult::Invalid},
        {"NXSIM-PART x\n", nxsim::ReadResult::Invalid},
        {"NXSIM-PART 2\n", nxsim::ReadResult::Newer},
        {"NXSIM-PART 1\ncomp 1|C|c.prt|MODEL|0|1 0 0|0 0 0\n", nxsim::ReadResult::Invalid},
        {"NXSIM-PART 1\ncomp 1|C|c.prt|MODEL|0|1 0 0 0 1 0 0 0 1|0 0 0abc\n", nxsim::ReadResult::Invalid},
        {"NXSIM-PART 1\nattr A|Colour|0|-|v\n", nxsim::ReadResult::Invalid},
        // Two components of one instance id: their attribute records could not tell them apart.
        {"NXSIM-PART 1\ncomp 1|A|a.prt|MODEL|0|1 0 0 0 1 0 0 0 1|0 0 0\n"
         "comp 1|B|b.prt|MODEL|0|1 0 0 0 1 0 0 0 1|0 0 0\ncattr 1|X|String|0|-|v\n",
         nxsim::ReadResult::Invalid},
    };
    for (const Case& c : cases)
    {
        nxsim::PartRecord r;
        std::string error;
        EXPECT_EQ(nxsim::ParsePartText(c.text, r, error), c.expected) << c.text;
    }
    nxsimtest::TempDir dir;
    nxsim::PartRecord r;
    std::string error;
    // A file that does not exist is told apart from one that cannot be understood.
    EXPECT_EQ(nxsim::ReadPartFile(dir / "none.prt", r, error), nxsim::ReadResult::Missing);
}

TEST(PartFileTest, InterruptedWriteLeavesTheOldFile)
{
    // These tests have no fixture, so the reset is done by hand at both ends.
    nxsim::Simulator::Reset();
    nxsimtest::TempDir dir;
    std::string path = dir / "a.prt";
    std::string error;
    // The text is no valid part: the write function stores whatever bytes it is given and does not
    // parse them.
    ASSERT_TRUE(nxsim::WritePartFileAtomic(path, "old content\n", error));
    nxsim::Simulator::Get().AddFault("a.prt save-interrupted times=1");
    // The new content is much longer than the old, so even a partly replaced file would show in
    // the comparison.
    EXPECT_FALSE(nxsim::WritePartFileAtomic(path, std::string(1000, 'n'), error));
    EXPECT_EQ(nxsimtest::ReadFile(path), "old content\n");
    int files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
    {
        (void)entry;
        ++files;
    }
    EXPECT_EQ(files, 1) << "no temporary file left behind";
    // The fault was used up by the failed write, so the same call now succeeds; the earlier
    // failure left nothing that blocks it.
    EXPECT_TRUE(nxsim::WritePartFileAtomic(path, "new\n", error));
    EXPECT_EQ(nxsimtest::ReadFile(path), "new\n");
    nxsim::Simulator::Reset();
}

// Another session's file beside the part, or a link planted where a fixed
// temporary name would be, is neither used nor removed: every save writes
// into a file of its own.
TEST(PartFileTest, SaveWritesIntoAFileOfItsOwn)
{
    nxsim::Simulator::Reset();
    nxsimtest::TempDir dir;
    const std::string path = dir / "a.prt";
    const std::string other = dir / "other.txt";
    std::string error;
    ASSERT_TRUE(nxsim::WritePartFileAtomic(path, "old\n", error));
    nxsimtest::WriteFile(path + ".nxsim-save", "NXSIM-PART 1\npart uid=other-session");
    nxsimtest::WriteFile(other, "keep\n");
    // If the save opened this fixed name for writing, the bytes would go through the link and
    // destroy other.txt.
    std::filesystem::create_symlink(other, dir / ".a.prt.nxsim-save");
    ASSERT_TRUE(nxsim::WritePartFileAtomic(path, "new\n", error)) << error;
    EXPECT_EQ(nxsimtest::ReadFile(path), "new\n");
    EXPECT_EQ(nxsimtest::ReadFile(path + ".nxsim-save"), "NXSIM-PART 1\npart uid=other-session");
    EXPECT_EQ(nxsimtest::ReadFile(other), "keep\n");
    // Counts the part, the other session's file, other.txt and the link, which makes four; a fifth
    // entry would be a leftover of the save.
    int files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
    {
        (void)entry;
        ++files;
    }
    EXPECT_EQ(files, 4) << "no file of the save left behind";
}

// A save keeps what the file is to the user: its mode, its read-only state,
// and its place behind a symbolic link.
TEST(PartFileTest, SaveKeepsModeLinkAndReadOnlyState)
{
    namespace fs = std::filesystem;
    nxsimtest::TempDir dir;
    std::string error;
    const std::string path = dir / "a.prt";
    nxsimtest::WriteFile(path, "old\n");

    fs::permissions(path, fs::perms::owner_read | fs::perms::owner_write);
    ASSERT_TRUE(nxsim::WritePartFileAtomic(path, "new\n", error)) << error;
    // The mask leaves only the read, write and execute bits to compare.
    EXPECT_EQ(fs::status(path).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);

    fs::create_directory(dir / "store");
    const std::string target = dir / "store/real.prt";
    nxsimtest::WriteFile(target, "old\n");
    // A save ends with a rename, and renaming onto the link itself would put a plain file in its
    // place and leave real.prt with the old bytes. The path has to be followed to its target
    // first.
    fs::create_symlink(target, dir / "link.prt");
    ASSERT_TRUE(nxsim::WritePartFileAtomic(dir / "link.prt", "through\n", error)) << error;
    EXPECT_TRUE(fs::is_symlink(dir / "link.prt"));
    EXPECT_EQ(nxsimtest::ReadFile(target), "through\n");

    // Through a linked folder, and a link of the folder that leads to the part.
    fs::create_directory_symlink(dir / "store", dir / "shelf");
    ASSERT_TRUE(nxsim::WritePartFileAtomic(dir / "shelf/real.prt", "folder\n", error)) << error;
    // The target does not exist yet, so there is no file to resolve; only the linked folder can be
    // followed.
    ASSERT_TRUE(nxsim::WritePartFileAtomic(dir / "shelf/new.prt", "made\n", error)) << error;
    // The link text is relative and counts from the folder the link lies in. Taken from the
    // working directory, real.prt would not be found.
    fs::create_symlink("real.prt", dir / "store/alias.prt");
    ASSERT_TRUE(nxsim::WritePartFileAtomic(dir / "shelf/alias.prt", "alias\n", error)) << error;
    EXPECT_TRUE(fs::is_symlink(dir / "shelf") && fs::is_symlink(dir / "store/alias.prt"));
    EXPECT_EQ(nxsimtest::ReadFile(target), "alias\n");
    EXPECT_EQ(nxsimtest::ReadFile(dir / "store/new.prt"), "made\n");
    // Three entries are expected: real.prt, new.prt and the link alias.prt. Temporary files of the
    // saves would be seen here, as they belong beside the real target.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir / "store"), fs::directory_iterator()), 3);

    // With no write bit on at all the save must refuse, although a rename needs only write access
    // to the folder. The file therefore still holds the text of the first save.
    fs::permissions(path, fs::perms::owner_read | fs::perms::group_read);
    EXPECT_FALSE(nxsim::WritePartFileAtomic(path, "lost\n", error));
    EXPECT_NE(error.find("read-only"), std::string::npos) << error;
    EXPECT_EQ(nxsimtest::ReadFile(path), "new\n");
}

// A part this user may not write is read-only and not saved over, although its
// owner's write bit is on and the folder would take a new file; a save keeps
// the part's group where the user may set it.
TEST(PartFileTest, AnotherAccountsPartIsReadOnlyAndASaveKeepsTheGroup)
{
    nxsimtest::TempDir dir;
    std::string error;
    const std::string theirs = dir / "theirs.prt";
    nxsimtest::WriteFile(theirs, "old\n");
    ::chmod(theirs.c_str(), 0644);
    // The conditions run under the account nobody and stop at the first that fails. Saving
    // mine.prt comes last and must work in the same folder, which proves that theirs.prt was
    // refused for its own permissions and not because the folder is closed.
    const asnobody::Outcome outcome =
        asnobody::Run(dir.path(),
                      [&]
                      {
                          return nxsim::FileIsReadOnly(theirs) &&
                                 !nxsim::WritePartFileAtomic(theirs, "lost\n", error) &&
                                 error.find("read-only") != std::string::npos &&
                                 nxsim::WritePartFileAtomic(dir / "mine.prt", "new\n", error);
                      });
    // Changing accounts needs root, so an ordinary test run skips the rest instead of failing.
    if (outcome == asnobody::Outcome::NotHere)
        GTEST_SKIP() << "needs root and an account nobody that reaches " << dir.path();
    EXPECT_EQ(outcome, asnobody::Outcome::Passed);
    EXPECT_EQ(nxsimtest::ReadFile(theirs), "old\n");
    EXPECT_FALSE(nxsim::FileIsReadOnly(theirs)) << "root may write it";

    // As root the part is handed to nobody's group, which a save keeps.
    uid_t uid = 0;
    gid_t group = 0;
    ASSERT_TRUE(asnobody::Ids(uid, group));
    // An owner of -1 tells chown to leave the owner alone, so only the group changes.
    ASSERT_EQ(::chown(theirs.c_str(), static_cast<uid_t>(-1), group), 0);
    // The new file is created by root and would carry root's group; the save has to hand it to the
    // old group before or after the swap.
    ASSERT_TRUE(nxsim::WritePartFileAtomic(theirs, "saved\n", error)) << error;
    struct stat st;
    ASSERT_EQ(::stat(theirs.c_str(), &st), 0);
    EXPECT_EQ(st.st_gid, group);
    // The wider mask also covers the setuid, setgid and sticky bits, so none of them may have been
    // switched on by the save.
    EXPECT_EQ(st.st_mode & 07777, 0644u);
}

// Whichever file call of a save fails (a full or lost disk), the part keeps its
// old bytes, no file of the save stays behind and the save reports the failure.
TEST(PartFileTest, ASaveWhoseFileCallFailsKeepsTheOldPart)
{
    nxsimtest::TempDir dir;
    const std::string path = dir / "a.prt";
    int n = 1;
    // Fails the first file call, then the second, and so on. The loop has no upper bound: it ends
    // when n is beyond the last call of a save, so that no fault strikes and the save succeeds.
    for (;; ++n)
    {
        nxsim::Simulator::Reset();
        // The old content is written anew on each turn so that every failure starts from the same
        // state.
        nxsimtest::WriteFile(path, "old\n");
        nxsim::Simulator::Get().AddFault("a.prt file-call-fails " + std::to_string(n));
        std::string error;
        // A fault that strikes reports on stderr. Silence therefore means that no call failed,
        // which is how the loop knows it is done.
        testing::internal::CaptureStderr();
        bool saved = nxsim::WritePartFileAtomic(path, std::string(100000, 'n'), error);
        std::string failed = testing::internal::GetCapturedStderr();
        if (failed.empty())
        {
            EXPECT_TRUE(saved) << error;
            break;
        }
        EXPECT_FALSE(saved) << failed;
        // The message must carry the system's text for the error, so that the user learns the
        // reason and not just that the save failed.
        EXPECT_NE(error.find(std::strerror(EIO)), std::string::npos) << failed << error;
        EXPECT_EQ(nxsimtest::ReadFile(path), "old\n") << failed;
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1) << failed;
    }
    // Calls 1 to 6 have failed by then and the seventh turn went through. A file call added to or
    // removed from the save changes this number.
    EXPECT_EQ(n, 7) << "mkstemp, write, fchmod, fsync, close and rename each failed once";
    nxsim::Simulator::Reset();
}

// A read that fails after the first block must not pass for a shorter part.
TEST(PartFileTest, AReadThatFailsHalfWayIsNoPart)
{
    nxsimtest::TempDir dir;
    const std::string path = dir / "big.prt";
    nxsim::PartRecord big = SampleRecord();
    // Each attribute takes about 60 bytes, so the file grows to well over 150,000 bytes and takes
    // several reads.
    for (int i = 0; i < 3000; ++i)
        big.attributes.push_back({"A" + std::to_string(i), 5, false, "", std::string(40, 'v')});
    std::string error;
    ASSERT_TRUE(nxsim::WritePartFileAtomic(path, nxsim::FormatPartText(big), error)) << error;
    // The first fault strikes at the very first file call, the second when some calls have already
    // worked. Both must end as Invalid and not as Missing or as a shorter part that looks whole.
    for (const char* fault : {"big.prt file-call-fails 1", "big.prt file-call-fails 3"})
    {
        nxsim::Simulator::Reset();
        nxsim::Simulator::Get().AddFault(fault);
        nxsim::PartRecord r;
        testing::internal::CaptureStderr();
        EXPECT_EQ(nxsim::ReadPartFile(path, r, error), nxsim::ReadResult::Invalid) << fault;
        // Makes sure that the fault really struck, as Invalid alone could have another cause.
        EXPECT_NE(testing::internal::GetCapturedStderr(), "") << fault;
    }
    nxsim::Simulator::Reset();
    nxsim::PartRecord whole;
    ASSERT_EQ(nxsim::ReadPartFile(path, whole, error), nxsim::ReadResult::Ok) << error;
    // Without faults all 3004 attributes arrive, 4 from the sample and 3000 added, so the file
    // itself was sound.
    EXPECT_EQ(whole.attributes.size(), big.attributes.size());
}

TEST(PartFileTest, ReferencesResolveWithoutRegardToCase)
{
    nxsimtest::TempDir dir;
    nxsimtest::WriteFile(dir / "Bolt.prt", "x");
    // The answer is the spelling found on disk, not the one asked for, so the path can be opened
    // on a file system that heeds case. A missing file or folder is an ordinary result here and
    // yields no path.
    EXPECT_EQ(nxsim::ResolveCaseInsensitive(dir / "BOLT.PRT"), dir / "Bolt.prt");
    EXPECT_EQ(nxsim::ResolveCaseInsensitive(dir / "Bolt.prt"), dir / "Bolt.prt");
    EXPECT_EQ(nxsim::ResolveCaseInsensitive(dir / "nut.prt"), "");
    EXPECT_EQ(nxsim::ResolveCaseInsensitive(dir / "nodir/Bolt.prt"), "");
}

} // namespace
