/*
 * Builds small assembly trees in the global g_MasterAsmStruct, exports them to a PLMXML file in
 * the test directory and checks the text, the log or the structure read back. The fixture sets the
 * output option and offers a ready-made tree and an export helper; round-trip tests then empty the
 * structure and refill it through reader and builder. Run state, options, exporter state, log and
 * master structure are shared, so a test that loops over cases has to reset what the previous pass
 * left behind. Element ids follow the order in which nodes and links are created, which makes that
 * order part of the expected texts.
 */
#include <cmath>
#include <memory>
#include <regex>

#include "run/OrvRunState.h"
#include "asm/AsmLeafNXDrw.h"
#include "asm/AsmLeafNXPart.h"
#include "asm/AsmNodeNXProd.h"
#include "asm/OrvMetaAttribute.h"
#include "base/strings/OrvStringTools.h"
#include "formats/plmxml/OrvPLMXMLAsmBuilder.h"
#include "formats/plmxml/OrvPLMXMLExport.h"
#include "formats/plmxml/OrvPLMXMLFile.h"
#include "formats/plmxml/OrvPLMXMLReader.h"
#include "tests/formats/plmxml/PlmxmlTestSupport.h"
#include "tests/support/OrvPLMXMLTestState.h"
#include "tests/support/OrvAsmTestState.h"

namespace
{
class OrvPLMXMLExportTest : public PlmxmlTest
{
protected:
    void SetUp() override
    {
        // The base fixture comes first because mDir is used two lines further down.
        PlmxmlTest::SetUp();
        OrvPLMXMLTestState::ResetPLMXMLExport();
        // The option names a .stp file, yet Export() reads out.plmxml: the exporter keeps
        // directory and stem and puts its own extension on.
        SetOption("OutFile", mDir / "out.stp");
    }
    void TearDown() override
    {
        // The customer mode is global and would otherwise leak into the next test, also when a
        // test ends early on a failed ASSERT.
        OrvRunState::SetCustMode(0);
        PlmxmlTest::TearDown();
    }

    // R with the children A and B in the master structure; B is placed at
    // (1000, 0, 0) turned a quarter round z.
    void BuildStructure()
    {
        // The order of the Append calls fixes the ids: R, A and B become id1, id2 and id3, and the
        // two links below continue with id4 and id5.
        mRoot = Append(new AsmNodeNXProd(mDir / "r.prt"), "R");
        mA = Append(new AsmLeafNXPart(mDir / "a.prt"), "A&B <1>");
        mB = Append(new AsmLeafNXPart(mDir / "b.prt"), "B\xC3\xA4");
        for (AsmNode* node : {mRoot, mA, mB})
        {
            // 2 marks the texts as UTF-8, matching the byte sequences used here; the Latin-1 test
            // at the end uses 1.
            node->SetMetaDataEncoding(2);
            node->SetFilenameEncoding(2);
        }
        // Quotes and a tab need escaping inside an XML attribute. A raw tab would be normalised to
        // a blank by the parser, so the document has to carry it as &#x9;.
        mA->SetProductLabel("Label with \"quotes\"\tand tab");
        auto mass = std::make_shared<OrvMetaAttribute>("Mass", "12.5", 2, ORV_VALUE_TYPE_REAL,
                                                       ORV_META_TYPE_PRODUCT_USER_PROPERTY);
        mass->SetCategory("Physics");
        mA->AddMetaAttribute(mass);
        // The value contains "::", which is also the separator in UserValue titles, so the reader
        // must not split on it here.
        mA->AddMetaAttribute(std::make_shared<OrvMetaAttribute>("Note", "\xC3\xBC::x", 2, ORV_VALUE_TYPE_STRING,
                                                                ORV_META_TYPE_PRODUCT_USER_PROPERTY));
        const double identity[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
        // Rows are written out in this order, each followed by 0, and the translation forms the
        // fourth row. The negative zero in the offset below must appear without its sign.
        const double turned[3][3] = {{0, 1, 0}, {-1, 0, 0}, {0, 0, 1}};
        const double zero[3] = {0, 0, 0};
        const double moved[3] = {1000, 0, -0.0};
        // Constructing a link is enough to hang it under its father: nothing else registers it,
        // and GetChildLink() finds it by creation order.
        AsmLink* first = new AsmLink(mRoot, mA, identity, zero, 1.0, 1);
        first->SetInstanceName("a_1");
        AsmLink* second = new AsmLink(mRoot, mB, turned, moved, 1.0, 1);
        second->SetInstanceName("b & 2");
    }
    // Returns the text of the exported document. The checks are EXPECT, not ASSERT, because a
    // fatal gtest assertion needs a function returning void; a failed export therefore still goes
    // on to the read.
    std::string Export()
    {
        {
            OrvPLMXMLExport exporter;
            EXPECT_EQ(exporter.OutOpen(nullptr, ""), 1);
            // A second call on the same exporter has to report success as well and must leave one
            // complete document. The inner block then destroys the exporter before the file is
            // read.
            EXPECT_EQ(exporter.OutOpen(nullptr, ""), 1);
        }
        return TempDir::ReadFile(mDir / "out.plmxml");
    }

    // Filled by BuildStructure() only and null in tests that build their own tree. Each call
    // overwrites them with the nodes of the new structure.
    AsmNode* mRoot = nullptr;
    AsmNode* mA = nullptr;
    AsmNode* mB = nullptr;
};

TEST_F(OrvPLMXMLExportTest, DocumentOfARootWithTwoChildren)
{
    BuildStructure();
    // Time and date differ from run to run, so time="..." is reduced to time* before comparing.
    // The next step does the same for the tail of the creation comment; "." stops at a line end,
    // so it cannot swallow later lines.
    std::string text = std::regex_replace(Export(), std::regex(R"((time|date)="[^"]*")"), "$1*");
    text = std::regex_replace(text, std::regex("(<!-- created by HalvexNX Version 399.0-77, ).* -->"), "$1* -->");
    // Compared byte for byte, including the blanks at some line ends and the tab inside
    // schemaLocation; an editor that trims or converts whitespace breaks the test. The text stops
    // after "(c) ", so the rest of that line is not checked.
    const std::string expected = R"(<?xml version="1.0" encoding="UTF-8" standalone="no"?>
<PLMXML xmlns="http://www.plmxml.org/Schemas/PLMXMLSchema"
        xmlns:xsi="http://www.w3.org/2001/XMLSchema-instance"
        xsi:schemaLocation="http://www.plmxml.org/Schemas/PLMXMLSchema	PLMXMLPDMSchema.xsd"
        xmlns:vis="PLMXML-VisExtensions"
        schemaVersion="1.0"    
        author="HalvexNX Conversion to PLMXML"
        time*        
        date*>     

<!-- created by HalvexNX Version 399.0-77, * -->
<!-- Copyright (c) )";
    EXPECT_EQ(text.substr(0, expected.size()), expected);
    // If the tag is missing, find() yields npos and substr() throws, which gtest reports as a
    // failure of this test.
    const std::string body = text.substr(text.find("<ProductDef"));
    // The root gets an artificial instance with a fixed id and a plain identity matrix, while real
    // links have ten decimals. Offsets are divided by 1000: B at 1000 gives 1.0000000000 as the
    // thirteenth number of tr5. The comparison ends at the opening tag of B, whose content is not
    // checked here.
    const std::string expectedBody = R"(<ProductDef id="pd1" name="Dummy Product Definition">
<InstanceGraph id="ig1" rootInstanceRef="id99999999">
<Description>Assembly structure</Description>

<Instance id="id99999999" partRef="id1">
<Description>R</Description>
<Transform id="tr99999999">1 0 0 0 0 1 0 0 0 0 1 0 0 0 0 1</Transform>
</Instance>


<Part id="id1" name="R" type="assembly" instanceRefs="id4 id5">
<UserData id="ud1">
<UserValue title="Product Identifier::" value="R"></UserValue>
<UserValue title="Product File Name::" value="r.prt"></UserValue>
<UserValue title="Creation label::" value="HalvexNX Version 399.0-77"></UserValue>
<UserValue title="ORV_NODETYPE::" value="ASM-PRT"></UserValue>
</UserData>
</Part>

<Instance id="id4" partRef="id2">
<Description>a_1</Description>
<Transform id="tr4">1.0000000000 0.0000000000 0.0000000000 0.0000000000 0.0000000000 1.0000000000 0.0000000000 0.0000000000 0.0000000000 0.0000000000 1.0000000000 0.0000000000 0.0000000000 0.0000000000 0.0000000000 1.0000000000</Transform>
</Instance>

<Instance id="id5" partRef="id3">
<Description>b &amp; 2</Description>
<Transform id="tr5">0.0000000000 1.0000000000 0.0000000000 0.0000000000 -1.0000000000 0.0000000000 0.0000000000 0.0000000000 0.0000000000 0.0000000000 1.0000000000 0.0000000000 1.0000000000 0.0000000000 0.0000000000 1.0000000000</Transform>
</Instance>

<Part id="id2" name="A&amp;B &lt;1&gt;">
<UserData id="ud2">
<UserValue title="Product Identifier::" value="A&amp;B &lt;1&gt;"></UserValue>
<UserValue title="Product File Name::" value="a.prt"></UserValue>
<UserValue title="Product Label::" value="Label with &quot;quotes&quot;&#x9;and tab"></UserValue>
<UserValue title="ORV_NODETYPE::" value="GEO-PRT"></UserValue>
<UserValue title="USERPROP::Mass::USERCATEGORY::Physics::" value="12.5" type="real"></UserValue>
<UserValue title="USERPROP::Note::" value="ü::x"></UserValue>
</UserData>
<Representation id="rep2" format="JT" location="a.prt.jt">
</Representation>
</Part>

<Part id="id3" name="Bä">
)";
    EXPECT_EQ(body.substr(0, expectedBody.size()), expectedBody);
    EXPECT_TRUE(OrvStringTools::EndsWith(text, "</InstanceGraph>\n</ProductDef>\n</PLMXML>\n"));
}

// What the program writes reads back as the same structure, in either
// encoding and customer mode: node kinds, names, product data, meta
// attributes, links with their transforms and instance names (mode 1 writes
// them as the instance's name attribute, the others as its Description).
TEST_F(OrvPLMXMLExportTest, WrittenDocumentReadsBackAsTheSameStructure)
{
    for (const int custMode : {0, 1})
        for (const char* utf8 : {"Yes", "No"})
        {
            SCOPED_TRACE(custMode);
            OrvRunState::SetCustMode(custMode);
            // Both resets are needed in every pass: the checks below expect id3 and id5 again,
            // which holds only if numbering and structure start afresh.
            OrvPLMXMLTestState::ResetPLMXMLExport();
            OrvAsmTestState::ResetStruct(g_MasterAsmStruct);
            SetOption("QuorelEnableUTF8", utf8);
            BuildStructure();
            // Blanks around an instance name, a property name and a part
            // number whose letters would also read as other UTF-8 ("Ã¤").
            mRoot->GetChildLink(0)->SetInstanceName(" a_1 ");
            // In the ISO-8859-1 document these two letters become the bytes C3 A4, which a reader
            // guessing UTF-8 would take for a single "ä". The part number also replaces "Bä" as
            // the id under which the node is found after reading.
            mB->SetProductIdentifier("B\xC3\x83\xC2\xA4");
            mB->AddMetaAttribute(std::make_shared<OrvMetaAttribute>("\xC3\xAFN", "v", 2, ORV_VALUE_TYPE_STRING,
                                                                    ORV_META_TYPE_PRODUCT_USER_PROPERTY));
            const std::string text = Export();
            EXPECT_NE(text.find(std::string("encoding=\"") + (utf8[0] == 'Y' ? "UTF-8" : "ISO-8859-1")),
                      std::string::npos);
            // Comparing two booleans covers both directions: the name attribute must be there in
            // mode 1 and must be absent in mode 0. The next check is its mirror image for
            // Description.
            EXPECT_EQ(text.find("<Instance id=\"id5\" partRef=\"id3\" name=\"b &amp; 2\">") != std::string::npos,
                      custMode == 1);
            EXPECT_EQ(text.find("<Description>b &amp; 2</Description>") != std::string::npos, custMode != 1);
            // Emptying the structure ensures that whatever is found below came from the file. From
            // here on nodes are looked up again instead of using mRoot, mA and mB.
            OrvAsmTestState::ResetStruct(g_MasterAsmStruct);
            OrvPLMXMLReader reader;
            // Reader and builder report success with 0, unlike OutOpen() with 1. The builder is
            // given a pointer to the reader, so the reader is declared first and outlives it.
            ASSERT_EQ(reader.ParseFile(mDir / "out.plmxml"), 0);
            OrvPLMXMLAsmBuilder builder(&reader);
            ASSERT_EQ(builder.Build(), 0) << utf8;
            ASSERT_EQ(g_MasterAsmStruct.GetNumNodes(), 3);
            AsmNode* root = g_MasterAsmStruct.FindNodeById("R");
            AsmNode* a = g_MasterAsmStruct.FindNodeById("A&B <1>");
            // Read back as UTF-8 from either encoding.
            AsmNode* b = g_MasterAsmStruct.FindNodeById("B\xC3\x83\xC2\xA4");
            ASSERT_TRUE(root != nullptr && a != nullptr && b != nullptr) << utf8;
            EXPECT_EQ(root->GetClassId(), ASMNODE_NXPROD);
            EXPECT_EQ(a->GetClassId(), ASMNODE_LEAF_NXPART);
            EXPECT_EQ(b->GetClassId(), ASMNODE_LEAF_NXPART);
            EXPECT_EQ(a->GetExternalName(), "a.prt");
            EXPECT_EQ(a->GetProductLabel(), "Label with \"quotes\"\tand tab");
            EXPECT_EQ(a->GetPLMXMLNodeType(), "GEO-PRT");
            auto mass = a->GetMetaAttribute("Mass");
            ASSERT_NE(mass, nullptr) << utf8;
            EXPECT_EQ(mass->GetCategory(), "Physics");
            EXPECT_EQ(mass->GetValueType(), ORV_VALUE_TYPE_REAL);
            ASSERT_NE(a->GetMetaAttribute("Note"), nullptr);
            EXPECT_EQ(a->GetMetaAttribute("Note")->GetStringValueAsUTF8(), "\xC3\xBC::x");
            ASSERT_EQ(root->GetNumChildren(), 2u);
            // Index 1 is B's link, so this also checks that the order of children survives the
            // round trip.
            AsmLink* link = root->GetChildLink(1);
            EXPECT_EQ(link->GetChild(), b);
            EXPECT_EQ(link->GetInstanceName(), "b & 2");
            double rotation[3][3];
            double translation[3];
            double scale = 0;
            link->GetTransformation(rotation, translation, scale);
            EXPECT_NEAR(rotation[0][1], 1, 1e-12);
            EXPECT_NEAR(rotation[1][0], -1, 1e-12);
            // The file holds 1.0000000000, so reading has to multiply by 1000 again.
            EXPECT_NEAR(translation[0], 1000, 1e-9);
            EXPECT_EQ(root->GetChildLink(0)->GetInstanceName(), " a_1 ");
            EXPECT_EQ(b->GetProductIdentifierInEncoding(2), "B\xC3\x83\xC2\xA4");
            EXPECT_NE(b->GetMetaAttribute("\xC3\xAFN"), nullptr);
            // A label left out because it was empty reads back empty.
            EXPECT_EQ(b->GetProductLabel(), "");
        }
}

// Checks the matrix text alone, without a document. A second argument of 1 gives seven decimals, 0
// gives ten.
TEST_F(OrvPLMXMLExportTest, TransformTexts)
{
    AsmNode* father = Append(new AsmNodeNXProd("f.prt"));
    AsmNode* child = Append(new AsmLeafNXPart("c.prt"));
    const double identity[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    // At ten decimals -1e-12 rounds to zero, and plain formatting would print it as -0.0000000000.
    const double tiny[3][3] = {{1, -1e-12, 0}, {0, 1, 0}, {0, 0, 1}};
    const double move[3] = {1000, 0, -0.0};
    AsmLink plain(father, child, identity, move, 1.0, 0);
    AsmLink scaled(father, child, tiny, move, 2.0, 0);
    EXPECT_EQ(OrvPLMXMLFile::GetTransformText(&plain, 1),
              "1.0000000 0.0000000 0.0000000 0.0000000 0.0000000 1.0000000 0.0000000 0.0000000 0.0000000 0.0000000 "
              "1.0000000 0.0000000 1.0000000 0.0000000 0.0000000 1.0000000");
    const std::string text = OrvPLMXMLFile::GetTransformText(&scaled, 0);
    // Neither the rounded -1e-12 nor the -0.0 offset may leave a minus sign behind.
    EXPECT_EQ(text.find('-'), std::string::npos) << text;
    // The last of the sixteen numbers is the reciprocal of the scale: 1 / 2.0 = 0.5.
    EXPECT_EQ(text.substr(text.rfind(' ') + 1), "0.5000000000");
}

// Drawings left out take their links with them; a father whose only child
// was a drawing still says it is an assembly.
TEST_F(OrvPLMXMLExportTest, SkippedDrawingsAndTheirLinksStayOut)
{
    SetOption("QuorelPLMXMLSkipDRWs", "prt");
    AsmNode* root = Append(new AsmNodeNXProd(mDir / "r.prt"), "R");
    AsmNode* sub = Append(new AsmNodeNXProd(mDir / "s.prt"), "S");
    AsmNode* drawing = Append(new AsmLeafNXDrw(mDir / "d.prt"), "D");
    // P hangs on no link, but it takes the fourth node number and so shifts the link ids.
    AsmNode* part = Append(new AsmLeafNXPart(mDir / "p.prt"), "P");
    new AsmLink(root, drawing, 1);
    new AsmLink(root, sub, 1);
    new AsmLink(sub, drawing, 1);
    static_cast<void>(part);
    const std::string text = Export();
    EXPECT_EQ(text.find("name=\"D\""), std::string::npos);
    // Skipped elements still use up their ids. The nodes take id1 to id4, then the links
    // root-drawing, root-sub and sub-drawing take id5, id6 and id7; only id6 is left to refer to.
    EXPECT_NE(text.find("<Part id=\"id1\" name=\"R\" type=\"assembly\" instanceRefs=\"id6\">"), std::string::npos)
        << text;
    // With its only link gone, S has no instanceRefs attribute at all rather than an empty one.
    EXPECT_NE(text.find("<Part id=\"id2\" name=\"S\" type=\"assembly\">"), std::string::npos);
    EXPECT_EQ(text.find("partRef=\"id3\""), std::string::npos);
    EXPECT_NE(FileLog().find("Skipping node >d.prt< in PLMXML output (Skipping drawing in PLMXML output)"),
              std::string::npos);
}

TEST_F(OrvPLMXMLExportTest, TooManyChildrenStopsTheExport)
{
    AsmNode* root = Append(new AsmNodeNXProd("big.prt"), "BIG");
    AsmNode* leaf = Append(new AsmLeafNXPart("l.prt"), "L");
    // One link more than the allowed 9999. All of them share a single leaf, since the limit counts
    // instances under one father, not distinct parts.
    for (int i = 0; i < 10000; ++i)
        new AsmLink(root, leaf, 1);
    OrvPLMXMLExport exporter;
    try
    {
        // Calls the conversion step directly, so no file is written. If it returns instead of
        // throwing, the caller owns the result and frees it before the failure is recorded.
        delete exporter.ModifyAsmStruct(&g_MasterAsmStruct);
        ADD_FAILURE() << "no error";
    }
    catch (const OrvError& error)
    {
        EXPECT_EQ(error.GetMessage(), "PLMXML Export: For node (big.prt), the number of instances exceeds the "
                                      "maximum allowed number of 9999");
    }
}

// Titles with and without colons, the representation by option, and the
// Latin-1 document for a node whose texts are UTF-8.
TEST_F(OrvPLMXMLExportTest, UserValuesByModeAndOption)
{
    // Each row is one export, and only the single line in "expected" is searched for. Mode 6 drops
    // the colons from titles unless EnforceUserValueColons is set; DisableUserValueColons drops
    // them in mode 0 too. "jt" works in either case and appends .jt to the file name, also to the
    // refd name.
    const struct
    {
        int custMode;
        const char* switches;
        const char* representation;
        const char* namesAsRefd;
        const char* expected;
    } cases[] = {
        {0, "", "", "No", "<Representation id=\"rep1\" format=\"prt\" location=\"x.prt\">"},
        {0, "", "jt", "No", "<Representation id=\"rep1\" format=\"JT\" location=\"x.prt.jt\">"},
        {6, "", "JT", "No", "<UserValue title=\"Product Identifier\" value=\"X\"></UserValue>"},
        {6, "EnforceUserValueColons", "JT", "No", "<UserValue title=\"Product Identifier::\" value=\"X\"></UserValue>"},
        {0, "DisableUserValueColons", "JT", "No", "<UserValue title=\"Product Identifier\" value=\"X\"></UserValue>"},
        {0, "", "", "No", "<UserValue title=\"Product File Name::\" value=\"x.prt\"></UserValue>"},
        {0, "", "", "Yes", "<UserValue title=\"Product File Name::\" value=\"X_refd.prt\"></UserValue>"},
        {0, "", "JT", "Yes", "<Representation id=\"rep1\" format=\"JT\" location=\"X_refd.prt.jt\">"},
    };
    for (const auto& c : cases)
    {
        // Without this the node of the previous row would still be there and the new one would not
        // be rep1. Switches and options need no reset, as every row sets all of them.
        OrvAsmTestState::ResetStruct(g_MasterAsmStruct);
        OrvPLMXMLTestState::ResetPLMXMLExport();
        OrvRunState::SetCustMode(c.custMode);
        SetTestSwitch(c.switches);
        SetOption("QuorelPLMXMLRepresentation", c.representation);
        SetOption("QuorelPLMXMLWriteFileNamesAsRefd", c.namesAsRefd);
        AsmNode* node = Append(new AsmLeafNXPart(mDir / "x.prt"), "X");
        node->SetMetaDataEncoding(2);
        // Set in every row, so the rows with "No" also prove that the refd name stays unused then.
        node->SetExternalNameRefd("X_refd.prt");
        const std::string text = Export();
        EXPECT_NE(text.find(c.expected), std::string::npos) << c.expected << "\n" << text;
        OrvRunState::SetCustMode(0);
    }
}
} // namespace

namespace
{
// A Latin-1 document cannot hold every character of a UTF-8 text: such a
// character is replaced with a warning, never dropped without a word.
TEST_F(OrvPLMXMLExportTest, CharactersBeyondLatin1AreReplacedWithAWarning)
{
    SetOption("QuorelEnableUTF8", "No");
    AsmNode* node = Append(new AsmLeafNXPart(mDir / "x.prt"), "X");
    node->SetMetaDataEncoding(2);
    // Ø (C3 98) exists in Latin-1 as the byte D8, whereas the dash (E2 80 93) does not and becomes
    // one "?" for its three bytes. The literal is split because a hex escape takes in every hex
    // digit that follows, here "40".
    node->SetProductLabel("\xC3\x98"
                          "40 \xE2\x80\x93 2");
    const std::string text = Export();
    EXPECT_NE(text.find("<UserValue title=\"Product Label::\" value=\"\xD8"
                        "40 ? 2\"></UserValue>"),
              std::string::npos)
        << text;
    EXPECT_NE(FileLog().find("characters outside ISO 8859-1 replaced by '?'"), std::string::npos);
}
} // namespace

namespace
{
// A text the document cannot hold (a control character, a byte that is no
// UTF-8) is written with "?" in its place and a severe warning naming it:
// the document always parses, in either encoding.
TEST_F(OrvPLMXMLExportTest, TextsTheDocumentCannotHoldAreReplacedAndTheDocumentParses)
{
    for (const char* utf8 : {"Yes", "No"})
    {
        OrvAsmTestState::ResetStruct(g_MasterAsmStruct);
        OrvPLMXMLTestState::ResetPLMXMLExport();
        // Without clearing, the second pass could find the warnings of the first one.
        ClearLogs();
        SetOption("QuorelEnableUTF8", utf8);
        AsmNode* root = Append(new AsmNodeNXProd(mDir / "r.prt"), "R");
        // 7F is a control character that XML 1.0 does allow, so it must come through unchanged;
        // the lookup after reading depends on it.
        AsmNode* leaf = Append(new AsmLeafNXPart(mDir / "x.prt"), "X\x7F");
        for (AsmNode* node : {root, leaf})
            node->SetMetaDataEncoding(2);
        // 01 is forbidden in XML 1.0 and FF never occurs in UTF-8, so the label reads back as
        // "a?b?". The split keeps "\x01" from absorbing the "b" as a hex digit.
        leaf->SetProductLabel("a\x01"
                              "b\xFF");
        (new AsmLink(root, leaf, 1))->SetInstanceName("x\x02");
        Export();
        EXPECT_NE(FileLog().find("@@ WARNING!: Characters an XML document cannot hold (bytes 01"), std::string::npos)
            << FileLog();
        // This warning belongs to the instance name "x\x02" and quotes the text as replaced, not
        // the raw bytes.
        EXPECT_NE(FileLog().find("are written as '?' in >x?<"), std::string::npos) << FileLog();
        OrvAsmTestState::ResetStruct(g_MasterAsmStruct);
        OrvPLMXMLReader reader;
        ASSERT_EQ(reader.ParseFile(mDir / "out.plmxml"), 0) << utf8;
        OrvPLMXMLAsmBuilder builder(&reader);
        ASSERT_EQ(builder.Build(), 0) << utf8;
        AsmNode* back = g_MasterAsmStruct.FindNodeById("X\x7F");
        ASSERT_NE(back, nullptr) << utf8;
        EXPECT_EQ(back->GetProductLabel(), "a?b?") << utf8;
        // All offending bytes of one text are gathered in a single warning, in their order of
        // appearance.
        EXPECT_NE(FileLog().find("(bytes 01 FF)"), std::string::npos) << FileLog();
        ASSERT_EQ(g_MasterAsmStruct.FindNodeById("R")->GetNumChildren(), 1u);
        EXPECT_EQ(g_MasterAsmStruct.FindNodeById("R")->GetChildLink(0)->GetInstanceName(), "x?");
    }
}
} // namespace

namespace
{
// A node whose texts are Latin-1 is converted letter by letter for a UTF-8
// document, also where its bytes would read as UTF-8 ("Ã¤" is no "ä").
TEST_F(OrvPLMXMLExportTest, Latin1NodeTextsAreConvertedLetterByLetter)
{
    AsmNode* node = Append(new AsmLeafNXPart(mDir / "x.prt"), "R\xC3\xA4");
    // 1 declares the bytes as Latin-1, so C3 and A4 are two letters and each grows to two bytes:
    // C3 becomes C3 83 and A4 becomes C2 A4. Passing them through because they look like valid
    // UTF-8 would turn the name into "Rä".
    node->SetMetaDataEncoding(1);
    node->SetProductLabel("\xD8"
                          "40");
    const std::string text = Export();
    EXPECT_NE(text.find("<UserValue title=\"Product Identifier::\" value=\"R\xC3\x83\xC2\xA4\"></UserValue>"),
              std::string::npos)
        << text;
    // The single byte D8 becomes C3 98, the reverse of the conversion in the Latin-1 document
    // test.
    EXPECT_NE(text.find("<UserValue title=\"Product Label::\" value=\"\xC3\x98"
                        "40\"></UserValue>"),
              std::string::npos);
}
} // namespace
