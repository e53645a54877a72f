// Drawings in the structure: the nodes below their products, orphan
// collectors, TIF scans, the records of the sub-process info file, and the
// title-block (TBSV) files beside the products.

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "run/OrvRunState.h"
#include "asm/AsmLeafNXDrw.h"
#include "asm/AsmLeafNXPart.h"
#include "asm/AsmLeafOther.h"
#include "asm/AsmLink.h"
#include "asm/AsmNodeNXProd.h"
#include "base/log/OrvQuorel.h"
#include "base/system/OrvFileFactory.h"
#include "nxtools/OrvDRWTools.h"
#include "nxtools/OrvNXDRWTools.h"
#include "nxtools/OrvNXPDMTools.h"
#include "qln/OrvQLNEntity.h"
#include "qln/OrvQLNTypeUtils.h"
#include "run/OrvQuorelStats.h"
#include "tests/nxtools/NXToolsTestSupport.h"
#include "tests/support/OrvNXToolsTestState.h"
#include "tests/support/OrvSystemTestState.h"
#include "tests/support/OrvRunTestState.h"
#include "tests/support/OrvAsmTestState.h"

namespace
{

// Builds small product structures in the global g_MasterAsmStruct, runs the drawing and
// title-block functions on them, and checks the resulting nodes, links, attributes, files and log
// lines. The helpers create nodes, and WritePart or an ofstream supplies file contents where a
// test needs them. Options, run state, statistics and the structure are shared between tests, so
// SetUp and TearDown reset them on both sides of each test. The structure refers to entities owned
// by the fixture, which ties the order of the teardown steps.
class OrvDRWToolsTest : public NXToolsTest
{
protected:
    void SetUp() override
    {
        // The base call comes first because it creates the temporary folder and fills mDir, which
        // SetWorkingDir below reads.
        NXToolsTest::SetUp();
        OrvNXToolsTestState::ResetDRWTools();
        OrvNXToolsTestState::ResetNXDRWTools();
        OrvRunTestState::ResetStats();
        OrvSystemTestState::ResetFileFactory();
        OrvRunState::SetWorkingDir(mDir);
        // Drawings are analysed in the reverse direction, where collectors may be components.
        OrvRunState::SetDirections(false, true);
    }
    void TearDown() override
    {
        // Nodes and links were handed raw pointers to the entities in mEntities, so the structure
        // is emptied while those entities still exist and the vector is cleared afterwards.
        OrvAsmTestState::ResetStruct(g_MasterAsmStruct);
        mEntities.clear();
        OrvRunTestState::ResetStats();
        OrvSystemTestState::ResetFileFactory();
        OrvRunState::SetWorkingDir("");
        OrvRunState::SetDirections(true, false);
        // The base teardown comes last because it removes the temporary folder; by then the
        // working directory no longer points into it.
        NXToolsTest::TearDown();
    }
    // Adds only a node that carries the full path. The helper itself writes no part file, so a
    // test that needs contents on disk also calls WritePart.
    AsmNode* Drawing(const std::string& name) { return Append(new AsmLeafNXDrw(mDir + "/" + name)); }
    AsmNode* Model(const std::string& name) { return Append(new AsmLeafNXPart(mDir + "/" + name)); }
    static std::string Read(const std::string& path)
    {
        std::ifstream in(path);
        // The empty braces make the end-of-stream iterator. A file that cannot be opened yields an
        // empty string, so a missing file shows up as a failed text comparison in the test.
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    OrvQLNEntity* Entity(const std::string& cls)
    {
        mEntities.push_back(std::make_unique<OrvQLNEntity>(OrvQLNTypeUtils::Qlnify(cls), ORV_QLN_SOURCE_INFILE));
        // The id is the number of entities after the insertion, so the first is "1", the second
        // "2", and no two entities in one test share an id.
        mEntities.back()->SetId(std::to_string(mEntities.size()), 0);
        return mEntities.back().get();
    }
    AsmNode* Product(const std::string& name, const std::string& dir = "")
    {
        // Passing another folder lets a test have two products with the same file name that differ
        // only in their path.
        return Append(new AsmNodeNXProd((dir.empty() ? mDir : dir) + "/" + name));
    }
    // The TBSV file node below the fathers, with its file entity and one
    // relation entity per father link.
    AsmNode* Tbsv(const std::string& name, const std::string& contents, std::initializer_list<AsmNode*> fathers)
    {
        // Empty contents mean that no file is written and the node names a file that does not
        // exist. To get a file without usable text, a test passes a lone line break instead.
        if (!contents.empty())
            std::ofstream(mDir + "/" + name) << contents;
        AsmNode* node = Append(new AsmLeafOther(name, name));
        node->SetExternalName(name, 0);
        node->SetExternalPath(mDir, 0);
        node->SetQlnFileEntity(Entity("j0TBPar"), 0);
        for (AsmNode* father : fathers)
            (new AsmLink(father, node, 1))->SetQlnEntity(Entity("j2PbiDti"));
        return node;
    }
    // Owns the entities for the length of a test. Because the vector holds unique_ptr, its growth
    // moves only the pointers, and the raw pointers already given to nodes and links stay valid.
    std::vector<std::unique_ptr<OrvQLNEntity>> mEntities;
};

TEST_F(OrvDRWToolsTest, ProductGetsTheFileTextAndTheFileStaysOutOfTheFinalQln)
{
    SetOption("QuorelQlnExport", "Yes");
    AsmNode* product = Product("A100.prt");
    AsmNode* tbsv = Tbsv("A100.xml", "<tbsv a=\"1\"/>\n", {product});
    OrvDRWTools::ProcessTBSVXMLFiles(g_MasterAsmStruct);

    // The attribute holds the file text unchanged, including the closing line break.
    EXPECT_EQ(product->GetGenAttr("AsmNodeGenAttr_PROD_TBSV"), "<tbsv a=\"1\"/>\n");
    // The file entity and the relation to its father are both restricted to sub-process output;
    // changing only one would leave the other half of the pair in the final QLN.
    EXPECT_EQ(tbsv->GetQlnFileEntity()->GetOutputActivation(), ORV_QLN_OUTPUT_SUBPROCESS_ONLY);
    EXPECT_EQ(tbsv->GetFatherLink(0)->GetQlnEntity()->GetOutputActivation(), ORV_QLN_OUTPUT_SUBPROCESS_ONLY);
    EXPECT_NE(Log().find("Suppress QLN entity          >ID"), std::string::npos);
}

TEST_F(OrvDRWToolsTest, FilesThatCannotBePropagated)
{
    AsmNode* a = Product("A.prt");
    AsmNode* b = Product("B.prt");
    AsmNode* c = Product("C.prt");
    AsmNode* shared = Tbsv("shared.xml", "<tbsv/>\n", {a, b});
    AsmNode* empty = Tbsv("empty.xml", "\n", {c});
    AsmNode* missing = Tbsv("missing.xml", "", {c});
    // A file with two fathers is refused with 1, since its text cannot be attributed to one
    // product. A blank or missing file returns 0: there is nothing to hand over, and that does not
    // count as a failure. In all three cases the attribute stays empty.
    EXPECT_EQ(OrvDRWTools::PropagateDrawingInfoToProductNode(shared), 1);
    EXPECT_EQ(OrvDRWTools::PropagateDrawingInfoToProductNode(empty), 0);
    EXPECT_EQ(OrvDRWTools::PropagateDrawingInfoToProductNode(missing), 0);
    for (AsmNode* product : {a, b, c})
        EXPECT_EQ(product->GetGenAttr("AsmNodeGenAttr_PROD_TBSV"), "");
    EXPECT_NE(Log().find("TBSV aux file >shared.xml< is shared (#fathers = 2)"), std::string::npos);
    EXPECT_NE(Log().find("TBSV handling : >" + mDir + "/missing.xml< does not exist"), std::string::npos);
}

TEST_F(OrvDRWToolsTest, TbsvTextGoesIntoAFileBesideTheProduct)
{
    AsmNode* product = Product("A100.prt", "");
    product->SetProductIdentifier("A100");
    EXPECT_EQ(OrvDRWTools::AddNewDrawingInfoToProductNode_catp2qln(product, "<tb x=\"1\"/>"), 0);
    // The file gets a line break after the text, while the attribute checked below keeps the text
    // exactly as passed. This differs from reading a TBSV file, where the break ends up in the
    // attribute too.
    EXPECT_EQ(Read(mDir + "/A100.xml"), "<tb x=\"1\"/>\n");
    ASSERT_EQ(product->GetNumChildren(), 1u);
    AsmNode* child = product->GetChildLink(0)->GetChild();
    EXPECT_EQ(child->GetExternalName(), "A100.xml");
    EXPECT_EQ(child->GetId(), "dummy");
    EXPECT_EQ(child->GetProductLabel(), "A100 TBSV");
    EXPECT_EQ(product->GetGenAttr("AsmNodeGenAttr_PROD_TBSV"), "<tb x=\"1\"/>");
    EXPECT_NE(FileLog().find("Start    writing TBSV XML file >A100.xml<"), std::string::npos);

    // Again in the same run: one child, the file the run wrote replaced.
    EXPECT_EQ(OrvDRWTools::AddNewDrawingInfoToProductNode_catp2qln(product, "<tb x=\"2\"/>"), 0);
    EXPECT_EQ(product->GetNumChildren(), 1u);
    EXPECT_EQ(Read(mDir + "/A100.xml"), "<tb x=\"2\"/>\n");
    // A later pass with the same text leaves the file alone: no second
    // write, no second registration of the file.
    const auto writes = [this]
    {
        const std::string log = FileLog();
        size_t count = 0;
        for (size_t at = log.find("Start    writing TBSV XML file"); at != std::string::npos;
             at = log.find("Start    writing TBSV XML file", at + 1))
            ++count;
        return count;
    };
    // The calls above have already written the file, so the test compares the count before and
    // after the repeated call and does not expect a fixed number.
    const size_t before = writes();
    EXPECT_EQ(OrvDRWTools::AddNewDrawingInfoToProductNode_catp2qln(product, "<tb x=\"2\"/>"), 0);
    EXPECT_EQ(writes(), before);
    EXPECT_EQ(Read(mDir + "/A100.xml"), "<tb x=\"2\"/>\n");
    // An empty text makes nothing.
    AsmNode* empty = Product("B.prt");
    EXPECT_EQ(OrvDRWTools::AddNewDrawingInfoToProductNode_catp2qln(empty, ""), 0);
    EXPECT_EQ(empty->GetNumChildren(), 0u);
}

TEST_F(OrvDRWToolsTest, TbsvFilesOfOneProductNameInTwoFoldersAndFilesTheRunDidNotWrite)
{
    std::filesystem::create_directories(mDir + "/a");
    std::filesystem::create_directories(mDir + "/b");
    std::filesystem::create_directories(mDir + "/c");
    AsmNode* first = Product("P.prt", mDir + "/a");
    AsmNode* second = Product("P.prt", mDir + "/b");
    first->SetProductIdentifier("P");
    second->SetProductIdentifier("P");
    // Both products share the identifier P and the file name P.xml, and only the folder tells them
    // apart. Matching by name alone would mix up the two files or leave the second product without
    // a child of its own.
    EXPECT_EQ(OrvDRWTools::AddNewDrawingInfoToProductNode_catp2qln(first, "first"), 0);
    EXPECT_EQ(OrvDRWTools::AddNewDrawingInfoToProductNode_catp2qln(second, "second"), 0);
    EXPECT_EQ(Read(mDir + "/a/P.xml"), "first\n");
    EXPECT_EQ(Read(mDir + "/b/P.xml"), "second\n");
    EXPECT_EQ(second->GetNumChildren(), 1u);

    // A "P.xml" that was there before the run is someone else's: kept whole.
    std::ofstream(mDir + "/c/P.xml") << "theirs\n";
    AsmNode* third = Product("P.prt", mDir + "/c");
    third->SetProductIdentifier("P");
    // The refusal is complete: the result is 1, the file keeps its contents and the product gets
    // no attribute, so the structure never claims a text that is not in the file beside it.
    EXPECT_EQ(OrvDRWTools::AddNewDrawingInfoToProductNode_catp2qln(third, "mine"), 1);
    EXPECT_EQ(Read(mDir + "/c/P.xml"), "theirs\n");
    EXPECT_EQ(third->GetGenAttr("AsmNodeGenAttr_PROD_TBSV"), "");
    EXPECT_NE(FileLog().find("Could not write XML file with TBSV contents for >P<"), std::string::npos);
    // The same text in it, from an earlier run, is what is asked: kept and used.
    EXPECT_EQ(OrvDRWTools::AddNewDrawingInfoToProductNode_catp2qln(third, "theirs"), 0);
    EXPECT_EQ(third->GetGenAttr("AsmNodeGenAttr_PROD_TBSV"), "theirs");
}

// A TBSV file the input names goes to its product whatever its name; only
// the product's own "<base>.xml" is deleted.
TEST_F(OrvDRWToolsTest, AnyTbsvFileIsReadButOnlyTheProductsOwnIsDeleted)
{
    SetOption("QuorelDeleteTBSVXMLFile", "Yes");
    std::filesystem::create_directories(mDir + "/other");
    std::ofstream(mDir + "/other/A100.xml") << "<x/>\n";
    AsmNode* product = Product("A100.prt");
    AsmNode* foreign = Tbsv("secret.xml", "<x/>\n", {product});
    // Built by hand because Tbsv() puts its files in mDir. The name fits A100.prt, but the file
    // lies in another folder and hangs below C.prt, so a check of the name alone against any
    // product would wrongly accept it.
    AsmNode* elsewhere = Append(new AsmLeafOther("A100.xml", "A100.xml"));
    elsewhere->SetExternalName("A100.xml", 0);
    elsewhere->SetExternalPath(mDir + "/other", 0);
    elsewhere->SetQlnFileEntity(Entity("j0TBPar"), 0);
    new AsmLink(Product("C.prt"), elsewhere, 1);
    EXPECT_EQ(OrvDRWTools::PropagateDrawingInfoToProductNode(foreign), 0);
    EXPECT_EQ(product->GetGenAttr("AsmNodeGenAttr_PROD_TBSV"), "<x/>\n");
    EXPECT_EQ(OrvDRWTools::PropagateDrawingInfoToProductNode(elsewhere), 0);
    // Both files were read with success and the delete option is on, yet neither is registered:
    // reading a file and being allowed to delete it are decided separately.
    EXPECT_TRUE(DeleteCandidates().empty());
    EXPECT_EQ(Count("Refused to delete the TBSV file >" + mDir + "/secret.xml<"), 1);
    EXPECT_EQ(Count("Refused to delete the TBSV file >" + mDir + "/other/A100.xml<"), 1);

    // This one lies beside A100.prt and has its base name, A100 plus ".xml", so it is registered
    // for deletion under its full path.
    AsmNode* own = Tbsv("A100.xml", "<tb/>\n", {product});
    EXPECT_EQ(OrvDRWTools::PropagateDrawingInfoToProductNode(own), 0);
    EXPECT_EQ(DeleteCandidates(), std::vector<std::string>{own->GetExternalFullPath()});
}

TEST_F(OrvDRWToolsTest, DrawingRecordsRoundTripAndShortLinesAreRejected)
{
    std::string file, node, assoc, detail;
    // The last field is empty here, so the record ends with two separators in a row except for the
    // field between them having no characters; the closing separator is what shows that the field
    // is present.
    const std::string assocLine = OrvDRWTools::MakeDrawingAssocRecord("/w/d.prt", "<no assoc>", "<no assoc>", "");
    EXPECT_EQ(assocLine, "<DRW      ASSOC>|%|/w/d.prt|%|<no assoc>|%|<no assoc>|%|");
    EXPECT_EQ(OrvDRWTools::ParseDrawingAssocRecord(assocLine, file, node, assoc, detail), 0);
    // Cutting three characters removes exactly the closing "|%|", so a line truncated while being
    // written is rejected instead of being read with a missing detail.
    EXPECT_EQ(
        OrvDRWTools::ParseDrawingAssocRecord(assocLine.substr(0, assocLine.size() - 3), file, node, assoc, detail), 1);
    // The record tag has to stand at the very start of the line; a single leading blank is enough
    // for a rejection.
    EXPECT_EQ(OrvDRWTools::ParseDrawingAssocRecord(" " + assocLine, file, node, assoc, detail), 1);
    std::string name, tbsv;
    EXPECT_EQ(OrvDRWTools::ParseDrawingInfoRecord("<DRW       INFO>|%|d.prt", name, tbsv), 1);
    EXPECT_EQ(OrvDRWTools::ParseDrawingInfoRecord(OrvDRWTools::MakeDrawingInfoRecord("d.prt", "v"), name, tbsv), 0);
    EXPECT_EQ(tbsv, "v");
    EXPECT_NE(FileLog().find("Invalid too short token line >"), std::string::npos);
    EXPECT_NE(FileLog().find("Invalid token line > <DRW"), std::string::npos);

    // A separator or a line break in a field cannot cut or forge a record.
    const std::string forged = "x|%|y\n<DRW      ASSOC>|%|/etc/passwd|%|top.prt|%|a|%|";
    const std::string line = OrvDRWTools::MakeDrawingAssocRecord("/w/d.prt", "top.prt", forged, "");
    EXPECT_EQ(line.find('\n'), std::string::npos);
    EXPECT_EQ(OrvDRWTools::ParseDrawingAssocRecord(line, file, node, assoc, detail), 0);
    // Parsing gives back the original value, so the writer's encoding loses nothing, and the empty
    // detail after it is still found in its own place.
    EXPECT_EQ(assoc, forged);
    EXPECT_EQ(detail, "");
}

TEST_F(OrvDRWToolsTest, AssocRecordsRebuildTheDrawingsInTheParent)
{
    AsmNode* top = Product("top.prt");
    const std::string info = mDir + "/info.txt";
    SetOption("QuorelLogSubProcInfoFile", info);
    // An orphan carries "<no assoc>" in both the node and the association field, and the reason
    // for it travels in the last field.
    const std::string orphan = OrvDRWTools::MakeDrawingAssocRecord(mDir + "/X1.prt", "<no assoc>", "<no assoc>",
                                                                   "(REASON: no assoc.to any prt)");
    // Five lines: the orphan twice, one record of another kind, one drawing whose product exists
    // and one whose product does not.
    std::ofstream(info) << orphan << "\n"
                        << "<ERROR         >|%|something\n"
                        << OrvDRWTools::MakeDrawingAssocRecord(mDir + "/d.prt", "top.prt", "top.prt", "") << "\n"
                        << OrvDRWTools::MakeDrawingAssocRecord(mDir + "/e.prt", "nobody.prt", "x", "") << "\n"
                        << orphan << "\n";
    OrvDRWTools::GetDrawingAssocInfoFromFile(g_MasterAsmStruct);

    // Two sub-processes reporting the same orphan count once.
    EXPECT_EQ(OrvQuorelStats::GetSublist(mDir + "/X1.prt", QUOR_STATS_NONASSOC_DRAW).size(), 1u);
    AsmNode* drawing = g_MasterAsmStruct.FindPhysicalNodeByExtName("d.prt", 0);
    ASSERT_NE(drawing, nullptr);
    ASSERT_EQ(drawing->GetNumFathers(), 1u);
    EXPECT_EQ(drawing->GetFatherLink(0)->GetFather(), top);
    EXPECT_EQ(drawing->GetFatherLink(0)->GetInstanceName(), "prt Dependency");
    AsmNode* lone = g_MasterAsmStruct.FindPhysicalNodeByExtName("X1.prt", 0);
    ASSERT_NE(lone, nullptr);
    // The orphan does not stay loose: it hangs below a collector node, recognised by a marker that
    // ends in the drawing's base name X1.
    EXPECT_EQ(lone->GetFatherLink(0)->GetFather()->HasMarker("NON-ASSIGNABLE FILE(s) FOR X1"), 1);
    EXPECT_EQ(Count("Cannot get node matching >nobody.prt<, drawing associativity info may be incomplete"), 1);
    // The four association records are each logged, including the duplicate and the one without a
    // matching node. The error line is passed over.
    EXPECT_EQ(Count("[INFOFILE-DRA]"), 4);
}

TEST_F(OrvDRWToolsTest, InfoRecordsGiveDrawingsTheirTbsvValue)
{
    AsmNode* drawing = Drawing("d.prt");
    const std::string info = mDir + "/info.txt";
    SetOption("QuorelLogSubProcInfoFile", info);
    std::ofstream(info) << OrvDRWTools::MakeDrawingInfoRecord("d.prt", "sheet 1") << "\n"
                        << OrvDRWTools::MakeDrawingInfoRecord("gone.prt", "x") << "\n";
    OrvDRWTools::GetDrawingInfoFromFile(g_MasterAsmStruct);
    // The record names the drawing by file name without a folder, and that is matched against the
    // external name. The record for gone.prt finds no node and costs one warning, without
    // affecting the first.
    EXPECT_EQ(drawing->GetGenAttr("AsmNodeGenAttr_DRAW_TBSV"), "sheet 1");
    EXPECT_EQ(Count("Cannot get node matching >gone.prt<, drawing info may be incomplete"), 1);
    EXPECT_EQ(Count("[INFOFILE-DRI]"), 2);
}

TEST_F(OrvDRWToolsTest, ADrawingTakesThePlaceOfTheArtificialRootOnly)
{
    AsmNode* top = Product("top.prt");
    AsmNode* drawing = Drawing("d.prt");
    // Here the structure has no artificial root, so the call only logs that fact and leaves the
    // nodes as they are.
    OrvDRWTools::AddDrawingAsARR000(drawing, "top.prt", nullptr);
    EXPECT_EQ(Count(" of file >OrvDRWToolsNodes.cpp< --- No artificial root node"), 1);
    EXPECT_EQ(drawing->GetExternalName(), "d.prt");

    // The reset discards the nodes of the first half, so top and drawing are assigned anew before
    // they are used again.
    OrvAsmTestState::ResetStruct(g_MasterAsmStruct);
    AsmNode* artificial = Product("ARR00000000.prt");
    top = Product("top.prt");
    new AsmLink(artificial, top, 1);
    drawing = Drawing("d.prt");
    OrvDRWTools::AddDrawingAsARR000(drawing, "top.prt", nullptr);
    EXPECT_EQ(g_MasterAsmStruct.GetRootNode(), drawing);
    // Exactly one father shows that the link from the artificial root was replaced. A second link
    // would leave top.prt in the structure twice.
    ASSERT_EQ(top->GetNumFathers(), 1u);
    EXPECT_EQ(top->GetFatherLink(0)->GetFather(), drawing);
    EXPECT_EQ(Count("Replacing the artificial root node with >d.prt<"), 1);
}

TEST_F(OrvDRWToolsTest, WhereADrawingIsLinked)
{
    struct Case
    {
        const char* assignments;
        const char* labels;
        int orphan;
        const char* assoc;
        const char* father; // external name, "" none
        const char* label;
    };
    // With orphans standalone, an assigned drawing goes below the given product, and an orphan
    // goes below a collector that bears its own name, d.prt. ToRoot ignores the given top.prt and
    // links to root.prt. Plain ToLeastCommonMultiple leaves an orphan without a father. The label
    // is the file name, or with "Assocs" the association text, where an empty one is shown as "?".
    const Case cases[] = {
        {"ToLeastCommonMultipleAndOrphansStandalone", "Basename", 0, "top.prt", "top.prt", "d.prt"},
        {"ToLeastCommonMultipleAndOrphansStandalone", "Assocs", 0, "", "top.prt", "Associated to ?"},
        {"ToLeastCommonMultipleAndOrphansStandalone", "Filename", 1, "", "d.prt", "d.prt"},
        {"ToRoot", "Assocs", 0, "sub.prt", "root.prt", "Associated to sub.prt"},
        {"ToLeastCommonMultiple", "Basename", 1, "", "", "d.prt"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.assignments) + " " + c.labels);
        // Each row starts from an empty structure with its own root.prt above top.prt; otherwise
        // nodes left from an earlier row could be found as fathers.
        OrvAsmTestState::ResetStruct(g_MasterAsmStruct);
        SetOption("QuorelDrawingAssignments", c.assignments);
        SetOption("QuorelDrawingLabels", c.labels);
        AsmNode* root = Product("root.prt");
        AsmNode* top = Product("top.prt");
        new AsmLink(root, top, 1);
        AsmNode* drawing = Drawing("d.prt");
        OrvDRWTools::AssignDrawingToProduct(drawing, c.orphan == 1 ? nullptr : top, c.orphan, c.assoc, nullptr);
        EXPECT_EQ(drawing->GetProductLabel(), c.label);
        EXPECT_EQ(drawing->GetProductIdentifier(), "d.prt");
        if (*c.father == '\0')
        {
            EXPECT_EQ(drawing->GetNumFathers(), 0u);
            continue;
        }
        ASSERT_EQ(drawing->GetNumFathers(), 1u);
        EXPECT_EQ(drawing->GetFatherLink(0)->GetFather()->GetExternalName(), c.father);
        EXPECT_EQ(drawing->GetFatherLink(0)->GetInstanceName(), "prt Dependency");
        EXPECT_EQ(drawing->GetFatherLink(0)->GetRelCount(), 1);
    }
    // Two orphans of one part number share their collector.
    SetOption("QuorelDrawingAssignments", "ToLeastCommonMultipleAndOrphansStandalone");
    AsmNode* a = Drawing("q.prt");
    AsmNode* b = Drawing("q.prt");
    OrvDRWTools::AssignDrawingToProduct(a, nullptr, 1, "", nullptr);
    OrvDRWTools::AssignDrawingToProduct(b, nullptr, 1, "", nullptr);
    EXPECT_EQ(a->GetFatherLink(0)->GetFather(), b->GetFatherLink(0)->GetFather());
}

TEST_F(OrvDRWToolsTest, TifFilesAndModelFathers)
{
    // Only the end of the name counts, so ".tif.bak" is no TIF file and gives 0. Upper case and
    // the longer ".TIFF" are accepted and give 1, although no node is added before QuorelAddTiffs
    // is set.
    EXPECT_EQ(OrvDRWTools::AddTiffDrawing(g_MasterAsmStruct, mDir + "/scan.tif.bak", nullptr), 0);
    EXPECT_EQ(OrvDRWTools::AddTiffDrawing(g_MasterAsmStruct, mDir + "/SCAN.TIFF", nullptr), 1);
    EXPECT_EQ(g_MasterAsmStruct.GetNumNodes(), 0);
    SetOption("QuorelAddTiffs", "ToPartNumber");
    AsmNode* product = Product("4711.prt");
    product->SetProductIdentifier("4711");
    // The file's base name 4711 equals the product identifier, which is what places the scan below
    // that product.
    EXPECT_EQ(OrvDRWTools::AddTiffDrawing(g_MasterAsmStruct, mDir + "/4711.tif", nullptr), 1);
    AsmNode* tif = g_MasterAsmStruct.FindPhysicalNodeByExtName("4711.tif", 0);
    ASSERT_NE(tif, nullptr);
    ASSERT_EQ(tif->GetNumFathers(), 1u);
    EXPECT_EQ(tif->GetFatherLink(0)->GetFather(), product);

    std::string reason;
    AsmNode* model = Model("m.prt");
    EXPECT_EQ(OrvDRWTools::GetUniqueFatherOfModel(model, reason), nullptr);
    EXPECT_EQ(reason, "assoc.CATPart/model (m.prt) has no fathers");
    // Two separate nodes with the same file name count as one father, and the first linked is
    // returned. Only a father with another name, g.prt below, makes the answer ambiguous and the
    // result null.
    AsmNode* one = Product("f.prt");
    AsmNode* same = Product("f.prt");
    new AsmLink(one, model, 1);
    new AsmLink(same, model, 1);
    EXPECT_EQ(OrvDRWTools::GetUniqueFatherOfModel(model, reason), one);
    new AsmLink(Product("g.prt"), model, 1);
    EXPECT_EQ(OrvDRWTools::GetUniqueFatherOfModel(model, reason), nullptr);
    // Each distinct name is listed once, although two of the three fathers are called f.prt.
    EXPECT_EQ(reason, "assoc.CATPart/model (m.prt) has distinct fathers (g.prt/f.prt)");
}

// A directory scan's drawings: one of an assembly hangs below it, one that
// references nothing is reported and collected as an orphan.
TEST_F(OrvDRWToolsTest, DrawingsOfTheWorkingDirectory)
{
    ORVNXOptionManager::GetInstance().Set("QuorelDrawingClassification", "Standard");
    WritePart("leaf.prt");
    WritePart("top.prt", {"leaf.prt"});
    WritePart("d.prt", {"top.prt"}, true);
    // A drawing that references nothing is one by its part type attribute.
    std::ofstream(mDir + "/lone.prt") << "NXSIM-PART 1\npart uid=|units=MM\nattr TZR_PARTTYPE|String|0|-|DWG\n";
    // The product tree has to exist before the scan: d.prt references top.prt, and its father is
    // found among the nodes already present.
    AsmNode* top = Product("top.prt");
    new AsmLink(top, Model("leaf.prt"), 1);
    OrvNXDRWTools::AddDrawingsToAsmStruct(g_MasterAsmStruct, false, false, false);

    AsmNode* drawing = g_MasterAsmStruct.FindPhysicalNodeByExtName("d.prt", 0);
    ASSERT_NE(drawing, nullptr);
    ASSERT_EQ(drawing->GetNumFathers(), 1u);
    EXPECT_EQ(drawing->GetFatherLink(0)->GetFather(), top);
    EXPECT_EQ(Count("Proceed NX drawing detection: adding file >d.prt<"), 1);
    EXPECT_EQ(Count(">lone.prt< cannot be assigned unambiguously to the master structure"), 1);
    EXPECT_EQ(Count("(REASON: no assoc.to any prt)"), 1);
    // The orphan is recorded in the statistics under its full path and is still placed in the
    // structure below a collector.
    EXPECT_EQ(OrvQuorelStats::HasFile(QUOR_STATS_NONASSOC_DRAW, mDir + "/lone.prt"), 1);
    AsmNode* lone = g_MasterAsmStruct.FindPhysicalNodeByExtName("lone.prt", 0);
    ASSERT_NE(lone, nullptr);
    EXPECT_EQ(lone->GetFatherLink(0)->GetFather()->HasMarker("NON-ASSIGNABLE FILE(s) FOR lone"), 1);
    EXPECT_EQ(Count("Enforce assignment of 'orphanized' >lone.prt< to a standalone part"), 1);
}

// A drawing-association sub-process handles the drawings of its range only
// and hands what it found to its parent as records.
TEST_F(OrvDRWToolsTest, ADrawingSubProcessWritesRecordsForItsRange)
{
    ORVNXOptionManager::GetInstance().Set("QuorelDrawingClassification", "Standard");
    WritePart("leaf.prt");
    WritePart("top.prt", {"leaf.prt"});
    WritePart("a.prt", {"top.prt"}, true);
    WritePart("z.prt", {"top.prt"}, true);
    std::ofstream(mDir + "/lone.prt") << "NXSIM-PART 1\npart uid=|units=MM\nattr TZR_PARTTYPE|String|0|-|DWG\n";
    AsmNode* top = Product("top.prt");
    new AsmLink(top, Model("leaf.prt"), 1);
    const std::string info = mDir + "/info.txt";
    SetOption("QuorelSubProcMode", "11");
    SetOption("QuorelSubProcLevel", "1");
    SetOption("QuorelLogSubProcInfoFile", info);
    // Whole paths are compared: ".../0/z.prt" lies before ".../a.prt", "z.prt" would not.
    SetOption("QuorelSubProcMinFile", mDir + "/0/z.prt");
    // The range runs up to m.prt, so a.prt and lone.prt fall inside it, while z.prt sorts behind
    // it and is left to another process.
    SetOption("QuorelSubProcMaxFile", mDir + "/m.prt");
    OrvNXDRWTools::AddDrawingsToAsmStruct(g_MasterAsmStruct, false, false, false);

    // The whole file is compared, so the records must come in path order, one per line, with
    // nothing for z.prt and no other kind of record between them.
    EXPECT_EQ(Read(info), OrvDRWTools::MakeDrawingAssocRecord(mDir + "/a.prt", "top.prt", "top.prt", "") + "\n" +
                              OrvDRWTools::MakeDrawingAssocRecord(mDir + "/lone.prt", "<no assoc>", "<no assoc>",
                                                                  "(REASON: no assoc.to any prt)") +
                              "\n");
    // Writing records does not replace the normal work: the sub-process also adds the drawing to
    // its own structure, but only for files within its range.
    EXPECT_NE(g_MasterAsmStruct.FindPhysicalNodeByExtName("a.prt", 0), nullptr);
    EXPECT_EQ(g_MasterAsmStruct.FindPhysicalNodeByExtName("z.prt", 0), nullptr);
    EXPECT_EQ(Count("< is 'right of' lastfile >m.prt<"), 1);
    EXPECT_EQ(Count("[INFOFILE-DRA]"), 2);
}

} // namespace
