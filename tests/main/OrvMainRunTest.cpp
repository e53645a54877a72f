// The exchange framework and the driver's share of the main run: the
// converter's walk, the QLN mode rules, final deletion, instance names and
// relation counts, and the local-work relocation.

#include <algorithm>
#include <filesystem>
#include <iterator>
#include <fstream>
#include <string>
#include <vector>

#include "run/AsmStructPasses.h"
#include "run/OrvRunState.h"
#include "main/OrvDriver.h"
#include "asm/AsmInstanceNames.h"
#include "main/OrvDriverUtils.h"
#include "DriverTestSupport.h"
#include "asm/AsmLeafV5.h"
#include "asm/AsmLink.h"
#include "asm/AsmNodeNXProd.h"
#include "asm/AsmStruct.h"
#include "nxwrapper/ORVNXPart.h"
#include "run/OrvQuorelUtils.h"
#include "base/log/OrvTachometer.h"
#include "main/OrvConverter.h"
#include "main/OrvExportRegistry.h"
#include "main/OrvImportRegistry.h"
#include "main/OrvMainRun.h"
#include "options/OrvOptionValue.h"
#include "main/OrvPreProcess.h"
#include "asm/OrvSpecExport.h"
#include "masterdata/OrvMDManager.h"
#include "qln/OrvQLNRunModes.h"
#include "qln/OrvQLNEntity.h"
#include "qln/OrvQLNFile.h"
#include "qln/OrvQLNTypeUtils.h"
#include "tests/common/ExpectAbort.h"
#include "tests/support/OrvMainTestState.h"
#include "tests/support/OrvLogTestState.h"
#include "tests/support/OrvMasterDataTestState.h"
#include "tests/support/OrvQLNTestState.h"
#include "tests/support/OrvRunTestState.h"
#include "tests/support/OrvAsmTestState.h"

namespace fs = std::filesystem;

namespace
{

// Drives the main run with importers and exporters that write their calls into the list behind
// gRecord, which the tests compare with the expected walk over g_MasterAsmStruct. The registry's
// factories take no arguments, so the recorders reach the running test's list through this global,
// which SetUp points at the fixture's mRecord. The usual order is to register the recorders, give
// the options, set directions and customer mode, and then call the converter, OrvMainRun or a
// driver step. Other tests feed tables of cases straight into single rules. Registries, run state
// and structure are global, so the fixture resets them around each test.
std::vector<std::string>* gRecord = nullptr;
// Holds the external name of the child at whose link OutAddRefBegin throws. SetUp clears it, so
// that a failure wanted by one test does not carry over into the next.
std::string gThrowAt;

// Records every hook as "open FILE", "begin CHILD", "end CHILD", "done NODE".
class RecordingRunExport : public OrvSpecExport
{
public:
    OrvExportType GetType() override { return ORV_EXPORT_TYPE_QLN; }
    const char* CopyName(const char* name) override { return name; }
    void WriteNodeFiles(AsmNode*) override {}
    void WriteAllFiles() override {}
    void Initialize() override {}
    int OutOpen(AsmNode*, const std::string& fileName) override
    {
        gRecord->push_back("open " + fileName);
        return 1;
    }
    void OutAddRefBegin(AsmLink* link) override
    {
        const std::string child = link->GetChild()->GetExternalName();
        // The comparison stands before the recording, so a link whose hook fails leaves no "begin"
        // entry. The exception is an OrvError because that is the type the converter test catches.
        if (child == gThrowAt)
            throw OrvError("hook failed");
        gRecord->push_back("begin " + child);
    }
    void OutAddRefEnd(AsmLink* link) override { gRecord->push_back("end " + link->GetChild()->GetExternalName()); }
    void OutChildrenEnd(AsmNode* node) override { gRecord->push_back("done " + node->GetExternalName()); }
};

// Reads any "*.rec" file as the structure A over B.
class RecordingImport : public OrvSpecImport
{
public:
    void ReadFile(const std::string& fileName) override
    {
        gRecord->push_back("read " + fs::path(fileName).filename().string());
        AsmNode* a = new AsmNodeNXProd("/w/A.prt");
        AsmNode* b = new AsmNodeNXProd("/w/B.prt");
        g_MasterAsmStruct.AppendNode(a);
        g_MasterAsmStruct.AppendNode(b);
        // The pointer is dropped because the constructor itself ties B under A. The converter
        // finds the link through its nodes, which is why a run over this structure records "begin
        // B.prt".
        new AsmLink(a, b, 1);
    }
    OrvImportType GetType() override { return ORV_IMPORT_TYPE_QLN; }
};

class OrvMainRunTest : public DriverTest
{
protected:
    void SetUp() override
    {
        DriverTest::SetUp();
        OrvLogTestState::ResetQuorel();
        OrvRunTestState::ResetRunState();
        OrvMainTestState::ResetDriver();
        OrvMasterDataTestState::ResetMDManager();
        OrvAsmTestState::ResetStruct(g_MasterAsmStruct);
        OrvMainTestState::ResetExportRegistry();
        // The start-up install registers the NX importer; each test names its own.
        OrvMainTestState::ResetImportRegistry();
        // googletest creates a new fixture object for each test, so mRecord starts out empty here.
        gRecord = &mRecord;
        gThrowAt.clear();
    }
    void TearDown() override
    {
        OrvAsmTestState::ResetStruct(g_MasterAsmStruct);
        OrvMainTestState::ResetExportRegistry();
        OrvMainTestState::ResetImportRegistry();
        OrvLogTestState::ResetQuorel();
        OrvRunTestState::ResetRunState();
        OrvMainTestState::ResetDriver();
        // mRecord goes away with the fixture object, so the global must not keep pointing at it.
        // The base class is torn down last, in the reverse order of SetUp.
        gRecord = nullptr;
        DriverTest::TearDown();
    }
    // Appends a product node under /w/ and returns the same object, so that the caller can link it
    // and ask for its state after the run. The hooks record the external name only, for example
    // "begin B.prt" for /w/B.prt.
    AsmNode* Node(const std::string& name)
    {
        AsmNode* node = new AsmNodeNXProd("/w/" + name);
        g_MasterAsmStruct.AppendNode(node);
        return node;
    }
    // Runs the converter alone, without importer or pre-processing, over whatever
    // g_MasterAsmStruct holds at the moment. The exporter has to be added before SelectExport,
    // since "QLN" is matched by the predicate that is registered with it.
    void Convert()
    {
        OrvExportRegistry::AddExporter(
            ORV_EXPORT_TYPE_QLN, []() -> OrvSpecExport* { return new RecordingRunExport(); },
            [](const std::string& name) { return name == "QLN"; });
        OrvExportRegistry::SelectExport("QLN");
        OrvRunState::SetDirections(false, true);
        OrvConverter converter("QLN", nullptr);
        converter.Run();
    }
    static bool Exists(const std::string& path) { return fs::exists(path); }

    std::vector<std::string> mRecord;
};

// A over B, C, D (in this order); B and D share E; C is a drawing.
TEST_F(OrvMainRunTest, ConverterCallsTheHooksInChildOrderAndConvertsASharedNodeOnce)
{
    // The forward pass comes first because Given adds to the options already set, and nothing in
    // the loop takes ReverseLinkTraversal back.
    for (const bool reverse : {false, true})
    {
        SCOPED_TRACE(reverse);
        mRecord.clear();
        // Without this the second pass would append A to E next to the nodes of the first pass,
        // which are already converted.
        OrvAsmTestState::ResetStruct(g_MasterAsmStruct);
        if (reverse)
            Given({"-QuorelGenericTestSwitch=ReverseLinkTraversal"});
        Given({"-OutFile=out.qln"});
        AsmNode* a = Node("A.prt");
        AsmNode* b = Node("B.prt");
        AsmNode* drawing = new AsmLeafV5("C.CATDrawing", "");
        g_MasterAsmStruct.AppendNode(drawing);
        AsmNode* d = Node("D.prt");
        AsmNode* e = Node("E.prt");
        new AsmLink(a, b, 1);
        new AsmLink(a, drawing, 1);
        new AsmLink(a, d, 1);
        new AsmLink(b, e, 1);
        new AsmLink(d, e, 1);
        Convert();
        // A node's links are done before the link that led to it ends; the
        // shared node is done once, at its first link, the drawing never.
        const std::vector<std::string> forward = {
            "open out.qln", "begin B.prt", "begin E.prt",        "done E.prt",       "end E.prt",
            "done B.prt",   "end B.prt",   "begin C.CATDrawing", "end C.CATDrawing", "begin D.prt",
            "begin E.prt",  "end E.prt",   "done D.prt",         "end D.prt",        "done A.prt"};
        // Both lists hold 15 entries: one "open", a "begin" and an "end" for each of the five
        // links, and a "done" for A, B, D and E. What changes is where E is done. Going backward,
        // D comes first and converts E, so the later link from B to E has just its "begin" and
        // "end".
        const std::vector<std::string> backward = {
            "open out.qln", "begin D.prt", "begin E.prt",        "done E.prt",       "end E.prt",
            "done D.prt",   "end D.prt",   "begin C.CATDrawing", "end C.CATDrawing", "begin B.prt",
            "begin E.prt",  "end E.prt",   "done B.prt",         "end B.prt",        "done A.prt"};
        EXPECT_EQ(mRecord, reverse ? backward : forward);
        EXPECT_EQ(e->IsConverted(), 1);
        EXPECT_EQ(drawing->IsVisited(), 0);
    }
}

TEST_F(OrvMainRunTest, ConverterWithoutRootOpensNothingAndAFailingHookInterruptsEveryLevel)
{
    // SetUp left the structure empty, so the converter has no root. The empty record shows that it
    // does not even open the output.
    Convert();
    EXPECT_TRUE(mRecord.empty());

    AsmNode* a = Node("A.prt");
    AsmNode* b = Node("B.prt");
    AsmNode* c = Node("C.prt");
    AsmNode* d = Node("D.prt");
    new AsmLink(a, b, 1);
    new AsmLink(b, c, 1);
    new AsmLink(c, d, 1);
    // The chain is A over B over C over D, so the hook fails at the innermost of three nested
    // links, while the links to B and C are still open.
    gThrowAt = "D.prt";
    try
    {
        Convert();
        // FAIL ends the test function by returning and does not throw, so the catch below cannot
        // swallow it.
        FAIL() << "no error";
    }
    catch (const OrvError& error)
    {
        EXPECT_NE(error.GetMessage().find("INTERRUPTION  OF  "), std::string::npos) << error.GetMessage();
    }
    // Each of the three levels reports once: the hook's own text, then twice the interruption.
    const std::string log = mLog.Console();
    size_t interruptions = 0;
    // The search goes on one character behind each hit, so a hit is counted once and the loop ends
    // when find returns npos.
    for (size_t at = log.find("INTERRUPTION  OF"); at != std::string::npos; at = log.find("INTERRUPTION  OF", at + 1))
        ++interruptions;
    EXPECT_TRUE(Logged("hook failed"));
    EXPECT_EQ(interruptions, 2u) << log;
}

TEST_F(OrvMainRunTest, MainRunReadsConvertsFinishesAndMarksTheProgress)
{
    // The size check has to come before substr. For a name of three characters size() - 4 would
    // wrap around to a huge position, and substr would throw std::out_of_range instead of the
    // predicate returning false.
    OrvImportRegistry::AddImporter(
        ORV_IMPORT_TYPE_QLN, []() -> OrvSpecImport* { return new RecordingImport(); },
        [](const std::string& name) { return name.size() > 4 && name.substr(name.size() - 4) == ".rec"; });
    OrvExportRegistry::AddExporter(
        ORV_EXPORT_TYPE_QLN, []() -> OrvSpecExport* { return new RecordingRunExport(); },
        [](const std::string& name) { return name == "QLN"; });
    const std::string tacho = mDir / "tacho.txt";
    Given({"-InFile=" + MakeFile("in.rec"), "-OutFormat=QLN", "-OutFile=out.qln"});
    ASSERT_TRUE(OrvOptionValue::Set("QuorelDoMeasureTasks", "Yes"));
    ASSERT_TRUE(OrvOptionValue::Set("QuorelWriteTachometerFile", tacho));
    // The manager is reset and initialized after both options are set, so that it starts under
    // them, and the main task is set up before the run that is to be measured.
    OrvLogTestState::ResetMeasuredTaskMgr();
    OrvMeasuredTaskMgr::GetInstance()->Initialize();
    OrvMeasuredTaskMgr::GetInstance()->SetupMainTask(OrvOpt::InFile());
    OrvRunState::SetDirections(false, true);
    OrvRunState::SetCustMode(2);

    OrvMainRun();
    // The importer contributes A over B, and the converter then walks that structure: B's node is
    // done before the link to it ends, and the root comes last.
    const std::vector<std::string> expected = {"read in.rec", "open out.qln", "begin B.prt",
                                               "done B.prt",  "end B.prt",    "done A.prt"};
    EXPECT_EQ(mRecord, expected);
    EXPECT_EQ(OrvMDManager::GetQlnMode(), ORV_QLN_MODE_IMPORT_CREATE);
    EXPECT_EQ(OrvQLNFile::GetQLNOutEncoding(), 1);
    EXPECT_EQ(OrvGetCurrentImportType(), ORV_IMPORT_TYPE_QLN);
    std::ifstream in(tacho);
    const std::string progress((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(progress.find("98"), std::string::npos) << progress;
    // The fixture's own TearDown resets neither the measured tasks nor the tachometer, so the test
    // does it after reading the progress file.
    OrvLogTestState::ResetMeasuredTaskMgr();
    OrvLogTestState::ResetTachometer();
    EXPECT_TRUE(Logged("Start    to delete obsolete files"));
    // The exporters went with the run.
    EXPECT_EQ(OrvExportRegistry::GetInstance()->Get("NX")->GetType(), ORV_EXPORT_TYPE_NX);
}

TEST_F(OrvMainRunTest, MainRunWithoutImporterOrExporterFails)
{
    // SetUp emptied the export registry and the test has not added to it, so the run has to stop
    // at the output format, before it gets to the pre-processing.
    Given({"-InFile=" + MakeFile("in.rec"), "-OutFormat=QLN"});
    OrvRunState::SetDirections(false, true);
    EXPECT_THROW(OrvMainRun(), OrvError);
    EXPECT_TRUE(Logged("@@ Output format not supported - execution stopped."));
    // This has to be asked before the second run below, because the log is not cleared in between.
    EXPECT_FALSE(Logged("Start    OrvQuorel::PreProcess"));

    // With an exporter in place the run gets past the output format and fails at the input
    // instead, because no registered importer accepts in.rec. The empty record further down shows
    // that no exporter hook ran either.
    OrvExportRegistry::AddExporter(
        ORV_EXPORT_TYPE_QLN, []() -> OrvSpecExport* { return new RecordingRunExport(); },
        [](const std::string& name) { return name == "QLN"; });
    try
    {
        OrvMainRun();
        FAIL() << "no error";
    }
    catch (const OrvError& error)
    {
        EXPECT_NE(error.GetMessage().find("Cannot read or failed to process ["), std::string::npos);
    }
    EXPECT_TRUE(Logged("Import factory failure"));
    EXPECT_TRUE(mRecord.empty());
}

TEST_F(OrvMainRunTest, QlnModeRules)
{
    // For an NX export the input suffix decides: .qln in either case, .xpdm and .plmxml lead to a
    // repair mode, and QuorelQlnExport=Yes turns the import repair into an export repair. A .prt
    // input gets a repair mode when QuorelWriteQlnFile is given, and is otherwise unknown. A QLN
    // export creates, unless QuorelPatchQlnFile asks for a patch.
    const struct
    {
        int exportType;
        std::vector<std::string> words;
        int mode;
    } cases[] = {
        {ORV_EXPORT_TYPE_QLN, {"-InFile=/w/a.prt"}, ORV_QLN_MODE_IMPORT_CREATE},
        {ORV_EXPORT_TYPE_QLN, {"-InFile=/w/a.prt", "-QuorelPatchQlnFile=Yes"}, ORV_QLN_MODE_IMPORT_PATCH},
        {ORV_EXPORT_TYPE_PLMXML, {"-InFile=/w/a.prt"}, ORV_QLN_MODE_IMPORT_CREATE_PLMXML},
        {ORV_EXPORT_TYPE_NX, {"-InFile=/w/a.qln"}, ORV_QLN_MODE_IMPORT_REPAIR},
        {ORV_EXPORT_TYPE_NX, {"-InFile=/w/a.qln", "-QuorelQlnExport=Yes"}, ORV_QLN_MODE_EXPORT_REPAIR},
        {ORV_EXPORT_TYPE_NX, {"-InFile=/w/a.QLN"}, ORV_QLN_MODE_IMPORT_REPAIR},
        {ORV_EXPORT_TYPE_NX, {"-InFile=/w/a.xpdm"}, ORV_QLN_MODE_IMPORT_REPAIR},
        {ORV_EXPORT_TYPE_NX, {"-InFile=/w/a.plmxml", "-QuorelQlnExport=Yes"}, ORV_QLN_MODE_EXPORT_REPAIR},
        {ORV_EXPORT_TYPE_NX, {"-InFile=/w/a.prt", "-QuorelWriteQlnFile=/w/b.qln"}, ORV_QLN_MODE_IMPORT_REPAIR},
        {ORV_EXPORT_TYPE_NX, {"-InFile=/w/a.prt"}, ORV_QLN_MODE_UNKNOWN},
    };
    for (const auto& c : cases)
    {
        // Each case gets an option list of its own, so that words such as QuorelQlnExport=Yes do
        // not reach the next case. StoreRunInputs comes after the words, since it works on the
        // list they were put into.
        OrvOptionListImpl list;
        OrvOptionList::Set(&list);
        for (const std::string& word : c.words)
            list.ProcessWord(word.c_str(), 0);
        StoreRunInputs();
        EXPECT_EQ(OrvDecideQlnMode(c.exportType), c.mode) << c.exportType << " " << c.words.back();
        // The global list must point back to mList before the local one goes out of scope at the
        // end of the round. The check above is an EXPECT, which carries on after a failure, so
        // this line is still reached.
        OrvOptionList::Set(&mList);
    }
}

TEST_F(OrvMainRunTest, SubmodesComeFirstAndAContradictingModeEndsTheRun)
{
    // JtAsWrapperOnly asks for mode 1 with submode 2. A .prt input decides no mode of its own, so
    // the 1 stands. A .qln input with QuorelQlnExport=Yes decides on the same mode, which is no
    // conflict, while with No it decides on the import repair and the run aborts. In the cases
    // that name an abort text, mode and submode are unused zeros.
    const struct
    {
        int exportType;
        std::vector<std::string> words;
        int mode;
        int subMode;
        const char* abort;
    } cases[] = {
        {ORV_EXPORT_TYPE_NX, {"-InFile=/w/a.prt", "-QuorelJTInstantiation=JtAsWrapperOnly"}, 1, 2, nullptr},
        {ORV_EXPORT_TYPE_NX,
         {"-InFile=/w/a.qln", "-QuorelJTInstantiation=JtAsWrapperOnly", "-QuorelQlnExport=Yes"},
         1,
         2,
         nullptr},
        {ORV_EXPORT_TYPE_NX,
         {"-InFile=/w/a.qln", "-QuorelJTInstantiation=JtAsWrapperOnly", "-QuorelQlnExport=No"},
         0,
         0,
         "Internal error in OrvMDManager::SetQlnMode, mode gets overwritten"},
        {ORV_EXPORT_TYPE_QLN,
         {"-InFile=/w/a.prt", "-QuorelJTInstantiation=JtAsWrapperOnly"},
         0,
         0,
         "mode gets overwritten"},
        // The mode follows QuorelQlnExport as given, though the scan switches it on.
        {ORV_EXPORT_TYPE_NX, {"-InFile=/w/a.qln", "-QuorelScanDisallowed=Only"}, 4, 1, nullptr},
        {ORV_EXPORT_TYPE_NX,
         {"-InFile=/w/a.prt", "-QuorelScanDisallowed=Only", "-QuorelJTInstantiation=JtAsWrapperOnly"},
         0,
         0,
         "Internal error in OrvMDManager::SetQlnSubMode, submode gets overwritten"},
    };
    for (const auto& c : cases)
    {
        // The manager refuses to replace a mode by a different one, so a mode left from the case
        // before could abort a case that is meant to pass.
        OrvMasterDataTestState::ResetMDManager();
        OrvOptionListImpl list;
        OrvOptionList::Set(&list);
        for (const std::string& word : c.words)
            list.ProcessWord(word.c_str(), 0);
        StoreRunInputs();
        if (c.abort != nullptr)
            EXPECT_ABORT(OrvSetQlnModes(c.exportType), c.abort);
        else
        {
            OrvSetQlnModes(c.exportType);
            EXPECT_EQ(OrvMDManager::GetQlnMode(), c.mode) << c.words.back();
            EXPECT_EQ(OrvMDManager::GetQlnSubMode(), c.subMode) << c.words.back();
        }
        // Submode 1 belongs to the scan case, where the option was not among the words and must
        // now be on. It has to be read before mList comes back, as the change was made while the
        // case's own list was set.
        if (c.subMode == 1)
        {
            EXPECT_TRUE(OrvOptionValue::Bool("QuorelQlnExport"));
        }
        OrvOptionList::Set(&mList);
    }
    // The fixture resets this manager in SetUp but not in TearDown, so the last case's modes are
    // cleared here.
    OrvMasterDataTestState::ResetMDManager();
}

TEST_F(OrvMainRunTest, PreProcessRefusesToOverwriteTheInputAndSystemVariables)
{
    const std::string qln = MakeFile("a.qln");
    // A std::string must not be built from a null pointer, so an unset PATH is taken as empty. The
    // value is kept to show later that the refused option left the variable alone.
    const std::string path = getenv("PATH") == nullptr ? "" : getenv("PATH");
    Given({"-InFile=" + qln, "-QuorelVlmDesignTableDir=PATH"});
    OrvRunState::SetWorkingDir(mDir.Path());
    // The refusal to set PATH is only logged, and the pre-processing goes on.
    OrvDriver::PreProcess();
    EXPECT_TRUE(Logged("Failed to set >PATH< , design table scan/repair my be wrong"));
    EXPECT_EQ(std::string(getenv("PATH")), path);
    // Each pre-processing below stands for a run of its own.
    OrvOptionsTestState::UnsettleRunInputs();

    Given({"-QuorelVlmDesignTableDir=ORV_TEST_DT_DIR"});
    // Declared before PreProcess sets the variable, so that the guard takes hold of the state the
    // process had before.
    ScopedEnv restore("ORV_TEST_DT_DIR", nullptr);
    OrvDriver::PreProcess();
    ASSERT_NE(getenv("ORV_TEST_DT_DIR"), nullptr);
    EXPECT_EQ(std::string(getenv("ORV_TEST_DT_DIR")), mDir.Path() + "/");
    OrvOptionsTestState::UnsettleRunInputs();

    // The input is still a.qln from the first Given of this test. The extra "/./" spells the same
    // file in another way, so comparing the two texts would not notice that the output would
    // overwrite the input.
    Given({"-QuorelWriteQlnFile=" + mDir.Path() + "/./a.qln"});
    try
    {
        OrvDriver::PreProcess();
        FAIL() << "no error";
    }
    catch (const OrvError& error)
    {
        EXPECT_NE(error.GetMessage().find("-QuorelWriteQlnFile must differ from input qln file"), std::string::npos);
    }
    // The refusal also leaves its own error code behind, here 211, besides the message of the
    // exception.
    EXPECT_EQ(OrvQuorel::GetErrorCode(), 211);
}

TEST_F(OrvMainRunTest, PreProcessDumpsTheProgramFolderWithItsSubFolders)
{
    // A file in the program folder and one in a folder below it show that the dump goes down a
    // level, with a "Start" line for each folder.
    fs::create_directories(mDir / "prog/tools");
    mDir.Write("prog/ORVNXMain", "x");
    mDir.Write("prog/tools/helper-tool", "y");
    OrvDriver::SetProgramPath(mDir / "prog");
    Given({"-InFile=" + MakeFile("a.qln")});
    OrvRunState::SetWorkingDir(mDir.Path());
    OrvDriver::PreProcess();
    // The slash binds tighter than the plus signs, so the path is put together first and then
    // placed between the two pieces of text.
    EXPECT_TRUE(Logged("Start    dumping the contents of    >" + mDir / "prog" + "<")) << Log();
    EXPECT_TRUE(Logged("Start    dumping the contents of    >" + mDir / "prog/tools" + "<")) << Log();
    EXPECT_TRUE(Logged("helper-tool")) << Log();

    // A piece's run leaves the program folder alone.
    OrvOptionsTestState::UnsettleRunInputs();
    // The first run has logged the program folder already, so the check for its absence needs an
    // empty log.
    mLog.Clear();
    Given({"-QuorelSubProcLevel=1"});
    OrvDriver::PreProcess();
    EXPECT_FALSE(Logged(mDir / "prog")) << Log();
}

TEST_F(OrvMainRunTest, ImportTypesFollowTheProbeOrder)
{
    const auto never = [](const std::string&) { return false; };
    const auto suffix = [](const std::string& name)
    { return name.size() >= 3 && name.substr(name.size() - 3) == "qln"; };
    const auto prt = [](const std::string& name) { return name.size() >= 3 && name.substr(name.size() - 3) == "prt"; };
    const auto any = [](const std::string&) { return true; };
    // Added in another order than they are probed in.
    OrvImportRegistry::AddImporter(ORV_IMPORT_TYPE_PLMXML, nullptr, any);
    OrvImportRegistry::AddImporter(ORV_IMPORT_TYPE_NX, nullptr, prt);
    OrvImportRegistry::AddImporter(ORV_IMPORT_TYPE_XPDM, nullptr, never);
    OrvImportRegistry::AddImporter(ORV_IMPORT_TYPE_QLN, nullptr, suffix);
    EXPECT_EQ(OrvImportRegistry::GetImportType("/w/a.qln"), ORV_IMPORT_TYPE_QLN);
    EXPECT_EQ(OrvImportRegistry::GetImportType("/w/a.prt"), ORV_IMPORT_TYPE_NX);
    EXPECT_EQ(OrvImportRegistry::GetImportType("/w/a.PRT"), ORV_IMPORT_TYPE_PLMXML);
    // This type was added with a null factory, and asking for an import gives null back rather
    // than an error.
    EXPECT_EQ(OrvImportRegistry::CreateImport(ORV_IMPORT_TYPE_QLN), nullptr);

    // The test's importers have to go first, because the one that accepts every name would
    // otherwise still answer for a.PRT. After the reset the answer depends on the directions: NX
    // for (false, true), and unknown for (true, false).
    OrvMainTestState::ResetImportRegistry();
    OrvRunState::SetDirections(false, true);
    EXPECT_EQ(OrvImportRegistry::GetImportType("/w/a.PRT"), ORV_IMPORT_TYPE_NX);
    OrvRunState::SetDirections(true, false);
    EXPECT_EQ(OrvImportRegistry::GetImportType("/w/a.PRT"), ORV_IMPORT_TYPE_UNKNOWN);
}

TEST_F(OrvMainRunTest, SystemVariablesAreNoDesignTableVariable)
{
    // Variables like these steer where programs and shared libraries are looked up, so PreProcess
    // must not let the design table option set them. The test with QuorelVlmDesignTableDir=PATH
    // shows the effect.
    for (const char* name : {"PATH", "LD_LIBRARY_PATH", "LD_PRELOAD", "HOME", "GCONV_PATH", "UGII_USER_DIR", ""})
        EXPECT_TRUE(OrvIsSystemEnvVar(name)) << name;
    EXPECT_FALSE(OrvIsSystemEnvVar("VLM_DESIGNTABLE_DIR"));
}

TEST_F(OrvMainRunTest, DeleteOldFilesRemovesOnlyRegisteredFilesInTheRunsFolders)
{
    const std::string work = mDir / "work";
    const std::string outside = mDir / "outside";
    fs::create_directories(work + "/sub");
    fs::create_directories(work + "/kin");
    fs::create_directories(outside);
    // The temporary stream closes at the end of the statement, so the file is complete on disk
    // before the sweep looks at it.
    for (const std::string& file : {work + "/a.prt", work + "/b.prt", work + "/sub/registered.prt",
                                    work + "/kin/foreign.prt", outside + "/x.prt"})
        std::ofstream(file) << "x";
    OrvRunState::SetWorkingDir(work);
    // The candidates mix the possible outcomes: three files in the working folder, a folder whose
    // only file is registered too, a folder with a file nobody registered, a file outside, and a
    // path that does not exist.
    for (const std::string& path : {work + "/a.prt", work + "/b.prt", work + "/sub/registered.prt", work + "/sub",
                                    work + "/kin", outside + "/x.prt", work + "/gone.prt"})
        OrvRunState::AddDeleteCandidate(path, "DELETE_EVENTUALLY");

    // The four are a.prt, b.prt, sub/registered.prt and then the folder sub, which is empty once
    // its file has gone. The missing gone.prt is not counted, and neither are kin and x.prt, which
    // stay.
    EXPECT_EQ(OrvDriver::DeleteOldFiles(), 4);
    EXPECT_TRUE(Logged("Start    to delete obsolete files"));
    EXPECT_TRUE(Logged("Finished to delete (3) obsolete files"));
    EXPECT_TRUE(Logged("Finished to delete (1) obsolete dir\n")) << Log();
    EXPECT_FALSE(Exists(work + "/a.prt"));
    EXPECT_FALSE(Exists(work + "/sub"));
    // A folder holding files nobody registered stays, and so does a file outside.
    EXPECT_TRUE(Exists(work + "/kin/foreign.prt"));
    EXPECT_TRUE(Exists(outside + "/x.prt"));
    EXPECT_TRUE(Logged("Refused to delete >" + outside + "/x.prt<"));

    // A second sweep finds nothing left to delete.
    mLog.Clear();
    EXPECT_EQ(OrvDriver::DeleteOldFiles(), 0);
    EXPECT_TRUE(Logged("Finished to delete (no) obsolete files"));

    // A temporary folder of the run goes whole.
    const std::string temp = mDir / "tmpRun";
    fs::create_directories(temp + "/unzipped");
    std::ofstream(temp + "/unzipped/k.prt") << "x";
    // This call makes the difference to the folder kin above: inside a registered temporary
    // folder, the unregistered k.prt does not keep its folder alive.
    OrvDriver::AddRunTempDir(temp);
    OrvRunState::AddDeleteCandidate(temp + "/unzipped", "DELETE_EVENTUALLY");
    // The folder counts as one, and the file inside it is not counted separately.
    EXPECT_EQ(OrvDriver::DeleteOldFiles(), 1);
    EXPECT_FALSE(Exists(temp + "/unzipped"));
}

TEST_F(OrvMainRunTest, DeleteOldFilesUnderKeepEverythingDoesNothing)
{
    const std::string file = mDir / "a.prt";
    std::ofstream(file) << "x";
    OrvRunState::SetWorkingDir(mDir.Path());
    // The file is registered and lies in the working folder, so only the switch given next can be
    // what saves it.
    OrvRunState::AddDeleteCandidate(file, "DELETE_EVENTUALLY");
    Given({"-QuorelGenericTestSwitch=KeepEverything"});
    EXPECT_EQ(OrvDriver::DeleteOldFiles(), 0);
    EXPECT_TRUE(Exists(file));
    // The missing line shows that the sweep is left before it starts, and not merely that it found
    // nothing.
    EXPECT_FALSE(Logged("Start    to delete obsolete files"));
}

TEST_F(OrvMainRunTest, ParseRelCountSuffix)
{
    // The text must be one underscore or a run of blanks, followed by digits up to the end. "_12"
    // gives "12" and "   7" gives "7". A bare "12" has no separator, "__12" and " _12" have more
    // than one kind or number allowed, and "1_2" starts with a digit. The result is text, and "-1"
    // stands for no count.
    const struct
    {
        const char* text;
        const char* count;
    } cases[] = {{"_12", "12"}, {"   7", "7"}, {"12", "-1"}, {"_ 12", "-1"}, {" _12", "-1"}, {"__12", "-1"},
                 {"1_2", "-1"}, {"_", "-1"},   {"", "-1"},   {"x_12", "-1"}, {".5", "-1"}};
    for (const auto& c : cases)
        EXPECT_EQ(AsmInstanceNames::ParseRelCountSuffix(c.text), c.count) << ">" << c.text << "<";
}

TEST_F(OrvMainRunTest, AssembleInstanceNameAndRelationCounts)
{
    AsmNode* father = Node("F.prt");
    AsmNode* child = Node("P1.prt");
    father->SetProductIdentifier("FATHER");
    AsmLink* link = new AsmLink(father, child, 1);
    // Outside the aligned form the name is the base, a separator and the count. Under Quellin in
    // mode 2, "A/B 1" with 4 becomes "A_B_1.4". In mode 1 a product gets its count right-aligned
    // in ten places: for "P1" and 12 that is eight blanks and two digits, and 1234567890 fills the
    // field, so the one blank in its name comes from the base "P1 ". A count of -1 becomes 1 in
    // the dotted names, but stays as it is in "P1_-1".
    const struct
    {
        const char* rule;
        int custMode;
        int isProduct;
        std::string base;
        int count;
        std::string name;
    } cases[] = {
        {"DontTouch", 2, 0, "P1", 3, "P1.3"},
        {"DontTouch", 2, 0, "P1", -1, "P1.1"},
        {"Quellin", 2, 0, "A/B 1", 4, "A_B_1.4"},
        {"Quellin", 1, 0, "P1", 4, "P1_4"},
        {"Quellin", 1, 0, "P1", -1, "P1_-1"},
        {"Quellin", 1, 1, "P1", 12, "P1        12"},
        // No length limit: a long part number keeps every character.
        {"Quellin", 1, 1, std::string(300, 'L'), 5, std::string(300, 'L') + "         5"},
        // Blanks around the aligned name go, those inside stay.
        {"Quellin", 1, 1, "  P1", 12, "P1        12"},
        {"Quellin", 1, 1, "P1 ", 1234567890, "P1 1234567890"},
        {"Quellin", 1, 1, "   ", 3, "3"},
        {"Quellin", 1, 1, "", 12, "12"},
        // The rule is read anew after every option change.
        {"Catia", 1, 1, "P1", 2, "P1.2"},
        {"XPDM", 2, 0, "P1", 2, "P1.2"},
        {"PLMXML", 1, 1, "P1", -1, "P1.1"},
        {"Quellin", 1, 1, "P1", 2, "P1         2"},
    };
    for (const auto& c : cases)
    {
        OrvOptionListImpl list;
        OrvOptionList::Set(&list);
        list.ProcessWord(("-QuorelAssembleInstanceName=" + std::string(c.rule)).c_str(), 0);
        OrvRunState::SetCustMode(c.custMode);
        // Child and link are shared by the cases, so identifier and count are set anew in each
        // round.
        child->SetProductIdentifier(c.base);
        link->SetRelCount(c.count);
        EXPECT_EQ(AsmInstanceNames::AssembleInstanceName(c.isProduct, child, link, "", 0), c.name) << c.rule << c.base;
        OrvOptionList::Set(&mList);
        // These resets also drop the customer mode, which is why it is set inside the loop and
        // once more after it.
        OrvLogTestState::ResetQuorel();
        OrvRunTestState::ResetRunState();
        OrvMainTestState::ResetDriver();
    }

    child->SetProductIdentifier("P1");
    OrvRunState::SetCustMode(1);
    for (const auto& [instance, count] : std::vector<std::pair<std::string, int>>{
             {"P1_5", 5}, {"P1.5", -1}, {"XP1_5", -1}, {"P1   7", 7}, {"P1_P1_5", -1}})
    {
        link->SetInstanceName(instance);
        // The 9 makes a result of -1 meaningful, since it shows that the function cleared the
        // count and did not just leave it. The name must start with the identifier P1, and the
        // rest must be a valid suffix: "P1_5" leaves "_5" and gives 5, while "P1_P1_5" leaves
        // "_P1_5" and gives -1.
        link->SetRelCount(9);
        AsmInstanceNames::SetRelCountFromInstanceName(link);
        EXPECT_EQ(link->GetRelCount(), count) << instance;
    }
    OrvLogTestState::ResetQuorel();
    OrvRunTestState::ResetRunState();
    OrvMainTestState::ResetDriver();
    OrvRunState::SetCustMode(2);
    link->SetInstanceName("P1_5");
    AsmInstanceNames::SetRelCountFromInstanceName(link);
    EXPECT_EQ(link->GetRelCount(), -1);
}

TEST_F(OrvMainRunTest, RelocatedRunReturnsTheChildsCodeAndLeavesNoTemporaryFolder)
{
    const std::string input = mDir / "input";
    const std::string local = mDir / "local";
    fs::create_directories(input);
    fs::create_directories(local);
    std::ofstream(input + "/top.qln") << "x";
    Given({"-InFile=" + input + "/top.qln", "-QuorelWorkLocally=Always", "-QuorelWorkLocallyIn=" + local,
           "-QuorelCustMode=Corvale"});
    OrvRunState::SetCustMode(2);

    // The child writes its log and a result, then ends with the given code.
    const std::vector<std::string> ok = {"/bin/sh", "-c", "echo log > child.log; echo r > result.txt; exit 0"};
    // The child works on a copy under the local folder. After exit 0 its result.txt is brought
    // back to the input folder, and the copy is removed.
    EXPECT_EQ(OrvRunLocalWorkSubProcess(ok), OrvQuorel::GetReturnCode());
    EXPECT_TRUE(Exists(input + "/result.txt"));
    EXPECT_TRUE(Logged("Trigger a subprocess for 'local work'"));
    EXPECT_TRUE(fs::is_empty(local));

    // Nothing of a failed child comes back: not its half-done results, not
    // the copies it was given, which are older than the input folder's files
    // once someone changes those meanwhile. The run aborts (204).
    const std::vector<std::string> failing = {
        "/bin/sh", "-c", "echo half > result.txt; echo log > failed.log; echo changed > ../../input/top.qln; exit 7"};
    const auto Read = [](const std::string& path)
    {
        std::ifstream in(path);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    };
    // The script runs one folder below local, so "../../input" reaches the real input folder,
    // where it changes top.qln during the run. Its own result.txt says "half", but the input
    // folder keeps the "r" of the first run. The child's exit code 7 is not passed on, and the run
    // reports 204 instead.
    EXPECT_ABORT(OrvRunLocalWorkSubProcess(failing), "Subprocess in local directory failed");
    EXPECT_EQ(OrvQuorel::GetReturnCode(), 204);
    EXPECT_FALSE(Exists(input + "/failed.log"));
    EXPECT_EQ(Read(input + "/result.txt"), "r\n");
    EXPECT_EQ(Read(input + "/top.qln"), "changed\n");
    EXPECT_TRUE(fs::is_empty(local));
    // The options name the input folder again.
    EXPECT_EQ(OrvOpt::InFile(), input + "/top.qln");
}

TEST_F(OrvMainRunTest, NoRelocationWithoutTheOption)
{
    Given({"-InFile=" + MakeFile("top.qln")});
    // A result of -1 says that nothing was relocated. The missing log line confirms that the
    // command was not started.
    EXPECT_EQ(OrvRunLocalWorkSubProcess({"/bin/false"}), -1);
    EXPECT_FALSE(Logged("Trigger a subprocess"));
}

// Reads any "*.two" file as two unrelated roots A and B in the working directory.
class TwoRootsImport : public OrvSpecImport
{
public:
    void ReadFile(const std::string& fileName) override
    {
        gRecord->push_back("read " + fs::path(fileName).filename().string());
        // The nodes are placed in the folder of the input file and not under a fixed /w, so that
        // the test with several roots works in a folder that exists. There is no link between A
        // and B, which makes both of them roots.
        const std::string dir = fs::path(fileName).parent_path().string();
        g_MasterAsmStruct.AppendNode(new AsmNodeNXProd(dir + "/A.prt"));
        g_MasterAsmStruct.AppendNode(new AsmNodeNXProd(dir + "/B.prt"));
    }
    OrvImportType GetType() override { return ORV_IMPORT_TYPE_PLMXML; }
};

// The importers are told apart by suffix, .rec or .two, so the order in which the registry probes
// them does not matter. Each has its own import type, as the registry is addressed by type.
void RegisterRecorders()
{
    OrvImportRegistry::AddImporter(
        ORV_IMPORT_TYPE_QLN, []() -> OrvSpecImport* { return new RecordingImport(); },
        [](const std::string& name) { return name.size() > 4 && name.substr(name.size() - 4) == ".rec"; });
    OrvImportRegistry::AddImporter(
        ORV_IMPORT_TYPE_PLMXML, []() -> OrvSpecImport* { return new TwoRootsImport(); },
        [](const std::string& name) { return name.size() > 4 && name.substr(name.size() - 4) == ".two"; });
    OrvExportRegistry::AddExporter(
        ORV_EXPORT_TYPE_QLN, []() -> OrvSpecExport* { return new RecordingRunExport(); },
        [](const std::string& name) { return name == "QLN"; });
}

// Cases of the main run that read the input but walk nothing into the exporter.
TEST_F(OrvMainRunTest, ModesThatStopBeforeTheConversion)
{
    const std::vector<std::vector<std::string>> cases = {
        {"-QuorelDrawAssocAnalysis=Only"},
        {"-QuorelScanDisallowed=Only"},
        {"-QuorelActivateMetaDataOnly=Yes", "-QuorelGenericTestSwitch=OmitUpdateAllMetaAndMasterData"},
    };
    for (const auto& words : cases)
    {
        // The loop runs OrvMainRun several times within one test, so registries, structure, inputs
        // and record are brought back by hand before the recorders are registered again.
        OrvMainTestState::ResetExportRegistry();
        OrvMainTestState::ResetImportRegistry();
        OrvAsmTestState::ResetStruct(g_MasterAsmStruct);
        OrvOptionsTestState::ResetRunInputs();
        mRecord.clear();
        RegisterRecorders();
        OrvOptionListImpl list;
        OrvOptionList::Set(&list);
        // The second word is wrapped in std::string because the elements of the braced list must
        // have one type for the loop to deduce it.
        for (const std::string& word : {"-InFile=" + MakeFile("in.rec"), std::string("-OutFormat=QLN")})
            list.ProcessWord(word.c_str(), 0);
        for (const std::string& word : words)
            list.ProcessWord(word.c_str(), 0);
        StoreRunInputs();
        // The third case gives its test switch through a new option list, so an answer cached
        // under an earlier list must be dropped, and that after the words have been processed.
        OrvSystemTools::ResetTestSwitchCache();
        OrvRunState::SetDirections(false, true);
        OrvRunState::SetCustMode(2);
        OrvMainRun();
        // The record holds the read and no "open", so these modes leave the run before the
        // exporter opens its output.
        EXPECT_EQ(mRecord, std::vector<std::string>{"read in.rec"}) << words.front();
        OrvOptionList::Set(&mList);
    }
}

TEST_F(OrvMainRunTest, MetaDataOnlyRunCopiesTheInputAsQlnFile)
{
    RegisterRecorders();
    const std::string copy = mDir / "copy.qln";
    Given({"-InFile=" + MakeFile("in.rec", "content\n"), "-OutFormat=QLN", "-QuorelActivateMetaDataOnly=Yes",
           "-QuorelWriteQlnFile=" + copy, "-QuorelGenericTestSwitch=OmitUpdateAllMetaAndMasterData"});
    OrvRunState::SetDirections(false, true);
    OrvRunState::SetCustMode(2);
    OrvMainRun();
    EXPECT_EQ(mRecord, std::vector<std::string>{"read in.rec"});
    EXPECT_TRUE(Exists(copy));

    // A sub-process leaves the QLN file to the top-level process.
    fs::remove(copy);
    // The earlier options still hold, so the process level is the only difference to the run
    // above. The copy was removed first, so that its absence now shows that nothing was written.
    Given({"-QuorelSubProcLevel=1"});
    OrvProcessMetaDataOnly();
    EXPECT_FALSE(Exists(copy));
}

TEST_F(OrvMainRunTest, SeveralRootsGetAnArtificialRootFileThatAReverseRunRemoves)
{
    RegisterRecorders();
    const std::string fallback = MakeFile("empty.prt");
    Given({"-InFile=" + MakeFile("in.two"), "-OutFormat=QLN", "-QuorelCPTemplate=" + fallback});
    OrvRunState::SetWorkingDir(mDir.Path());
    OrvRunState::SetDirections(false, true);
    OrvRunState::SetCustMode(2);
    OrvMainRun();
    // The log line is needed as well as the missing file, because the file would also be missing
    // if the run had never created it.
    EXPECT_TRUE(Logged("Deleting obsolete file >ARR00000000.prt<"));
    EXPECT_FALSE(Exists(mDir / "ARR00000000.prt"));
}

TEST_F(OrvMainRunTest, QlnFolderWriteModeFollowsTheOption)
{
    const struct
    {
        const char* value;
        int mode;
    } cases[] = {{"ReadWrite", 1}, {"Write", 1}, {"Read", 2}, {"No", 2}};
    const std::string input = MakeFile("a.qln");
    for (const auto& c : cases)
    {
        // Each round stands for a run of its own, so the inputs stored by the round before are
        // dropped before new ones are stored.
        OrvOptionsTestState::ResetRunInputs();
        OrvOptionListImpl list;
        OrvOptionList::Set(&list);
        for (const std::string& word : {"-InFile=" + input, std::string("-QuorelUseQlnFolder=") + c.value})
            list.ProcessWord(word.c_str(), 0);
        StoreRunInputs();
        OrvRunState::SetWorkingDir(mDir.Path());
        OrvDriver::PreProcess();
        EXPECT_EQ(OrvMDManager::GetQlnFolderWriteMode(), c.mode) << c.value;
        // The QLN model, the export and the import read the same mode.
        EXPECT_EQ(OrvQLNRunModes::GetQlnFolderWriteMode(), c.mode) << c.value;
        OrvOptionList::Set(&mList);
    }
}

// The file entity of an NX product becomes a dummy node; the product's
// master data comes onto it, and before writing the entities come off.
TEST_F(OrvMainRunTest, PatchModeBuildsTheDummyStructureAndDetachesItBeforeWriting)
{
    MakeFile("top.prt", "NXSIM-PART 1\npart uid=|units=MM\n"
                        "attr RUR_MasterData|String|0|-|PartNumber:T-1\n"
                        "comp 1|C1|leaf.prt|MODEL|0|1 0 0 0 1 0 0 0 1|0 0 0\n");
    MakeFile("leaf.prt", "NXSIM-PART 1\npart uid=|units=MM\n");
    const std::string qln = MakeFile(
        "a.qln", "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
                 "<iso_10303_28 representation_category=\"OSEB\" version=\"TS-1\">\n"
                 "<express_data id=\"DS1\">\n<osb:uos\n  xmlns=\"urn:iso10303-28:oseb/Quellin_pdm_schema\"\n"
                 "  c=\"\">\n<J0nxasm x-id=\"ID5\"\n  Class=\"j0NXAsm\"\n  J0originalfilename=\"top.prt\"\n/>\n"
                 "</osb:uos>\n</express_data>\n</iso_10303_28>\n");
    Given({"-InFile=" + qln, "-QuorelPatchQlnFile=Yes"});
    OrvRunState::SetWorkingDir(mDir.Path());
    OrvDriver::PreProcess();

    // The QLN file names top.prt alone, so there is one node, although top.prt lists leaf.prt as a
    // component. The check is an ASSERT because the next line takes node 0.
    ASSERT_EQ(g_MasterAsmStruct.GetNumNodes(), 1);
    AsmNode* node = g_MasterAsmStruct.GetNode(0);
    EXPECT_EQ(node->GetExternalName(), "top.prt");
    ASSERT_NE(node->GetQlnFileEntity(), nullptr);
    EXPECT_EQ(node->GetQlnFileEntity()->GetPrefixedId(), "ID5");
    ASSERT_NE(node->GetQlnV5FileEntity(), nullptr);
    // The value travels from the part file to the entity: the attribute RUR_MasterData in top.prt
    // holds "PartNumber:T-1", and the dummy node's V5 file entity answers T-1.
    EXPECT_EQ(node->GetQlnV5FileEntity()->GetAttrVal("Partnumber"), "T-1");
    EXPECT_TRUE(Logged("Start    checking for design table associations"));

    OrvDriver::PatchQLNFile();
    EXPECT_EQ(node->GetQlnFileEntity(), nullptr);
    EXPECT_EQ(node->GetQlnV5FileEntity(), nullptr);
    EXPECT_TRUE(Logged("Finished writing the patched QLN file"));
    OrvAsmTestState::ResetStruct(g_MasterAsmStruct);
    // The fixture's own TearDown resets the structure but not the QLN file, so the test drops the
    // file itself.
    OrvQLNTestState::ResetFile();
}

// An export repair writes the read QLN file extended by the artificial root
// above the structure's several roots.
TEST_F(OrvMainRunTest, WrittenQlnFileTakesInTheArtificialRoot)
{
    const std::string qln =
        MakeFile("in.qln", "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
                           "<iso_10303_28 representation_category=\"OSEB\" version=\"TS-1\">\n"
                           "<express_data id=\"DS1\">\n<osb:uos\n  xmlns=\"urn:iso10303-28:oseb/Quellin_pdm_schema\"\n"
                           "  c=\"\">\n<J0nxasm x-id=\"ID5\"\n  Class=\"j0NXAsm\"\n  J0originalfilename=\"x.prt\"\n/>\n"
                           "</osb:uos>\n</express_data>\n</iso_10303_28>\n");
    const std::string out = mDir.Path() + "/out.qln";
    // The relations to the artificial root are of registered types.
    OrvQLNTypeUtils::RegisterAllTypes();
    Given({"-InFile=" + qln, "-QuorelWriteQlnFile=" + out, "-QuorelQlnExport=Yes"});
    OrvRunState::SetWorkingDir(mDir.Path());
    // The mode is set by hand because this test does not go through PreProcess.
    OrvMDManager::SetQlnMode(ORV_QLN_MODE_EXPORT_REPAIR);
    OrvQLNFile* file = OrvQLNFile::GetInstance();
    file->Open(qln, out);
    file->ScanInFile();
    for (const char* name : {"a.prt", "b.prt"})
        Node(name)->SetOrigRoot(1);
    AsmStructPasses::CreateArtificialRoot(g_MasterAsmStruct);
    // The part file is put on disk first, and then path and name of the artificial root are
    // pointed at it.
    MakeFile("ARR00000000.prt");
    g_MasterAsmStruct.GetRootNode()->SetExternalPath(mDir.Path(), 0);
    g_MasterAsmStruct.GetRootNode()->SetExternalName("ARR00000000.prt", 0);

    AsmNode* root = g_MasterAsmStruct.GetRootNode();
    // The entities are created once the artificial root stands above a.prt and b.prt, so that root
    // and children have the version and master entities whose ids are looked up in the text below.
    OrvMDManager::CreateAllDefaultEntities();

    OrvDriver::ProcessWriteQLNFile(0);
    EXPECT_TRUE(Logged("Let the artificial root node be part of the written qln file"));
    EXPECT_TRUE(Logged("Finished writing the extended QLN file"));
    // The root's version and each structure relation from it to a child.
    std::ifstream in(out);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::string rootVersion = "Left-r=\"" + root->GetQlnVersionEntity()->GetPrefixedId() + "\"";
    // The loop takes links 0 and 1 without asking, so the count is made sure of with an ASSERT.
    ASSERT_EQ(root->GetNumChildren(), 2u);
    for (uint64_t i = 0; i < 2; ++i)
    {
        const std::string childMaster =
            "Right-r=\"" + root->GetChildLink(i)->GetChild()->GetQlnMasterEntity()->GetPrefixedId() + "\"";
        // A relation is found by its two ends on neighbouring lines: the root's version on the
        // left and the child's master on the right. The order of the relations in the file does
        // not matter.
        EXPECT_NE(text.find("  " + rootVersion + "\n  " + childMaster), std::string::npos) << text;
    }
    OrvAsmTestState::ResetStruct(g_MasterAsmStruct);
    OrvQLNTestState::ResetFile();
    OrvQLNTestState::ResetTypeUtils();
}

// The metadata-only update writes metadata, then master data, onto every
// loaded part.
TEST_F(OrvMainRunTest, MetaDataOnlyUpdateWritesMasterDataAfterMetaData)
{
    MakeFile("top.prt", "NXSIM-PART 1\npart uid=|units=MM\n"
                        "comp 1|C1|leaf.prt|MODEL|0|1 0 0 0 1 0 0 0 1|0 0 0\n");
    MakeFile("leaf.prt", "NXSIM-PART 1\npart uid=|units=MM\n");
    g_MasterAsmStruct.AppendNode(new AsmNodeNXProd(mDir.Path() + "/top.prt"));

    OrvDriverUtils::UpdateAllMetaAndMasterData(1, 1);
    const std::string log = Log();
    // If the first text were missing, find would return npos, the largest position, and the
    // comparison would fail. If the second were missing it would pass, so the check after it makes
    // sure that master data was processed at all.
    EXPECT_LT(log.find("Start    setting meta data on all prts"),
              log.find("Start    processing master data on all prts"));
    EXPECT_NE(log.find("master data for : top.prt"), std::string::npos) << log;

    mLog.Clear();
    Given({"-QuorelMDProcessing=None"});
    OrvDriverUtils::UpdateAllMetaAndMasterData(1, 1);
    EXPECT_EQ(Log().find("master data"), std::string::npos) << Log();
}

TEST_F(OrvMainRunTest, PatchModeReadsTheQlnFileAndWritesItBack)
{
    const std::string qln = MakeFile("a.qln", "<?xml version=\"1.0\"?>\nsecond line\n");
    Given({"-InFile=" + qln, "-QuorelPatchQlnFile=Yes"});
    OrvRunState::SetWorkingDir(mDir.Path());
    OrvDriver::PreProcess();
    EXPECT_EQ(OrvMDManager::GetQlnMode(), ORV_QLN_MODE_IMPORT_PATCH);
    // No separate output file is named, so the patched file goes back over the input. The text
    // below the XML line is no QLN data, and it still has to come out unchanged.
    OrvDriver::PatchQLNFile();
    EXPECT_TRUE(Logged("Finished writing the patched QLN file"));
    std::ifstream in(qln);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(text, "<?xml version=\"1.0\"?>\nsecond line\n");
    OrvQLNTestState::ResetFile();

    OrvOptionsTestState::UnsettleRunInputs();
    // PatchQLNFile accepts the patch mode and answers the import repair mode with an OrvError, so
    // calling it outside a patch run is reported as an internal error.
    OrvQLNRunModes::SetQlnMode(ORV_QLN_MODE_IMPORT_REPAIR);
    try
    {
        OrvDriver::PatchQLNFile();
        FAIL() << "no error";
    }
    catch (const OrvError& error)
    {
        EXPECT_NE(error.GetMessage().find("Internal error in OrvQuorel::PatchQLNFile()"), std::string::npos);
    }
}

} // namespace
