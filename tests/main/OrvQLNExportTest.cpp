/*
 * Exports a small assembly from the shared master structure to QLN files and checks names,
 * contents, ids, logs and failures. An exporter is built, OutOpen settles its file names, and then
 * WriteAllFiles saves the whole structure or SaveOutput a sub-tree. Depending on the mode this
 * gives a classic file, an internal asm file or both. Ids come from one counter in the OrvQLNFile
 * singleton, so the fixture resets that and the other static state around each test. One test also
 * reads the internal file back into an emptied structure.
 */
#include <gmock/gmock.h>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <new>
#include <sstream>
#include <string>
#include <vector>

#include "run/OrvRunState.h"
#include "masterdata/OrvMDManager.h"
#include "asm/AsmConnector.h"
#include "asm/AsmLeafCGR.h"
#include "asm/AsmLeafNXPart.h"
#include "asm/AsmLinkSerialize.h"
#include "asm/AsmNodeSerialize.h"
#include "asm/AsmNodeNXProd.h"
#include "qln/OrvQLNExportUtils.h"
#include "qln/OrvQLNFile.h"
#include "qln/OrvQLNRunModes.h"
#include "main/OrvDriver.h"
#include "main/OrvQLNExport.h"
#include "base/system/OrvSystemFault.h"
#include "tests/asm/AsmTestSupport.h"
#include "tests/common/TempDir.h"
#include "tests/support/OrvMainTestState.h"
#include "tests/support/OrvQLNTestState.h"
#include "tests/support/OrvRunTestState.h"
#include "tests/support/OrvSystemTestState.h"
#include "tests/support/OrvAsmTestState.h"

namespace
{

// A file that cannot be opened gives an empty vector, so check the size before indexing into the
// result.
std::vector<std::string> ReadLines(const std::string& path)
{
    std::ifstream in(path);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

std::string ReadText(const std::string& path)
{
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

size_t Count(const std::string& text, const std::string& part)
{
    size_t count = 0;
    // The search goes on one character after the last hit, so overlapping hits count too: "aa" is
    // found twice in "aaa".
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

class QlnExportTest : public AsmTest
{
protected:
    void SetUp() override
    {
        AsmTest::SetUp();
        ResetExchange();
        // Reverse direction is the default for these tests; a test of the forward direction must
        // switch it after this point.
        OrvRunState::SetDirections(false, true);
    }

    void TearDown() override
    {
        // The exporter goes first, while the structure and the singletons it worked with are still
        // in place.
        exporter.reset();
        OrvRunState::SetDirections(false, false);
        AsmTest::TearDown();
        ResetExchange();
    }

    // Called at both ends of a test: id and node counters are static, so numbers left by one test
    // would otherwise show up in the next.
    static void ResetExchange()
    {
        OrvQLNTestState::ResetFile();
        OrvQLNTestState::ResetExportUtils();
        OrvMainTestState::ResetQLNExport();
        OrvMainTestState::ResetDriver();
    }

    // Root R holds the sub-assemblies A and B, and both hold the part P.
    void BuildSharedPart()
    {
        root = Append(new AsmNodeNXProd(dir / "R.prt"), "R");
        subA = Append(new AsmNodeNXProd(dir / "A.prt"), "A");
        subB = Append(new AsmNodeNXProd(dir / "B.prt"), "B");
        part = Append(new AsmLeafNXPart(dir / "P.prt"), "P");
        // A link hooks itself into its parent's children, which is why the pointer is dropped
        // here. The order of these lines sets the order of traversal: A with its part comes before
        // B.
        new AsmLink(root, subA, 1);
        new AsmLink(root, subB, 1);
        new AsmLink(subA, part, 1);
        new AsmLink(subB, part, 1);
    }

    // Replaces the exporter held by the fixture, which destroys the one before. A reference from
    // an earlier call is dangling afterwards, so finish with one exporter before asking for the
    // next.
    OrvQLNExport& Exporter(write_asm_file mode = write_asm_file_classic)
    {
        exporter = std::make_unique<OrvQLNExport>();
        exporter->SetWriteAsmFile(mode);
        return *exporter;
    }

    TempDir dir;
    std::unique_ptr<OrvQLNExport> exporter;
    // Null until BuildSharedPart() has run.
    AsmNode *root = nullptr, *subA = nullptr, *subB = nullptr, *part = nullptr;
};

TEST_F(QlnExportTest, FormatNameIsExactlyQLN)
{
    const struct
    {
        const char* name;
        bool accepted;
    } cases[] = {{"QLN", true}, {"qln", false}, {"Qln", false}, {"QLN ", false}, {"", false}};
    for (const auto& c : cases)
        EXPECT_EQ(OrvQLNExport::IsQLNFormat(c.name), c.accepted) << c.name;
}

TEST_F(QlnExportTest, FileModeFromTestSwitchesAndSetter)
{
    // With two switches set, "both" wins over asm-only in the second row, and asm-only wins over
    // classic-only in the third. No switch at all means classic.
    const struct
    {
        const char* switches;
        write_asm_file mode;
    } cases[] = {
        {"", write_asm_file_classic},
        {"WriteOnlyAsmFile WriteClassicAndAsmFile", write_asm_file_both},
        {"WriteOnlyClassicFile WriteOnlyAsmFile", write_asm_file_asm},
    };
    for (const auto& c : cases)
    {
        SetTestSwitch(c.switches);
        // The setter is not called here: the mode must come from the switches that were set before
        // construction.
        OrvQLNExport fresh;
        EXPECT_EQ(fresh.GetWriteAsmFile(), c.mode) << c.switches;
    }
    SetTestSwitch("");
    OrvQLNExport& qln = Exporter(write_asm_file_asm);
    ClearLogs();
    // Neither "none" nor the out-of-list value 4 is taken. The mode stays as it was, and each
    // refused call logs one internal error, hence the count of 2.
    qln.SetWriteAsmFile(write_asm_file_none);
    qln.SetWriteAsmFile(static_cast<write_asm_file>(4));
    EXPECT_EQ(qln.GetWriteAsmFile(), write_asm_file_asm);
    EXPECT_EQ(Count(FileLog(), "Internal error in SetWriteAsmFile"), 2u) << Log();
}

TEST_F(QlnExportTest, OutOpenChoosesTheNames)
{
    BuildSharedPart();
    const std::string other = dir / "other.stp";
    // The rows show which source wins. QuorelWriteQlnFile beats both the given name and OutFile;
    // with an empty name and no such option, OutFile is used; otherwise the given name counts. The
    // extension becomes .qln, so result.stp turns into result.qln.
    const struct
    {
        std::string name, writeQlnFile, outFile, classic;
    } cases[] = {
        {"dummy", dir / "struct.qln", other, dir / "struct.qln"},
        {"", "", other, dir / "other.qln"},
        {dir / "result.stp", "", "", dir / "result.qln"},
        // A folder alone gets the root's file name there.
        {dir.Path() + "/", "", "", dir / "R.qln"},
    };
    for (const auto& c : cases)
    {
        SetOption("QuorelWriteQlnFile", c.writeQlnFile);
        SetOption("OutFile", c.outFile);
        OrvQLNExport& qln = Exporter(write_asm_file_both);
        // No node is passed, so the folder-only row has to find the root R in the master structure
        // to arrive at R.qln.
        EXPECT_EQ(qln.OutOpen(nullptr, c.name), 1);
        EXPECT_EQ(qln.GetClassicName(), c.classic) << c.name;
        // The internal file lies in the same folder and puts its prefix before the classic file
        // name: struct.qln gives quorel_internal_asm.struct.qln.
        EXPECT_EQ(qln.GetInternalName(),
                  dir.Path() + "/quorel_internal_asm." + std::filesystem::path(c.classic).filename().string());
    }
}

TEST_F(QlnExportTest, ReverseWriteHoldsHeaderNoteAndTrailerAndReservesIds)
{
    BuildSharedPart();
    OrvQLNExport& qln = Exporter();
    qln.OutOpen(root, dir / "gearbox.stp");
    qln.WriteAllFiles();

    const std::string classic = dir / "gearbox.qln";
    const std::vector<std::string> lines = ReadLines(classic);
    // 18 lines of head and 3 of trailer are the least the file can have. Stopping here keeps the
    // indexing below within the vector.
    ASSERT_GE(lines.size(), 18u + 3u);
    const std::vector<std::string> head = {
        R"(<?xml version="1.0" encoding="utf-8"?>)",
        "",
        "",
        R"(<iso_10303_28 representation_category="OSEB" version="TS-1">)",
        "<iso_10303_28_header>",
        "  <document_name>" + classic + "</document_name>",
        "",
        "  <originating_system>Quellin 18.1</originating_system>",
        "  <preprocessor_version>399.0-77</preprocessor_version>",
        "",
        "</iso_10303_28_header>",
        R"(<express_data id="DS1">)",
        "<osb:uos            ",
        R"(  xmlns="urn:iso10303-28:oseb/Quellin_pdm_schema")",
        R"(  xmlns:osb="urn:iso10303-28:oseb")",
        R"(  schema_name="Quellin_pdm_schema")",
        R"(  schema_identifier="quellin_pdm_schema")",
        R"(  c="">)",
    };
    for (size_t i = 0; i < head.size(); ++i)
    {
        // An empty entry stands for a line not compared literally. Indexes 1 and 6 hold the
        // generator and the time and are matched by pattern below, and index 9 is left open. Index
        // 2 is the exception: that line really must be empty.
        if (!head[i].empty() || i == 2)
        {
            EXPECT_EQ(lines[i], head[i]) << "line " << i + 1;
        }
    }
    EXPECT_THAT(lines[1], ::testing::MatchesRegex("<!-- ISO 10303-28 file generated by .+ \\(R399.0-77\\), Nordane "
                                                  "Intl. -->"));
    EXPECT_THAT(lines[6], ::testing::MatchesRegex("  <time_stamp>[0-9]{4}-[0-9]{2}-[0-9]{2}T[0-9]{2}:[0-9]{2}:[0-9]{2}"
                                                  "</time_stamp>"));
    // Four nodes, each visited once: four master ids, plus the version and
    // master or file ids of the four links. The note takes the next number.
    const int highest = OrvQLNFile::GetInstance()->GetHighestEntityId();
    const std::string text = ReadText(classic);
    EXPECT_NE(text.find("<J0note x-id=\"ID" + std::to_string(highest) + "\""), std::string::npos) << text;
    EXPECT_NE(text.find("  Notedata=\"CAD parser:NX\"\n  Notetitle=\"Import note\"\n/>"), std::string::npos) << text;
    const std::vector<std::string> tail(lines.end() - 3, lines.end());
    EXPECT_EQ(tail, (std::vector<std::string>{"</osb:uos>", "</express_data>", "</iso_10303_28>"}));
    // A node keeps the id it was first given, so asking twice gives the same number, while two
    // nodes never share one.
    EXPECT_EQ(qln.GetMasterID(part), qln.GetMasterID(part));
    EXPECT_NE(qln.GetMasterID(subA), qln.GetMasterID(subB));
    EXPECT_NE(Log().find("Finished saving output file " + classic), std::string::npos) << Log();
    // Only the two files of the cycle remain: no temporary file beside them.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()), {}), 1);
}

// A node freed and a new one built in its storage are two objects: they must
// not share the ids reserved for the first.
TEST_F(QlnExportTest, ANewNodeWhereAFreedOneLayGetsIdsOfItsOwn)
{
    // Delete and new may or may not return the same address. Building both nodes in one buffer
    // forces it, so ids looked up by address alone would fail here.
    alignas(AsmNodeNXProd) unsigned char storage[sizeof(AsmNodeNXProd)];
    OrvQLNExport& qln = Exporter();
    auto* first = new (storage) AsmNodeNXProd(dir / "A.prt");
    const std::string master = qln.GetMasterID(first);
    const std::string version = qln.GetVersionID(first);
    // Storage from placement new is not freed with delete: the destructor is called by hand, and
    // the buffer goes with the function.
    first->~AsmNodeNXProd();
    auto* second = new (storage) AsmNodeNXProd(dir / "B.prt");
    EXPECT_NE(qln.GetMasterID(second), master);
    EXPECT_NE(qln.GetVersionID(second), version);
    second->~AsmNodeNXProd();
}

TEST_F(QlnExportTest, ForwardWriteHasNoNoteAndSubdirNamesAreShort)
{
    BuildSharedPart();
    // Forward direction, which is what leaves the import note out of the file.
    OrvRunState::SetDirections(true, false);
    std::filesystem::create_directory(dir / "tmp_12");
    OrvQLNExport& qln = Exporter();
    qln.OutOpen(nullptr, dir / "tmp_12/sub.qln");
    // Saves A and what hangs below it, not the whole structure. The log line then shows the folder
    // tmp_12 as <subdir> instead of the full path.
    qln.SaveOutput(subA);
    EXPECT_EQ(ReadText(dir / "tmp_12/sub.qln").find("J0note"), std::string::npos);
    EXPECT_NE(Log().find("Finished saving output file <subdir>/sub.qln"), std::string::npos) << Log();
}

TEST_F(QlnExportTest, FailuresEndTheRun)
{
    BuildSharedPart();
    OrvQLNExport& qln = Exporter();
    // OutOpen has not been called yet, so there is no file name to save under.
    EXPECT_ABORT(qln.WriteAllFiles(), "Internal error in OrvQLNExport, cannot save output file");
    EXPECT_EQ(OrvQuorel::GetErrorCode(), 299);
    qln.OutOpen(nullptr, dir / "x.qln");
    // Now the name is known but the node is null, which ends the run with the same message.
    EXPECT_ABORT(qln.SaveOutput(nullptr), "Internal error in OrvQLNExport, cannot save output file");
    // A folder that cannot exist: its parent is a file.
    dir.Write("plain", "");
    // From here on qln refers to a destroyed exporter and must not be used.
    OrvQLNExport& other = Exporter();
    EXPECT_ABORT(other.OutOpen(nullptr, dir / "plain/x.qln"),
                 "Output file " + dir / "plain/x.qln" + " cannot be opened (Not a directory)");
    // A save that fails says why.
    OrvQLNExport& third = Exporter();
    third.OutOpen(nullptr, dir / "y.qln");
    // Armed only after OutOpen, so that the failure hits the save and not the opening.
    OrvSystemFault::FailCall(1);
    EXPECT_ABORT(third.WriteAllFiles(), "Could not save output file " + dir / "y.qln" + " (Input/output error)");
    OrvSystemTestState::ResetSystemFault();
    // A failed save must not leave a partial file under the final name.
    EXPECT_FALSE(std::filesystem::exists(dir / "y.qln"));
}

TEST_F(QlnExportTest, InternalFileWritesASharedPartOnceBeforeItsLinks)
{
    BuildSharedPart();
    OrvQLNExport& qln = Exporter(write_asm_file_asm);
    qln.OutOpen(nullptr, dir / "asm.qln");
    qln.WriteAllFiles();
    // In asm-only mode the classic name still shapes the internal file's name, but no classic file
    // is written.
    EXPECT_FALSE(std::filesystem::exists(dir / "asm.qln"));
    const std::string text = ReadText(dir / "quorel_internal_asm.asm.qln");
    EXPECT_NE(text.find("<document_name>" + dir / "quorel_internal_asm.asm.qln" + "</document_name>"),
              std::string::npos);
    // P is reached through A and through B. It is written as one node, while both links to it are
    // written, which gives four of each.
    EXPECT_EQ(Count(text, "<Internal_entity_type_asmnode "), 4u) << text;
    EXPECT_EQ(Count(text, "<Internal_entity_type_asmlink "), 4u) << text;
    EXPECT_EQ(Count(text, "External_name=\"P.prt\""), 1u) << text;
    // Pre-order: R, A, P, link A-P, link R-A, B, link B-P, link R-B.
    const size_t partAt = text.find("External_name=\"P.prt\"");
    const size_t bAt = text.find("External_name=\"B.prt\"");
    ASSERT_NE(partAt, std::string::npos);
    ASSERT_NE(bAt, std::string::npos);
    // The first link in the file is A-P, so P has to stand before it. The last one is R-B, so B
    // has to stand before that. A reader thus meets both ends before the link.
    EXPECT_LT(partAt, text.find("<Internal_entity_type_asmlink "));
    EXPECT_LT(bAt, text.rfind("<Internal_entity_type_asmlink "));
    // The type registration is checked once for the export, not once per entity.
    EXPECT_EQ(OrvQLNTypeUtils::GetRegistrationChecks(), 1);
    EXPECT_NE(Log().find("Finished saving asm output file " + dir / "quorel_internal_asm.asm.qln"), std::string::npos);
}

TEST_F(QlnExportTest, ProgressEveryHundredNodesAndCounterResetBySubTreeSave)
{
    AsmNode* top = Append(new AsmNodeNXProd(dir / "T.prt"), "T");
    // T and 249 leaves make 250 nodes, so the progress line appears at 100 and 200 and not a third
    // time.
    for (int i = 0; i < 249; ++i)
        new AsmLink(top, Append(new AsmLeafNXPart(dir / ("L" + std::to_string(i) + ".prt"))), 1);
    OrvQLNExport& qln = Exporter(write_asm_file_asm);
    qln.OutOpen(nullptr, dir / "a.qln");
    qln.WriteAllFiles();
    EXPECT_NE(Log().find("Finished serializing the first  100 assembly nodes (as asm)"), std::string::npos);
    EXPECT_NE(Log().find("Finished serializing the first  200 assembly nodes (as asm)"), std::string::npos);
    EXPECT_EQ(Count(FileLog(), "Finished serializing the first"), 2u);
    // The counter is static and keeps its value after the write, so it can still be read here.
    EXPECT_EQ(OrvQLNExport::GetInternalNodeCounter(), 250);
    // Two sub-tree saves by one exporter: each its own files, counting anew.
    qln.OutOpen(nullptr, dir / "b.qln");
    qln.SaveOutput(top->GetChildLink(0)->GetChild());
    // The saved sub-tree is a single leaf. Without the reset the counter would go on from 250 to
    // 251.
    EXPECT_EQ(OrvQLNExport::GetInternalNodeCounter(), 1);
    qln.OutOpen(nullptr, dir / "c.qln");
    qln.SaveOutput(top->GetChildLink(1)->GetChild());
    EXPECT_EQ(OrvQLNExport::GetInternalNodeCounter(), 1);
    EXPECT_TRUE(std::filesystem::exists(dir / "quorel_internal_asm.b.qln"));
    EXPECT_TRUE(std::filesystem::exists(dir / "quorel_internal_asm.c.qln"));
}

TEST_F(QlnExportTest, ReverseWriteRunsThePostProcessingOfImportCreate)
{
    BuildSharedPart();
    // The reverse run's post-processing deletes the files registered as obsolete.
    OrvRunState::SetDirections(false, true);
    OrvRunState::SetWorkingDir(dir.Path());
    const std::string obsolete = dir.Write("obsolete.prt", "old");
    OrvRunState::AddDeleteCandidate(obsolete, "DELETE_EVENTUALLY");
    // Post-processing depends on this mode together with the reverse direction set above, so both
    // must be in place before the write.
    OrvMDManager::SetQlnMode(ORV_QLN_MODE_IMPORT_CREATE);
    OrvQLNExport& qln = Exporter(write_asm_file_both);
    qln.OutOpen(nullptr, dir / "x.qln");
    qln.SaveOutput(root);
    // A sub-tree save leaves the registered file alone. Only the full write below runs the
    // post-processing that deletes it.
    EXPECT_TRUE(std::filesystem::exists(obsolete));
    qln.OutOpen(nullptr, dir / "x.qln");
    qln.WriteAllFiles();
    EXPECT_FALSE(std::filesystem::exists(obsolete));
    // ResetExchange() has no step for the run state, so the working folder and the delete
    // candidates are cleared here.
    OrvRunTestState::ResetRunState();
}

TEST_F(QlnExportTest, ConnectorsOfInterpartLinksReserveFileIdsOrWarn)
{
    BuildSharedPart();
    // Type 4 with both ends found takes two ids, one file id per end. A missing from-node gives
    // the warning about the target, a missing to-node the one about the source, and neither takes
    // an id. Type 1 has both ends too, yet takes no id and gives no warning.
    const struct
    {
        int mmlType;
        std::string from, to, detail;
        int newIds;
    } cases[] = {
        {4, dir / "A.prt", dir / "P.prt", "", 2},
        {32, dir / "nowhere.prt", dir / "P.prt", "cannot add MML info for this target", 0},
        {100, dir / "A.prt", dir / "nowhere.prt", "cannot add MML info for this source", 0},
        {1, dir / "A.prt", dir / "P.prt", "", 0},
    };
    OrvQLNExport& qln = Exporter();
    for (const auto& c : cases)
    {
        // Forgets the ids remembered for the row before, so that the rows do not depend on their
        // order.
        OrvQLNTestState::ResetExportUtils();
        // Its ends are the same two nodes in every row. The look-up goes by the names set below,
        // which is how a row can miss.
        AsmConnector connector(subA, part);
        connector.SetMMLType(c.mmlType);
        connector.SetFromNodeName(c.from, 0);
        connector.SetToNodeName(c.to, 0);
        ClearLogs();
        // The counter runs on from row to row, so the difference is compared and not the value
        // itself.
        const int before = OrvQLNFile::GetInstance()->GetHighestEntityId();
        qln.OutAsmConnector(g_MasterAsmStruct, &connector);
        EXPECT_EQ(OrvQLNFile::GetInstance()->GetHighestEntityId() - before, c.newIds) << c.mmlType;
        if (c.detail.empty())
        {
            EXPECT_EQ(Log().find("Cannot find node"), std::string::npos) << Log();
        }
        else
        {
            EXPECT_NE(Log().find("Cannot find node with name >" + dir / "nowhere.prt" + "<,"), std::string::npos);
            EXPECT_NE(Log().find(c.detail), std::string::npos) << Log();
        }
    }
}

TEST_F(QlnExportTest, FolderModeOneGivesACgrLinkTheSecondaryFolder)
{
    // Set before the exporter is built and the file written, because the folder ids are taken
    // during the traversal.
    OrvQLNRunModes::SetQlnFolderWriteMode(1);
    AsmNode* father = Append(new AsmNodeNXProd(dir / "F.prt"), "F");
    AsmNode* cgr = Append(new AsmLeafCGR(dir / "C.cgr", "C.cgr"), "C");
    AsmNode* nxPart = Append(new AsmLeafNXPart(dir / "N.prt"), "N");
    new AsmLink(father, cgr, 1);
    new AsmLink(father, nxPart, 1);
    OrvQLNExport& qln = Exporter();
    qln.OutOpen(nullptr, dir / "f.qln");
    qln.WriteAllFiles();
    // Both folders and both file ids were taken during the traversal.
    const int highest = OrvQLNFile::GetInstance()->GetHighestEntityId();
    // A getter asked for something without an id would take the next number. If the highest were
    // 30, such an id would be 31 and fail the check. The ids come as bare digits, without the "ID"
    // prefix used in the file, so stoi can read them.
    for (const std::string& id :
         {qln.GetPrimFolderID(father), qln.GetSecFolderID(father), qln.GetFileID(cgr), qln.GetFileID(nxPart)})
        EXPECT_LE(std::stoi(id), highest);
    EXPECT_EQ(OrvQLNFile::GetInstance()->GetHighestEntityId(), highest);
    // The folder mode is static and not covered by ResetExchange(), so it is put back here.
    OrvQLNTestState::ResetFolderModes();
}

// The structure as names: every node's file name with its children's names
// and the translations of the links to them.
std::vector<std::string> Outline()
{
    std::vector<std::string> outline;
    for (int i = 0; i < g_MasterAsmStruct.GetNumNodes(); ++i)
    {
        AsmNode* node = g_MasterAsmStruct.GetNode(i);
        std::string text = node->GetExternalName() + ":";
        for (uint64_t c = 0; c < node->GetNumChildren(); ++c)
        {
            // GetTransformation fills all three, but only the first component of the translation
            // goes into the text. A change in rotation, scale, y or z would not show up in the
            // outline.
            double r[3][3], t[3], scale;
            node->GetChildLink(c)->GetTransformation(r, t, scale);
            text += " " + node->GetChildLink(c)->GetChild()->GetExternalName() + "@" + std::to_string(t[0]);
        }
        outline.push_back(text);
    }
    // Reading back may append the nodes in another order, so the lines are sorted. The children
    // within a line are not: their order has to survive.
    std::sort(outline.begin(), outline.end());
    return outline;
}

TEST_F(QlnExportTest, InternalFileReadsBackIntoTheSameStructure)
{
    BuildSharedPart();
    const double turn[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    const double shift[3] = {100, 0, 0};
    // A third way to P, straight from the root and moved by 100. It shows that a link's own
    // transformation survives the file.
    new AsmLink(root, part, turn, shift, 1.0, 1);
    const std::vector<std::string> before = Outline();
    OrvQLNExport& qln = Exporter(write_asm_file_asm);
    qln.OutOpen(nullptr, dir / "rt.qln");
    qln.WriteAllFiles();
    exporter.reset();

    // Everything the export left in memory is cleared: structure, read nodes, file and entity
    // registry. What Outline() finds afterwards can then only come from the file.
    OrvAsmTestState::ResetStruct(g_MasterAsmStruct);
    AsmNodeSerialize::ResetReadNodes();
    OrvQLNTestState::ResetFile();
    OrvQLNTestState::ResetEntityRegistry();
    // Switched on before the file is opened and off again after the last link, so that it covers
    // the whole reading.
    OrvQLNTypeUtils::SetSpecialAsmSerializeSettings(1);
    OrvQLNFile* file = OrvQLNFile::GetInstance();
    file->Open(dir / "quorel_internal_asm.rt.qln", "");
    file->ScanInFile();
    // Nodes are read in a first pass and links in a second. The file mixes them, and a link can
    // only be joined once both its ends are in the structure.
    for (OrvQLNEntity* meta : file->GetEntities())
    {
        if (meta->GetType() != "Internal_entity_type_asmnode")
            continue;
        AsmNodeSerialize reader(meta);
        // The loop runs from the first to the last role inclusive and relies on their values being
        // consecutive. Each role's name is also the name of the attribute that holds the entity's
        // id.
        for (int role = ASM_SER_ENTITY_TYPE_QLN_MASTER_ENTITY; role <= ASM_SER_ENTITY_TYPE_QLN_ITEMREV_ENTITY; ++role)
        {
            const std::string id = meta->GetOptAttrVal(AsmSerialize::GetEntityTypeAsString(role));
            // A node need not have an entity for each role; an empty id means there is none to
            // add.
            if (!id.empty())
                reader.AddEntity(OrvQLNEntity::GetEntityByPrefixedId(id), role, 1);
        }
        // Must come before GetNode(): this step carries the entity's data over to the node that is
        // then appended.
        reader.SynchToNode();
        g_MasterAsmStruct.AppendNode(reader.GetNode());
    }
    for (OrvQLNEntity* meta : file->GetEntities())
    {
        if (meta->GetType() != "Internal_entity_type_asmlink")
            continue;
        AsmLinkSerialize reader(meta);
        // The pass over the nodes is complete here, so the link finds its parent and child and
        // joins them.
        reader.SynchToLink();
    }
    OrvQLNTypeUtils::SetSpecialAsmSerializeSettings(0);
    EXPECT_EQ(Outline(), before);
}

TEST_F(QlnExportTest, ParkedProductIsWrittenLikeAComponentOutsideSubProcessExports)
{
    BuildSharedPart();
    // The marker alone does not decide: the same marked node is exported twice below, and the
    // driver's flag makes the difference.
    subA->SetMarker("ASM-NODE-IS-PARKED-PRODUCT", "1");
    const std::string line = "Do not serialize 'parked product' >A.prt|A.prt< as a file, but like a component";
    for (int forSubProc : {0, 1})
    {
        // Changes static driver state, which ResetExchange() puts back through ResetDriver().
        OrvDriver::SetQlnExportForSubProc(forSubProc);
        OrvQLNExport& qln = Exporter();
        qln.OutOpen(nullptr, dir / "p.qln");
        // Drops what the round before and OutOpen have logged, so the line found below belongs to
        // this write. It is expected for 0 and must be absent for 1.
        ClearLogs();
        qln.WriteAllFiles();
        EXPECT_EQ(Log().find(line) != std::string::npos, forSubProc == 0) << Log();
    }
}

} // namespace
