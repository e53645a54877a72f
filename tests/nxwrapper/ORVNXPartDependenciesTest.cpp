// Dependencies of a small assembly: components (deeper levels, unloaded and
// drafting ones), WAVE links (intact, broken and re-resolved in the root
// folder), interpart expressions, design tables, the filters of Get, the
// C-string form and the WAVE query XML.

#include <cstdlib>
#include <filesystem>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "NxWrapperTestSupport.h"
#include "nxsim/NXOpen.h"
#include "nxwrapper/ORVNXObjectManager.h"
#include "nxwrapper/ORVNXPart.h"
#include "nxwrapper/ORVNXPartClassificator.h"
#include "nxwrapper/ORVNXPartDependencies.h"
#include "nxwrapper/ORVNXSysUtilsFiles.h"
#include "tests/support/ORVNXTesting.h"
#include "tests/support/ORVNXTestState.h"

namespace
{

using nxwrappertest::TempDir;
using nxwrappertest::WriteFile;

// Holds the return code of the latest abort. SetUp installs a callback that writes it and clears
// it to 0 before each test, so 0 means no abort was raised. It sits at namespace scope because the
// callback is a lambda without captures and can't reach the fixture.
int g_dependenciesAbortCode = 0;
// Common end of a "comp" record, appended right after the file name. It has no line break, so the
// caller adds "\n" before the next record. A further "|1" after it marks a drafting component, as
// on the dwg line of WriteAssembly.
const char* const kComponentTail = "|MODEL|0|1 0 0 0 1 0 0 0 1|0 0 0";

// Puts the two header lines in front of the records in body. An empty body gives a loadable part
// without components, features or expressions.
std::string Part(const std::string& body)
{
    return "NXSIM-PART 1\npart uid=|units=MM\n" + body;
}

// The tests share one path: write simulated part files into dir_, construct ORVNXPartDependencies
// on a root part, let Retrieve collect the records, then read them through GetElements or through
// the filters of Get and GetSize. State outside the objects, such as the root folder, log level
// and abort callback, outlives a single object, which is why the fixture resets it around each
// test.
class DependenciesTest : public nxwrappertest::WrapperTest
{
protected:
    void SetUp() override
    {
        WrapperTest::SetUp();
        ORVNXTestState::ResetPartDependencies();
        ORVNXTestState::ResetPartClassificator();
        g_dependenciesAbortCode = 0;
        ORVNXSysUtils_SetAbortCallbackMethod([](const char*, int rc) { g_dependenciesAbortCode = rc; });
        // Level 5 also affects the component walk: there, one record per occurrence is kept even
        // if one per part was asked for. Tests of the shorter list have to lower the level to 4
        // first.
        ORVNXSysUtils_SetLogLevel(5);
    }
    void TearDown() override
    {
        ORVNXTestState::ResetPartDependencies();
        WrapperTest::TearDown();
        ORVNXTestState::ResetPart();
    }

    // asm -> sub -> leaf, plate, missing (unloaded), dwg (drafting); WAVE links to
    // plate (PILO), to plate and bolt (PD) and a broken one whose source lies
    // elsewhere while sketch.prt is in the root folder; one interpart expression.
    void WriteAssembly()
    {
        // Components 1 to 3 are ordinary, 4 is a drafting one. missing.prt and bolt are named here
        // but no file is written for them. The EXTRUDE is no link and expression p2 is a plain
        // number, so neither may yield a record. The iref line matches the right side of p1, which
        // makes p1 the interpart expression.
        WriteFile(dir_ / "asm.prt", Part(std::string("comp 1|SUB_1|sub.prt") + kComponentTail +
                                         "\ncomp 2|PLATE_1|plate.prt" + kComponentTail + "\ncomp 3|GONE_1|missing.prt" +
                                         kComponentTail + "\ncomp 4|DWG_1|dwg.prt" + kComponentTail + "|1\n" +
                                         "feat 11|LINKED_BODY|LINK_PLATE(1)|asm|plate|0|-|pilo|0\n"
                                         "feat 12|LINKED_CURVE|LINK_SKETCH(2)|asm|-|1|/elsewhere/sketch.prt|none|0\n"
                                         "feat 13|EXTRUDE|EXTRUDE(3)|-|-|0|-|none|0\n"
                                         "feat 14|LINKED_FACE|LINK_TWO(4)|asm|plate, bolt|0|-|pd|1\n"
                                         "expr 1|p1|Number|1|1|\"plate\"::p7|7|-\n"
                                         "expr 2|p2|Number|1|1|12|12|-\n"
                                         "iref \"plate\"::p7\n"));
        WriteFile(dir_ / "sub.prt", Part(std::string("comp 1|LEAF_1|leaf.prt") + kComponentTail + "\n"));
        // sketch.prt is no component of asm. It is written so that the broken link to
        // /elsewhere/sketch.prt finds a file of the same name in the root folder.
        for (const char* name : {"leaf.prt", "plate.prt", "dwg.prt", "sketch.prt"})
        {
            WriteFile(dir_ / name, Part(""));
        }
    }

    // Runs Get and flattens its map into "key=TYPE" strings. byPath chooses between full paths and
    // bare part names as keys. The order is that of the sorted map, not that of Retrieve, so
    // expected lists must be sorted by key.
    std::vector<std::string> Keys(ORVNXPartDependencies& deps, int rootOnly, int byPath, int missing, int remote,
                                  ORV_NXPART_REF_TYPE types)
    {
        std::map<std::string, ORVNXPartDependencyElement_s*> result;
        EXPECT_EQ(0, deps.Get(result, rootOnly, byPath, missing, remote, ORV_NXPART_TYPE_ANY, types));
        std::vector<std::string> keys;
        for (const auto& entry : result)
            keys.push_back(entry.first + "=" + ORVNXPartDependencies::RefTypeToString(entry.second->refType));
        return keys;
    }
    bool LogHas(const std::string& text) { return log_.str().find(text) != std::string::npos; }

    TempDir dir_;
};

TEST_F(DependenciesTest, NamesOfReferenceTypes)
{
    struct Case
    {
        // A plain int, so that values outside the flags, such as 256 and -1, can be listed and
        // cast. 100 is 32 + 64 + 4 and has a combined name of its own.
        int value;
        const char* name;
    } cases[] = {{0, "UNDEFINED"},
                 {1, "ROOT"},
                 {2, "COMPONENT"},
                 {4, "INTERPART"},
                 {8, "WAVE_PD"},
                 {16, "TYPE_IPE"},
                 {32, "WAVE_PID"},
                 {64, "LINKED_PART"},
                 {100, "WAVE_PID|INTERPART|LINKED_PART"},
                 {128, "DESIGN_TABLE"},
                 {255, "ANY"},
                 {256, "<ORV_NXPART_REF_TYPE Error!>"},
                 {-1, "<ORV_NXPART_REF_TYPE Error!>"}};
    for (const Case& c : cases)
    {
        // The longest name, "WAVE_PID|INTERPART|LINKED_PART", has 30 characters and needs one more
        // for the closing zero, so 31 is the least size that holds every case here.
        char buffer[31];
        ORVNXPartDependencies::RefTypeToStringC(static_cast<ORV_NXPART_REF_TYPE>(c.value), buffer);
        EXPECT_STREQ(c.name, buffer) << c.value;
    }
}

TEST_F(DependenciesTest, ComponentWalkListsDeeperLevelsFirstAndSkipsDraftingComponents)
{
    WriteAssembly();
    ORVNXPartDependencies deps((dir_ / "asm.prt").c_str());
    ASSERT_NE(nullptr, deps.GetRootPart());
    EXPECT_EQ(0, deps.Retrieve(ORV_NXPART_REF_TYPE_COMPONENT));
    std::vector<std::string> names;
    for (const ORVNXPartDependencyElement_s* e : deps.GetElements())
    {
        names.push_back(e->referencedPartName);
        // The root is named as the referencing part even for leaf, which really sits in sub.
        EXPECT_EQ("asm", e->referencingPartName);
        EXPECT_EQ("<component>", e->linkFeatureName);
        EXPECT_EQ(nullptr, e->part);
    }
    // An unloaded component is named as NX shows it, without a suffix.
    EXPECT_EQ((std::vector<std::string>{"leaf", "sub", "plate", "missing"}), names);
    EXPECT_TRUE(LogHas("Omitting drafting component [dwg]["));
    EXPECT_EQ(dir_ / "leaf.prt", deps.GetElements()[0]->referencedPartNameFull);
    // With no path known for missing.prt, the full name stays empty. Get has to build a substitute
    // key for such a record when keys are paths.
    EXPECT_EQ("", deps.GetElements()[3]->referencedPartNameFull);

    // Missing and remote files are excluded unless asked for; the unloaded one has no path.
    EXPECT_EQ((std::vector<std::string>{dir_ / "leaf.prt=COMPONENT", dir_ / "plate.prt=COMPONENT",
                                        dir_ / "sub.prt=COMPONENT"}),
              Keys(deps, 1, 1, 0, 0, ORV_NXPART_REF_TYPE_ANY));
    EXPECT_EQ((std::vector<std::string>{"leaf=COMPONENT", "missing=COMPONENT", "plate=COMPONENT", "sub=COMPONENT"}),
              Keys(deps, 1, 0, 1, 1, ORV_NXPART_REF_TYPE_ANY));
    std::vector<std::string> withMissing = Keys(deps, 1, 1, 1, 1, ORV_NXPART_REF_TYPE_ANY);
    ASSERT_EQ(4u, withMissing.size());
    // The substitute key comes last because '<' sorts after the '/' that starts the real paths.
    EXPECT_EQ("<unknown path>/missing.prt=COMPONENT", withMissing.back());
    // A type mask of 0 matches no record, even with missing and remote files let in.
    EXPECT_TRUE(Keys(deps, 1, 1, 1, 1, static_cast<ORV_NXPART_REF_TYPE>(0)).empty());

    // Only the exact kinds collect anything.
    for (int type : {0, 1, 130})
    {
        EXPECT_EQ(0, deps.Retrieve(static_cast<ORV_NXPART_REF_TYPE>(type)));
        EXPECT_TRUE(deps.GetElements().empty()) << type;
    }
}

TEST_F(DependenciesTest, OneRecordPerPartGivesTheSameFilesAsOnePerOccurrence)
{
    // sub twice and plate three times below the top, leaf twice in sub:
    // nine occurrences of three parts, one of them not loaded (gone).
    WriteFile(dir_ / "top.prt",
              Part(std::string("comp 1|S1|sub.prt") + kComponentTail + "\ncomp 2|P1|plate.prt" + kComponentTail +
                   "\ncomp 3|S2|sub.prt" + kComponentTail + "\ncomp 4|P2|plate.prt" + kComponentTail +
                   "\ncomp 5|P3|plate.prt" + kComponentTail + "\ncomp 6|G1|gone.prt" + kComponentTail +
                   "\ncomp 7|G2|gone.prt" + kComponentTail + "\n"));
    WriteFile(dir_ / "sub.prt", Part(std::string("comp 1|L1|leaf.prt") + kComponentTail + "\ncomp 2|L2|leaf.prt" +
                                     kComponentTail + "\n"));
    WriteFile(dir_ / "leaf.prt", Part(""));
    WriteFile(dir_ / "plate.prt", Part(""));
    // Reduces a result to path and referencing part, leaving out the occurrence-related details in
    // which the two modes may differ. Missing and remote files are let in so that gone is compared
    // too.
    const auto files = [&](ORVNXPartDependencies& deps)
    {
        std::map<std::string, ORVNXPartDependencyElement_s*> result;
        EXPECT_EQ(0, deps.Get(result, 0, 1, 1, 1, ORV_NXPART_TYPE_ANY, ORV_NXPART_REF_TYPE_COMPONENT));
        std::vector<std::string> lines;
        for (const auto& [key, record] : result)
            lines.push_back(key + "|" + record->referencingPartName);
        return lines;
    };
    struct Case
    {
        int logLevel;
        bool onePerPart;
        // 11 is 2 sub + 3 plate + 2 gone + 4 leaf, as leaf occurs twice in each of two subs. One
        // per part leaves sub, plate and leaf once each plus both records of the unloaded gone,
        // which makes 5. At log level 5 the request has no effect and the count is 11 again.
        std::size_t records; // unloaded components keep one record each
    } cases[] = {{4, false, 11}, {4, true, 5}, {5, true, 11}};
    std::vector<std::string> expected;
    for (const Case& c : cases)
    {
        // The level must be set before Retrieve, since it helps decide how many records are kept.
        ORVNXSysUtils_SetLogLevel(c.logLevel);
        ORVNXPartDependencies deps((dir_ / "top.prt").c_str());
        deps.SetOneComponentRecordPerPart(c.onePerPart);
        ASSERT_EQ(0, deps.Retrieve(ORV_NXPART_REF_TYPE_COMPONENT));
        EXPECT_EQ(c.records, deps.GetElements().size()) << c.logLevel << c.onePerPart;
        // The first case, with a record per occurrence, supplies the reference that the shorter
        // lists must reproduce.
        if (expected.empty())
            expected = files(deps);
        EXPECT_EQ(expected, files(deps)) << c.logLevel << c.onePerPart;
    }
    // Four files: sub, leaf, plate and gone. Without this check, results that were all empty would
    // count as equal.
    EXPECT_EQ(4u, expected.size());
}

TEST_F(DependenciesTest, OneRecordPerPartWalksARepeatedPartAgainOnlyWhereItMetACycle)
{
    // sub (holding an unloaded part) and loop (holding back, which holds
    // loop) each twice below the top.
    WriteFile(dir_ / "top.prt",
              Part(std::string("comp 1|S1|sub.prt") + kComponentTail + "\ncomp 2|S2|sub.prt" + kComponentTail +
                   "\ncomp 3|L1|loop.prt" + kComponentTail + "\ncomp 4|L2|loop.prt" + kComponentTail + "\n"));
    WriteFile(dir_ / "sub.prt", Part(std::string("comp 1|G|gone.prt") + kComponentTail + "\n"));
    WriteFile(dir_ / "loop.prt", Part(std::string("comp 1|B|back.prt") + kComponentTail + "\n"));
    WriteFile(dir_ / "back.prt", Part(std::string("comp 1|L|loop.prt") + kComponentTail + "\n"));
    // At level 5 the one-per-part request would be without effect, and both passes would test the
    // same walk.
    ORVNXSysUtils_SetLogLevel(4);
    std::vector<std::string> expected;
    for (const bool onePerPart : {false, true})
    {
        // The cycle messages are counted per pass, so those of the previous pass must go first.
        ClearLog();
        ORVNXPartDependencies deps((dir_ / "top.prt").c_str());
        deps.SetOneComponentRecordPerPart(onePerPart);
        ASSERT_EQ(0, deps.Retrieve(ORV_NXPART_REF_TYPE_COMPONENT));
        std::map<std::string, ORVNXPartDependencyElement_s*> result;
        ASSERT_EQ(0, deps.Get(result, 0, 1, 1, 1, ORV_NXPART_TYPE_ANY, ORV_NXPART_REF_TYPE_COMPONENT));
        std::vector<std::string> files;
        for (const auto& entry : result)
            files.push_back(entry.first);
        if (expected.empty())
            expected = files;
        EXPECT_EQ(expected, files) << onePerPart;
        // The second loop is walked again and meets its cycle again.
        int cycles = 0;
        // The comparison adds 1 for a line with the message and 0 otherwise. L1 and L2 each lead
        // through loop and back to loop again, which gives 2 in either mode.
        for (const std::string& line : Lines())
            cycles += line.find("< contains its own assembly, its children are not listed") != std::string::npos;
        EXPECT_EQ(2, cycles) << onePerPart;
        // One per part: sub, gone, loop and back; the second sub is not walked again.
        if (onePerPart)
        {
            EXPECT_EQ(4u, deps.GetElements().size());
        }
    }
    // The distinct files are sub, gone, loop and back. The root top is not among them.
    EXPECT_EQ(4u, expected.size());
}

TEST_F(DependenciesTest, AStructureContainingItselfEndsTheWalkWithAnError)
{
    WriteFile(dir_ / "a.prt", Part(std::string("comp 1|B|b.prt") + kComponentTail));
    WriteFile(dir_ / "b.prt", Part(std::string("comp 1|A|a.prt") + kComponentTail));
    ORVNXPartDependencies deps((dir_ / "a.prt").c_str());
    // Retrieve still returns 0 for a cyclic structure; the cycle shows in the log alone.
    EXPECT_EQ(0, deps.Retrieve(ORV_NXPART_REF_TYPE_COMPONENT));
    // The walk goes from a to b and meets a again. That inner a is recorded but not entered, then
    // b follows, as children come before their parent. The root therefore appears among its own
    // dependencies.
    ASSERT_EQ(2u, deps.GetElements().size());
    EXPECT_EQ("a", deps.GetElements()[0]->referencedPartName);
    EXPECT_EQ("b", deps.GetElements()[1]->referencedPartName);
    EXPECT_TRUE(LogHas("< contains its own assembly, its children are not listed"));
}

TEST_F(DependenciesTest, WaveLinksAndInterpartExpressionsOfTheSession)
{
    WriteAssembly();
    ORVNXPartDependencies deps((dir_ / "asm.prt").c_str());
    EXPECT_EQ(0, deps.Retrieve(ORV_NXPART_REF_TYPE_ANY));
    // The broken link was re-resolved against sketch.prt of the root folder, which is now loaded.
    EXPECT_TRUE(LogHas("Found a wave link to >/elsewhere/sketch.prt<, which also exists in the working dir"));
    EXPECT_NE(nullptr,
              ORVNXObjectManager::GetInstance().GetC((dir_ / "sketch.prt").c_str(), ORV_NXOBJECT_CLASSID_NXPART));
    // This message is for an interpart reference without a matching expression. Here p1 contains
    // the referenced "plate"::p7, so it must stay away.
    EXPECT_TRUE(LogHas("Found an interpart reference") == false);

    std::map<std::string, ORVNXPartDependencyElement_s*> all;
    ASSERT_EQ(0, deps.Get(all, 0, 1, 1, 1, ORV_NXPART_TYPE_ANY, ORV_NXPART_REF_TYPE_ANY));
    struct Expected
    {
        std::string key;
        ORV_NXPART_REF_TYPE type;
        // For a WAVE link this is the name of the link feature, for an interpart reference the
        // name of the expression, and for a component a fixed text.
        const char* feature;
    } expected[] = {
        {dir_ / "plate.prt", ORV_NXPART_REF_TYPE_COMPONENT, "<component>"}, // a component wins under ANY
        {dir_ / "sketch.prt", ORV_NXPART_REF_TYPE_LINKED_PART, "LINK_SKETCH(2)"},
        {"<unknown path>/bolt.prt", ORV_NXPART_REF_TYPE_WAVE_PD, "LINK_TWO(4)"},
        {"<unknown path>/\"plate\"::p7.prt", ORV_NXPART_REF_TYPE_INTERPART, "p1"},
    };
    for (const Expected& e : expected)
    {
        // The count must be asserted before the lookups below: operator[] would insert a null
        // pointer for an absent key, and the next line would dereference it.
        ASSERT_EQ(1u, all.count(e.key)) << e.key;
        EXPECT_EQ(e.type, all[e.key]->refType) << e.key;
        EXPECT_EQ(e.feature, all[e.key]->linkFeatureName) << e.key;
        EXPECT_EQ("asm", all[e.key]->referencingPartName) << e.key;
    }
    // Under a WAVE mask the plate is a PILO link; PD links are not in the mask 100.
    std::vector<std::string> wave = Keys(deps, 1, 1, 1, 1, ORV_NXPART_REF_TYPE_MML);
    // The mask 100 is 4 + 32 + 64. It drops the component record (2), which had hidden the link to
    // plate under ANY, and the PD record (8), so bolt disappears from the list. The interpart key
    // is the whole reference text, quotes included, because no file path is known for it.
    EXPECT_EQ((std::vector<std::string>{dir_ / "plate.prt=WAVE_PID", dir_ / "sketch.prt=LINKED_PART",
                                        "<unknown path>/\"plate\"::p7.prt=INTERPART"}),
              wave);
    // TYPE_IPE runs the scan but no record carries that type.
    EXPECT_EQ(0, deps.Retrieve(ORV_NXPART_REF_TYPE_TYPE_IPE));
    EXPECT_TRUE(Keys(deps, 0, 1, 1, 1, ORV_NXPART_REF_TYPE_TYPE_IPE).empty());
}

TEST_F(DependenciesTest, ScanFailuresAreReportedAndTheScanGoesOn)
{
    WriteAssembly();
    // Expression q is the plain number 5, so the reference to "nowhere"::q finds no equation that
    // uses it and has to be reported.
    WriteFile(dir_ / "lonely.prt", Part("expr 1|q|Number|1|1|5|5|-\niref \"nowhere\"::q\n"));
    WriteFile(dir_ / "asm2.prt",
              Part(std::string("comp 1|L|lonely.prt") + kComponentTail + "\ncomp 2|A|asm.prt" + kComponentTail + "\n"));
    // Reading the expressions of sub.prt throws. The scan must log the text and carry on with the
    // remaining parts.
    nxsim::Simulator::Get().AddFault("sub.prt expressions-throw \"no expressions today\"");
    // The star applies the fault to any part and times=1 ends it after one call, so a single link
    // loses its information and the later ones are read normally.
    nxsim::Simulator::Get().AddFault("* uf-UF_WAVE_ask_linked_feature_info 7 times=1");
    ORVNXPartDependencies deps((dir_ / "asm2.prt").c_str());
    // Despite three separate failures the call returns 0 and, as checked at the end, raises no
    // abort. The log is where a caller learns of them.
    EXPECT_EQ(0, deps.Retrieve(ORV_NXPART_REF_TYPE_MML));
    EXPECT_TRUE(LogHas("Found an interpart reference for >lonely<, but no matching interpart equation"));
    EXPECT_TRUE(LogHas("no expressions today"));
    EXPECT_TRUE(LogHas("UF_WAVE_ask_linked_feature_info"));
    // The first link lost its information to the fault; the others are there.
    EXPECT_TRUE(LogHas("<unknown_feature_name>"));
    EXPECT_EQ(0, g_dependenciesAbortCode);
}

// sub reads a table that lies in the root folder; asm names one that is missing.
TEST_F(DependenciesTest, DesignTablesOfTheSessionAreFound)
{
    WriteAssembly();
    // Replaces the sub.prt of WriteAssembly, keeping its leaf component. Both expressions read the
    // same table, in different cells.
    WriteFile(dir_ / "sub.prt",
              Part(std::string("comp 1|LEAF_1|leaf.prt") + kComponentTail +
                   "\nexpr 1|dt1|Number|1|1|cellread(getenv(\"VLM_DESIGNTABLE_DIR\") + \"t.xls\",\"A1\")|1|-\n"
                   "expr 2|dt2|Number|1|1|cellread(getenv(\"VLM_DESIGNTABLE_DIR\") + \"t.xls\",\"A2\")|2|-\n"));
    // An empty file is enough, as the table has to exist but its content is not needed to find the
    // dependency.
    WriteFile(dir_ / "t.xls", "");
    ORVNXSysUtils_SetWorkingBaseDir(dir_.path().c_str());
    ORVNXPartDependencies deps((dir_ / "asm.prt").c_str());
    EXPECT_EQ(0, deps.Retrieve(ORV_NXPART_REF_TYPE_DESIGN_TABLE));
    std::map<std::string, ORVNXPartDependencyElement_s*> tables;
    ASSERT_EQ(0, deps.Get(tables, 0, 1, 1, 1, ORV_NXPART_TYPE_ANY, ORV_NXPART_REF_TYPE_DESIGN_TABLE));
    // Asserted before the lookup, which would otherwise insert a null record that the checks below
    // dereference.
    ASSERT_EQ(1u, tables.count(dir_ / "t.xls"));
    const ORVNXPartDependencyElement_s* table = tables[dir_ / "t.xls"];
    EXPECT_EQ(ORV_NXPART_REF_TYPE_DESIGN_TABLE, table->refType);
    // Two expressions on one table give one record, with their names joined by a bar. The record
    // names sub, the part that holds the expressions, and not the root as component records do.
    EXPECT_EQ("dt1|dt2", table->linkFeatureName);
    EXPECT_EQ("sub", table->referencingPartName);
    EXPECT_EQ("t.xls", table->referencedPartName);
}

TEST_F(DependenciesTest, PartiallyLoadedPartsAreSkippedByTheScans)
{
    WriteAssembly();
    nxsim::Simulator::Get().assemOptions.load_fully = 0; // children come in partially
    // The design table scan is skipped for partially loaded parts under this switch, so it must be
    // set before Retrieve.
    ORVNXSysUtils_InitGenericTestSwitch("SkipDTScanForPartiallyLoadedParts");
    ORVNXPartDependencies deps((dir_ / "asm.prt").c_str());
    EXPECT_EQ(0, deps.Retrieve(ORV_NXPART_REF_TYPE_ANY));
    EXPECT_TRUE(LogHas("[PRT] >sub< is not fully loaded - Unable to retrieve WAVE-link information."));
    EXPECT_TRUE(LogHas("[PRT] >sub< is not fully loaded - Unable to retrieve DT-link information."));
    // The root itself is fully loaded and still scanned.
    EXPECT_TRUE(LogHas("Part asm analyzed for wave links."));
    // The switch is not tied to the deps object, so it is cleared here to keep it from reaching
    // later tests. The checks above are EXPECTs, which let a failing test get this far.
    ORVNXSysUtils_InitGenericTestSwitch("");
}

TEST_F(DependenciesTest, NamesFromPartFilesDoNotLeadOutOfTheRootFolder)
{
    TempDir outer;
    std::string inner = outer / "work";
    std::filesystem::create_directory(inner);
    // The file really exists one level above the root folder, at the place "../secret" points to.
    // An empty path below thus comes from the folder limit and not from an absent file.
    WriteFile(outer / "secret.prt", Part(""));
    WriteFile(inner + "/asm.prt", Part("feat 1|LINKED_BODY|L(1)|asm|../secret|0|-|none|0\n"));
    ORVNXPartDependencies deps((inner + "/asm.prt").c_str());
    ASSERT_EQ(0, deps.Retrieve(ORV_NXPART_REF_TYPE_LINKED_PART));
    ASSERT_EQ(1u, deps.GetElements().size());
    // The record is kept with the name exactly as the part file gives it; just the path is left
    // empty, which marks the source as not resolved.
    EXPECT_EQ("../secret", deps.GetElements()[0]->referencedPartName);
    EXPECT_EQ("", deps.GetElements()[0]->referencedPartNameFull);
}

TEST_F(DependenciesTest, CStringFormAndItsLimits)
{
    // Unloaded components are named without a suffix.
    std::string longName(511, 'n');
    // Neither component has a file, so both are unloaded. The names have 511 and 512 characters,
    // and the shorter one is a prefix of the other, so it sorts first and is copied before the
    // call fails.
    WriteFile(dir_ / "root.prt", Part("comp 1|A|" + longName + ".prt" + kComponentTail + "\ncomp 2|B|" + longName +
                                      "x.prt" + kComponentTail + "\n"));
    ORVNXPartDependencies deps((dir_ / "root.prt").c_str());
    ASSERT_EQ(0, deps.Retrieve(ORV_NXPART_REF_TYPE_COMPONENT));
    // Keys are names and missing files are let in here; with paths as keys or missing files left
    // out, these two could not be listed by their bare names.
    ASSERT_EQ(2, deps.GetSize(1, 0, 1, 1, ORV_NXPART_TYPE_ANY, ORV_NXPART_REF_TYPE_ANY));
    // The caller provides the memory: one file buffer and one reference buffer of 512 bytes per
    // entry, with the number of entries taken from GetSize.
    std::vector<std::vector<char>> files(2, std::vector<char>(512, '\0'));
    std::vector<std::vector<char>> refs(2, std::vector<char>(512, '\0'));
    char* filePtrs[] = {files[0].data(), files[1].data()};
    char* refPtrs[] = {refs[0].data(), refs[1].data()};
    // 511 characters fit, 512 do not: the first entry is copied, then 210.
    EXPECT_EQ(210, deps.Get(filePtrs, refPtrs, 1, 0, 1, 1, ORV_NXPART_TYPE_ANY, ORV_NXPART_REF_TYPE_ANY));
    EXPECT_EQ(longName, std::string(files[0].data()));
    EXPECT_STREQ("root", refs[0].data());
    EXPECT_STREQ("", files[1].data());
    EXPECT_TRUE(LogHas("List entry for dependent files exceeds maximum size of 512"));

    // Part types other than ANY are refused once a record passes the first filters.
    EXPECT_EQ(0, deps.GetSize(1, 1, 0, 0, ORV_NXPART_TYPE_PART, ORV_NXPART_REF_TYPE_ANY));
    EXPECT_EQ(0, g_dependenciesAbortCode);
    deps.GetSize(1, 0, 1, 1, ORV_NXPART_TYPE_PART, ORV_NXPART_REF_TYPE_ANY);
    EXPECT_EQ(210, g_dependenciesAbortCode);
}

TEST_F(DependenciesTest, RootFolderPerObjectAndRetrieveWithoutRoot)
{
    WriteAssembly();
    TempDir other;
    // The component is given by its full path in dir_, so this assembly depends on a file outside
    // its own folder.
    WriteFile(other / "x.prt", Part(std::string("comp 1|P|") + (dir_ / "plate.prt") + kComponentTail + "\n"));
    ORVNXPartDependencies first((dir_ / "asm.prt").c_str());
    first.Retrieve(ORV_NXPART_REF_TYPE_COMPONENT);
    ORVNXPartDependencies second((other / "x.prt").c_str());
    EXPECT_TRUE(LogHas("Changing smFolderOfRootPart may corrupt ORVNXPartDependencies"));
    // The first object still filters against its own folder.
    EXPECT_EQ(3, first.GetSize(1, 1, 0, 0, ORV_NXPART_TYPE_ANY, ORV_NXPART_REF_TYPE_ANY));

    ORVNXPartDependencies copy;
    copy = first;
    EXPECT_EQ(first.GetElements().size(), copy.GetElements().size());
    // Assignment duplicates the records instead of sharing pointers, so the two objects hold
    // separate lists of the same length.
    EXPECT_NE(first.GetElements()[0], copy.GetElements()[0]);

    ORVNXPartDependencies empty;
    // A default-constructed object has no root part. Retrieve reports that through the abort
    // callback with 210, and since the test's callback returns, the program goes on.
    empty.Retrieve(ORV_NXPART_REF_TYPE_ANY);
    EXPECT_EQ(210, g_dependenciesAbortCode);
    ClearLog();
    empty.Dump(0);
    EXPECT_TRUE(LogHas("Cannot dump dependent files of NULL part"));
    first.Dump(2);
    EXPECT_TRUE(LogHas("  Start    dumping dependent files of >"));
    EXPECT_TRUE(LogHas("[COMPONENT]    [<component>]"));
}

TEST_F(DependenciesTest, JtComponentsWithMultiCadOffAndOn)
{
    WriteFile(dir_ / "asm.prt", Part(std::string("comp 1|J|x.jt") + kComponentTail));
    WriteFile(dir_ / "x.jt", "NXSIM-JT 1\nattr TZR_PARTTYPE|String|0|-|JT\n");
    struct Case
    {
        bool multiCad;
        const char* name; // referencedPartName
    } cases[] = {{false, "x.jt"}, {true, "x_jt"}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.multiCad);
        // Both passes run in one test, so the global state is reset by hand between them. The log
        // stream is attached again after the resets so that output goes to log_.
        ORVNXTesting_ResetAll();
        ORVNXTestState::ResetPart();
        ORVNXTestState::ResetPartDependencies();
        ORVNXSysUtils_SetLogStream(&log_, "", "");
        if (c.multiCad)
        {
            // The environment and the JT instantiation mode have to be in place before the root
            // part is opened by the constructor below.
            setenv("UGII_ENABLE_NATIVE_MULTICAD", "1", 1);
            setenv("UGII_JT_TEMPLATE_FILE", "jt-template.prt", 1);
            ORVNXObjectManager::GetInstance().SetJtInstantiation(ORV_JT_WRAPPER_TYPE_JT);
        }
        ORVNXPartDependencies deps((dir_ / "asm.prt").c_str());
        deps.Retrieve(ORV_NXPART_REF_TYPE_COMPONENT);
        // Unset before the ASSERT, which leaves the function on failure and would let the
        // variables leak into later tests. Unsetting them in the pass that did not set them does
        // no harm.
        unsetenv("UGII_ENABLE_NATIVE_MULTICAD");
        unsetenv("UGII_JT_TEMPLATE_FILE");
        ASSERT_EQ(1u, deps.GetElements().size());
        EXPECT_EQ(c.name, deps.GetElements()[0]->referencedPartName);
        // Either way the file the assembly depends on is the JT file itself.
        EXPECT_EQ(dir_ / "x.jt", deps.GetElements()[0]->referencedPartNameFull);
        EXPECT_EQ(1, deps.GetSize(1, 1, 0, 0, ORV_NXPART_TYPE_ANY, ORV_NXPART_REF_TYPE_COMPONENT));
    }
}

TEST_F(DependenciesTest, WaveQueryXmlOfTheSession)
{
    WriteAssembly();
    // The query is a static call on the whole session and needs no dependency object, so the
    // assembly is opened directly.
    ORVNXPart* root = ORVNXPart::Open((dir_ / "asm.prt").c_str(), nullptr, 0, 0, ORV_CLASSIFY_VALIDATE_MODE_NONE,
                                      nullptr, ORV_NXPART_TYPE_UNDEFINED);
    ASSERT_NE(nullptr, root);
    std::vector<char> buffer(65536);
    ORVNXPartDependencies::GetWaveQueryXMLC(buffer.data(), static_cast<unsigned int>(buffer.size()));
    std::string xml = buffer.data();
    EXPECT_NE(std::string::npos, xml.find("<ObjectId tag=\"" + std::to_string(root->GetTag()) + "\"/>"));
    EXPECT_NE(
        std::string::npos,
        xml.find("<GeometryLinks owningPart=\"P1\" name=\"LINK_PLATE(1)\" icon=\"body\" parentRelations=\"R1\"/>"));
    // No Retrieve has run here, so the broken link was not re-resolved against the root folder and
    // its source still counts as not loaded.
    EXPECT_NE(std::string::npos, xml.find("sourcePartName=\"sketch (not loaded)\""));
    EXPECT_NE(std::string::npos, xml.find("<ObjectObjectRelations id=\"R2\" isOutOfDate=\"true\"/>"));

    // Exactly the XML's length does not fit (its zero needs a byte more).
    std::vector<char> tight(xml.size() + 1);
    ORVNXPartDependencies::GetWaveQueryXMLC(tight.data(), static_cast<unsigned int>(xml.size() + 1));
    EXPECT_EQ(xml, std::string(tight.data()));
    // One byte less than needed yields an empty string, not a cut one. The buffer held the full
    // XML from the call before, so this also shows that the old content is cleared.
    ORVNXPartDependencies::GetWaveQueryXMLC(tight.data(), static_cast<unsigned int>(xml.size()));
    EXPECT_STREQ("", tight.data());
    EXPECT_TRUE(LogHas("Wave query XML string exceeds the size of >" + std::to_string(xml.size()) + "<"));

    // From here on the query throws. The exception must not reach the caller: it is logged, and
    // the buffer, still filled by the first call, is emptied.
    nxsim::Simulator::Get().AddFault("* wavequery-throws \"query refused\"");
    ORVNXPartDependencies::GetWaveQueryXMLC(buffer.data(), static_cast<unsigned int>(buffer.size()));
    EXPECT_STREQ("", buffer.data());
    EXPECT_TRUE(LogHas("query refused"));
}

} // namespace
