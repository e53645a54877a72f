/*
 * Runs the QLN import from entity text to the finished assembly structure and checks what it makes
 * of good and bad input. Small text builders supply the entities; a test then scans them and calls
 * single import steps, or writes a whole file and lets ReadFile do everything. Nodes and links
 * land in the global g_MasterAsmStruct, while the log and a process-wide error code tell how a
 * step went. These outlive a read, so tests that build a structure several times reset them in
 * between. Failures that end the run are caught with EXPECT_ABORT.
 */
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <vector>

#include "run/OrvRunState.h"
#include "main/OrvDriver.h"
#include "masterdata/OrvMDManager.h"
#include "asm/AsmLeafNXPart.h"
#include "asm/AsmLink.h"
#include "asm/AsmLinkSerialize.h"
#include "asm/AsmNodeNXProd.h"
#include "asm/AsmNodeSerialize.h"
#include "base/log/OrvQuorel.h"
#include "main/OrvExportRegistry.h"
#include "main/OrvQLNExport.h"
#include "qln/OrvQLNRunModes.h"
#include "run/OrvSubAssManager.h"
#include "tests/main/QlnImportTestSupport.h"
#include "tests/support/OrvMainTestState.h"
#include "tests/support/OrvLogTestState.h"
#include "tests/support/OrvRunTestState.h"
#include "tests/support/OrvAsmTestState.h"

namespace
{

// Two versions, a product file and a part file below them, and the assembly
// relation that places the part 100 along x.
std::string Gearbox()
{
    // Each builder takes the first of a run of ids. Version(101) writes master 101, version 102
    // and item revision 103; File(104, 102) writes file 104 and, one id higher, the relation that
    // ties it to version 102. Blocks added by a test must keep clear of these ids. The assembly
    // relation names version 102 as its father but master 201, not version 202, as its child.
    return QlnImportTest::Version(101, "A100") + QlnImportTest::File(104, 102, "j0NXAsm", "A100.prt") +
           QlnImportTest::Version(201, "P200") + QlnImportTest::File(204, 202, "j0NXPrt", "P200.prt") +
           QlnImportTest::AssyRel(301, 102, 201, "  Tmatrix41=\"100.0\"\n  J0relcount=\"1\"\n  Findnumber=\"10\"\n");
}

// The gearbox's part files, present as in a run: a read of the gearbox then
// has no product file to make (that takes a sub-process).
void WriteGearboxParts(const TempDir& dir)
{
    dir.Write("A100.prt", "");
    dir.Write("P200.prt", "");
}

// Compares the translation and the scale only. The rotation is fetched because the call fills all
// three together; tests that care about it read it themselves.
void ExpectTranslation(const AsmLink* link, double x, double y, double z, double scale = 1.0)
{
    double rotation[3][3];
    double translation[3];
    double s = 0;
    link->GetTransformation(rotation, translation, s);
    EXPECT_DOUBLE_EQ(translation[0], x);
    EXPECT_DOUBLE_EQ(translation[1], y);
    EXPECT_DOUBLE_EQ(translation[2], z);
    EXPECT_DOUBLE_EQ(s, scale);
}

} // namespace

TEST(OrvQLNImportName, AcceptsNamesEndingInQlnInEitherCase)
{
    // Just the last three letters count, so "aqln" passes without a point and "a.qln.bak" fails.
    // "ln" is shorter than the ending and must be refused without reading before the start of the
    // name.
    struct Case
    {
        const char* name;
        bool accepted;
    } cases[] = {{"a.qln", true},       {"aqln", true},  {"/x/quorel_internal_asm.a.qln", true},
                 {"GEARBOX.QLN", true}, {"a.Qln", true}, {"a.qln.bak", false},
                 {"ln", false}};
    for (const Case& c : cases)
        EXPECT_EQ(OrvQLNImport::IsQLNFile(c.name), c.accepted) << c.name;
    OrvQLNImport import;
    EXPECT_EQ(import.GetImportType(), ORV_IMPORT_TYPE_QLN);
    EXPECT_EQ(OrvSpecImport::GetName(import.GetImportType()), "QLN");
}

TEST_F(QlnImportTest, BuildsNodesAndLinksFromTheEntities)
{
    const OrvQLNEntityList& entities = Scan(Gearbox());
    OrvQLNImport::CreateAsmStruct(mDir / "scan.qln", entities);

    // Two versions and two files give four nodes. Masters, item revisions and relations make none;
    // a version node keeps pointers to its master and item revision entities instead.
    ASSERT_EQ(g_MasterAsmStruct.GetNumNodes(), 4);
    AsmNode* assembly = g_MasterAsmStruct.FindNodeById("ID102");
    AsmNode* assemblyFile = g_MasterAsmStruct.FindNodeById("ID104");
    AsmNode* part = g_MasterAsmStruct.FindNodeById("ID202");
    AsmNode* partFile = g_MasterAsmStruct.FindNodeById("ID204");
    ASSERT_TRUE(assembly && assemblyFile && part && partFile);
    EXPECT_TRUE(assembly->HasClassId(1013));
    // A version node made here carries the placeholder /NULL as its external name; the real name,
    // A100.prt, belongs to the file node below it.
    EXPECT_EQ(assembly->GetExternalName(), "/NULL");
    EXPECT_EQ(assembly->GetProductIdentifier(), "A100");
    EXPECT_EQ(assembly->GetProductRevision(), "B,003");
    EXPECT_EQ(assembly->GetQlnVersionEntity(), Entity("ID102"));
    EXPECT_EQ(assembly->GetQlnItemrevEntity(), Entity("ID103"));
    EXPECT_EQ(assembly->GetQlnMasterEntity(), Entity("ID101"));
    EXPECT_TRUE(assemblyFile->HasClassId(1013));
    EXPECT_EQ(assemblyFile->GetExternalName(), "A100.prt");
    EXPECT_TRUE(partFile->HasClassId(1011));
    EXPECT_EQ(partFile->GetQlnFileEntity(), Entity("ID204"));

    // Version to product file, version to part file, and the assembly relation.
    ASSERT_EQ(assembly->GetNumChildren(), 2);
    EXPECT_EQ(assembly->GetChildLink(0)->GetChild(), assemblyFile);
    // The link to the file comes first and the placement second. The test that reads a serialised
    // structure back relies on the same order.
    AsmLink* placement = assembly->GetChildLink(1);
    EXPECT_EQ(placement->GetChild(), part);
    ExpectTranslation(placement, 100, 0, 0);
    EXPECT_EQ(placement->GetRelCount(), 1);
    // The relation's Findnumber, 10 in the gearbox, becomes the product description of the link.
    EXPECT_EQ(placement->GetProductDescription(), "10");
    EXPECT_EQ(placement->GetQlnEntity(), Entity("ID301"));
    ASSERT_EQ(part->GetNumChildren(), 1);
    EXPECT_EQ(part->GetChildLink(0)->GetChild(), partFile);
    EXPECT_TRUE(Logged("Finished to set up the master structure"));
}

TEST_F(QlnImportTest, ReadFileEndsWithTheCodeOfItsFailure)
{
    const std::string empty = mDir.Write("empty.qln", "");
    const std::string noVersions = WriteQln("noversion.qln", "<J0prtmst x-id=\"ID1\"\n  Class=\"j0PrtMst\"\n/>\n");
    // The text is framed first and cut afterwards, so the file has a proper start but stops inside
    // the assembly relation and lacks its end.
    std::string cut = Framed(Gearbox());
    cut.resize(cut.find("Tmatrix41"));
    const std::string truncated = mDir.Write("cut.qln", cut);
    // The code separates two kinds of failure: a missing, empty or cut file gives 299, while a
    // complete file without any version gives 260.
    struct Case
    {
        std::string file;
        int code;
        std::string text;
    } cases[] = {
        {mDir / "missing.qln", 299, "Quellin master file >" + (mDir / "missing.qln") + "< does not exist"},
        {empty, 299, "< exists, but is empty"},
        {noVersions, 260, "No root product"},
        {truncated, 299, "< is incomplete"},
    };
    for (const Case& c : cases)
    {
        // An aborted read leaves the structure, the entities, the error code and the run state as
        // they were at that moment. Without these resets the 299 of an earlier case could still
        // stand when the 260 of the third one is checked.
        OrvAsmTestState::ResetStruct(g_MasterAsmStruct);
        ResetQln();
        OrvLogTestState::ResetQuorel();
        OrvRunTestState::ResetRunState();
        OrvMainTestState::ResetDriver();
        OrvQLNImport import;
        EXPECT_ABORT(import.ReadFile(c.file), c.text);
        EXPECT_EQ(OrvQuorel::GetErrorCode(), c.code) << c.file;
    }
}

TEST_F(QlnImportTest, ReadOnlyAsmFileReadsTheInternalFileBesideTheInput)
{
    // With these switches on, ReadFile puts the prefix before the file name and opens that file
    // instead. Neither file exists here, so the name in the abort text shows which one it went
    // for.
    SetTestSwitch("ReadOnlyClassicFile ReadOnlyAsmFile");
    OrvQLNImport import;
    EXPECT_ABORT(import.ReadFile(mDir / "a.qln"),
                 "Quellin master file >" + (mDir / "quorel_internal_asm.a.qln") + "< does not exist");
    // The prefix counts in the file name only, not in a folder name.
    SetTestSwitch("");
    OrvMainTestState::ResetQLNImport();
    std::filesystem::create_directory(mDir / "quorel_internal_asm.d");
    EXPECT_ABORT(import.ReadFile(mDir / "quorel_internal_asm.d/a.qln"), "quorel_internal_asm.d/a.qln< does not exist");
}

TEST_F(QlnImportTest, InternalStructureFileReadsBackTheSerialisedStructure)
{
    // A structure as a parent process holds it, with a shared part placed twice.
    const OrvQLNEntityList& source = Scan(Gearbox());
    OrvQLNImport::CreateAsmStruct(mDir / "scan.qln", source);
    AsmNode* assembly = g_MasterAsmStruct.FindNodeById("ID102");
    AsmNode* part = g_MasterAsmStruct.FindNodeById("ID202");
    // A quarter turn about z. The matrix is not symmetric, so a read that swapped rows and columns
    // would turn the -1 at [0][1] into 1 and fail the last checks.
    const double rotation[3][3] = {{0, -1, 0}, {1, 0, 0}, {0, 0, 1}};
    const double translation[3] = {5, 6, 7};
    // The link is not added to its father by a further call, so the constructor has to do it; the
    // read-back below counts on this third child.
    AsmLink* second = new AsmLink(assembly, part, 1);
    second->SetTransformation(rotation, translation, 1.0);
    second->SetInstanceName("SECOND");

    std::ostringstream body;
    for (int i = 0; i < g_MasterAsmStruct.GetNumNodes(); ++i)
    {
        AsmNodeSerialize node(g_MasterAsmStruct.GetNode(i));
        // The serialisable object has to be filled from the node before it is written, and the
        // same holds for the links below. Each node is followed by its child links in child order,
        // which the index checks after the read depend on.
        node.SynchFromNode();
        node.Serialize(&body);
        const auto children = g_MasterAsmStruct.GetNode(i)->GetNumChildren();
        // The count is const, and a counter of that exact type could not be incremented. The unary
        // plus makes an unnamed value of it, so decltype gives a type that is not const and still
        // compares with the count without a sign mismatch.
        for (decltype(+children) c = 0; c < children; ++c)
        {
            AsmLinkSerialize link(g_MasterAsmStruct.GetNode(i)->GetChildLink(c));
            link.SynchFromLink();
            link.Serialize(&body);
        }
    }
    const std::string internal = WriteQln("quorel_internal_asm.a.qln", body.str());
    // Structure and entities are dropped so that whatever is found after the read can only come
    // from the file. The node and link pointers taken before this point are not used again.
    OrvAsmTestState::ResetStruct(g_MasterAsmStruct);
    ResetQln();
    SetOption("QuorelRenameMethod", "UF_Clone");

    OrvQLNImport import;
    import.ReadFile(internal);

    ASSERT_EQ(g_MasterAsmStruct.GetNumNodes(), 4);
    AsmNode* readAssembly = g_MasterAsmStruct.FindNodeById("ID102");
    AsmNode* readPart = g_MasterAsmStruct.FindNodeById("ID202");
    ASSERT_TRUE(readAssembly && readPart);
    EXPECT_EQ(readAssembly->GetProductIdentifier(), "A100");
    ASSERT_NE(readAssembly->GetQlnVersionEntity(), nullptr);
    EXPECT_EQ(readAssembly->GetQlnVersionEntity()->GetAttrVal("Partnumber"), "A100");
    ASSERT_EQ(readAssembly->GetNumChildren(), 3);
    // Index 0 is the link to the product file, index 1 the relation ID301, and index 2 the link
    // that was added by hand.
    AsmLink* first = readAssembly->GetChildLink(1);
    AsmLink* again = readAssembly->GetChildLink(2);
    EXPECT_EQ(first->GetChild(), readPart);
    EXPECT_EQ(again->GetChild(), readPart);
    ExpectTranslation(first, 100, 0, 0);
    EXPECT_EQ(first->GetProductDescription(), "10");
    // The relation entity comes back with its link, under its old id, so the reading process can
    // still get from a placement to the entity it was made from.
    ASSERT_NE(first->GetQlnEntity(), nullptr);
    EXPECT_EQ(first->GetQlnEntity()->GetPrefixedId(), "ID301");
    ExpectTranslation(again, 5, 6, 7);
    EXPECT_EQ(again->GetInstanceName(), "SECOND");
    double r[3][3], t[3], s;
    again->GetTransformation(r, t, s);
    EXPECT_DOUBLE_EQ(r[0][1], -1);
    EXPECT_DOUBLE_EQ(r[1][0], 1);
    // No post-processing: no artificial root, no component layer.
    EXPECT_FALSE(Logged("Start    post-processing the master structure"));
    // The serialize settings are back on after the read.
    EXPECT_EQ(OrvQLNTypeUtils::GetRegistrationChecks(), 1);
}

TEST_F(QlnImportTest, LinkTransformsAndCountsComeFromTheRelation)
{
    // Two small values lie on either side of what a double can hold: 2.5e-308 is just above the
    // smallest normal number, about 2.2e-308, and is kept, while 1e-400 is out of range, is
    // refused and leaves 0.
    struct Case
    {
        const char* name;
        // The text is put into the relation as it stands, so a row names only the cells it
        // changes. Cells that are absent or empty take the value of the identity matrix, and an
        // absent count is 0.
        std::string attributes;
        // The last of these is the expected rotation cell [0][0], which Tmatrix11 feeds. It is 1
        // except in the row with "abc": that cell is read as 0, the determinant becomes 0 as well,
        // and the determinant warning follows.
        double x, y, z, scale, r11;
        // A bad count is treated more mildly than a bad matrix cell: "3x" gives 0 and a warning,
        // but the input is not refused.
        int relCount;
        // Null means that the log must hold no warning at all. A warning alone does not refuse the
        // input: a scale of 2 is reported and still used.
        const char* warning;
        // A cell that is no number is bad input: the reader ends the run
        // before any part is changed.
        bool refused = false;
    } cases[] = {
        {"identity", "", 0, 0, 0, 1, 1, 0, nullptr},
        {"translation", "  Tmatrix41=\"100.5\"\n  Tmatrix42=\"-20\"\n", 100.5, -20, 0, 1, 1, 0, nullptr},
        {"empty counts as missing", "  Tmatrix11=\"\"\n  J0relcount=\"\"\n", 0, 0, 0, 1, 1, 0, nullptr},
        {"no number", "  Tmatrix11=\"abc\"\n", 0, 0, 0, 1, 0, 0, "Bad determinant >", true},
        {"trailing text", "  Tmatrix41=\"12abc\"\n", 0, 0, 0, 1, 1, 0, "holds no number >12abc<", true},
        {"scale", "  Tmatrix44=\"2\"\n  J0relcount=\"3\"\n", 0, 0, 0, 2, 1, 3, "Bad trafo scale >"},
        {"count no number", "  J0relcount=\"3x\"\n", 0, 0, 0, 1, 1, 0, "holds no whole number >3x<"},
        {"trailing blanks", "  Tmatrix43=\"3.5  \"\n", 0, 0, 3.5, 1, 1, 0, nullptr},
        // Numbers in any spelling strtod takes, and its range errors.
        {"spellings", "  Tmatrix41=\" 4.25\"\n  Tmatrix42=\"+1.5e2\"\n  Tmatrix43=\"0x10\"\n", 4.25, 150, 16, 1, 1, 0,
         nullptr},
        {"zero and tiny", "  Tmatrix41=\"-0.000\"\n  Tmatrix42=\"0.1\"\n  Tmatrix43=\"2.5e-308\"\n", 0, 0.1, 2.5e-308,
         1, 1, 0, nullptr},
        {"too small", "  Tmatrix41=\"1e-400\"\n", 0, 0, 0, 1, 1, 0, "holds no number >1e-400<", true},
        {"too large", "  Tmatrix42=\"1e400\"\n", 0, 0, 0, 1, 1, 0, "holds no number >1e400<", true},
        {"leading text", "  Tmatrix43=\"x1\"\n", 0, 0, 0, 1, 1, 0, "holds no number >x1<", true},
        // Values longer than a short number are read whole.
        {"long value", "  Tmatrix42=\"" + std::string(70, '0') + "7\"\n", 0, 7, 0, 1, 1, 0, nullptr},
        {"long value, trailing text", "  Tmatrix43=\"" + std::string(70, '1') + "x\"\n", 0, 0, 0, 1, 1, 0,
         "holds no number >1111111111111111111111111111111111111111111111111111111111111111111111x<", true},
        // strtod reads these, but no place can be saved so.
        {"infinite", "  Tmatrix41=\"inf\"\n", 0, 0, 0, 1, 1, 0, "holds no number >inf<", true},
        {"not a number", "  Tmatrix12=\"nan\"\n", 0, 0, 0, 1, 1, 0, "holds no number >nan<", true},
        {"infinite scale", "  Tmatrix44=\"-Infinity\"\n", 0, 0, 0, 0, 1, 0, "holds no number >-Infinity<", true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        OrvAsmTestState::ResetStruct(g_MasterAsmStruct);
        ResetQln();
        // The search covers the whole log, and an error code stays once it is set. Both are
        // cleared for each row, or a good row that follows a refused one would fail.
        ClearLogs();
        OrvLogTestState::ResetQuorel();
        const OrvQLNEntityList& entities =
            Scan(Version(101, "A100") + Version(201, "P200") + AssyRel(301, 102, 201, c.attributes));
        OrvQLNImport::CreateAsmStruct(mDir / "scan.qln", entities);
        AsmNode* assembly = g_MasterAsmStruct.FindNodeById("ID102");
        ASSERT_NE(assembly, nullptr);
        // There are no file entities in this input, so the placement is the assembly's only child
        // and sits at index 0, not at 1 as in the gearbox.
        ASSERT_EQ(assembly->GetNumChildren(), 1);
        const AsmLink* link = assembly->GetChildLink(0);
        ExpectTranslation(link, c.x, c.y, c.z, c.scale);
        double r[3][3], t[3], s;
        link->GetTransformation(r, t, s);
        EXPECT_DOUBLE_EQ(r[0][0], c.r11);
        EXPECT_EQ(link->GetRelCount(), c.relCount);
        if (c.warning != nullptr)
            EXPECT_TRUE(Logged(c.warning)) << Log();
        else
            EXPECT_FALSE(Logged("WARNING!")) << Log();
        // CreateAsmStruct comes back normally even for a refused row, with the link in place. The
        // code 299 is what marks the input as bad for the caller.
        EXPECT_EQ(OrvQuorel::GetErrorCode() == 299, c.refused);
    }
}

TEST_F(QlnImportTest, DecimalPlacementsReadAsStrtodReadsThem)
{
    // Short decimals take a quicker way than long ones: both must give
    // strtod's value to the last bit, at the edges of the short form too (a
    // point with no digit on one side, a negative zero, leading zeros,
    // sixteen digits).
    const char* const values[] = {"0.1",
                                  "-0.3",
                                  "123456.789012345",
                                  "999999999999999",
                                  "0.000000000000001",
                                  "7.1234567890123456",
                                  "-1990",
                                  "1000000000000000.5",
                                  "5.",
                                  ".5",
                                  "-0",
                                  "-0.0",
                                  "00012.50",
                                  "1234567890123456",
                                  "12345678901234.5"};
    for (const char* value : values)
    {
        SCOPED_TRACE(value);
        OrvAsmTestState::ResetStruct(g_MasterAsmStruct);
        ResetQln();
        ClearLogs();
        const OrvQLNEntityList& entities = Scan(Version(101, "A100") + Version(201, "P200") +
                                                AssyRel(301, 102, 201, std::string("  Tmatrix41=\"") + value + "\"\n"));
        OrvQLNImport::CreateAsmStruct(mDir / "scan.qln", entities);
        AsmNode* assembly = g_MasterAsmStruct.FindNodeById("ID102");
        ASSERT_NE(assembly, nullptr);
        ASSERT_EQ(assembly->GetNumChildren(), 1);
        double r[3][3], t[3], s;
        assembly->GetChildLink(0)->GetTransformation(r, t, s);
        // EXPECT_EQ is used on purpose: EXPECT_DOUBLE_EQ would let a difference of up to four
        // units in the last place pass.
        EXPECT_EQ(t[0], std::strtod(value, nullptr));
    }
}

TEST_F(QlnImportTest, VersionNodesTakeTheirNamesFromTheVersion)
{
    const OrvQLNEntityList& entities = Scan(Version(101, "A 123.45", "  J0zgsnumber=\"012\"\n") +
                                            Version(201, "P1", "  J0diaposposvnumber=\"POS7\"\n"));
    AsmNode* node = OrvQLNImport::CreateNodeForVersionAndItemRevEntity(Entity("ID102"), entities, mDir.Path() + "/");
    ASSERT_NE(node, nullptr);
    // The file name is the part number with .prt added. The blank stays, and ".45" is not taken
    // for an extension that would have to be replaced.
    EXPECT_EQ(node->GetFilename(), mDir / "A 123.45.prt");
    // J0zgsnumber is added to the revision text as it is written, with its leading zero.
    EXPECT_EQ(node->GetProductRevision(), "B,003 ZGS: 012");
    EXPECT_EQ(node->IsComponent(), 0);
    // The step only creates the node and does not put it into the master structure, so the caller
    // has to delete it.
    delete node;

    // The position number replaces the part number only for the listed version types.
    OrvQLNEntity* version = Entity("ID202");
    EXPECT_EQ(OrvQLNImport::ChoosePartNumber("P1", "POS7", version), "P1");
    // The option lists entity types in brackets. Once the version's type is in the list, a
    // position number that is not empty wins: "POS7" replaces "P1", while an empty one leaves "P1"
    // in place.
    SetOption("QuorelUseQlnDia2PartNumFor", "(J0prtver)");
    EXPECT_EQ(OrvQLNImport::ChoosePartNumber("P1", "POS7", version), "POS7");
    EXPECT_EQ(OrvQLNImport::ChoosePartNumber("P1", "", version), "P1");
    EXPECT_EQ(OrvQLNImport::ChoosePartNumber("P1", "P1", version), "P1");
}

TEST_F(QlnImportTest, NamesThatLeaveTheQlnFolderMakeNoNode)
{
    // The names cover a step up, an absolute path and a subfolder. sub/x.prt would stay below the
    // QLN folder but is refused too, because a name has to be a plain file name without any folder
    // part.
    const OrvQLNEntityList& entities =
        Scan(Version(101, "../escape") + Version(201, "/etc/x") + File(301, 102, "j0NXPrt", "../up.prt") +
             File(401, 202, "j0NXPrt", "sub/x.prt"));
    const std::string dir = mDir.Path() + "/";
    for (const char* id : {"ID102", "ID202"})
    {
        // Clearing the log for each id makes every refusal write its own message; otherwise the
        // first one would satisfy the later checks.
        ClearLogs();
        EXPECT_EQ(OrvQLNImport::CreateNodeForVersionAndItemRevEntity(Entity(id), entities, dir), nullptr) << id;
        EXPECT_TRUE(Logged("which is no plain file name")) << Log();
    }
    for (const char* id : {"ID301", "ID401"})
    {
        ClearLogs();
        EXPECT_EQ(OrvQLNImport::CreateNodeForFileEntity(Entity(id), dir), nullptr) << id;
        EXPECT_TRUE(Logged("which is no plain file name")) << Log();
    }
    // The run goes on without them but does not end as a success.
    EXPECT_EQ(OrvQuorel::GetErrorCode(), 299);
}

TEST_F(QlnImportTest, FileNodesTakeClassAndNamesFromTheFileEntity)
{
    const OrvQLNEntityList& entities =
        Scan(Version(101, "A") + File(110, 102, "j0NXPrt", "x.PRT", "  Obid=\"OB1\"\n") + File(120, 102, "JT", "j.jt") +
             File(130, 102, "j0CatPrd", "cat.CATProduct") + File(140, 102, "j0NXPrt", "p1") +
             File(150, 102, "j0NXDrw", "d.prt", "  J0largecomment=\"PARKED INCOMING FILE.\"\n"));
    // Scan is called for its effect on what Entity finds. CreateNodeForFileEntity needs no list,
    // so the result is marked as unused.
    static_cast<void>(entities);
    const std::string dir = mDir.Path() + "/";
    // The class id follows the entity's file class, not the extension: x.PRT and d.prt give 1011
    // and 1012. The path is not always the given name either: the extension of x.PRT is put in
    // lower case, and cat.CATProduct loses its extension altogether.
    struct Case
    {
        const char* id;
        int classId;
        std::string path;
    } cases[] = {{"ID110", 1011, mDir / "x.prt"},
                 {"ID120", 1014, mDir / "j.jt"},
                 {"ID130", 1000, mDir / "cat"},
                 {"ID150", 1012, mDir / "d.prt"}};
    for (const Case& c : cases)
    {
        AsmNode* node = OrvQLNImport::CreateNodeForFileEntity(Entity(c.id), dir);
        ASSERT_NE(node, nullptr) << c.id;
        EXPECT_TRUE(node->HasClassId(c.classId)) << c.id;
        EXPECT_EQ(node->GetFilename(), c.path) << c.id;
        EXPECT_EQ(node->GetId(), c.id);
        // The external name keeps the spelling of the entity, unlike the path checked above, and
        // the product identifier is the name without its extension.
        if (std::string(c.id) == "ID110")
        {
            EXPECT_EQ(node->GetExternalName(), "x.PRT");
            EXPECT_EQ(node->GetProductIdentifier(), "x");
            EXPECT_EQ(node->GetGenAttr("AsmNodeGenAttr_QTMFL_OBID"), "OB1");
        }
        // The comment text in J0largecomment is what gives this node its marker; the class and the
        // path are set as for other files.
        if (std::string(c.id) == "ID150")
        {
            EXPECT_TRUE(node->HasMarker("ASM-NODE-IS-PARKED-PRODUCT"));
        }
        delete node;
    }
    // A name without extension makes no node unless it is a title-block file.
    EXPECT_EQ(OrvQLNImport::CreateNodeForFileEntity(Entity("ID140"), dir), nullptr);
    EXPECT_TRUE(Logged("< shows file names >p1|p1<,"));
}

TEST_F(QlnImportTest, IncompatibleTargetNamesAreRefusedInImportRepair)
{
    // In this mode J0originalfilename gives the name the file is to get. From x.prt to x.jt the
    // type would change, so no node is made. From y.zip to y.prt is accepted although the
    // extensions differ. From z.prt to z2.prt only the stem changes, and z2.prt becomes the new
    // external name.
    OrvMDManager::SetQlnMode(ORV_QLN_MODE_IMPORT_REPAIR);
    Scan(Version(101, "A") + File(110, 102, "j0NXPrt", "x.prt", "  J0originalfilename=\"x.jt\"\n") +
         File(120, 102, "j0NXPrt", "y.zip", "  J0originalfilename=\"y.prt\"\n") +
         File(130, 102, "j0NXPrt", "z.prt", "  J0originalfilename=\"z2.prt\"\n"));
    const std::string dir = mDir.Path() + "/";
    EXPECT_EQ(OrvQLNImport::CreateNodeForFileEntity(Entity("ID110"), dir), nullptr);
    EXPECT_TRUE(Logged("< shows incompatible file names >x.prt< and >x.jt<,"));
    AsmNode* zipped = OrvQLNImport::CreateNodeForFileEntity(Entity("ID120"), dir);
    ASSERT_NE(zipped, nullptr);
    delete zipped;
    AsmNode* renamed = OrvQLNImport::CreateNodeForFileEntity(Entity("ID130"), dir);
    ASSERT_NE(renamed, nullptr);
    EXPECT_EQ(renamed->GetExternalNameNew(), "z2.prt");
    delete renamed;
}

TEST_F(QlnImportTest, TitleBlockRepairCopiesTheFileAndDeletesOnlyTheCopy)
{
    // The delete candidates belong to the run state and outlive a single step. They are emptied at
    // the start, between the two halves and at the end, so that each comparison sees only what its
    // own step registered.
    const auto forgetCandidates = []
    {
        for (const auto& [path, marker] : OrvRunState::GetDeleteCandidates())
            OrvRunState::RemoveDeleteCandidate(path);
    };
    forgetCandidates();
    mDir.Write("tb1", "<title/>");
    Scan(Version(101, "A") + File(110, 102, "j0TBPar", "tb1") + File(120, 102, "j0TBPar", "tb2"));
    AsmNode* node = OrvQLNImport::CreateNodeForFileEntity(Entity("ID110"), mDir.Path() + "/");
    ASSERT_NE(node, nullptr);
    // A title-block file without an extension gets .xml added instead of being refused. The
    // product identifier stays at the bare name, tb1.
    EXPECT_EQ(node->GetExternalName(), "tb1.xml");
    EXPECT_EQ(node->GetExternalNameNew(), "tb1.xml");
    EXPECT_EQ(node->GetProductIdentifier(), "tb1");
    EXPECT_TRUE(node->HasMarker("ASM-NODE-IS-INVALID-DUMMY-TBSV"));
    // The entity is changed along with the node: its Relativepath now names the copy and no longer
    // the file that was delivered.
    EXPECT_EQ(Entity("ID110")->GetAttrVal("Relativepath"), "tb1.xml");
    delete node;
    // The user's file stays; the copy is the run's and goes at its end.
    EXPECT_EQ(TempDir::ReadFile(mDir / "tb1"), "<title/>");
    EXPECT_EQ(TempDir::ReadFile(mDir / "tb1.xml"), "<title/>");
    using Candidates = std::map<std::string, std::string>;
    // Comparing the whole map also proves that the delivered file tb1 was not registered for
    // deletion.
    EXPECT_EQ(OrvRunState::GetDeleteCandidates(), (Candidates{{mDir / "tb1.xml", "DELETE_EVENTUALLY"}}));

    // Without a file of its own, nothing is copied and nothing registered.
    forgetCandidates();
    // tb2 is named by an entity but was not written to the folder. The node is made all the same
    // and gets the .xml name.
    AsmNode* missing = OrvQLNImport::CreateNodeForFileEntity(Entity("ID120"), mDir.Path() + "/");
    ASSERT_NE(missing, nullptr);
    EXPECT_EQ(missing->GetExternalName(), "tb2.xml");
    delete missing;
    EXPECT_TRUE(OrvRunState::GetDeleteCandidates().empty());
    EXPECT_FALSE(std::filesystem::exists(mDir / "tb2.xml"));
    forgetCandidates();
}

TEST_F(QlnImportTest, RelationEndsResolveByIdWithTheFirstNodeWinning)
{
    // The relation is written out by hand because its ends have to be in lower case, id102 and
    // id110, while the entities and the nodes carry ID102 and ID110.
    const std::string lowerCase = "<J2pbidti x-id=\"ID120\"\n  Class=\"j2PbiDti\"\n  Left-r=\"id102\"\n"
                                  "  Right-r=\"id110\"\n  Class1=\"j0PrtVer\"\n  Class2=\"j0NXPrt\"\n/>\n";
    const OrvQLNEntityList& entities = Scan(Version(101, "A") + File(110, 102, "j0NXPrt", "x.prt") + lowerCase);
    AsmNode* first = new AsmNodeNXProd(mDir / "first.prt");
    AsmNode* second = new AsmNodeNXProd(mDir / "second.prt");
    AsmNode* child = new AsmLeafNXPart(mDir / "x.prt");
    first->SetId("ID102");
    second->SetId("ID102");
    child->SetId("ID110");
    // The two nodes share ID102, so the order in which they are appended decides which one the
    // look-up returns.
    g_MasterAsmStruct.AppendNode(first);
    g_MasterAsmStruct.AppendNode(second);
    g_MasterAsmStruct.AppendNode(child);
    // ID111 is the relation that File(110, 102) writes next to the file entity. The last argument
    // picks the end: 1 asks for the father, 0 for the child.
    EXPECT_EQ(OrvQLNImport::GetFatherOrChildNodeById(Entity("ID111"), entities, 1), first);
    EXPECT_EQ(OrvQLNImport::GetFatherOrChildNodeById(Entity("ID111"), entities, 0), child);
    // Ids compare in one case.
    EXPECT_EQ(OrvQLNImport::GetFatherOrChildNodeById(Entity("ID120"), entities, 1), first);
    EXPECT_EQ(OrvQLNImport::GetFatherOrChildNodeById(Entity("ID120"), entities, 0), child);
    // The index follows changes of the node list.
    g_MasterAsmStruct.RemoveNode(first, 0);
    // The node has left the structure but still exists, so the test deletes it. An index that was
    // not renewed after the removal would hand out this dead pointer in the next check.
    delete first;
    EXPECT_EQ(OrvQLNImport::GetFatherOrChildNodeById(Entity("ID111"), entities, 1), second);
    // A relation of another kind ends the run.
    EXPECT_ABORT(OrvQLNImport::GetFatherOrChildNodeById(Entity("ID103"), entities, 1), "wrong relation classification");
    EXPECT_EQ(OrvQuorel::GetErrorCode(), 299);
}

// The child end of an assembly relation is the one version of its master: a
// master of two versions ends the run, with the entity grid and without it; a
// second relation to the same version or to an entity the file lacks names
// no second version.
TEST_F(QlnImportTest, AssemblyRelationToAMasterOfTwoVersionsEndsTheRun)
{
    // Ties one more version to master 201, which already has version 202 through the item revision
    // written by Version(201).
    const auto itemRev = [](int id, int version)
    {
        return "<Itemrev x-id=\"ID" + std::to_string(id) +
               "\"\n  Class=\"ItemRev\"\n  Left-r=\"ID201\"\n  Right-r=\"ID" + std::to_string(version) +
               "\"\n  Class1=\"j0PrtMst\"\n  Class2=\"j0PrtVer\"\n/>\n";
    };
    // This version comes without a master of its own. It belongs to master 201 only once
    // itemRev(211, 210) is added.
    const std::string secondVersion = "<J0prtver x-id=\"ID210\"\n  Class=\"j0PrtVer\"\n  Partnumber=\"P210\"\n/>\n";
    // The second row repeats version 202 after naming 210. A search that remembered only the last
    // version it met would end on 202 again and overlook the clash.
    const struct
    {
        const char* what;
        std::string more;
        bool aborts;
    } cases[] = {
        {"another version", secondVersion + itemRev(211, 210), true},
        {"another version, in lower case", secondVersion + itemRev(211, 210) + itemRev(212, 202), true},
        {"the same version again", itemRev(211, 202), false},
        {"the same version in lower case",
         "<Itemrev x-id=\"ID211\"\n  Class=\"ItemRev\"\n  Left-r=\"ID201\"\n"
         "  Right-r=\"id202\"\n  Class1=\"j0PrtMst\"\n  Class2=\"j0PrtVer\"\n/>\n",
         false},
        {"an entity the file lacks", itemRev(211, 999), false},
    };
    for (const bool grid : {true, false})
    {
        for (const auto& c : cases)
        {
            SCOPED_TRACE(std::string(c.what) + (grid ? ", grid" : ", no grid"));
            OrvAsmTestState::ResetStruct(g_MasterAsmStruct);
            ResetQln();
            // The switch has to be set before Scan, which reads the entities. The assertion after
            // the scan makes sure that it took effect; otherwise both rounds would go through the
            // same look-up and prove nothing about the other.
            SetTestSwitch(grid ? "" : "DontUseEntityGrid");
            const OrvQLNEntityList& entities =
                Scan(Version(101, "A") + Version(201, "P") + c.more + QlnImportTest::AssyRel(301, 102, 201));
            ASSERT_EQ(OrvQLNEntity::UsesEntityGrid(), grid ? 1 : 0);
            AsmNode* father = new AsmNodeNXProd(mDir / "a.prt");
            AsmNode* child = new AsmLeafNXPart(mDir / "p.prt");
            father->SetId("ID102");
            child->SetId("ID202");
            g_MasterAsmStruct.AppendNode(father);
            g_MasterAsmStruct.AppendNode(child);
            if (c.aborts)
            {
                EXPECT_ABORT(OrvQLNImport::GetFatherOrChildNodeById(Entity("ID301"), entities, 0),
                             "Internal error in GetFatherOrChildNodeById - no (unique) version of master (of assy rel "
                             "child) ID201");
                EXPECT_EQ(OrvQuorel::GetErrorCode(), 299);
                continue;
            }
            // The relation's child end is master 201, for which there is no node. The search goes
            // on from there through the item revision to version 202, whose id the child node
            // carries. The father end names version 102 directly and needs no such step.
            EXPECT_EQ(OrvQLNImport::GetFatherOrChildNodeById(Entity("ID301"), entities, 0), child);
            EXPECT_EQ(OrvQLNImport::GetFatherOrChildNodeById(Entity("ID301"), entities, 1), father);
        }
    }
}

TEST_F(QlnImportTest, RelationToAnEntityTheFileLacksIsASevereWarning)
{
    // An end can be missing in two ways: ID999 does not occur in the text at all, while ID600
    // does, but under a type the reader does not know. Both lead to the same message.
    const std::string dangling = "<J2pbidti x-id=\"ID500\"\n  Class=\"j2PbiDti\"\n  Left-r=\"ID102\"\n"
                                 "  Right-r=\"ID999\"\n  Class1=\"j0PrtVer\"\n  Class2=\"j0NXPrt\"\n/>\n";
    const std::string unknown = "<J0unknowntype x-id=\"ID600\"\n  Class=\"j0Unknown\"\n/>\n"
                                "<J2pbidti x-id=\"ID601\"\n  Class=\"j2PbiDti\"\n  Left-r=\"ID102\"\n"
                                "  Right-r=\"ID600\"\n  Class1=\"j0PrtVer\"\n  Class2=\"j0NXPrt\"\n/>\n";
    const OrvQLNEntityList& entities = Scan(Version(101, "A") + dangling + unknown);
    OrvQLNImport::CreateAsmStruct(mDir / "scan.qln", entities);
    // Only version 102 becomes a node. The two relations are left out and reported, and the
    // structure is still built, but the error code keeps the run from ending as a success.
    EXPECT_EQ(g_MasterAsmStruct.GetNumNodes(), 1);
    EXPECT_TRUE(Logged("Did not find father/child node for relation entity >ID500<")) << Log();
    EXPECT_TRUE(Logged("The file holds no entity >ID999<"));
    EXPECT_TRUE(Logged("The file holds no entity >ID600<"));
    EXPECT_EQ(OrvQuorel::GetErrorCode(), 299);
}

TEST_F(QlnImportTest, ExportCollectionsSwitchTheRunBeforeAnyNode)
{
    // The two collections differ in the case of their text and in I4ccmode, which only the first
    // has. Both must be recognised, and their order matters because each can set the process type.
    const OrvQLNEntityList& entities =
        Scan(Version(101, "A") + "<I4sccol x-id=\"ID900\"\n  Browserwindowdesc=\"SINGLE FILES ONLY\"\n"
                                 "  I4ccmode=\"i4Copy1\"\n/>\n"
                                 "<I4sccol x-id=\"ID901\"\n  Browserwindowdesc=\"single files only\"\n/>\n");
    OrvQLNImport::CreateAsmStruct(mDir / "scan.qln", entities);
    // The later collection decides the process type; the final deletion stays on.
    EXPECT_EQ(OrvQLNRunModes::GetQlnProcessType(), 3);
    EXPECT_TRUE(OrvDriver::CPDeletionIsActive());
    // The switch works by overwriting option values, so code that asks for these options later
    // sees a product-only run without knowing about the collections.
    EXPECT_EQ(OrvOptionValue::Text("QuorelMDProcessing"), "OnlyProduct");
    EXPECT_TRUE(OrvOptionValue::Bool("QuorelActivateMetaDataOnly"));
    EXPECT_TRUE(Logged("QLN file object ID900 indicates a non-assembly export process"));
    EXPECT_FALSE(Logged("QLN file object ID901"));
}

TEST_F(QlnImportTest, ClassicReadPostProcessesAndOpensTheExtendedFile)
{
    OrvMDManager::SetQlnMode(ORV_QLN_MODE_EXPORT_REPAIR);
    SetOption("QuorelWriteQlnFileExtended", "Yes");
    SetOption("QuorelRenameMethod", "UF_Clone");
    WriteGearboxParts(mDir);
    // A different version is set first, so that the value found after the read must come from the
    // read and cannot be a leftover.
    OrvQLNRunModes::SetQLNVersion("Quellin 4.5");
    const std::string input = WriteQln("a.qln", Gearbox());

    OrvQLNImport import;
    import.ReadFile(input);

    // The option held only "Yes" before the read. ReadFile replaces it with a path made from the
    // input: a.qln becomes a_ext.qln in the same folder, and the file object takes the same name
    // for its output.
    EXPECT_EQ(OrvOptionValue::Text("QuorelWriteQlnFile"), mDir / "a_ext.qln");
    EXPECT_EQ(OrvQLNFile::GetInstance()->GetOutFileName(), mDir / "a_ext.qln");
    // The version of a file without a version line.
    EXPECT_EQ(OrvQLNRunModes::GetQLNVersion(), 480);
    EXPECT_NE(g_MasterAsmStruct.GetFirstRootNode(), nullptr);
    // The classic read also copies the input into the log, each piece under this prefix.
    EXPECT_TRUE(Logged("[QLN INPUT FILE] <J0prtver x-id=\"ID102\""));
    EXPECT_TRUE(Logged("Finished post-processing the master structure"));
}

TEST_F(QlnImportTest, TraceNamesEveryStepWithTheSameResult)
{
    // The switch may only add lines to the log. The counts are those of the same gearbox read
    // without it: four nodes, and two children below the assembly.
    SetTestSwitch("ORVQLNDEBUG");
    const OrvQLNEntityList& entities = Scan(Gearbox());
    OrvQLNImport::CreateAsmStruct(mDir / "scan.qln", entities);
    EXPECT_EQ(g_MasterAsmStruct.GetNumNodes(), 4);
    EXPECT_EQ(g_MasterAsmStruct.FindNodeById("ID102")->GetNumChildren(), 2u);
    // The relation itself names master 201 as its child; the trace shows ID202, the version the
    // master was resolved to.
    EXPECT_TRUE(Logged("relid/fid/cid = ID301/ID102/ID202"));
    EXPECT_TRUE(Logged("found child node matching ID202"));
    EXPECT_TRUE(Logged("Created an asm node for file entity:"));
}

TEST_F(QlnImportTest, VersionWithoutMasterEndsTheRun)
{
    // The version has no item revision, so there is no way from it up to a master. Unlike a bad
    // file name, which only costs the node, this ends the run.
    const OrvQLNEntityList& entities = Scan("<J0prtver x-id=\"ID2\"\n  Class=\"j0PrtVer\"\n  Partnumber=\"P\"\n/>\n");
    EXPECT_ABORT(OrvQLNImport::CreateNodeForVersionAndItemRevEntity(Entity("ID2"), entities, mDir.Path() + "/"),
                 "Cannot get father for version entity ID2");
    EXPECT_TRUE(Logged("Cannot get father relation for version entity ID2"));
    EXPECT_EQ(OrvQuorel::GetErrorCode(), 299);
}

TEST_F(QlnImportTest, ElementsOfUnknownTypesAreReportedNotDropped)
{
    WriteGearboxParts(mDir);
    SetOption("QuorelRenameMethod", "UF_Clone");
    // These blocks make no nodes either, but their types are known, so they must not be reported.
    // They show that the check looks at the type and not at whether an element has a place in the
    // structure.
    const std::string blocks = "<osb:ctn x-id=\"ID5002\" ctype=\"J0materialdetailmatrix[]\">\n  <c>ID5003</c>\n"
                               "</osb:ctn>\n<J0materialdetailmatrix x-id=\"ID5003\"\n  J0matdetcolumn1=\"M1\"\n/>\n";
    // One element has attributes over several lines and the other is closed at once on a single
    // line; the reader has to cope with both forms.
    const std::string unknown =
        "<J0mystery x-id=\"ID700\"\n  Relativepath=\"m.prt\"\n/>\n<J0mystery x-id=\"ID701\"/>\n";
    OrvQLNImport import;
    const std::string input = WriteQln("a.qln", Gearbox() + blocks + unknown);
    // The structure without them would drop parts: the run stops before the export.
    EXPECT_ABORT(import.ReadFile(input),
                 "Quellin master file >" + input + "< holds elements that cannot be used, no part is changed");
    // Two elements of the same unknown type give one message, since it is written once for a type
    // and not for each element.
    EXPECT_EQ(CountLogged("@@ WARNING!: QLN file holds an element of the unknown type >J0mystery<"), 1u) << Log();
    EXPECT_FALSE(Logged("unknown type >J0materialdetailmatrix"));
    EXPECT_EQ(OrvQuorel::GetErrorCode(), 299);
    // The run ends between building the structure and post-processing it, so no later step works
    // on a structure that lacks parts.
    EXPECT_FALSE(Logged("Start    post-processing the master structure"));
}

TEST_F(QlnImportTest, RefusedElementsStopTheRunBeforeTheExport)
{
    WriteGearboxParts(mDir);
    SetOption("QuorelRenameMethod", "UF_Clone");
    // The changed part number leads out of the folder, so its version makes no node. Called alone,
    // that step only reports this, as an earlier test shows; within ReadFile it ends the run.
    std::string unsafe = Gearbox();
    const std::string partNumber = "Partnumber=\"P200\"";
    unsafe.replace(unsafe.find(partNumber), partNumber.size(), "Partnumber=\"../P200\"");
    OrvQLNImport import;
    const std::string input = WriteQln("a.qln", unsafe);
    EXPECT_ABORT(import.ReadFile(input), "< holds elements that cannot be used, no part is changed");
    EXPECT_TRUE(Logged("which is no plain file name")) << Log();
    // A code set before the read is not the read's doing.
    OrvAsmTestState::ResetStruct(g_MasterAsmStruct);
    ResetQln();
    OrvLogTestState::ResetQuorel();
    OrvRunTestState::ResetRunState();
    // The working folder is part of the run state that was just reset, so it is set again before a
    // read that is meant to go all the way through.
    OrvRunState::SetWorkingDir(mDir.Path());
    OrvMainTestState::ResetDriver();
    OrvQuorel::SetErrorCodeIfUnset(299);
    OrvMainTestState::ResetQLNImport();
    import.ReadFile(WriteQln("b.qln", Gearbox()));
    EXPECT_TRUE(Logged("Finished post-processing the master structure")) << Log();
}

// A piece of a split run reaches its child as the internal structure file:
// what the child reads is the structure below the piece's node.
TEST_F(QlnImportTest, APieceWrittenForItsChildReadsBackAsItsStructure)
{
    OrvMainTestState::ResetExportRegistry();
    OrvExportRegistry::AddExporter(ORV_EXPORT_TYPE_QLN, &OrvQLNExport::Create, &OrvQLNExport::IsQLNFormat);
    // The sub-assembly manager gets its exporter through this hook, which asks the registry. Both
    // have to be set up before the piece is written, and both belong to the whole process, so they
    // are put back at the end.
    OrvSubAssManager::GetHooks().getExporter = [](const std::string& format) { return OrvExportRegistry::Get(format); };
    OrvQLNImport::CreateAsmStruct(mDir / "scan.qln", Scan(Gearbox()));
    AsmNode* assembly = g_MasterAsmStruct.FindNodeById("ID102");
    ASSERT_NE(assembly, nullptr);
    // The names are copied as strings because the structure is reset before the comparison.
    // Comparing the two lists also checks that the children come back in the same order.
    std::vector<std::string> children;
    for (uint64_t i = 0; i < assembly->GetNumChildren(); ++i)
        children.push_back(assembly->GetChildLink(i)->GetChild()->GetExternalName());
    const std::string piece = mDir / "subassy_workdir___ASM-MD_l1_c1_p1";
    std::filesystem::create_directory(piece);

    std::string input;
    // The name asked for is 4711_1.qln, but the file is written with the internal prefix in front.
    // The last argument receives the path that was really used, and that is the one the child has
    // to read.
    OrvSubAssManager::CreateQLNForSubassembly(SUBPROC_MODE_ASM_MD, assembly, piece + "/4711_1.qln", &input);
    EXPECT_EQ(input, piece + "/quorel_internal_asm.4711_1.qln");
    EXPECT_TRUE(Logged("[OMIT-IN-DIFF] <subdir>/quorel_internal_asm.4711_1.qln"));
    OrvAsmTestState::ResetStruct(g_MasterAsmStruct);
    ResetQln();
    SetOption("QuorelRenameMethod", "UF_Clone");
    // The child of the piece: its parent made the missing product files.
    SetOption("QuorelSubProcLevel", "1");
    OrvQLNImport import;
    import.ReadFile(input);

    AsmNode* readAssembly = g_MasterAsmStruct.FindNodeById("ID102");
    AsmNode* readPart = g_MasterAsmStruct.FindNodeById("ID202");
    ASSERT_TRUE(readAssembly && readPart);
    EXPECT_EQ(readAssembly->GetProductIdentifier(), "A100");
    std::vector<std::string> readChildren;
    for (uint64_t i = 0; i < readAssembly->GetNumChildren(); ++i)
        readChildren.push_back(readAssembly->GetChildLink(i)->GetChild()->GetExternalName());
    EXPECT_EQ(readChildren, children);
    // The placement is found by its child node and not by a fixed index, so this check does not
    // depend on where the link stands among the children.
    for (uint64_t i = 0; i < readAssembly->GetNumChildren(); ++i)
        if (readAssembly->GetChildLink(i)->GetChild() == readPart)
            ExpectTranslation(readAssembly->GetChildLink(i), 100, 0, 0);
    // A fresh Hooks object drops the lambda set above, so later tests in the same process do not
    // reach this test's exporter.
    OrvSubAssManager::GetHooks() = OrvSubAssManager::Hooks();
    OrvMainTestState::ResetExportRegistry();
}
