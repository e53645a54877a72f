/*
 * Runs small documents through the generic reader and compares the resulting tree: names, order,
 * parent links, attributes and cleaned text. Read parses a document and hands back the reader,
 * whose GetXMLFile gives the tree. An element's text is kept among its attributes under the key
 * OrvInternalValueCData, so attribute checks see it too. One test skips the parser and passes an
 * attribute array by hand, and the last one follows the handlers through their trace lines.
 */
#include <string>
#include <vector>

#include "formats/xml/OrvXMLEntity.h"
#include "formats/xml/OrvXMLFileGeneric.h"
#include "tests/formats/xml/XmlTestSupport.h"

namespace
{

class OrvXMLReaderGenericTest : public XmlTest
{
};

std::vector<std::string> Names(const std::vector<OrvXMLEntity*>& entities)
{
    std::vector<std::string> names;
    for (const OrvXMLEntity* entity : entities)
        names.push_back(entity->GetName());
    return names;
}

TEST_F(OrvXMLReaderGenericTest, TreeFollowsTheDocument)
{
    int result = 1;
    auto reader = Read("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                       "<root id=\"r\">\n"
                       "  <first b=\"2\" a=\"1\">\n"
                       "    <inner/>\n"
                       "  </first>\n"
                       "  <second/>\n"
                       "</root>\n",
                       "tree.xml", &result);
    ASSERT_EQ(result, 0) << Log();
    OrvXMLFileGeneric* tree = reader->GetXMLFile();
    ASSERT_EQ(tree->GetRootEntities().size(), 1u);
    OrvXMLEntity* root = tree->GetRootEntities()[0];
    // The flat list follows the order of the start tags at every depth, whereas GetChildren holds
    // direct children only, so inner appears here but not in the list for root.
    EXPECT_EQ(Names(tree->GetAllEntities()), (std::vector<std::string>{"root", "first", "inner", "second"}));
    EXPECT_EQ(Names(root->GetChildren()), (std::vector<std::string>{"first", "second"}));
    for (OrvXMLEntity* child : root->GetChildren())
        EXPECT_EQ(child->GetFather(), root);
    EXPECT_EQ(root->GetChildren()[0]->GetChildren()[0]->GetPathString(), "/root/first/inner");
    // Attributes in name order; indentation is no character data.
    const std::map<std::string, std::string> attributes = {{"a", "1"}, {"b", "2"}};
    EXPECT_EQ(root->GetChildren()[0]->GetAttributes(), attributes);
    EXPECT_FALSE(root->HasAttr("OrvInternalValueCData"));
    // Each end tag takes its element off the stack, so nothing is open after a complete parse.
    EXPECT_EQ(reader->GetCurrentEntity(), nullptr);
    EXPECT_TRUE(reader->GetElementStack().empty());
    EXPECT_EQ(tree->GetEncoding(), 2);
}

TEST_F(OrvXMLReaderGenericTest, CharacterDataIsCleanedUp)
{
    // Line feeds are dropped, blanks at both ends are trimmed and tabs are kept. In the second
    // case two blanks before c and two after it remain, which makes four between x and y. The
    // parser has already turned CR LF into a line feed, which is why one and two join.
    struct Case
    {
        const char* body;
        const char* expected; // null: no character data attribute
    } cases[] = {
        {"<e>\n  value\n</e>", "value"},
        {"<e>\n  x\n  <c/>\n  y\n</e>", "x    y"},
        {"<e>\tvalue\t</e>", "\tvalue\t"},
        {"<e>\n    <c/>\n  </e>", nullptr},
        {"<e>a &amp; b<![CDATA[ <c> ]]></e>", "a & b <c>"},
        {"<e>one\r\ntwo</e>", "onetwo"},
    };
    for (const Case& c : cases)
    {
        auto reader = Read(std::string("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n") + c.body, "cdata.xml");
        OrvXMLEntity* element = reader->GetXMLFile()->GetRootEntities().at(0);
        EXPECT_EQ(element->HasAttr("OrvInternalValueCData"), c.expected != nullptr) << c.body;
        if (c.expected != nullptr)
        {
            EXPECT_EQ(element->GetAttrVal("OrvInternalValueCData"), c.expected) << c.body;
        }
    }
}

TEST_F(OrvXMLReaderGenericTest, NamespacesStripFromElementsNotFromAttributes)
{
    // The parser's name for p:id is the namespace, a > and the local name. Elements lose the part
    // up to the >, attributes keep it. An attribute without a prefix belongs to no namespace and
    // is found by its plain name.
    auto reader = Read("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                       "<p:Part xmlns:p=\"urn:p\" p:id=\"7\" plain=\"x\"/>\n",
                       "ns.xml");
    OrvXMLEntity* part = reader->GetXMLFile()->GetRootEntities().at(0);
    EXPECT_EQ(part->GetName(), "Part");
    EXPECT_EQ(part->GetAttrVal("urn:p>id"), "7");
    EXPECT_EQ(part->GetAttrVal("plain"), "x");
}

// Attributes keep the parser's UTF-8 in either encoding, also for a
// character beyond Latin-1; element names and character data take the
// document's encoding.
TEST_F(OrvXMLReaderGenericTest, AttributesStayUTF8ElementNamesAndTextFollowTheDocument)
{
    // The euro sign has no Latin-1 byte, so it shows that attribute values skip that conversion:
    // it is E2 82 AC in both cases. Element name and text do follow the document, so the accented
    // e in the name is E9 in the first case and C3 A9 in the second.
    const struct
    {
        const char* declaration;
        const char* body;
        int encoding;
        const char* name;
        const char* text;
    } cases[] = {
        {"ISO-8859-1", "<P\xE9 n\xE9=\"M\xFCller &#x20AC;\" ref=\"#id3\">M\xFCller</P\xE9>", 1, "P\xE9", "M\xFCller"},
        {"UTF-8", "<P\xC3\xA9 n\xC3\xA9=\"M\xC3\xBCller &#x20AC;\" ref=\"#id3\">M\xC3\xBCller</P\xC3\xA9>", 2,
         "P\xC3\xA9", "M\xC3\xBCller"},
    };
    for (const auto& c : cases)
    {
        int result = 1;
        auto reader = Read(std::string("<?xml version=\"1.0\" encoding=\"") + c.declaration + "\"?>\n<r>\n  " + c.body +
                               "\n</r>\n",
                           "encoded.xml", &result);
        ASSERT_EQ(result, 0) << c.declaration << Log();
        OrvXMLFileGeneric* tree = reader->GetXMLFile();
        EXPECT_EQ(tree->GetEncoding(), c.encoding);
        // Index 0 is the enclosing r.
        OrvXMLEntity* element = tree->GetAllEntities().at(1);
        EXPECT_EQ(element->GetName(), c.name);
        EXPECT_EQ(element->GetAttributes(),
                  (std::map<std::string, std::string>{
                      {"OrvInternalValueCData", c.text}, {"n\xC3\xA9", "M\xC3\xBCller \xE2\x82\xAC"}, {"ref", "#id3"}}))
            << c.declaration;
    }
}

TEST_F(OrvXMLReaderGenericTest, OddAttributeArrayWarnsAndKeepsThePairs)
{
    OrvXMLReaderGeneric reader;
    OrvXMLEntity entity("e");
    // Names and values alternate up to the null. Here b has no value, so it is dropped while the
    // pair before it is kept.
    const XML_Char* odd[] = {"a", "1", "b", nullptr};
    reader.PXG_AddAttrs(&entity, odd);
    EXPECT_EQ(entity.GetAttributes(), (std::map<std::string, std::string>{{"a", "1"}}));
    EXPECT_TRUE(LogHas("@@ WARNING!:")) << Log();
    EXPECT_TRUE(LogHas("Internal error in PXG_AddAttrs, line ")) << Log();
    EXPECT_TRUE(LogHas(" of file >OrvXMLReaderGeneric.cpp< --- Expected an array size of 2*x")) << Log();
}

TEST_F(OrvXMLReaderGenericTest, TraceLinesWithTheTestSwitch)
{
    SetTestSwitch("OrvXMLReaderGeneric");
    auto reader = Read("<r a=\"1\"><c>t</c></r>", "trace.xml");
    // Indentation grows by two blanks per level. Text is traced one level below its element under
    // the end handler's name, so t has six blanks and c, which holds it, has four.
    const char* const lines[] = {
        "  PXG_StartElementHandler      [r]",
        "    Attr[0] = >a<",
        "    Attr[1] = >1<",
        "    PXG_StartElementHandler      [c]",
        "      PXG_EndElementHandler        [t]",
        "    PXG_EndElementHandler        [c]",
        "  PXG_EndElementHandler        [r]",
    };
    size_t at = 0;
    const std::string log = Log();
    for (const char* line : lines)
    {
        // Starting at the previous hit ties the lines to their order. A miss leaves the position
        // alone, so the remaining lines are still checked.
        const size_t found = log.find(line, at);
        EXPECT_NE(found, std::string::npos) << line << "\n" << log;
        if (found != std::string::npos)
            at = found;
    }
}

} // namespace
