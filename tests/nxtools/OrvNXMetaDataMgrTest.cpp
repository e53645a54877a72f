/*
 * Checks how part numbers, nomenclatures, revisions and instance names travel from the nodes and
 * links of the global assembly structure into NX parts and components. A test writes part files,
 * appends nodes for the same file names and lets OrvNXMetaDataMgr find the node and write what
 * differs. A second run over the same objects must therefore write nothing. Changes are seen
 * through the process-wide OrvQuorelStats, which is reset around each test and again before a
 * rerun is counted. Tests on components must call Assembly first, because it fills the component
 * and link lists they use.
 */
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "NXToolsTestSupport.h"
#include "asm/AsmLeafNXPart.h"
#include "asm/AsmLink.h"
#include "asm/AsmLeafV5.h"
#include "masterdata/OrvMDManager.h"
#include "qln/OrvQLNRunModes.h"
#include "nxtools/OrvNXMetaDataMgr.h"
#include "nxtools/OrvNXPDMTools.h"
#include "nxwrapper/ORVNXComponent.h"
#include "nxwrapper/ORVNXSession.h"
#include "run/OrvQuorelStats.h"
#include "tests/common/ScopedEnv.h"
#include "tests/support/ORVNXTestState.h"
#include "tests/support/OrvNXToolsTestState.h"
#include "tests/support/OrvRunTestState.h"

namespace
{

// Fixture that supplies nodes, a small assembly and counters for the recorded changes. Its node
// helper appends to the global structure, so the order of the calls is the order in which a search
// meets the nodes.
class OrvNXMetaDataMgrTest : public NXToolsTest
{
protected:
    void SetUp() override
    {
        NXToolsTest::SetUp();
        OrvRunTestState::ResetStats();
    }
    void TearDown() override
    {
        OrvRunTestState::ResetStats();
        NXToolsTest::TearDown();
    }
    AsmNode* Node(const std::string& name, const std::string& number, int component = 0)
    {
        // The cast gives both branches one common pointer type; without it the conditional
        // expression would mix two unrelated leaf classes and not compile.
        AsmNode* node = component != 0 ? static_cast<AsmNode*>(new AsmLeafV5(mDir + "/" + name, ""))
                                       : new AsmLeafNXPart(mDir + "/" + name);
        node->SetMetaDataEncoding(1);
        node->SetProductIdentifier(number);
        node->SetProductLabel("Label " + number);
        // Deliberately in the node's notation with a comma. The part receives it converted, as
        // B.01.
        node->SetProductRevision("B,1");
        if (component != 0)
        {
            // The component flag needs a mode that allows components. The mode goes back to 0 at
            // once, so that the rest of the test does not run in import mode.
            OrvQLNRunModes::SetQlnMode(ORV_QLN_MODE_IMPORT_PATCH); // components allowed
            node->SetIsComponent(1);
            OrvQLNRunModes::SetQlnMode(0);
        }
        g_MasterAsmStruct.AppendNode(node);
        return node;
    }
    // A product "asm.prt" with the children "c.prt" and "d.prt", their nodes
    // and links, each link recorded for its component as the export does.
    ORVNXPart* Assembly()
    {
        WritePart("c.prt");
        WritePart("d.prt");
        WritePart("asm.prt", {"c.prt", "d.prt"});
        // The father's node must exist before the loop, because each link is built from father and
        // child.
        AsmNode* father = Node("asm.prt", "ASM");
        ORVNXPart* part = OpenPart("asm.prt");
        ORVNXComponent* root = part != nullptr ? part->GetRootComponent() : nullptr;
        // Without a root component there is nothing to link, so callers have to check the result
        // for null before they use the two lists.
        if (root == nullptr)
            return nullptr;
        int count = 0;
        ORVNXComponentList* children = root->GetChildren(0, 0, count);
        for (int i = 0; children != nullptr && i < children->mCount; ++i)
        {
            AsmNode* child = Node(i == 0 ? "c.prt" : "d.prt", "P" + std::to_string(i));
            auto* link = new AsmLink(father, child, 1);
            ORVNXComponent* occurrence = children->mOccurrences[i];
            occurrence->SetMarker(HAS_MASTER_EQUIVALENCE);
            // The tags tie a link to its component in the loaded part. They are set here, before
            // any test asks the manager to work through the components of the assembly.
            link->SetLocalOccComponentTag(occurrence->GetTag());
            ORVNXComponent* instance = occurrence->GetOccurrenceAsInstance();
            if (instance != nullptr)
                link->SetLocalInstComponentTag(instance->GetTag());
            // The instance is preferred and the occurrence is the fallback. Both lists grow
            // together, so mComponents[i] belongs to mLinks[i].
            mComponents.push_back(instance != nullptr ? instance : occurrence);
            mLinks.push_back(link);
        }
        // The list is released only after the loop has read it. The component pointers stored
        // above remain in use.
        ORVNXComponent::TidyChildrenList(children);
        return part;
    }
    // Counts records, not components: two renamed components in one context part make one record.
    int InstChanged() const { return static_cast<int>(OrvQuorelStats::MatchStats(QUOR_STATS_ATTRINST_CHANGED).size()); }
    std::vector<ORVNXComponent*> mComponents;
    std::vector<AsmLink*> mLinks;

    int Changed() const { return static_cast<int>(OrvQuorelStats::MatchStats(QUOR_STATS_ATTR_CHANGED).size()); }
};

TEST_F(OrvNXMetaDataMgrTest, WritesTheNodesMetaData)
{
    // Appended before the real node, so a search that did not skip components would meet this one
    // first and write COMP.
    Node("d.prt", "COMP", 1); // a component never lends its metadata
    Node("d.prt", "4711");
    WritePart("d.prt", {}, true);
    ORVNXPart* part = OpenPart("d.prt");
    ASSERT_NE(part, nullptr);
    OrvNXMetaDataMgr::AddPartMetaData(part);
    EXPECT_EQ(part->GetPartNumber(), "4711");
    EXPECT_EQ(part->GetNomenclature(), "Label 4711");
    // The comma becomes a dot and the number is padded to two digits: "B,1" gives "B.01".
    EXPECT_EQ(part->GetRevision(), "B.01");
    // Three values were written, but the change is recorded once for the part.
    EXPECT_EQ(Changed(), 1);
    EXPECT_NE(FileLog().find("Start    to set part meta data on >d.prt<"), std::string::npos);
    EXPECT_NE(FileLog().find("Finished to set part meta data on >d.prt<"), std::string::npos);

    // Nothing differs the second time: not recorded again.
    OrvRunTestState::ResetStats();
    OrvNXMetaDataMgr::AddPartMetaData(part);
    EXPECT_EQ(Changed(), 0);

    // A part without node keeps its own values.
    WritePart("other.prt");
    ORVNXPart* other = OpenPart("other.prt");
    ASSERT_NE(other, nullptr);
    const std::string before = other->GetPartNumber();
    OrvNXMetaDataMgr::AddPartMetaData(other);
    EXPECT_EQ(other->GetPartNumber(), before);
    EXPECT_EQ(Changed(), 0);

    // A null part is a programming error that ends the run, unlike a part without a node, which is
    // quietly left alone.
    EXPECT_ABORT(OrvNXMetaDataMgr::AddPartMetaData(nullptr), "Internal error in OrvNXMetaDataMgr::AddPartMetaData");
}

TEST_F(OrvNXMetaDataMgrTest, TheNameIndexFindsWhatTheSearchFinds)
{
    Node("a.prt", "COMP", 1);
    // Expected for a.prt: the component before it is passed over, and of the two remaining nodes
    // with this name the earlier one wins.
    AsmNode* first = Node("a.prt", "1");
    Node("a.prt", "2");
    AsmNode* renamed = Node("b.prt", "3");
    renamed->SetExternalNameNew("c.prt", 0);
    AsmNode* own = Node("c.prt", "4"); // later than the node renamed to c.prt
    for (const char* name : {"a.prt", "b.prt", "c.prt", "none.prt"})
        WritePart(name);
    std::vector<AsmNode*> plain;
    // These lookups run before the index scope exists, so they record the results of the plain
    // search that the indexed ones must repeat.
    for (const char* name : {"a.prt", "c.prt", "b.prt", "none.prt"})
        plain.push_back(OrvNXMetaDataMgr::FindNodeForPart(OpenPart(name)));
    EXPECT_EQ(plain[0], first);
    // The renamed node comes earlier and will be called c.prt, but the node whose present name is
    // c.prt has precedence.
    EXPECT_EQ(plain[1], own);
    EXPECT_EQ(plain[2], renamed);
    // The index serves lookups for as long as this object lives, here to the end of the test. All
    // nodes are in place before it is created.
    const OrvNXMetaDataMgr::NodeIndexScope byName;
    int i = 0;
    for (const char* name : {"a.prt", "c.prt", "b.prt", "none.prt"})
        EXPECT_EQ(OrvNXMetaDataMgr::FindNodeForPart(OpenPart(name)), plain[i++]) << name;
}

TEST_F(OrvNXMetaDataMgrTest, APartTakesTheNodeOfTheFileItIsWhileRenamesAreAhead)
{
    // Metadata is written before the send-to renames: a file belongs to the
    // node of its old name even when it is another node's new name.
    struct Rename
    {
        const char* from;
        const char* to;
        const char* number;
    };
    // In the chain a.prt becomes b.prt and b.prt becomes c.prt. File b.prt must go to node B,
    // whose old name it is, and not to A, which will take that name. File c.prt is only a future
    // name and gets no node, whichever node comes first.
    struct Case
    {
        const char* what;
        std::vector<Rename> renames;                           // in node order
        std::vector<std::pair<const char*, const char*>> want; // file, part number ("" none)
    };
    const std::vector<Case> cases = {
        {"swap",
         {{"p1.prt", "p2.prt", "P-ONE"}, {"p2.prt", "p1.prt", "P-TWO"}},
         {{"p1.prt", "P-ONE"}, {"p2.prt", "P-TWO"}}},
        {"chain", {{"a.prt", "b.prt", "A"}, {"b.prt", "c.prt", "B"}}, {{"a.prt", "A"}, {"b.prt", "B"}, {"c.prt", ""}}},
        {"chain, last link first",
         {{"b.prt", "c.prt", "B"}, {"a.prt", "b.prt", "A"}},
         {{"a.prt", "A"}, {"b.prt", "B"}, {"c.prt", ""}}},
    };
    for (const char* name : {"p1.prt", "p2.prt", "a.prt", "b.prt", "c.prt"})
        WritePart(name);
    for (const Case& c : cases)
    {
        // The cases reuse file names, so nodes left from an earlier case would answer for the next
        // one. The part files themselves carry over.
        OrvAsmTestState::ResetStruct(g_MasterAsmStruct);
        for (const Rename& rename : c.renames)
            Node(rename.from, rename.number)->SetExternalNameNew(rename.to, 0);
        for (int indexed = 0; indexed < 2; ++indexed)
        {
            // The optional lets the second round use the index while the first does without. It is
            // destroyed at the end of its round, before the next case clears the structure.
            std::optional<OrvNXMetaDataMgr::NodeIndexScope> byName;
            if (indexed != 0)
                byName.emplace();
            for (const auto& [file, number] : c.want)
            {
                AsmNode* node = OrvNXMetaDataMgr::FindNodeForPart(OpenPart(file));
                // A missing node is turned into an empty string, which is how the table writes "no
                // node".
                EXPECT_EQ(node != nullptr ? node->GetProductIdentifier() : std::string(), number)
                    << c.what << ", " << file << (indexed != 0 ? ", indexed" : "");
            }
        }
    }
}

TEST_F(OrvNXMetaDataMgrTest, NodeValuesFollowTheSkipRulesAndTheRevisionIsConverted)
{
    // With skipping on, a label that was never set counts as missing and leaves the part's own
    // text in place. The other values of the same node are still written.
    struct Case
    {
        const char* skip;   // QuorelPLMXMLSkipMissingMetaData
        bool labelSet;      // the importer set the label
        const char* number; // PARTNUMBER afterwards
        const char* label;  // NOMENCLATURE afterwards
        const char* revision;
    };
    const Case cases[] = {
        {"No", true, "4711", "Bolt", "A.01"},
        {"Yes", true, "4711", "Bolt", "A.01"},
        // The unread label leaves the part's own nomenclature; the rest is written.
        {"Yes", false, "4711", "Old", "A.01"},
    };
    int i = 0;
    for (const Case& c : cases)
    {
        const std::string name = "n" + std::to_string(i++) + ".prt";
        SetOption("QuorelPLMXMLSkipMissingMetaData", c.skip);
        WritePart(name);
        ORVNXPart* part = OpenPart(name);
        ASSERT_NE(part, nullptr);
        // Gives the part a recognisable value, so that a skipped label can be told from one
        // overwritten with nothing.
        part->SetNomenclature("Old");
        // Built by hand because the fixture's helper sets a label on every node, and the last case
        // needs one without.
        auto* node = new AsmLeafNXPart(mDir + "/" + name);
        node->SetMetaDataEncoding(2);
        node->SetProductIdentifier("4711");
        if (c.labelSet)
            node->SetProductLabel("Bolt");
        node->SetProductRevision("A,1");
        g_MasterAsmStruct.AppendNode(node);

        OrvNXMetaDataMgr manager(part);
        EXPECT_GT(manager.SynchFromNode(node), 0) << name;
        EXPECT_EQ(part->GetPartNumber(), c.number) << name;
        EXPECT_EQ(part->GetNomenclature(), c.label) << name;
        EXPECT_EQ(part->GetRevision(), c.revision) << name;
        // The rerun must compare in the part's notation: the node still says "A,1" while the part
        // holds "A.01", and that is no difference.
        EXPECT_EQ(manager.SynchFromNode(node), 0) << name << ": a rerun writes nothing";
    }
}

TEST_F(OrvNXMetaDataMgrTest, WrongObjectsEndTheRun)
{
    ORVNXPart* part = Assembly();
    ASSERT_NE(part, nullptr);
    ASSERT_FALSE(mComponents.empty());
    EXPECT_ABORT(OrvNXMetaDataMgr(nullptr), "Internal error in OrvNXMetaDataMgr::OrvNXMetaDataMgr()");
    // The manager accepts a part or a component, but each synch call fits only one of them: nodes
    // go to parts and links go to components. Here and in the next check the pair is crossed.
    EXPECT_ABORT(OrvNXMetaDataMgr(mComponents[0]).SynchFromNode(mLinks[0]->GetFather()),
                 "Cannot synch AsmNode -> !ORVNXPart");
    EXPECT_ABORT(OrvNXMetaDataMgr(part).SynchFromLink(mLinks[0]), "Cannot synch AsmLink -> !ORVNXComponent");
    EXPECT_ABORT(OrvNXMetaDataMgr::AddCompMetaData(nullptr), "Internal error in OrvNXMetaDataMgr::AddCompMetaData");
}

TEST_F(OrvNXMetaDataMgrTest, OwnedComponentsGetTheirInstanceNamesOnce)
{
    ORVNXPart* part = Assembly();
    ASSERT_NE(part, nullptr);
    ASSERT_EQ(mComponents.size(), 2u);
    OrvNXMetaDataMgr::AddOwnedCompMetaData(part);
    for (size_t i = 0; i < mComponents.size(); ++i)
    {
        const std::string wanted(mLinks[i]->GetAssembledInstanceName(0, 0));
        // Guards the comparison that follows, since an empty expected name would match a component
        // that was never named.
        EXPECT_FALSE(wanted.empty());
        EXPECT_EQ(OrvNXPDMTools::GetCompInstanceName(mComponents[i]), wanted) << i;
    }
    EXPECT_EQ(InstChanged(), 1); // the context part, once
    EXPECT_EQ(Count("Finished to set meta data on all owned components of >asm.prt<"), 1);

    OrvRunTestState::ResetStats();
    // The names already equal those of the links, so the second pass finds nothing to write and
    // leaves no record.
    OrvNXMetaDataMgr::AddOwnedCompMetaData(part);
    EXPECT_EQ(InstChanged(), 0);
}

TEST_F(OrvNXMetaDataMgrTest, DontTouchKeepsTheInstanceNames)
{
    SetOption("QuorelAssembleInstanceName", "DontTouch");
    ORVNXPart* part = Assembly();
    ASSERT_NE(part, nullptr);
    ASSERT_FALSE(mComponents.empty());
    const std::string before = OrvNXPDMTools::GetCompInstanceName(mComponents[0]);
    // Called directly on one component. The option must give 0 and keep the name, although the
    // link could supply another.
    EXPECT_EQ(OrvNXMetaDataMgr(mComponents[0]).SynchFromLink(mLinks[0]), 0);
    EXPECT_EQ(OrvNXPDMTools::GetCompInstanceName(mComponents[0]), before);
}

// A mirrored component's instance name says which reference set to use,
// after the tag that the test switch adds.
TEST_F(OrvNXMetaDataMgrTest, MirroredComponentsAreMarkedWhenAsked)
{
    SetOption("QuorelMarkMirrorComps", "Yes");
    SetTestSwitch("AddComponentTags");
    ORVNXPart* part = Assembly();
    ASSERT_NE(part, nullptr);
    ASSERT_EQ(mComponents.size(), 2u);
    // Only the first component is marked, so the second shows that the mirror text is not added to
    // the others.
    mComponents[0]->SetMarker(IS_MIRROR);
    for (size_t i = 0; i < mComponents.size(); ++i)
    {
        OrvNXMetaDataMgr(mComponents[i]).SynchFromLink(mLinks[i]);
        // The suffixes have a fixed order. With tag 42 the mirrored component would be called by
        // its link's name followed by "  [42]  [USE REFSET MIRRORED]".
        const std::string tag = "  [" + std::to_string(mComponents[i]->GetTag()) + "]";
        EXPECT_EQ(OrvNXPDMTools::GetCompInstanceName(mComponents[i]),
                  std::string(mLinks[i]->GetAssembledInstanceName(0, 0)) + tag +
                      (i == 0 ? "  [USE REFSET MIRRORED]" : ""))
            << i;
    }
}

// The stand-in sets no stable ID: every component whose father is no drawing
// is asked, and each refusal is a severe warning naming the ID.
TEST_F(OrvNXMetaDataMgrTest, EveryStableIdThatCannotBeSetIsASevereWarning)
{
    ScopedEnv multiCad("UGII_ENABLE_NATIVE_MULTICAD", "1");
    ScopedEnv jtTemplate("UGII_JT_TEMPLATE_FILE", "jt.prt");
    // The session is reset after both variables are set and before the assembly is opened, so it
    // starts with them in its environment.
    ORVNXTestState::ResetSession();
    SetOption("QuorelSetStableIDs", "Yes");
    ORVNXPart* part = Assembly();
    ASSERT_NE(part, nullptr);
    ASSERT_EQ(mComponents.size(), 2u);
    OrvNXMetaDataMgr::AddOwnedCompMetaData(part);
    EXPECT_EQ(Count("@@ WARNING!: Failed to set the stable ID to >"), 2) << FileLog();
    // The total of two is not enough, because one component could have been reported twice. Each
    // link's own instance name, which serves as the ID, must appear in exactly one warning.
    for (AsmLink* link : mLinks)
        EXPECT_EQ(Count("Failed to set the stable ID to >" + std::string(link->GetAssembledInstanceName(0, 0)) + "<"),
                  1);
    ORVNXTestState::ResetSession();
}

} // namespace
