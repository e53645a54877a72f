/*
 * Checks the export helpers that turn revision text, ids, paths and assembly nodes into the
 * content of a QLN file. Tests compare tables of input with literal results, or write into a
 * string stream and look at its text. Ids, encoding and run directions are shared by the whole
 * process, so the fixture clears them around each test.
 */
#include <sstream>
#include <string>

#include "run/AsmStructPasses.h"
#include "run/OrvRunState.h"
#include "asm/OrvQLNExportTypes.h"
#include "asm/AsmLeafNXPart.h"
#include "asm/AsmNodeNXProd.h"
#include "asm/AsmNodeProdV5.h"
#include "qln/OrvQLNExportUtils.h"
#include "qln/OrvQLNFile.h"
#include "tests/asm/AsmTestSupport.h"
#include "tests/support/OrvQLNTestState.h"

namespace
{

class QlnExportUtilsTest : public AsmTest
{
protected:
    void SetUp() override
    {
        AsmTest::SetUp();
        OrvQLNTestState::ResetFile();
        OrvQLNTestState::ResetExportUtils();
    }
    // The directions are switched off again because one test turns the first on, and they are held
    // outside the fixture.
    void TearDown() override
    {
        OrvRunState::SetDirections(false, false);
        AsmTest::TearDown();
        OrvQLNTestState::ResetExportUtils();
        OrvQLNTestState::ResetFile();
    }
};

TEST_F(QlnExportUtilsTest, RevisionAndSequence)
{
    // A comma or a point splits the text, and the numbers are padded to four and three digits:
    // "12.5" gives "0012" and "005". A lone number is a sequence, so "7" gives "007" and no
    // revision. Text that does not fit, such as "1a,2", comes back whole as the revision, with an
    // empty sequence.
    const struct
    {
        const char* text;
        const char* revision;
        const char* sequence;
    } cases[] = {
        {"1,2", "0001", "002"},          {"12.5", "0012", "005"},
        {"1,2.3", "1,2.3", ""},          {"7", "", "007"},
        {"12345,6789", "12345", "6789"}, {"1a,2", "1a,2", ""},
        {"2,3 ZGS x", "0002", "003"},    {"2,3ZGS", "2,3ZGS", ""},
        {"12abc", "12abc", ""},
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(OrvQLNExportUtils::GetRevFromRevSeq(c.text), c.revision) << c.text;
        EXPECT_EQ(OrvQLNExportUtils::GetSeqFromRevSeq(c.text), c.sequence) << c.text;
    }
}

TEST_F(QlnExportUtilsTest, IdsContinueAfterTheHighestEntityIdAndStay)
{
    OrvQLNFile* file = OrvQLNFile::GetInstance();
    file->SetHighestEntityId(4000);
    EXPECT_EQ(OrvQLNExportUtils::GetIntQLNID("a"), "4001");
    EXPECT_EQ(OrvQLNExportUtils::GetIntQLNID("b"), "4002");
    EXPECT_EQ(OrvQLNExportUtils::GetIntQLNID("a"), "4001");
    EXPECT_EQ(file->GetHighestEntityId(), 4002);
}

TEST_F(QlnExportUtilsTest, NullStreamsAndTheForwardDirectionWriteNothing)
{
    // The encoding starts at a value that WriteHeader would replace, so its survival shows that
    // the null stream ended the call before anything was set.
    OrvQLNFile::SetQLNOutEncoding(ORV_QLN_ATTR_ENCODING_ISO8859);
    OrvQLNExportUtils::WriteHeader(nullptr, "x");
    EXPECT_EQ(OrvQLNFile::GetQLNOutEncoding(), ORV_QLN_ATTR_ENCODING_ISO8859);
    std::ostringstream out;
    OrvRunState::SetDirections(true, false);
    OrvQLNExportUtils::WriteNoteEntity(&out);
    EXPECT_TRUE(out.str().empty());
    OrvQLNExportUtils::WriteHeader(&out, "x");
    EXPECT_EQ(OrvQLNFile::GetQLNOutEncoding(), ORV_QLN_ATTR_ENCODING_UTF8);
}

TEST_F(QlnExportUtilsTest, TheDocumentNameIsThePathAsItIs)
{
    // Paths are UTF-8: written once, not encoded again.
    std::ostringstream out;
    // The literal is split after \xAB because a hex escape takes in every hex digit that follows,
    // and the "a" would become part of it.
    const std::string path = "/w/g\xC3\xAB"
                             "ar \xC3\x98\xC2\xB1.qln";
    OrvQLNExportUtils::WriteHeader(&out, path);
    EXPECT_NE(out.str().find("\n  <document_name>" + path + "</document_name>\n"), std::string::npos) << out.str();
}

TEST_F(QlnExportUtilsTest, FileClassesOfNodes)
{
    // The extension alone does not decide: a .CATProduct is j0CatPrd with LU 0 but j0CatArc with
    // LU 2, and a .prt depends on the node's class.
    const struct
    {
        AsmNode* node;
        int lu;
        const char* fileClass;
    } cases[] = {
        {new AsmNodeProdV5("/w/a.CATProduct", ""), 0, "j0CatPrd"},
        {new AsmNodeProdV5("/w/b.CATProduct", ""), 2, "j0CatArc"},
        {new AsmLeafNXPart("/w/c.CATPart"), 2, "j0CatPrt"},
        {new AsmLeafNXPart("/w/d.TIF"), 0, "TIFF"},
        {new AsmNodeNXProd("/w/e.prt"), 0, "j0NXAsm"},
        {new AsmLeafNXPart("/w/f.prt"), 0, "j0NXPrt"},
        {new AsmNodeProdV5("/w/g.unknown", ""), 0, "<unknown node file type (missing extension?)>"},
    };
    for (const auto& c : cases)
    {
        Append(c.node);
        c.node->SetLU(c.lu);
        EXPECT_EQ(OrvQLNExportTypes::GetNodeFileType(c.node, 0), c.fileClass) << c.node->GetExternalName();
    }
    EXPECT_NE(Log().find("OrvQLNExportUtils::GetNodeFileType does not yet support this type of node : "),
              std::string::npos);
    EXPECT_ABORT(OrvQLNExportTypes::GetNodeFileType(cases[0].node, 1),
                 "OrvQLNExportUtils::GetNodeFileType - readFromNode is NYI");
}

TEST_F(QlnExportUtilsTest, ArtificialRootOnlyWithSeveralOriginalRoots)
{
    SetOption("QuorelQlnExport", "Yes");
    AsmNode* first = Append(new AsmNodeNXProd("/w/a.prt"), "A");
    first->SetOrigRoot(1);
    AsmStructPasses::CreateArtificialRoot(g_MasterAsmStruct);
    EXPECT_FALSE(OrvQLNExportTypes::IsArtRootInQln());
    // The artificial root goes before the second root is appended, so that the next call builds it
    // anew with both original roots present.
    g_MasterAsmStruct.DeleteArtificialRoot();
    AsmNode* second = Append(new AsmNodeNXProd("/w/b.prt"), "B");
    second->SetOrigRoot(1);
    AsmStructPasses::CreateArtificialRoot(g_MasterAsmStruct);
    EXPECT_TRUE(OrvQLNExportTypes::IsArtRootInQln());
    SetTestSwitch("OmitArtRootInQln");
    EXPECT_FALSE(OrvQLNExportTypes::IsArtRootInQln());
}

} // namespace
