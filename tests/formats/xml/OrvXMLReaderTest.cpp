/*
 * Takes the reader from its small steps to whole files: finding the encoding, converting parser
 * text, splitting names, then parsing with errors, chunks and entities. The encoding number a
 * reader holds, 0 at first, 1 for ISO 8859-1 and 2 for UTF-8, decides how text is converted, so
 * the conversion tests set it by hand. A failed parse shows in the log and as status 11, while the
 * check pass leaves the status at 0. Log and status outlive a reader, so loops clear what they
 * look at between cases.
 */
#include <sys/resource.h>

#include <chrono>
#include <string>

#include "formats/xml/OrvXMLEntity.h"
#include "formats/xml/OrvXMLReader.h"
#include "tests/formats/xml/XmlTestSupport.h"

namespace
{

// None of these lines is part of another, so finding one does not count for a second. The test
// compares the pointers themselves, so a case has to name one of these constants.
const char* const kIsoLine = "Input XML file appears to be ISO8859 encoded";
const char* const kUtfLine = "Input XML file appears to be UTF-8 encoded";
const char* const kDefaultLine = "Input XML file appears not to be ISO8859 / UTF-8 encoded, default to ISO8859";

class OrvXMLReaderTest : public XmlTest
{
protected:
    std::string CData(OrvXMLReaderGeneric& reader)
    {
        return reader.GetXMLFile()->GetRootEntities().at(0)->GetAttrValIfPresent("OrvInternalValueCData");
    }
};

TEST_F(OrvXMLReaderTest, EncodingComesFromTheFirstLineOfXmlFiles)
{
    // The file's ending decides first, in upper or lower case. For a.txt the result is 1 but the
    // reader stays at 0, so the result alone does not tell that an encoding was found. In the
    // sixth case utf-8 stands on the second line and is not seen.
    struct Case
    {
        const char* name;
        std::string content;
        int result;
        int encoding;     // of a new reader afterwards
        const char* line; // the line written, or null for none
    } cases[] = {
        {"a.xml", "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n<r/>", 1, 1, kIsoLine},
        {"a.xml", "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<r/>", 2, 2, kUtfLine},
        {"A.XML", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<r/>", 2, 2, kUtfLine},
        {"a.plmxml", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<r/>", 2, 2, kUtfLine},
        {"a.xpdm", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<r/>", 2, 2, kUtfLine},
        {"a.xml", "<r>\n<?x utf-8?></r>", 1, 1, kDefaultLine},
        {"a.xml", "", 1, 1, nullptr},
        // A first line of any length is looked at whole.
        {"a.xml", "<?xml version=\"1.0\" encoding=\"UTF-8\"?><!--" + std::string(5000, 'x') + "--><r/>", 2, 2,
         kUtfLine},
        // Other names are not looked into; the reader keeps its encoding.
        {"a.txt", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<r/>", 1, 0, nullptr},
    };
    for (const Case& c : cases)
    {
        ClearLog();
        OrvXMLReaderGeneric reader;
        EXPECT_EQ(reader.DetectEncoding(mDir.Write(c.name, c.content)), c.result) << c.name << c.content;
        EXPECT_EQ(reader.GetEncoding(), c.encoding) << c.name << c.content;
        for (const char* line : {kIsoLine, kUtfLine, kDefaultLine})
            EXPECT_EQ(LogHas(line), c.line == line) << c.name << c.content << "\n" << Log();
    }
    ClearLog();
    OrvXMLReaderGeneric reader;
    // A missing file gives the default 1 without a log line; ParseFile is what reports it.
    EXPECT_EQ(reader.DetectEncoding(mDir / "missing.xml"), 1);
    EXPECT_EQ(Log(), "");
}

TEST_F(OrvXMLReaderTest, ParserTextBecomesLatin1UnlessTheDocumentIsUTF8)
{
    // C3 A9 gives 3 * 64 + 0x29 = 0xE9, which fits a Latin-1 byte; C4 80 gives 0x100, which does
    // not and becomes a question mark. One mark replaces a whole character of two, three or four
    // bytes, and also a sequence cut off at the end. The digit starts place the accented letter
    // across a boundary of eight bytes and the euro sign right on one.
    struct Case
    {
        int encoding;
        std::string in;
        std::string out;
    } cases[] = {
        {1, "plain", "plain"},
        {1, "\xC3\xA9", "\xE9"},                 // e acute
        {1, "a\xC3\xA9z\xC3\xBF", "a\xE9z\xFF"}, // last Latin-1 code point
        {1, "\xC4\x80", "?"},                    // first code point beyond Latin-1
        {1, "\xE2\x82\xAC!", "?!"},              // euro sign: three bytes
        {1, "\xF0\x9F\x98\x80.", "?."},          // four bytes
        {0, "\xC3\xA9", "\xE9"},                 // no encoding detected: as ISO 8859-1
        {2, "\xC3\xA9\xE2\x82\xAC", "\xC3\xA9\xE2\x82\xAC"},
        // Longer ASCII starts, whole words of eight bytes and a rest.
        {1, "12345678", "12345678"},
        {1, "Bolt M8 x 40 mm \xC3\xA9", "Bolt M8 x 40 mm \xE9"},
        {1, "1234567\xC3\xA9-rest of it", "1234567\xE9-rest of it"},
        {1, "12345678\xE2\x82\xAC", "12345678?"},
        // Not what the parser delivers, but never read past the end.
        {1, "x\xC3", "x?"},
        {1, "\xE2\x82", "?"},
        {1, "\x80y", "?y"},
    };
    for (const Case& c : cases)
    {
        OrvXMLReaderGeneric reader;
        reader.SetEncoding(c.encoding);
        EXPECT_EQ(reader.convertToISO8859(c.in), c.out) << c.encoding << " " << c.in;
        EXPECT_EQ(reader.convertToISO8859(c.in.c_str()), c.out) << c.encoding << " " << c.in;
    }
}

TEST_F(OrvXMLReaderTest, NamespacesAndAttributeArrays)
{
    EXPECT_EQ(OrvXMLReader::StripNamespace("http://x.org/ns>Part"), "Part");
    EXPECT_EQ(OrvXMLReader::StripNamespace("Part"), "Part");
    // A > in first position is no separator and stays; otherwise the part after the last > is the
    // name.
    EXPECT_EQ(OrvXMLReader::StripNamespace(">Part"), ">Part");
    EXPECT_EQ(OrvXMLReader::StripNamespace("a>b>c"), "c");

    OrvXMLReaderGeneric reader;
    reader.SetEncoding(1);
    // The # is dropped only where a value starts with #id in lower case. The second ref replaces
    // the first; a parsed document could not deliver that, since a repeated attribute is an error
    // in XML.
    const XML_Char* attributes[] = {"ref",       "#id5",     "up",  "#ID5", "mid",  "x#id5",
                                    "n\xC3\xA9", "\xC3\xA9", "ref", "#id7", nullptr};
    std::map<std::string, std::string> out;
    reader.GetAttributes(attributes, out);
    const std::map<std::string, std::string> expected = {
        {"ref", "id7"}, {"up", "#ID5"}, {"mid", "x#id5"}, {"n\xE9", "\xE9"}};
    EXPECT_EQ(out, expected);
}

TEST_F(OrvXMLReaderTest, MalformedFileReportsMessage63WithLineAndColumn)
{
    int result = 0;
    auto reader = Read("<?xml version=\"1.0\"?>\n<a>\n  <b></c>\n</a>\n", "bad.xml", &result);
    EXPECT_EQ(result, 1);
    // Lines count from 1 and columns from 0. Seven characters stand before the c of the end tag:
    // two blanks, three for the start tag of b and two that open the end tag.
    EXPECT_TRUE(LogHas("PLMXML error: Failed to process XML document. Error Message from XML parser is: \n"
                       "mismatched tag (Line: 3 Column: 7)"))
        << Log();
    EXPECT_EQ(OrvProcessStatus::GetInstance()->GetCurrent(), 11);
    // What was built up to the error stays.
    EXPECT_EQ(reader->GetXMLFile()->GetAllEntities().size(), 2u);
}

TEST_F(OrvXMLReaderTest, FilesThatCannotBeReadAreMessage63)
{
    // The first two cases fail at opening, the other two in the parser. Column 30 is where the
    // encoding name begins in the declaration.
    struct Case
    {
        const char* what;
        std::string path;
        const char* text;
    } cases[] = {
        {"missing", mDir / "missing.xml", "PLMXML error: Failed to open XML document "},
        {"folder", mDir.Path(), "PLMXML error: Failed to open XML document "},
        {"empty", mDir.Write("empty.xml", ""), "no element found (Line: 1 Column: 0)"},
        // Known by name only: expat cannot decode it and nothing else does.
        {"latin-9", mDir.Write("l9.xml", "<?xml version=\"1.0\" encoding=\"ISO-8859-15\"?>\n<r>\xA4</r>\n"),
         "unknown encoding (Line: 1 Column: 30)"},
    };
    for (const Case& c : cases)
    {
        ClearLog();
        // The status belongs to the process and would otherwise still be 11 from the case before.
        OrvProcessStatus::GetInstance()->Reset();
        OrvXMLReaderGeneric reader;
        EXPECT_EQ(reader.ParseFile(c.path), 1) << c.what;
        EXPECT_TRUE(LogHas(c.text)) << c.what << "\n" << Log();
        EXPECT_EQ(OrvProcessStatus::GetInstance()->GetCurrent(), 11) << c.what;
    }
    OrvXMLReaderGeneric reader;
    EXPECT_EQ(reader.ParseString("<a><b></a>"), 1);
    EXPECT_TRUE(LogHas("mismatched tag (Line: 1 Column: 8)")) << Log();
}

TEST_F(OrvXMLReaderTest, FileOfWholeChunksEndsWithAnEmptyFinalChunk)
{
    // 2048 bytes, an e acute split across the first chunk boundary.
    const std::string head = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<r>";
    const std::string tail = "</r>\n";
    // The head has 42 bytes, so 981 times a puts C3 at offset 1023 and A9 at 1024, in different
    // chunks of 1024 bytes. With a tail of 5 bytes, 1018 times b fills the file, and the element's
    // text is 981 + 2 + 1018 = 2001 bytes.
    std::string text = head + std::string(1023 - head.size(), 'a') + "\xC3\xA9";
    text += std::string(2048 - text.size() - tail.size(), 'b') + tail;
    ASSERT_EQ(text.size(), 2048u);
    int result = 1;
    auto reader = Read(text, "chunks.xml", &result);
    EXPECT_EQ(result, 0) << Log();
    const std::string data = CData(*reader);
    EXPECT_EQ(data.substr(1023 - head.size(), 2), "\xC3\xA9");
    EXPECT_EQ(data.size(), 2048 - head.size() - tail.size());

    // The same text declared and read as ISO 8859-1 gives the byte back.
    std::string latin = text;
    // The longer name adds five bytes and the one-byte letter saves one, so this file has 2052
    // bytes and ends inside a chunk.
    latin.replace(latin.find("UTF-8"), 5, "ISO-8859-1");
    latin.replace(latin.find("\xC3\xA9"), 2, "\xE9");
    reader = Read(latin, "latin.xml", &result);
    EXPECT_EQ(result, 0) << Log();
    // The literal is split because b is a hex digit and would be read as part of the escape.
    EXPECT_NE(CData(*reader).find("a\xE9"
                                  "b"),
              std::string::npos);
}

TEST_F(OrvXMLReaderTest, CheckPassLooksOnlyAtTheRoot)
{
    OrvXMLReaderGeneric folder;
    EXPECT_EQ(folder.CheckFile(mDir.Path()), 0);
    EXPECT_EQ(Log(), "");

    OrvXMLReaderGeneric missing;
    EXPECT_EQ(missing.CheckFile(mDir / "none.xml"), 0);
    EXPECT_TRUE(LogHas("Cannot open/read >" + (mDir / "none.xml") + "<")) << Log();

    // The generic check accepts nothing; an empty root leaves no record
    // behind, an open one stays until the reader goes.
    OrvXMLReaderGeneric empty;
    EXPECT_EQ(empty.CheckFile(mDir.Write("e.xml", "<r/>")), 0);
    EXPECT_TRUE(empty.GetElementStack().empty());
    OrvXMLReaderGeneric open;
    // The text behind the root is not well-formed, yet the status stays 0. The record of r remains
    // on the stack, and the tree is empty because the check pass stores no entities there.
    EXPECT_EQ(open.CheckFile(mDir.Write("o.xml", "<r><c/></r> garbage < >")), 0);
    EXPECT_EQ(open.GetElementStack().size(), 1u);
    EXPECT_TRUE(open.GetXMLFile()->GetAllEntities().empty());
    EXPECT_EQ(OrvProcessStatus::GetInstance()->GetCurrent(), 0);
}

TEST_F(OrvXMLReaderTest, EntityExpansionIsRefusedWithinBounds)
{
    // Ten levels of ten references: 10^10 copies when expanded.
    std::string laughs = "<?xml version=\"1.0\"?>\n<!DOCTYPE r [\n<!ENTITY l0 \"lol\">\n";
    // Level i refers ten times to level i - 1, so l10 stands for 10^10 copies of three bytes,
    // about 30 GB.
    for (int i = 1; i <= 10; ++i)
    {
        laughs += "<!ENTITY l" + std::to_string(i) + " \"";
        for (int j = 0; j < 10; ++j)
            laughs += "&l" + std::to_string(i - 1) + ";";
        laughs += "\">\n";
    }
    laughs += "]>\n<r>&l10;</r>\n";
    rusage before{};
    getrusage(RUSAGE_SELF, &before);
    const auto start = std::chrono::steady_clock::now();
    int result = 0;
    auto reader = Read(laughs, "laughs.xml", &result);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    rusage after{};
    getrusage(RUSAGE_SELF, &after);
    EXPECT_EQ(result, 1);
    EXPECT_TRUE(LogHas("amplification")) << Log();
    EXPECT_LT(seconds, 20.0);
    // The value is the peak so far, so the difference is how much the parse raised it: less than
    // 512 MB.
    EXPECT_LT(after.ru_maxrss - before.ru_maxrss, 512 * 1024); // kB
}

TEST_F(OrvXMLReaderTest, ExternalEntitiesAreNeverFetched)
{
    const std::string secret = mDir.Write("secret.txt", "TOPSECRET");
    const std::string dtd = mDir.Write("ext.dtd", "<!ENTITY fromdtd \"TOPSECRET\">");
    // The files are named with and without the file scheme, as the external DTD, and through a
    // parameter entity. Whether the parse succeeds is left open; what counts is that their content
    // appears in no element's text.
    const std::string cases[] = {
        "<?xml version=\"1.0\"?>\n<!DOCTYPE r [<!ENTITY x SYSTEM \"file://" + secret + "\">]>\n<r>&x;</r>\n",
        "<?xml version=\"1.0\"?>\n<!DOCTYPE r [<!ENTITY x SYSTEM \"" + secret + "\">]>\n<r a=\"1\">&x;</r>\n",
        "<?xml version=\"1.0\"?>\n<!DOCTYPE r SYSTEM \"file://" + dtd + "\">\n<r>&fromdtd;</r>\n",
        "<?xml version=\"1.0\"?>\n<!DOCTYPE r [<!ENTITY % p SYSTEM \"file://" + dtd + "\"> %p;]>\n<r>&fromdtd;</r>\n",
    };
    for (const std::string& text : cases)
    {
        auto reader = Read(text, "ext.xml");
        for (OrvXMLEntity* entity : reader->GetXMLFile()->GetAllEntities())
            EXPECT_EQ(entity->GetAttrValIfPresent("OrvInternalValueCData").find("TOPSECRET"), std::string::npos)
                << text;
    }
}

} // namespace
