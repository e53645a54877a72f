// MML info records between sub-processes and their parent: the record form,
// the unverified links and their verification batches, the connectors the
// file-rename sub-process rebuilds from them.

#include <fstream>
#include <list>
#include <string>

#include "asm/AsmConnector.h"
#include "nxtools/OrvMMLTools.h"
#include "run/OrvSubAssManager.h"
#include "tests/nxtools/OrvNXRenameToolsTestSupport.h"
#include "tests/run/FakeChild.h"

namespace
{

class OrvMMLToolsTest : public OrvNXRenameToolsTest
{
protected:
    void SetUp() override
    {
        OrvNXRenameToolsTest::SetUp();
        mInfo = mDir + "/info.dat";
        SetOption("QuorelLogSubProcInfoFile", mInfo);
    }
    std::string Record(const std::string& target, const std::string& source, const std::string& verif)
    {
        return OrvMMLTools::GetMMLInfoLine(mDir + "/host.prt", target, source, 1, 1, 100, verif);
    }
    void Info(const std::list<std::string>& lines)
    {
        std::ofstream out(mInfo);
        for (const std::string& line : lines)
            out << line << "\n";
    }
    std::vector<AsmConnector*> From(AsmNode* from, AsmNode* to)
    {
        return AsmStructUtils::GetConnectors(&g_MasterAsmStruct, from, to, 4, 1, 0);
    }
    std::string mInfo;
};

// Fields holding the separator or a line break cannot cut or forge a record.
TEST_F(OrvMMLToolsTest, RecordsRoundTripAndShortOnesAreRefused)
{
    const std::string odd = "/w/a|%|b\nc.prt";
    const std::string line = OrvMMLTools::GetMMLInfoLine("", odd, "/w/s.prt", 0, 1, 32, "LV_FALSE");
    EXPECT_EQ(line.find('\n'), std::string::npos);
    EXPECT_EQ(line.rfind("<MML       INFO>|%||%|", 0), 0u) << line; // the empty host keeps its place
    // Eleven fields, the writer's tag last, no separator after it.
    const std::string tail = "|%|<not synchronized>|%|1|%|32|%|WAVE_PID|%|LV_FALSE|%|[Written in >MAJORPROC<]";
    ASSERT_GE(line.size(), tail.size());
    EXPECT_EQ(line.substr(line.size() - tail.size()), tail) << line;
    std::string host = "x", target, source, verif;
    int synch = -1, verified = 0, type = 0;
    ASSERT_EQ(OrvMMLTools::ParseMMLInfoLine(line, host, target, source, synch, verified, type, verif), 0);
    EXPECT_EQ(host, "");
    EXPECT_EQ(target, odd);
    EXPECT_EQ(source, "/w/s.prt");
    EXPECT_EQ(synch, 0);
    EXPECT_EQ(type, 32);
    EXPECT_EQ(verif, "LV_FALSE");

    // Without the writer tag a record is read; one field less is refused and
    // changes nothing; an empty last field keeps its place.
    const auto record = [](const std::vector<std::string>& fields)
    {
        std::string text = "<MML       INFO>";
        for (const std::string& field : fields)
            text += "|%|" + field;
        return text;
    };
    const std::vector<std::string> ten = {"h", "t", "s", "1", "x", "1", "4", "x", "LV_TRUE"};
    EXPECT_EQ(OrvMMLTools::ParseMMLInfoLine(record(ten), host, target, source, synch, verified, type, verif), 0);
    EXPECT_EQ(type, 4);
    EXPECT_EQ(verif, "LV_TRUE");
    const std::vector<std::string> nine(ten.begin(), ten.end() - 1);
    const std::string shortLine = record(nine);
    EXPECT_EQ(OrvMMLTools::ParseMMLInfoLine(shortLine, host, target, source, synch, verified, type, verif), 1);
    EXPECT_EQ(type, 4);
    EXPECT_EQ(Count("Invalid too short token line >" + shortLine + "<"), 1);
    std::vector<std::string> emptyLast = nine;
    emptyLast.push_back("");
    EXPECT_EQ(OrvMMLTools::ParseMMLInfoLine(record(emptyLast), host, target, source, synch, verified, type, verif), 0);
    EXPECT_EQ(verif, "");

    // The mirror record: four fields, the writer's tag last.
    const std::string mirrorLine = OrvMMLTools::GetMirrorMMLInfoLine("m.prt", "o|%|x");
    EXPECT_EQ(mirrorLine, "<MIRRORMML INFO>|%|m.prt|%|o|%25|x|%|[Written in >MAJORPROC<]");
    std::string part, mirror;
    ASSERT_EQ(OrvMMLTools::ParseMirrorMMLInfoLine(mirrorLine, part, mirror), 0);
    EXPECT_EQ(part, "m.prt");
    EXPECT_EQ(mirror, "o|%|x");
    EXPECT_EQ(OrvMMLTools::ParseMirrorMMLInfoLine("<MIRRORMML INFO>|%|m.prt|%|o", part, mirror), 1);
}

TEST_F(OrvMMLToolsTest, LinkTypesAndVerification)
{
    struct Case
    {
        int a, b, result;
    };
    const Case cases[] = {{8, 8, 1},    {4, 32, 1},   {100, 4, 1}, {8, 32, 0},    {100, 8, 0},
                          {64, 64, -1}, {128, 4, -1}, {64, 8, -1}, {128, 128, -1}};
    for (const Case& c : cases)
        EXPECT_EQ(OrvMMLTools::CompareLinkContextuality(c.a, c.b), c.result) << c.a << " " << c.b;
    EXPECT_EQ(OrvMMLTools::GetLinkVerif("/w/a.prt", "/w/b.prt"), "LV_TRUE");
    EXPECT_EQ(OrvMMLTools::GetLinkVerif("/w/a.prt", "/W/b.prt"), "LV_FALSE");
    EXPECT_EQ(OrvMMLTools::GetLinkTypeAsString(ORV_NXPART_REF_TYPE_MML), "WAVE_PID|INTERPART|LINKED_PART");
}

// Only unverified links whose two documents lie in the working folder are
// listed, ordered by target then source.
TEST_F(OrvMMLToolsTest, UnverifiedLinksOfTheWorkingFolder)
{
    for (const char* name : {"a.prt", "b.prt", "c.prt"})
        WritePart(name);
    Info({Record("/elsewhere/c.prt", "/x/a.prt", "LV_FALSE"), Record("/x/b.prt", "/y/a.prt", "LV_FALSE"),
          Record("/x/a.prt", "/x/b.prt", "LV_TRUE"), Record("/x/a.prt", "/y/missing.prt", "LV_FALSE"),
          Record("/x/b.prt", "/y/a.prt", "LV_FALSE"), "<OTHER     INFO>|%|x|%|"});
    std::list<std::string> targets, sources;
    OrvMMLTools::GetUnverifiedMMLFromFile(mInfo, targets, sources);
    EXPECT_EQ(targets, (std::list<std::string>{"b.prt", "c.prt"}));
    EXPECT_EQ(sources, (std::list<std::string>{"a.prt", "a.prt"}));
}

// Batches are cut by size; every document lies in one batch and the last
// open batch runs too.
TEST_F(OrvMMLToolsTest, VerificationBatchesLeaveNoDocumentOut)
{
    SetOption("QuorelSubProcLevel", "1");
    SetOption("QuorelSubProcMode", "6");
    SetOption("QuorelCritAssSizeMDUpdate", "150");
    WriteText("a.prt", std::string(100, 'a'));
    WriteText("b.prt", std::string(100, 'b'));
    WriteText("c.prt", std::string(10, 'c'));
    // Each batch is one child; the stand-in child ends well.
    WriteText("in.qln", "qln\n");
    SetOption("InFile", mDir + "/in.qln");
    WriteFakeChild(mDir);
    OrvMMLTools::ProcessUnverifiedMMLs({"a.prt", "b.prt", "c.prt", "gone.prt"});
    OrvConfig::GetInstance().Add("ORV_EXECUTABLE", "");
    OrvSubAssManager::RemoveRunFolder();
    EXPECT_EQ(Count("Trigger a subprocess for MML verification, first part = >a.prt<, lastpart = >b.prt<"), 1)
        << FileLog();
    EXPECT_EQ(Count("Trigger a subprocess for MML verification, first part = >c.prt<, lastpart = >c.prt<"), 1);
    EXPECT_EQ(Count("I'm expecting the missing file " + mDir + "/gone.prt"), 1);
    EXPECT_EQ(Count("Trigger a subprocess"), 2);

    SetOption("QuorelSubProcLevel", "2");
    EXPECT_ABORT(OrvMMLTools::ProcessUnverifiedMMLs({"a.prt"}),
                 "Unexpected flow in OrvMMLTools::ProcessUnverifiedMMLs");
}

// The file-rename sub-process takes the verified records as connectors, once each.
TEST_F(OrvMMLToolsTest, TheFileRenameSubProcessRebuildsConnectorsFromVerifiedRecords)
{
    AsmNode* a = Part("a.prt");
    AsmNode* b = Part("b.prt");
    AsmNode* c = Part("c.prt");
    const std::string ab = Record(mDir + "/a.prt", mDir + "/b.prt", "LV_TRUE");
    Info(
        {ab, ab, Record(mDir + "/a.prt", mDir + "/c.prt", "LV_FALSE"), Record(mDir + "/a.prt", "/x/z.prt", "LV_TRUE")});
    SetOption("QuorelSubProcLevel", "1");
    SetOption("QuorelSubProcMode", "6");
    SetOption("QuorelMMLAnalysis", "No"); // no verification sub-processes here
    OrvMMLTools::GetMMLFromFile(&g_MasterAsmStruct, 0);
    ASSERT_EQ(From(a, b).size(), 1u) << FileLog();
    EXPECT_EQ(From(a, b)[0]->GetMMLType(), ORV_NXPART_REF_TYPE_MML);
    EXPECT_TRUE(From(a, c).empty());
    EXPECT_EQ(Count("Cannot get (source) node matching old name >z.prt<, MML info may be incomplete"), 1);

    std::remove(mInfo.c_str());
    OrvMMLTools::GetMMLFromFile(&g_MasterAsmStruct, 0);
    EXPECT_EQ(Count("Cannot properly pick up MML info, I lack " + mInfo), 1);
}

// A document NX cannot open is reported and its links are left out; the others are analysed.
TEST_F(OrvMMLToolsTest, ADocumentThatCannotBeOpenedIsReported)
{
    WriteText("junk.prt", "not a part\n");
    AsmNode* junk = Part("junk.prt");
    OrvMMLTools::AddConnectorsOfType(&g_MasterAsmStruct, junk, 0, ORV_NXPART_REF_TYPE_MML, nullptr);
    EXPECT_EQ(Count("Accessing >" + mDir + "/junk.prt< for link analysis failed"), 1) << FileLog();
    EXPECT_EQ(Count("Link analysis (WAVE_PID|INTERPART|LINKED_PART) failure for file junk.prt"), 1);
    // A node NX may not load by decision is reported once, as a failed analysis only.
    ClearLogs();
    junk->SetMarker("ASM-NODE-CANNOT-BE-LOADED-AND-IS-TOLERATED", "1");
    OrvMMLTools::AddConnectorsOfType(&g_MasterAsmStruct, junk, 0, ORV_NXPART_REF_TYPE_MML, nullptr);
    EXPECT_EQ(Count("for link analysis failed"), 0);
    EXPECT_EQ(Count("Link analysis (WAVE_PID|INTERPART|LINKED_PART) failure for file junk.prt"), 1);
}

} // namespace
