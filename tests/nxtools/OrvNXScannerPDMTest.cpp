// The structure scan of NX part files against stand-in assemblies: nodes,
// links, left-out components, broken links and the child file lists.

#include <gmock/gmock.h>
#include <filesystem>
#include <fstream>

#include "asm/AsmLeafNXPart.h"
#include "asm/OrvMetaAttribute.h"
#include "base/system/OrvFileTools.h"
#include "nxtools/OrvNXScannerPDM.h"
#include "nxwrapper/ORVNXLoadOptions.h"
#include "tests/nxtools/NXToolsTestSupport.h"
#include "tests/support/OrvNXToolsTestState.h"
#include "tests/support/OrvRunTestState.h"
#include "tests/support/OrvAsmTestState.h"

namespace
{
// Scans one top part file into the global structure and checks the nodes, the links and the log. A
// test describes components as Comp rows, Write turns them into a part file, Scan runs the
// scanner, and Node and Links read the result back. Further tests call the scanner's helpers for
// child lists, user properties, save versions and key attributes directly. The structure, the open
// parts and some scanner state outlive a scan, so a test that scans more than once clears what it
// needs in between.
struct Comp
{
    std::string file;
    std::string instanceName;
    // The offset along x; y and z are written as 0. Different values tell two placements of one
    // file apart.
    double x = 0.0;
    bool suppressed = false;
};

// Resets the scanner's shared state around each test, inside the set-up and tear-down of the base.
class OrvNXScannerPDMTest : public NXToolsTest
{
protected:
    void SetUp() override
    {
        NXToolsTest::SetUp();
        OrvNXToolsTestState::ResetScannerPDM();
    }
    void TearDown() override
    {
        OrvNXToolsTestState::ResetScannerPDM();
        NXToolsTest::TearDown();
    }

    // A part file (relative name, folders made) whose components carry their
    // instance names as TZR_INSTANCENAME.
    std::string Write(const std::string& name, const std::vector<Comp>& comps = {})
    {
        const std::string path = mDir + "/" + name;
        // Lets a name such as grp/sub.prt be written without making its folder first.
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        std::ofstream out(path);
        out << "NXSIM-PART 1\npart uid=|units=MM\n";
        // Components are numbered from 1 in the order given, and the attribute lines further down
        // refer to them by this number.
        int id = 1;
        for (const Comp& comp : comps)
            out << "comp " << id++ << "|" << comp.instanceName << "|" << comp.file << "|MODEL|"
                << (comp.suppressed ? 1 : 0) << "|1 0 0 0 1 0 0 0 1|" << comp.x << " 0 0\n";
        // The count starts again so that attribute line n belongs to component n; running on would
        // attach the names to components that do not exist.
        id = 1;
        for (const Comp& comp : comps)
            out << "cattr " << id++ << "|TZR_INSTANCENAME|String|0|-|" << comp.instanceName << "\n";
        return path;
    }

    // Nothing is returned: the outcome is in the global structure and in the log.
    void Scan(const std::string& name)
    {
        mScanner.CreateAsmStruct(mDir + "/" + name, 0, 0, g_MasterAsmStruct, nullptr, 1, 0, 0, 1, 1, 1);
    }
    // Gives null for a file that did not become a node, which several tests rely on.
    AsmNode* Node(const std::string& fileName) const { return g_MasterAsmStruct.FindNodeByExtName(fileName, 0, 1); }
    // A null node gives an empty list, so an empty result alone does not prove that the node
    // exists.
    static std::vector<AsmLink*> Links(AsmNode* node)
    {
        std::vector<AsmLink*> links;
        for (uint64_t i = 0; node != nullptr && i < node->GetNumChildren(); ++i)
            links.push_back(node->GetChildLink(i));
        return links;
    }

    OrvNXScannerPDM mScanner;
};
} // namespace

TEST_F(OrvNXScannerPDMTest, SharedSubAssemblyIsOneNodeLinkedTwiceAndExpandedOnce)
{
    Write("bolt.prt");
    Write("sub.prt", {{"bolt.prt", "BOLT_1", 5.0}});
    Write("top.prt", {{"sub.prt", "SUB_1", 10.0}, {"sub.prt", "SUB_2", 20.0}});
    Scan("top.prt");

    // There are three files and three nodes, although sub.prt is placed twice: the second
    // placement adds a link, not a node.
    ASSERT_EQ(g_MasterAsmStruct.GetNumNodes(), 3);
    AsmNode* top = Node("top.prt");
    AsmNode* sub = Node("sub.prt");
    AsmNode* bolt = Node("bolt.prt");
    ASSERT_TRUE(top != nullptr && sub != nullptr && bolt != nullptr);
    // The class follows from the content: a part with components becomes a product node, one
    // without becomes a leaf.
    EXPECT_EQ(top->HasClassId(ASMNODE_NXPROD), 1);
    EXPECT_EQ(sub->HasClassId(ASMNODE_NXPROD), 1);
    EXPECT_EQ(bolt->HasClassId(ASMNODE_LEAF_NXPART), 1);

    const std::vector<AsmLink*> topLinks = Links(top);
    ASSERT_EQ(topLinks.size(), 2u);
    // Rotation and scale are filled by the call but not compared; the x offset is enough to tell
    // the two links apart.
    double rotation[3][3];
    double first[3];
    double second[3];
    double scale = 0.0;
    topLinks[0]->GetTransformation(rotation, first, scale);
    topLinks[1]->GetTransformation(rotation, second, scale);
    EXPECT_EQ(topLinks[0]->GetChild(), sub);
    EXPECT_EQ(topLinks[1]->GetChild(), sub);
    EXPECT_DOUBLE_EQ(first[0], 10.0);
    EXPECT_DOUBLE_EQ(second[0], 20.0);
    EXPECT_EQ(topLinks[0]->GetInstanceName(), "SUB_1");
    EXPECT_EQ(topLinks[1]->GetInstanceName(), "SUB_2");
    // The value -1 stands for a link without a persistent id. Two placements of one file need
    // different ids, or they could not be told apart later.
    EXPECT_NE(topLinks[0]->GetInstPID(), -1);
    EXPECT_NE(topLinks[0]->GetInstPID(), topLinks[1]->GetInstPID());

    const std::vector<AsmLink*> subLinks = Links(sub);
    // Expanding sub.prt at each of its two placements would have left two links to the bolt here.
    ASSERT_EQ(subLinks.size(), 1u);
    EXPECT_EQ(subLinks[0]->GetChild(), bolt);
    EXPECT_EQ(subLinks[0]->GetInstanceName(), "BOLT_1");
    EXPECT_EQ(Count("Exiting  for >sub.prt< (already visited)"), 1);
    EXPECT_EQ(Count("Entering for >bolt.prt<"), 1);
}

// A run that loads components partially (the reverse run does) still reads
// the children of sub-assemblies, and so meets a cycle below the top file.
TEST_F(OrvNXScannerPDMTest, PartiallyLoadedSubAssembliesAreExpanded)
{
    ORVNXLoadOptions::SetComponentLoad(COMPONENT_LOAD_PARTIALLY);
    struct Restore
    {
        // Also runs when an ASSERT leaves the test early, so the global load option does not leak
        // into later tests.
        ~Restore() { ORVNXLoadOptions::SetComponentLoad(COMPONENT_LOAD_FULLY); }
    } restore;
    Write("bolt.prt");
    Write("sub.prt", {{"bolt.prt", "BOLT_1", 5.0}});
    Write("top.prt", {{"sub.prt", "SUB_1", 10.0}});
    Scan("top.prt");
    ASSERT_EQ(g_MasterAsmStruct.GetNumNodes(), 3);
    ASSERT_EQ(Links(Node("sub.prt")).size(), 1u);
    EXPECT_EQ(Links(Node("sub.prt"))[0]->GetChild(), Node("bolt.prt"));
    // Seen partially, the sub-assembly looked like a geometry part.
    EXPECT_EQ(Node("sub.prt")->HasClassId(ASMNODE_NXPROD), 1);
    EXPECT_EQ(Node("bolt.prt")->HasClassId(ASMNODE_LEAF_NXPART), 1);

    // A second scan follows in the same test. The nodes of the first and the scanner's shared
    // state have to go, or the counts and look-ups below would mix both assemblies.
    OrvAsmTestState::ResetStruct(g_MasterAsmStruct);
    OrvNXToolsTestState::ResetScannerPDM();
    OrvNXScannerPDM cyclic;
    Write("x.prt", {{"y.prt", "Y_1"}});
    Write("y.prt", {{"x.prt", "X_1"}});
    // The walk goes from x to y and meets x again, which is reported once and ends that branch.
    cyclic.CreateAsmStruct(mDir + "/x.prt", 0, 0, g_MasterAsmStruct, nullptr, 1, 0, 0, 1, 1, 1);
    EXPECT_EQ(Count("Cyclic reference to >" + mDir + "/x.prt< below >" + mDir + "/y.prt<"), 1);
    // y.prt was reached, but its way back to x.prt is not turned into a link, so the structure
    // stays free of cycles.
    EXPECT_TRUE(Links(Node("y.prt")).empty());
    EXPECT_EQ(OrvQuorel::GetErrorCode(), 300);
}

// A top file without components is a valid input and is not taken for an empty assembly.
TEST_F(OrvNXScannerPDMTest, GeometryPartAloneIsOneLeafWithoutLinks)
{
    Write("plate.prt");
    Scan("plate.prt");
    ASSERT_EQ(g_MasterAsmStruct.GetNumNodes(), 1);
    EXPECT_EQ(Node("plate.prt")->HasClassId(ASMNODE_LEAF_NXPART), 1);
    EXPECT_TRUE(Links(Node("plate.prt")).empty());
}

TEST_F(OrvNXScannerPDMTest, UnreadableTopFileIsASevereWarningAndNoNode)
{
    Scan("nothing.prt");
    // The scan returns normally after the message, so a caller cannot rely on an exception to
    // learn that nothing was read.
    EXPECT_EQ(g_MasterAsmStruct.GetNumNodes(), 0);
    EXPECT_EQ(Count("Cannot open file >" + mDir + "/nothing.prt<"), 1);
}

TEST_F(OrvNXScannerPDMTest, SuppressedChildIsLeftOutWithItsHint)
{
    Write("bolt.prt");
    // The second, unsuppressed placement keeps the bolt in the structure, so there are two nodes
    // either way and the link count shows what was left out.
    Write("top.prt", {{"bolt.prt", "BOLT_1", 0.0, true}, {"bolt.prt", "BOLT_2", 1.0}});
    Scan("top.prt");
    EXPECT_EQ(g_MasterAsmStruct.GetNumNodes(), 2);
    EXPECT_EQ(Links(Node("top.prt")).size(), 1u);
    EXPECT_EQ(Count("< of >top.prt < is suppressed"), 1);
    EXPECT_EQ(Count("consider to set -AddSuppressedLinks=Yes"), 1);
}

TEST_F(OrvNXScannerPDMTest, SuppressedChildIsScannedWhenAddSuppressedLinksIsOn)
{
    // The switch was read as a text "Yes" while a switch reads "1": it never held.
    Write("bolt.prt");
    Write("top.prt", {{"bolt.prt", "BOLT_1", 0.0, true}, {"bolt.prt", "BOLT_2", 1.0}});
    // Set before the scan. With it both placements are linked, and the hint that advises the
    // option no longer appears.
    SetOption("QuorelAddSuppressedLinks", "Yes");
    Scan("top.prt");
    EXPECT_EQ(Links(Node("top.prt")).size(), 2u);
    EXPECT_THAT(ConsoleLog(), testing::HasSubstr("< due to -QuorelAddSuppressedLinks=Yes"));
    EXPECT_EQ(Count("consider to set -AddSuppressedLinks=Yes"), 0);
}

TEST_F(OrvNXScannerPDMTest, MissingChildBecomesABrokenLeafWithTheDefaults)
{
    Write("top.prt", {{"gone.prt", "GONE_1"}});
    Scan("top.prt");
    ASSERT_EQ(g_MasterAsmStruct.GetNumNodes(), 2);
    AsmNode* gone = Node("gone.prt");
    ASSERT_NE(gone, nullptr);
    // The missing file cannot be read, so its kind is not known from its content; it is kept as a
    // leaf with a link to its father.
    EXPECT_EQ(gone->HasClassId(ASMNODE_LEAF_NXPART), 1);
    EXPECT_EQ(Links(Node("top.prt")).size(), 1u);
    EXPECT_EQ(Count("Cannot get prototype from child occurrence >gone.prt<, assume a broken link"), 1);
    EXPECT_EQ(Count("Exiting  for >gone.prt< (isBroken)"), 1);
    // The statistics list the missing children by the full path of the assembly that refers to
    // them.
    EXPECT_EQ(OrvQuorelStats::GetSublist(mDir + "/top.prt", QUOR_STATS_C_STRUCT_HAS_BROKEN),
              std::vector<std::string>{"gone.prt"});
}

TEST_F(OrvNXScannerPDMTest, BrokenLinksFollowTheScanOption)
{
    // With either value the broken child is dropped: top.prt is the one node left, and the log
    // advises the option that would keep it.
    for (const char* value : {"No", "UUIDBroken"})
    {
        // Each value needs an empty structure, cleared logs and a new scanner, since both the node
        // count and the message count are compared with 1.
        OrvAsmTestState::ResetStruct(g_MasterAsmStruct);
        ClearLogs();
        OrvNXScannerPDM scanner;
        Write("top.prt", {{"gone.prt", "GONE_1"}});
        // Set after the scanner was constructed, so the option has to be read when the scan runs.
        SetOption("QuorelScanBrokenLinks", value);
        scanner.CreateAsmStruct(mDir + "/top.prt", 0, 0, g_MasterAsmStruct, nullptr, 0, 0, 0, 0, 0, 1);
        EXPECT_EQ(g_MasterAsmStruct.GetNumNodes(), 1) << value;
        EXPECT_EQ(Count("consider to set -AddBrokenLinks=All"), 1) << value;
    }
    SetOption("QuorelScanBrokenLinks", "All");
    // Broken links are now wanted but not tolerated, so the message that was a log line with the
    // defaults ends the scan.
    SetOption("QuorelBrokenLinkToleration", "Abort");
    OrvNXScannerPDM scanner;
    OrvAsmTestState::ResetStruct(g_MasterAsmStruct);
    EXPECT_ABORT(scanner.CreateAsmStruct(mDir + "/top.prt", 0, 0, g_MasterAsmStruct, nullptr, 0, 0, 0, 0, 0, 1),
                 "Cannot get prototype from child occurrence >gone.prt<");
}

// A broken link is a file beside the part that holds it, not in the folder
// the run started from.
TEST_F(OrvNXScannerPDMTest, BrokenLinkOfASubFolderAssemblyLiesInThatFolder)
{
    // The child is named without a folder. Taken from the folder of sub.prt it is grp/gone.prt;
    // taken from the folder of top.prt it would be a file of the same name one level higher.
    Write("grp/sub.prt", {{"gone.prt", "GONE_1"}});
    Write("top.prt", {{"grp/sub.prt", "SUB_1"}});
    Scan("top.prt");
    AsmNode* gone = Node("gone.prt");
    ASSERT_NE(gone, nullptr);
    EXPECT_EQ(gone->GetUniqueExternalFullPath(), OrvSystemTools::GetUniquePath(mDir + "/grp/gone.prt", 0));
    EXPECT_EQ(Count("The non-existing file >gone.prt< will be part of the scanned structure"), 1);
}

TEST_F(OrvNXScannerPDMTest, ChildOutsideTheScannedTreeIsRejected)
{
    // A second folder that does not lie below the working folder. The file in it exists and can be
    // read, so its place is the reason for the rejection.
    TempDir other;
    const std::string outside = other.Path() + "/far.prt";
    std::ofstream(outside) << "NXSIM-PART 1\npart uid=|units=MM\n";
    Write("top.prt", {{outside, "FAR_1"}, {"near.prt", "NEAR_1"}});
    Write("near.prt");
    Scan("top.prt");
    // The rejected child does not end the scan: near.prt comes after it and is still taken, which
    // gives two nodes.
    EXPECT_EQ(g_MasterAsmStruct.GetNumNodes(), 2);
    EXPECT_EQ(Node("far.prt"), nullptr);
    EXPECT_EQ(Count("The (existing) node >far.prt< has a different (non-sub) path >"), 1);

    // A file that is not there is taken only where an existing one would be.
    const std::vector<std::pair<std::string, int>> cases = {
        {mDir + "/ghost.prt", 1},
        {mDir + "/grp/ghost.prt", 1},
        {other.Path() + "/ghost.prt", 0},
        {mDir + "/../ghost.prt", 0},
    };
    // AcceptFile judges against the folder of the scan made before, so the scan has to come first.
    // The last path begins with that folder but leads out of it through "..", so comparing the
    // beginning of the text would accept it wrongly.
    for (const auto& [path, accepted] : cases)
        EXPECT_EQ(mScanner.AcceptFile(path), accepted) << path;
}

// A part used by several components is looked up on disk once per scan; each
// component still gets its own verdict and message.
TEST_F(OrvNXScannerPDMTest, PartUsedTwiceIsJudgedForEachComponent)
{
    TempDir other;
    const std::string outside = other.Path() + "/far.prt";
    std::ofstream(outside) << "NXSIM-PART 1\npart uid=|units=MM\n";
    Write("deep/low.prt");
    Write("near.prt");
    // Three files, each placed twice and in mixed order, so that a verdict kept from the first
    // placement has to serve the second with others in between.
    Write("top.prt", {{outside, "FAR_1"},
                      {"deep/low.prt", "LOW_1"},
                      {"near.prt", "NEAR_1"},
                      {outside, "FAR_2"},
                      {"deep/low.prt", "LOW_2"},
                      {"near.prt", "NEAR_2"}});
    Scan("top.prt");
    EXPECT_EQ(g_MasterAsmStruct.GetNumNodes(), 3);
    EXPECT_EQ(Node("far.prt"), nullptr);
    // Of six components the two outside are rejected, which leaves four links to two parts.
    EXPECT_EQ(Links(Node("top.prt")).size(), 4u);
    // Remembering the look-up must not swallow the message: both rejected components are reported,
    // and so are both accepted ones from the sub-folder.
    EXPECT_EQ(Count("The (existing) node >far.prt< has a different (non-sub) path >"), 2);
    EXPECT_EQ(Count("The (existing) node >low.prt< is located in a subpath >"), 2);
}

TEST_F(OrvNXScannerPDMTest, PersistentIdsFollowTheirSwitches)
{
    Write("bolt.prt");
    Write("top.prt", {{"bolt.prt", "BOLT_1"}});
    // The switch must be set before the scan, because the id is given while the link is made.
    SetTestSwitch("DontAddPersistentIDs");
    Scan("top.prt");
    EXPECT_EQ(Links(Node("top.prt"))[0]->GetInstPID(), -1);
}

TEST_F(OrvNXScannerPDMTest, GetAllChildrenListsDepthFirstAndEachFileOnce)
{
    Write("c.prt");
    Write("d.prt");
    Write("b.prt", {{"c.prt", "C_1"}});
    Write("a.prt", {{"b.prt", "B_1"}, {"d.prt", "D_1"}});
    Write("twice.prt", {{"b.prt", "B_1"}, {"b.prt", "B_2"}, {"d.prt", "D_1"}});
    // With products at 0 an assembly is left out of the list but still entered: for a.prt, b.prt
    // is missing while its child c.prt is there. With directOnly at 1 the walk stops at the first
    // level, so c.prt is gone and just d.prt is left when products are left out too.
    const struct
    {
        const char* top;
        int directOnly;
        int products;
        std::vector<std::string> expected;
    } cases[] = {
        {"a.prt", 0, 1, {"b.prt", "c.prt", "d.prt"}},
        {"a.prt", 0, 0, {"c.prt", "d.prt"}},
        {"a.prt", 1, 1, {"b.prt", "d.prt"}},
        {"a.prt", 1, 0, {"d.prt"}},
        {"c.prt", 0, 1, {}},
        // The repeat is consecutive in the list and goes; b is expanded once.
        {"twice.prt", 0, 1, {"b.prt", "c.prt", "b.prt", "d.prt"}},
    };
    for (const auto& test : cases)
    {
        // A new list for each case. For twice.prt, B_1 gives b.prt and its child c.prt, B_2 gives
        // b.prt again without a second c.prt, and d.prt ends the list.
        std::vector<std::string> list;
        mScanner.GetAllChildren(mDir + "/" + test.top, test.directOnly, test.products, list);
        std::vector<std::string> names;
        for (const std::string& path : list)
            names.push_back(OrvFileTools::GetFileName(path));
        EXPECT_EQ(names, test.expected) << test.top << " " << test.directOnly << test.products;
    }
}

TEST_F(OrvNXScannerPDMTest, GetAllChildrenEndsACycleWithAnError)
{
    Write("x.prt", {{"y.prt", "Y_1"}});
    Write("y.prt", {{"x.prt", "X_1"}});
    std::vector<std::string> list;
    mScanner.GetAllChildren(mDir + "/x.prt", 0, 1, list);
    // x.prt leads to y.prt, and y.prt back to x.prt. The repeated file is still listed as a child,
    // but it is not entered again, so the list ends at two. The assertion also guards the access
    // to the second entry.
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(OrvFileTools::GetFileName(list[1]), "x.prt");
    EXPECT_EQ(Count("Cyclic reference to >"), 1);
}

// Link names come from the part files: only a plain file name beside the
// father may become a node.
TEST_F(OrvNXScannerPDMTest, LinkNamesLeadingElsewhereDoNotBecomeNodes)
{
    // The name with backslashes is refused. "../../y.prt" is reduced to y.prt and placed beside
    // top.prt. "my..part.prt" has two dots inside but no folder, so it passes unchanged; a plain
    // search for ".." would lose it.
    Write("top.prt", {{"..\\..\\x.prt", "X_1"}, {"../../y.prt", "Y_1"}, {"my..part.prt", "M_1"}});
    Scan("top.prt");
    // The father and the two accepted children.
    ASSERT_EQ(g_MasterAsmStruct.GetNumNodes(), 3);
    EXPECT_NE(Node("my..part.prt"), nullptr);
    AsmNode* y = Node("y.prt");
    ASSERT_NE(y, nullptr);
    EXPECT_EQ(y->GetUniqueExternalFullPath(), OrvSystemTools::GetUniquePath(mDir + "/y.prt", 0));
    EXPECT_EQ(Count("which is no plain file name"), 1);
}

// ---- user properties, last save version and Teamcenter keys

TEST_F(OrvNXScannerPDMTest, UserPropertiesOnlyForTheKindsWhoseOptionIsAStar)
{
    const std::string props = "attr PARTNUMBER|String|0|-|4711\nattr MATERIAL|String|0|Phys|steel\n"
                              "attr COUNT|Integer|0|-|3\n";
    std::ofstream(mDir + "/leaf.prt") << "NXSIM-PART 1\npart uid=|units=MM\n" << props;
    // The assembly carries the same properties as its leaf, so a difference between the two nodes
    // can come from the options alone.
    std::ofstream(mDir + "/asm.prt") << "NXSIM-PART 1\npart uid=|units=MM\n"
                                     << props << "comp 1|L_1|leaf.prt|MODEL|0|1 0 0 0 1 0 0 0 1|0 0 0\n";
    const struct
    {
        const char* partOption;
        bool leafGetsThem;
    } cases[] = {{"*", true}, {"MATERIAL", false}, {"", false}};
    // The wrapper reads categories only on request.
    SetTestSwitch("DoGetAttributeCategory");
    for (const auto& test : cases)
    {
        SCOPED_TRACE(test.partOption);
        OrvAsmTestState::ResetStruct(g_MasterAsmStruct);
        // The properties of an open object are read once, so without closing the parts the later
        // passes would find none whatever the option says.
        ORVNXObjectManager::Cleanup();
        OrvNXToolsTestState::ResetScannerPDM();
        SetOption("QuorelMetaDataAddtlPropsPart", test.partOption);
        OrvNXScannerPDM scanner;
        scanner.CreateAsmStruct(mDir + "/asm.prt", 0, 0, g_MasterAsmStruct, nullptr, 0, 0, 0, 0, 0, 1);
        AsmNode* leaf = Node("leaf.prt");
        ASSERT_NE(leaf, nullptr);
        const auto material = leaf->GetMetaAttribute("MATERIAL");
        // The star alone switches the properties on: naming one of them, as in the second case,
        // gives as little as an empty option.
        EXPECT_EQ(material != nullptr, test.leafGetsThem);
        if (material != nullptr)
        {
            EXPECT_EQ(material->GetStringValue(), "steel");
            EXPECT_EQ(material->GetCategory(), "Phys");
            EXPECT_EQ(leaf->GetMetaAttribute("COUNT")->GetValueType(), ORV_VALUE_TYPE_INT);
        }
        // Left out even when the star takes the other properties of the leaf.
        EXPECT_EQ(leaf->GetMetaAttribute("PARTNUMBER"), nullptr);
        // The option set here is the one for parts, so the assembly gets nothing in any of the
        // cases.
        EXPECT_EQ(Node("asm.prt")->GetMetaAttribute("MATERIAL"), nullptr);
    }
}

// Each NX type name becomes the meta attribute's value type; a value that
// does not fit its type is left out with the reason, the others stay.
TEST_F(OrvNXScannerPDMTest, UserPropertyTypesAndValuesThatDoNotFit)
{
    std::ofstream(mDir + "/leaf.prt") << "NXSIM-PART 1\npart uid=|units=MM\n"
                                         "attr WEIGHT|Real|0|-|12.5\nattr BAD|Real|0|-|nan\n"
                                         "attr COUNT|Integer|0|-|-3\nattr FLAG|Boolean|0|-|1\n"
                                         "attr LINK|Reference|0|-|x\n";
    ORVNXPart* part = OpenPart("leaf.prt");
    // Called on the opened part directly, without a structure or a node; the result is keyed by
    // property name.
    const OrvNXScannerPDM::UserProps props = OrvNXScannerPDM::ScanUserProps(part);
    const struct
    {
        const char* name;
        int type; // -1: not added
        const char* value;
    } cases[] = {
        {"WEIGHT", ORV_VALUE_TYPE_REAL, "12.5000000"}, {"BAD", -1, ""},
        {"COUNT", ORV_VALUE_TYPE_INT, "-3"},           {"FLAG", ORV_VALUE_TYPE_BOOLEAN, "1"},
        {"LINK", ORV_VALUE_TYPE_STRING, "x"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const auto found = props.find(c.name);
        // A mismatch ends the test here. When both sides agree that the property is absent, the
        // next check skips the access through an end iterator.
        ASSERT_EQ(found != props.end(), c.type != -1);
        if (found == props.end())
            continue;
        EXPECT_EQ(found->second->GetValueType(), c.type);
        // Values are compared as text: the real number 12.5 comes back with seven decimals, as
        // 12.5000000. The reference has no type of its own and is kept as a string, with a
        // warning.
        EXPECT_EQ(found->second->GetStringValue(), c.value);
    }
    EXPECT_EQ(Count("@@ WARNING!: Invalid double string value >nan< on meta attribute >BAD<"), 1) << FileLog();
    EXPECT_EQ(Count("@@ WARNING : Unsupported attr type >ref<"), 1);
}

TEST_F(OrvNXScannerPDMTest, UserPropertiesOfAnObjectAreReadOnce)
{
    std::ofstream(mDir + "/leaf.prt") << "NXSIM-PART 1\npart uid=|units=MM\nattr MATERIAL|String|0|-|steel\n";
    ORVNXPart* part = OpenPart("leaf.prt");
    EXPECT_EQ(OrvNXScannerPDM::ScanUserProps(part).size(), 1u);
    // The second call on the same object gives an empty map, not the same one again, so a caller
    // has to keep the first result.
    EXPECT_TRUE(OrvNXScannerPDM::ScanUserProps(part).empty());
}

TEST_F(OrvNXScannerPDMTest, LastSaveVersionShortOrFull)
{
    std::ofstream(mDir + "/leaf.prt") << "NXSIM-PART 1\npart uid=|units=MM\nhist NX 12.0.2.9|u|m|1|1700000000\n";
    ORVNXPart* part = OpenPart("leaf.prt");
    const struct
    {
        const char* mode;
        const char* version;
    } cases[] = {{"Short", "NX 12"}, {"Full", "NX 12.0.2.9"}, {"No", ""}};
    for (const auto& test : cases)
    {
        // A new node for each mode, so that a version stored by the mode before cannot pass for a
        // result of this one.
        AsmLeafNXPart node(mDir + "/leaf.prt");
        SetOption("QuorelScanLastSaveVersion", test.mode);
        OrvNXScannerPDM::ScanAdditionalProps(part, &node);
        EXPECT_EQ(node.GetGenAttr("LastSaveVersion"), test.version) << test.mode;
    }
}

TEST_F(OrvNXScannerPDMTest, TeamcenterKeysFromTheNodeSkipEmptyNames)
{
    // The node is built by hand and its file does not exist: the keys come from its attributes,
    // not from the disk.
    AsmLeafNXPart node(mDir + "/x.prt");
    node.AddMetaAttribute(std::make_shared<OrvMetaAttribute>("ITEM", "000123", 2, ORV_VALUE_TYPE_STRING, 2));
    node.AddMetaAttribute(std::make_shared<OrvMetaAttribute>("REV", "B", 2, ORV_VALUE_TYPE_STRING, 2));
    // The list splits at the semicolons into four entries. The empty one adds no key, MISSING
    // names an attribute the node does not have and is reported, and two keys remain.
    SetOption("QuorelTCKeys", "ITEM;;REV;MISSING");
    std::map<std::string, std::string> keys;
    OrvNXScannerPDM::GetTCKeysFromOpt(nullptr, &node, keys);
    EXPECT_EQ(keys, (std::map<std::string, std::string>{{"ITEM", "000123"}, {"REV", "B"}}));
    EXPECT_EQ(Count("Cannot use unset/empty attribute >MISSING< as a key for node identification"), 1);
    // Either a part or a node has to be given. The call above worked with the node alone; with
    // neither there is nothing to read from, and it aborts.
    EXPECT_ABORT(OrvNXScannerPDM::GetTCKeysFromOpt(nullptr, nullptr, keys), "Missing input");
}

TEST_F(OrvNXScannerPDMTest, UnloadableExistingChildIsRetriedOnceUnlessSwitchedOff)
{
    // The file exists but lacks the header of a part file, so opening it fails for its content and
    // not for its absence.
    std::ofstream(mDir + "/bad.prt") << "not a part\n";
    Write("top.prt", {{"bad.prt", "BAD_1"}});
    for (const bool retry : {true, false})
    {
        SCOPED_TRACE(retry);
        OrvAsmTestState::ResetStruct(g_MasterAsmStruct);
        ORVNXObjectManager::Cleanup();
        ClearLogs();
        // The first value leaves the retry on, the second switches it off.
        SetTestSwitch(retry ? ">void<" : "Jira6974");
        // The statistics add up over scans, and the count below expects the single entry of this
        // pass.
        OrvRunTestState::ResetStats();
        OrvNXScannerPDM scanner;
        scanner.CreateAsmStruct(mDir + "/top.prt", 0, 0, g_MasterAsmStruct, nullptr, 0, 0, 0, 0, 0, 1);
        EXPECT_EQ(Count("Try to explicitly open the exisiting file >bad.prt<"), retry ? 1 : 0);
        // The retry fails as well, so both passes end with the same diagnosis, given once.
        EXPECT_EQ(Count("< pointing to the existing file >bad.prt<, assume a file corruption or an empty refset "
                        "conflict"),
                  1);
        EXPECT_EQ(OrvQuorelStats::MatchStats(QUOR_STATS_C_STRUCT_HAS_BROKEN_UUID).size(), 1u);
        // An unreadable child keeps its place in the structure, with or without the retry.
        EXPECT_NE(Node("bad.prt"), nullptr);
    }
}
