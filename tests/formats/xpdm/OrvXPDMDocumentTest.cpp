/*
 * Parses small XPDM texts into an OrvXPDMDocument through OrvXPDMReader and checks what the
 * document then answers: its lists, lookups, warnings and element kinds. The generic XML tree, fed
 * the same text, is the yardstick in the first test; the other tests state the expected values
 * themselves. Much is compared through the captured log, since dumps and warnings end up there, so
 * a test clears the log right before the output it wants to read. A reader fills the document it
 * was constructed with, and where an encoding is set, that happens before parsing.
 */
#include <cctype>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "formats/xml/OrvXMLEntity.h"
#include "formats/xml/OrvXMLFileGeneric.h"
#include "formats/xml/OrvXMLReaderGeneric.h"
#include "formats/xpdm/OrvXPDMDocument.h"
#include "formats/xpdm/OrvXPDMReader.h"
#include "tests/formats/xpdm/XpdmTestSupport.h"

namespace
{
// Elements the import reads beside ones it does not: foreign elements at
// each level, a lower-case kind, a namespace, mixed text with line breaks,
// tabs and blanks, and an attribute that clashes with the text's name.
const char* const kMixed = R"(<?xml version="1.0" encoding="UTF-8"?>
<XPDMXML xmlns:x="urn:x">
  <Header><Product id="h"/></Header>
  <ProductStructure rootRefs="p1">
    <x:Product id="p1" productType="3DPart" x:extra="e">
      <ID> A-1 </ID>
      <Note>one
two	three  </Note>
      <Property name="Nomenclature"><Value>Main</Value><Value>Other</Value></Property>
      <Nested a="1"><Deeper b="2">text</Deeper>tail</Nested>
      <Odd OrvInternalValueCData="attr">text</Odd>
      <Spaced>
        <Inner/> lead
 and	tail <Inner/>
      </Spaced>
    </x:Product>
    <Comment><Product id="c"/></Comment>
    <product id="p2"><ID>B</ID></product>
    <ProductInst id="i1"><Owned>p1</Owned></ProductInst>
    <rep3d id="r1"/><Rep3DAggr/><Rep3DInst/>
  </ProductStructure>
  <file id="f1"><Name>a.CATPart</Name></file>
</XPDMXML>
)";

// The byte E4 stands in an id and in character data, so both ways of holding text meet a non-ASCII
// byte. The literal is broken before "d" because a hex escape takes in every hex digit that
// follows it.
const char* const kLatin = "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n"
                           "<XPDMXML><ProductStructure rootRefs=\"p1\"><Product id=\"p\xE4\"><ID>R\xE4"
                           "d</ID></Product></ProductStructure></XPDMXML>\n";
// Two-byte UTF-8 sequences as their Latin-1 byte; every other byte kept.
std::string Utf8ToLatin1(const std::string& text)
{
    std::string out;
    for (size_t i = 0; i < text.size(); ++i)
    {
        const auto lead = static_cast<unsigned char>(text[i]);
        const auto next = i + 1 < text.size() ? static_cast<unsigned char>(text[i + 1]) : 0;
        // Lead bytes C2 and C3 cover U+0080 to U+00FF, the range that Latin-1 has beyond ASCII. C3
        // A4 becomes (3 << 6) | 24 hex = E4. A lead byte at the end of the text meets next = 0,
        // fails the continuation test and is copied as it is.
        if ((lead == 0xC2 || lead == 0xC3) && (next & 0xC0) == 0x80)
        {
            out += static_cast<char>(((lead & 0x03) << 6) | (next & 0x3F));
            // The continuation byte is used up here; without this step the loop would copy it as a
            // character of its own.
            ++i;
        }
        else
        {
            out += text[i];
        }
    }
    return out;
}
} // namespace

using XPDMDocumentTest = XpdmTest;

// Runs both texts through both readers and compares list by list. The generic tree knows nothing
// of the import's lists, so the expected elements are looked up in it by path.
TEST_F(XPDMDocumentTest, KeepsTheElementsTheImportReadsAsTheGenericTreeHoldsThem)
{
    for (const std::string& text : {std::string(kMixed), std::string(kLatin)})
    {
        // Encoding 1 goes with the ISO-8859-1 text and 2 with the UTF-8 one. Both readers get the
        // same number, so a difference in the dumps cannot come from the setting.
        const int encoding = text == kLatin ? 1 : 2;
        OrvXPDMDocument document;
        OrvXPDMReader reader(document);
        reader.SetEncoding(encoding);
        ASSERT_EQ(reader.ParseString(text), 0);
        EXPECT_EQ(document.GetEncoding(), encoding);
        OrvXMLReaderGeneric generic;
        generic.SetEncoding(encoding);
        ASSERT_EQ(generic.ParseString(text), 0);

        // The generic tree's elements of each path, found by walking down it
        // letter case ignored, in document order.
        const auto walk = [&generic](const std::vector<std::string>& names)
        {
            // Letter case is ignored here, so the lower-case product, rep3d and file elements of
            // kMixed count as expected list members. The Products inside Header and Comment do
            // not, as they lie on other paths. The strings are taken by value because they are
            // lowered in place.
            const auto same = [](std::string a, std::string b)
            {
                for (char& c : a)
                    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
                for (char& c : b)
                    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
                return a == b;
            };
            std::vector<OrvXMLEntity*> level;
            for (OrvXMLEntity* root : generic.GetXMLFile()->GetRootEntities())
                if (same(root->GetName(), names[0]))
                    level.push_back(root);
            // Each round swaps the current elements for their matching children. Parents are
            // visited in order and children in order below them, so the result stays in document
            // order and can be compared by index.
            for (size_t depth = 1; depth < names.size(); ++depth)
            {
                std::vector<OrvXMLEntity*> next;
                for (OrvXMLEntity* element : level)
                    for (OrvXMLEntity* child : element->GetChildren())
                        if (same(child->GetName(), names[depth]))
                            next.push_back(child);
                level.swap(next);
            }
            return level;
        };
        const struct
        {
            OrvXPDMDocument::List list;
            std::vector<std::string> path;
        } lists[] = {
            {OrvXPDMDocument::kStructures, {"XPDMXML", "ProductStructure"}},
            {OrvXPDMDocument::kProducts, {"XPDMXML", "ProductStructure", "Product"}},
            {OrvXPDMDocument::kProductInsts, {"XPDMXML", "ProductStructure", "ProductInst"}},
            {OrvXPDMDocument::kRep3DAggrs, {"XPDMXML", "ProductStructure", "Rep3DAggr"}},
            {OrvXPDMDocument::kRep3DInsts, {"XPDMXML", "ProductStructure", "Rep3DInst"}},
            {OrvXPDMDocument::kRep3Ds, {"XPDMXML", "ProductStructure", "Rep3D"}},
            {OrvXPDMDocument::kFiles, {"XPDMXML", "File"}},
        };
        for (const auto& list : lists)
        {
            const std::vector<OrvXMLEntity*> expected = walk(list.path);
            const std::vector<OrvXPDMDocument::Element>& elements = document.GetList(list.list);
            // Must stop the test when the sizes differ, since the loop below indexes both vectors
            // with one counter.
            ASSERT_EQ(elements.size(), expected.size()) << list.path.back();
            for (size_t i = 0; i < elements.size(); ++i)
            {
                // A ProductStructure keeps only the elements the import reads.
                if (list.list == OrvXPDMDocument::kStructures)
                {
                    EXPECT_EQ(document.GetAttrIfPresent(elements[i], "rootRefs"),
                              expected[i]->GetAttrValIfPresent("rootRefs"));
                    continue;
                }
                // Same name, attributes, texts and children: the dumps agree.
                // The document holds attributes in the file's encoding (its ids
                // meet references in character data), the tree as UTF-8.
                ClearLogs();
                // Both dumps get the same depth and flag arguments and go to the same log, so it
                // is emptied before each and copied out before the next.
                document.Dump(elements[i], 3, 1);
                const std::string dumped = Log();
                ClearLogs();
                expected[i]->Dump(3, 1);
                const std::string tree = Log();
                // For the Latin text the tree's dump is brought down to Latin-1 first: its C3 A4
                // has to equal the document's single byte E4.
                EXPECT_EQ(dumped, encoding == 1 ? Utf8ToLatin1(tree) : tree) << list.path.back() << " " << i;
                EXPECT_EQ(document.GetCData(elements[i]), expected[i]->GetAttrValIfPresent(OrvXMLEntity::kCDataAttr));
            }
        }
    }
}

TEST_F(XPDMDocumentTest, TablesSizedForALargeFileHoldWhatGrownOnesDo)
{
    // Room for a file of 16 MB (tables of megabytes, backed by huge pages
    // where the system offers them) against tables that grow as they fill.
    std::string dumps[2];
    // Run 0 lets the tables grow, run 1 reserves them. The reservation has to come before the
    // reader fills the document, or both runs would take the same way.
    for (int sized = 0; sized < 2; ++sized)
    {
        OrvXPDMDocument document;
        if (sized != 0)
            document.ReserveFor(size_t(16) << 20);
        OrvXPDMReader reader(document);
        reader.SetEncoding(2);
        ASSERT_EQ(reader.ParseString(kMixed), 0);
        ClearLogs();
        // Element 0 is where the dump starts, so it takes in everything below it and not just one
        // product.
        document.Dump(0, 0, 1);
        dumps[sized] = Log();
    }
    // Guards the comparison below: two empty dumps would be equal as well. The word looked for is
    // text from deep inside the product.
    EXPECT_NE(dumps[0].find("tail"), std::string::npos);
    EXPECT_EQ(dumps[0], dumps[1]);
}

TEST_F(XPDMDocumentTest, ChildLookupsWarnAsTheTreeDoes)
{
    OrvXPDMDocument document;
    OrvXPDMReader reader(document);
    reader.SetEncoding(2);
    ASSERT_EQ(reader.ParseString(kMixed), 0);
    const OrvXPDMDocument::Element product = document.GetList(OrvXPDMDocument::kProducts).front();
    EXPECT_EQ(document.GetChildCData(product, "ID", 0), "A-1");
    // The line feed between "one" and "two" is dropped, the tab is kept and the blanks at the end
    // are cut off.
    EXPECT_EQ(document.GetChildCData(product, "Note", 0), "onetwo\tthree");
    // A prefixed attribute is found by its namespace name, a ">" and its local name. The prefix x
    // itself plays no part in the lookup.
    EXPECT_EQ(document.GetAttrIfPresent(product, "urn:x>extra"), "e");

    const OrvXPDMDocument::Element property = document.GetUniqueChild(product, "Property");
    ClearLogs();
    // With two Value children the last one wins, and the lookup warns that there was more than
    // one.
    EXPECT_EQ(document.GetChildCData(property, "Value", 1), "Other");
    EXPECT_NE(Log().find("Found two child entities with name >Value<"), std::string::npos);

    // Two names in one walk warn as two lookups would, each when it is taken.
    const std::string twice = "<XPDMXML><ProductStructure><ProductInst><B>1</B><A>2</A><B>3</B><B>4</B><A>5</A>"
                              "</ProductInst></ProductStructure></XPDMXML>";
    OrvXPDMDocument pairs;
    OrvXPDMReader pairsReader(pairs);
    ASSERT_EQ(pairsReader.ParseString(twice), 0);
    const OrvXPDMDocument::Element instance = pairs.GetList(OrvXPDMDocument::kProductInsts).front();
    ClearLogs();
    // The children are B1 A2 B3 B4 A5, so the last A holds 5 and the last B holds 4. The log of
    // these two single lookups is the yardstick for the paired lookup below.
    EXPECT_EQ(pairs.GetCData(pairs.GetUniqueChild(instance, "A")), "5");
    EXPECT_EQ(pairs.GetCData(pairs.GetUniqueChild(instance, "B")), "4");
    const std::string expected = Log();
    EXPECT_NE(expected.find("Found two child entities with name >B<"), std::string::npos);
    const OrvXPDMDocument::ChildPair found = pairs.GetUniqueChildren(instance, "A", "B");
    // Cleared after the walk, so that the comparison rests on what the two Warn calls write, in
    // the order in which they are made.
    ClearLogs();
    EXPECT_EQ(pairs.GetCData(pairs.Warn(instance, found, 0, "A")), "5");
    EXPECT_EQ(pairs.GetCData(pairs.Warn(instance, found, 1, "B")), "4");
    EXPECT_EQ(Log(), expected);
    // A name without a match leaves kNone in its own slot, even though the other name of the pair
    // is found.
    EXPECT_EQ(pairs.GetUniqueChildren(instance, "C", "A").last[0], OrvXPDMDocument::kNone);

    ClearLogs();
    // A missing child gives an empty text, and the warning comes with a dump of the parent, which
    // is why its id shows up in the log.
    EXPECT_EQ(document.GetChildCData(product, "FileRef", 0), "");
    EXPECT_NE(Log().find("<Product> has no <FileRef> child"), std::string::npos);
    EXPECT_NE(Log().find("  id=\"p1\""), std::string::npos);

    ClearLogs();
    // GetAttrVal answers a missing attribute with a placeholder text and a log entry, so a caller
    // cannot tell absence by testing for an empty result.
    EXPECT_NE(document.GetAttrVal(property, "id").find(": unknown attrval for attr [id]"), std::string::npos);
    EXPECT_NE(Log().find("Try to access non-existing attribute >id<"), std::string::npos);

    // A document whose root is not XPDMXML holds nothing the import reads.
    OrvXPDMDocument other;
    OrvXPDMReader otherReader(other);
    // The parse still succeeds: a foreign root is no error, it merely leaves the document without
    // elements.
    ASSERT_EQ(otherReader.ParseString("<Other><ProductStructure rootRefs=\"p\"/></Other>"), 0);
    EXPECT_EQ(other.GetElementCount(), 0u);
}

TEST_F(XPDMDocumentTest, ElementKindsAreTheExactNamesOnly)
{
    // Starts behind kOther and runs to kKindCount, so a kind added between them is tested without
    // a change here.
    for (int at = OrvXPDMDocument::kOther + 1; at < OrvXPDMDocument::kKindCount; ++at)
    {
        const auto kind = static_cast<OrvXPDMDocument::Kind>(at);
        const std::string name(OrvXPDMDocument::KindName(kind));
        EXPECT_EQ(OrvXPDMDocument::KindOf(name), kind) << name;
        std::string lower = name;
        for (char& c : lower)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        EXPECT_EQ(OrvXPDMDocument::KindOf(lower), OrvXPDMDocument::kOther) << lower;
        EXPECT_EQ(OrvXPDMDocument::KindOf(name + "s"), OrvXPDMDocument::kOther) << name;
        // Cutting off the first letter and adding an "s" catch a comparison that looks at just
        // part of the name.
        EXPECT_EQ(OrvXPDMDocument::KindOf(name.substr(1)), OrvXPDMDocument::kOther) << name;
    }

    // Names of another letter case are names of their own, for lookups by
    // kind and by text alike; so are attribute names.
    const std::string text =
        "<XPDMXML><ProductStructure><Product ID=\"upper\" id=\"p\"><owned>x</owned><Owned>y</Owned>"
        "<OWNED>z</OWNED><IDs>q</IDs></Product></ProductStructure></XPDMXML>";
    OrvXPDMDocument document;
    OrvXPDMReader reader(document);
    ASSERT_EQ(reader.ParseString(text), 0);
    const OrvXPDMDocument::Element product = document.GetList(OrvXPDMDocument::kProducts).front();
    EXPECT_EQ(document.GetAttrIfPresent(product, "id"), "p");
    EXPECT_EQ(document.GetAttrIfPresent(product, "ID"), "upper");
    EXPECT_EQ(document.GetCData(document.GetUniqueChild(product, OrvXPDMDocument::kOwned)), "y");
    EXPECT_EQ(document.GetCData(document.GetUniqueChild(product, "Owned")), "y");
    EXPECT_EQ(document.GetCData(document.GetUniqueChild(product, "owned")), "x");
    EXPECT_EQ(document.GetCData(document.GetUniqueChild(product, "OWNED")), "z");
    EXPECT_EQ(document.GetCData(document.GetUniqueChild(product, "IDs")), "q");
    // The product has an IDs child but no ID child; a lookup that matched by prefix would return
    // IDs here.
    EXPECT_EQ(document.GetUniqueChild(product, OrvXPDMDocument::kID), OrvXPDMDocument::kNone);
    const OrvXPDMDocument::ChildPair pair = document.GetUniqueChildren(product, "owned", "Owned");
    // A count of 1 for each shows that neither slot took in the other spelling, nor OWNED.
    EXPECT_EQ(pair.count[0], 1u);
    EXPECT_EQ(pair.count[1], 1u);
    std::vector<std::string> names;
    for (OrvXPDMDocument::Element child = document.GetFirstChild(product); child != OrvXPDMDocument::kNone;
         child = document.GetNextSibling(child))
        names.emplace_back(document.GetName(child));
    EXPECT_EQ(names, (std::vector<std::string>{"owned", "Owned", "OWNED", "IDs"}));
}
