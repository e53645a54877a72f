// The checks and the post-processing sequences around the NX export: template
// parts found by their attributes, the order of the whole-session steps, and
// the transientification sub-process.

#include <fstream>
#include <string>
#include <vector>

#include "run/OrvRunState.h"
#include "nxtools/OrvNXExportChecks.h"
#include "base/log/OrvMeasuredTaskMgr.h"
#include "nxtools/OrvNXExport.h"
#include "nxtools/OrvJtCloneMgr.h"
#include "asm/AsmNodeNXProd.h"
#include "run/OrvQuorelStats.h"
#include "run/OrvQuorelUtils.h"
#include "run/OrvSubAssManager.h"
#include "tests/common/ExpectAbort.h"
#include "tests/nxtools/NXToolsTestSupport.h"
#include "tests/support/OrvNXToolsTestState.h"
#include "tests/support/OrvLogTestState.h"
#include "tests/support/OrvRunTestState.h"

namespace
{

class OrvNXExportChecksTest : public NXToolsTest
{
protected:
    void SetUp() override
    {
        NXToolsTest::SetUp();
        OrvNXToolsTestState::ResetJtCloneMgr();
        OrvRunTestState::ResetStats();
        OrvRunTestState::ResetSubAssManager();
        OrvLogTestState::ResetMeasuredTaskMgr();
        OrvRunState::SetWorkingDir(mDir);
    }
    void TearDown() override
    {
        OrvNXToolsTestState::ResetJtCloneMgr();
        OrvRunTestState::ResetStats();
        OrvRunTestState::ResetSubAssManager();
        OrvLogTestState::ResetMeasuredTaskMgr();
        NXToolsTest::TearDown();
    }
    // A part with the attributes given as "name=value" words (values escaped as in the file).
    ORVNXPart* PartWith(const std::string& name, const std::vector<std::string>& attributes)
    {
        WritePart(name);
        std::ofstream out(mDir + "/" + name, std::ios::app);
        for (const std::string& attribute : attributes)
        {
            const size_t equals = attribute.find('=');
            out << "attr " << attribute.substr(0, equals) << "|String|0|-|" << attribute.substr(equals + 1) << "\n";
        }
        out.close();
        return OpenPart(name);
    }
};

TEST_F(OrvNXExportChecksTest, TemplatePartsAreFoundByTheirAttributes)
{
    struct Case
    {
        std::vector<std::string> attributes;
        const char* caseSensitivity;
        const char* toleration;
        bool reported; // severe warning and statistics
        bool tolerated;
    };
    const std::vector<std::string> tpl = {"Business-Unit=zqw", "Department=BODY_IN_WHITE", "Template_Type=K1"};
    const Case cases[] = {
        {tpl, "No", "None", true, false},
        {tpl, "Value", "None", false, false},                                            // values compared exactly
        {{"Business-Unit=ZQW", "Department=Body_in_white"}, "No", "None", false, false}, // a key missing
        {{"Business-Unit=ZQW", "Department=Body_in_white", "Template_Type=a\\|b"}, "No", "None", true, false},
        {tpl, "No", "All", false, true},
        {tpl, "No", "OnlyProducts", true, false}, // the template is a geometry part
        // A key is read as every attribute is: when its QLN spelling differs,
        // under that one; otherwise (keys compared without case) in upper case.
        {{"Business-Unit=zqw", "Department=BODY_IN_WHITE", "Template_type=K1"}, "No", "None", true, false},
        {{"BUSINESS-UNIT=zqw", "Department=BODY_IN_WHITE", "Template_Type=K1"}, "No", "None", false, false},
        {{"Business-Unit=zqw", "DEPARTMENT=BODY_IN_WHITE", "Template_Type=K1"}, "No", "None", true, false},
    };
    SetOption("QuorelScanDisallowed", "Only");
    SetOption("QuorelTemplateDeletion", "All");
    int n = 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(n);
        ClearLogs();
        OrvRunTestState::ResetStats();
        ForgetDeleteCandidates();
        SetOption("QuorelTemplateCaseSensitivity", c.caseSensitivity);
        SetOption("QuorelTemplateToleration", c.toleration);
        ORVNXPart* part = PartWith("t" + std::to_string(n++) + ".prt", c.attributes);
        OrvNXExportChecks::CheckForDisallowedNXPrt(part);
        const bool found = c.reported || c.tolerated;
        EXPECT_EQ(Count("It is not allowed to export such files") > 0, c.reported);
        EXPECT_EQ(OrvQuorelStats::HasStats(QUOR_STATS_C_STRUCT_HAS_TEMPLATE), c.reported ? 1 : 0);
        EXPECT_EQ(Count("This file will be tolerated as per option -TemplateToleration = >All<") > 0, c.tolerated);
        EXPECT_EQ(DeleteCandidates().size(), found ? 1u : 0u);
    }

    // With the default "No" nothing is looked at.
    ClearLogs();
    SetOption("QuorelScanDisallowed", "No");
    OrvNXExportChecks::CheckForDisallowedNXPrt(PartWith("quiet.prt", tpl));
    EXPECT_EQ(Count("is a disallowed part"), 0);
}

TEST_F(OrvNXExportChecksTest, RuleFileDecidesTemplatesAndTheWholeScanEndsWith231)
{
    OrvNXToolsTestState::ResetTemplateRules();
    const std::string rules = mDir + "/rules.xml";
    std::ofstream(rules) << "<AttributeMatchGroup MatchOperator=\"OR\"><AttributeMatch Name=\"DB_PART_TYPE\" "
                            "ValuePattern=\"*Template*\" ValueCaseSensitivity=\"false\"/></AttributeMatchGroup>\n";
    SetOption("QuorelScanDisallowed", "Only");
    SetOption("QuorelTemplateDefinitionFile", rules);
    SetOption("QuorelGenericTestSwitch", "TestCheckMultiPattern,TestComparatorBag");
    PartWith("plain.prt", {"DB_PART_TYPE=Part"});
    PartWith("tpl.prt", {"DB_PART_TYPE=nx_template", "Owner=me"});
    EXPECT_ABORT(OrvNXExportChecks::CheckForDisallowedNXPrts(), "tpl.prt");
    // The rules are read once; both parts are reported before the end.
    EXPECT_EQ(Count("Boolean rule for template attribute check is :"), 1);
    EXPECT_EQ(Count("Detected an NX template file according to the rules being defined in >" + rules + "<"), 1);
    EXPECT_EQ(Count("Finished checking for disallowed products/parts"), 1);
    EXPECT_EQ(Count("DB_PART_TYPE = >nx_template<"), 1);
    EXPECT_EQ(Count("Owner"), 0);

    // Once read, the rules stay whatever file the option names later.
    ClearLogs();
    OrvRunTestState::ResetStats();
    SetOption("QuorelTemplateDefinitionFile", mDir + "/gone.xml");
    OrvNXExportChecks::CheckForDisallowedNXPrt(PartWith("tpl2.prt", {"DB_PART_TYPE=Template"}));
    EXPECT_EQ(OrvQuorelStats::HasStats(QUOR_STATS_C_STRUCT_HAS_TEMPLATE), 1);
    OrvNXToolsTestState::ResetTemplateRules();
}

TEST_F(OrvNXExportChecksTest, MissingRuleFileEndsWith211UnlessEveryTemplateIsTolerated)
{
    OrvNXToolsTestState::ResetTemplateRules();
    SetOption("QuorelScanDisallowed", "Only");
    SetOption("QuorelTemplateDefinitionFile", "none.xml");
    ORVNXPart* part = PartWith("a.prt", {"DB_PART_TYPE=Template"});
    EXPECT_ABORT(OrvNXExportChecks::CheckForDisallowedNXPrt(part),
                 "Template definition file >none.xml< does not exist, cannot check for templates");

    ClearLogs();
    SetOption("QuorelTemplateToleration", "All");
    PartWith("b.prt", {});
    OrvNXExportChecks::CheckForDisallowedNXPrts();
    EXPECT_EQ(Count("does not exist, cannot check for templates (but these would be tolerated anyway)"), 2);
    EXPECT_EQ(OrvQuorelStats::HasStats(QUOR_STATS_C_STRUCT_HAS_TEMPLATE), 0);
}

// The open post-processing's steps, told by their lines in the log.
TEST_F(OrvNXExportChecksTest, OpenPostProcessingRunsItsStepsInOrderOnceAndNotForRenaming)
{
    WritePart("leaf.prt");
    WritePart("asm.prt", {"leaf.prt"});
    ORVNXPart* root = OpenPart("asm.prt");
    OpenPart("leaf.prt");
    root->SetMarker(IS_ROOT_PART);
    OrvRunState::SetRootPart(root);
    OrvNXExport exporter;
    exporter.PostProcessOpen();
    // The parts' own master-data lines follow the registry's order, which
    // follows where the stand-in's objects lie in memory: the leaf's line is
    // only checked to come before the next step.
    const std::vector<std::string> steps = {
        "Start    to unset master data for : asm.prt", "Start    removing all obsolete links",
        "Start    checking for MML relations",         "Start    checking for design table associations",
        "HalvexNX processed the following structure",  "Start    checking link status 'After post-processing'"};
    const std::string log = FileLog();
    size_t at = 0;
    for (const std::string& step : steps)
    {
        EXPECT_EQ(Count(step), 1) << step;
        const size_t found = log.find(step);
        EXPECT_TRUE(found != std::string::npos && found >= at) << step << "\n" << log;
        at = found == std::string::npos ? at : found;
    }
    EXPECT_EQ(Count("No MDProcessing (per option) for leaf.prt"), 1);
    EXPECT_LT(log.find("No MDProcessing (per option) for leaf.prt"), log.find("Start    removing all obsolete links"));

    // The renaming sub-process changes no part while open; it picks up the
    // connectors' and design tables' records after saving instead.
    ClearLogs();
    SetOption("QuorelSubProcMode", "6");
    OrvRunTestState::ResetSubAssManager();
    ASSERT_EQ(OrvSubAssManager::GetSubProcMode(), 6);
    exporter.PostProcessOpen();
    EXPECT_EQ(FileLog(), "");
    exporter.PostProcessClosed();
    const std::string closed = FileLog();
    EXPECT_LT(closed.find("Cannot properly pick up instance info"), closed.find("Cannot properly pick up MML info"));
    EXPECT_LT(closed.find("Cannot properly pick up MML info"), closed.find("Cannot properly pick up DT info"));
    EXPECT_NE(closed.find("Cannot properly pick up DT info"), std::string::npos) << closed;
    OrvRunState::SetRootPart(nullptr);
}

// A root that turns transient goes to a sub-process of its own after the
// save; one that cannot be handed over (here: no exporter for its piece of
// the structure) ends the run.
TEST_F(OrvNXExportChecksTest, AFailedTransientificationSubprocessEndsTheRun)
{
    WritePart("asm.prt");
    Append(new AsmNodeNXProd(mDir + "/asm.prt"))->SetMarker("ORV_NXPART_TURNS_TRANSIENT", "");
    ASSERT_EQ(OrvJtCloneMgr::GetInstance().TrsfcnSubprocIsNeeded(), 1);
    OrvNXExport exporter;
    EXPECT_ABORT(exporter.PostProcessClosed(), "Cannot create QLN export via factory");
    EXPECT_EQ(Count("Trigger a subprocess for 'transientification'"), 1) << FileLog();
    EXPECT_EQ(Count("Start    processing [TRANSIENTIFICATION]"), 1);
}

} // namespace

TEST_F(OrvNXExportChecksTest, LinkStatusCheckCountsItsWayThroughThePartsUnlessOmitted)
{
    for (int i = 0; i < 25; ++i)
        OpenPart(WritePart("p" + std::to_string(i) + ".prt").substr(mDir.size() + 1));
    OrvNXExportChecks::CheckLinkStatus("x");
    EXPECT_EQ(Count("Checking link status for >"), 2);
    EXPECT_EQ(Count("[10|25] Checking link status for >"), 1);
    EXPECT_EQ(Count("Finished checking link status 'x'"), 1);

    ClearLogs();
    SetTestSwitch("OmitCheckForLinkStatus");
    OrvNXExportChecks::CheckLinkStatus("x");
    EXPECT_EQ(Count("link status"), 0);
    SetTestSwitch("OmitCheckForLinkStatus EnforceCheckForLinkStatus");
    OrvNXExportChecks::CheckLinkStatus("x");
    EXPECT_EQ(Count("Finished checking link status 'x'"), 1);
}
