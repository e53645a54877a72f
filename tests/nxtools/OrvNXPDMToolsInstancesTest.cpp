// Instance records of a stand-in product tree, and the tree walker the
// tag dump uses.

#include <gmock/gmock.h>
#include <fstream>

#include "base/log/OrvQuorel.h"
#include "nxtools/OrvNXPDMTools.h"
#include "nxtools/OrvNXTraverser.h"
#include "nxwrapper/ORVNXComponent.h"
#include "nxtools/OrvPDMTools.h"
#include "qln/OrvQLNEntity.h"
#include "qln/OrvQLNFile.h"
#include "run/OrvRunState.h"
#include "tests/common/ExpectAbort.h"
#include "tests/nxtools/NXToolsTestSupport.h"
#include "tests/support/OrvNXToolsTestState.h"
#include "tests/support/OrvQLNTestState.h"

namespace
{
// The tests write small text part files into mDir, open them through the NX wrapper and compare
// what comes out: record lines, visited components and log lines. Three tests share the assembly
// that Tree() builds, where the scan fills g_MasterAsmStruct and the children are marked before
// the logger or the traverser runs. The logger, scanner and traverser keep state across calls, so
// SetUp and TearDown reset it around each test.
class OrvNXPDMToolsInstancesTest : public NXToolsTest
{
protected:
    void SetUp() override
    {
        NXToolsTest::SetUp();
        OrvNXToolsTestState::ResetPDMTools();
        OrvNXToolsTestState::ResetScannerPDM();
        OrvNXToolsTestState::ResetTraverser();
    }
    void TearDown() override
    {
        // SetUp does not reset the QLN file state, so entities made by one test are kept from the
        // next by this line alone.
        OrvQLNTestState::ResetFile();
        OrvNXToolsTestState::ResetScannerPDM();
        OrvNXToolsTestState::ResetPDMTools();
        NXToolsTest::TearDown();
    }
    // top uses sub twice, sub uses bolt; scanned, with the children marked
    // as matched by the structure.
    ORVNXPart* Tree()
    {
        WritePart("bolt.prt");
        WritePart("sub.prt", {"bolt.prt"});
        // Naming sub.prt twice gives top two components, numbered 1 and 2; the cattr lines below
        // refer to those numbers.
        WritePart("top.prt", {"sub.prt", "sub.prt"});
        // The instance names the records carry.
        std::ofstream(mDir + "/sub.prt", std::ios::app) << "cattr 1|TZR_INSTANCENAME|String|0|-|C1\n";
        // The names are appended before the scan, so that it already finds them. C1 occurs in both
        // sub and top, so a record is told apart by its father and not by the instance name.
        std::ofstream(mDir + "/top.prt", std::ios::app) << "cattr 1|TZR_INSTANCENAME|String|0|-|C1\n"
                                                        << "cattr 2|TZR_INSTANCENAME|String|0|-|C2\n";
        OrvNXScannerPDM scanner;
        scanner.CreateAsmStruct(mDir + "/top.prt", 0, 0, g_MasterAsmStruct, nullptr, 0, 0, 0, 0, 0, 1);
        // bolt.prt has no children, so marking top's two components and sub's one covers the whole
        // tree.
        for (const char* name : {"top.prt", "sub.prt"})
        {
            ORVNXPart* part = OpenPart(name);
            for (int i = 0; i < part->GetNumDirectChildren(ORV_NXOBJECT_CHILDTYPE_NXCOMPONENT_OCC_LOCAL); ++i)
                part->GetDirectChild(i, ORV_NXOBJECT_CHILDTYPE_NXCOMPONENT_OCC_LOCAL)
                    ->SetMarker(HAS_MASTER_EQUIVALENCE);
        }
        return OpenPart("top.prt");
    }
    // A missing file gives an empty list, so the size checks in the tests fail cleanly instead of
    // indexing into nothing.
    static std::vector<std::string> Lines(const std::string& path)
    {
        std::vector<std::string> lines;
        std::ifstream in(path);
        for (std::string line; std::getline(in, line);)
            lines.push_back(line);
        return lines;
    }
};

// The twelve input numbers are spread over sixteen: each group of three from the rotation is
// followed by a plain 0, and the translation by a plain 1. The leading and trailing blanks belong
// to the expected text.
const char* const kIdentityMatrixText =
    " 1.0000000 0.0000000 0.0000000 0 0.0000000 1.0000000 0.0000000 0 0.0000000 0.0000000 "
    "1.0000000 0 0.0000000 0.0000000 0.0000000 1 ";
} // namespace

TEST_F(OrvNXPDMToolsInstancesTest, RecordLayoutAndEscapedValues)
{
    const double identity[12] = {1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0};
    EXPECT_EQ(OrvPDMTools::FormatInstanceInfoLine("top.prt", "pCP", "PRODUCT", "SUB_1", "4711", identity, ""),
              std::string("<INSTANCES INFO>|%|top.prt|%|pCP|%|PRODUCT|%|SUB_1|%|4711|%|") + kIdentityMatrixText +
                  "|%|");
    // A name from a part file cannot start a record of its own.
    const std::string forged =
        OrvPDMTools::FormatInstanceInfoLine("t", "pCP", "PART", "A|%|B\n<INSTANCES INFO>", "1", identity, "");
    EXPECT_EQ(forged.find('\n'), std::string::npos);
    // The percent sign becomes %25 and the line break %0A, while the bars stay. "A|%|B" is
    // therefore written as "A|%25|B", and the separator |%| cannot occur inside a value.
    EXPECT_NE(forged.find("|%|A|%25|B%0A<INSTANCES INFO>|%|1|%|"), std::string::npos) << forged;
    // ...and reads back as it was written.
    std::string father, kind, type, instance, number, extra;
    // Parsing returns 0 on success. The matrix has no output argument, so only the six text fields
    // can be compared.
    ASSERT_EQ(OrvPDMTools::ParseInstanceInfoLine(forged, father, kind, type, instance, number, extra), 0);
    EXPECT_EQ(instance, "A|%|B\n<INSTANCES INFO>");
    EXPECT_EQ(number, "1");
    EXPECT_EQ(extra, "");
}

TEST_F(OrvNXPDMToolsInstancesTest, PlainRunAppendsItsRecordsBesideTheOutput)
{
    ORVNXPart* top = Tree();
    // Only the folder of OutFile matters here: NXInstances.txt is expected next to it.
    SetOption("OutFile", mDir + "/out.qln");
    SetOption("QuorelLogInstances", "Yes");
    const std::string earlier = "<INSTANCES INFO>|%|record of an earlier run";
    std::ofstream(mDir + "/NXInstances.txt") << earlier << "\n";

    OrvNXPDMTools::LogInstancesRH(top);
    std::vector<std::string> lines = Lines(mDir + "/NXInstances.txt");
    // The earlier record stays; two instances of sub in top, one of bolt in
    // sub follow: sub is walked once.
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0], earlier);
    // rfind with position 0 tests for a prefix, which leaves number and matrix out of the
    // comparison. sub counts as PRODUCT because it has a child, bolt as PART.
    EXPECT_EQ(lines[1].rfind("<INSTANCES INFO>|%|top.prt|%|pCP|%|PRODUCT|%|C1|%|", 0), 0u) << lines[1];
    EXPECT_EQ(lines[2].rfind("<INSTANCES INFO>|%|top.prt|%|pCP|%|PRODUCT|%|C2|%|", 0), 0u) << lines[2];
    EXPECT_EQ(lines[3].rfind("<INSTANCES INFO>|%|sub.prt|%|pCP|%|PART|%|C1|%|", 0), 0u) << lines[3];
    // The walk stores the path it chose in the option, so the second walk below starts with the
    // option already set and must still append.
    EXPECT_EQ(OrvOptionValue::Text("QuorelLogSubProcInfoFile"), mDir + "/NXInstances.txt");
    EXPECT_EQ(Count("[INFOFILE-INST] " + earlier), 1) << FileLog();

    // A second walk of the process appends as well; the log shows the whole file again.
    OrvNXPDMTools::LogInstancesRH(top);
    lines = Lines(mDir + "/NXInstances.txt");
    ASSERT_EQ(lines.size(), 7u);
    EXPECT_EQ(lines[0], earlier);
    EXPECT_EQ(lines[4], lines[1]);
    EXPECT_EQ(Count("[INFOFILE-INST] " + earlier), 2) << FileLog();
}

TEST_F(OrvNXPDMToolsInstancesTest, SubProcessAppendsToItsInfoFileAndListsNeedNoFile)
{
    ORVNXPart* top = Tree();
    SetOption("OutFile", mDir + "/out.qln");
    SetOption("QuorelSubProcLevel", "1");
    // With a sub-process level and an info file given, the records go to that file instead of
    // NXInstances.txt.
    SetOption("QuorelLogSubProcInfoFile", mDir + "/info.txt");
    SetOption("QuorelWriteQlnFile", mDir + "/out.qln");
    std::ofstream(mDir + "/info.txt") << "earlier line of the sub-process\n";

    OrvNXPDMTools::LogInstancesRH(top);
    // QuorelLogInstances is not set yet, so the walk must leave the info file as it was and still
    // fill the lists checked next.
    EXPECT_EQ(Lines(mDir + "/info.txt"), std::vector<std::string>{"earlier line of the sub-process"});
    // The instance lists of the QLN file: the sub-assembly instances on the
    // top's entity, the part instance looked up below sub.
    const AsmNode* topNode = g_MasterAsmStruct.FindNodeByExtName("top.prt", 0, 1);
    ASSERT_NE(topNode, nullptr);
    ASSERT_NE(topNode->GetQlnV5FileEntity(), nullptr);
    // The names of both sub instances are joined by "||" in component order.
    EXPECT_EQ(topNode->GetQlnV5FileEntity()->GetAttrVal("X0subassinstnames"), "C1||C2");
    EXPECT_EQ(Count("a child with prodid >"), 1) << FileLog();

    SetOption("QuorelLogInstances", "Yes");
    OrvNXPDMTools::LogInstancesRH(top);
    const std::vector<std::string> lines = Lines(mDir + "/info.txt");
    // One earlier line plus the three records of the tree, now that logging is switched on.
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0], "earlier line of the sub-process");
}

TEST_F(OrvNXPDMToolsInstancesTest, TraverserVisitsEachComponentOnceUpToTheMaxLevel)
{
    ORVNXPart* top = Tree();
    // The callback captures nothing, so the list it fills has to be static; it is cleared because
    // it outlives a single run of the test.
    static std::vector<std::pair<std::string, int>> seen;
    seen.clear();
    const auto record = [](ORVNXComponent* component, int level)
    {
        char name[513] = "";
        component->DisplayNameC(name);
        seen.emplace_back(name, level);
        // The return value feeds GetNumMatches. The root at level 0 returns 0, so five visits give
        // four matches.
        return level > 0 ? 1 : 0;
    };
    OrvNXTraverser traverser(top->GetRootComponent());
    traverser.SetCallback(record);
    traverser.SetChildType(ORV_NXOBJECT_CHILDTYPE_NXCOMPONENT_OCC_GLOBAL);
    traverser.Traverse();
    // Root, two sub occurrences and a bolt below each.
    EXPECT_EQ(seen.size(), 5u);
    EXPECT_EQ(traverser.GetNumMatches(), 4);
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen[0].second, 0);

    seen.clear();
    traverser.SetMaxLevel(1);
    traverser.Traverse();
    // Level 1 stops above the bolts: the root and two subs are visited. The two subs add to the
    // four earlier matches, which makes 6.
    EXPECT_EQ(seen.size(), 3u);
    EXPECT_EQ(traverser.GetNumMatches(), 6); // the count goes on over traversals

    seen.clear();
    OrvNXTraverser none(top->GetRootComponent());
    none.SetCallback(record);
    none.SetChildType(ORV_NXOBJECT_CHILDTYPE_NXCOMPONENT_OCC_GLOBAL);
    // The filter applies to the root as well. No component passes it, so the callback is not
    // called even once.
    none.GetComparator()->SetLeftMarker(IS_ROOT_PART, ORV_NXOBJECT_MARKER_FILTERING_MUST_BE_SET);
    none.Traverse();
    EXPECT_TRUE(seen.empty());

    OrvNXTraverser nothing(nullptr);
    nothing.SetCallback(record);
    // A null root is accepted by the constructor and ends the run only when the traversal starts.
    EXPECT_ABORT(nothing.Traverse(), "Internal error in OrvNXTraverser::Traverse on level 0");
}

TEST_F(OrvNXPDMToolsInstancesTest, TraverserVisitsEachOfManyComponentsOnceAcrossTraversals)
{
    // More components than the visited table first holds, walked twice.
    WritePart("bolt.prt");
    // The root, two subs and 2 x 100 bolts make 203 components.
    WritePart("sub.prt", std::vector<std::string>(100, "bolt.prt"));
    WritePart("top.prt", {"sub.prt", "sub.prt"});
    ORVNXPart* top = OpenPart("top.prt");
    static int visits = 0;
    visits = 0;
    OrvNXTraverser traverser(top->GetRootComponent());
    traverser.SetCallback([](ORVNXComponent*, int) { return ++visits; });
    traverser.SetChildType(ORV_NXOBJECT_CHILDTYPE_NXCOMPONENT_OCC_GLOBAL);
    traverser.Traverse();
    EXPECT_EQ(visits, 203);
    // The second traversal must forget what the first one visited. If its entries stayed, the
    // count would remain at 203 instead of reaching 406.
    traverser.Traverse();
    EXPECT_EQ(visits, 406);
}

TEST_F(OrvNXPDMToolsInstancesTest, ProductDumpDrawsTheTreeWithItsMarkers)
{
    // These parts are written by hand because the dump needs part numbers, a shifted component and
    // a missing file.
    auto write = [this](const std::string& name, const std::vector<std::string>& lines)
    {
        std::ofstream out(mDir + "/" + name);
        out << "NXSIM-PART 1\npart uid=|units=MM\n";
        for (const std::string& line : lines)
            out << line << "\n";
    };
    write("plain.prt", {"attr PARTNUMBER|String|0|-|PLAIN"});
    write("sub.prt", {"attr PARTNUMBER|String|0|-|SUB", "comp 1|P1|plain.prt|MODEL|0|1 0 0 0 1 0 0 0 1|0 0 0",
                      "cattr 1|TZR_INSTANCENAME|String|0|-|P1"});
    // Component 2 is shifted by 5, which earns P2 its trailing star. gone.prt is never written, so
    // G1 is shown as broken.
    write("top.prt", {"attr PARTNUMBER|String|0|-|TOP", "comp 1|S1|sub.prt|MODEL|0|1 0 0 0 1 0 0 0 1|0 0 0",
                      "comp 2|P2|plain.prt|MODEL|0|1 0 0 0 1 0 0 0 1|5 0 0",
                      "comp 3|G1|gone.prt|MODEL|0|1 0 0 0 1 0 0 0 1|0 0 0", "cattr 1|TZR_INSTANCENAME|String|0|-|S1",
                      "cattr 2|TZR_INSTANCENAME|String|0|-|P2", "cattr 3|TZR_INSTANCENAME|String|0|-|G1"});
    ORVNXPart* top = OpenPart("top.prt");
    const int level = ORVNXSysUtils_GetLogLevel();
    ClearLogs();
    OrvNXPDMTools::ProductDump(top, 0, "");
    EXPECT_EQ(ORVNXSysUtils_GetLogLevel(), level);
    // A bar continues below an instance while a sibling follows it. P1 is the last child of sub,
    // so blanks replace its bar, whereas P2 keeps one because G1 comes after it.
    const std::vector<std::string> expected = {
        "top.prt | TOP | <NOMENCLATURE : UNSET_ATTRIBUTE> [PRODUCT]",
        "|--S1",
        "|  sub.prt | SUB | <NOMENCLATURE : UNSET_ATTRIBUTE> [PRODUCT]",
        "|  |--P1",
        "|     plain.prt | PLAIN | <NOMENCLATURE : UNSET_ATTRIBUTE> [PART]",
        "|--P2*",
        "|  plain.prt | PLAIN | <NOMENCLATURE : UNSET_ATTRIBUTE> [PART]",
        "|--G1 [BROKEN]",
        "",
        std::string(65, '='),
    };
    const std::string log = FileLog();
    size_t at = log.find("(instances marked with a trailing >*< bear a non-identity matrix)");
    ASSERT_NE(at, std::string::npos);
    for (const std::string& line : expected)
    {
        // The leading ": " and the line break make the match cover the whole message. Moving one
        // past each hit enforces the order and stops a repeated line from matching twice.
        const size_t found = log.find(": " + line + "\n", at);
        ASSERT_NE(found, std::string::npos) << line << "\n" << log.substr(at);
        at = found + 1;
    }
}

// Without a part the magic dump dumps the run's root part, under the title
// of no part; a run without one ends there.
TEST_F(OrvNXPDMToolsInstancesTest, MagicDumpWithoutAPartDumpsTheRunsRootPart)
{
    // This has to come before SetRootPart, while the run still has no root part to fall back on.
    EXPECT_ABORT(OrvNXPDMTools::DumpMagicInfo(nullptr), "Root part is not set");
    std::ofstream(mDir + "/plain.prt") << "NXSIM-PART 1\npart uid=|units=MM\nattr PARTNUMBER|String|0|-|PLAIN\n";
    OrvRunState::SetRootPart(OpenPart("plain.prt"));
    ClearLogs();
    OrvNXPDMTools::DumpMagicInfo(nullptr);
    EXPECT_EQ(Count("Start    dumping magic info for ><unknown file name><"), 1);
    EXPECT_EQ(Count(": plain.prt | PLAIN | <NOMENCLATURE : UNSET_ATTRIBUTE> [PART]\n"), 1) << FileLog();
    // The root part is run-wide and this fixture's own reset calls do not cover it, so the test
    // takes its pointer back itself.
    OrvRunState::SetRootPart(nullptr);
}
