// Assembly constraints in the NX export: a component held by constraints is
// moved after suppressing them, the constraints come back when that does not
// help, and invalid constraints are deleted as the option asks.

#include <fstream>
#include <sstream>

#include "run/OrvRunState.h"
#include "asm/AsmLink.h"
#include "asm/AsmNode.h"
#include "base/log/OrvMeasuredTaskMgr.h"
#include "nxtools/OrvNXCSTTools.h"
#include "nxtools/OrvNXExport.h"
#include "run/OrvQuorelStats.h"
#include "run/OrvSubAssManager.h"
#include "tests/nxtools/NXToolsTestSupport.h"
#include "tests/support/OrvNXToolsTestState.h"
#include "tests/support/OrvLogTestState.h"
#include "tests/support/OrvRunTestState.h"

namespace
{

const double kIdentity[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};

// Each test runs in three stages: Assembly writes the part files and builds the matching node
// structure, PlaceAndSave drives the exporter over it, and Line reads the result back from the
// saved asm.prt. The exporter's trace, the constraint tools, the statistics and the measured tasks
// are shared between tests, so they are reset both before and after each one.
class OrvNXExportConstraintTest : public NXToolsTest
{
protected:
    void SetUp() override
    {
        NXToolsTest::SetUp();
        OrvNXToolsTestState::ResetNXExportTrace();
        OrvNXToolsTestState::ResetNXCSTTools();
        OrvRunTestState::ResetSubAssManager();
        OrvRunTestState::ResetStats();
        OrvLogTestState::ResetMeasuredTaskMgr();
        OrvRunState::SetWorkingDir(mDir);
    }
    void TearDown() override
    {
        // The root part is held in global run state, so it is cleared here to keep it from
        // reaching the next test.
        OrvRunState::SetRootPart(nullptr);
        OrvNXToolsTestState::ResetNXExportTrace();
        OrvNXToolsTestState::ResetNXCSTTools();
        OrvRunTestState::ResetSubAssManager();
        OrvRunTestState::ResetStats();
        OrvLogTestState::ResetMeasuredTaskMgr();
        NXToolsTest::TearDown();
    }

    // asm.prt holds bolt.prt (instance 1) and nut.prt (instance 2) at the
    // origin with the given constraint records; the structure moves the nut to x = 50.
    void Assembly(const std::string& constraints)
    {
        WritePart("bolt.prt");
        WritePart("nut.prt");
        WritePart("asm.prt", {"bolt.prt", "nut.prt"});
        // Append mode keeps the component records already written. As the tests use it, a record
        // reads id, type, status, suppression flag, then a comma-separated list of instances: "cst
        // 8|TOUCH|solved|0|2" is unsuppressed and refers to the nut. The temporary stream closes
        // at the end of this statement, so the file is complete before the nodes are built.
        std::ofstream(mDir + "/asm.prt", std::ios::app) << constraints;
        mRoot = Append(new AsmNode(mDir + "/asm.prt", 0), "asm");
        const double origin[3] = {0, 0, 0};
        const double moved[3] = {50, 0, 0};
        // The nut's link must stay last, because one test drops it with pop_back.
        mLinks = {new AsmLink(mRoot, Append(new AsmNode(mDir + "/bolt.prt", 0), "bolt"), kIdentity, origin, 1.0, 1),
                  new AsmLink(mRoot, Append(new AsmNode(mDir + "/nut.prt", 0), "nut"), kIdentity, moved, 1.0, 1)};
    }
    // Saving comes last, since Line sees only what has reached the disk. A failed ASSERT_EQ leaves
    // just this helper, so the calling test still goes on to its own checks.
    void PlaceAndSave()
    {
        OrvNXExport exporter;
        ASSERT_EQ(exporter.OutOpen(mRoot, "ignored"), 1);
        for (AsmLink* link : mLinks)
            exporter.OutAddRefBegin(link);
        exporter.PostProcessOpen();
        exporter.WriteAllFiles();
    }
    // Returns the first line that starts with the prefix, or an empty string if there is none or
    // the file cannot be opened. Callers end the prefix with "|" so that "cst 1|" cannot match a
    // record such as "cst 10|".
    std::string Line(const std::string& prefix) const
    {
        std::ifstream in(mDir + "/asm.prt");
        for (std::string line; std::getline(in, line);)
            if (line.rfind(prefix, 0) == 0)
                return line;
        return "";
    }
    // The two logs are joined one after the other, so a position in the result says nothing about
    // order in time between them.
    std::string All() const { return Log() + mWrapperLog.str(); }

    AsmNode* mRoot = nullptr;
    std::vector<AsmLink*> mLinks;
};

TEST_F(OrvNXExportConstraintTest, HeldComponentMovesAfterItsConstraintsAreSuppressed)
{
    Assembly("cst 8|TOUCH|solved|0|2\ncst 9|TOUCH|solved|0|1\n");
    ORVNXTesting_AddFault("nut.prt reposition-held-by-cst");
    PlaceAndSave();
    const std::string log = All();
    EXPECT_NE(log.find("Cannot change child trafo on >"), std::string::npos) << log;
    EXPECT_NE(log.find("Detected >1< assembly constraint(s) referencing >"), std::string::npos);
    EXPECT_NE(log.find("After suppression of 1 constraint(s), retry to change child trafo on >"), std::string::npos);
    EXPECT_EQ(log.find("Completely failed"), std::string::npos);
    // The file started with the nut at the origin, so finding 50 here shows that the retried move
    // was also saved.
    EXPECT_NE(Line("comp 2|").find("|50 0 0"), std::string::npos) << Line("comp 2|");
    // Only the constraint that held the nut is suppressed.
    EXPECT_EQ(Line("cst 8|"), "cst 8|TOUCH|solved|1|2");
    EXPECT_EQ(Line("cst 9|"), "cst 9|TOUCH|solved|0|1");
    EXPECT_EQ(OrvQuorelStats::HasStats(QUOR_STATS_HAS_SUPP_CST), 1);
}

TEST_F(OrvNXExportConstraintTest, ConstraintsComeBackWhenTheRetryFailsToo)
{
    Assembly("cst 8|TOUCH|solved|0|2\n");
    // Something besides the constraint keeps the nut in place.
    ORVNXTesting_AddFault("nut.prt reposition-held");
    PlaceAndSave();
    const std::string log = All();
    // This line proves that the suppression took place; without it, the unchanged record below
    // could also mean that nothing was ever tried.
    EXPECT_NE(log.find("After suppression of 1 constraint(s)"), std::string::npos) << log;
    EXPECT_NE(log.find("Completely failed to set trafo on >"), std::string::npos);
    EXPECT_EQ(Line("cst 8|"), "cst 8|TOUCH|solved|0|2");
}

TEST_F(OrvNXExportConstraintTest, ARefusedSuppressionGivesNoRetryAndLeavesNothingSuppressed)
{
    // Both constraints refer to the nut, but the fault is limited to one refusal. Whichever
    // constraint it hits, both flags must end at 0.
    Assembly("cst 7|TOUCH|solved|0|2\ncst 8|FIX|solved|0|2\n");
    ORVNXTesting_AddFault("* reposition-held-by-cst");
    ORVNXTesting_AddFault("asm.prt cst-suppress-refuses times=1");
    PlaceAndSave();
    const std::string log = All();
    EXPECT_EQ(log.find("After suppression of"), std::string::npos) << log;
    EXPECT_NE(log.find("Completely failed to set trafo on >"), std::string::npos);
    EXPECT_EQ(Line("cst 7|"), "cst 7|TOUCH|solved|0|2");
    EXPECT_EQ(Line("cst 8|"), "cst 8|FIX|solved|0|2");
}

TEST_F(OrvNXExportConstraintTest, InvalidConstraintsAreDeletedAsTheOptionAsks)
{
    struct Case
    {
        const char* option;
        bool brokenKept;
        bool suppressedBrokenKept;
    };
    // Constraints 1 and 5 follow brokenKept and constraint 2 follows the other flag. With
    // "OnlyUnSuppressed", 1 and 5 go while 2 stays because its suppression flag is 1. Constraint 5
    // counts as broken although its status is "solved", since it lists instance 9 and the part has
    // only 1 and 2.
    const Case cases[] = {{"No", true, true}, {"OnlyUnSuppressed", false, true}, {"Yes", false, false}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.option);
        // The framework has already called SetUp once, so each round tears down first and then
        // starts afresh; the framework's own TearDown matches the last SetUp.
        TearDown();
        SetUp();
        SetOption("QuorelCleanInvalidCSTs", c.option);
        // broken, suppressed and broken, potentially invalid, valid, and one
        // that names an instance the part does not hold.
        Assembly("cst 1|TOUCH|NotSolved|0|1\ncst 2|TOUCH|OverConstrained|1|1\ncst 3|TOUCH|OutOfDate|0|1\n"
                 "cst 4|TOUCH|solved|0|1\ncst 5|TOUCH|solved|0|1,9\n");
        PlaceAndSave();
        EXPECT_EQ(!Line("cst 1|").empty(), c.brokenKept);
        EXPECT_EQ(!Line("cst 2|").empty(), c.suppressedBrokenKept);
        EXPECT_EQ(!Line("cst 5|").empty(), c.brokenKept);
        // An outdated or valid constraint survives under every option. These two checks also show
        // that the file could be read, so an empty line above really means a deleted record.
        EXPECT_FALSE(Line("cst 3|").empty());
        EXPECT_FALSE(Line("cst 4|").empty());
    }
}

TEST_F(OrvNXExportConstraintTest, AConstraintBrokenByARemovedInstanceIsExplainedNotAlarmed)
{
    Assembly("cst 8|TOUCH|solved|0|2\n");
    SetTestSwitch("EnforceCheckForLinkStatus");
    mLinks.pop_back(); // the nut is obsolete and goes
    PlaceAndSave();
    const std::string log = All();
    EXPECT_NE(log.find("This is a regression since the last check within this processing, but most likely due to "
                       "deletion of instance link(s)"),
              std::string::npos)
        << log;
    EXPECT_NE(log.find("At least one constraint of >asm.prt< is invalid/broken"), std::string::npos);
    // The broken constraint is still reported, as checked above, but must not be raised as a
    // warning when the removed instance explains it.
    EXPECT_EQ(Count("@@ WARNING!"), 0);
}

} // namespace
