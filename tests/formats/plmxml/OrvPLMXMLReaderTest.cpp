/*
 * Feeds small PLMXML documents to OrvPLMXMLReader and checks the records, author, encoding and log
 * lines that come out. A test builds its text, mostly with Document(), Read() writes it to the
 * temporary folder and parses it, and the getters then show parts and instances in document order.
 * Translations are metres in the text and millimetres in mTranslation, so expected values are the
 * written ones times 1000. A second parse with the same reader adds its records behind those of
 * the first, so the loops over several documents take a new reader for each round.
 */
#include <cmath>
#include <cstdlib>
#include <iterator>

#include "asm/OrvMetaAttribute.h"
#include "formats/plmxml/OrvPLMXMLImport.h"
#include "formats/plmxml/OrvPLMXMLReader.h"
#include "tests/formats/plmxml/PlmxmlTestSupport.h"

namespace
{
class OrvPLMXMLReaderTest : public PlmxmlTest
{
protected:
    // Returns a reference to the fixture's own reader, so records taken from it stay valid to the
    // end of the test. The check is an EXPECT because a gtest ASSERT can only stand in a function
    // that returns void.
    OrvPLMXMLReader& Read(const std::string& text)
    {
        EXPECT_EQ(mReader.ParseFile(mDir.Write("doc.plmxml", text)), 0);
        return mReader;
    }
    OrvPLMXMLReader mReader;
};

TEST_F(OrvPLMXMLReaderTest, ContentCheckLooksAtTheRootElementOnly)
{
    // The text with the unclosed element is not well formed and is accepted all the same: the
    // answer is settled at the root's start tag. A PLMXML element below another root does not
    // count, and a namespace prefix on the root does no harm.
    const struct
    {
        const char* text;
        bool accepted;
    } cases[] = {
        {"<PLMXML/>", true},
        {"<p:PLMXML xmlns:p=\"http://www.plmxml.org/Schemas/PLMXMLSchema\"><a/></p:PLMXML>", true},
        {"<Other><PLMXML/></Other>", false},
        {"<PLMXML><unclosed></PLMXML>", true},
        {"not xml", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(OrvPLMXMLImport::IsPLMXMLFile(mDir.Write("c.plmxml", c.text)), c.accepted) << c.text;
    EXPECT_FALSE(OrvPLMXMLImport::IsPLMXMLFile(mDir / "missing.plmxml"));
}

TEST_F(OrvPLMXMLReaderTest, ExampleGivesPartsInstancesAndRoots)
{
    const OrvPLMXMLReader& reader = Read(Example());
    EXPECT_EQ(reader.GetEncoding(), 2);
    EXPECT_EQ(reader.GetAuthor(), ORV_PLMXML_AUTHOR_UNDEFINED);
    // The sizes are asserted, not just expected, because the lines below index into the lists and
    // would read past the end of a shorter one.
    ASSERT_EQ(reader.GetParts().size(), 2u);
    const OrvPLMXMLPartRecord& assembly = reader.GetParts()[0];
    EXPECT_EQ(assembly.mType, "assembly");
    EXPECT_EQ(assembly.mInstanceRefs, (std::vector<std::string>{"id11", "id12"}));
    EXPECT_EQ(assembly.mUserValues.Value("Product Label::"), "Top assembly");
    const OrvPLMXMLPartRecord& bolt = reader.GetParts()[1];
    EXPECT_EQ(bolt.mLocation, "bolt7.prt");
    EXPECT_EQ(bolt.mFormat, "prt");
    EXPECT_EQ(bolt.mUserValues.Find("USERPROP::Mass")->mType, ORV_VALUE_TYPE_REAL);
    ASSERT_EQ(reader.GetInstances().size(), 3u);
    EXPECT_TRUE(reader.GetInstances()[0].mIsRoot);
    // Instances come in document order, id100, id11, id12, so index 2 is the second bolt. Only
    // id100 is named by rootInstanceRef.
    const OrvPLMXMLInstanceRecord& second = reader.GetInstances()[2];
    EXPECT_FALSE(second.mIsRoot);
    EXPECT_EQ(second.mDescription, "bolt_2");
    // The 16 numbers are four rows of four. The first three of rows one to three make the
    // rotation, here 0 1 0, -1 0 0 and 0 0 1; the last row, 0.2 0.05 0 1, gives the translation,
    // 200 and 50 after scaling.
    EXPECT_EQ(std::vector<double>(second.mRotation, second.mRotation + 9),
              (std::vector<double>{0, 1, 0, -1, 0, 0, 0, 0, 1}));
    EXPECT_DOUBLE_EQ(second.mTranslation[0], 200);
    EXPECT_DOUBLE_EQ(second.mTranslation[1], 50);
}

// References written "#id" in a list all resolve, not only the first;
// transforms laid out over several lines or with tabs are read; a piece
// that is no number refuses the transform.
TEST_F(OrvPLMXMLReaderTest, ReferencesAndTransformsInEveryLayout)
{
    // The raw string holds real tab characters, in the reference list and in front of the matrix
    // rows. An editor that turns them into blanks would take away the case being tested.
    const OrvPLMXMLReader& reader = Read(Document(R"(
<InstanceGraph rootRefs="#i1  #i2"/>
<Part id="p" instanceRefs=" #id7  #id9	x # "/>
<Instance id="i1" partRef="#id3"><Transform>1 0 0 0
	0 1 0 0
	0 0 1 0
	0.5 0 0 1</Transform></Instance>
<Instance id="i2" partRef="#x3"><Transform>1 0 0 0 0 1 0 0 0 0 1 0 0 0 0</Transform></Instance>
<Instance id="i3" partRef="p"><Transform>1 0 0 0 0 1 0 0 0 0 1 0 12abc 0 0 1</Transform></Instance>
)"));
    // A "#" alone is kept as it is.
    EXPECT_EQ(reader.GetParts()[0].mInstanceRefs, (std::vector<std::string>{"id7", "id9", "x", "#"}));
    const auto& instances = reader.GetInstances();
    EXPECT_TRUE(instances[0].mIsRoot);
    EXPECT_TRUE(instances[1].mIsRoot);
    EXPECT_EQ(instances[0].mPartRef, "id3");
    // In a single partRef the "#" comes off "#id3" but stays on "#x3", whereas in the rootRefs
    // list "#i1" and "#i2" both find their instances.
    EXPECT_EQ(instances[1].mPartRef, "#x3");
    EXPECT_DOUBLE_EQ(instances[0].mTranslation[0], 500);
    // The second transform has 15 numbers, one short, which gives the message about 16 elements.
    EXPECT_EQ(instances[1].mRotation[0], 1) << "a refused transform leaves the identity";
    // The third transform has 16 pieces, but "12abc" must not be read as its leading 12, which
    // would give 12000 here.
    EXPECT_DOUBLE_EQ(instances[2].mTranslation[0], 0);
    EXPECT_NE(FileLog().find("Transform has more or less than 16 elements!"), std::string::npos);
    EXPECT_NE(FileLog().find("Transform number >12abc< is no number!"), std::string::npos);
}

// Every number form strtod reads gives strtod's value to the last bit,
// whichever way it is read (near the end of the text, with more text after
// it, and as the very last characters of the text); the forms it refuses
// refuse the transform.
TEST_F(OrvPLMXMLReaderTest, TransformNumbersReadAsStrtodReadsThem)
{
    // Covers signs, exponents, hexadecimal, a point without digits before or after it, negative
    // zero, and digit counts around the 15 that a double holds for certain: 123456789012345 has 15
    // digits, the entry after it 16.
    const char* const read[] = {"-0.0400000000",
                                "0.1",
                                "12.3450000000",
                                "123456789012345",
                                "1234567890123456",
                                "0.30000000000000004",
                                "1e-3",
                                "+2",
                                "0x10",
                                ".5",
                                "5.",
                                "-0",
                                "-.25",
                                "1.5e300",
                                "12345678.1234567",
                                "-99999999.9999999",
                                "0.12345678",
                                "1.23456789012345",
                                "87654321",
                                "-0.0000000000",
                                "1234567.12345678",
                                "1234567.123456789",
                                "7.123456789012345",
                                "0.00000000",
                                "19.9990000000"};
    // strtod alone would take the front of several of these, such as 1.2 from "1.2.3", so the
    // piece has to be used up to its last character. "1e999" is well formed but overflows, and ":"
    // is the character right after "9" in ASCII.
    const char* const refused[] = {"1.2.3", "-", ".", "1e999", "1,5", "--1", "1234567a", "0.1234567:", "1.00000000x"};
    // The number last but three, first, and last (where only whether the
    // transform is taken shows).
    const auto transforms = [](const std::string& number, const char* next)
    {
        // One call gives three instances of 16 elements. The number is element 13 in the first
        // (mTranslation[0], with next in mTranslation[1]), element 1 in the second (mRotation[0])
        // and element 16 in the third, behind a 9 that goes to mTranslation[2].
        return "<Instance><Transform>1 0 0 0 0 1 0 0 0 0 1 0 " + number + " " + next +
               " 0 1</Transform></Instance>\n<Instance><Transform>" + number +
               " 0 0 0 0 1 0 0 0 0 1 0 0 0 0 1</Transform></Instance>\n<Instance><Transform>1 0 0 0 0 1 0 0 0 0 1 0 "
               "0 0 9 " +
               number + "</Transform></Instance>\n";
    };
    std::string document = "<InstanceGraph rootRefs=\"\"/>\n";
    for (const char* number : read)
        document += transforms(number, "0");
    // The 7 behind a refused number would show up as 7000 in mTranslation[1] if the rest of the
    // transform were still stored.
    for (const char* number : refused)
        document += transforms(number, "7");
    const auto& instances = Read(Document(document)).GetInstances();
    // 25 readable and 9 refused numbers with three instances apiece make 102. The loops below walk
    // through them with one running index, so both must keep the order in which the document was
    // built.
    ASSERT_EQ(instances.size(), 3 * (std::size(read) + std::size(refused)));
    size_t i = 0;
    for (const char* number : read)
    {
        const double expected = std::strtod(number, nullptr);
        // The expected translation is scaled by the same single multiplication, so that exact
        // comparison is fair: "0x10" is 16 and gives 16000.
        const std::pair<double, double> pairs[] = {{instances[i].mTranslation[0], expected * 1000.0},
                                                   {instances[i + 1].mRotation[0], expected}};
        for (const auto& [got, want] : pairs)
        {
            // EXPECT_EQ is meant here, since EXPECT_DOUBLE_EQ would let the last bits differ. The
            // sign is compared separately because -0.0 == 0.0 holds, and "-0" would otherwise pass
            // as plain zero.
            EXPECT_EQ(got, want) << number;
            EXPECT_EQ(std::signbit(got), std::signbit(want)) << number;
        }
        EXPECT_EQ(instances[i + 2].mTranslation[2], 9000) << number;
        i += 3;
    }
    for (const char* number : refused)
    {
        // These are the identity's values. A transform taken in spite of the bad number would give
        // 7000 in the first line and 9000 in the third.
        EXPECT_EQ(instances[i].mTranslation[1], 0) << number;
        EXPECT_EQ(instances[i + 1].mRotation[0], 1) << number;
        EXPECT_EQ(instances[i + 2].mTranslation[2], 0) << number;
        EXPECT_NE(FileLog().find(std::string("Transform number >") + number + "< is no number!"), std::string::npos)
            << number;
        i += 3;
    }
}

// A translation is checked as the part gets it, in millimetres: a number of
// metres that overflows then is refused like one that is no number.
TEST_F(OrvPLMXMLReaderTest, TranslationsOutOfRangeInMillimetresAreRefused)
{
    // 1e306 is a finite double, but times 1000 it is 1e309, beyond the largest double of about
    // 1.8e308.
    const auto& reader = Read(Document("<InstanceGraph rootRefs=\"\"/>\n<Instance id=\"i1\"><Transform>1 0 0 0 0 1 0 "
                                       "0 0 0 1 0 1e306 0 0.3 1</Transform></Instance>\n"));
    ASSERT_EQ(reader.GetInstances().size(), 1u);
    EXPECT_EQ(reader.GetInstances()[0].mTranslation[0], 0);
    // A refused transform is also kept in a list with the id of its instance, so it can be found
    // without searching the log.
    ASSERT_EQ(reader.GetRefusedTransforms().size(), 1u);
    EXPECT_EQ(reader.GetRefusedTransforms()[0].mInstanceId, "i1");
    EXPECT_NE(FileLog().find("Transform number >1e306< is out of range in millimetres!"), std::string::npos)
        << FileLog();
}

TEST_F(OrvPLMXMLReaderTest, AuthorDecidesTheTypeOfPartsWithoutOne)
{
    // The part in these documents has no type attribute, so the type expected here comes from the
    // author alone. Two different author texts lead to the same code, ORV_PLMXML_AUTHOR_OWN.
    const struct
    {
        const char* author;
        int code;
        const char* type;
    } cases[] = {
        {"", ORV_PLMXML_AUTHOR_UNDEFINED, "assembly"},
        {"File created by qln2plmxml 2.0", ORV_PLMXML_AUTHOR_QLN2PLMXML, "assembly"},
        {"Pavix Conversion to PLMXML", ORV_PLMXML_AUTHOR_PAVIX, "part"},
        {"HalvexNX Conversion to PLMXML", ORV_PLMXML_AUTHOR_OWN, "part"},
        {"Dravonel Conversion to PLMXML", ORV_PLMXML_AUTHOR_OWN, "part"},
    };
    for (const auto& c : cases)
    {
        OrvPLMXMLReader reader;
        ASSERT_EQ(reader.ParseFile(mDir.Write(
                      "a.plmxml", Document("<Part id=\"p\"/>", std::string(" author=\"") + c.author + "\""))),
                  0);
        EXPECT_EQ(reader.GetAuthor(), c.code) << c.author;
        EXPECT_EQ(reader.GetParts()[0].mType, c.type) << c.author;
    }
}

TEST_F(OrvPLMXMLReaderTest, FirstAuthorWinsWithASevereWarning)
{
    // The author texts stand in attributes called "a", so they are recognised by content and not
    // by the attribute's name. The root's comes first and stays, although the log line speaks of
    // resetting it.
    const OrvPLMXMLReader& reader =
        Read(Document("<Part id=\"id12\" name=\"Bracket\" a=\"File created by qln2plmxml\"/>", " a=\"Teamcenter\""));
    EXPECT_EQ(reader.GetAuthor(), ORV_PLMXML_AUTHOR_TEAMCENTER);
    EXPECT_NE(FileLog().find("Resetting PLMXML author from >TEAMCENTER< to >qln2plmxml<"), std::string::npos);
    // With this author the id is joined to the name: "Bracket" and "id12" give "Bracket_id12".
    EXPECT_EQ(reader.GetParts()[0].mName, "Bracket_id12");
    // Had qln2plmxml taken over, a part without a type would be an "assembly", as in the test
    // before.
    EXPECT_EQ(reader.GetParts()[0].mType, "part");
}

// Titles as this program writes them ("::" after each) give the names the
// builder looks for; categories come off the title.
TEST_F(OrvPLMXMLReaderTest, UserValueTitlesCategoriesAndOwners)
{
    // The instance lies inside the part, so both records are open when the values are read, and
    // USERPROP::Weight is found in both.
    const OrvPLMXMLReader& reader = Read(Document(R"(
<Part id="p"><Instance id="i">
<UserValue title="Mass::USERCATEGORY::Physics" value="1"/>
<UserValue title="USERPROP::Weight::USERCATEGORY::Mass::" value="2" type="real"/>
<UserValue title="ORV_NODETYPE::" value="GEO-PRT"/>
<UserValue title="Product Identifier::" value="P"/>
</Instance></Part>
)"));
    const OrvPLMXMLPartRecord& part = reader.GetParts()[0];
    EXPECT_EQ(part.mUserValues.Find("Mass")->mCategory, "Physics");
    // "USERPROP::Weight::USERCATEGORY::Mass::" is split at the USERCATEGORY marker: the title
    // keeps its USERPROP prefix, and the category loses the closing "::".
    EXPECT_EQ(part.mUserValues.Find("USERPROP::Weight")->mCategory, "Mass");
    EXPECT_EQ(part.mUserValues.Value("ORV_NODETYPE"), "GEO-PRT");
    EXPECT_EQ(part.mUserValues.Value("Product Identifier::"), "P");
    EXPECT_EQ(reader.GetInstances()[0].mUserValues.Value("USERPROP::Weight"), "2");
}
// Elements are told apart by their local name whatever their prefix; an
// element's own text leaves out the text of elements inside it; a parse that
// ended inside an element leaves nothing open for the next one.
TEST_F(OrvPLMXMLReaderTest, ElementsByLocalNameAndTheirOwnText)
{
    // The text breaks off inside Description, so the parse returns 1. Its instance x remains as
    // the first of the three records below, with an empty description because that element was not
    // closed.
    EXPECT_EQ(mReader.ParseString("<PLMXML><Instance id=\"x\"><Description>cut"), 1);
    const OrvPLMXMLReader& reader = Read(Document(R"(
<p:Instance xmlns:p="urn:a" id="i1" partRef="id2"><p:Description> one <b>not this</b>two </p:Description>
<Transform>1 0 0 0 0 1 0 0 0 0 1 0 <x>9</x>0.25 0 0 1</Transform></p:Instance>
<Instance id="i2"><Description>outer <Description>inner</Description> end</Description></Instance>
)"));
    const auto& instances = reader.GetInstances();
    ASSERT_EQ(instances.size(), 3u);
    EXPECT_EQ(instances[0].mDescription, "");
    EXPECT_EQ(instances[1].mId, "i1");
    EXPECT_EQ(instances[1].mPartRef, "id2");
    EXPECT_EQ(instances[1].mDescription, "one two");
    // The 9 in the inner element is left out; counted in, it would make 17 numbers and the
    // transform would be refused.
    EXPECT_DOUBLE_EQ(instances[1].mTranslation[0], 250);
    // "outer " and " end" are joined around the nested element, which leaves two blanks. The inner
    // Description does not replace the outer one.
    EXPECT_EQ(instances[2].mDescription, "outer  end");
}
// Every text is held as UTF-8 whatever the document's encoding, character
// references beyond Latin-1 included; an instance name of our own files keeps
// its blanks, others' layouts are trimmed.
TEST_F(OrvPLMXMLReaderTest, TextsAreUTF8AndOwnInstanceNamesKeepTheirBlanks)
{
    // The bytes are Latin-1, except that C3 A4 would also be a valid UTF-8 letter: it has to come
    // out as two characters, C3 83 and C2 A4. A hexadecimal escape runs on over following hex
    // digits, so the letter after \xEF must not be one of A to F.
    const std::string body = "<Part id=\"p\xE4\" name=\"N&#x20AC;\"><UserValue title=\"USERPROP::\xEFN\" "
                             "value=\"R\xC3\xA4\"/></Part>\n<Instance id=\"i\"><Description> x\xE4 \n</Description>"
                             "</Instance>\n";
    for (const char* author : {"", " author=\"Dravonel Conversion to PLMXML\""})
    {
        OrvPLMXMLReader reader;
        // Written out by hand because Document() declares UTF-8.
        const std::string text = "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n<PLMXML" + std::string(author) +
                                 ">\n" + body + "</PLMXML>\n";
        ASSERT_EQ(reader.ParseFile(mDir.Write("latin.plmxml", text)), 0);
        EXPECT_EQ(reader.GetEncoding(), 1);
        const OrvPLMXMLPartRecord& part = reader.GetParts()[0];
        EXPECT_EQ(part.mId, "p\xC3\xA4");
        EXPECT_EQ(part.mName, "N\xE2\x82\xAC");
        EXPECT_EQ(part.mUserValues.Value("USERPROP::\xC3\xAFN"), "R\xC3\x83\xC2\xA4");
        EXPECT_EQ(reader.GetInstances()[0].mDescription, *author == '\0' ? "x\xC3\xA4" : " x\xC3\xA4 \n");
    }
}
// Records stay where they are while more are read: a part still open takes
// the references and values that follow it also when the records around it
// fill more than one block.
TEST_F(OrvPLMXMLReaderTest, OpenRecordsKeepTheirPlaceInLargeDocuments)
{
    std::string body;
    const int count = 300;
    for (int i = 0; i < count; ++i)
    {
        const std::string n = std::to_string(i);
        // A CompoundRep gives a part record and an instance of its own and adds its id to the part
        // around it. The UserValue comes after it, when the outer part must still be reachable.
        body += "<Part id=\"p" + n + "\"><CompoundRep id=\"c" + n + "\"><Transform>1 0 0 0 0 1 0 0 0 0 1 0 " + n +
                " 0 0 1</Transform></CompoundRep><UserValue title=\"T\" value=\"" + n + "\"/></Part>\n";
    }
    const OrvPLMXMLReader& reader = Read(Document(body));
    ASSERT_EQ(reader.GetParts().size(), 2u * count);
    ASSERT_EQ(reader.GetInstances().size(), static_cast<size_t>(count));
    size_t i = 0;
    for (const OrvPLMXMLPartRecord& part : reader.GetParts())
    {
        // Parts alternate, p0, c0, p1, c1 and so on, so index 5 gives n = 2 and is c2. The index
        // moves on in the condition below, after n is taken.
        const std::string n = std::to_string(i / 2);
        if (i++ % 2 == 1)
        {
            EXPECT_EQ(part.mId, "c" + n);
            continue;
        }
        EXPECT_EQ(part.mInstanceRefs, std::vector<std::string>{"c" + n});
        EXPECT_EQ(part.mUserValues.Value("T"), n);
    }
    EXPECT_DOUBLE_EQ(reader.GetInstances()[count - 1].mTranslation[0], 1000.0 * (count - 1));
}
} // namespace
