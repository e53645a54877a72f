/*
 * Runs small PLMXML documents through the reader and the builder, then checks the nodes and links
 * in the master structure, the log text and the process status. Build() writes the text to
 * doc.plmxml, parses it and has the builder fill g_MasterAsmStruct, where Node() then finds the
 * results by id. That structure, the log and the status outlive a single build, so a test that
 * builds several documents resets what its next checks depend on. Build() returns 0 when the
 * structure was built and 1 when the document was refused; faults that end the run are caught with
 * EXPECT_ABORT instead.
 */
#include <memory>
#include <string>
#include <vector>

#include "masterdata/OrvMDManager.h"
#include "asm/OrvMetaAttribute.h"
#include "base/log/OrvQuorel.h"
#include "formats/plmxml/OrvPLMXMLAsmBuilder.h"
#include "formats/plmxml/OrvPLMXMLReader.h"
#include "tests/formats/plmxml/PlmxmlTestSupport.h"
#include "tests/support/OrvAsmTestState.h"

namespace
{
// Adds the build step and the lookups to the shared PLMXML fixture. Documents with several rows
// call Build() repeatedly within one test, so nothing here may assume that it runs once.
class OrvPLMXMLAsmBuilderTest : public PlmxmlTest
{
protected:
    // Reads the document and builds the master structure from it.
    int Build(const std::string& text, bool requirePartFiles = false)
    {
        // A new reader for each document keeps the records of an earlier one out of the next
        // build. The builder gets a bare pointer to it, so the reader has to stay alive until
        // builder.Build() has returned.
        mReader = std::make_unique<OrvPLMXMLReader>();
        const std::string path = mDir.Write("doc.plmxml", text);
        // EXPECT rather than ASSERT, because a fatal assertion returns without a value and cannot
        // stand in a function returning int. After a failed parse the test is marked as failed,
        // but the build still goes ahead.
        EXPECT_EQ(mReader->ParseFile(path), 0);
        OrvPLMXMLAsmBuilder builder(mReader.get(), path);
        // Off unless a test asks for it: the documents below name geometry files that are not
        // written to the folder, and with the check on they would be refused for that alone.
        builder.RequirePartFiles(requirePartFiles);
        return builder.Build();
    }
    static AsmNode* Node(const std::string& id) { return g_MasterAsmStruct.FindNodeById(id); }
    // A plain substring search over the whole log: brackets and dots in a message need no
    // escaping, and the start of a message is enough. A message left by an earlier build would
    // match as well, hence the ClearLogs() calls in the loops.
    bool LogHas(const std::string& text) const { return FileLog().find(text) != std::string::npos; }

    std::unique_ptr<OrvPLMXMLReader> mReader;
};

// The bolt is placed twice but is one node: two nodes in all, while the assembly has two child
// links.
TEST_F(OrvPLMXMLAsmBuilderTest, ExampleGivesNodesAndPlacedLinks)
{
    ASSERT_EQ(Build(Example()), 0);
    ASSERT_EQ(g_MasterAsmStruct.GetNumNodes(), 2);
    AsmNode* assembly = Node("ASM-100");
    AsmNode* bolt = Node("BOLT-7");
    // Fatal checks, since the lines below dereference both pointers.
    ASSERT_NE(assembly, nullptr);
    ASSERT_NE(bolt, nullptr);
    EXPECT_EQ(assembly->GetClassId(), ASMNODE_NXPROD);
    EXPECT_EQ(bolt->GetClassId(), ASMNODE_LEAF_NXPART);
    EXPECT_EQ(assembly->GetExternalName(), "asm100.prt");
    EXPECT_EQ(assembly->GetProductLabel(), "Top assembly");
    EXPECT_EQ(assembly->GetProductRevision(), "A");
    EXPECT_EQ(bolt->GetProductLabel(), "Hex bolt M8");
    ASSERT_NE(bolt->GetMetaAttribute("Mass"), nullptr);
    EXPECT_EQ(bolt->GetMetaAttribute("Mass")->GetValueType(), ORV_VALUE_TYPE_REAL);
    ASSERT_EQ(assembly->GetNumChildren(), 2u);
    double rotation[3][3];
    double translation[3];
    double scale = 0;
    // Links count from 0, so this is the second placement, the one with a rotation and an offset.
    AsmLink* second = assembly->GetChildLink(1);
    second->GetTransformation(rotation, translation, scale);
    EXPECT_EQ(second->GetInstanceName(), "bolt_2");
    EXPECT_EQ(second->GetChild(), bolt);
    // The two entries have opposite signs, so a swap of rows and columns shows up here. An
    // identity rotation would pass either way.
    EXPECT_DOUBLE_EQ(rotation[0][1], 1);
    EXPECT_DOUBLE_EQ(rotation[1][0], -1);
    EXPECT_DOUBLE_EQ(translation[0], 200);
    EXPECT_DOUBLE_EQ(translation[1], 50);
    EXPECT_DOUBLE_EQ(scale, 1);
    EXPECT_EQ(assembly->IsVisited(), 0);
    EXPECT_EQ(Status(), 0);
}

TEST_F(OrvPLMXMLAsmBuilderTest, TransposedInputRotation)
{
    // Set before the build, which is when the placement is taken over. Document and link are those
    // of the test above, so the signs must swap: the 1 at [0][1] becomes -1, and the -1 at [1][0]
    // becomes 1.
    SetTestSwitch("TransposePLMXMLRotationInput");
    ASSERT_EQ(Build(Example()), 0);
    double rotation[3][3];
    double translation[3];
    double scale = 0;
    Node("ASM-100")->GetChildLink(1)->GetTransformation(rotation, translation, scale);
    EXPECT_DOUBLE_EQ(rotation[1][0], 1);
    EXPECT_DOUBLE_EQ(rotation[0][1], -1);
}

// How user values map onto the node, key by key.
TEST_F(OrvPLMXMLAsmBuilderTest, UserValuesGiveProductData)
{
    // Component flags are taken where the QLN mode has components.
    OrvMDManager::SetQlnMode(3);
    // Each row's values go into one part named nm with the file x.prt. A title with trailing
    // colons wins over the plain one, so A and then B give B, but an empty value does not displace
    // A. With no identifier the part's name serves as number, and with no label either, as label
    // too. Of Nomenclature N and Product Label L, N becomes the label. TRUE and Yes mark a
    // component, while on does not.
    const struct
    {
        const char* values;
        // Also the id under which the node is looked up after the build.
        const char* partNumber;
        const char* label;
        int component;
    } cases[] = {
        {R"(<UserValue title="Product Identifier" value="A"/><UserValue title="Product Identifier::" value="B"/>)", "B",
         "B", 0},
        {R"(<UserValue title="Product Identifier" value="A"/><UserValue title="Product Identifier::" value=""/>)", "A",
         "A", 0},
        {R"(<UserValue title="Nomenclature" value="N"/><UserValue title="Product Label" value="L"/>)", "nm", "N", 0},
        {R"(<UserValue title="Product Is Component" value="TRUE"/>)", "nm", "nm", 1},
        {R"(<UserValue title="Product Is Component::" value="Yes"/>)", "nm", "nm", 1},
        {R"(<UserValue title="Product Is Component" value="on"/>)", "nm", "nm", 0},
    };
    for (const auto& c : cases)
    {
        // The rows share one global structure, and four of them expect a node named nm. Without
        // the reset, a lookup could find the node of an earlier row.
        OrvAsmTestState::ResetStruct(g_MasterAsmStruct);
        ASSERT_EQ(Build(Document(std::string("<InstanceGraph rootRefs=\"r\"/><Instance id=\"r\" partRef=\"p\"/>"
                                             "<Part id=\"p\" name=\"nm\"><Representation location=\"x.prt\"/>") +
                                 c.values + "</Part>")),
                  0)
            << c.values;
        AsmNode* node = Node(c.partNumber);
        ASSERT_NE(node, nullptr) << c.values;
        EXPECT_EQ(node->GetProductLabel(), c.label) << c.values;
        EXPECT_EQ(node->IsComponent(), c.component) << c.values;
    }
}

// Meta attributes: typed values are checked, the written title's colons
// and category are no part of the name, physical properties stay physical.
TEST_F(OrvPLMXMLAsmBuilderTest, MetaAttributesFromUserValues)
{
    // The title with Weight is taken apart into the prefix USERPROP::, the name Weight and the
    // category Phys; its closing colons are dropped. The value abc is no real number, so Bad gives
    // no attribute and a log line, yet the build still returns 0.
    ASSERT_EQ(Build(Document(R"(<InstanceGraph rootRefs="r"/><Instance id="r" partRef="p"/>
<Part id="p" name="P" type="part"><Representation location="x.prt"/>
<UserValue title="USERPROP::Mass" value="12.5" type="real"/>
<UserValue title="USERPROP::Bad" value="abc" type="real"/>
<UserValue title="USERPROP::Weight::USERCATEGORY::Phys::" value="3"/>
<UserValue title="PHYSPROP::Volume::" value="7" type="int"/>
<UserValue title="ORV_NODETYPE::" value="GEO-PRT"/>
</Part>)")),
              0);
    AsmNode* node = Node("P");
    ASSERT_NE(node, nullptr);
    EXPECT_NE(node->GetMetaAttribute("Mass"), nullptr);
    EXPECT_EQ(node->GetMetaAttribute("Bad"), nullptr);
    ASSERT_NE(node->GetMetaAttribute("Weight"), nullptr);
    EXPECT_EQ(node->GetMetaAttribute("Weight")->GetCategory(), "Phys");
    EXPECT_EQ(node->GetMetaAttribute("Weight")->GetTitlePrefix(), "USERPROP::");
    // Physical properties have a lookup of their own, under the bare name without PHYSPROP:: and
    // colons.
    ASSERT_NE(node->GetPhysMetaAttribute("Volume"), nullptr);
    // This title sets the node's type, given here without its trailing colons in the title.
    EXPECT_EQ(node->GetPLMXMLNodeType(), "GEO-PRT");
    EXPECT_TRUE(LogHas("Invalid double string value >abc<"));
}

// A document the program cannot use safely is refused before any node is
// made: ids given twice, file names that are no plain names, placements
// that are no numbers.
TEST_F(OrvPLMXMLAsmBuilderTest, RefusedDocumentsMakeNoNodes)
{
    // Each row supplies the part p that the root instance r places. Names with a folder, a
    // backslash, a control character or a blank at either end are refused. A transform needs 16
    // finite numbers: "1 0" has too few, and nan, inf and the word one do not count. Instance t is
    // not reached from the root, so placements are checked across the document and not just along
    // the built tree.
    const struct
    {
        const char* parts;
        // The log line from just after "PLMXML error: ", as far as the row cares. Control
        // characters are expected as character references, so a line break in a file name does not
        // break the log line; a backslash is logged as it is.
        const char* message;
    } cases[] = {
        {R"(<Part id="p" name="a.prt"/><Part id="p" name="b.prt"/>)", "Part with id [p] given twice!"},
        {R"(<Part id="p"><Representation location="../x.prt"/></Part>)", "File name >../x.prt< of part with id [p]"},
        {R"(<Part id="p"><UserValue title="Product File Name" value="/etc/x.prt"/></Part>)",
         "File name >/etc/x.prt< of part"},
        {R"(<Part id="p" name="a.prt"><UserValue title="Product File Name New" value="sub\x.prt"/></Part>)",
         "File name >sub\\x.prt< of part"},
        {R"(<Part id="p"><Representation location="x.prt&#10;"/></Part>)", "File name >x.prt&#10;< of part"},
        {R"(<Part id="p"><Representation location="x&#9;y.prt"/></Part>)", "File name >x&#9;y.prt< of part"},
        {R"(<Part id="p"><Representation location="x&#13;.prt"/></Part>)", "File name >x&#13;.prt< of part"},
        {R"(<Part id="p"><Representation location="x.prt "/></Part>)", "File name >x.prt < of part"},
        {R"(<Part id="p"><Representation location=" x.prt"/></Part>)", "File name > x.prt< of part"},
        {R"(<Part id="p" name="a.prt"/><Instance id="t" partRef="p"><Transform>1 0</Transform></Instance>)",
         "Transform >1 0< of instance with id [t] in >"},
        {R"(<Part id="p" name="a.prt"/><Instance id="t" partRef="p">
<Transform>1 0 0 0 0 1 0 0 0 0 1 0 nan inf 0 1</Transform></Instance>)",
         "Transform >1 0 0 0 0 1 0 0 0 0 1 0 nan inf 0 1< of instance with id [t] in >"},
        {R"(<Part id="p" name="a.prt"/><Instance id="t" partRef="p">
<Transform>1 0 0 0 0 1 0 0 0 0 1 0 one 0 0 1</Transform></Instance>)",
         "Transform >1 0 0 0 0 1 0 0 0 0 1 0 one 0 0 1< of instance with id [t]"},
    };
    for (const auto& c : cases)
    {
        // Log and status keep what the previous row left. Without both resets, an old message or
        // an old 11 could satisfy the checks of a row that was not refused.
        ClearLogs();
        OrvProcessStatus::GetInstance()->Reset();
        EXPECT_EQ(
            Build(Document(std::string("<InstanceGraph rootRefs=\"r\"/><Instance id=\"r\" partRef=\"p\"/>") + c.parts)),
            1)
            << c.parts;
        // This also explains why the loop does not reset the structure: a refused document adds no
        // node, so each row starts from an empty one.
        EXPECT_EQ(g_MasterAsmStruct.GetNumNodes(), 0) << c.parts;
        EXPECT_TRUE(LogHas(std::string("PLMXML error: ") + c.message)) << c.parts;
        EXPECT_EQ(Status(), 11);
    }
}

TEST_F(OrvPLMXMLAsmBuilderTest, NoRootInstance)
{
    // Instance r is sound and no part refers to it, but the builder does not pick it as root by
    // itself. The root has to be named by the rootRefs of an InstanceGraph.
    EXPECT_EQ(Build(Document(R"(<Part id="p" name="a.prt"/><Instance id="r" partRef="p"/>)")), 1);
    EXPECT_TRUE(LogHas("No root instance found in document!"));
}

// A dangling reference stops the rest of its part and of the parts above it.
TEST_F(OrvPLMXMLAsmBuilderTest, BrokenReferencesAreReported)
{
    // The references of top are worked through in order: i1 gets its link, the lookup of missing
    // fails, and i2 is not tried any more. That leaves one child, although i2 itself is fine.
    const std::string graph = R"(<InstanceGraph rootRefs="r"/><Instance id="r" partRef="top"/>
<Part id="top" name="top.prt" instanceRefs="i1 missing i2"/>
<Instance id="i1" partRef="leaf"/><Instance id="i2" partRef="leaf"/>
<Part id="leaf" name="leaf.prt" type="part"/>)";
    // The return value is 0 in spite of the logged error, so a caller cannot tell from it that the
    // structure is incomplete.
    EXPECT_EQ(Build(Document(graph)), 0);
    EXPECT_EQ(Node("top.prt")->GetNumChildren(), 1u);
    EXPECT_TRUE(LogHas("PLMXML error: Instance with id [missing] not found!"));
}

// A part placed inside itself ends the run: building on without the link
// that closes the cycle would remove its component from the part.
TEST_F(OrvPLMXMLAsmBuilderTest, CycleEndsTheRun)
{
    // The path runs from a through i1 to b and through i2 back to a. The message therefore names
    // i2, the instance that closes the circle, and a, the part being entered again.
    EXPECT_ABORT(Build(Document(R"(<InstanceGraph rootRefs="r"/><Instance id="r" partRef="a"/>
<Part id="a" name="a.prt" instanceRefs="i1"/><Instance id="i1" partRef="b"/>
<Part id="b" name="b.prt" instanceRefs="i2"/><Instance id="i2" partRef="a"/>)")),
                 "doc.plmxml< holds a cyclic structure, instance with id [i2] places part [a] inside itself, no "
                 "part is changed");
    // These checks read what the aborted build left in this same process, so EXPECT_ABORT has to
    // return here with the error code and the structure still in place.
    EXPECT_EQ(OrvQuorel::GetErrorCode(), 300);
    // The build is cut off in the middle of its walk. Even then, no node that exists by now may
    // keep its visit mark.
    for (int i = 0; i < g_MasterAsmStruct.GetNumNodes(); ++i)
        EXPECT_EQ(g_MasterAsmStruct.GetNode(i)->IsVisited(), 0);
}

// Where the parts are to be updated, the file of a geometry part or a JT
// must be there under its exact name; an assembly without a file is made
// later.
TEST_F(OrvPLMXMLAsmBuilderTest, MissingPartFilesAreRefusedWhereRequired)
{
    // An empty file will do, since the check asks whether the file is there and not what it holds.
    // This is the one part file written, and the other names in the document are measured against
    // it.
    mDir.Write("bolt.prt", "");
    const std::string document = Document(R"(<InstanceGraph rootRefs="r"/><Instance id="r" partRef="top"/>
<Part id="top" name="new.prt" type="assembly" instanceRefs="i1 i2 i3 i4"/>
<Instance id="i1" partRef="b"/><Instance id="i2" partRef="c"/><Instance id="i3" partRef="d"/>
<Instance id="i4" partRef="j"/><Part id="j" name="bolt.jt"/>
<Part id="b" name="bolt.prt" type="part"/><Part id="c" name="BOLT.prt" type="part"/>
<Part id="d" name="nut.prt" type="part"><UserValue title="Product File Name New" value="bolt.prt"/></Part>)");
    // Must be the same path that Build() writes to. The part files are expected beside the
    // document, as the paths in the messages show.
    SetOption("InFile", mDir.Path() + "/doc.plmxml");
    EXPECT_EQ(Build(document, true), 1);
    EXPECT_EQ(g_MasterAsmStruct.GetNumNodes(), 0);
    // All three faults are reported in one run. BOLT.prt differs from the existing file in case
    // alone and still counts as missing. Part d is judged by its present name nut.prt, even though
    // its new name bolt.prt does exist.
    EXPECT_TRUE(LogHas("PLMXML error: File >" + mDir.Path() + "/BOLT.prt< of part with id [c] cannot be found!"));
    EXPECT_TRUE(LogHas("PLMXML error: File >" + mDir.Path() + "/nut.prt< of part with id [d] cannot be found!"));
    EXPECT_TRUE(LogHas("PLMXML error: File >" + mDir.Path() + "/bolt.jt< of part with id [j] cannot be found!"));
    // The search is case sensitive, so the line about BOLT.prt does not match. Part b has its
    // file, and new.prt belongs to an assembly, so neither may be reported.
    EXPECT_FALSE(LogHas("bolt.prt< of part"));
    EXPECT_FALSE(LogHas("new.prt< of part"));

    ClearLogs();
    EXPECT_EQ(Build(document), 0);
    // With the check off, the same document gives top and its four parts. That bolt.prt and
    // BOLT.prt make two nodes shows that ids, too, differ by case.
    EXPECT_EQ(g_MasterAsmStruct.GetNumNodes(), 5);
}

// A part's references resolve wherever its instances stand in the document,
// and an instance id given twice resolves to its first record even where the
// later one follows the part.
TEST_F(OrvPLMXMLAsmBuilderTest, InstanceReferencesResolveInAnyOrder)
{
    // In both documents i2 stands before the part and i1 after it. The second document adds
    // another i2 behind the part, placing c; the first record, placing a, must still win.
    const char* const documents[] = {
        R"(<Instance id="i2" partRef="a"/><Part id="top" name="top.prt" instanceRefs="i1 i2"/>
<Instance id="i1" partRef="b"/>)",
        R"(<Instance id="i2" partRef="a"/><Part id="top" name="top.prt" instanceRefs="i1 i2"/>
<Instance id="i1" partRef="b"/><Instance id="i2" partRef="c"/>)",
    };
    for (const char* document : documents)
    {
        // Both rounds use the same part names, so the links of the first would otherwise still be
        // there in the second.
        OrvAsmTestState::ResetStruct(g_MasterAsmStruct);
        ASSERT_EQ(Build(Document(std::string(R"(<InstanceGraph rootRefs="r"/><Instance id="r" partRef="top"/>)") +
                                 document + R"(<Part id="a" name="a.prt" type="part"/>
<Part id="b" name="b.prt" type="part"/><Part id="c" name="c.prt" type="part"/>)")),
                  0)
            << document;
        AsmNode* top = Node("top.prt");
        ASSERT_EQ(top->GetNumChildren(), 2u) << document;
        // The children follow the order of instanceRefs, not that of the document: i1 with b comes
        // first, although i2 is written earlier.
        EXPECT_EQ(top->GetChildLink(0)->GetChild(), Node("b.prt")) << document;
        EXPECT_EQ(top->GetChildLink(1)->GetChild(), Node("a.prt")) << document;
    }
}

TEST_F(OrvPLMXMLAsmBuilderTest, SharedPartIsLinkedOnceBelow)
{
    // Two roots place top, and top places sub twice, so a plain walk meets both parts more than
    // once. Their links must be made on one visit alone: top keeps 2 children rather than 4, and
    // sub keeps 1.
    ASSERT_EQ(Build(Document(R"(<InstanceGraph rootRefs="r1 r2"/>
<Instance id="r1" partRef="top"/><Instance id="r2" partRef="top"/>
<Part id="top" name="top.prt" instanceRefs="i1 i2"/>
<Instance id="i1" partRef="sub"/><Instance id="i2" partRef="sub"/>
<Part id="sub" name="sub.prt" instanceRefs="i3"/><Instance id="i3" partRef="leaf"/>
<Part id="leaf" name="leaf.jt"/>)")),
              0);
    EXPECT_EQ(Node("top.prt")->GetNumChildren(), 2u);
    EXPECT_EQ(Node("sub.prt")->GetNumChildren(), 1u);
    // This part has no type attribute; its name with the suffix .jt is what marks it as a JT.
    EXPECT_EQ(Node("leaf.jt")->GetClassId(), ASMNODE_LEAF_NX_JT);
}

// A server-written part takes its number and revision from its product
// revision and its file from the instances placing it that name one; an
// occurrence name replaces the instance's name.
TEST_F(OrvPLMXMLAsmBuilderTest, ServerWrittenPartsNameTheirFilesThroughInstances)
{
    // Makes a document in which instances i1 and i2 both place part id2; the arguments are the
    // file names these two give, and an empty one stands for no name. References carry a leading #
    // that the ids themselves lack.
    const auto document = [](const std::string& firstFile, const std::string& leafFile)
    {
        return Document(R"(<ProductRevision id="id21"><UserValue title="current_id" value="A100"/>
<UserValue title="current_revision_id" value="B"/></ProductRevision>
<ProductRevision id="id22"><UserValue title="current_id" value="C200"/>
<UserValue title="current_revision_id" value="1"/></ProductRevision>
<InstanceGraph rootRefs="r"/>
<ProductInstance id="r" partRef="#id1"><UserValue title="catiaFileName" value="top.prt"/></ProductInstance>
<ProductRevisionView id="id1" name="Top" revisionRef="#id21" instanceRefs="#i1 #i2"/>
<ProductInstance id="i1" partRef="#id2"><UserValue title="catiaFileName" value=")" +
                            firstFile + R"("/>
<Description>d1</Description></ProductInstance>
<ProductInstance id="i2" partRef="#id2"><UserValue title="catiaFileName" value=")" +
                            leafFile + R"("/>
<UserValue title="catiaOccurrenceName" value="occ2"/><Description>d2</Description></ProductInstance>
<ProductRevisionView id="id2" name="Leaf" revisionRef="#id22"><UserValue title="USERPROP::Mass" value="1"/>
</ProductRevisionView>)",
                        " author=\"Teamcenter 13\"");
    };
    ASSERT_EQ(Build(document("leaf.prt", "leaf.prt")), 0);
    ASSERT_EQ(g_MasterAsmStruct.GetNumNodes(), 2);
    // Number and revision are joined with a hyphen to form the node's id: A100 and B give A100-B.
    // The view's own name, Top, is not used for it.
    AsmNode* top = Node("A100-B");
    AsmNode* leaf = Node("C200-1");
    ASSERT_NE(top, nullptr);
    ASSERT_NE(leaf, nullptr);
    EXPECT_EQ(top->GetClassId(), ASMNODE_NXPROD);
    EXPECT_EQ(top->GetExternalName(), "top.prt");
    EXPECT_EQ(top->GetProductRevision(), "B");
    EXPECT_EQ(leaf->GetClassId(), ASMNODE_LEAF_NXPART);
    EXPECT_EQ(leaf->GetExternalName(), "leaf.prt");
    EXPECT_EQ(leaf->GetExternalNameNew(), "leaf.prt");
    // The view does carry a USERPROP::Mass value, but in a server-written part it gives no
    // attribute, unlike in the test on meta attributes above.
    EXPECT_EQ(leaf->GetMetaAttribute("Mass"), nullptr);
    ASSERT_EQ(top->GetNumChildren(), 2u);
    // The first instance has no occurrence name and falls back on its description d1. The second
    // has both, and occ2 wins over d2.
    EXPECT_EQ(top->GetChildLink(0)->GetInstanceName(), "d1");
    EXPECT_EQ(top->GetChildLink(1)->GetInstanceName(), "occ2");
    EXPECT_EQ(top->GetChildLink(1)->GetExtInstanceName(), "occ2");

    // Names from the document are checked as any other; an instance without
    // a file name leaves the part the one another instance gives.
    OrvAsmTestState::ResetStruct(g_MasterAsmStruct);
    EXPECT_EQ(Build(document("", "../leaf.prt")), 1);
    EXPECT_TRUE(LogHas("PLMXML error: File name >../leaf.prt< of part with id [id2] is no plain file name!"));
    EXPECT_EQ(g_MasterAsmStruct.GetNumNodes(), 0);
    OrvAsmTestState::ResetStruct(g_MasterAsmStruct);
    // The opposite order to the build before: now the first instance has the file name and the
    // second leaves it empty.
    ASSERT_EQ(Build(document("first.prt", "")), 0);
    EXPECT_EQ(Node("C200-1")->GetExternalName(), "first.prt");
}

// A server-written part without its number or its file, or whose instances
// name two files, is refused before any node is made, each fault named with
// the element that has it.
TEST_F(OrvPLMXMLAsmBuilderTest, ServerWrittenPartsWithoutNumberOrOneFileAreRefused)
{
    const auto value = [](const std::string& title, const std::string& text)
    { return "<UserValue title=\"" + title + "\" value=\"" + text + "\"/>"; };
    const std::string id = value("current_id", "C200");
    const std::string revision = value("current_revision_id", "1");
    const std::string noId = "ProductRevision with id [id22] of part with id [id2] gives no current_id!";
    const std::string noRevision = "ProductRevision with id [id22] of part with id [id2] gives no current_revision_id!";
    const std::string noFile = "No instance of part with id [id2] gives a catiaFileName!";
    // Each row fills one document in which instances i1 and i2 place part id2. An empty value
    // counts as a missing one, so the first and fourth rows expect the same two messages. A file
    // name from one instance is enough, but two different ones contradict each other.
    const struct
    {
        std::string values;
        // The document holds the revisions id21 and id22, so the row with #id23 points at nothing.
        std::string revisionRef;
        std::string leafFile;
        std::string otherFile;
        // All of them must appear after one build: the checks go on past the first fault, up to
        // three in the row that lacks number, revision and file.
        std::vector<std::string> messages;
    } cases[] = {
        {value("current_id", "") + value("current_revision_id", ""), "#id22", "leaf.prt", "", {noId, noRevision}},
        {id + value("current_revision_id", ""), "#id22", "leaf.prt", "leaf.prt", {noRevision}},
        {value("current_id", "") + revision, "#id22", "leaf.prt", "", {noId}},
        {"", "#id22", "leaf.prt", "", {noId, noRevision}},
        {id + revision, "#id23", "leaf.prt", "", {"ProductRevision with id [id23] of part with id [id2] not found!"}},
        {id + revision, "#id22", "", "", {noFile}},
        {"", "#id22", "", "", {noId, noRevision, noFile}},
        {id + revision,
         "#id22",
         "bolt7.prt",
         "bolt8.prt",
         {"Instances of part with id [id2] give different catiaFileNames >bolt7.prt< and >bolt8.prt<!"}},
    };
    for (const auto& c : cases)
    {
        const std::string document = Document(R"(<ProductRevision id="id21"><UserValue title="current_id" value="A100"/>
<UserValue title="current_revision_id" value="B"/></ProductRevision>
<ProductRevision id="id22">)" + c.values + R"(</ProductRevision>
<InstanceGraph rootRefs="r"/>
<ProductInstance id="r" partRef="#id1"><UserValue title="catiaFileName" value="top.prt"/></ProductInstance>
<ProductRevisionView id="id1" name="Top" revisionRef="#id21" instanceRefs="#i1 #i2"/>
<ProductInstance id="i1" partRef="#id2">)" + value("catiaFileName", c.leafFile) +
                                                  R"(</ProductInstance>
<ProductInstance id="i2" partRef="#id2">)" + value("catiaFileName", c.otherFile) +
                                                  R"(</ProductInstance>
<ProductRevisionView id="id2" name="Leaf" revisionRef=")" +
                                                  c.revisionRef + R"("/>)",
                                              " author=\"Teamcenter 13\"");
        // Structure, status and log are all checked below, so each of them starts afresh for every
        // row.
        OrvAsmTestState::ResetStruct(g_MasterAsmStruct);
        OrvProcessStatus::GetInstance()->Reset();
        ClearLogs();
        EXPECT_EQ(Build(document), 1) << document;
        EXPECT_EQ(g_MasterAsmStruct.GetNumNodes(), 0) << document;
        for (const std::string& message : c.messages)
            EXPECT_TRUE(LogHas("PLMXML error: " + message)) << message;
        // This text belongs to the abort for a node that could not be made, as in the last test.
        // Its absence shows that the refusal came earlier.
        EXPECT_FALSE(LogHas("pNode == NULL")) << document;
        // Part id1 is complete in each row, so no message may blame it.
        EXPECT_FALSE(LogHas("part with id [id1]")) << document;
        EXPECT_EQ(Status(), 11);
    }
}

// A server-written document that names a part's number or file twice with
// two texts, or gives an instance id twice, is refused before any node is
// made, naming both; the same text given twice is no contradiction.
TEST_F(OrvPLMXMLAsmBuilderTest, ServerWrittenDocumentNamingOneThingTwiceIsRefused)
{
    const auto value = [](const std::string& title, const std::string& text)
    { return "<UserValue title=\"" + title + "\" value=\"" + text + "\"/>"; };
    const auto file = [&value](const std::string& name) { return value("catiaFileName", name); };
    // Adds the revision A to whatever values it is given, so the number BOLT-7 appears as BOLT-7-A
    // in the messages.
    const auto revision = [&value](const std::string& id, const std::string& values) {
        return "<ProductRevision id=\"" + id + "\">" + values + value("current_revision_id", "A") +
               "</ProductRevision>\n";
    };
    const auto number = [&value](const std::string& text) { return value("current_id", text); };
    const auto instance = [](const std::string& id, const std::string& part, const std::string& values)
    { return "<ProductInstance id=\"" + id + "\" partRef=\"#" + part + "\">" + values + "</ProductInstance>\n"; };
    const auto view = [](const std::string& id, const std::string& revisionId)
    { return "<ProductRevisionView id=\"" + id + "\" name=\"Bolt\" revisionRef=\"#" + revisionId + "\"/>\n"; };
    // The shared start of each row: the top part refers to i1 and i2, so a row has to supply both
    // instances and the views they place.
    const std::string top =
        revision("id21", number("ASM-100")) + "<InstanceGraph rootRefs=\"r\"/>\n" +
        instance("r", "id1", file("top.prt")) +
        "<ProductRevisionView id=\"id1\" name=\"Top\" revisionRef=\"#id21\" instanceRefs=\"#i1 #i2\"/>\n";
    const std::string bolts = revision("id22", number("BOLT-7")) + revision("id23", number("BOLT-8"));
    const std::string views = view("id2", "id22") + view("id3", "id23");
    // Repeats are judged by what they say. One instance giving bolt7.prt twice is accepted, while
    // giving bolt7.prt and bolt8.prt is refused. Two parts with different numbers may not share a
    // file. A repeated instance or revision id is refused, for an instance even when both records
    // agree.
    const struct
    {
        std::string body;
        std::string message; // empty: the document is read
    } cases[] = {
        {top + bolts + instance("i1", "id2", file("bolt7.prt") + file("bolt8.prt")) +
             instance("i2", "id3", file("bolt8.prt")) + views,
         "Instance with id [i1] gives catiaFileName twice, >bolt7.prt< and >bolt8.prt<!"},
        {top + bolts + instance("i1", "id2", file("bolt7.prt")) + instance("i2", "id3", file("bolt7.prt")) + views,
         "Parts with id [id2] (BOLT-7-A) and [id3] (BOLT-8-A) give one catiaFileName >bolt7.prt<!"},
        {top + bolts + revision("id22", number("BOLT-9")) + instance("i1", "id2", file("bolt7.prt")) +
             instance("i2", "id3", file("bolt8.prt")) + views,
         "ProductRevision with id [id22] given twice!"},
        {top + revision("id22", number("BOLT-7") + number("BOLT-9")) + revision("id23", number("BOLT-8")) +
             instance("i1", "id2", file("bolt7.prt")) + instance("i2", "id3", file("bolt8.prt")) + views,
         "ProductRevision with id [id22] gives current_id twice, >BOLT-7< and >BOLT-9<!"},
        // A second root record of the root's id, for another part and file.
        {top + bolts + instance("i1", "id2", file("bolt7.prt")) + instance("i2", "id2", file("bolt7.prt")) +
             instance("r", "id3", file("bolt8.prt")) + views,
         "Instance with id [r] given twice, placing part with id [id1] as >top.prt< and part with id [id3] as "
         ">bolt8.prt<!"},
        // The same part and file: which record's placement counts is still open.
        {top + bolts + instance("i1", "id2", file("bolt7.prt")) + instance("i2", "id3", file("bolt8.prt")) +
             instance("i1", "id2", file("bolt7.prt")) + views,
         "Instance with id [i1] given twice!"},
        {top + bolts + instance("i1", "id2", file("bolt7.prt") + file("bolt7.prt")) +
             instance("i2", "id3", file("bolt8.prt")) + views,
         ""},
        // Two views of one revision name one product: one file for both agrees.
        {top + bolts + instance("i1", "id2", file("bolt7.prt")) + instance("i2", "id3", file("bolt7.prt")) +
             view("id2", "id22") + view("id3", "id22"),
         ""},
    };
    for (const auto& c : cases)
    {
        const std::string document = Document(c.body, " author=\"Teamcenter 13\"");
        OrvAsmTestState::ResetStruct(g_MasterAsmStruct);
        OrvProcessStatus::GetInstance()->Reset();
        ClearLogs();
        // An accepted document must log no PLMXML error at all; the checks for a refusal are then
        // skipped.
        if (c.message.empty())
        {
            EXPECT_EQ(Build(document), 0) << document;
            EXPECT_FALSE(LogHas("PLMXML error")) << FileLog();
            continue;
        }
        EXPECT_EQ(Build(document), 1) << document;
        EXPECT_EQ(g_MasterAsmStruct.GetNumNodes(), 0) << document;
        EXPECT_TRUE(LogHas("PLMXML error: " + c.message)) << FileLog();
        EXPECT_EQ(Status(), 11);
    }
}

TEST_F(OrvPLMXMLAsmBuilderTest, UnknownSuffixEndsTheRun)
{
    // Suffixes are compared by case: .prt is known, .PRT is not. The name is a plain file name and
    // passes that check, so the fault shows when the node is to be made, and it ends the run
    // instead of returning 1.
    EXPECT_ABORT(Build(Document(R"(<InstanceGraph rootRefs="r"/><Instance id="r" partRef="p"/>
<Part id="p"><Representation location="bracket.PRT"/></Part>)")),
                 "pNode == NULL, filename = >bracket.PRT<");
}
} // namespace
