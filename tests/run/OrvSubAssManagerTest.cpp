// Sub-process and sub-assembly modes of the running process.

#include <set>
#include <string>

#include <fstream>

#include "run/AsmStructPasses.h"
#include "run/OrvRunState.h"
#include "asm/AsmNodeNXProd.h"
#include "base/log/OrvQuorel.h"
#include "base/system/OrvSystemTools.h"
#include "masterdata/OrvMDManager.h"
#include "options/OrvOption.h"
#include "qln/OrvQLNRunModes.h"
#include "options/OrvOptionValue.h"
#include "run/OrvSubAssManager.h"
#include "tests/asm/AsmTestSupport.h"
#include "tests/common/TempDir.h"
#include "tests/support/OrvLogTestState.h"
#include "tests/support/OrvAsmTestState.h"
#include "tests/support/OrvRunTestState.h"

namespace
{

// The manager keeps its mode, its trace flag and its counts in static state that outlives a test,
// so the fixture resets it on both sides. The reset runs after the base set-up and before the base
// tear-down, while the environment of AsmTest is in place.
class OrvSubAssManagerTest : public AsmTest
{
protected:
    void SetUp() override
    {
        AsmTest::SetUp();
        OrvRunTestState::ResetSubAssManager();
    }
    void TearDown() override
    {
        OrvRunTestState::ResetSubAssManager();
        AsmTest::TearDown();
    }
    // The manager reads the mode from this option as text, so a test gives it the same way and has
    // no setter to call. Nothing takes the option away again within a test.
    void SetSubProcMode(int mode) { SetOption("QuorelSubProcMode", std::to_string(mode)); }
};

TEST_F(OrvSubAssManagerTest, MainProcessWhenTheModeIsNotGiven)
{
    EXPECT_EQ(OrvSubAssManager::GetSubProcMode(), 1);
    EXPECT_EQ(OrvSubAssManager::GetModeShortDesc(OrvSubAssManager::GetSubProcMode()), "MAIN");
    EXPECT_EQ(OrvSubAssManager::GetModeLongDesc(1), "MAIN PROCESS");
}

TEST_F(OrvSubAssManagerTest, GivenModeIsReturnedUncheckedAndOnlyItsDescriptionFails)
{
    // Modes 1 to 15 have descriptions. 0 and 16 lie just outside that range on either side, and -3
    // stands for negative values.
    for (int mode : {0, 16, -3})
    {
        SCOPED_TRACE(mode);
        SetSubProcMode(mode);
        // Given as 0 is not the same as not given.
        EXPECT_EQ(OrvSubAssManager::GetSubProcMode(), mode);
        EXPECT_ABORT(OrvSubAssManager::GetModeShortDesc(mode), "Internal error XII in OrvSubAssManager::GetModeDescs");
        EXPECT_ABORT(OrvSubAssManager::GetModeLongDesc(mode), "Internal error XII in OrvSubAssManager::GetModeDescs");
    }
    SetSubProcMode(8);
    EXPECT_EQ(OrvSubAssManager::GetSubProcMode(), 8);
    EXPECT_EQ(OrvSubAssManager::GetModeShortDesc(8), "RFC");
}

TEST_F(OrvSubAssManagerTest, TracingSeesATestSwitchSetAfterAnswerNo)
{
    EXPECT_FALSE(OrvSubAssManager::IsTracing());
    // Asking twice shows that an answer of no is not remembered: the third call, after the switch
    // is set, must look again and say yes. Only a yes is kept.
    EXPECT_FALSE(OrvSubAssManager::IsTracing());
    SetTestSwitch("OrvSubAssManager");
    EXPECT_TRUE(OrvSubAssManager::IsTracing());
    // Kept on once found.
    SetTestSwitch("");
    EXPECT_TRUE(OrvSubAssManager::IsTracing());
}

TEST_F(OrvSubAssManagerTest, ModeTexts)
{
    struct Case
    {
        int mode;
        const char* longDesc;
        const char* shortDesc;
    } cases[] = {
        {3, "ONLY GEOPART META DATA UPDATE (ODD)", "ONLY-PART-MD-O"},
        {4, "ONLY GEOPART META DATA UPDATE (EVEN)", "ONLY-PART-MD-E"},
        {5, "STRUCTURE UPDATE + META DATA UPDATE", "ASM-MD"},
        {10, "ONLY MML ANALYSIS AFC", "MML-A-AFC"},
        {15, "WORK LOCALLY", "W-LOC"},
    };
    for (const Case& c : cases)
    {
        // Both strings start with a text that no mode has, so the comparison fails if GetModeDescs
        // leaves an output untouched or appends to it.
        std::string longDesc = "stale";
        std::string shortDesc = "stale";
        OrvSubAssManager::GetModeDescs(c.mode, longDesc, shortDesc);
        EXPECT_EQ(longDesc, c.longDesc);
        EXPECT_EQ(shortDesc, c.shortDesc);
    }
    // The short texts become parts of directory names and console prefixes.
    std::set<std::string> shortTexts;
    for (int mode = 1; mode <= 15; ++mode)
    {
        const std::string shortDesc = OrvSubAssManager::GetModeShortDesc(mode);
        EXPECT_EQ(shortDesc.find(' '), std::string::npos) << mode;
        EXPECT_FALSE(OrvSubAssManager::GetModeLongDesc(mode).empty()) << mode;
        shortTexts.insert(shortDesc);
    }
    // A set drops duplicates, so 15 entries from 15 modes prove that no two modes share a short
    // text. Two equal texts would give sub-processes of different modes the same name part.
    EXPECT_EQ(shortTexts.size(), 15u);
}

TEST_F(OrvSubAssManagerTest, CurrentModeRequiresPerModeAndKind)
{
    struct Case
    {
        int mode;            // 0: not given
        // One digit per kind, read by position. For mode 7, "100101" means that kinds 0, 3 and 5
        // are required and that kinds 1, 2 and 4 are not.
        const char* answers; // kinds 0 to 5
    } cases[] = {
        {0, "111111"}, {1, "111111"}, {5, "111111"},  {6, "101111"},  {7, "100101"},
        {8, "111111"}, {9, "000001"}, {10, "000001"}, {12, "111111"}, {15, "111111"},
    };
    for (const Case& c : cases)
    {
        // Mode 0 leaves the option unset, which works only while its row comes first: once a later
        // row has set the option, it stays set for the rest of the test.
        if (c.mode != 0)
            SetSubProcMode(c.mode);
        for (int kind = 0; kind <= 5; ++kind)
        {
            EXPECT_EQ(OrvSubAssManager::CurrentModeRequires(kind), c.answers[kind] - '0')
                << "mode " << c.mode << " kind " << kind;
        }
    }
    // The switch makes every mode require every kind.
    SetTestSwitch("CurrentModeRequires");
    // These are the modes with at least one 0 in the table above, so an answer of 1 for each kind
    // can come only from the switch.
    for (int mode : {6, 7, 9, 10})
    {
        SetSubProcMode(mode);
        for (int kind = 0; kind <= 5; ++kind)
            EXPECT_EQ(OrvSubAssManager::CurrentModeRequires(kind), 1);
    }
}

TEST_F(OrvSubAssManagerTest, OnlySpecialSubAssModesCanBeSetFromOutside)
{
    EXPECT_EQ(OrvSubAssManager::GetSubAssMode(), 0);
    for (int mode : {6, 13})
    {
        OrvSubAssManager::SetSubAssMode(mode);
        EXPECT_EQ(OrvSubAssManager::GetSubAssMode(), mode);
    }
    for (int mode : {0, 1, 5, 14})
    {
        EXPECT_ABORT(OrvSubAssManager::SetSubAssMode(mode), "Externally setting this subassmode is NYI");
        // The loop before ended with 13, so reading 13 after each refused value shows that the
        // abort comes before the value is stored.
        EXPECT_EQ(OrvSubAssManager::GetSubAssMode(), 13) << mode;
    }
    // An abort that returns still stores the value.
    SetTestSwitch("ContinueOnControlledAbort");
    OrvSubAssManager::SetSubAssMode(5);
    EXPECT_EQ(OrvSubAssManager::GetSubAssMode(), 5);

    // The constructor starts the mode afresh.
    OrvSubAssManager manager;
    EXPECT_EQ(OrvSubAssManager::GetSubAssMode(), 0);
}

TEST_F(OrvSubAssManagerTest, ClassificationNames)
{
    EXPECT_EQ(OrvSubAssManager::ClassificationAsStr(CLASSIF_ERROR), "CLASSIF_ERROR");
    EXPECT_EQ(OrvSubAssManager::ClassificationAsStr(CLASSIF_NOT_DEFINED), "CLASSIF_NOT_DEFINED");
    EXPECT_EQ(OrvSubAssManager::ClassificationAsStr(CLASSIF_BY_TYPE), "CLASSIF_BY_TYPE");
    EXPECT_EQ(OrvSubAssManager::ClassificationAsStr(CLASSIF_BY_SIZE), "CLASSIF_BY_SIZE");
    EXPECT_EQ(OrvSubAssManager::ClassificationAsStr(4), "<unknown classification>");
    EXPECT_EQ(OrvSubAssManager::ClassificationAsStr(-1), "<unknown classification>");
}

TEST_F(OrvSubAssManagerTest, TraceStaysOnOnceFound)
{
    OrvSubAssManager::SetSubAssMode(6);
    EXPECT_EQ(Log().find("[OrvSubAssManager::SetSubAssMode]"), std::string::npos);
    EXPECT_FALSE(OrvSubAssManager::IsTracing());

    for (const char* word : {"OrvSubAssManager", "ORVQUORDEBUG"})
    {
        SCOPED_TRACE(word);
        // The flag found for the first word would otherwise still be on, and the second word would
        // pass without being recognised at all.
        OrvRunTestState::ResetSubAssManager();
        SetTestSwitch(word);
        OrvSubAssManager::SetSubAssMode(7);
        EXPECT_NE(Log().find("[OrvSubAssManager::SetSubAssMode]"), std::string::npos);
        // Switched off later in the run, the trace goes on.
        SetTestSwitch("");
        // In the second round the log would still hold the SetNumSubProcs line of the first, and
        // the search below would find that one.
        ClearLogs();
        OrvSubAssManager::SetNumSubProcs(4);
        EXPECT_NE(Log().find("[OrvSubAssManager::SetNumSubProcs]"), std::string::npos);
    }
}

} // namespace

namespace
{

TEST_F(OrvSubAssManagerTest, RoofComponentsBecomePhysicalProducts)
{
    OrvMDManager::SetQlnMode(ORV_QLN_MODE_IMPORT_PATCH); // components allowed
    // The product identifier is the file name up to its first dot, so "R.CATProduct" gives "R".
    // Nodes made with the same file name therefore start with the same identifier, until the test
    // changes it.
    auto add = [](const std::string& name, int component)
    {
        AsmNode* node = new AsmNode("/w/" + name, 0);
        node->SetMetaDataEncoding(1);
        node->SetProductIdentifier(name.substr(0, name.find('.')));
        g_MasterAsmStruct.AppendNode(node);
        node->SetIsComponent(component);
        return node;
    };
    AsmNode* root = add("R.CATProduct", 0);
    AsmNode* a = add("R.CATProduct", 1);
    AsmNode* b = add("R.CATProduct", 2);
    AsmNode* c = add("C.CATProduct", 0);
    AsmNode* d = add("C.CATProduct", 1);
    // Both components carry the file name of the root. Their own identifiers are what tells them
    // apart later: the external name expected for "A" is "A.CATProduct".
    a->SetProductIdentifier("A");
    b->SetProductIdentifier("B");
    // Builds one chain, root to a to b to c to d. Components a and b hang directly below the root,
    // while d is a component too but sits under the product c.
    new AsmLink(root, a, 1);
    new AsmLink(a, b, 1);
    new AsmLink(b, c, 1);
    new AsmLink(c, d, 1);

    AsmStructPasses::ExternalizeRoofComps(g_MasterAsmStruct); // option "No"
    EXPECT_EQ(a->IsComponent(), 1);

    // This value asks for a certain handling as well. With PerRoot the condition is not met, so
    // the call must leave the component as it is.
    SetOption("QuorelExternalizeRoofComps", "OnlyInLDH");
    SetOption("QuorelSubAssHandling", "PerRoot");
    AsmStructPasses::ExternalizeRoofComps(g_MasterAsmStruct);
    EXPECT_EQ(a->IsComponent(), 1);

    SetOption("QuorelExternalizeRoofComps", "Yes");
    AsmStructPasses::ExternalizeRoofComps(g_MasterAsmStruct);
    EXPECT_EQ(a->IsComponent(), 0);
    EXPECT_EQ(b->IsComponent(), 0);
    EXPECT_EQ(a->GetExternalName(), "A.CATProduct");
    EXPECT_EQ(b->GetExternalName(), "B.CATProduct");
    EXPECT_EQ(d->IsComponent(), 1); // below the product C nothing is externalised
    const std::string log = Log();
    // The name A.CATProduct comes into being only when a is made physical. Searching for it from
    // the position of the R.CATProduct message onwards therefore checks that the chain is worked
    // from the top down.
    const size_t first = log.find("externalize component roof node >R.CATProduct<");
    ASSERT_NE(first, std::string::npos) << log;
    EXPECT_NE(log.find("externalize component roof node >A.CATProduct<", first), std::string::npos);

    // A non-component is only reported.
    EXPECT_EQ(OrvSubAssManager::MakePhysical(root), 0);
    EXPECT_NE(Log().find("Called OrvSubAssManager::MakePhysical for non-component node >R</>"), std::string::npos);
    OrvAsmTestState::ResetStructServices();
}

} // namespace

namespace
{
// The decision over a structure of stand-in roots in a working directory.
class OrvSubAssDecisionTest : public OrvSubAssManagerTest
{
protected:
    void SetUp() override
    {
        OrvSubAssManagerTest::SetUp();
        OrvLogTestState::ResetQuorel();
        OrvRunTestState::ResetRunState();
        // Has to follow the reset of the run state, so that the directory given here is the one
        // the test runs with.
        OrvRunState::SetWorkingDir(mDir.Path());
    }
    void TearDown() override
    {
        // Goes first, while the manager and the run state still hold what the test left in them.
        // The resets below would wipe that.
        OrvSubAssManager::RemoveRunFolder();
        OrvLogTestState::ResetQuorel();
        OrvRunTestState::ResetRunState();
        OrvSubAssManagerTest::TearDown();
    }
    // Writes a real file of exactly the given size, because the size threshold is compared with
    // bytes on disk. No link is made to the node, so each call adds one more root.
    AsmNode* Root(const std::string& name, int size = 10)
    {
        const std::string path = mDir.Path() + "/" + name;
        std::ofstream(path) << std::string(static_cast<size_t>(size), 'x');
        return Append(new AsmNodeNXProd(path), name);
    }
    TempDir mDir;
};

TEST_F(OrvSubAssDecisionTest, HandlingValues)
{
    const struct Case
    {
        const char* handling;
        int roots;
        const char* uuidRepair;
        int answer;
        // Can be set although the answer is 0: PerRoot with a single root answers 0 but leaves
        // mode 1. Callers must not take a mode other than 0 as a sign that work is delegated.
        int subAssMode;
        // An empty text is found in any log. The PerGenericLDH row, with both texts empty, thus
        // checks only the answer, the mode and the scaled option.
        const char* line;
        const char* detail;
    } cases[] = {
        {"Never", 2, "No", 0, 0, "Subassembly handling is disallowed, proceed as usual", ""},
        {"No", 2, "No", 0, 0, "Subassembly handling is inactive or not needed, proceed as usual", ""},
        {"PerRoot", 2, "Yes", 0, 0, "Subassembly handling is disabled for UUID repair, proceed as usual", ""},
        {"PerRoot", 2, "No", 1, 1, "Subassembly handling (per root) is active and needed (2 root nodes)",
         "Delegate job to 2 [ASM-MD] sub-processes"},
        {"PerRoot", 1, "No", 0, 1, "Subassembly handling is active but not needed", "(effectively only one root node)"},
        {"OnlyPartMeta", 1, "No", 1, 4,
         "Partial assembly handling is active, handle only ASM-PRTs/DRW-PRTs in the main process", ""},
        // Classified roots are not looked for without a QLN input.
        {"PerGenericLDH", 2, "No", 0, 0, "", ""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.handling + std::string(" ") + std::to_string(c.roots));
        // Each row needs fresh state, since the decision changes options and the mode. The calls
        // stay paired: the first TearDown matches the SetUp made by the test framework, and the
        // last SetUp is matched by its final TearDown. The directory survives, so later rows
        // overwrite the same files.
        TearDown();
        SetUp();
        for (int i = 0; i < c.roots; ++i)
            Root("R" + std::to_string(i) + ".prt");
        SetOption("QuorelSubAssHandling", c.handling);
        SetOption("QuorelRecoverUUIDImport", c.uuidRepair);
        // The expected 600000000 is this value times a factor of 2. A second scaling would show as
        // 1200000000.
        SetOption("QuorelCritAssSizeImportScan", "300000000");
        EXPECT_EQ(OrvSubAssManager::SubAssHandlingIsNeeded(), c.answer);
        EXPECT_EQ(OrvSubAssManager::GetSubAssMode(), c.subAssMode);
        EXPECT_NE(Log().find(c.line), std::string::npos) << Log();
        EXPECT_NE(Log().find(c.detail), std::string::npos) << Log();
        // Scaled once by the factor, except where the handling is disallowed.
        EXPECT_EQ(OrvOptionValue::Text("QuorelCritAssSizeImportScan"),
                  std::string(c.handling) == "Never" ? "300000000" : "600000000");
    }
}

TEST_F(OrvSubAssDecisionTest, PerRootIsDisabledByAComponentRoot)
{
    // Components come from QLN files in the create mode only.
    OrvQLNRunModes::SetQlnMode(3);
    Root("R0.prt");
    Root("R1.prt")->SetIsComponent(1);
    SetOption("QuorelSubAssHandling", "PerRoot");
    // Two plain roots would be delegated under PerRoot, as a row of HandlingValues shows. One
    // component among them is enough to keep the whole job in this process.
    EXPECT_EQ(OrvSubAssManager::SubAssHandlingIsNeeded(), 0);
    EXPECT_NE(Log().find("Found a root node which represents a component, SNR = >R1.prt<, #children = 0"),
              std::string::npos);
    EXPECT_NE(Log().find("Subassembly handling >PerRoot/PerGenericLDH< gets disabled"), std::string::npos);
}

TEST_F(OrvSubAssDecisionTest, PartMetaKeepsWhatWasGivenAndSwitchesTheRest)
{
    Root("R0.prt");
    SetOption("QuorelSubAssHandling", "OnlyPartMeta");
    SetOption("QuorelMetaDataProcessing", "All");
    EXPECT_EQ(OrvSubAssManager::SubAssHandlingIsNeeded(), 1);
    // Two options with similar names are involved. QuorelMDProcessing was not given and is
    // switched, while QuorelMetaDataProcessing was given as "All" and must survive. The two flags
    // below record which of them came from outside.
    EXPECT_EQ(OrvOptionValue::Text("QuorelMDProcessing"), "OnlyProduct");
    EXPECT_EQ(OrvOptionValue::Text("QuorelMetaDataProcessing"), "All");
    EXPECT_EQ(OrvSubAssManager::GetMDProcessingGivenExternally(), 0);
    EXPECT_EQ(OrvSubAssManager::GetMetaDataProcessingGivenExternally(), 1);
    EXPECT_NE(Log().find("QuorelMDProcessing is not specified externally  and set to OnlyProduct"), std::string::npos);
}

// A reverse run over the size threshold says so and stays in one process:
// no piece of the reverse direction would do more.
TEST_F(OrvSubAssDecisionTest, ReverseOverTheThresholdStaysInOneProcess)
{
    OrvRunState::SetDirections(false, true);
    Root("R0.prt", 2000);
    Root("R1.prt", 2000);
    SetOption("QuorelSubAssHandling", "PerRoot");
    const struct
    {
        const char* threshold;
        bool reported;
    } cases[] = {{"1000", true}, {"4000", false}, {"0", false}, {"12abc", false}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.threshold);
        ClearLogs();
        OrvOptionValue::Find("QuorelCritAssSizeImportScan")->SetValue(c.threshold);
        // The decision scales the threshold in place, so both options are written anew in each
        // round. A factor of 1 keeps the limit as given: with 2, the row for 4000 would compare
        // against 8000 and miss the boundary.
        OrvOptionValue::Find("QuorelCrit64bitFactor")->SetValue("1");
        EXPECT_EQ(OrvSubAssManager::SubAssHandlingIsNeeded(), 0);
        // The size is logged with a dot between the thousands, so 2000 + 2000 appears as 4.000.
        EXPECT_EQ(Log().find("critical overall size of >4.000< Bytes") != std::string::npos, c.reported) << Log();
        EXPECT_EQ(OrvSubAssManager::GetSubAssMode(), 0);
    }
}

TEST_F(OrvSubAssDecisionTest, SubProcPathNamesTheModeLevelAndCounter)
{
    // The name is the prefix, the short text of the mode, the level, the counter and the last
    // argument. The prefix already ends in an underscore and another is added, hence the double
    // one. The level is one above that of the running process: l1 when the option is not given, l2
    // when it is "1".
    EXPECT_EQ(OrvSubAssManager::GetSubProcPath(5, mDir.Path(), "subassy_cmn_rdir_", "4711"),
              mDir.Path() + "/subassy_cmn_rdir__ASM-MD_l1_c0_p4711");
    SetOption("QuorelSubProcLevel", "1");
    // With an empty directory the path is the one GetUniquePath builds for the same name.
    EXPECT_EQ(OrvSubAssManager::GetSubProcPath(8, "", "subassy_workdir__", "x"),
              OrvSystemTools::GetUniquePath("subassy_workdir___RFC_l2_c0_px", 0));
}

TEST_F(OrvSubAssDecisionTest, ModesWithoutPiecesAbort)
{
    int proceed = 1;
    // No decision was made in this test, so the sub-assembly mode is still 0 when Process is
    // called.
    EXPECT_ABORT(OrvSubAssManager::Process(&proceed, 1), "Internal error I in OrvSubAssManager::Process");
    EXPECT_ABORT(OrvSubAssManager::SetSubAssMode(3), "Externally setting this subassmode is NYI");
}
} // namespace
