// The steps the NX export hands to other managers: loading kinematics,
// reading sub-process instance records, and classification/validation.

#include <fstream>

#include "asm/AsmLeafNXPart.h"
#include "asm/AsmNodeNXProd.h"
#include "asm/AsmConnector.h"
#include "masterdata/OrvMDManager.h"
#include "nxtools/OrvMMLTools.h"
#include "nxtools/OrvNXInvDataMgr.h"
#include "nxtools/OrvNXKinMgr.h"
#include "nxtools/OrvNXMDMgr.h"
#include "nxtools/OrvNXMMLTools.h"
#include "nxtools/OrvPDMTools.h"
#include "nxwrapper/ORVNXObjectManager.h"
#include "qln/OrvQLNEntity.h"
#include "qln/OrvQLNFile.h"
#include "run/OrvQuorelStats.h"
#include "run/OrvRunState.h"
#include "tests/common/ExpectAbort.h"
#include "tests/nxtools/OrvNXRenameToolsTestSupport.h"
#include "tests/support/OrvQLNTestState.h"
#include "tests/support/OrvAsmTestState.h"

namespace
{
class Neighbours : public OrvNXRenameToolsTest
{
protected:
    // A persistified file: a QLN export then pre-loads the kinematics.
    void Persistified() { OrvQuorelStats::AddStats(mDir + "/persistified.prt", QUOR_STATS_WAS_PERSISTIFIED); }
};

// ---- Kinematics

TEST_F(Neighbours, LoadKinsOpensEverySimFileOfABoundKinematics)
{
    // The export option alone does not start the loading:
    // LoadKinsDoesNothingWhenSwitchedOffOrNotNeeded sets it without the persistified statistic and
    // sees no simulation file. Both conditions must hold before LoadKins is called.
    SetOption("QuorelQlnExport", "Yes");
    Persistified();
    // Two names end in .sim and one in .afu. The first two must each be loaded exactly once, while
    // c.afu must not appear in the log at all, not even as a failure.
    OrvNXKinematics* kin = Kinematics("KIN", {"a.sim", "b.sim", "c.afu"});
    KinArchive(kin);
    // An archive node whose kinematics was not bound (suppressed zip).
    Node(new AsmLeafNXKinArc(mDir + "/OTHER.zip"));

    OrvNXKinMgr::GetInstance().LoadKins(g_MasterAsmStruct);

    EXPECT_EQ(Count("Successfully loaded simulation file >a.sim<"), 1) << FileLog();
    EXPECT_EQ(Count("Successfully loaded simulation file >b.sim<"), 1);
    EXPECT_EQ(Count("c.afu"), 0);
    EXPECT_EQ(Count("Expected a NX Kin object on >OTHER.zip< - maybe the zip is suppressed"), 1);
}

// A motion file references the parts it moves; it opens as a simulation part,
// whose motion data the wrapper dumps.
TEST_F(Neighbours, SimFilesOpenAsSimulationPartsWithTheirMotionData)
{
    // The list given to Kinematics is empty here, because the simulation file is written by hand
    // into the KIN folder. It has to be there before LoadKins runs, which then finds it by itself.
    SetOption("QuorelQlnExport", "Yes");
    Persistified();
    WritePart("ARM.prt");
    OrvNXKinematics* kin = Kinematics("KIN", {});
    // The component record points to ../ARM.prt, relative to the KIN folder, so ARM.prt is written
    // first. Link L001 names two objects: BODY(1) with the suffix @1, for component 1, and FACE(2)
    // without one. This is why the dump must show one owning component >ARM< and one >NULL<.
    WriteText("KIN/motion.sim", "NXSIM-PART 1\npart uid=|units=MM\n"
                                "comp 1|ARM_1|../ARM.prt|MODEL|0|1 0 0 0 1 0 0 0 1|0 0 0\n"
                                "msol 2|Solution_1\nmlink 3|L001|BODY(1)@1,FACE(2)\n");
    KinArchive(kin);
    // The dump is written while the file is opened, so the switch must be set before LoadKins. It
    // goes to the wrapper's log and not to the log that Count reads, hence the searches in
    // mWrapperLog below.
    SetTestSwitch("DumpMotionData");
    OrvNXKinMgr::GetInstance().LoadKins(g_MasterAsmStruct);
    EXPECT_EQ(Count("Successfully loaded simulation file >motion.sim<"), 1) << FileLog();
    const std::string log = mWrapperLog.str();
    EXPECT_NE(log.find("pMotionSolution #1 >Solution_1<"), std::string::npos) << log;
    EXPECT_NE(log.find("Link #1 >L001<"), std::string::npos);
    EXPECT_NE(log.find("Owning comp = >ARM<"), std::string::npos);
    EXPECT_NE(log.find("Owning comp = >NULL<"), std::string::npos);
}

// Two separate reasons for loading nothing are tried in turn: first the persistified statistic is
// absent, then it is present but the test switch forbids the pre-loading.
TEST_F(Neighbours, LoadKinsDoesNothingWhenSwitchedOffOrNotNeeded)
{
    OrvNXKinematics* kin = Kinematics("KIN", {"a.sim"});
    KinArchive(kin);
    SetOption("QuorelQlnExport", "Yes");
    OrvNXKinMgr::GetInstance().LoadKins(g_MasterAsmStruct); // no persistification
    EXPECT_EQ(Count("simulation file"), 0);

    // The second call must start as if no pass had run. Otherwise a count of zero could come from
    // the first call having used up the pass, and would prove nothing about the switch.
    OrvNXToolsTestState::ResetStructNXPasses();
    Persistified();
    SetTestSwitch("DontPreLoadKins");
    OrvNXKinMgr::GetInstance().LoadKins(g_MasterAsmStruct);
    EXPECT_EQ(Count("simulation file"), 0);
}

TEST_F(Neighbours, AMissingSimFileIsASevereWarningAndTheNextStillLoads)
{
    SetOption("QuorelQlnExport", "Yes");
    Persistified();
    OrvNXKinematics* kin = Kinematics("KIN", {"a.sim", "b.sim"});
    // Kinematics has already made a loadable a.sim, so this must come after it to replace the
    // content with text that lacks the part header. b.sim is left as it was and shows that the
    // loop goes on after a failure.
    WriteText("KIN/a.sim", "not a part file\n");
    KinArchive(kin);
    OrvNXKinMgr::GetInstance().LoadKins(g_MasterAsmStruct);
    EXPECT_EQ(Count("Failed to load simulation file >a.sim<, transience switches may result in corrupted kinematics"),
              1)
        << FileLog();
    EXPECT_EQ(Count("Successfully loaded simulation file >b.sim<"), 1);
}

// ---- Instance records of sub-processes

class InstanceRecords : public Neighbours
{
protected:
    // The base set-up runs first, since the path of the info file is built from its mDir. Only the
    // option is set here; a test that wants records must write the file itself.
    void SetUp() override
    {
        Neighbours::SetUp();
        mInfoFile = mDir + "/QuorSubProcInfo.log";
        SetOption("QuorelLogSubProcInfoFile", mInfoFile);
    }
    // Undone in reverse order: the QLN file state of the derived fixture goes before the base
    // fixture is taken down, so that no test inherits instance lists filled by an earlier one.
    void TearDown() override
    {
        OrvQLNTestState::ResetFile();
        Neighbours::TearDown();
    }
    std::string mInfoFile;
};

// Three names for one thing meet here: records address the father by file name (top.prt), the
// lists name it by product identifier (TOP), and the child's object id comes from its node.
TEST_F(InstanceRecords, EachDistinctRecordFillsTheFathersInstanceListsOnce)
{
    AsmNode* top = Product("top.prt");
    top->SetProductIdentifier("TOP");
    AsmNode* boltNode = Part("bolt.prt");
    boltNode->SetProductIdentifier("0815");
    boltNode->SetGenAttr("AsmNodeGenAttr_QTMFL_OBID", "OB1");
    Link(top, boltNode);
    // Nine rotation values row by row, then three for the translation: no turn and no shift.
    const double identity[12] = {1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0};
    const std::string sub =
        OrvPDMTools::FormatInstanceInfoLine("top.prt", "pCP", "PRODUCT", "SUB_1", "4711", identity, "KTV_TO_BB_ROOT");
    const std::string bolt =
        OrvPDMTools::FormatInstanceInfoLine("top.prt", "pCP", "PART", "BOLT_1", "0815", identity, "");
    // The file mixes two good records with lines that must not stop the reading: a line of another
    // kind, a repeated record, one that ends after the type, one whose father gone.prt has no
    // node, and one with the kind pXX. The good bolt record stands among them, so its values
    // arrive only if the reader passes over its neighbours.
    std::ofstream(mInfoFile) << sub << "\n"
                             << "<MML       INFO>|%|x|%|y|%|\n"
                             << bolt << "\n"
                             << sub << "\n"                                 // written by two sub-processes
                             << "<INSTANCES INFO>|%|top.prt|%|pCP|%|PART\n" // too short
                             << "<INSTANCES INFO>|%|gone.prt|%|pCP|%|PART|%|X|%|1|%| 1 |%|\n"
                             << "<INSTANCES INFO>|%|top.prt|%|pXX|%|PART|%|Y|%|1|%| 1 \n";

    OrvPDMTools::GetInstancesFromFile();

    // The part's record fills the father's model lists; the sub-assembly's
    // (twice in the file) looks once for the father's bounding-box child.
    const OrvQLNEntity* entity = top->GetQlnV5FileEntity();
    // An assertion and not an expectation, because the lines below dereference the entity.
    ASSERT_NE(entity, nullptr) << FileLog();
    EXPECT_EQ(entity->GetAttrVal("X0partpartnumbers"), "TOP");
    // Exactly BOLT_1 also proves that the pXX record with the instance Y added nothing, although
    // its father top.prt does exist.
    EXPECT_EQ(entity->GetAttrVal("X0modelinstnames"), "BOLT_1");
    EXPECT_EQ(entity->GetAttrVal("X0modelpartnumbers"), "0815");
    // OB1 is not in the record. It is the generic attribute set on the bolt node above, so the
    // reader must have found that node through the part number 0815.
    EXPECT_EQ(entity->GetAttrVal("X0newmodelobids"), "OB1");
    EXPECT_EQ(Count("For Father TOP, a unique BBox child"), 1);
    EXPECT_EQ(Count("Invalid too short token line >"), 1);
    EXPECT_EQ(Count("Cannot parse V5 instance information from line"), 1);
    EXPECT_EQ(Count("Cannot get node matching >gone.prt<, instance list info may be incomplete"), 1);
    EXPECT_GE(Count("[INFOFILE-INST]"), 1);
    // Instance lines are echoed with this prefix, while the MML line in the same file must be
    // passed over without an echo.
    EXPECT_EQ(Count("[INFOFILE-INST]<MML"), 0);
}

TEST_F(InstanceRecords, ParsingKeepsEmptyFieldsAndAMissingExtraIsEmpty)
{
    // The value "stale" shows that the parser clears the output when the field is absent; a
    // variable that started empty could not tell this apart from being left untouched.
    std::string father, kind, type, instance, number, extra = "stale";
    EXPECT_EQ(OrvPDMTools::ParseInstanceInfoLine("<INSTANCES INFO>|%|f|%|pCP|%||%|I|%|N|%| 1 ", father, kind, type,
                                                 instance, number, extra),
              0);
    EXPECT_EQ(type, "");
    EXPECT_EQ(instance, "I");
    EXPECT_EQ(extra, "");
    // A wrong leading tag is refused with 1 and a message that quotes the line.
    EXPECT_EQ(OrvPDMTools::ParseInstanceInfoLine("<ERROR         >|%|f", father, kind, type, instance, number, extra),
              1);
    EXPECT_EQ(Count("Invalid token line ><ERROR"), 1);
}

TEST_F(InstanceRecords, AMissingInfoFileIsReportedAndFillsNothing)
{
    OrvPDMTools::GetInstancesFromFile();
    EXPECT_EQ(Count("Cannot properly pick up instance info, I lack " + mInfoFile), 1);
}

TEST_F(InstanceRecords, NullAndEmptyNamesNeverMatchANode)
{
    // A node with exactly this name is put into the structure, so the null result for "/NULL"
    // comes from the rule against such names and not from an unsuccessful search.
    Append(new AsmLeafNXPart("/NULL"));
    for (std::string name : {std::string("/NULL"), std::string()})
        EXPECT_EQ(OrvPDMTools::FindNodeForFile(false, name), nullptr) << name;
}

// ---- Classification and validation

class Validation : public Neighbours
{
protected:
    // A finding on the object with the tag.
    static ORVNXInvalidationData Finding(int tag, char* message)
    {
        // Value-initialised, so that members not set here, such as the suppressed flag, start in
        // their default state. A test that needs another state sets it afterwards.
        ORVNXInvalidationData finding{};
        finding.objectTag = tag;
        finding.message = message;
        return finding;
    }
};

TEST_F(Validation, AJTWrapperIsNotedOnTheNodeOnlyWhenValidating)
{
    WriteText("w.jt", "NXSIM-JT 1\n");
    // The instantiation mode decides what the JT file is opened as, so it must be set before
    // OpenPart. The assertion after it makes sure that the rest really tests a wrapper.
    ORVNXObjectManager::GetInstance().SetJtInstantiation(ORV_JT_WRAPPER_TYPE_WRAPPER);
    ORVNXPart* part = OpenPart("w.jt");
    ASSERT_EQ(part->IsJTWrapper(), ORV_JT_WRAPPER_TYPE_WRAPPER);
    // The second column serves both as the number of texts on the node and as the count of the
    // wrapper text. In the last mode both are 1, so the wrapper note is the only one.
    const struct
    {
        ORV_CLASSIFY_VALIDATE_MODE mode;
        size_t texts;
    } cases[] = {{ORV_CLASSIFY_VALIDATE_MODE_NONE, 0},
                 {ORV_CLASSIFY_VALIDATE_MODE_ONLY_C, 0},
                 {ORV_CLASSIFY_VALIDATE_MODE_CALL_VASMDRW, 1}};
    for (const auto& c : cases)
    {
        AsmNode* node = Part("w.jt");
        OrvNXInvDataMgr::ClassifyOrValidate(part, c.mode, ORV_NXPART_INVDATA_REFRESH_MODE_ALWAYS, ORV_OUT_ERROR, 1,
                                            node);
        EXPECT_EQ(node->GetInvalidations().size(), c.texts) << c.mode;
        EXPECT_EQ(
            node->GetInvalidations().count("Part is a JT wrapper, probably created during Quellin export process"),
            c.texts)
            << c.mode;
    }
}

TEST_F(Validation, HealingCountsOnlyFindingsItCanHeal)
{
    WritePart("a.prt");
    ORVNXPart* part = OpenPart("a.prt");
    char unknown[] = "some other finding";
    char unclassified[] = "The part could not be classified automatically";
    char cheat[] = "HealMe";
    SetTestSwitch("HealMe");
    ORVNXInvalidationData one = Finding(part->GetTag(), unknown);
    ORVNXInvalidationData two = Finding(part->GetTag(), cheat);
    ORVNXInvalidationData three = Finding(part->GetTag(), unclassified);
    // The tag must belong to no managed object; this finding has a healable text and fails only
    // because its object cannot be found.
    ORVNXInvalidationData missing = Finding(987654, cheat);

    ORVNXInvalidationData* notAll[] = {&one, &two};
    // The result is 1 only if every finding was healed. The unhealable one stands first, yet the
    // second is still tried: the later count of two for >HealMe< is one from this call and one
    // from the next.
    EXPECT_EQ(OrvNXInvDataMgr::HealInvalidations(notAll, 2), 0);
    ORVNXInvalidationData* all[] = {&two, &three};
    EXPECT_EQ(OrvNXInvDataMgr::HealInvalidations(all, 2), 1) << FileLog();
    EXPECT_EQ(Count("Healing invalidation >HealMe<"), 2);
    ORVNXInvalidationData* lost[] = {&missing};
    EXPECT_EQ(OrvNXInvDataMgr::HealInvalidations(lost, 1), 0);
    EXPECT_EQ(Count("Cannot get object with tag >987654<, omit healing"), 1);
    // No findings give 0, the same as not healed, so a caller cannot read 0 as proof that
    // something is wrong with the part.
    EXPECT_EQ(OrvNXInvDataMgr::HealInvalidations(nullptr, 0), 0);
}

// One verdict per finding: a message holding both healing texts counted
// twice would make a part with one finding "not healed".
TEST_F(Validation, AFindingWithBothHealingTextsCountsOnce)
{
    WritePart("a.prt");
    ORVNXPart* part = OpenPart("a.prt");
    char both[] = "The part could not be classified automatically; The parent part of this Occurrence is unloaded";
    char empty[] = "";
    ORVNXInvalidationData one = Finding(part->GetTag(), both);
    ORVNXInvalidationData* findings[] = {&one};
    EXPECT_EQ(OrvNXInvDataMgr::HealInvalidations(findings, 1), 1) << FileLog();
    EXPECT_EQ(Count("Internal error"), 0);
    // An empty message heals nothing, whatever the test switches hold.
    SetTestSwitch("HealMe");
    ORVNXInvalidationData blank = Finding(part->GetTag(), empty);
    ORVNXInvalidationData* blanks[] = {&blank};
    EXPECT_EQ(OrvNXInvDataMgr::HealInvalidations(blanks, 1), 0);
}

// A part reached through two fathers is validated once per walk; a walk
// after it starts afresh.
TEST_F(Validation, AStructureWalkHandlesEachNodeOnce)
{
    // The entering and exiting lines counted below are trace output. The output settings are reset
    // after the option is changed so that the new verbosity takes effect.
    SetOption("QuorelVerbosity", "Trace");
    OrvQuorel::ResetOutputSettings();
    WritePart("a.prt");
    WritePart("s1.prt", {"a.prt"});
    WritePart("s2.prt", {"a.prt"});
    WritePart("top.prt", {"s1.prt", "s2.prt"});
    AsmNode* top = Product("top.prt");
    AsmNode* s1 = Product("s1.prt");
    AsmNode* s2 = Product("s2.prt");
    AsmNode* a = Part("a.prt");
    Link(top, s1);
    Link(top, s2);
    Link(s1, a);
    Link(s2, a);
    for (int walk = 1; walk <= 2; ++walk)
    {
        OrvNXInvDataMgr::SynchToNodes(g_MasterAsmStruct, ORV_NXPART_INVDATA_REFRESH_MODE_OMIT);
        // The log is not cleared between the walks, so the counts add up. Four nodes with two
        // lines each give 8 after the first walk and 16 after the second. Handling a.prt once per
        // father would make five visits and 10 lines.
        EXPECT_EQ(Count("[OrvNXInvDataMgr::SynchToNode]"), 4 * 2 * walk) << FileLog();
        EXPECT_EQ(Count("Entering for >a.prt< with >"), 2 * walk);
        EXPECT_EQ(Count("Exiting  for >a.prt<"), walk);
    }
    EXPECT_ABORT(OrvNXInvDataMgr(nullptr, ORV_NXPART_INVDATA_REFRESH_MODE_OMIT),
                 "Internal error in OrvNXInvDataMgr::OrvNXInvDataMgr()");
}

TEST_F(Validation, SuppressedFindingsDoNotReachTheNode)
{
    AsmNode* node = Part("a.prt");
    char shown[] = "shown";
    char hidden[] = "hidden";
    ORVNXInvalidationData one = Finding(1, shown);
    ORVNXInvalidationData two = Finding(1, hidden);
    two.suppressed = 1;
    // The visible finding is passed twice and the suppressed one once. One text remains on the
    // node: the same text is held only once, and the hidden one does not arrive.
    ORVNXInvalidationData* findings[] = {&one, &two, &one};
    OrvNXInvDataMgr::SynchToNode(findings, 3, node);
    EXPECT_EQ(node->GetInvalidations().size(), 1u);
    EXPECT_EQ(node->GetInvalidations().count("shown"), 1u);
}

TEST_F(Validation, ANullPartEndsTheRun)
{
    EXPECT_ABORT(OrvNXInvDataMgr::ClassifyOrValidate(nullptr, ORV_CLASSIFY_VALIDATE_MODE_CALL_VASMDRW,
                                                     ORV_NXPART_INVDATA_REFRESH_MODE_ALWAYS, ORV_OUT_ERROR, 1, nullptr),
                 "Internal error in OrvNXInvDataMgr::ClassifyOrValidate");
}
// ---- Master data

class MasterData : public Neighbours
{
protected:
    // A part file with the three master-data blocks.
    ORVNXPart* WithBlocks(const std::string& name, const std::vector<std::string>& children)
    {
        // WritePart creates the file, the blocks are appended to it, and only then is it opened,
        // so the part has them from the start. The children decide the kind: with components it is
        // treated as a product, with an empty list as geometry.
        WritePart(name, children);
        std::ofstream(mDir + "/" + name, std::ios::app) << "attr RUR_MasterData|String|0|-|Partnumber:4711\n"
                                                        << "attr RUR_TableData|String|0|-|tbsv\n"
                                                        << "attr RUR_FeatureData|String|0|-|dsdz\n";
        return OpenPart(name);
    }
    static int Blocks(ORVNXPart* part)
    {
        int n = 0;
        for (const char* name : {"RUR_MasterData", "RUR_TableData", "RUR_FeatureData"})
            n += part->HasAttribute(name) != 0 ? 1 : 0;
        return n;
    }
};

TEST_F(MasterData, UnsettingRemovesTheBlocksOfProductsOnly)
{
    WritePart("bolt.prt");
    ORVNXPart* product = WithBlocks("top.prt", {"bolt.prt"});
    ORVNXPart* geometry = WithBlocks("plate.prt", {});
    ASSERT_EQ(Blocks(product), 3);
    // Both calls return 0, for the product that loses its blocks and for the geometry that keeps
    // them. The return value therefore does not tell whether anything was removed; only the block
    // counts do.
    for (ORVNXPart* part : {product, geometry})
        EXPECT_EQ(OrvNXMDMgr(part).SetOrUnsetMasterData(), 0);
    EXPECT_EQ(Blocks(product), 0);
    EXPECT_EQ(Blocks(geometry), 3);
    EXPECT_EQ(Count("Start    to unset master data for : top.prt"), 1) << FileLog();
}

TEST_F(MasterData, OptionsAndTheArtificialRootKeepTheBlocks)
{
    WritePart("bolt.prt");
    ORVNXPart* root = WithBlocks("ARR00000000.prt", {"bolt.prt"});
    ORVNXPart* product = WithBlocks("top.prt", {"bolt.prt"});
    OrvNXMDMgr(root).SetOrUnsetMasterData();
    EXPECT_EQ(Count("Do not process master data for artificial top node ARR00000000.prt"), 1);
    for (const char* value : {"None", "OnlyPart", "OnlyDrawing"})
    {
        SetOption("QuorelMDProcessing", value);
        OrvNXMDMgr(product).SetOrUnsetMasterData();
    }
    // A product the master structure does not know keeps its blocks.
    SetOption("QuorelMDProcessing", "All");
    SetOption("QuorelQlnExport", "Yes");
    OrvNXMDMgr(product).SetOrUnsetMasterData();
    // One check at the end covers all the calls above, since a removed block would not come back.
    EXPECT_EQ(Blocks(root), 3);
    EXPECT_EQ(Blocks(product), 3);
    EXPECT_ABORT(OrvNXMDMgr(nullptr), "Internal error in OrvNXMDMgr::OrvNXMDMgr()");
}

TEST_F(MasterData, ProcessingFollowsTheOptionPerDocumentType)
{
    WritePart("bolt.prt");
    ORVNXPart* product = WithBlocks("top.prt", {"bolt.prt"});
    ORVNXPart* geometry = OpenPart("bolt.prt");
    ASSERT_EQ(product->IsProduct(), 1);
    ASSERT_EQ(geometry->IsPart(), 1);
    const struct
    {
        const char* value;
        int product;
        int geometry;
    } cases[] = {{"OnlyProduct", 1, 0}, {"OnlyPart", 0, 1}, {"All", 1, 1}, {"None", 0, 0}, {"OnlyDrawing", 0, 0}};
    for (const auto& c : cases)
    {
        SetOption("QuorelMDProcessing", c.value);
        EXPECT_EQ(OrvMDManager::IsMDProcessingActive(product, "set master data"), c.product) << c.value;
        EXPECT_EQ(OrvMDManager::IsMDProcessingActive(geometry, "set master data"), c.geometry) << c.value;
    }
    EXPECT_EQ(Count("QuorelMDProcessing is set to >OnlyPart<"), 1) << FileLog();
    // The product is refused under OnlyPart, None and OnlyDrawing, which makes three. The option
    // line for OnlyPart appears once although two documents are asked, because only the refused
    // product reports it.
    EXPECT_EQ(Count("Do not set master data for document top.prt"), 3) << FileLog();
}

// ---- Multi-model links

class MMLinks : public Neighbours
{
protected:
    // a holds a WAVE link to b and an interpart expression to c; b links to
    // a part outside the structure.
    void Documents()
    {
        WriteText("a.prt", "NXSIM-PART 1\npart uid=|units=MM\n"
                           "feat 11|LINKED_BODY|LINK_B(1)|a|b|0|-|pilo|0\n"
                           "feat 12|LINKED_BODY|LINK_SELF(2)|a|a|0|-|pilo|0\n"
                           "expr 1|p1|Number|1|1|\"c\"::p7|7|-\n"
                           "iref \"c\"::p7\n");
        WriteText("b.prt", "NXSIM-PART 1\npart uid=|units=MM\nfeat 11|LINKED_BODY|LINK_X(1)|b|x|0|-|pilo|0\n");
        WritePart("c.prt");
        WritePart("x.prt");
        // All four parts are opened, but x.prt gets no node below. The link from b to x therefore
        // has a source in the structure and no target.
        for (const char* name : {"a.prt", "b.prt", "c.prt", "x.prt"})
            OpenPart(name);
        mA = Part("a.prt");
        mB = Part("b.prt");
        mC = Part("c.prt");
    }
    std::vector<AsmConnector*> From(AsmNode* from, AsmNode* to)
    {
        return AsmStructUtils::GetConnectors(&g_MasterAsmStruct, from, to, 4, 1, 0);
    }
    AsmNode* mA = nullptr;
    AsmNode* mB = nullptr;
    AsmNode* mC = nullptr;
};

TEST_F(MMLinks, EachLinkBetweenTwoDocumentsOfTheStructureBecomesOneConnector)
{
    Documents();
    OrvMMLTools::AddAllMMLConnectors(&g_MasterAsmStruct, 0);
    // The second run analyses every document again, as the counts of 2 below show, but must find
    // the connectors of the first run and add none.
    OrvMMLTools::AddAllMMLConnectors(&g_MasterAsmStruct, 0);

    ASSERT_EQ(From(mA, mB).size(), 1u) << FileLog();
    EXPECT_EQ(From(mA, mB)[0]->GetMMLType(), ORV_NXPART_REF_TYPE_MML);
    EXPECT_EQ(From(mA, mC).size(), 1u);
    // Connectors have a direction: a refers to b and not the reverse. The link LINK_SELF of a to
    // itself makes none either.
    EXPECT_TRUE(From(mB, mA).empty());
    EXPECT_TRUE(From(mA, mA).empty());
    EXPECT_EQ(Count("MML analysis: Did not find src/tgt nodes for connector creation between >b.prt< and >x.prt<"), 2);
    EXPECT_EQ(Count("Start    checking for links of type WAVE_PID|INTERPART|LINKED_PART of >a.prt<"), 2);
}

TEST_F(MMLinks, SwitchedOffOrInTheFileRenameSubProcessNothingIsAnalysed)
{
    Documents();
    for (const char* value : {"No", "ForceNo"})
    {
        SetOption("QuorelMMLAnalysis", value);
        OrvMMLTools::AddAllMMLConnectors(&g_MasterAsmStruct, 0);
    }
    // The analysis is switched on again, so that in the last call only the sub-process mode can be
    // what prevents it.
    SetOption("QuorelMMLAnalysis", "Yes");
    SetOption("QuorelSubProcMode", "6");
    OrvMMLTools::AddAllMMLConnectors(&g_MasterAsmStruct, 0);
    EXPECT_TRUE(From(mA, mB).empty());
    EXPECT_EQ(Count("checking for MML relations"), 0);
}

// A link source that is missing is a link of the whole assembly only where a
// sub-process sees a piece of it; the top-level run leaves it out.
TEST_F(MMLinks, AMissingLinkSourceIsListedOnlyInASubProcessFolder)
{
    WriteText("m.prt", "NXSIM-PART 1\npart uid=|units=MM\n"
                       "feat 11|LINKED_BODY|LINK_GONE(1)|m|gone|0|-|pilo|0\n"
                       "feat 12|LINKED_BODY|LINK_B(2)|m|b|0|-|pilo|0\n");
    WritePart("b.prt");
    OpenPart("b.prt");
    const std::string m = mDir + "/m.prt";
    struct Case
    {
        std::string workingDir;
        std::list<std::string> to;
    };
    // Only the working directory differs between the cases. In the plain folder one document is
    // returned, b.prt. In the two sub-process folders gone.prt comes as well, under an <unknown
    // path> prefix since there is no file to take a path from, and the result is 2.
    const Case cases[] = {
        {mDir, {mDir + "/b.prt"}},
        {mDir + "/subassy_workdir__1", {mDir + "/b.prt", "<unknown path>/gone.prt"}},
        {mDir + "/tmp_1", {mDir + "/b.prt", "<unknown path>/gone.prt"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.workingDir);
        OrvRunState::SetWorkingDir(c.workingDir);
        std::list<std::string> from, to;
        std::list<int> synch;
        EXPECT_EQ(OrvNXMMLTools::GetLinkedDocuments(m, ORV_NXPART_REF_TYPE_MML, from, to, synch),
                  static_cast<int>(c.to.size()));
        EXPECT_EQ(to, c.to);
        // The three lists run in parallel: entry i of each describes the same link. The source is
        // repeated for every target, so from and synch must be as long as to.
        EXPECT_EQ(from, std::list<std::string>(c.to.size(), m));
        EXPECT_EQ(synch, std::list<int>(c.to.size(), 1));
    }
    OrvRunState::SetWorkingDir(mDir);
    // Opened for its links only: the part is not classified, so the checker is not asked.
    ASSERT_NE(ORVNXObjectManager::GetInstance().GetC(m.c_str(), ORV_NXOBJECT_CLASSID_NXPART), nullptr);
    EXPECT_EQ(mWrapperLog.str().find("[!ORV_USE_TZR_CHECKER]"), std::string::npos) << mWrapperLog.str();
}

TEST_F(MMLinks, AnEquivalentConnectorIsNotAddedTwice)
{
    AsmNode* a = Part("a.prt");
    AsmNode* b = Part("b.prt");
    // Five calls with four different types between the same two nodes. Only the last repeats an
    // earlier type, so four connectors remain: the type is part of what makes two connectors
    // equivalent.
    OrvMMLTools::AddConnector(&g_MasterAsmStruct, a, b, ORV_NXPART_REF_TYPE_WAVE_PID, 1);
    OrvMMLTools::AddConnector(&g_MasterAsmStruct, a, b, ORV_NXPART_REF_TYPE_MML, 1);
    OrvMMLTools::AddConnector(&g_MasterAsmStruct, a, b, ORV_NXPART_REF_TYPE_WAVE_PD, 1);
    OrvMMLTools::AddConnector(&g_MasterAsmStruct, a, b, ORV_NXPART_REF_TYPE_LINKED_PART, 1);
    OrvMMLTools::AddConnector(&g_MasterAsmStruct, a, b, ORV_NXPART_REF_TYPE_LINKED_PART, 1);
    EXPECT_EQ(From(a, b).size(), 4u);
    // A connector needs both ends; a null target ends the run instead of being skipped.
    EXPECT_ABORT(OrvMMLTools::AddConnector(&g_MasterAsmStruct, a, nullptr, ORV_NXPART_REF_TYPE_MML, 1),
                 "Internal error in OrvMMLTools::AddConnector");
}
} // namespace
