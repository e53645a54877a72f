// The files of a piece: its data copied into its work folder and back, its
// QLN input, and the vertical dump of how the assembly is cut.

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include <gmock/gmock.h>

#include "qln/OrvQLNRunModes.h"
#include "run/OrvRunState.h"
#include "asm/AsmLeafNXJT.h"
#include "asm/AsmLeafNXPart.h"
#include "asm/AsmNodeNXProd.h"
#include "asm/OrvSpecExport.h"
#include "base/system/OrvConfig.h"
#include "base/system/OrvPlacementRecord.h"
#include "base/system/OrvRunMadeFiles.h"
#include "base/system/OrvStagedPlacement.h"
#include "qln/OrvQLNEntity.h"
#include "run/OrvQuorelStats.h"
#include "run/OrvSubAssManager.h"
#include "tests/asm/AsmTestSupport.h"
#include "tests/common/ExpectAbort.h"
#include "tests/common/ScopedEnv.h"
#include "tests/common/TempDir.h"
#include "tests/run/FakeChild.h"
#include "tests/support/OrvAsmTestState.h"
#include "tests/support/OrvQLNTestState.h"
#include "tests/support/OrvRunTestState.h"
#include "tests/support/OrvSystemTestState.h"

namespace
{

// Binary mode keeps "\r\n" and zero bytes as they are, which the byte-for-byte checks need. A
// missing file reads as an empty string.
std::string ReadText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The search goes on one character after each hit, so overlapping hits count too: "aa" is found
// twice in "aaa".
int Occurrences(const std::string& text, const std::string& part)
{
    int count = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

// Writes the node's name and the serialisation mode it was written in, to
// the classic or the internal file as the write mode says.
class RecordingExport : public OrvSpecExport
{
public:
    OrvExportType GetType() override { return ORV_EXPORT_TYPE_QLN; }
    const char* CopyName(const char* name) override { return name; }
    void WriteAllFiles() override {}
    void Initialize() override {}
    // Keeps the name and opens nothing; the file comes into being in WriteNodeFiles().
    int OutOpen(AsmNode*, const std::string& fileName) override
    {
        mName = fileName;
        return 1;
    }
    void OutAddRefBegin(AsmLink*) override {}
    void OutAddRefEnd(AsmLink*) override {}
    write_asm_file GetWriteAsmFile() override { return mMode; }
    void SetWriteAsmFile(write_asm_file mode) override { mMode = mode; }
    // The file name shows which mode was set and the content shows the global serialisation mode
    // at that moment. With write_asm_file_asm, "dir/p.qln" becomes
    // "dir/quorel_internal_asm.p.qln"; in the other modes the name stays as given. A test can thus
    // read from disk what WriteAsmFile() had switched before it called the exporter.
    void WriteNodeFiles(AsmNode* root) override
    {
        // Aborts before a file is opened, in the middle of the caller's work, so that a test can
        // see whether the caller puts its switches back.
        if (mFail)
            OrvQuorel::Abort("Could not save asm output file");
        const std::string target = mMode == write_asm_file_asm
                                       ? std::filesystem::path(mName).parent_path().string() + "/quorel_internal_asm." +
                                             std::filesystem::path(mName).filename().string()
                                       : mName;
        std::ofstream(target) << root->GetExternalName() << " " << OrvQLNEntity::GetSerializationMode() << "\n";
    }

    // The starting value is also the one that tests expect to find again after a write.
    write_asm_file mMode = write_asm_file_both;
    std::string mName;
    bool mFail = false;
};

// Gives the tests a "work" folder with real files and a structure whose nodes point to them.
// Manager, run state, made files and staged placement are reset before and after each test, and
// the QLN exporter is replaced by mExport, so what a test finds on disk comes from its own calls.
class OrvSubAssManagerPiecesTest : public AsmTest
{
protected:
    void SetUp() override
    {
        AsmTest::SetUp();
        OrvRunTestState::ResetSubAssManager();
        OrvRunTestState::ResetRunState();
        OrvSystemTestState::ResetRunMadeFiles();
        OrvSystemTestState::ResetStagedPlacement();
        // The lambda holds a pointer to this fixture, so TearDown() must put default hooks back
        // before the fixture is destroyed. Formats other than QLN get no exporter.
        OrvSubAssManager::GetHooks().getExporter = [this](const std::string& format)
        { return format == "QLN" ? &mExport : nullptr; };
        std::filesystem::create_directories(mDir / "work");
    }
    void TearDown() override
    {
        OrvSubAssManager::GetHooks() = OrvSubAssManager::Hooks();
        OrvRunTestState::ResetSubAssManager();
        OrvRunTestState::ResetRunState();
        OrvSystemTestState::ResetRunMadeFiles();
        OrvSystemTestState::ResetStagedPlacement();
        AsmTest::TearDown();
    }

    std::string Work(const std::string& name) { return mDir / ("work/" + name); }
    // Writes the file first and then appends a node with its full path. The name handed to
    // Append() ends at the first dot: "R.prt" gives a node named "R" whose external name is
    // "R.prt".
    template <class Node> AsmNode* Add(const std::string& name, const std::string& content)
    {
        std::ofstream(Work(name), std::ios::binary) << content;
        return Append(new Node(Work(name)), name.substr(0, name.find('.')));
    }
    // The link enters itself into the structure through its constructor, so the pointer is not
    // kept here.
    static void Link(AsmNode* father, AsmNode* child) { new AsmLink(father, child, 1); }

    TempDir mDir;
    RecordingExport mExport;
};

TEST_F(OrvSubAssManagerPiecesTest, APieceGoesIntoItsWorkFolderAndBackByteForByte)
{
    // R places A twice and the part S, which A places too; A holds a JT and its wrapper.
    AsmNode* root = Add<AsmNodeNXProd>("R.prt", "root assembly\n");
    // The length has to be given, as a string made from the bare literal would end at the zero
    // byte after 8 characters. The 26 are 8 for "assembly", the zero byte, 16 for the rest of the
    // text and the newline.
    AsmNode* assembly = Add<AsmNodeNXProd>("A.prt", std::string("assembly\0with a zero byte\n", 26));
    AsmNode* shared = Add<AsmLeafNXPart>("S.prt", "shared part\r\n");
    AsmNode* jt = Add<AsmLeafNXJT>("J.jt", "jt data\n");
    // The wrapper has no node of its own. It has to travel because J.jt does, while unrelated.prt,
    // which lies in the same folder, must stay.
    std::ofstream(Work("J_jt.prt")) << "jt wrapper\n";
    std::ofstream(Work("unrelated.prt")) << "not in the structure\n";
    Link(root, assembly);
    Link(root, assembly);
    Link(root, shared);
    Link(assembly, shared);
    Link(assembly, jt);

    const std::string piece = mDir / "subassy_workdir___ASM-MD_l1_c1_p4242";
    std::filesystem::create_directories(piece);
    EXPECT_EQ(OrvSubAssManager::CopyData(SUBPROC_MODE_ASM_MD, true, false, root, mDir / "work", piece, true, 0, false),
              0);
    for (const char* name : {"R.prt", "A.prt", "S.prt", "J.jt", "J_jt.prt"})
        EXPECT_EQ(ReadText(piece + "/" + name), ReadText(Work(name))) << name;
    EXPECT_FALSE(std::filesystem::exists(piece + "/unrelated.prt"));
    // Each file once, numbered, shared or not.
    const std::string log = FileLog();
    EXPECT_THAT(log, testing::HasSubstr("Start    to copy data from .../work"));
    EXPECT_EQ(Occurrences(log, "Start    to copy >S.prt<"), 1) << log;
    // Four nodes and the wrapper make five files. S.prt is placed by both R and A, so counting
    // placements instead of files would bring up a number 6.
    EXPECT_THAT(log, testing::HasSubstr("[5|?] Start    to copy"));
    EXPECT_EQ(Occurrences(log, "[6|?]"), 0);

    // The child changed A; it comes back into the result folder as it is.
    std::ofstream(piece + "/A.prt", std::ios::binary) << "assembly after the child\n";
    // This folder and the later "handed/result" share their last part on purpose. The log shortens
    // a target to ".../result", so the two runs can be compared line by line.
    const std::string result = mDir / "copied/result";
    std::filesystem::create_directories(result);
    ClearLogs();
    // The way back is the same call with the piece folder as source and the result folder as
    // target.
    OrvSubAssManager::CopyData(SUBPROC_MODE_ASM_MD, true, false, root, piece, result, true, 0, false);
    EXPECT_EQ(ReadText(result + "/A.prt"), "assembly after the child\n");
    EXPECT_EQ(ReadText(result + "/S.prt"), "shared part\r\n");
    const std::string copiedLog = FileLog();
    EXPECT_THAT(copiedLog, testing::HasSubstr("                        to .../result"));

    // From a work folder that goes next the files are handed over: the same
    // files and log lines, nothing left behind.
    const std::string handedOver = mDir / "handed/result";
    std::filesystem::create_directories(handedOver);
    ClearLogs();
    // The switch stays set in the manager until it is changed, so it covers this one call and is
    // taken back at once. While it is set the source loses its files, which is why the plain copy
    // above has to come first.
    OrvSubAssManager::SetCopySourceDropped(true);
    OrvSubAssManager::CopyData(SUBPROC_MODE_ASM_MD, true, false, root, piece, handedOver, true, 0, false);
    OrvSubAssManager::SetCopySourceDropped(false);
    for (const char* name : {"R.prt", "A.prt", "S.prt", "J.jt", "J_jt.prt"})
    {
        // Compared with the first result and not with the work folder, since A.prt has changed in
        // between.
        EXPECT_EQ(ReadText(handedOver + "/" + name), ReadText(result + "/" + name)) << name;
        EXPECT_FALSE(std::filesystem::exists(piece + "/" + name)) << name;
    }
    EXPECT_EQ(FileLog(), copiedLog);
}

TEST_F(OrvSubAssManagerPiecesTest, NamesThatLeaveTheirFolderAreRefused)
{
    AsmNode* root = Add<AsmNodeNXProd>("R.prt", "root\n");
    AsmNode* part = Add<AsmLeafNXPart>("x.prt", "inside\n");
    Link(root, part);
    // This is the file the bad name leads to: "work" joined with "../x" gives mDir/x. It must
    // exist, or the copy would fail for want of a source and the test would prove nothing.
    std::ofstream(mDir / "x") << "outside the run's folders\n";
    part->SetExternalName("../x", 0);
    // The piece folder lies inside "work", so piece/../x would be work/x. That is the path checked
    // after the call.
    const std::string piece = mDir / "work/subassy_workdir___ASM-MD_l1_c1_p1";
    std::filesystem::create_directories(piece);

    OrvSubAssManager::CopyData(SUBPROC_MODE_ASM_MD, true, false, root, mDir / "work", piece, true, 0, false);
    // One refused name does not stop the others: the root is still copied.
    EXPECT_TRUE(std::filesystem::exists(piece + "/R.prt"));
    EXPECT_FALSE(std::filesystem::exists(mDir / "work/x"));
    EXPECT_THAT(Log(), testing::HasSubstr("OrvSubAssManager::CopyData - refused to copy >../x<, which is no plain "
                                          "file name"));
    // Back from a piece folder, the same name would overwrite a file above the result folder.
    ClearLogs();
    // Called directly with a source that exists, so that the target name is the one thing that can
    // stop the copy. work/../x is mDir/x, and its old text must survive.
    OrvSubAssManager::CopyDataInternal(SUBPROC_MODE_ASM_MD, part, piece + "/R.prt", mDir / "work/../x", true);
    EXPECT_EQ(ReadText(mDir / "x"), "outside the run's folders\n");
    EXPECT_THAT(Log(), testing::HasSubstr("a name leads out of its folder"));
}

TEST_F(OrvSubAssManagerPiecesTest, WhatEachModeCopies)
{
    // R -> C (classified) -> {p, D (classified) -> {q, E -> r}}
    AsmNode* root = Add<AsmNodeNXProd>("R.prt", "R");
    AsmNode* c = Add<AsmNodeNXProd>("C.prt", "C");
    AsmNode* p = Add<AsmLeafNXPart>("p.prt", "p");
    AsmNode* d = Add<AsmNodeNXProd>("D.prt", "D");
    AsmNode* q = Add<AsmLeafNXPart>("q.prt", "q");
    AsmNode* e = Add<AsmNodeNXProd>("E.prt", "E");
    AsmNode* r = Add<AsmLeafNXPart>("r.prt", "r");
    Link(root, c);
    Link(c, p);
    Link(c, d);
    Link(d, q);
    Link(d, e);
    Link(e, r);
    // C and D are both classified, one below the other. This tells the parts of a piece's own
    // level (p) from those of a deeper piece (q and, through E, r).
    c->SetClassification(CLASSIF_BY_SIZE);
    d->SetClassification(CLASSIF_BY_TYPE);

    // The set is compared as a whole, so a file too many fails a case just as a missing one does.
    // An empty testSwitch also takes back the switch of the case before.
    struct Case
    {
        int mode;
        const char* testSwitch;
        std::set<std::string> copied;
    } cases[] = {
        // Part meta data: parts only.
        {SUBPROC_MODE_ONLY_PART_MD, "", {"p.prt", "q.prt", "r.prt"}},
        // Roof: no parts below the first classified level.
        {SUBPROC_MODE_RFC, "", {"R.prt", "C.prt", "D.prt", "E.prt"}},
        {SUBPROC_MODE_RFC, "DontCopyProductsUCRN", {"R.prt", "C.prt"}},
        // A piece: the parts of its own level, none of deeper pieces.
        {SUBPROC_MODE_ASM_MD, "", {"R.prt", "C.prt", "p.prt", "D.prt", "E.prt"}},
        {SUBPROC_MODE_FN, "", {"R.prt", "C.prt", "p.prt", "D.prt", "q.prt", "E.prt", "r.prt"}},
    };
    int run = 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mode);
        SetTestSwitch(c.testSwitch);
        // A folder of its own for each case, or files from an earlier mode would turn up in the
        // next set.
        const std::string target = mDir / ("t" + std::to_string(run++));
        std::filesystem::create_directories(target);
        OrvSubAssManager::CopyData(c.mode, true, false, root, mDir / "work", target, true, 0, false);
        std::set<std::string> copied;
        for (const auto& entry : std::filesystem::directory_iterator(target))
            copied.insert(entry.path().filename().string());
        EXPECT_EQ(copied, c.copied);
    }
    // A mode that CopyDataInternal() does not handle ends in an abort instead of a silent skip.
    EXPECT_ABORT(OrvSubAssManager::CopyDataInternal(SUBPROC_MODE_TRSFCN, p, Work("p.prt"), mDir / "x.prt", true),
                 "Internal error V in OrvSubAssManager::CopyDataInternal");
}

TEST_F(OrvSubAssManagerPiecesTest, ASharedSubAssemblyIsWalkedOnce)
{
    // Four levels of two assemblies that both place the next pair: 2^4 paths
    // lead to the bottom part, which is walked once.
    AsmNode* root = Add<AsmNodeNXProd>("R.prt", "R");
    // Holds the fathers of the next level. Each further level adds four links but doubles the
    // number of paths, so a walk without a memory of visited nodes would reach the bottom part 16
    // times.
    std::vector<AsmNode*> level{root};
    for (int depth = 0; depth < 4; ++depth)
    {
        std::vector<AsmNode*> next{Add<AsmNodeNXProd>("L" + std::to_string(depth) + "a.prt", "a"),
                                   Add<AsmNodeNXProd>("L" + std::to_string(depth) + "b.prt", "b")};
        for (AsmNode* father : level)
            for (AsmNode* child : next)
                Link(father, child);
        level = next;
    }
    AsmNode* bottom = Add<AsmLeafNXPart>("bottom.prt", "x");
    Link(level[0], bottom);
    Link(level[1], bottom);
    // With this switch CopyData writes a line for each node it enters. The walk itself has to be
    // counted, as the copied file looks the same after one visit or sixteen.
    SetTestSwitch("SAMCopyData");
    const std::string target = mDir / "t";
    std::filesystem::create_directories(target);
    OrvSubAssManager::CopyData(SUBPROC_MODE_FN, true, false, root, mDir / "work", target, true, 0, false);
    EXPECT_EQ(Occurrences(FileLog(), "Entering for node bottom.prt"), 1);
    EXPECT_TRUE(std::filesystem::exists(target + "/bottom.prt"));
}

TEST_F(OrvSubAssManagerPiecesTest, DumpLinesShowLevelsNamesMarksAndSizes)
{
    // The content sets the sizes the dump must show. R has 1234 bytes, F has 1 and p has 1000,
    // while X gets no file and adds nothing. The root's first size is thus 2235 bytes, shown as
    // 2.235, and its second, without the assembly files, is 1.000. X shows 1.000 twice, as p is
    // all it holds.
    AsmNode* root = Add<AsmNodeNXProd>("R.prt", std::string(1234, 'r'));
    AsmNode* father = Add<AsmNodeNXProd>("F.prt", "f");
    AsmNode* piece = Append(new AsmNodeNXProd(Work("X.prt")), "X");
    AsmNode* part = Add<AsmLeafNXPart>("p.prt", std::string(1000, 'p'));
    Link(root, father);
    Link(father, piece);
    Link(piece, part);
    piece->SetClassification(CLASSIF_BY_SIZE);
    // Taken out of the roof, so the dump frames p with the lines of the prune section.
    part->SetInRoof(0);

    OrvSubAssManager::VerticalAsmDump(root, 1, 0);
    const std::string log = FileLog();
    EXPECT_THAT(log, testing::HasSubstr("[first size = incl. ASM-PRTs] [second size = without ASM-PRTs]"));
    // The text part of a line is filled up to 75 characters before the sizes, so the expected
    // blanks are worked out from the length of the line.
    const std::string line = "3 | |-(X.prt)*  [ISCLASSIFIED BY SIZE] ";
    EXPECT_THAT(log, testing::HasSubstr(line + std::string(75 - line.size(), ' ') + "[       1.000][       1.000]"));
    EXPECT_THAT(log, testing::HasSubstr("4 | | |-p.prt  "));
    EXPECT_THAT(log, testing::HasSubstr("[       2.235][       1.000]"));
    EXPECT_THAT(log, testing::HasSubstr("3 | |------------ Start of prune section -----------"));
    EXPECT_THAT(log, testing::HasSubstr("3 | |------------ End   of prune section -----------"));

    ClearLogs();
    // The last argument makes the dump stop at classified nodes. X is still shown, but p below it
    // gives way to a single line.
    OrvSubAssManager::VerticalAsmDump(root, 1, 1);
    EXPECT_THAT(FileLog(), testing::HasSubstr("3 | |--- stopAtClassifieds=TRUE, omit prune section --"));
    EXPECT_EQ(FileLog().find("p.prt"), std::string::npos);

    // Above 1000 nodes only a dump that stops at classified nodes is written.
    for (int i = 0; i < 996; ++i)
        Append(new AsmLeafNXPart(Work("n" + std::to_string(i) + ".prt")));
    ClearLogs();
    OrvSubAssManager::VerticalAsmDump(root, 1, 0);
    EXPECT_THAT(FileLog(), testing::HasSubstr("2 |-F.prt"));
    Append(new AsmLeafNXPart(Work("one-more.prt")));
    ClearLogs();
    OrvSubAssManager::VerticalAsmDump(root, 1, 0);
    EXPECT_THAT(FileLog(), testing::HasSubstr("Omit the deep dump for huge structure with >1001< nodes (unless "
                                              "-quts=EnforceVerticalAsmDump is set)"));
    EXPECT_EQ(FileLog().find("F.prt"), std::string::npos);
    ClearLogs();
    OrvSubAssManager::VerticalAsmDump(root, 1, 1);
    EXPECT_THAT(FileLog(), testing::HasSubstr("2 |-F.prt"));
}

TEST_F(OrvSubAssManagerPiecesTest, AsmFilesOfPieces)
{
    AsmNode* root = Add<AsmNodeNXProd>("R.prt", "R");
    const std::string piece = mDir / "subassy_workdir___ASM-MD_l1_c1_p7";
    std::filesystem::create_directories(piece);

    // Write mode 2 gives the internal file in serialisation mode 1, write mode 1 further down the
    // classic file in serialisation mode 2. RecordingExport puts the number after the node name,
    // hence "R.prt 1" and "R.prt 2".
    OrvSubAssManager::WriteAsmFile(root, piece + "/p.qln", SUBPROC_MODE_ASM_MD, 2);
    EXPECT_EQ(ReadText(piece + "/quorel_internal_asm.p.qln"), "R.prt 1\n");
    EXPECT_THAT(FileLog(), testing::HasSubstr("Created (sub)assembly QLN file for >R.prt< : "));
    // Inside a piece folder the log replaces the path with <subdir>, as the folder name carries a
    // number that would differ between runs.
    EXPECT_THAT(FileLog(), testing::HasSubstr("[OMIT-IN-DIFF] <subdir>/quorel_internal_asm.p.qln"));
    // The exporter and the global switches are back as they were.
    EXPECT_EQ(mExport.mMode, write_asm_file_both);
    EXPECT_EQ(OrvQLNEntity::GetSerializationMode(), 0);

    // The send-to pass writes a final output; outside the piece folders the full path shows.
    ClearLogs();
    OrvSubAssManager::WriteAsmFile(root, Work("final.qln"), SUBPROC_MODE_FN, 1);
    EXPECT_EQ(ReadText(Work("final.qln")), "R.prt 2\n");
    EXPECT_THAT(FileLog(), testing::HasSubstr("[OMIT-IN-DIFF] " + Work("final.qln")));

    // The switch overrides write mode 2: the same kind of call now leaves c.qln under its plain
    // name.
    SetTestSwitch("WriteOnlyClassicFile");
    OrvSubAssManager::WriteAsmFile(root, piece + "/c.qln", SUBPROC_MODE_ASM_MD, 2);
    EXPECT_TRUE(std::filesystem::exists(piece + "/c.qln"));
    SetTestSwitch("");

    // A write mode other than 1 or 2 and a missing node both end in an abort.
    EXPECT_ABORT(OrvSubAssManager::WriteAsmFile(root, piece + "/q.qln", SUBPROC_MODE_ASM_MD, 3),
                 "OrvSubAssManager::WriteAsmFileis NYI for this write mode");
    EXPECT_ABORT(OrvSubAssManager::WriteAsmFile(nullptr, piece + "/q.qln", SUBPROC_MODE_ASM_MD, 1),
                 "Internal error XI in OrvSubAssManager::WriteAsmFile");
    // The exporter now aborts after WriteAsmFile() has changed the write mode and the
    // serialisation mode. Both must be back all the same, or later exports in the process would be
    // written in the wrong form.
    mExport.mFail = true;
    EXPECT_ABORT(OrvSubAssManager::WriteAsmFile(root, piece + "/q.qln", SUBPROC_MODE_ASM_MD, 2),
                 "Could not save asm output file");
    EXPECT_EQ(mExport.mMode, write_asm_file_both);
    EXPECT_EQ(OrvQLNEntity::GetSerializationMode(), 0);
    // An empty hook stands for a factory that has no exporter to give.
    OrvSubAssManager::GetHooks().getExporter = nullptr;
    EXPECT_ABORT(OrvSubAssManager::WriteAsmFile(root, piece + "/q.qln", SUBPROC_MODE_ASM_MD, 2),
                 "Cannot create QLN export via factory");
}

TEST_F(OrvSubAssManagerPiecesTest, InputFileOfAPiece)
{
    AsmNode* root = Add<AsmNodeNXProd>("R.prt", "R");
    // Not linked to R, so the structure has two roots. The run's input then describes more than R
    // and cannot serve as the input of R's piece.
    AsmNode* other = Add<AsmNodeNXProd>("O.prt", "O");
    static_cast<void>(other);
    std::ofstream(Work("in.qln")) << "the run's input\n";
    SetOption("InFile", Work("in.qln"));
    const std::string piece = mDir / "subassy_workdir___ONLY-PART-MD_l1_c1_p7";
    std::filesystem::create_directories(piece);
    std::string input;

    // Two roots: each piece is written from the structure, as an internal structure file.
    OrvSubAssManager::CreateQLNForSubassembly(SUBPROC_MODE_ONLY_PART_MD, root, piece + "/a.qln", &input);
    EXPECT_EQ(input, piece + "/quorel_internal_asm.a.qln");
    EXPECT_EQ(ReadText(input), "R.prt 1\n");
    // RemoveNode() takes the node out of the structure and the test deletes it. R is now the
    // single root, which the first case below needs for a plain copy of the input.
    g_MasterAsmStruct.RemoveNode(other, 0);
    delete other;

    // With one root, part meta data may read the run's input as it stands, unless the postfixing
    // and export options are on. An ASM-MD piece is written from the structure even without them.
    // The third and fourth cases differ from each other in the node: without one there is no
    // structure to write.
    struct Case
    {
        int mode;
        AsmNode* node;
        bool postfixedExport;
        bool copied;
    } cases[] = {
        {SUBPROC_MODE_ONLY_PART_MD, root, false, true},
        {SUBPROC_MODE_ONLY_PART_MD, root, true, false},
        {SUBPROC_MODE_ASM_MD, root, false, false},
        // A job without a node keeps its copy whatever the options.
        {SUBPROC_MODE_DRW_FN, nullptr, false, true},
        {SUBPROC_MODE_DRW_FN, nullptr, true, true},
    };
    int number = 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(number);
        SetOption("QuorelCPPostfixing", c.postfixedExport ? "Yes" : "No");
        SetOption("QuorelQlnExport", c.postfixedExport ? "Yes" : "No");
        // The running number gives each case its own target, b0.qln to b4.qln, so a file from an
        // earlier case cannot pass for the result.
        const std::string target = piece + "/b" + std::to_string(number++) + ".qln";
        OrvSubAssManager::CreateQLNForSubassembly(c.mode, c.node, target, &input);
        // The path handed back has to follow the file really written: the target itself for a
        // copy, the prefixed name for an internal file. The child would otherwise be given an
        // input that does not exist.
        EXPECT_EQ(input, c.copied
                             ? target
                             : piece + "/quorel_internal_asm." + std::filesystem::path(target).filename().string());
        EXPECT_EQ(ReadText(input), c.copied ? "the run's input\n" : "R.prt 1\n");
    }
    // A file left by an earlier piece is replaced, with a warning.
    ClearLogs();
    // b4.qln is still there from the last case above, which was a copy and so kept the plain name.
    OrvSubAssManager::CreateQLNForSubassembly(SUBPROC_MODE_DRW_FN, nullptr, piece + "/b4.qln", &input);
    EXPECT_THAT(Log(), testing::HasSubstr(">" + piece + "/b4.qln< already exists, now delete it"));
}

} // namespace

namespace
{

TEST_F(OrvSubAssManagerPiecesTest, DummyProductsFromTheTemplate)
{
    std::ofstream(Work("empty.prt")) << "template\n";
    OrvRunState::SetWorkingDir(mDir / "work");
    // The relative template is joined to this folder: work/bin with ./../empty.prt leads to
    // work/empty.prt. The test does not create "bin" itself.
    OrvSubAssManager::GetHooks().getProgramDir = [this] { return mDir / "work/bin"; };
    OrvRunTestState::ResetStats();

    // A template given relative to the program folder (which lies outside
    // the temporary folder); an existing file is never overwritten.
    const ScopedEnv shared("TMPDIR", (mDir / "shared").c_str());
    SetOption("QuorelCPTemplate", "./../empty.prt");
    std::ofstream(Work("kept.prt")) << "the user's\n";
    OrvSubAssManager::RetrieveDummyProductInt(Work("kept.prt"));
    EXPECT_EQ(ReadText(Work("kept.prt")), "the user's\n");
    EXPECT_EQ(OrvQuorelStats::HasFile(QUOR_STATS_FILEEXISTS, Work("kept.prt")), 1);
    // The missing file is made from the template and noted under the other statistic, so existing
    // and newly made products stay apart in the counts.
    OrvSubAssManager::RetrieveDummyProductInt(Work("new.prt"));
    EXPECT_EQ(ReadText(Work("new.prt")), "template\n");
    EXPECT_EQ(OrvQuorelStats::HasFile(QUOR_STATS_FILEEXISTS_NOT, Work("new.prt")), 1);
    // A copy of the template is the run's own until it saves: a failed run takes it away.
    EXPECT_TRUE(OrvRunMadeFiles::WasMade(Work("new.prt")));
    // A file that was there before must not be on this list, or the clean-up after a failed run
    // could delete the user's own data.
    EXPECT_FALSE(OrvRunMadeFiles::WasMade(Work("kept.prt")));

    // A product name from the input that leads out of the run's folders.
    OrvSubAssManager::RetrieveDummyProductInt(Work("../outside.prt"));
    EXPECT_FALSE(std::filesystem::exists(mDir / "outside.prt"));
    EXPECT_THAT(Log(),
                testing::HasSubstr("refused to create >" + Work("../outside.prt") + "< outside the run's folders"));

    // A missing template names the option that points to it.
    SetOption("QuorelCPTemplate", Work("missing.prt"));
    EXPECT_ABORT(OrvSubAssManager::RetrieveDummyProductInt(Work("other.prt")),
                 "Template prt >" + Work("missing.prt") + "< does not exist (-QuorelCPTemplate=" + Work("missing.prt") +
                     "): name an existing product template with -QuorelCPTemplate=");

    // Drop mode touches no file.
    OrvQLNRunModes::SetQlnProcessType(1);
    OrvSubAssManager::RetrieveDummyProductInt(Work("dropped.prt"));
    EXPECT_FALSE(std::filesystem::exists(Work("dropped.prt")));
    // Run modes, statistics and working directory are put back by hand here, since the fixture's
    // TearDown() has no reset for the first two.
    OrvQLNTestState::ResetRunModes();
    OrvRunTestState::ResetStats();
    OrvRunState::SetWorkingDir("");
}

// A relative template is taken from the program's folder, but never from
// below the temporary folder, where others may put a file of that name.
TEST_F(OrvSubAssManagerPiecesTest, ARelativeTemplateIsNeverTakenFromBelowTheTemporaryFolder)
{
    std::ofstream(Work("empty.prt")) << "template\n";
    OrvRunState::SetWorkingDir(mDir / "work");
    OrvSubAssManager::GetHooks().getProgramDir = [this] { return mDir / "work/bin"; };
    struct Case
    {
        std::string temporary; // TMPDIR
        std::string value;     // of QuorelCPTemplate
        std::string resolved;  // empty: refused
    };
    // The first two cases differ only in TMPDIR. With mDir/shared the template lies beside the
    // temporary folder and is taken; with mDir it lies below it, in "work", and is refused. The
    // last case keeps the same temporary folder and file but names it by its full path, which is
    // accepted.
    const Case cases[] = {
        {mDir / "shared", "./../empty.prt", Work("empty.prt")},
        {mDir.Path(), "./../empty.prt", ""},
        {mDir / "work", "templates/empty.prt", "templates/empty.prt"}, // not from the program's folder: as given
        {mDir.Path(), Work("empty.prt"), Work("empty.prt")},           // a full path is the user's choice
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.temporary + " " + c.value);
        // Lives for one pass of the loop, so each case starts from the TMPDIR the process had
        // before.
        const ScopedEnv temporary("TMPDIR", c.temporary.c_str());
        SetOption("QuorelCPTemplate", c.value);
        std::string refusal;
        // An empty result means refused, with the reason in the second argument. For an accepted
        // template the reason stays empty.
        EXPECT_EQ(OrvSubAssManager::GetProductTemplate(refusal), c.resolved);
        if (c.resolved.empty())
        {
            EXPECT_THAT(refusal, testing::HasSubstr("Template prt >" + Work("empty.prt") +
                                                    "< lies in the temporary folder >" + mDir.Path() + "<"));
            EXPECT_THAT(refusal, testing::HasSubstr("-QuorelCPTemplate=./../empty.prt, taken from the program's "
                                                    "folder"));
            // The caller turns the refusal into an abort and leaves no half-made product behind.
            EXPECT_ABORT(OrvSubAssManager::RetrieveDummyProductInt(Work("new.prt")), "lies in the temporary folder");
            EXPECT_FALSE(std::filesystem::exists(Work("new.prt")));
        }
        else
        {
            EXPECT_EQ(refusal, "");
        }
    }
    OrvRunTestState::ResetStats();
    OrvRunState::SetWorkingDir("");
}

TEST_F(OrvSubAssManagerPiecesTest, PrunedRoofKeepsClassifiedNodesAndRoofNodes)
{
    // R -> C (classified) -> {p, q (in the roof), D -> r}
    AsmNode* root = Add<AsmNodeNXProd>("R.prt", "R");
    AsmNode* c = Add<AsmNodeNXProd>("C.prt", "C");
    AsmNode* p = Add<AsmLeafNXPart>("p.prt", "p");
    AsmNode* q = Add<AsmLeafNXPart>("q.prt", "q");
    AsmNode* d = Add<AsmNodeNXProd>("D.prt", "D");
    Link(root, c);
    Link(c, p);
    Link(c, q);
    Link(c, d);
    Link(d, Add<AsmLeafNXPart>("r.prt", "r"));
    c->SetClassification(CLASSIF_BY_TYPE);
    // p, D and r leave the roof while q stays in it. R and C are not touched here: C is to be kept
    // with its classification.
    for (AsmNode* node : {p, d})
        node->SetInRoof(0);
    // r was appended inside the Link() call and no pointer to it was kept, so it is looked up by
    // name.
    for (int i = 0; i < g_MasterAsmStruct.GetNumNodes(); ++i)
        if (g_MasterAsmStruct.GetNode(i)->GetExternalName() == "r.prt")
            g_MasterAsmStruct.GetNode(i)->SetInRoof(0);

    EXPECT_EQ(OrvSubAssManager::CreatePrunedRoofAsm(&g_MasterAsmStruct), 0);
    std::set<std::string> left;
    for (int i = 0; i < g_MasterAsmStruct.GetNumNodes(); ++i)
        left.insert(g_MasterAsmStruct.GetNode(i)->GetExternalName());
    EXPECT_EQ(left, (std::set<std::string>{"R.prt", "C.prt", "q.prt"}));
    // An assertion, because the next line reads the first child and would go wrong on an empty
    // list. C had three children; the links to p and D must have gone along with the nodes.
    ASSERT_EQ(c->GetNumChildren(), 1u);
    EXPECT_EQ(c->GetChildLink(0)->GetChild(), q);

    // A second root makes the call return 1 and log the reason, as pruning works on a structure
    // with one root.
    Add<AsmNodeNXProd>("second-root.prt", "S");
    EXPECT_EQ(OrvSubAssManager::CreatePrunedRoofAsm(&g_MasterAsmStruct), 1);
    EXPECT_THAT(Log(), testing::HasSubstr("Called OrvSubAssManager::CreatePrunedRoofAsm with a multi-root asm"));
}

TEST_F(OrvSubAssManagerPiecesTest, AComponentMadePhysicalGetsAPlainFileNameOnly)
{
    OrvQLNRunModes::SetQlnMode(ORV_QLN_MODE_IMPORT_PATCH);
    AsmNode* root = Add<AsmNodeNXProd>("R.prt", "R");
    // The component shares R.prt with its father and has no file of its own. Its new file name
    // must therefore come from the node name: "C-1" gives "C-1.CATProduct".
    AsmNode* component = Append(new AsmNodeNXProd(Work("R.prt")), "C-1");
    component->SetIsComponent(1);
    Link(root, component);
    EXPECT_EQ(OrvSubAssManager::MakePhysical(component), 0);
    EXPECT_EQ(component->IsComponent(), 0);
    // Old and new external name must agree, or the node would look like one that is to be renamed.
    EXPECT_EQ(component->GetExternalName(), "C-1.CATProduct");
    EXPECT_EQ(component->GetExternalNameNew(), "C-1.CATProduct");
    EXPECT_THAT(Log(), testing::HasSubstr("should be a CATIA component,"));
    EXPECT_THAT(Log(), testing::HasSubstr("but it will be artificially made a physical file >C-1.CATProduct< with a "
                                          "constant UUID"));
    // Twice: the node is no component any more.
    EXPECT_EQ(OrvSubAssManager::MakePhysical(component), 0);
    EXPECT_THAT(Log(), testing::HasSubstr("Called OrvSubAssManager::MakePhysical for non-component node >C-1</>"));

    // This node name would give "../../x.CATProduct", a path two levels up. The call is refused
    // before anything changes: the node stays a component and keeps R.prt.
    AsmNode* evil = Append(new AsmNodeNXProd(Work("R.prt")), "../../x");
    evil->SetIsComponent(1);
    Link(root, evil);
    OrvSubAssManager::MakePhysical(evil);
    EXPECT_EQ(evil->IsComponent(), 1);
    EXPECT_EQ(evil->GetExternalName(), "R.prt");
    EXPECT_THAT(Log(), testing::HasSubstr("refused to name a file >../../x.CATProduct<"));
}

} // namespace

namespace
{

TEST_F(OrvSubAssManagerPiecesTest, AnalysisFilesGoAlongWithAPieceWhenAsked)
{
    AsmNode* root = Add<AsmNodeNXProd>("R.prt", "R");
    // Each ending appears once, so the counts in the log can be checked. notes.TXT is there for
    // its capitals: it is not taken for a txt file.
    for (const char* name : {"dt.txt", "dt.xls", "dt.xlsx", "dt.xlsm", "m.CATPart", "notes.TXT"})
        std::ofstream(Work(name)) << name;
    // The file itself is not created; its name alone, ending in "txt", brings up the message
    // checked below.
    SetOption("QuorelLogSubProcInfoFile", Work("info.txt"));
    struct Case
    {
        int mode;
        bool copyOther;
        const char* qlnExport;
        const char* testSwitch;
        std::set<std::string> copied;
    } cases[] = {
        {SUBPROC_MODE_ASM_MD, true, "No", "", {"R.prt", "dt.txt", "dt.xls", "dt.xlsx", "dt.xlsm"}},
        {SUBPROC_MODE_RFC,
         true,
         "No",
         "CopyPartsForMMLAnalysis",
         {"R.prt", "dt.txt", "dt.xls", "dt.xlsx", "dt.xlsm", "m.CATPart"}},
        {SUBPROC_MODE_ASM_MD, true, "Yes", "", {"R.prt"}},
        {SUBPROC_MODE_ASM_MD, false, "No", "", {"R.prt"}},
        {SUBPROC_MODE_FN, true, "No", "", {"R.prt"}},
    };
    int run = 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(run);
        SetOption("QuorelQlnExport", c.qlnExport);
        SetTestSwitch(c.testSwitch);
        const std::string target = mDir / ("a" + std::to_string(run++));
        std::filesystem::create_directories(target);
        OrvSubAssManager::CopyData(c.mode, true, c.copyOther, root, mDir / "work", target, true, 0, false);
        std::set<std::string> copied;
        for (const auto& entry : std::filesystem::directory_iterator(target))
            copied.insert(entry.path().filename().string());
        EXPECT_EQ(copied, c.copied);
    }
    // An info file ending in "txt" would be taken for a design table.
    EXPECT_THAT(Log(), testing::HasSubstr("QuorelLogSubProcInfoFile = " + Work("info.txt")));
    EXPECT_THAT(Log(), testing::HasSubstr("Finished to copy 1 txt file\n"));
    // A count of 1 also shows that dt.xlsx and dt.xlsm are not counted as xls files.
    EXPECT_THAT(Log(), testing::HasSubstr("Finished to copy 1 xls file\n"));
    // Called directly, as CopyData() in FN mode brought no analysis files along. The function
    // reports the wrong mode itself and returns 1.
    EXPECT_EQ(OrvSubAssManager::CopyAnalysisFiles(SUBPROC_MODE_FN, Work(""), mDir / "a0"), 1);
    EXPECT_THAT(Log(), testing::HasSubstr("Copying ALL CATParts and/or DT files should not be necessary for "
                                          "subprocessing in this mode"));
}

// The rename pass puts the renamed files in; their old files go at the end
// of the run, as in one process, and until then the run's record names them,
// so that the next run deletes them should this one end before.
TEST_F(OrvSubAssManagerPiecesTest, TheRenamePassRecordsTheOldFilesOfItsRenames)
{
    AsmNode* root = Add<AsmNodeNXProd>("R.prt", "R");
    AsmNode* part = Add<AsmLeafNXPart>("p.prt", "p");
    Link(root, part);
    // Only the new name changes. The node keeps p.prt as its old name, and the pair tells the run
    // which file replaces which.
    part->SetExternalNameNew("pn.prt", 0);
    OrvRunState::SetWorkingDir(Work(""));
    SetOption("InFile", Work("in.qln"));
    std::ofstream(Work("in.qln")) << "qln\n";
    // The record is written to this folder, and the old file has to be announced before the pass
    // starts so that the record can name it.
    OrvStagedPlacement::SetRecordFolder(Work(""));
    OrvRunTestState::SetRenamedOldFiles({Work("p.prt")});
    // The child renames p.prt in its work folder and saves its father.
    const TempDir child;
    WriteFakeChild(child.Path(), "mv \"$out/p.prt\" \"$out/pn.prt\"\necho R2 > \"$out/R.prt\"\n");

    EXPECT_EQ(OrvSubAssManager::ProcessSubAssy(root, SUBPROC_MODE_FN, ""), 0);
    OrvConfig::GetInstance().Add("ORV_EXECUTABLE", "");
    // The run folder is removed before the results are read, so what is found in "work" must have
    // been placed there for good.
    OrvSubAssManager::RemoveRunFolder();
    EXPECT_EQ(ReadText(Work("R.prt")), "R2\n");
    EXPECT_EQ(ReadText(Work("pn.prt")), "p");
    // The old file is still there beside pn.prt, which is what makes the record necessary.
    EXPECT_TRUE(std::filesystem::exists(Work("p.prt")));
    // A run that fails now leaves the record to the next run.
    const std::vector<OrvStagedPlacement::KeptRecord> kept = OrvStagedPlacement::EndRun(true);
    // The size checks are assertions because front() on an empty list is undefined.
    ASSERT_EQ(kept.size(), 1u);
    OrvPlacementRecord::Content content;
    std::string reason;
    ASSERT_TRUE(OrvPlacementRecord::Read(kept.front().path, content, reason)) << reason;
    ASSERT_EQ(content.legs.size(), 1u);
    ASSERT_EQ(content.legs.front().obsolete.size(), 1u);
    // The record holds normalised paths, so the expected path has to go through NormalPath()
    // before the two are compared.
    EXPECT_EQ(content.legs.front().obsolete.front().path, OrvPlacementRecord::NormalPath(Work("p.prt")));
    EXPECT_TRUE(content.legs.front().placed);
    // One that ends well deleted the old files itself: the record goes.
    EXPECT_TRUE(OrvStagedPlacement::EndRun(false).empty());
    EXPECT_FALSE(std::filesystem::exists(kept.front().path));
}

} // namespace
