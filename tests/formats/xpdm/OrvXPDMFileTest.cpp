/*
 * Checks how an XPDM file is opened, when the run ends because of it, and what the info file on
 * new products holds. OrvXPDMFile is reached through its single instance and the nodes through
 * g_MasterAsmStruct, so state outlives a single call. Tests with several parts therefore call
 * SetUp again before the next part, and the loop over cases adds a TearDown after each.
 */
#include <string>

#include <gtest/gtest.h>

#include "base/system/OrvFileTools.h"
#include "formats/xml/OrvXMLFileGeneric.h"
#include "tests/formats/xpdm/XpdmTestSupport.h"

namespace
{
const char* const kDocument = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                              "<XPDMXML><ProductStructure rootRefs=\"p1\"><Product id=\"p1\"><ID>A</ID></Product>"
                              "</ProductStructure></XPDMXML>\n";
} // namespace

using XPDMFileTest = XpdmTest;

TEST_F(XPDMFileTest, ReadsTheTreeWithItsEncodingAndWritesTheCopyOnlyWhenAsked)
{
    const std::string path = Parse(kDocument);
    OrvXPDMFile* file = OrvXPDMFile::GetInstance();
    ASSERT_NE(file->GetRoot(), nullptr);
    // Encoding 2 is the value for the UTF-8 declaration; the ISO-8859-1 file further down gives 1.
    EXPECT_EQ(file->GetEncoding(), 2);
    EXPECT_EQ(file->GetRoot()->GetEncoding(), 2);
    EXPECT_EQ(OrvFileTools::FileExists(path + ".modified.xml"), 0);

    // Starts the fixture over, then sets the switch, which has to be in place before the file is
    // parsed.
    SetUp();
    SetTestSwitch("OrvXPDMFile");
    const std::string latin = Parse("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n<XPDMXML/>\n", "b.xpdm");
    EXPECT_EQ(OrvXPDMFile::GetInstance()->GetEncoding(), 1);
    // The copy's name is the full input name with the ending added, here b.xpdm.modified.xml.
    EXPECT_EQ(OrvFileTools::FileExists(latin + ".modified.xml"), 1);
}

TEST_F(XPDMFileTest, MissingOrCutFileEndsTheRunBeforeAnyStructure)
{
    OrvXPDMFile* file = OrvXPDMFile::GetInstance();
    EXPECT_ABORT(file->Open(mDir / "none.xpdm", ""),
                 "OrvXPDMFile (ctor): File " + (mDir / "none.xpdm") + " does not exist");

    // The first products parse; the instances behind the cut would be lost.
    const std::string whole = std::string(kDocument);
    // The cut leaves the one product complete but drops the closing tags of ProductStructure and
    // XPDMXML, so the text is no longer well-formed.
    const std::string cut = whole.substr(0, whole.find("</ProductStructure>"));
    EXPECT_ABORT(Parse(cut), "XPDM input file >" + (mDir / "in.xpdm") + "< cannot be read whole, no part is changed");
    EXPECT_NE(Log().find("XML"), std::string::npos);
}

TEST_F(XPDMFileTest, NewFilesInfoHasOneEscapedLinePerKnownProduct)
{
    auto* product = new AsmNode("P-4711.CATProduct", 0);
    product->SetId("P-4711");
    Append(product);
    auto* odd = new AsmNode("odd.CATProduct", 0);
    // The id holds both characters that structure the info file: the bar between the fields and
    // the line feed between the entries. They have to come out as %7C and %0A.
    odd->SetId("a|b\nc");
    Append(odd);
    // Only what would break a line is guarded: a percent sign stays.
    auto* percent = new AsmNode("P%1.CATProduct", 0);
    percent->SetId("P%1");
    Append(percent);
    const std::string info = mDir / "new.txt";
    SetOption("QuorelNewFiles", info);
    // Old content must be gone afterwards, so writing has to replace the file and not append to
    // it.
    mDir.Write("new.txt", "old content\n");

    OrvXPDMImport::WriteNewFileInfo(
        {"P-4711.CATProduct", "ARR00000000.prt", "ghost.CATProduct", "odd.CATProduct", "P%1.CATProduct"});
    // Five names give three lines, in the order of the list. The ghost has no node and is warned
    // of, while the ARR name is left out without a word in the log.
    EXPECT_EQ(TempDir::ReadFile(info), "P-4711|P-4711.CATProduct\na%7Cb%0Ac|odd.CATProduct\nP%1|P%1.CATProduct\n");
    EXPECT_NE(Log().find(">ghost.CATProduct< pretends to be a new file, but it is not part of the master struct"),
              std::string::npos);
    EXPECT_EQ(Log().find("ARR00000000"), std::string::npos);

    // An empty list still empties the file, so entries of an earlier call do not linger.
    OrvXPDMImport::WriteNewFileInfo({});
    EXPECT_EQ(TempDir::ReadFile(info), "");
    EXPECT_NE(Log().find("<empty list>"), std::string::npos);

    SetOption("QuorelNewFiles", "");
    ClearLogs();
    OrvXPDMImport::WriteNewFileInfo({"P-4711.CATProduct"});
    EXPECT_EQ(Log().find("writing the info file"), std::string::npos);
}

TEST_F(XPDMFileTest, ReadFileNeedsAnEmptyStructureAndEndsWithoutRootProduct)
{
    struct Case
    {
        const char* name;
        std::string document;
    };
    const Case cases[] = {
        {"no ProductStructure", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<XPDMXML/>\n"},
        {"empty rootRefs", Document("", Product("p1", "A"))},
    };
    for (const Case& c : cases)
    {
        SetUp();
        const std::string path = mDir.Write("in.xpdm", c.document);
        EXPECT_ABORT(mImport->ReadFile(path), "No root product");
        // The run has to end before post-processing starts, not merely at some later point.
        EXPECT_EQ(Log().find("Start    post-processing"), std::string::npos) << c.name;
        TearDown();
    }
    // Without "rootRefs" the placeholder text is the id that is not found.
    SetUp();
    EXPECT_ABORT(mImport->ReadFile(mDir.Write("in.xpdm", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<XPDMXML>"
                                                         "<ProductStructure>" +
                                                             Product("p1", "A") + "</ProductStructure></XPDMXML>\n")),
                 "Did not find <Product> entity with ID ><HalvexNX: unknown attrval for attr [rootRefs] within xml "
                 "entity ID-1><");
    // The failed search for the root product comes before any node is made.
    EXPECT_EQ(g_MasterAsmStruct.GetNumNodes(), 0);
    TearDown();

    // One node already in the structure makes ReadFile return without scanning. Had it read the
    // document, p1 would have made the count 2.
    SetUp();
    Append(new AsmNode("there.prt", 0));
    mImport->ReadFile(mDir.Write("in.xpdm", kDocument));
    EXPECT_EQ(g_MasterAsmStruct.GetNumNodes(), 1);
    EXPECT_EQ(Log().find("Start    scanning"), std::string::npos);
}
