// The NX exporter's save step against the NX stand-in: the order of the
// save passes, the switches that omit or replace them and the time-stamp
// check after saving.

#include <algorithm>
#include <filesystem>

#include "base/log/OrvQuorel.h"
#include "base/system/OrvRunMadeFiles.h"
#include "nxwrapper/ORVNXSysUtils.h"
#include "tests/common/ExpectAbort.h"
#include "tests/support/OrvSystemTestState.h"

#include "tests/nxtools/OrvNXExportTestSupport.h"

namespace
{

TEST_F(OrvNXExportTest, SavesDrawingsThenProductsThenGeometryOnceEach)
{
    ThreeParts();
    WritePart("late.prt", {"geo.prt"});
    ORVNXPart* late = OpenPart("late.prt");
    late->SetMarker(TRANSIENT_TO_PERSISTENT);
    late->SetMarker(PART_IS_DIRTY);

    mExport.WriteAllFiles();

    // A product whose transience changes first; a part offered by several
    // passes is written once unless it became dirty again.
    EXPECT_EQ(SavedInOrder(), (std::vector<std::string>{"late.prt", "sheet.prt", "asm.prt", "geo.prt"}));
    const std::string log = All();
    const size_t start = log.find("Start    saving all modified NX files");
    const size_t finish = log.find("Finished saving all modified NX files");
    EXPECT_NE(start, std::string::npos);
    EXPECT_NE(finish, std::string::npos);
    for (ORVNXPart* part : {mRoot, mGeo, mSheet, late})
        EXPECT_NE(part->IsMarked(WAS_SAVED, ORV_NXOBJECT_MARKER_FILTERING_MUST_BE_SET), 0);
}

TEST_F(OrvNXExportTest, SwitchesReorderOrReplaceThePasses)
{
    const struct
    {
        const char* testSwitch;
        std::vector<std::string> order;
    } cases[] = {
        {"SaveAsmRootFirst", {"asm.prt", "sheet.prt", "geo.prt"}},
        {"SavePartsBeforeProducts", {"geo.prt", "sheet.prt", "asm.prt"}},
        {"SaveProductsBeforeDrawings", {"asm.prt", "sheet.prt", "geo.prt"}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.testSwitch);
        TearDown();
        SetUp();
        ThreeParts();
        SetTestSwitch(c.testSwitch);
        mExport.WriteAllFiles();
        EXPECT_EQ(SavedInOrder(), c.order);
    }
}

TEST_F(OrvNXExportTest, OmittedSavesWriteNothing)
{
    ThreeParts();
    SetTestSwitch("OmitWriteAllFiles");
    mExport.WriteAllFiles();
    EXPECT_TRUE(SavedInOrder().empty());
    EXPECT_NE(Log().find("Do NOT save all files as per test switch"), std::string::npos);
    EXPECT_EQ(Log().find("saving all modified NX files"), std::string::npos);

    // The multi-model link analysis sub-processes save nothing either,
    // unless the switch forces the work.
    SetTestSwitch("");
    SetOption("QuorelSubProcMode", "9");
    mExport.WriteAllFiles();
    EXPECT_TRUE(SavedInOrder().empty());
    SetTestSwitch("CurrentModeRequires");
    mExport.WriteAllFiles();
    EXPECT_EQ(SavedInOrder().size(), 3u);
}

TEST_F(OrvNXExportTest, OmittingOneTypeLeavesItToTheLastPass)
{
    ThreeParts();
    SetTestSwitch("OmitSaveOfProducts");
    mExport.WriteAllFiles();
    // The three product passes say so; the pass over every part still saves it.
    EXPECT_EQ(Count("Do not save products!"), 3);
    EXPECT_EQ(SavedInOrder(), (std::vector<std::string>{"sheet.prt", "geo.prt", "asm.prt"}));
}

TEST_F(OrvNXExportTest, SkipSetKeepsAPartFromBeingSaved)
{
    ThreeParts();
    std::set<std::string> skip{"sheet.prt"};
    OrvNXExport::SaveAllParts(ORV_NXPART_TYPE_ANY, skip, static_cast<ORV_NXOBJECT_MARKER>(0),
                              ORV_NXOBJECT_MARKER_FILTERING_MUST_BE_SET);
    // One pass over every part goes in the registry's order, which follows
    // where the stand-in's objects happen to lie in memory: only which parts
    // were saved counts.
    std::vector<std::string> saved = SavedInOrder();
    std::sort(saved.begin(), saved.end());
    EXPECT_EQ(saved, (std::vector<std::string>{"asm.prt", "geo.prt"}));
}

// A save that reports success but leaves the old file is no save: the run
// ends as for any failed save, or, where that is tolerated, goes on without
// taking it for saved (its kept time stamp is no news then).
TEST_F(OrvNXExportTest, ASaveThatLeavesTheFileIsNoSaveAndChangedAttributesAreCounted)
{
    ThreeParts();
    ORVNXTesting_AddFault("asm.prt save-no-file");
    // The wrapper's aborts end the run the way the program routes them.
    ORVNXSysUtils_SetAbortCallbackMethod([](const char* reason, int code)
                                         { OrvQuorel::AbortWithCode(code, reason != nullptr ? reason : "", 1); });
    EXPECT_ABORT(mExport.WriteAllFiles(), "Failure saving >" + mDir + "/asm.prt<, Save() left the file as it was");
    ORVNXSysUtils_SetAbortCallbackMethod(nullptr);
    EXPECT_EQ(OrvQuorel::GetErrorCode(), 240);

    TearDown();
    SetUp();
    ThreeParts();
    ORVNXTesting_AddFault("asm.prt save-no-file");
    mRoot->SetSaveFailureToleration();
    mSheet->SetMarker(WAS_CHANGED_IN_C_V);
    mExport.WriteAllFiles();
    const std::string log = All();
    EXPECT_NE(log.find("Failed to save >" + mDir + "/asm.prt< but this is tolerated"), std::string::npos) << log;
    EXPECT_EQ(log.find("< of >asm.prt< did not change after Save() !"), std::string::npos) << log;
    // A file rewritten within the same second keeps its time stamp; that its
    // size changed makes it no warning.
    EXPECT_EQ(log.find("< of >geo.prt< did not change after Save() !"), std::string::npos);
    EXPECT_EQ(OrvQuorelStats::HasStats(QUOR_STATS_ATTR_CHANGED), 1);
}

TEST_F(OrvNXExportTest, ExitAfterWriteAllFilesStopsTheRunAfterSaving)
{
    ThreeParts();
    SetTestSwitch("ExitAfterWriteAllFiles");
    EXPECT_ABORT(mExport.WriteAllFiles(), "TESTSWITCH(ExitAfterWriteAllFiles)");
    EXPECT_EQ(SavedInOrder().size(), 3u);
}

// A product file the run made from the template is the run's own until the
// first save: a part that cannot be written ends the run before, and the
// file goes with it; once every part can be saved it stays.
TEST_F(OrvNXExportTest, MadeProductFilesStayOnlyOnceEveryPartCanBeSaved)
{
    for (const bool readOnly : {true, false})
    {
        SCOPED_TRACE(readOnly);
        TearDown();
        SetUp();
        OrvSystemTestState::ResetRunMadeFiles();
        ThreeParts();
        const std::string made = WritePart("new.prt");
        OrvRunMadeFiles::Add(made);
        if (readOnly)
        {
            std::filesystem::permissions(mDir + "/geo.prt", std::filesystem::perms::owner_write,
                                         std::filesystem::perm_options::remove);
            EXPECT_ABORT(mExport.WriteAllFiles(), "Part could not be saved, the file is read-only");
            EXPECT_TRUE(SavedInOrder().empty());
            EXPECT_EQ(OrvRunMadeFiles::RemoveUnchanged(), std::vector<std::string>{made});
        }
        else
        {
            mExport.WriteAllFiles();
            EXPECT_TRUE(OrvRunMadeFiles::RemoveUnchanged().empty());
            EXPECT_TRUE(std::filesystem::exists(made));
        }
    }
    OrvSystemTestState::ResetRunMadeFiles();
}

TEST_F(OrvNXExportTest, OpeningTheStructureIsRefusedRatherThanFaked)
{
    EXPECT_ABORT(mExport.OutOpen(nullptr, "x"), "Internal error in OrvNXExport::OutOpen");
}

} // namespace
