/*
 * Runs the import on small documents and checks the assembly it leaves in g_MasterAsmStruct:
 * nodes, links, placements, names, markers and properties. A test either parses a text and then
 * calls CreateAsmStruct or a single reading step itself, or hands the pieces to Build and looks at
 * the result. Options and files in the working folder shape the outcome, so they are put in place
 * before the step that depends on them. Where one test goes through several documents, SetUp
 * starts the structure and the log afresh for each.
 */
#include <charconv>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "asm/AsmLink.h"
#include "asm/OrvMetaAttribute.h"
#include "tests/formats/xpdm/XpdmTestSupport.h"
#include "tests/support/OrvAsmTestState.h"

namespace
{
// The sample of a small complete document: an assembly with a 3D part placed
// twice and a standard product whose geometry comes through a Rep3DInst.
const char* const kSample = R"(<?xml version="1.0" encoding="UTF-8"?>
<XPDMXML>
  <ProductStructure rootRefs="p1">
    <Product id="p1"><ID>ASSY-100</ID><Property name="Nomenclature"><Value>Main assembly</Value></Property></Product>
    <Product id="p2" productType="3DPart"><ID>PART-200</ID><Material>Steel</Material></Product>
    <Product id="p3"><ID>BOLT-300</ID></Product>
    <ProductInst id="i1"><Owned>p1</Owned><Instancing>p2</Instancing><ID>I1</ID>
      <RelativeTransformation3D><Rotation3D>1 0 0 0 1 0 0 0 1</Rotation3D><Translation3D>0.1 0.2 0.3</Translation3D></RelativeTransformation3D>
    </ProductInst>
    <ProductInst id="i2"><Owned>p1</Owned><Instancing>p2</Instancing><ID>I2</ID>
      <RelativeTransformation3D><Rotation3D>0 1 0 -1 0 0 0 0 1</Rotation3D><Translation3D>0,5 0 0</Translation3D></RelativeTransformation3D>
      <Property name="TCI_SKIP_INSTNAME_UPDATE"/>
    </ProductInst>
    <ProductInst id="i3"><Owned>p1</Owned><Instancing>p3</Instancing><ID>I3</ID>
      <RelativeTransformation3D><Rotation3D>1 0 0 0 1 0 0 0 1</Rotation3D><Translation3D>0 0 0.05</Translation3D></RelativeTransformation3D>
    </ProductInst>
    <Rep3DAggr id="ra2"><ID>REP-200</ID><FileRef>f1</FileRef><Owned>p2</Owned></Rep3DAggr>
    <Rep3DInst id="ri3"><Owned>p3</Owned><Instancing>r3</Instancing><ID>RI3</ID></Rep3DInst>
    <Rep3D id="r3"><ID>REP-300</ID><FileRef>f2</FileRef></Rep3D>
  </ProductStructure>
  <File id="f1"><Name>wheel.CATPart</Name></File>
  <File id="f2"><Name>bolt.CATPart</Name></File>
</XPDMXML>
)";

// Looks through the father's links and returns the first one of that external instance name. A
// null father gives null, so the result of Node can be passed in unchecked; callers test the
// returned link before they use it.
AsmLink* ChildLink(AsmNode* father, const std::string& name)
{
    for (uint64_t i = 0; father != nullptr && i < father->GetNumChildren(); ++i)
        if (father->GetChildLink(i)->GetExtInstanceName() == name)
            return father->GetChildLink(i);
    return nullptr;
}

// Takes the rotation as nine numbers row by row: index 5 is compared with r[1][2]. Translations
// are in millimetres, while the documents give metres. A null link ends just this helper, as
// ASSERT returns from the function it stands in, and the calling test goes on.
void ExpectPlacement(AsmLink* link, const std::vector<double>& rotation, const std::vector<double>& translation)
{
    ASSERT_NE(link, nullptr);
    double r[3][3];
    double t[3];
    double scale = 0;
    link->GetTransformation(r, t, scale);
    for (int i = 0; i < 9; ++i)
        EXPECT_NEAR(r[i / 3][i % 3], rotation[i], 1e-12) << i;
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(t[i], translation[i], 1e-9) << i;
    EXPECT_EQ(scale, 1.0);
}
} // namespace

using XPDMImportTest = XpdmTest;

// Follows one document through the whole build: a root assembly, a 3D part used twice and a
// standard product whose geometry is found through a Rep3DInst and its Rep3D.
TEST_F(XPDMImportTest, SampleBuildsProductsPartsInstancesAndDirectLinks)
{
    Parse(kSample);
    mImport->CreateAsmStruct();

    AsmNode* assembly = Node("p1");
    ASSERT_NE(assembly, nullptr);
    EXPECT_EQ(assembly->GetExternalName(), "ASSY-100.CATProduct");
    EXPECT_EQ(assembly->GetProductIdentifier(), "ASSY-100");
    EXPECT_TRUE(NodeMarked("p1", "<standard>"));
    // A 3D part keeps the product's id on its geometry node.
    ASSERT_NE(Node("p2"), nullptr);
    EXPECT_EQ(Node("p2")->GetExternalName(), "wheel.CATPart");
    EXPECT_TRUE(NodeMarked("p2", "<3DPart>"));
    EXPECT_FALSE(NodeMarked("p2", "ASM_NODE_XPDM_GEO_NODE_FOR_NON_3DPART"));
    // A standard product gets a CATProduct node and a geometry node of its own.
    EXPECT_EQ(Node("p3")->GetExternalName(), "BOLT-300.CATProduct");
    AsmNode* bolt = Node("p3___bolt.CATPart");
    ASSERT_NE(bolt, nullptr);
    // This marker tells the extra geometry node of a standard product from the node of a true 3D
    // part, which was checked above not to have it.
    EXPECT_TRUE(NodeMarked("p3___bolt.CATPart", "ASM_NODE_XPDM_GEO_NODE_FOR_NON_3DPART"));
    // The geometry node carries the identifier of the Rep3D, while the initial identifier still
    // names the product it belongs to.
    EXPECT_EQ(bolt->GetProductIdentifier(), "REP-300");
    EXPECT_EQ(bolt->GetInitialProductIdentifier(), "BOLT-300");
    // The four nodes are p1, p2, p3 and the bolt geometry. The second instance of p2 adds a link
    // but no node.
    EXPECT_EQ(g_MasterAsmStruct.GetNumNodes(), 4);

    ExpectPlacement(ChildLink(assembly, "I1"), {1, 0, 0, 0, 1, 0, 0, 0, 1}, {100, 200, 300});
    // The document writes this length with a decimal comma: 0,5 metres become 500 millimetres. The
    // nine rotation numbers are expected in the order in which the document lists them.
    ExpectPlacement(ChildLink(assembly, "I2"), {0, 1, 0, -1, 0, 0, 0, 0, 1}, {500, 0, 0});
    ExpectPlacement(ChildLink(assembly, "I3"), {1, 0, 0, 0, 1, 0, 0, 0, 1}, {0, 0, 50});
    // The skip property in the sample has no Value child, so its presence alone sets the marker.
    EXPECT_EQ(ChildLink(assembly, "I2")->HasMarker("ASM_LINK_SKIP_INSTNAME_UPDATE"), 1);
    EXPECT_EQ(ChildLink(assembly, "I1")->HasMarker("ASM_LINK_SKIP_INSTNAME_UPDATE"), 0);
    EXPECT_EQ(ChildLink(assembly, "I1")->GetInstanceName(), "I1");

    // The link between the product node and its geometry node takes its name from the ID of the
    // Rep3DInst, not from a ProductInst.
    AsmLink* direct = ChildLink(Node("p3"), "RI3");
    ASSERT_NE(direct, nullptr);
    EXPECT_EQ(direct->GetChild(), bolt);
    EXPECT_EQ(direct->HasMarker("ASM_LINK_IGNORE_CONTENTS"), 1);
    // Instance i2 reaches p2 a second time and must find it already processed.
    EXPECT_NE(Log().find("Already processed <Product> >p2< >PART-200<"), std::string::npos);
    EXPECT_NE(Log().find("XPDM-processing <Product> >p1<       >ASSY-100<"), std::string::npos);
    EXPECT_NE(Log().find("Creating a 'direct' Rep3DInst link between >BOLT-300.CATProduct<  (id = p3) and "
                         ">bolt.CATPart< (id = p3___bolt.CATPart)"),
              std::string::npos);
    EXPECT_EQ(Log().find("root nodes (rootRefs)"), std::string::npos);
}

// Calls the two lookup steps directly, without CreateAsmStruct. The product type that a full run
// would have determined by then has to be set by hand before each of them.
TEST_F(XPDMImportTest, RepresentationsAreFoundByTheirOwnersId)
{
    Parse(kSample);
    int ignored = 0;
    // Type 1 is used for the 3D part and type 0 further down for the standard product.
    mImport->SetProductType(1);
    const std::vector<AsmNode*> aggregates = mImport->ReadRep3DAggr("p2", "PART-200", ignored);
    ASSERT_EQ(aggregates.size(), 1u);
    EXPECT_EQ(aggregates[0]->GetExternalName(), "wheel.CATPart");
    EXPECT_EQ(ignored, 0);
    // An owner without an aggregate gives an empty vector and a log entry, and the run goes on.
    EXPECT_TRUE(mImport->ReadRep3DAggr("p9", "X", ignored).empty());
    EXPECT_NE(Log().find("Did not find a <Rep3DAggr> with <Owned> = p9"), std::string::npos);
    // A standard product's geometry gets the composed id and the
    // representation's identifier.
    mImport->SetProductType(0);
    AsmNode* bolt = mImport->ReadRep3DInst("p3", "BOLT-300");
    ASSERT_NE(bolt, nullptr);
    EXPECT_EQ(bolt->GetId(), "p3___bolt.CATPart");
    EXPECT_EQ(bolt->GetProductIdentifier(), "REP-300");
    // ReadRep3DInst reports the same situation with a null pointer, as p1 has no representation
    // instance of its own.
    EXPECT_EQ(mImport->ReadRep3DInst("p1", "ASSY-100"), nullptr);
    EXPECT_NE(Log().find("Did not find a <Rep3DInst> with <Owned> = p1"), std::string::npos);
}

// A representation without <Owned> is warned of, with its dump, at every
// lookup of its kind, where a walk of the list in document order reaches it.
TEST_F(XPDMImportTest, RepresentationWithoutOwnerIsWarnedOfAtEveryLookup)
{
    Parse(Document("p2",
                   Product("p2", "PART-200", "", "3DPart") + Product("p3", "BOLT-300") +
                       "<Rep3DAggr id=\"rx\"><ID>X</ID><FileRef>f1</FileRef></Rep3DAggr>" +
                       Aggregate("ra2", "p2", "f1") +
                       "<Rep3DInst id=\"rix\"><Instancing>r3</Instancing><ID>X</ID></Rep3DInst>" +
                       "<Rep3DInst id=\"ri3\"><Owned>p3</Owned><Instancing>r3</Instancing><ID>RI3</ID>"
                       "</Rep3DInst>" +
                       "<Rep3D id=\"r3\"><ID>REP-300</ID><FileRef>f2</FileRef></Rep3D>",
                   File("f1", "wheel.CATPart") + File("f2", "bolt.CATPart")));
    // Counts the places where the text occurs in the file log. The search goes on one character
    // behind each hit, so it ends once no further hit is found.
    const auto count = [this](const std::string& text)
    {
        size_t found = 0;
        const std::string log = FileLog();
        for (size_t at = log.find(text); at != std::string::npos; at = log.find(text, at + 1))
            ++found;
        return found;
    };
    const std::string aggregate = "@@ WARNING!: <Rep3DAggr> has no <Owned> child";
    const std::string instance = "@@ WARNING!: <Rep3DInst> has no <Owned> child";
    int ignored = 0;
    mImport->SetProductType(1);
    // The aggregate without an owner stands before ra2 in the document, so the walk passes it on
    // the way to the match and warns once.
    ASSERT_EQ(mImport->ReadRep3DAggr("p2", "PART-200", ignored).size(), 1u);
    EXPECT_EQ(count(aggregate), 1u) << FileLog();
    // Told before the element behind it is read.
    EXPECT_LT(FileLog().find(aggregate), FileLog().find("wheel.CATPart"));
    EXPECT_TRUE(mImport->ReadRep3DAggr("p9", "X", ignored).empty());
    // The failed lookup walks the list again and warns again, which makes two. A warning given
    // once per document would leave the count at one.
    EXPECT_EQ(count(aggregate), 2u);
    EXPECT_EQ(count(instance), 0u);

    mImport->SetProductType(0);
    ASSERT_NE(mImport->ReadRep3DInst("p3", "BOLT-300"), nullptr);
    EXPECT_EQ(mImport->ReadRep3DInst("p2", "PART-200"), nullptr);
    // One warning each from the lookup that finds ri3 and from the one that finds nothing. The
    // aggregate count stays at two, since a lookup walks just the list of its own kind.
    EXPECT_EQ(count(instance), 2u);
    EXPECT_EQ(count(aggregate), 2u);
}

TEST_F(XPDMImportTest, RootRefsSplitAtEverySingleBlank)
{
    // The XML parser reads a line break in an attribute as a blank.
    for (const std::string refs : {"p1 p2", "p1\np2"})
    {
        SetUp();
        Build(refs, Product("p1", "A") + Product("p2", "B"));
        EXPECT_EQ(g_MasterAsmStruct.GetNumRootNodes(), 2) << refs;
        EXPECT_EQ(Log().find("root nodes (rootRefs)"), std::string::npos) << refs;
        TearDown();
    }
    // A second blank gives an empty id between them: the first product is
    // read, then the empty id ends the run. So does an id that a character
    // reference joins to the next.
    const struct
    {
        const char* refs;
        // The number of nodes made before the run ends shows how far the list was worked off. A
        // leading blank puts the empty id first, so nothing is read; a trailing one puts it last,
        // after both products.
        int nodes;
        const char* missing;
    } bad[] = {{"p1  p2", 1, ""}, {" p1 p2", 0, ""}, {"p1 p2 ", 2, ""}, {"p1&#10;p2", 0, "p1\np2"}};
    for (const auto& c : bad)
    {
        SetUp();
        // In the last case the character reference keeps its line feed in the attribute value, so
        // the whole text "p1\np2" is looked up as a single id.
        EXPECT_ABORT(Build(c.refs, Product("p1", "A") + Product("p2", "B")),
                     std::string("Did not find <Product> entity with ID >") + c.missing + "<");
        EXPECT_EQ(g_MasterAsmStruct.GetNumNodes(), c.nodes) << c.refs;
        TearDown();
    }
    SetUp();
    // An empty reference list builds nothing and does not end the run at this level; the check for
    // a missing root product belongs to ReadFile.
    Build("", Product("p1", "A"));
    EXPECT_EQ(g_MasterAsmStruct.GetNumNodes(), 0);
}

TEST_F(XPDMImportTest, BadDocumentsEndTheRun)
{
    // The identity, used by the cases whose fault lies in the translation, so that the check of
    // the rotation passes first.
    const std::string rotation = "1 0 0 0 1 0 0 0 1";
    struct Case
    {
        const char* name;
        // The part inside ProductStructure; the File elements are kept apart because they belong
        // directly below the document's root element.
        std::string structure;
        std::string files;
        // A piece of the message that the run has to end with. It is chosen so that another fault
        // in the same document would not satisfy the case.
        const char* text;
    };
    // One fault per case. Some limits are worth working out: a double blank in the rotation gives
    // an empty field, so nine numbers split into ten fields. In metres 1e308 is still a valid
    // double, but times 1000 it exceeds the largest one, about 1.8e308; the same goes for
    // -1.7e306, which would become -1.7e309.
    const std::vector<Case> cases = {
        {"unknown root", Product("p1", "A"), "", "Did not find <Product> entity with ID >p9<"},
        {"empty identifier", Product("p9", ""), "", "Found a product entity with empty 'ID'"},
        {"3D part with own file", Product("p9", "A", "<FileRef>f1</FileRef>", "3DPart"), File("f1", "a.CATPart"),
         "<Product> entity >p9< has 'product type' <3DPart> AND a <FileRef>. This is not as expected."},
        {"3D part with two aggregates",
         Product("p9", "A", "", "3DPart") + Aggregate("a1", "p9", "f1") + Aggregate("a2", "p9", "f1"),
         File("f1", "a.CATPart"), "Found two Rep3DAggr entities with owner >p9<"},
        {"aggregate without file", Product("p9", "A") + Aggregate("a1", "p9", ""), "",
         "Found a <Rep3DAggr> entity without <FileRef>, id = >a1<"},
        // A missing id reads as the XML layer's placeholder text.
        {"aggregate without id or file", Product("p9", "A") + "<Rep3DAggr><ID>R</ID><Owned>p9</Owned></Rep3DAggr>", "",
         "Found a <Rep3DAggr> entity without <FileRef>, id = ><HalvexNX: unknown attrval for attr [id] within xml "
         "entity ID-1><"},
        {"missing file", Product("p9", "A", "<FileRef>f9</FileRef>"), "", "Did not find <File> entity with ID >f9<"},
        // An empty reference reads as the XML layer's placeholder text.
        {"empty file reference", Product("p9", "A", "<FileRef/>"), "",
         "Did not find <File> entity with ID ><HalvexNX: unknown attrval for attr [OrvInternalValueCData] within xml "
         "entity ID-1><"},
        {"file name climbing out", Product("p9", "A", "<FileRef>f1</FileRef>"), File("f1", "../a.prt"),
         "names the file >../a.prt<"},
        {"file name with a folder", Product("p9", "A", "<FileRef>f1</FileRef>"), File("f1", "sub/a.prt"),
         "no plain file name"},
        {"file name with a backslash folder", Product("p9", "A", "<FileRef>f1</FileRef>"), File("f1", "sub\\a.prt"),
         "no plain file name"},
        {"identifier with a folder", Product("p9", "x/y"), "", "names the file >x/y.CATProduct<"},
        // The XML layer drops line feeds from character data: the name left
        // over is not the one the document gives.
        {"file name with a line feed", Product("p9", "A", "<FileRef>f1</FileRef>"), File("f1", "wheel\n.CATPart"),
         "XPDM input names the file >wheel&#xA;.CATPart< for the product id >p9<, which is no plain file name"},
        {"file name with a line feed reference", Product("p9", "A", "<FileRef>f1</FileRef>"),
         File("f1", " wheel&#10;.CATPart "), "names the file >wheel&#xA;.CATPart< for the product id >p9<"},
        {"file name with a tab", Product("p9", "A", "<FileRef>f1</FileRef>"), File("f1", "wheel&#9;.CATPart"),
         "names the file >wheel&#x9;.CATPart< for the product id >p9<"},
        {"representation file with a line feed", Product("p9", "A") + Aggregate("a1", "p9", "f1"),
         File("f1", "wh\neel.CATPart"), "names the file >wh&#xA;eel.CATPart< for the product id >p9<"},
        {"identifier of a new product with a line feed", Product("p9", "P\n100"), "",
         "names the file >P&#xA;100.CATProduct< for the product id >p9<"},
        {"two Rep3D of one id",
         Product("p9", "A") + "<Rep3DInst id=\"ri\"><Owned>p9</Owned><Instancing>r</Instancing><ID>N</ID></Rep3DInst>" +
             "<Rep3D id=\"r\"><ID>R</ID><FileRef>f1</FileRef></Rep3D><Rep3D "
             "id=\"r\"><ID>R</ID><FileRef>f1</FileRef></Rep3D>",
         File("f1", "a.CATPart"), "Found two Rep3D entities with ID >r<"},
        {"instance without ID",
         Product("p9", "A") + Product("c", "C") +
             "<ProductInst><Owned>p9</Owned><Instancing>c</Instancing><RelativeTransformation3D/></ProductInst>",
         "", "<ProductInst.ID> : not present"},
        {"instance with empty ID",
         Product("p9", "A") + Product("c", "C") +
             "<ProductInst><Owned>p9</Owned><Instancing>c</Instancing><ID/></ProductInst>",
         "", "<ProductInst.ID> : empty"},
        {"instance without placement",
         Product("p9", "A") + Product("c", "C") +
             "<ProductInst><Owned>p9</Owned><Instancing>c</Instancing><ID>I</ID></ProductInst>",
         "", "<ProductInst.RelativeTransformation3D> : not present"},
        {"eight rotation numbers", Product("p9", "A") + Product("c", "C") + Instance("p9", "c", "I", "1 0 0 0 1 0 0 0"),
         "", "<ProductInst.RelativeTransformation3D.Rotation3D> : not of expected size 9"},
        {"double blank in the rotation",
         Product("p9", "A") + Product("c", "C") + Instance("p9", "c", "I", "1 0 0  0 1 0 0 0 1"), "",
         "Rotation3D> : not of expected size 9"},
        {"ten rotation numbers",
         Product("p9", "A") + Product("c", "C") + Instance("p9", "c", "I", "1 0 0 0 1 0 0 0 1 5"), "",
         "Rotation3D> : not of expected size 9"},
        {"translation of letters",
         Product("p9", "A") + Product("c", "C") + Instance("p9", "c", "I", rotation, "0 0 abc"), "",
         "<ProductInst.RelativeTransformation3D.Translation3D> : >abc< is not a number"},
        {"no finite number", Product("p9", "A") + Product("c", "C") + Instance("p9", "c", "I", rotation, "0 inf 0"), "",
         ">inf< is not a number"},
        {"number with a tail", Product("p9", "A") + Product("c", "C") + Instance("p9", "c", "I", rotation, "12abc 0 0"),
         "", ">12abc< is not a number"},
        // A number of metres that is none in millimetres, in the plain form
        // and in the form read field by field.
        {"too long in millimetres",
         Product("p9", "A") + Product("c", "C") + Instance("p9", "c", "I", rotation, "1e308 0 0.3"), "",
         "<ProductInst.RelativeTransformation3D.Translation3D> : >1e308< is out of range in millimetres"},
        {"too long in millimetres, decimal comma",
         Product("p9", "A") + Product("c", "C") + Instance("p9", "c", "I", rotation, "0,3 -1.7e306 0"), "",
         ">-1.7e306< is out of range in millimetres"},
    };
    for (const Case& c : cases)
    {
        SetUp();
        // Each document asks for p9 as its root, so a case must define p9 to get past the first
        // lookup; the first case leaves it out on purpose. Parsing stands outside the abort check,
        // as these documents are well-formed and fail in the build.
        Parse(Document("p9", c.structure, c.files));
        EXPECT_ABORT(mImport->CreateAsmStruct(), c.text);
        TearDown();
    }
}

TEST_F(XPDMImportTest, ProductStoredAsCATPartFileCanHaveInstances)
{
    Build("p1", Product("p1", "A", "<FileRef>f1</FileRef>") + Product("p2", "B") + Instance("p1", "p2", "I1"),
          File("f1", "frame.CATPart"));
    // A standard product whose own file is a CATPart has its node under the composed id, product
    // id, three underscores and file name. The instance link must hang from that node.
    AsmNode* frame = Node("p1___frame.CATPart");
    ASSERT_NE(frame, nullptr);
    ASSERT_NE(ChildLink(frame, "I1"), nullptr);
    EXPECT_EQ(ChildLink(frame, "I1")->GetChild(), Node("p2"));
}

TEST_F(XPDMImportTest, SharedAndCyclicProductsAreReadOnce)
{
    // p1 places p2 twice and p2 places p1 again. Reading has to stop at products it already knows,
    // or it would go round without end.
    Build("p1", Product("p1", "A") + Product("p2", "B") + Instance("p1", "p2", "I1") + Instance("p1", "p2", "I2") +
                    Instance("p2", "p1", "BACK"));
    EXPECT_EQ(g_MasterAsmStruct.GetNumNodes(), 2);
    EXPECT_EQ(Node("p1")->GetNumChildren(), 2u);
    EXPECT_EQ(ChildLink(Node("p2"), "BACK")->GetChild(), Node("p1"));
    // The loop through BACK is kept in the structure and reported by the cycle check. It does not
    // end the run during the build, unlike the direct self-reference below.
    EXPECT_TRUE(g_MasterAsmStruct.CheckForCycles(Node("p1")));

    SetUp();
    // Here a single ProductInst names p1 both as owner and as instanced product, which the build
    // refuses.
    Parse(Document("p1", Product("p1", "A") + Instance("p1", "p1", "SELF")));
    EXPECT_ABORT(mImport->CreateAsmStruct(),
                 "Cyclic assembly structure: <ProductInst> >i-SELF< places >p1< below itself");
}

// Three defects that otherwise end the run are put below one root: an empty identifier, an
// aggregate without a file and a reference to a missing file. With both options on, each must
// leave a usable node.
TEST_F(XPDMImportTest, TolerantOptionsMakeDummiesAndMarkThem)
{
    SetOption("QuorelIgnoreMissingRep3DFile", "Yes");
    SetOption("QuorelIgnoreFilteredXPDMObjects", "Yes");
    Build("p1", Product("p1", "A") + Product("p2", "") + Product("p3", "C") + Aggregate("a1", "p3", "") +
                    Product("p4", "D", "<FileRef>f9</FileRef>") + Instance("p1", "p2", "I1") +
                    Instance("p1", "p3", "I2") + Instance("p1", "p4", "I3"));
    EXPECT_EQ(Node("p2")->GetProductIdentifier(), "DUMMY-PARTNUMBER-1");
    EXPECT_TRUE(NodeMarked("p2", "ASM_NODE_DUMMY_XPDM_PRODUCTNODE"));
    AsmNode* dummy = Node("p3___DUMMY1.CATPart");
    ASSERT_NE(dummy, nullptr);
    EXPECT_TRUE(NodeMarked("p3___DUMMY1.CATPart", "ASM_NODE_DUMMY_XPDM_PARTNODE"));
    // The instance of p3 leads straight to the node made up for its geometry, so the link is not
    // lost along with the file.
    EXPECT_EQ(ChildLink(Node("p1"), "I2")->GetChild(), dummy);
    // A missing file is tolerated: the product is one without file.
    EXPECT_EQ(Node("p4")->GetExternalName(), "D.CATProduct");
    EXPECT_NE(Log().find("Did not find <File> entity with ID >f9<"), std::string::npos);
}

TEST_F(XPDMImportTest, SameFileNameOfTwoProductsGetsThePostfix)
{
    // The two file names differ only in letter case and still count as the same name. The product
    // read second gets its id put in before the extension: BOLT.model becomes BOLT___p7.model.
    Build("p1",
          Product("p1", "A", "<FileRef>f1</FileRef>") + Product("p7", "B", "<FileRef>f2</FileRef>") +
              Instance("p1", "p7", "I1"),
          File("f1", "bolt.model") + File("f2", "BOLT.model"));
    EXPECT_EQ(Node("p1")->GetExternalName(), "bolt.model");
    EXPECT_EQ(Node("p7")->GetExternalName(), "BOLT___p7.model");
    // Only the file name is changed by the clash; the identifier stays the one from the document.
    EXPECT_EQ(Node("p7")->GetProductIdentifier(), "B");
    EXPECT_NE(Log().find("Node for >p7< does NOT YET exist, but node for >BOLT.model< already exists"),
              std::string::npos);
}

// Both representation instances lead to the same file of the same product, yet each must leave a
// link of its own.
TEST_F(XPDMImportTest, TwoRepresentationInstancesNameTwoDirectLinks)
{
    Build("p1",
          Product("p1", "A") +
              "<Rep3DInst id=\"x\"><Owned>p1</Owned><Instancing>r1</Instancing><ID>I2</ID></Rep3DInst>" +
              "<Rep3DInst id=\"y\"><Owned>p1</Owned><Instancing>r2</Instancing><ID>I1</ID></Rep3DInst>" +
              "<Rep3D id=\"r1\"><ID>R1</ID><FileRef>f1</FileRef></Rep3D>" +
              "<Rep3D id=\"r2\"><ID>R2</ID><FileRef>f1</FileRef></Rep3D>",
          File("f1", "wheel.CATPart"));
    AsmNode* product = Node("p1");
    ASSERT_EQ(product->GetNumChildren(), 2u);
    // The links are expected as I1, I2, although the document lists I2 first.
    EXPECT_EQ(product->GetChildLink(0)->GetExtInstanceName(), "I1");
    EXPECT_EQ(product->GetChildLink(1)->GetExtInstanceName(), "I2");
    EXPECT_NE(Log().find("Found (at least) two Rep3DInst entities with owner >p1<"), std::string::npos);
}

TEST_F(XPDMImportTest, DirectLinkGoesBelowTheFirstCATProductWhoseIdBeginsTheGeometryId)
{
    // The geometry of product "a___b" has the id "a___b___wheel.CATPart":
    // both "a" and "a___b" begin it, and "a" was made first.
    const std::string geometry =
        "<Rep3DInst id=\"ri\"><Owned>a___b</Owned><Instancing>r</Instancing><ID>RI</ID></Rep3DInst>"
        "<Rep3D id=\"r\"><ID>R</ID><FileRef>f1</FileRef></Rep3D>";
    struct Case
    {
        const char* name;
        std::string first;
        std::string files;
        const char* father;
    };
    const Case cases[] = {
        {"an earlier CATProduct", Product("a", "A"), "", "a"},
        {"an earlier CATPart is passed over", Product("a", "A", "", "3DPart") + Aggregate("ra", "a", "f2"),
         File("f2", "x.CATPart"), "a___b"},
    };
    for (const Case& c : cases)
    {
        SetUp();
        // The order of the root references decides which product is made first, and with it which
        // node is met first in the search for the father.
        Build("a a___b", c.first + Product("a___b", "B") + geometry, File("f1", "wheel.CATPart") + c.files);
        AsmNode* wheel = Node("a___b___wheel.CATPart");
        ASSERT_NE(wheel, nullptr) << c.name;
        // Exactly one father: the geometry must not be linked below both products whose ids begin
        // its own.
        EXPECT_EQ(wheel->GetNumFathers(), 1u) << c.name;
        // In the first case the link lands below "a" although the representation belongs to
        // "a___b". In the second "a" is a 3D part with a CATPart file, so it is passed over and
        // "a___b" gets the link.
        AsmLink* link = ChildLink(Node(c.father), "RI");
        ASSERT_NE(link, nullptr) << c.name;
        EXPECT_EQ(link->GetChild(), wheel) << c.name;
        TearDown();
    }
}

TEST_F(XPDMImportTest, RepresentationInstanceIdNamesTheLinkOfTheFileItWasLastGivenTo)
{
    // Both representation instances carry the ID I1. p1 is read first and gives the name to the
    // wheel; p2 then gives it to the bolt, and the later entry holds.
    Build("p1",
          Product("p1", "A") + Product("p2", "B") + Instance("p1", "p2", "C1") +
              "<Rep3DInst id=\"x\"><Owned>p1</Owned><Instancing>r1</Instancing><ID>I1</ID></Rep3DInst>" +
              "<Rep3DInst id=\"y\"><Owned>p2</Owned><Instancing>r2</Instancing><ID>I1</ID></Rep3DInst>" +
              "<Rep3D id=\"r1\"><ID>R1</ID><FileRef>f1</FileRef></Rep3D>" +
              "<Rep3D id=\"r2\"><ID>R2</ID><FileRef>f2</FileRef></Rep3D>",
          File("f1", "wheel.CATPart") + File("f2", "bolt.CATPart"));
    AsmNode* wheel = Node("p1___wheel.CATPart");
    AsmNode* bolt = Node("p2___bolt.CATPart");
    ASSERT_NE(wheel, nullptr);
    ASSERT_NE(bolt, nullptr);
    ASSERT_EQ(wheel->GetNumFathers(), 1u);
    ASSERT_EQ(bolt->GetNumFathers(), 1u);
    EXPECT_EQ(ChildLink(Node("p2"), "I1")->GetChild(), bolt);
    // The wheel keeps its link to p1, as its one father shows, but that link can no longer be
    // called I1. The log tells of it as a Rep3DAggr link instead.
    EXPECT_EQ(ChildLink(Node("p1"), "I1"), nullptr);
    EXPECT_NE(Log().find("Creating a 'direct' Rep3DAggr link between >A.CATProduct<"), std::string::npos);
}

TEST_F(XPDMImportTest, NewProductFileNameFollowsThePattern)
{
    struct Case
    {
        const char* pattern;
        const char* expected;
    };
    // A field name in angle brackets is replaced by the product's value, and other characters are
    // copied. The product has no Nomenclature, so that field leaves nothing; a second closing
    // bracket puts the value in again, giving BB; a field that is never closed is dropped, leaving
    // A.
    const Case cases[] = {
        {"<ID>", "P-100.CATProduct"},      {"<ID>_<Revision>", "P-100_B.CATProduct"}, {"X<ID>", "XP-100.CATProduct"},
        {"<Nomenclature>", ".CATProduct"}, {"<Revision>>", "BB.CATProduct"},          {"A<ID", "A.CATProduct"},
    };
    Parse(Document("p1", Product("p1", "P-100", "<Revision>B</Revision>")));
    const OrvXPDMImport::Element product = mImport->FindProductEntity("p1");
    ASSERT_NE(product, OrvXPDMImport::kNone);
    for (const Case& c : cases)
    {
        // The document is parsed once and just the option changes, so the pattern has to be read
        // anew at each call.
        SetOption("NewFileNameConfig", c.pattern);
        EXPECT_EQ(mImport->GetNewProductFileName("P-100", product), c.expected) << c.pattern;
    }
    // A file of the default name in the working folder keeps that name.
    mDir.Write("P-100.CATProduct", "");
    SetOption("NewFileNameConfig", "X<ID>");
    EXPECT_EQ(mImport->GetNewProductFileName("P-100", product), "P-100.CATProduct");

    // A field that lost a line feed names no file, wherever it stands in the pattern.
    TearDown();
    SetUp();
    // The temporary folder is not replaced by SetUp. If the file stayed, the default name would be
    // taken again and the pattern would not come into play.
    std::filesystem::remove(mDir.Path() + "/P-100.CATProduct");
    Parse(Document("p1", Product("p1", "P-100", "<Revision>B\nC</Revision>")));
    const OrvXPDMImport::Element lost = mImport->FindProductEntity("p1");
    SetOption("NewFileNameConfig", "<ID>");
    // The Revision of this product holds a line feed, but a pattern that does not use the field is
    // unaffected by it.
    EXPECT_EQ(mImport->GetNewProductFileName("P-100", lost), "P-100.CATProduct");
    SetOption("NewFileNameConfig", "<ID>_<Revision>");
    EXPECT_ABORT(mImport->GetNewProductFileName("P-100", lost),
                 "names the file >P-100_B&#xA;C.CATProduct< for the product id >p1<");
}

TEST_F(XPDMImportTest, LineFeedsAroundANameAreNoPartOfIt)
{
    // Names written on a line of their own keep working.
    Build("p1", Product("p1", "\n  P-1\n", "<FileRef>f1</FileRef>"), File("f1", "\n    wheel.model\n  "));
    ASSERT_NE(Node("p1"), nullptr);
    EXPECT_EQ(Node("p1")->GetExternalName(), "wheel.model");
    EXPECT_EQ(Node("p1")->GetProductIdentifier(), "P-1");
}

TEST_F(XPDMImportTest, IsoLatinDocumentGivesUTF8Texts)
{
    // Routes Material to the label and the Property elements to added attributes, so that texts
    // arriving by different ways are all checked for their encoding.
    SetOption("QuorelMetaDataAddtlPropsProduct", "(Material::<Nomenclature>)(**::<Added Properties>)");
    // The literals are split wherever a hex escape is followed by a character that is itself a hex
    // digit, such as "d" or "0".
    Parse("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n<XPDMXML><ProductStructure rootRefs=\"p1\">"
          "<Product id=\"p1\"><ID>R\xE4"
          "d</ID><FileRef>f1</FileRef><Material>St\xE4hl</Material>"
          "<Property name=\"Gew\xE4\"><Value>\xD8\xB1"
          "0,1</Value></Property></Product>"
          "<Product id=\"c\xE4\"><ID>C</ID></Product>"
          "<ProductInst id=\"i1\"><Owned>p1</Owned><Instancing>c\xE4</Instancing><ID>I\xE4</ID>"
          "<RelativeTransformation3D><Rotation3D>1 0 0 0 1 0 0 0 1</Rotation3D>"
          "<Translation3D>0 0 0</Translation3D></RelativeTransformation3D></ProductInst></ProductStructure>"
          "<File id=\"f1\"><Name>R\xE4"
          "d.model</Name></File></XPDMXML>\n");
    mImport->CreateAsmStruct();
    ASSERT_NE(Node("p1"), nullptr);
    EXPECT_EQ(Node("p1")->GetExternalName(), "R\xC3\xA4"
                                             "d.model");
    EXPECT_EQ(Node("p1")->GetProductIdentifier(), "R\xC3\xA4"
                                                  "d");
    // Every text of the node is UTF-8, and so marked: written out, none is
    // converted a second time.
    EXPECT_EQ(Node("p1")->GetMetaDataEncoding(), 2);
    EXPECT_EQ(Node("p1")->GetProductLabel(), "St\xC3\xA4hl");
    const auto property = Node("p1")->GetMetaAttribute("Gew\xC3\xA4");
    ASSERT_NE(property, nullptr);
    // The bytes D8 B1 also form a valid UTF-8 sequence. Judged by its bytes the text could pass as
    // already converted; going by the declared encoding, D8 becomes C3 98 and B1 becomes C2 B1.
    EXPECT_EQ(property->GetStringValue(), "\xC3\x98\xC2\xB1"
                                          "0,1");
    EXPECT_EQ(property->GetEncoding(), 2);
    // Instances find converted ids.
    AsmLink* link = ChildLink(Node("p1"), "I\xC3\xA4");
    ASSERT_NE(link, nullptr);
    // The id is converted in the product as well as in the reference to it; if just one side were,
    // the instance would not find its product.
    EXPECT_EQ(link->GetChild(), Node("c\xC3\xA4"));
}

TEST_F(XPDMImportTest, ProbeAndInstanceNameOption)
{
    EXPECT_TRUE(OrvXPDMImport::IsXPDMFileName("part.xpdm"));
    // The probe looks at the end of the name, letter case ignored, and does not ask for a dot
    // before it. An ending behind xpdm makes it fail.
    EXPECT_TRUE(OrvXPDMImport::IsXPDMFileName("partxpdm"));
    EXPECT_TRUE(OrvXPDMImport::IsXPDMFileName("X.XPDM"));
    EXPECT_FALSE(OrvXPDMImport::IsXPDMFileName("part.xpdm.bak"));
    EXPECT_EQ(mImport->GetImportType(), ORV_IMPORT_TYPE_XPDM);
    mImport->SwitchOptions();
    EXPECT_EQ(mOptions.GetOption("QuorelAssembleInstanceName")->GetValue(), "XPDM");
    // A value set beforehand is kept: SwitchOptions puts in XPDM at the first call but must leave
    // this one alone.
    SetOption("QuorelAssembleInstanceName", "Quellin");
    mImport->SwitchOptions();
    EXPECT_EQ(mOptions.GetOption("QuorelAssembleInstanceName")->GetValue(), "Quellin");
    // A number outside the known product types gives a text instead of an error.
    EXPECT_EQ(OrvXPDMImport::ProductTypeAsString(7), "<undefined>");
}

TEST_F(XPDMImportTest, DeeplyNestedStructureIsReadWithoutRecursion)
{
    // Deep enough to exhaust the stack of a reader that recurses per level.
    const int depth = 2000;
    std::string structure;
    // Builds a chain in which product i is placed once below product i - 1, so the nesting is as
    // deep as the number of products. Product 0 has no instance and is the root.
    for (int i = 0; i < depth; ++i)
    {
        structure += Product("p" + std::to_string(i), "P" + std::to_string(i));
        if (i > 0)
            structure += Instance("p" + std::to_string(i - 1), "p" + std::to_string(i), "I" + std::to_string(i));
    }
    Build("p0", structure);
    EXPECT_EQ(g_MasterAsmStruct.GetNumNodes(), depth);
    EXPECT_EQ(g_MasterAsmStruct.GetNumRootNodes(), 1);
    // Checks the last link of the chain, where reading that gave up at some depth would show.
    ASSERT_NE(ChildLink(Node("p1998"), "I1999"), nullptr);
    EXPECT_EQ(ChildLink(Node("p1998"), "I1999")->GetChild(), Node("p1999"));
}

TEST_F(XPDMImportTest, ProductPropertiesFollowTheRoutingRulesOfEachImport)
{
    // Material and Weight are plain child elements, Mass and Color are Property elements. The
    // routing rules treat the two groups separately, which the two runs below bring out.
    const std::string body = "<Material>Steel</Material><Weight>5</Weight>"
                             "<Property name=\"Mass\"><Value>7</Value></Property>"
                             "<Property name=\"Color\"><Value>red</Value></Property>";
    // The double star covers Property elements that have no rule of their own: Mass is added,
    // Color is omitted by name. Weight is a plain element, so no rule takes it up and it is
    // dropped.
    SetOption("QuorelMetaDataAddtlPropsProduct", "(Material::<Nomenclature>)(Color::<Omit>)(**::<Added Properties>)");
    Build("p1", Product("p1", "A", body));
    AsmNode* node = Node("p1");
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->GetProductLabel(), "Steel");
    EXPECT_EQ(node->GetProductIdentifier(), "A");
    ASSERT_NE(node->GetMetaAttribute("Mass"), nullptr);
    EXPECT_EQ(node->GetMetaAttribute("Mass")->GetStringValue(), "7");
    // Origin 2 marks an attribute that came from a Property element; Weight in the second run
    // comes from a plain element and has origin 1.
    EXPECT_EQ(node->GetMetaAttribute("Mass")->GetPropertyOrigin(), 2);
    for (const char* dropped : {"ID", "Material", "Weight", "Color"})
        EXPECT_EQ(node->GetMetaAttribute(dropped), nullptr) << dropped;

    // The next import reads the rules as they are then.
    OrvAsmTestState::ResetStruct(g_MasterAsmStruct);
    mImport = std::make_unique<OrvXPDMImport>();
    // The single star covers the plain elements, so Weight and Material are now added and the
    // Property elements drop out. No rule leads to the label any more, so it stays empty.
    SetOption("QuorelMetaDataAddtlPropsProduct", "(ID::<Omit>)(*::<Added Properties>)");
    Build("p1", Product("p1", "A", body));
    node = Node("p1");
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->GetProductLabel(), "");
    ASSERT_NE(node->GetMetaAttribute("Weight"), nullptr);
    EXPECT_EQ(node->GetMetaAttribute("Weight")->GetPropertyOrigin(), 1);
    ASSERT_NE(node->GetMetaAttribute("Material"), nullptr);
    for (const char* dropped : {"ID", "Mass", "Color"})
        EXPECT_EQ(node->GetMetaAttribute(dropped), nullptr) << dropped;
}

TEST_F(XPDMImportTest, PlacementNumbersAreReadExactly)
{
    // Each text must give the double that from_chars gives, to the last bit,
    // whichever way the importer reads it.
    const std::vector<std::string> texts = {"0.1",
                                            "-0.3",
                                            "0.7",
                                            "123456789012345",
                                            "1234567890123456",
                                            "0.0001",
                                            "-0",
                                            "00.10",
                                            "9.87654321",
                                            "0.30000000000000004",
                                            "1e3",
                                            "-2.5E-3",
                                            ".5",
                                            "1.",
                                            "999999999999999"};
    std::string structure = Product("p0", "A");
    for (size_t i = 0; i < texts.size(); ++i)
    {
        // Counts from 1 because p0 is the father of all the instances; the text at index i
        // therefore belongs to link I(i + 1).
        const std::string id = std::to_string(i + 1);
        structure += Product("p" + id, "P" + id) +
                     Instance("p0", "p" + id, "I" + id, "1 0 0 0 1 0 0 0 1", "0 " + texts[i] + " 1");
    }
    Build("p0", structure);
    for (size_t i = 0; i < texts.size(); ++i)
    {
        SCOPED_TRACE(texts[i]);
        double expected = 0;
        const std::string& text = texts[i];
        const auto result = std::from_chars(text.data(), text.data() + text.size(), expected);
        // from_chars must take the whole text, or the expected value would be that of a shorter
        // number.
        ASSERT_EQ(result.ptr, text.data() + text.size());
        AsmLink* link = ChildLink(Node("p0"), "I" + std::to_string(i + 1));
        ASSERT_NE(link, nullptr);
        double r[3][3];
        double t[3];
        double scale = 0;
        link->GetTransformation(r, t, scale);
        // An exact comparison on purpose. The expected value is the parsed double times 1000,
        // rounded once; scaling in another order can differ in the last bit.
        EXPECT_EQ(t[1], expected * 1000.0);
        // Negative zero equals zero in the comparison above, so the sign is checked on its own.
        EXPECT_EQ(std::signbit(t[1]), std::signbit(expected));
    }
}

TEST_F(XPDMImportTest, NewProductsAreMarkedWhereTheirFileExistsWhetherLookedUpOrListed)
{
    // Enough products without a file that the working folder is listed part
    // way; files exist for some before and some after that point, through a
    // link too, and a dangling link counts as no file.
    const int products = 80;
    std::string structure = Product("p0", "P0");
    for (int i = 1; i < products; ++i)
        structure += Product("p" + std::to_string(i), "P" + std::to_string(i)) +
                     Instance("p0", "p" + std::to_string(i), "I" + std::to_string(i));
    // The files are made before the build, because the import looks for them while it reads the
    // products.
    for (const int i : {3, 40, 79})
        mDir.Write("P" + std::to_string(i) + ".CATProduct", "");
    const std::string target = mDir.Write("elsewhere.txt", "");
    // P50 is a link to an existing file of another name and counts as present. P60 points to
    // nothing and must count as absent, so a check has to follow the link and not just find the
    // entry.
    std::filesystem::create_symlink(target, mDir.Path() + "/P50.CATProduct");
    std::filesystem::create_symlink(mDir.Path() + "/missing.txt", mDir.Path() + "/P60.CATProduct");
    Build("p0", structure);
    // p0 and its 79 children make 80 nodes; the loop below relies on each of them being there.
    ASSERT_EQ(g_MasterAsmStruct.GetNumNodes(), products);
    for (int i = 0; i < products; ++i)
    {
        // Each index is checked, also those without a file, so a marker set on the wrong product
        // fails the test as surely as a missing one.
        const bool exists = i == 3 || i == 40 || i == 50 || i == 79;
        EXPECT_EQ(NodeMarked("p" + std::to_string(i), "ORV_XPDM_EXISTING_PRODUCT_WITHOUT_FILE"), exists) << i;
    }
}
