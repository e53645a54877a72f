// The NX exporter's forward update over stand-in part files: a hand-built
// structure is walked like the converter does (open, one call per link,
// clean-up, save) and the part files are read back.

#include <filesystem>
#include <fstream>
#include <sstream>

#include "run/OrvRunState.h"
#include "asm/AsmLink.h"
#include "asm/AsmNode.h"
#include "base/strings/OrvError.h"
#include "base/log/OrvMeasuredTaskMgr.h"
#include "asm/OrvMetaAttribute.h"
#include "nxtools/OrvNXExport.h"
#include "nxwrapper/ORVNXComparator.h"
#include "nxwrapper/ORVNXComponent.h"
#include "nxwrapper/ORVNXComponentAssembly.h"
#include "nxwrapper/ORVNXObjectManager.h"
#include "nxwrapper/ORVNXPart.h"
#include "nxwrapper/ORVNXTransform.h"
#include "run/OrvQuorelStats.h"
#include "run/OrvSubAssManager.h"
#include "tests/nxtools/NXToolsTestSupport.h"
#include "tests/support/OrvNXToolsTestState.h"
#include "tests/support/OrvLogTestState.h"
#include "tests/support/OrvRunTestState.h"

namespace
{

const double kPlacementIdentity[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};

// The wrapper's aborts end the run the way the program routes them.
void AbortRun(const char* reason, int code)
{
    OrvQuorel::AbortWithCode(code, reason != nullptr ? reason : "", 1);
}

class OrvNXExportPlacementTest : public NXToolsTest
{
protected:
    void SetUp() override
    {
        NXToolsTest::SetUp();
        OrvNXToolsTestState::ResetNXExportTrace();
        OrvRunTestState::ResetSubAssManager();
        OrvRunTestState::ResetStats();
        OrvLogTestState::ResetMeasuredTaskMgr();
        OrvNXToolsTestState::ResetNXExportTCLinks();
        OrvRunState::SetWorkingDir(mDir);
        ORVNXSysUtils_SetAbortCallbackMethod(&AbortRun);
    }
    void TearDown() override
    {
        ORVNXSysUtils_SetAbortCallbackMethod(nullptr);
        for (AsmNode* node : mNodes)
            delete node;
        mNodes.clear();
        OrvRunState::SetRootPart(nullptr);
        OrvNXToolsTestState::ResetNXExportTrace();
        OrvRunTestState::ResetSubAssManager();
        OrvRunTestState::ResetStats();
        OrvLogTestState::ResetMeasuredTaskMgr();
        NXToolsTest::TearDown();
    }

    AsmNode* Node(const std::string& name)
    {
        auto* node = new AsmNode(mDir + "/" + name, 0);
        node->SetProductIdentifier(name.substr(0, name.find('.')));
        mNodes.push_back(node);
        return node;
    }
    AsmLink* Link(AsmNode* father, AsmNode* child, double x)
    {
        const double translation[3] = {x, 0, 0};
        auto* link = new AsmLink(father, child, kPlacementIdentity, translation, 1.0, 1);
        link->SetRelCount(1);
        return link;
    }
    std::string Read(const std::string& name) const
    {
        std::ifstream in(mDir + "/" + name);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }
    // asm.prt over `children`, its component number `hidden` hidden and its
    // first component suppressed in NX.
    void WriteAsmWithHiddenAndSuppressed(const std::vector<std::string>& children, int hidden)
    {
        WritePart("asm.prt", children);
        std::ofstream(mDir + "/asm.prt", std::ios::app) << "cblank " << hidden << "\n";
        std::string text = Read("asm.prt");
        text.replace(text.find("|MODEL|0|"), 9, "|MODEL|1|");
        std::ofstream(mDir + "/asm.prt") << text;
    }
    // The asm.prt record of the component for the file, or empty.
    std::string Record(const std::string& file) const
    {
        std::istringstream lines(Read("asm.prt"));
        for (std::string line; std::getline(lines, line);)
            if (line.rfind("comp ", 0) == 0 && line.find("|" + file + "|") != std::string::npos)
                return line;
        return "";
    }
    std::string All() const { return Log() + mWrapperLog.str(); }

    // asm.prt holds keep (in place), move (at the origin) and gone; the
    // structure keeps "keep", moves "move" to x = 50, drops "gone" and adds "new".
    void Assembly()
    {
        WritePart("keep.prt");
        WritePart("move.prt");
        WritePart("gone.prt");
        WritePart("new.prt");
        WritePart("asm.prt", {"keep.prt", "move.prt", "gone.prt"});
        mRoot = Node("asm.prt");
        mLinks = {Link(mRoot, Node("keep.prt"), 0), Link(mRoot, Node("move.prt"), 50),
                  Link(mRoot, Node("new.prt"), 20)};
    }
    // asm.prt holds two bolt components; the structure links three bolts.
    AsmNode* ThreeBoltLinksForTwoComponents()
    {
        WritePart("bolt.prt");
        WritePart("asm.prt", {"bolt.prt", "bolt.prt"});
        mRoot = Node("asm.prt");
        AsmNode* bolt = Node("bolt.prt");
        mLinks = {Link(mRoot, bolt, 0), Link(mRoot, bolt, 0), Link(mRoot, bolt, 0)};
        return bolt;
    }
    void Place()
    {
        ASSERT_EQ(mExport.OutOpen(mRoot, "ignored"), 1);
        for (AsmLink* link : mLinks)
            mExport.OutAddRefBegin(link);
    }

    std::vector<AsmNode*> mNodes;
    AsmNode* mRoot = nullptr;
    std::vector<AsmLink*> mLinks;
    OrvNXExport mExport;
};

TEST_F(OrvNXExportPlacementTest, ForwardUpdateAddsMovesRemovesAndSavesOnlyTheChangedPart)
{
    Assembly();
    const std::string keepBefore = Read("keep.prt");
    const auto keepTime = std::filesystem::last_write_time(mDir + "/keep.prt");

    Place();
    mExport.PostProcessOpen();
    mExport.WriteAllFiles();

    const std::string log = All();
    EXPECT_NE(log.find("Start    to add child component >new.prt< to >asm.prt<"), std::string::npos) << log;
    EXPECT_NE(log.find("Finished to add child component >new.prt< to >asm.prt<"), std::string::npos);
    // The new component is inserted at its place; only "move" is moved.
    EXPECT_EQ(Count("Successfully changed child trafo on"), 1) << log;
    EXPECT_NE(log.find("Finished to remove (1)       obsolete instance link  from >"), std::string::npos) << log;

    EXPECT_NE(Record("new.prt").find("|FINAL_PART|"), std::string::npos) << Read("asm.prt");
    EXPECT_NE(Record("new.prt").find("|20 0 0"), std::string::npos) << Record("new.prt");
    EXPECT_NE(Record("move.prt").find("|50 0 0"), std::string::npos) << Record("move.prt");
    EXPECT_EQ(Record("gone.prt"), "");
    EXPECT_NE(Record("keep.prt"), "");

    // Every link carries the tag of the component that stands for it.
    for (AsmLink* link : mLinks)
        EXPECT_NE(link->GetLocalOccComponentTag(), 0) << link->GetChild()->GetExternalName();

    EXPECT_EQ(Read("keep.prt"), keepBefore);
    EXPECT_EQ(std::filesystem::last_write_time(mDir + "/keep.prt"), keepTime);
    EXPECT_EQ(OrvQuorelStats::HasStats(QUOR_STATS_C_STRUCT_CHANGED_ADD), 1);
    EXPECT_EQ(OrvQuorelStats::HasStats(QUOR_STATS_C_STRUCT_CHANGED_REM), 1);
}

TEST_F(OrvNXExportPlacementTest, TwoLinksToOnePartClaimTwoComponents)
{
    ThreeBoltLinksForTwoComponents();
    Place();

    // The third link finds no free component and adds one.
    EXPECT_NE(mLinks[0]->GetLocalOccComponentTag(), mLinks[1]->GetLocalOccComponentTag());
    EXPECT_EQ(Count("Start    to add child component >bolt.prt< to >asm.prt<"), 1);
    mExport.PostProcessOpen();
    EXPECT_NE(Log().find("Finished to remove (not any) obsolete instance link  from >"), std::string::npos) << Log();
}

TEST_F(OrvNXExportPlacementTest, FatherAskedAgainAfterItsLinksWereDoneKeepsItsClaims)
{
    // The father's index goes when its links are done; a later link of the
    // same part reads the children again and still passes the claimed one.
    AsmNode* bolt = ThreeBoltLinksForTwoComponents();
    ASSERT_EQ(mExport.OutOpen(mRoot, "ignored"), 1);
    mExport.OutAddRefBegin(mLinks[0]);
    mExport.OutChildrenEnd(mRoot);
    mExport.OutChildrenEnd(bolt); // never a father: nothing to drop
    mExport.OutAddRefBegin(mLinks[1]);
    mExport.OutAddRefBegin(mLinks[2]);

    EXPECT_NE(mLinks[0]->GetLocalOccComponentTag(), mLinks[1]->GetLocalOccComponentTag());
    EXPECT_EQ(Count("Start    to add child component >bolt.prt< to >asm.prt<"), 1);
}

TEST_F(OrvNXExportPlacementTest, ComparatorsPreferTheOldInstanceNameThenTheNewOne)
{
    WritePart("bolt.prt");
    WritePart("asm.prt", {"bolt.prt", "bolt.prt"});
    // The instance names NX shows are the components' name attributes.
    std::ofstream(mDir + "/asm.prt", std::ios::app) << "cattr 1|TZR_INSTANCENAME|String|0|-|C1\n"
                                                    << "cattr 2|TZR_INSTANCENAME|String|0|-|C2\n";
    ORVNXPart* part = OpenPart("asm.prt");
    ORVNXComponentAssembly* assembly = part->GetComponentAssembly();
    ASSERT_NE(assembly, nullptr);
    ORVNXTransform transform;
    const std::string path = mDir + "/bolt.prt";

    int byNew = 0;
    ORVNXComponent* first = OrvNXExport::GetBestMatch(*assembly, "C1", "X", path, false, transform, &byNew);
    ORVNXComponent* second = OrvNXExport::GetBestMatch(*assembly, "C2", "X", path, false, transform, &byNew);
    ASSERT_NE(second, nullptr);
    EXPECT_NE(second, first);
    EXPECT_EQ(byNew, 0);
    ORVNXComponent* byNewName = OrvNXExport::GetBestMatch(*assembly, "X", "C2", path, false, transform, &byNew);
    EXPECT_EQ(byNewName, second);
    EXPECT_EQ(byNew, 1);

    // A claimed component is never taken a second time.
    second->SetMarker(HAS_MASTER_EQUIVALENCE);
    byNew = 0;
    ORVNXComponent* other = OrvNXExport::GetBestMatch(*assembly, "C2", "C2", path, false, transform, &byNew);
    EXPECT_EQ(other, first);
    EXPECT_EQ(byNew, 0);
    other->SetMarker(HAS_MASTER_EQUIVALENCE);
    EXPECT_EQ(OrvNXExport::GetBestMatch(*assembly, "C1", "C1", path, false, transform, &byNew), nullptr);

    // A child without a file matches only components that could not be loaded.
    EXPECT_EQ(OrvNXExport::GetBestMatch(*assembly, "C1", "C1", mDir + "/none.prt", false, transform, &byNew), nullptr);
}

TEST_F(OrvNXExportPlacementTest, ToleratedInsertionFailureIsNeitherFinishedNorCounted)
{
    Assembly();
    ORVNXTesting_AddFault("new.prt add-throws \"refused\"");
    SetOption("QuorelLoadFailureToleration", "new.prt");
    const int unbound = mLinks[2]->GetLocalOccComponentTag();
    Place();

    const std::string log = All();
    EXPECT_NE(log.find("Cannot add child component >new.prt< to >asm.prt<, retry with 'UPDATE_ACCEPT_ALL'"),
              std::string::npos)
        << log;
    EXPECT_EQ(log.find("Finished to add child component"), std::string::npos);
    EXPECT_EQ(OrvQuorelStats::HasStats(QUOR_STATS_C_STRUCT_CHANGED_ADD), 0);
    EXPECT_EQ(mLinks[2]->GetLocalOccComponentTag(), unbound);
}

TEST_F(OrvNXExportPlacementTest, UntoleratedInsertionFailureEndsTheRun)
{
    Assembly();
    ORVNXTesting_AddFault("new.prt add-throws \"refused\"");
    ASSERT_EQ(mExport.OutOpen(mRoot, ""), 1);
    mExport.OutAddRefBegin(mLinks[0]);
    EXPECT_ABORT(mExport.OutAddRefBegin(mLinks[2]), "Cannot add child component >new.prt< to >asm.prt<");
}

TEST_F(OrvNXExportPlacementTest, HeldComponentIsReportedAndLeftInPlace)
{
    Assembly();
    ORVNXTesting_AddFault("move.prt reposition-held");
    Place();
    const std::string log = All();
    EXPECT_NE(log.find("Cannot change child trafo on >"), std::string::npos) << log;
    EXPECT_NE(log.find("Completely failed to set trafo on >"), std::string::npos);
    EXPECT_EQ(Record("move.prt").find("|50 0 0"), std::string::npos);
}

TEST_F(OrvNXExportPlacementTest, OpeningErrors)
{
    EXPECT_ABORT(mExport.OutAddRefBegin(nullptr), "Internal error in OrvNXExport::OutAddRefBegin");
}

TEST_F(OrvNXExportPlacementTest, OnlyReplaceComponentBindsButNeitherAddsNorMoves)
{
    Assembly();
    SetOption("QuorelStructureProcessing", "OnlyReplaceComponent");
    const int unbound = mLinks[2]->GetLocalOccComponentTag();
    Place();
    EXPECT_EQ(Count("to add child component"), 0);
    EXPECT_EQ(Count("changed child trafo"), 0);
    EXPECT_NE(mLinks[1]->GetLocalOccComponentTag(), 0);
    EXPECT_EQ(mLinks[2]->GetLocalOccComponentTag(), unbound);
}

TEST_F(OrvNXExportPlacementTest, ASaveFaultLeavesEveryPartFileWhole)
{
    Assembly();
    const std::string before = Read("asm.prt");
    ORVNXTesting_AddFault("asm.prt save-interrupted");
    Place();
    mExport.PostProcessOpen();
    EXPECT_ABORT(mExport.WriteAllFiles(), "asm.prt");
    EXPECT_EQ(OrvQuorel::GetErrorCode(), 240);
    // The old file stays as it was; no half-written part is left.
    EXPECT_EQ(Read("asm.prt"), before);
    for (const char* name : {"keep.prt", "move.prt", "gone.prt", "new.prt"})
        EXPECT_EQ(Read(name).rfind("NXSIM-PART 1\n", 0), 0u) << name;
}

TEST_F(OrvNXExportPlacementTest, TCBasedLinkIsReplacedByTheChildsFileOnlyForTheWholeIdentifier)
{
    WritePart("bolt.prt");
    // Two Teamcenter-managed children whose identifiers share a prefix.
    WritePart("asm.prt", {"tc_AB12.prt", "tc_AB123.prt"});
    mRoot = Node("asm.prt");
    AsmNode* bolt = Node("bolt.prt");
    bolt->AddMetaAttribute(std::make_shared<OrvMetaAttribute>("ORV_TC_UID", "AB12", 2, 2, 0));
    Link(mRoot, bolt, 0);
    ORVNXPart* part = OpenPart("asm.prt");

    OrvNXExport::ReplaceTCBasedLinks(part, mRoot);
    part->Save();
    EXPECT_NE(Record("bolt.prt"), "") << Read("asm.prt") << All();
    EXPECT_EQ(Record("tc_AB12.prt"), "");
    EXPECT_NE(Record("tc_AB123.prt"), "");
    EXPECT_EQ(OrvQuorelStats::HasStats(QUOR_STATS_C_STRUCT_CHANGED_REPL), 1);

    OrvNXExport::ReplaceTCBasedLinks(part, mRoot);
    EXPECT_EQ(Count("Skip     to replace TC-based links from >AB12< to >bolt.prt< (already done)"), 1);

    // Without the switch the pre-processing leaves such links to the loading.
    SetTestSwitch("DontReplaceTCBasedLinks");
    OrvNXToolsTestState::ResetNXExportTCLinks();
    OrvNXExport::ReplaceTCBasedLinks(part, mRoot);
    EXPECT_EQ(Count("ReplaceTCBasedLinks - Entering"), 2);
}

// The key attributes come from the child node: a missing one is named, an
// empty one is left out quietly, and only a component carrying every key
// with its value is replaced.
TEST_F(OrvNXExportPlacementTest, TCBasedLinkKeysComeFromTheChildNode)
{
    WritePart("bolt.prt");
    WritePart("asm.prt", {"tc_AB12.prt", "tc_AB12.prt"});
    std::ofstream(mDir + "/asm.prt", std::ios::app) << "cattr 1|ITEM|String|0|-|000123\ncattr 2|ITEM|String|0|-|999\n";
    mRoot = Node("asm.prt");
    AsmNode* bolt = Node("bolt.prt");
    for (const auto& [name, value] :
         {std::pair<const char*, const char*>{"ORV_TC_UID", "AB12"}, {"ITEM", "000123"}, {"REV", ""}, {"PLANT", "P1"}})
        bolt->AddMetaAttribute(std::make_shared<OrvMetaAttribute>(name, value, 2, 2, 0));
    Link(mRoot, bolt, 0);
    SetOption("QuorelTCKeys", "ITEM;;REV;MATERIAL");
    ORVNXPart* part = OpenPart("asm.prt");

    OrvNXExport::ReplaceTCBasedLinks(part, mRoot);
    const std::string log = FileLog();
    EXPECT_NE(log.find("Cannot use unset/empty attribute >MATERIAL< as a key for node identification\n"
                       "@@           (unset/empty within PLMXML node for bolt.prt)\n"),
              std::string::npos)
        << log;
    EXPECT_EQ(Count("unset/empty attribute >"), 1);
    const std::string frame = "[MATCH-ATTRMAP] " + std::string(52, '-') + "\n";
    EXPECT_NE(log.find("For this, also enforce the match of the following attribute(s):\n@@ INFO    : " + frame +
                       "@@ INFO    : [MATCH-ATTRMAP] [1|1] ITEM" + std::string(46, ' ') + " | 000123\n" +
                       "@@ INFO    : " + frame),
              std::string::npos)
        << log;
    part->Save();
    EXPECT_NE(Record("bolt.prt"), "") << Read("asm.prt");
    EXPECT_NE(Record("tc_AB12.prt"), "");
}

TEST_F(OrvNXExportPlacementTest, FailedTCReplacementIsToldNotCountedAndNotTriedAgain)
{
    WritePart("bolt.prt");
    WritePart("asm.prt", {"tc_AB12.prt"});
    mRoot = Node("asm.prt");
    AsmNode* bolt = Node("bolt.prt");
    bolt->AddMetaAttribute(std::make_shared<OrvMetaAttribute>("ORV_TC_UID", "AB12", 2, 2, 0));
    Link(mRoot, bolt, 0);
    ORVNXPart* part = OpenPart("asm.prt");
    ORVNXTesting_AddFault("bolt.prt replace-throws \"refused\" times=1");

    OrvNXExport::ReplaceTCBasedLinks(part, mRoot);
    EXPECT_EQ(OrvQuorelStats::HasStats(QUOR_STATS_C_STRUCT_CHANGED_REPL), 0);
    EXPECT_EQ(Count("Cannot replace the TC-based link >"), 1) << All();

    // The pair is handled once a run, also after a failure.
    OrvNXExport::ReplaceTCBasedLinks(part, mRoot);
    EXPECT_EQ(Count("Skip     to replace TC-based links from >AB12< to >bolt.prt< (already done)"), 1);
    EXPECT_EQ(Count("Cannot replace the TC-based link >"), 1);
    EXPECT_EQ(OrvQuorelStats::HasStats(QUOR_STATS_C_STRUCT_CHANGED_REPL), 0);
}

// A part without components is handled once as well: a second call skips it.
TEST_F(OrvNXExportPlacementTest, TCBasedLinkOfAPartWithoutComponentsIsHandledOnce)
{
    WritePart("bolt.prt");
    WritePart("asm.prt");
    mRoot = Node("asm.prt");
    AsmNode* bolt = Node("bolt.prt");
    bolt->AddMetaAttribute(std::make_shared<OrvMetaAttribute>("ORV_TC_UID", "AB12", 2, 2, 0));
    Link(mRoot, bolt, 0);
    ORVNXPart* part = OpenPart("asm.prt");
    for (int call = 0; call < 2; ++call)
        OrvNXExport::ReplaceTCBasedLinks(part, mRoot);
    EXPECT_EQ(Count("Start    to replace TC-based links from >AB12< to >bolt.prt<"), 2);
    EXPECT_EQ(Count("Skip     to replace TC-based links from >AB12< to >bolt.prt< (already done)"), 1);
}

// Two failed replacements in one part are both told; the part is not held
// back from saving the run's other changes.
TEST_F(OrvNXExportPlacementTest, EveryFailedTCReplacementInAPartIsToldAndThePartNotHeldBack)
{
    WritePart("bolt.prt");
    WritePart("nut.prt");
    WritePart("asm.prt", {"tc_AB12.prt", "tc_CD34.prt"});
    mRoot = Node("asm.prt");
    AsmNode* bolt = Node("bolt.prt");
    bolt->AddMetaAttribute(std::make_shared<OrvMetaAttribute>("ORV_TC_UID", "AB12", 2, 2, 0));
    Link(mRoot, bolt, 0);
    AsmNode* nut = Node("nut.prt");
    nut->AddMetaAttribute(std::make_shared<OrvMetaAttribute>("ORV_TC_UID", "CD34", 2, 2, 0));
    Link(mRoot, nut, 0);
    ORVNXPart* part = OpenPart("asm.prt");
    ORVNXTesting_AddFault("bolt.prt replace-throws \"refused\" times=1");
    ORVNXTesting_AddFault("nut.prt replace-throws \"refused\" times=1");

    OrvNXExport::ReplaceTCBasedLinks(part, mRoot);
    EXPECT_EQ(OrvQuorelStats::HasStats(QUOR_STATS_C_STRUCT_CHANGED_REPL), 0);
    EXPECT_EQ(Count("Cannot replace the TC-based link >"), 2) << All();
    EXPECT_EQ(part->IsMarked(MUST_NOT_BE_SAVED, ORV_NXOBJECT_MARKER_FILTERING_MUST_BE_SET), 0);

    // Neither is tried again later in the run.
    OrvNXExport::ReplaceTCBasedLinks(part, mRoot);
    EXPECT_EQ(Count("(already done)"), 2);
    EXPECT_EQ(Count("Cannot replace the TC-based link >"), 2);
    EXPECT_EQ(OrvQuorelStats::HasStats(QUOR_STATS_C_STRUCT_CHANGED_REPL), 0);
}

TEST_F(OrvNXExportPlacementTest, PreProcessingShowsHiddenAndUnsuppressesComponentsOncePerPart)
{
    WritePart("bolt.prt");
    WriteAsmWithHiddenAndSuppressed({"bolt.prt", "bolt.prt"}, 2);
    mRoot = Node("asm.prt");
    SetTestSwitch("PAVIX-6495");
    ASSERT_EQ(mExport.OutOpen(mRoot, ""), 1);
    EXPECT_EQ(Count("is natively suppressed, this is not allowed and will be reset"), 1) << All();
    ORVNXPart* part = OrvRunState::GetRootPart();
    mExport.PreProcessOpen(part, mRoot); // a second time: nothing
    EXPECT_EQ(Count("is natively suppressed"), 1);
    part->Save();
    EXPECT_EQ(Read("asm.prt").find("cblank"), std::string::npos) << Read("asm.prt");
    EXPECT_EQ(Read("asm.prt").find("|MODEL|1|"), std::string::npos);
}

// The clean-up after the child markers walks the part's components again: a
// broken JT wrapper removed in between is not among them, and what was
// suppressed or hidden next to it is still reset.
TEST_F(OrvNXExportPlacementTest, PreProcessingWalksThePartAsItIsAfterBrokenWrappersAreRemoved)
{
    WritePart("bolt.prt");
    WriteAsmWithHiddenAndSuppressed({"bolt.prt", "gone_jt.prt", "bolt.prt"}, 3);
    mRoot = Node("asm.prt");
    SetTestSwitch("PAVIX-6495 DoRemoveBrokenWrapperLinks");
    ASSERT_EQ(mExport.OutOpen(mRoot, ""), 1);
    EXPECT_EQ(Count("is natively suppressed, this is not allowed and will be reset"), 1) << All();
    EXPECT_EQ(All().find("was removed"), std::string::npos) << All();
    ORVNXPart* part = OrvRunState::GetRootPart();
    part->Save();
    EXPECT_EQ(Record("gone_jt.prt"), "") << Read("asm.prt");
    EXPECT_EQ(Read("asm.prt").find("cblank"), std::string::npos) << Read("asm.prt");
    EXPECT_EQ(Read("asm.prt").find("|MODEL|1|"), std::string::npos) << Read("asm.prt");
}

// Preparing the top part walks its sub-assembly's components in the top's
// context: what is suppressed or hidden there is reset from the top already,
// and of the wrappers made for that walk only the one that records a change stays.
TEST_F(OrvNXExportPlacementTest, PreProcessingTheTopResetsComponentsTwoLevelsDownAndKeepsNoWrappersForThem)
{
    WritePart("bolt.prt");
    WriteAsmWithHiddenAndSuppressed({"bolt.prt", "bolt.prt", "bolt.prt"}, 2);
    WritePart("top.prt", {"asm.prt"});
    mRoot = Node("top.prt");
    SetTestSwitch("PAVIX-6495");
    ASSERT_EQ(mExport.OutOpen(mRoot, ""), 1);
    EXPECT_EQ(Count("is natively suppressed, this is not allowed and will be reset"), 1) << All();
    EXPECT_NE(All().find("Successfully changed visibility"), std::string::npos) << All();
    ORVNXPart* top = OrvRunState::GetRootPart();
    int belowInTop = 0;
    const ORVNXObjectList components = ORVNXObjectManager::GetInstance().Get(
        ORV_NXOBJECT_CLASSID_NXCOMPONENT, ORV_NXOBJECT_MARKER_VOID, ORV_NXOBJECT_MARKER_FILTERING_MUST_BE_SET);
    for (std::uint64_t i = 0; i < components.Size(); ++i)
    {
        auto* component = static_cast<ORVNXComponent*>(components.Get(i));
        if (component->IsOccurrence() == 1 && component->GetGlobalOwnerPart() == top &&
            component->GetDirectOwnerPart() != top)
            ++belowInTop;
    }
    EXPECT_EQ(belowInTop, 1);

    ORVNXPart* assembly = OpenPart("asm.prt");
    mExport.PreProcessOpen(assembly, nullptr); // nothing left to reset
    EXPECT_EQ(Count("is natively suppressed"), 1) << All();
    assembly->Save();
    EXPECT_EQ(Read("asm.prt").find("cblank"), std::string::npos) << Read("asm.prt");
    EXPECT_EQ(Read("asm.prt").find("|MODEL|1|"), std::string::npos) << Read("asm.prt");
}

// Pre-processing every part of a chain (as a forward run does) makes component
// wrappers in proportion to the chain, not to its square: the clean-up does not
// walk again below a part it has walked. Part files that hold each other end too.
TEST_F(OrvNXExportPlacementTest, PreProcessingAChainCostsComponentsLinearInItsDepth)
{
    SetTestSwitch("PAVIX-6495");
    auto componentsAfterPreProcessing = [this](int depth, bool cycle)
    {
        ORVNXObjectManager::Cleanup();
        ORVNXTesting_ResetAll();
        for (int i = 0; i < depth; ++i)
            WritePart("c" + std::to_string(i) + ".prt",
                      {i + 1 < depth ? "c" + std::to_string(i + 1) + ".prt" : (cycle ? "c0.prt" : "leaf.prt")});
        WritePart("leaf.prt");
        mRoot = Node("c0.prt");
        OrvNXExport exporter;
        EXPECT_EQ(exporter.OutOpen(mRoot, ""), 1);
        const ORVNXObjectList parts = ORVNXObjectManager::GetInstance().Get(
            ORV_NXOBJECT_CLASSID_NXPART, ORV_NXOBJECT_MARKER_VOID, ORV_NXOBJECT_MARKER_FILTERING_MUST_BE_SET);
        EXPECT_EQ(parts.Size(), static_cast<std::uint64_t>(cycle ? depth : depth + 1));
        for (std::uint64_t i = 0; i < parts.Size(); ++i)
            exporter.PreProcessOpen(static_cast<ORVNXPart*>(parts.Get(i)), nullptr);
        return ORVNXObjectManager::GetInstance()
            .Get(ORV_NXOBJECT_CLASSID_NXCOMPONENT, ORV_NXOBJECT_MARKER_VOID, ORV_NXOBJECT_MARKER_FILTERING_MUST_BE_SET)
            .Size();
    };
    const std::uint64_t shallow = componentsAfterPreProcessing(20, false);
    const std::uint64_t deep = componentsAfterPreProcessing(40, false);
    EXPECT_LE(deep, 2 * shallow + 10) << shallow << " components at 20 levels, " << deep << " at 40";
    EXPECT_LE(componentsAfterPreProcessing(20, true), 2 * shallow);
}

} // namespace

TEST_F(OrvNXExportPlacementTest, IndexedSearchFindsWhatTheWalkFinds)
{
    WritePart("bolt.prt");
    WritePart("nut.prt");
    std::ofstream(mDir + "/asm.prt") << "NXSIM-PART 1\npart uid=|units=MM\nArrangements\n"
                                     << "comp 1|B|bolt.prt|MODEL|0|1 0 0 0 1 0 0 0 1|0 0 0\n"
                                     << "comp 2|B|bolt.prt|MODEL|0|1 0 0 0 1 0 0 0 1|10 0 0\n"
                                     << "comp 3|N|nut.prt|MODEL|0|1 0 0 0 1 0 0 0 1|0 0 0\n"
                                     << "comp 4|B|bolt.prt|MODEL|0|1 0 0 0 1 0 0 0 1|10 0 0\n"
                                     << "comp 5|M|missing.prt|MODEL|0|1 0 0 0 1 0 0 0 1|0 0 0\n"
                                     << "comp 6|N|nut.prt|MODEL|0|1 0 0 0 1 0 0 0 1|20 0 0\n"
                                     << "cattr 1|TZR_INSTANCENAME|String|0|-|C1\n"
                                     << "cattr 2|TZR_INSTANCENAME|String|0|-|C2\n"
                                     << "cattr 3|TZR_INSTANCENAME|String|0|-|C1\n"
                                     << "cattr 4|TZR_INSTANCENAME|String|0|-|C3\n"
                                     << "cattr 5|TZR_INSTANCENAME|String|0|-|C4\n"
                                     << "cattr 6|TZR_INSTANCENAME|String|0|-|C5\n";
    ORVNXPart* part = OpenPart("asm.prt");
    ORVNXComponentAssembly* assembly = part->GetComponentAssembly();
    ASSERT_NE(assembly, nullptr);
    mExport.SetInitialChildMarkers(part); // marks the component of the missing file broken
    struct Query
    {
        const char* oldName;
        const char* newName;
        const char* file;
        double x;
    };
    // Old names, new names, places, any free one, a broken one and no match,
    // each claiming what it found, as the placement does.
    const Query queries[] = {{"C9", "C9", "bolt.prt", 10},   {"C1", "X", "nut.prt", 0}, {"X", "C1", "bolt.prt", 5},
                             {"C4", "C4", "missing.prt", 0}, {"X", "X", "bolt.prt", 0}, {"X", "X", "bolt.prt", 0},
                             {"C5", "X", "nut.prt", 20},     {"X", "X", "nut.prt", 0},  {"X", "X", "other.prt", 0}};
    OrvNXComponentMatchIndex index;
    int found = 0;
    for (const Query& q : queries)
    {
        SCOPED_TRACE(std::string(q.oldName) + "/" + q.newName + " " + q.file);
        const double translation[3] = {q.x, 0, 0};
        ORVNXTransform transform(kPlacementIdentity, translation);
        const std::string path = mDir + "/" + q.file;
        int walkByNew = 0;
        int indexByNew = 0;
        ORVNXComponent* walked =
            OrvNXExport::GetBestMatch(*assembly, q.oldName, q.newName, path, false, transform, &walkByNew);
        ORVNXComponent* indexed =
            OrvNXExport::GetBestMatch(*assembly, q.oldName, q.newName, path, false, transform, &indexByNew, &index);
        EXPECT_EQ(walked, indexed);
        EXPECT_EQ(walkByNew, indexByNew);
        if (walked != nullptr)
            walked->SetMarker(HAS_MASTER_EQUIVALENCE);
        found += walked != nullptr ? 1 : 0;
    }
    EXPECT_EQ(found, 6); // the third bolt, the third nut and "other.prt" find nothing
}

TEST_F(OrvNXExportPlacementTest, IndexFindsComponentsAddedBeforeAndAfterItsLookupByFileIsMade)
{
    WritePart("bolt.prt");
    WritePart("asm.prt", {"bolt.prt"});
    ORVNXPart* part = OpenPart("asm.prt");
    ORVNXComponentAssembly* assembly = part->GetComponentAssembly();
    ASSERT_NE(assembly, nullptr);
    ORVNXTransform transform;
    const std::string path = mDir + "/bolt.prt";
    OrvNXComponentMatchIndex index;
    // A lookup by name reads the children; the lookup by file is not made yet.
    ORVNXComparator byName;
    byName.SetLeftInstName("C1");
    byName.SetLeftPartName("bolt.prt");
    const std::string_view name = "C1";
    EXPECT_EQ(index.FindFirst(*assembly, byName, "bolt.prt", &name), nullptr);
    ORVNXComponent* before = assembly->AddComponent(path.c_str(), transform, "", "C7");
    ASSERT_NE(before, nullptr);
    index.Add(*assembly, before);

    // Each lookup by file claims what it found, as the placement does.
    const auto claimNext = [&]
    {
        int byNew = 0;
        ORVNXComponent* walked = OrvNXExport::GetBestMatch(*assembly, "X", "X", path, false, transform, &byNew);
        ORVNXComponent* indexed =
            OrvNXExport::GetBestMatch(*assembly, "X", "X", path, false, transform, &byNew, &index);
        EXPECT_EQ(walked, indexed);
        if (indexed != nullptr)
            indexed->SetMarker(HAS_MASTER_EQUIVALENCE);
        return indexed;
    };
    ORVNXComponent* original = claimNext();
    ASSERT_NE(original, nullptr);
    EXPECT_NE(original, before);
    EXPECT_EQ(claimNext(), before);
    ORVNXComponent* after = assembly->AddComponent(path.c_str(), transform, "", "C8");
    ASSERT_NE(after, nullptr);
    index.Add(*assembly, after);
    EXPECT_EQ(claimNext(), after);
    EXPECT_EQ(claimNext(), nullptr);
}

TEST_F(OrvNXExportPlacementTest, IndexKeepsFoundFilesUntilClearedButAsksAgainForMissingOnes)
{
    OrvNXComponentMatchIndex index;
    const std::string path = mDir + "/late.prt";
    EXPECT_FALSE(index.FileExists(path));
    WritePart("late.prt"); // created during the placement: found at once
    EXPECT_TRUE(index.FileExists(path));
    std::filesystem::remove(path);
    EXPECT_TRUE(index.FileExists(path));
    index.Clear(); // the placement is over
    EXPECT_FALSE(index.FileExists(path));
}

TEST_F(OrvNXExportPlacementTest, OpeningLoadsTheSubTreeUnlessTheSubProcessAnalysesLinksOnly)
{
    auto managedParts = []
    {
        return ORVNXObjectManager::GetInstance()
            .Get(ORV_NXOBJECT_CLASSID_NXPART, ORV_NXOBJECT_MARKER_VOID, ORV_NXOBJECT_MARKER_FILTERING_MUST_BE_SET)
            .Size();
    };
    Assembly();
    ASSERT_EQ(mExport.OutOpen(mRoot, "ignored"), 1);
    // asm.prt brings its components along; new.prt only the sub-tree load opens.
    EXPECT_EQ(managedParts(), 5u);
    EXPECT_EQ(OrvRunState::GetRootPart()->IsMarked(IS_ROOT_PART, ORV_NXOBJECT_MARKER_FILTERING_MUST_BE_SET), 1);

    ORVNXObjectManager::Cleanup();
    ORVNXTesting_ResetAll();
    SetOption("QuorelSubProcMode", "9");
    OrvNXExport analysing;
    ASSERT_EQ(analysing.OutOpen(mRoot, "ignored"), 1);
    EXPECT_EQ(managedParts(), 4u);
}
