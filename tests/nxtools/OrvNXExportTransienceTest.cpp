// The NX exporter's closed-file pre-processing and transientification: JT
// files are stripped and scheduled for deletion, JT-only assemblies turn
// transient, and no part file is deleted before the run has saved its parts.

#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <vector>

#include "run/OrvRunState.h"
#include "asm/AsmLeafNXJT.h"
#include "asm/AsmLink.h"
#include "asm/AsmNodeNXProd.h"
#include "base/log/OrvMeasuredTaskMgr.h"
#include "base/strings/OrvHooks.h"
#include "base/system/OrvPlacementRecord.h"
#include "base/system/OrvRunMadeFiles.h"
#include "base/system/OrvSystemFault.h"
#include "nxtools/OrvNXExport.h"
#include "nxtools/OrvNXPDMTools.h"
#include "options/OrvOptionValue.h"
#include "nxwrapper/ORVNXSession.h"
#include "qln/OrvQLNRunModes.h"
#include "run/OrvQuorelStats.h"
#include "tests/common/ScopedEnv.h"
#include "tests/nxtools/NXToolsTestSupport.h"
#include "tests/support/ORVNXTestState.h"
#include "tests/support/OrvLogTestState.h"
#include "tests/support/OrvQLNTestState.h"
#include "tests/support/OrvRunTestState.h"
#include "tests/support/OrvSystemTestState.h"

namespace
{

const double kTransienceIdentity[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
const double kOrigin[3] = {0, 0, 0};

// Each test runs in its own working folder mDir with the process-wide hooks, statistics, log state
// and working directory set up first. These outlive a test, so whatever a test changes must be put
// back in TearDown, or it reaches the next test.
class OrvNXExportTransienceTest : public NXToolsTest
{
protected:
    void SetUp() override
    {
        NXToolsTest::SetUp();
        // A copy of the hook table is taken before InstallHooks below changes it, so TearDown can
        // put the earlier table back through the reference that Installed() returns.
        mSavedHooks = OrvHooks::Installed();
        // The JT tool runner reads its time-out through the hooks; the stand-in
        // stripper lies beside the test program.
        OrvOptionValue::InstallHooks();
        SetOption("QuorelJtBrepStripperRelPath", "../JtBrepStripper/x64/jtBrepStripper");
        SetOption("QuorelJtBrepStripperRelPathCfg", "test_nxtools");
        OrvRunTestState::ResetStats();
        OrvLogTestState::ResetMeasuredTaskMgr();
        OrvRunState::SetWorkingDir(mDir);
        OrvQLNRunModes::SetQlnProcessType(3);
    }
    // Undoes SetUp and also what single tests leave behind: the cust mode set by the check-pass
    // test, the session state and the cached test switches. A new test that sets other global
    // state has to add its reset here.
    void TearDown() override
    {
        OrvRunTestState::ResetStats();
        OrvLogTestState::ResetMeasuredTaskMgr();
        ORVNXTestState::ResetSession();
        OrvHooks::Installed() = mSavedHooks;
        OrvHooks::ResetTestSwitchCache();
        OrvRunState::SetCustMode(0);
        OrvQLNTestState::ResetRunModes();
        NXToolsTest::TearDown();
    }
    bool Exists(const std::string& name) const { return std::filesystem::exists(mDir + "/" + name); }

    // top.prt holds sub.prt, an assembly of one JT file.
    AsmNode* JtOnlyAssembly()
    {
        WritePart("top.prt", {"sub.prt"});
        WritePart("sub.prt", {"a.jt"});
        std::ofstream(mDir + "/a.jt") << "NXSIM-JT 1\n";
        AsmNode* top = Append(new AsmNodeNXProd(mDir + "/top.prt"), "top");
        AsmNode* sub = Append(new AsmNodeNXProd(mDir + "/sub.prt"), "sub");
        // The links are not stored here. They can be reached from the nodes afterwards: the
        // check-pass test gets top back with sub->GetFatherLink(0)->GetFather(), which is why
        // returning sub is enough.
        new AsmLink(top, sub, kTransienceIdentity, kOrigin, 1.0, 1);
        new AsmLink(sub, Append(new AsmLeafNXJT(mDir + "/a.jt"), "a"), kTransienceIdentity, kOrigin, 1.0, 1);
        return sub;
    }

    OrvHooks::Table mSavedHooks;
};

TEST_F(OrvNXExportTransienceTest, JtFilesAreStrippedAndScheduledAsTheInstantiationSays)
{
    // Stripping and scheduling are separate expectations because they can differ: with "JtAsJt" or
    // the "KeepJTFiles" switch the file is stripped but not scheduled for deletion.
    struct Case
    {
        const char* file;
        const char* instantiation;
        const char* testSwitch;
        bool stripped;
        bool scheduled;
    };
    const Case cases[] = {
        {"a.jt", "JtAsWrapper", "", true, true},
        {"a.jt", "JtAsJt", "", true, false},
        {"a.jt", "JtAsWrapper", "KeepJTFiles", true, false},
        {"b.JT", "JtAsWrapper", "", false, false}, // the suffix test is exact
        {"missing.jt", "JtAsWrapper", "", false, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.file + std::string(" ") + c.instantiation + " " + c.testSwitch);
        // Log and delete candidates are emptied for each row. Three rows use a.jt, so the
        // candidate scheduled by the first row would otherwise still be counted in the second,
        // which expects none.
        ClearLogs();
        ForgetDeleteCandidates();
        SetOption("QuorelJTInstantiation", c.instantiation);
        SetTestSwitch(c.testSwitch);
        // The file is written anew for each row because an earlier row may have run the stripper
        // on it. The one exception is missing.jt, which must not exist when the pre-processing
        // looks for it.
        if (std::string(c.file) != "missing.jt")
            std::ofstream(mDir + "/" + c.file) << "NXSIM-JT 1\n";
        AsmLeafNXJT node(mDir + "/" + c.file);
        OrvNXExport::PreProcessClosed(&node);
        EXPECT_EQ(Count("Start    to 'strip' the JtBrep from >" + std::string(c.file) + "<"), c.stripped ? 1 : 0);
        EXPECT_EQ(DeleteCandidates().size(), c.scheduled ? 1u : 0u);
        // Scheduling is not deleting: even in the row that expects one candidate, the file must
        // still be on disk after the call.
        EXPECT_TRUE(std::string(c.file) == "missing.jt" || Exists(c.file));
    }
}

TEST_F(OrvNXExportTransienceTest, PersistifiedJtOnlyAssemblyGoesAsideUnderANameOfItsOwn)
{
    ScopedEnv multiCad("UGII_ENABLE_NATIVE_MULTICAD", "1");
    ScopedEnv jtTemplate("UGII_JT_TEMPLATE_FILE", "jt.prt");
    // Both variables are set before the session state is reset, so whatever the session reads
    // after the reset sees these values. Keep this order.
    ORVNXTestState::ResetSession();
    AsmNode* sub = JtOnlyAssembly();
    OrvRunState::AddPersistifiedFile(sub->GetUniqueExternalFullPath());
    // A file that is not the run's own already sits at a name close to the part's. It must come
    // through with its content unchanged, so a move that overwrites an existing file would fail
    // the test further down.
    std::ofstream(mDir + "/sub.prt.orvprev") << "a user's file\n";
    OrvNXExport::PreProcessClosed(sub);
    EXPECT_EQ(sub->HasMarker("ORV_NXPART_CREATION_AS_TRANSIENT_ASM"), 1);
    // Out of the way of the new transient part, but still on disk until the
    // run ends well, under a name that replaced nothing: the run's own file,
    // which a failed run takes away and the next run removes after a kill.
    EXPECT_FALSE(Exists("sub.prt"));
    // The new name is not known in advance, so the folder is searched for names that
    // IsStagedNameOf accepts for sub.prt. Exactly one may turn up, which also shows that the
    // user's .orvprev file is not taken for a staged one.
    std::vector<std::string> aside;
    for (const auto& entry : std::filesystem::directory_iterator(mDir))
        if (OrvPlacementRecord::IsStagedNameOf(entry.path().filename().string(), "sub.prt"))
            aside.push_back(entry.path().string());
    ASSERT_EQ(aside.size(), 1u);
    // The candidate is the moved file, not mDir/sub.prt. If the old path were scheduled, a new
    // part saved under that name would be deleted with it.
    EXPECT_EQ(DeleteCandidates(), aside);
    EXPECT_TRUE(OrvRunMadeFiles::WasMade(aside.front()));
    // The content is compared, not just the existence, since a file that had been replaced would
    // exist too.
    std::ifstream user(mDir + "/sub.prt.orvprev");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(user), std::istreambuf_iterator<char>()), "a user's file\n");
    // RemoveUnchanged returns the paths it took away, so the list must equal the one moved file,
    // and that file must then be gone from disk.
    EXPECT_EQ(OrvRunMadeFiles::RemoveUnchanged(), aside);
    // Exists puts mDir and a slash in front of its argument, so both are cut off here: for mDir
    // "/tmp/t", six characters long, "/tmp/t/x" is cut at 7 and gives "x".
    EXPECT_FALSE(Exists(aside.front().substr(mDir.size() + 1)));

    // A file that cannot be moved aside stays a persistent part.
    WritePart("sub.prt", {"a.jt"});
    // The marker from the first pass is still on the node. Without removing it, the later check
    // for 0 would fail whatever the second pass did.
    sub->DeleteMarker("ORV_NXPART_CREATION_AS_TRANSIENT_ASM");
    ForgetDeleteCandidates();
    OrvSystemFault::FailNamedCall("rename", 1);
    OrvNXExport::PreProcessClosed(sub);
    // The fault is lifted as soon as the call is over, so that the third pass below can rename
    // again and is held back by its switch, not by a leftover fault.
    OrvSystemTestState::ResetSystemFault();
    EXPECT_TRUE(Exists("sub.prt"));
    EXPECT_EQ(sub->HasMarker("ORV_NXPART_CREATION_AS_TRANSIENT_ASM"), 0);
    EXPECT_EQ(Count("Cannot move >" + mDir + "/sub.prt< aside, it stays a persistent part"), 1) << FileLog();
    EXPECT_TRUE(DeleteCandidates().empty());

    // "OmitTransientLoading" leaves the assembly as it is.
    WritePart("sub.prt", {"a.jt"});
    ForgetDeleteCandidates();
    // The node is still registered as persistified from the start of the test, so the switch is
    // what keeps sub.prt in place this time.
    SetTestSwitch("OmitTransientLoading");
    OrvNXExport::PreProcessClosed(sub);
    EXPECT_TRUE(Exists("sub.prt"));
    EXPECT_TRUE(DeleteCandidates().empty());
}

TEST_F(OrvNXExportTransienceTest, TransientifiedPartKeepsItsFileUntilTheEndOfTheRun)
{
    AsmNode* sub = JtOnlyAssembly();
    (void)sub;
    ORVNXPart* part = OpenPart("sub.prt");
    OrvNXExport::Transientify(part, 1);
    EXPECT_TRUE(Exists("sub.prt"));
    // Turning the part transient schedules its file but leaves it on disk, because the run may
    // still need it until its parts are saved.
    EXPECT_EQ(DeleteCandidates(), std::vector<std::string>{OrvNXPDMTools::GetFullPath(part)});
    EXPECT_EQ(part->IsMarked(PERSISTENT_TO_TRANSIENT, ORV_NXOBJECT_MARKER_FILTERING_MUST_BE_SET), 1);
    EXPECT_EQ(OrvQuorelStats::HasStats(QUOR_STATS_WAS_TRANSIENTIFIED), 1);
    // A second pass does not ask for the transience again.
    OrvNXExport::Transientify(part, 0);
    // The wrapper log is not cleared between the two Transientify calls, so it covers both. A
    // total of 1 shows that the first call asked and the second added nothing; 0 would mean that
    // neither did.
    size_t asked = 0;
    const std::string log = mWrapperLog.str();
    for (size_t at = log.find("Set target transience"); at != std::string::npos;
         at = log.find("Set target transience", at + 1))
        ++asked;
    EXPECT_EQ(asked, 1u);
}

TEST_F(OrvNXExportTransienceTest, CheckPassMarksOnlyQualifyingNodesInVelmoraWithMultiCad)
{
    ScopedEnv multiCad("UGII_ENABLE_NATIVE_MULTICAD", "1");
    ScopedEnv jtTemplate("UGII_JT_TEMPLATE_FILE", "jt.prt");
    ORVNXTestState::ResetSession();
    AsmNode* sub = JtOnlyAssembly();
    AsmNode* top = sub->GetFatherLink(0)->GetFather();
    // Both nodes get the same marker, so the marker cannot explain why sub qualifies below and top
    // does not. What differs is their place in the structure.
    sub->SetMarker("ASM-NODE-IS-PARKED-PRODUCT", "");
    top->SetMarker("ASM-NODE-IS-PARKED-PRODUCT", "");

    OrvNXExport::TransientifyAll(0, 0); // not Velmora: nothing
    EXPECT_EQ(sub->HasMarker("ORV_NXPART_TURNS_TRANSIENT"), 0);

    // The nodes and the call are the same as before; the changed mode alone makes the difference.
    // TearDown sets it back to 0.
    OrvRunState::SetCustMode(1);
    OrvNXExport::TransientifyAll(0, 0);
    EXPECT_EQ(sub->HasMarker("ORV_NXPART_TURNS_TRANSIENT"), 1);
    EXPECT_EQ(top->HasMarker("ORV_NXPART_TURNS_TRANSIENT"), 0); // the root never qualifies
}

} // namespace
