// Link-status checks of NX parts: WAVE links from the session's query XML,
// drawing views and constraints, compared with the previous check of the run.

#include <filesystem>
#include <fstream>
#include <string>

#include "run/OrvRunState.h"
#include "nxtools/OrvNXCSTTools.h"
#include "nxtools/OrvNXDRWTools.h"
#include "nxtools/OrvNXMMLTools.h"
#include "tests/support/ORVNXTesting.h"
#include "tests/nxtools/NXToolsTestSupport.h"

namespace
{

class OrvNXLinkStatusTest : public NXToolsTest
{
protected:
    void SetUp() override
    {
        NXToolsTest::SetUp();
        OrvRunState::SetWorkingDir(mDir);
        OrvNXMMLTools::ResetWaveLinkStatus();
    }
    void TearDown() override
    {
        OrvNXMMLTools::ResetWaveLinkStatus();
        NXToolsTest::TearDown();
    }
    // A part with the records given.
    ORVNXPart* PartWith(const std::string& name, const std::string& records)
    {
        WritePart(name);
        std::ofstream(mDir + "/" + name, std::ios::app) << records;
        return OpenPart(name);
    }
};

// The part's status is its worst link; the summary line names the one link or one example.
TEST_F(OrvNXLinkStatusTest, WaveLinkStatusOfAPart)
{
    struct Case
    {
        const char* features;
        const char* iconFilter;
        ORV_WAVE_LINK_STATUS status;
        const char* line; // nullptr: no summary line at all
    };
    const Case cases[] = {
        {"", "", ORV_WAVE_LINK_STATUS_UP_TO_DATE, nullptr},
        {"feat 11|LINKED_BODY|LB(1)|a1|s|0|-|none|0\n", "", ORV_WAVE_LINK_STATUS_UP_TO_DATE,
         "The one (and only) wave link of >a1.prt< is up-to-date"},
        {"feat 11|LINKED_MIRROR_BODY|LB(1)|a2|s|0|-|none|0\n", "mirror", ORV_WAVE_LINK_STATUS_UP_TO_DATE,
         "The one (and only) mirror wave link of >a2.prt< is up-to-date"},
        {"feat 11|LINKED_BODY|LB(1)|a3|s|0|-|none|0\nfeat 12|LINKED_BODY|LB(2)|a3|s|0|-|none|0\n"
         "feat 13|LINKED_BODY|LB(3)|a3|s|0|-|none|0\n",
         "", ORV_WAVE_LINK_STATUS_UP_TO_DATE, "All (3)  wave links of >a3.prt< are up-to-date"},
        {"feat 11|LINKED_BODY|LB(1)|a4|s|0|-|none|1\n", "", ORV_WAVE_LINK_STATUS_OUT_OF_DATE,
         "The one (and only) wave link of >a4.prt< is out-of-date [LB(1)]"},
        // The source's part file lies in the working folder / does not / is not named.
        {"feat 11|LINKED_BODY|LB(1)|a5|-|1|store/b.prt|none|0\n", "", ORV_WAVE_LINK_STATUS_BROKEN_EXISTING_SRC,
         "The one (and only) wave link of >a5.prt< is broken [LB(1) (source missing) (source = [b (not loaded)] , "
         "FILE EXISTS !)]"},
        {"feat 11|LINKED_BODY|LB(1)|a6|-|1|gone.prt|none|0\n", "", ORV_WAVE_LINK_STATUS_BROKEN_MISSING_SRC,
         "(source = [gone (not loaded)] , file exists not)]"},
        {"feat 11|LINKED_BODY|LB(1)|a7|-|1|-|none|0\n", "", ORV_WAVE_LINK_STATUS_BROKEN_UNKNOWN_SRC,
         "is broken [LB(1) (source missing) (unknown source)]"},
        // Only the JT file of a wrapped source is there.
        {"feat 11|LINKED_BODY|LB(1)|a8|-|1|w_jt.prt|none|0\n", "", ORV_WAVE_LINK_STATUS_BROKEN_EXISTING_SRC,
         "(source = [w_jt (not loaded)] , FILE EXISTS !)]"},
        // The broken link's icon must match the filter whole, a geometry link's only contain it.
        {"feat 11|LINKED_MIRROR_BODY|LB(1)|a9|-|1|gone.prt|none|0\n", "mirror", ORV_WAVE_LINK_STATUS_UP_TO_DATE,
         nullptr},
        {"feat 11|LINKED_BODY|LB(1)|b1|s|0|-|none|1\nfeat 12|LINKED_BODY|LB(2)|b1|-|1|gone.prt|none|0\n", "",
         ORV_WAVE_LINK_STATUS_BROKEN_MISSING_SRC,
         "At least one of the   2  wave links of >b1.prt< is broken (e.g. [LB(2)"},
    };
    WritePart("b.prt");
    std::ofstream(mDir + "/w.jt") << "NXSIM-JT 1\n";
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.features);
        // The owner is the part the link names (fourth field), "a0" without links.
        const std::string records = c.features;
        std::string owner = "a0";
        if (!records.empty())
        {
            std::size_t at = 0;
            for (int i = 0; i < 3; ++i)
                at = records.find('|', at) + 1;
            owner = records.substr(at, records.find('|', at) - at);
        }
        ORVNXPart* part = PartWith(owner + ".prt", records);
        OrvNXMMLTools::ResetWaveLinkStatus();
        ClearLogs();
        EXPECT_EQ(OrvNXMMLTools::GetWaveLinkStatus(part, c.iconFilter), c.status);
        if (c.line != nullptr)
        {
            EXPECT_EQ(Count(c.line), 1) << Log();
        }
        else
        {
            EXPECT_EQ(Count("wave link"), 0) << Log();
        }
    }
}

// An unusable query is an unknown status, said on every query of the pass;
// nothing is recorded for it.
TEST_F(OrvNXLinkStatusTest, AnUnusableQueryIsUnknownAndSaidOnEveryQuery)
{
    ORVNXPart* a = PartWith("a.prt", "feat 11|LINKED_BODY|LB(1)|a|-|1|gone.prt|none|0\n");
    ORVNXPart* b = PartWith("b.prt", "feat 11|LINKED_BODY|LB(1)|b|-|1|gone.prt|none|0\n");
    ORVNXTesting_AddFault("* wavequery-throws \"query refused\" times=1");
    SetTestSwitch("EnforceCheckForLinkStatus");
    EXPECT_EQ(OrvNXMMLTools::GetWaveLinkStatus(a, ""), ORV_WAVE_LINK_STATUS_UNDEFINED);
    OrvNXMMLTools::CheckWaveLinkStatus(a, "first");
    OrvNXMMLTools::CheckWaveLinkStatus(b, "first");
    EXPECT_EQ(Count("@@ WARNING : OrvNXMMLTools::GetWaveLinkStatus - Cannot get 'wave query xml'\n"), 3) << Log();
    // The next pass fetches again: the broken link is found and recorded without a comparison line.
    OrvNXMMLTools::ResetWaveLinkStatus();
    OrvNXMMLTools::CheckWaveLinkStatus(a, "second");
    EXPECT_EQ(OrvNXMMLTools::GetWaveLinkStatus(a, ""), ORV_WAVE_LINK_STATUS_BROKEN_MISSING_SRC);
    EXPECT_EQ(Count("regression"), 0);
    EXPECT_EQ(Count("improvement"), 0);
}

TEST_F(OrvNXLinkStatusTest, WaveLinkChangesBetweenPassesAreReported)
{
    ORVNXPart* a = PartWith("a.prt", "feat 11|LINKED_BODY|LB(1)|a|s|0|-|none|0\n");
    OrvNXMMLTools::CheckWaveLinkStatus(a, "first");
    ORVNXTesting_AddFault("a.prt wave-out-of-date");
    OrvNXMMLTools::CheckWaveLinkStatus(a, "second"); // no reset: the XML of the pass stays
    EXPECT_EQ(Count("regression"), 0);
    OrvNXMMLTools::ResetWaveLinkStatus();
    OrvNXMMLTools::CheckWaveLinkStatus(a, "third");
    EXPECT_EQ(Count("@@ WARNING!: (Some) wave links of >a.prt<"), 1) << Log();
    EXPECT_EQ(Count("This is a regression since the last check within this processing"), 1);

    // Out of date for one query only: the next pass is an improvement.
    ORVNXPart* c = PartWith("c.prt", "feat 11|LINKED_BODY|LB(1)|c|s|0|-|none|0\n");
    ORVNXTesting_AddFault("c.prt wave-out-of-date times=1");
    OrvNXMMLTools::ResetWaveLinkStatus();
    OrvNXMMLTools::CheckWaveLinkStatus(c, "first");
    OrvNXMMLTools::ResetWaveLinkStatus();
    OrvNXMMLTools::CheckWaveLinkStatus(c, "second");
    EXPECT_EQ(Count("(Some) wave links of >c.prt<                        are UP-TO-DATE"), 1) << Log();
    EXPECT_EQ(Count("This is an improvement since the last check"), 1);
}

// A pass over an unchanged session answers as the pass before it (the same
// query text), and a part loaded since is found in the next pass's query.
TEST_F(OrvNXLinkStatusTest, EveryPassAnswersFromItsOwnQuery)
{
    ORVNXPart* a = PartWith("a.prt", "feat 11|LINKED_BODY|LB(1)|a|s|0|-|none|1\n");
    const std::string mapping = "Start    setting up the wave information mappings";
    for (int pass = 1; pass <= 2; ++pass)
    {
        OrvNXMMLTools::ResetWaveLinkStatus();
        EXPECT_EQ(OrvNXMMLTools::GetWaveLinkStatus(a, ""), ORV_WAVE_LINK_STATUS_OUT_OF_DATE);
        EXPECT_EQ(Count(mapping), pass) << Log();
        EXPECT_EQ(Count("This took the following time (hh:mm:ss) : "), pass) << Log();
    }
    ORVNXPart* b = PartWith("b.prt", "feat 11|LINKED_BODY|LB(1)|b|-|1|gone.prt|none|0\n");
    OrvNXMMLTools::ResetWaveLinkStatus();
    EXPECT_EQ(OrvNXMMLTools::GetWaveLinkStatus(b, ""), ORV_WAVE_LINK_STATUS_BROKEN_MISSING_SRC);
    EXPECT_EQ(OrvNXMMLTools::GetWaveLinkStatus(a, ""), ORV_WAVE_LINK_STATUS_OUT_OF_DATE);
    EXPECT_EQ(Count("Cannot find part with tag"), 0) << Log();
}

// First check: the state alone; later checks: the change since the previous one.
TEST_F(OrvNXLinkStatusTest, DrawingViewStatusBetweenChecks)
{
    const std::string label = "At least one view of >d.prt<" + std::string(23, ' ') + " is ";
    const std::string invalid = "@@ WARNING!: " + label + "INVALID (1)";
    const std::string valid = label + "VALID";
    // A drawing holds the models it shows as components.
    SetOption("QuorelDrawingClassification", "Standard");
    WritePart("m.prt");
    WritePart("d.prt", {"m.prt"}, true);
    ORVNXPart* drawing = OpenPart("d.prt");
    ASSERT_EQ(drawing->IsDrawing(), 1);
    // Broken for the first check only, then for every check after the third.
    ORVNXTesting_AddFault("d.prt view-broken times=1");
    ORVNXTesting_AddFault("d.prt view-breaks-after 3");
    struct Step
    {
        const char* line; // the line the check writes beside its debug lines, or nullptr
        const char* detail;
    };
    const Step steps[] = {
        {invalid.c_str(), nullptr}, // the first check: the state alone
        {valid.c_str(), "This is an improvement since the last check"},
        {nullptr, nullptr}, // valid again: nothing to say
        {invalid.c_str(), "This is a regression since the last check within this processing"},
        {invalid.c_str(), nullptr}, // invalid still: said again, without a comparison
    };
    int n = 0;
    for (const Step& step : steps)
    {
        SCOPED_TRACE(n);
        ClearLogs();
        OrvNXDRWTools::CheckDrwLinkStatus(drawing, "check " + std::to_string(n++));
        EXPECT_EQ(Count("At least one view"), step.line != nullptr ? 1 : 0) << Log();
        if (step.line != nullptr)
        {
            EXPECT_EQ(Count(step.line), 1) << Log();
        }
        EXPECT_EQ(Count("since the last check"), step.detail != nullptr ? 1 : 0) << Log();
        if (step.detail != nullptr)
        {
            EXPECT_EQ(Count(step.detail), 1);
        }
    }
    // Other parts are not looked at.
    ClearLogs();
    OrvNXDRWTools::CheckDrwLinkStatus(PartWith("p.prt", ""), "x");
    OrvNXDRWTools::CheckDrwLinkStatus(nullptr, "x");
    EXPECT_EQ(Count("drawing link status"), 0);
}

// A constraint whose validity NX cannot tell is not recorded: the next known one is no regression.
TEST_F(OrvNXLinkStatusTest, AnUnknownConstraintValidityIsNotRecorded)
{
    WritePart("c.prt");
    WritePart("asm.prt", {"c.prt"});
    std::ofstream(mDir + "/asm.prt", std::ios::app) << "cst 7|Touch|Solved|0|1\n";
    ORVNXPart* assembly = OpenPart("asm.prt");
    ASSERT_EQ(assembly->IsProduct(), 1);
    ORVNXTesting_AddFault("asm.prt cst-read-throws \"solver away\" times=1");
    OrvNXCSTTools::CheckCSTLinkStatus(assembly, "first");
    OrvNXCSTTools::CheckCSTLinkStatus(assembly, "second");
    EXPECT_EQ(Count("regression"), 0) << Log();
    ORVNXTesting_AddFault("asm.prt cst-breaks-after 0");
    OrvNXCSTTools::CheckCSTLinkStatus(assembly, "third");
    EXPECT_EQ(Count("This is a regression since the last check within this processing"), 1) << Log();
    EXPECT_EQ(Count("At least one constraint of >asm.prt< is invalid/broken"), 1);
}

// The query XML is parsed from memory; only on request is it kept, readable by its owner alone.
TEST_F(OrvNXLinkStatusTest, TheQueryXmlIsKeptOnlyOnRequestAndPrivately)
{
    ORVNXPart* a = PartWith("a.prt", "feat 11|LINKED_BODY|LB(1)|a|s|0|-|none|0\n");
    OrvNXMMLTools::GetWaveLinkStatus(a, "");
    EXPECT_FALSE(std::filesystem::exists(mDir + "/WaveQuery.xml"));
    SetTestSwitch("KeepWaveQueryXml");
    OrvNXMMLTools::ResetWaveLinkStatus();
    OrvNXMMLTools::GetWaveLinkStatus(a, "");
    ASSERT_TRUE(std::filesystem::exists(mDir + "/WaveQuery.xml"));
    EXPECT_EQ(std::filesystem::status(mDir + "/WaveQuery.xml").permissions() & std::filesystem::perms::all,
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    // A copy that cannot be kept says why.
    std::filesystem::remove(mDir + "/WaveQuery.xml");
    std::filesystem::create_directory(mDir + "/WaveQuery.xml");
    OrvNXMMLTools::ResetWaveLinkStatus();
    OrvNXMMLTools::GetWaveLinkStatus(a, "");
    EXPECT_EQ(Count("The wave query xml cannot be kept in >" + mDir + "/WaveQuery.xml<"), 1) << FileLog();
    EXPECT_EQ(Count("it is a directory"), 1) << FileLog();
}

// The constraint dump shows each constraint's validity and why a solved one is not valid.
TEST_F(OrvNXLinkStatusTest, DumpConstraintsShowsValidityPerReferenceFinding)
{
    struct Case
    {
        const char* references;
        const char* validity;
        const char* reason; // nullptr: no warning
    };
    const Case cases[] = {
        {"1", "[VALID]", nullptr},
        {"1,9", "[INVALID (1)]", "(NULL reference movable object)"},
        {"?1", "[POTENTIALLY INVALID]", "(NULL reference geometry)"},
        {"*", "[POTENTIALLY INVALID]", "(NULL constraint reference)"},
    };
    SetTestSwitch("DumpConstraints");
    WritePart("c.prt");
    int n = 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.references);
        const std::string name = "asm" + std::to_string(n++) + ".prt";
        WritePart(name, {"c.prt"});
        std::ofstream(mDir + "/" + name, std::ios::app) << "cst 7|Touch|Solved|0|" << c.references << "\n";
        ORVNXPart* assembly = OpenPart(name);
        mWrapperLog.str("");
        OrvNXCSTTools::DumpConstraints(assembly, 2);
        const std::string dump = mWrapperLog.str();
        EXPECT_NE(dump.find("[Touch]    [Solved]        " + std::string(c.validity)), std::string::npos) << dump;
        EXPECT_EQ(dump.find("is 'valid per status' >Solved<") != std::string::npos, c.reason != nullptr) << dump;
        if (c.reason != nullptr)
        {
            EXPECT_NE(dump.find(c.reason), std::string::npos) << dump;
        }
    }
}

// A part loaded after the query was fetched is judged by a fresh query, not left out.
TEST_F(OrvNXLinkStatusTest, APartLoadedAfterTheQueryIsFoundByAFreshOne)
{
    ORVNXPart* a = PartWith("a.prt", "feat 11|LINKED_BODY|LB(1)|a|s|0|-|none|0\n");
    EXPECT_EQ(OrvNXMMLTools::GetWaveLinkStatus(a, ""), ORV_WAVE_LINK_STATUS_UP_TO_DATE);
    ORVNXPart* b = PartWith("b.prt", "feat 11|LINKED_BODY|LB(1)|b|s|0|-|none|1\n");
    EXPECT_EQ(OrvNXMMLTools::GetWaveLinkStatus(b, ""), ORV_WAVE_LINK_STATUS_OUT_OF_DATE);
    EXPECT_EQ(Count("Cannot find part with tag"), 0) << Log();
}

} // namespace
