/*
 * Checks the XML writer by the exact bytes it leaves on disk, and by parsing some of them back
 * into a tree. Most tests hand a lambda to Written, which runs it on a fresh file object and
 * returns the content once that object is gone. Failures are judged by the log text and by the
 * process status, which the writer raises to 10. The replacement tests also count the entries of
 * the temporary folder, so that a leftover piece shows.
 */
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <filesystem>

#include "formats/xml/OrvXMLFile.h"
#include "formats/xml/OrvXMLReaderGeneric.h"
#include "formats/xml/OrvXMLEntity.h"
#include "tests/formats/xml/XmlTestSupport.h"

namespace
{
class OrvXMLFileTest : public XmlTest
{
protected:
    // The inner block is needed: the target gets its new content only when the file object closes,
    // here in its destructor. Reading before the brace would find nothing, or the text of an
    // earlier call, since calls in one test share out.xml.
    std::string Written(const std::function<void(OrvXMLFile&)>& write)
    {
        const std::string path = mDir / "out.xml";
        {
            OrvXMLFile file(path);
            write(file);
        }
        return TempDir::ReadFile(path);
    }
    int Status() const { return OrvProcessStatus::GetInstance()->GetCurrent(); }
};

TEST_F(OrvXMLFileTest, LinesStartInTheFirstColumnWithEscapedText)
{
    struct Case
    {
        const char* what;
        std::function<void(OrvXMLFile&)> write;
        const char* expected;
    };
    // Escaping depends on the call. WriteElement escapes its text, but with a last argument of
    // true it puts the text out raw on a line of its own. An attribute string is copied as given,
    // while values given as pairs are escaped, so a&b becomes a&amp;b. With pairs a blank also
    // stands before the closing bracket.
    const Case cases[] = {
        {"element", [](OrvXMLFile& f) { f.WriteElement("Description", "", "a<b"); },
         "<Description>a&lt;b</Description>\n"},
        {"entity text is taken literally", [](OrvXMLFile& f) { f.WriteElement("D", "", "x&amp;y"); },
         "<D>x&amp;amp;y</D>\n"},
        {"tab, line feed, quotes", [](OrvXMLFile& f) { f.WriteElement("D", "id=\"1\"", "a\tb\n'\"c\r"); },
         "<D id=\"1\">a&#x9;b&#xA;&apos;&quot;c&#xD;</D>\n"},
        {"start and end tag", [](OrvXMLFile& f) { f.WriteStartTag("Part", ""), f.WriteEndTag("Part"); },
         "<Part>\n</Part>\n"},
        {"start tag with pairs",
         [](OrvXMLFile& f) {
             f.WriteStartTag("Instance", {{"id", "id1"}, {"n", "a&b"}});
         },
         "<Instance id=\"id1\" n=\"a&amp;b\" >\n"},
        {"multi-line element", [](OrvXMLFile& f) { f.WriteElement("D", "", "a<b", true); }, "<D>\na<b\n</D>\n"},
        {"empty element",
         [](OrvXMLFile& f) {
             f.WriteEmptyElement("U", {{"t", "x"}}, "");
         },
         "<U t=\"x\" />\n"},
        {"empty element with text",
         [](OrvXMLFile& f) {
             f.WriteEmptyElement("U", {{"t", "x"}}, "<");
         },
         "<U t=\"x\" >&lt;</U>\n"},
        {"no pairs", [](OrvXMLFile& f) { f.WriteEmptyElement("U", {}, ""); }, "<U></U>\n"},
        {"raw and blank lines", [](OrvXMLFile& f) { f.WriteRawLine("<!-- & -->"), f.WriteNewLine(); },
         "<!-- & -->\n\n"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Written(c.write), c.expected) << c.what;
    EXPECT_EQ(Status(), 0);
}

// What the writer escapes reads back as it was: markup characters, an
// existing entity text, tabs, carriage returns and line feeds.
TEST_F(OrvXMLFileTest, EscapedValuesReadBackUnchanged)
{
    // The last piece is the literal text &#x9; and must come back as five characters, while the
    // tab before f comes back as a tab. Tabs and line ends need references in an attribute because
    // an XML parser turns raw ones into blanks.
    const std::string value = "a&amp;b <c> \"d\" 'e'\tf\r\ng&#x9;";
    const std::string text = Written(
        [&](OrvXMLFile& f)
        {
            // An attribute string is written as it is, so the value is escaped first and quoted
            // after; the other order would escape the enclosing quotes as well.
            f.WriteStartTag("R", "v=" + OrvXMLFile::Quote(OrvXMLFile::Escape(value)));
            // The tree reader drops line ends from character data.
            f.WriteElement("C", "", "a&amp;b <c> \"d\" 'e'\tf\rg");
            f.WriteEndTag("R");
        });
    auto reader = Read("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n" + text);
    OrvXMLEntity* root = reader->GetXMLFile()->GetRootEntities().front();
    EXPECT_EQ(root->GetAttrVal("v"), value);
    EXPECT_EQ(root->GetChildCData("C", 0), "a&amp;b <c> \"d\" 'e'\tf\rg");
}

// A character the document cannot hold is written as "?" with a severe
// warning naming the text, and the file parses: control characters in either
// encoding, and in a UTF-8 document bytes that are no UTF-8 and U+FFFF.
TEST_F(OrvXMLFileTest, CharactersTheDocumentCannotHoldAreReplacedWithASevereWarning)
{
    // The bytes field lists what was replaced, in hex and in order. One question mark stands for a
    // well-formed character or for a single stray byte: U+FFFF, encoded as EF BF BF, gives one,
    // but ED A0 80, an encoded surrogate and so no UTF-8, gives three. With encoding 1 the bytes
    // E9 and 7F are valid and stay.
    const struct
    {
        int encoding;
        const char* value;
        const char* written;
        const char* bytes;
    } cases[] = {
        {2,
         "a\x01"
         "b",
         "a?b", "01"},
        {1, "a\x1F\xE9\x7F", "a?\xE9\x7F", "1F"},
        {2, "x\xE9y\xC3", "x?y?", "E9 C3"},
        {2, "\xEF\xBF\xBF\xE2\x82\xAC\t", "?\xE2\x82\xAC&#x9;", "EF BF BF"},
        {2, "\xED\xA0\x80", "???", "ED A0 80"},
    };
    for (const auto& c : cases)
    {
        ClearLog();
        const std::string text = Written(
            [&](OrvXMLFile& f)
            {
                f.SetEncoding(c.encoding);
                f.WriteElement("R", "", c.value);
            });
        EXPECT_EQ(text, std::string("<R>") + c.written + "</R>\n") << c.value;
        EXPECT_TRUE(LogHas(std::string("@@ WARNING!: Characters an XML document cannot hold (bytes ") + c.bytes))
            << Log();
        const std::string declaration = c.encoding == 1 ? "ISO-8859-1" : "UTF-8";
        int result = 1;
        Read("<?xml version=\"1.0\" encoding=\"" + declaration + "\"?>\n" + text, "back.xml", &result);
        EXPECT_EQ(result, 0) << c.value;
    }
    // What a document can hold stays as it is, without a word.
    ClearLog();
    EXPECT_EQ(Written([](OrvXMLFile& f) { f.WriteElement("R", "", "\xC3\xA9\t\r"); }), "<R>\xC3\xA9&#x9;&#xD;</R>\n");
    EXPECT_FALSE(LogHas("WARNING")) << Log();
}

TEST_F(OrvXMLFileTest, FileThatCannotBeCreatedReportsMessage51OncePerHandle)
{
    // The folder is missing and the writer does not create it. The constructor stays quiet; the
    // first write logs the message and sets the status, and the two writes after it add no second
    // message.
    OrvXMLFile file(mDir / "missing/out.xml");
    EXPECT_EQ(file.IsOpen(), 0);
    EXPECT_EQ(Status(), 0) << "noticed only at the first write";
    file.WriteStartTag("A", "");
    file.WriteEndTag("A");
    file.WriteIndentedLine("x");
    EXPECT_EQ(Status(), 10);
    const std::string log = Log();
    const std::string message = "OrvXMLFile: Invalid file handle.";
    ASSERT_NE(log.find(message), std::string::npos);
    EXPECT_EQ(log.find(message, log.find(message) + 1), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(mDir / "missing"));
}

TEST_F(OrvXMLFileTest, WritesAfterCloseReportAgain)
{
    OrvXMLFile file(mDir / "a.xml");
    file.WriteStartTag("A", "");
    file.Close(true);
    // A second Close changes neither content nor status. Only the write after it reports, and it
    // leaves the finished file alone.
    file.Close(true);
    EXPECT_EQ(TempDir::ReadFile(mDir / "a.xml"), "<A>\n");
    EXPECT_EQ(Status(), 0);
    file.WriteEndTag("A");
    EXPECT_TRUE(LogHas("OrvXMLFile: Invalid file handle."));
    EXPECT_EQ(TempDir::ReadFile(mDir / "a.xml"), "<A>\n");
}

// The file appears whole at Close, beside nothing, and keeps the mode of the
// file it replaces.
TEST_F(OrvXMLFileTest, ReplacesTheTargetOnlyWhenClosed)
{
    const std::string path = mDir.Write("a.xml", "old\n");
    ::chmod(path.c_str(), 0640);
    {
        OrvXMLFile file(path);
        file.WriteRawLine("new");
        file.Flush();
        EXPECT_EQ(TempDir::ReadFile(path), "old\n");
    }
    EXPECT_EQ(TempDir::ReadFile(path), "new\n");
    struct stat st;
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(mDir.Path()), {}), 1);
}

// A disk that fills up while the document is written: the old file stays,
// no piece of the new one is left, and the run learns of it.
TEST_F(OrvXMLFileTest, FailedWriteKeepsTheOldFileAndReportsMessage51)
{
    const std::string path = mDir.Write("a.xml", "old\n");
    struct rlimit saved;
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    // Exceeding the file size limit raises SIGXFSZ, which ends the process by default. With the
    // signal ignored, the write fails with an error the writer can handle.
    auto* previous = ::signal(SIGXFSZ, SIG_IGN);
    {
        OrvXMLFile file(path);
        struct rlimit small = saved;
        // Only the soft limit is lowered, so it can be raised again. The loop writes 1000 lines of
        // 101 bytes, far beyond 4096.
        small.rlim_cur = 4096;
        ::setrlimit(RLIMIT_FSIZE, &small);
        for (int i = 0; i < 1000; ++i)
            file.WriteRawLine(std::string(100, 'x'));
        // Closing under the small limit makes bytes still buffered meet it too. The limit is
        // restored right after, because it holds for the whole process.
        file.Close(true);
        ::setrlimit(RLIMIT_FSIZE, &saved);
    }
    ::signal(SIGXFSZ, previous);
    EXPECT_EQ(TempDir::ReadFile(path), "old\n");
    EXPECT_TRUE(LogHas("OrvXMLFile: Cannot write >" + path + "<"));
    EXPECT_EQ(Status(), 10);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(mDir.Path()), {}), 1);
}

TEST_F(OrvXMLFileTest, EncodingNames)
{
    EXPECT_EQ(OrvXMLFile::EncodingToString(0), "[UNDEF]");
    EXPECT_EQ(OrvXMLFile::EncodingToString(1), "[ISO-8859-1]");
    // An unknown number yields a text without brackets, while 0 has a name of its own.
    EXPECT_EQ(OrvXMLFile::EncodingToString(5), "undef encoding");
    OrvXMLFile file(mDir / "a.xml");
    file.SetEncoding(2);
    EXPECT_EQ(file.GetEncoding(), 2);
    EXPECT_EQ(file.GetEncodingName(), "[UTF-8]");
    EXPECT_TRUE(LogHas("Set encoding for XML file to >[UTF-8]<"));
}
} // namespace
