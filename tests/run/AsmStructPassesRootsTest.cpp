// The artificial roots above the roots of the master structure, and the
// artificial top nodes.

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "asm/AsmLeafNXPart.h"
#include "asm/AsmNodeNXProd.h"
#include "run/AsmStructPasses.h"
#include "run/OrvRunState.h"
#include "tests/asm/AsmTestSupport.h"
#include "tests/common/RunStateHooks.h"
#include "tests/support/OrvRunTestState.h"

namespace
{

// Checks how several roots of the master structure are brought under one artificial top node, and
// how such top nodes are named. The fixture runs on the process-wide g_MasterAsmStruct and
// s_ArtificialRoot, so run state, sub-assembly manager and structure passes are reset both before
// and after a test. One test takes CreateArtificialRoot through several root counts and bundle
// sizes, then undoes it with DeleteArtificialRoot. The others call CreateArtificialTopNode
// directly, where a name depends on the nodes and files that already exist.
class AsmStructPassesRootsTest : public AsmRootsTest
{
protected:
    void SetUp() override
    {
        AsmRootsTest::SetUp();
        ResetRun();
        TestRunState::SetCustMode(1);
    }
    // The customer mode is process-wide too, so it goes back to 0 for the tests that follow.
    void TearDown() override
    {
        ResetRun();
        TestRunState::SetCustMode(0);
        AsmRootsTest::TearDown();
    }
    static void ResetRun()
    {
        OrvRunTestState::ResetRunState();
        OrvRunTestState::ResetSubAssManager();
        OrvRunTestState::ResetStructPasses();
    }
};

TEST_F(AsmStructPassesRootsTest, ArtificialRootAboveOneThreeAndSevenRoots)
{
    struct Case
    {
        int roots;
        int bundle;
        // With 7 roots and a bundle size of 3 the groups are R0 to R2, R3 to R5 and R6, hence
        // three bundle roots below the top. With 2 roots and the same size no bundle is made and
        // both hang directly below the top.
        std::vector<std::string> top; // children of the top node, empty: no artificial root
    } cases[] = {
        {1, 1, {}},           {3, 1, {"R0", "R1", "R2"}}, {7, 3, {"ARR00000000_0", "ARR00000000_1", "ARR00000000_2"}},
        {3, 3, {}}, // one bundle root is the single root
        {2, 3, {"R0", "R1"}},
    };
    for (const Case& c : cases)
    {
        // The framework has already run SetUp once; running it again gives each case a fresh
        // structure, also after a case that left through continue with its nodes still in place.
        SetUp();
        SetOption("QuorelPerRootBundle", std::to_string(c.bundle));
        std::vector<AsmNode*> roots;
        for (int i = 0; i < c.roots; ++i)
            roots.push_back(Product("R" + std::to_string(i)));
        // A part below the first and the last root has fathers, so it must not count as a root
        // itself. With a single root both links come from the same father.
        AsmNode* shared = Part("shared");
        new AsmLink(roots.front(), shared, 1);
        new AsmLink(roots.back(), shared, 1);

        AsmStructPasses::CreateArtificialRoot(g_MasterAsmStruct);
        ASSERT_EQ(g_MasterAsmStruct.GetNumRootNodes(), 1) << c.roots;
        AsmNode* top = g_MasterAsmStruct.GetRootNode();
        if (c.top.empty())
        {
            EXPECT_EQ(s_ArtificialRoot, nullptr) << c.roots;
            continue;
        }
        ASSERT_EQ(top, s_ArtificialRoot);
        EXPECT_EQ(top->GetProductIdentifier(), "ARR00000000");
        EXPECT_EQ(top->GetExternalName(), "ARR00000000.prt");
        EXPECT_EQ(top->GetId(), "Artificial_top_node-ID");
        ASSERT_EQ(ChildNames(top), c.top) << c.roots;
        for (uint64_t i = 0; i < top->GetNumChildren(); ++i)
        {
            AsmLink* link = top->GetChildLink(i);
            EXPECT_EQ(link->GetRelCount(), 1);
            EXPECT_EQ(link->GetInstanceName(), i == 0 ? "ARR00000000" : "Dummy link");
        }
        std::vector<AsmNode*> real;
        // The real roots are the direct children of the artificial root, so in the bundled case
        // they are the three bundle roots and not R0 to R6.
        EXPECT_EQ(Names(g_MasterAsmStruct.GetRealRootNodes(real)), c.top);
        if (c.roots == 7)
        {
            // Bundles take the roots in node order; bundle roots are real files.
            EXPECT_EQ(ChildNames(top->GetChildLink(2)->GetChild()), std::vector<std::string>{"R6"});
            EXPECT_EQ(top->GetChildLink(0)->GetChild()->IsOrigRoot(), 1);
            EXPECT_EQ(top->GetChildLink(0)->GetChild()->IsArtificial(), 0);
        }
        else
        {
            for (AsmNode* root : roots)
                EXPECT_EQ(root->IsOrigRoot(), 1);
        }
        // A root that appears later goes below the same artificial root.
        AsmNode* late = Product("late");
        AsmStructPasses::CreateArtificialRoot(g_MasterAsmStruct);
        EXPECT_EQ(late->GetFatherLink(0)->GetFather(), top);

        g_MasterAsmStruct.DeleteArtificialRoot();
        EXPECT_EQ(s_ArtificialRoot, nullptr);
        // Deleting the artificial root turns its children into roots again, and the late product
        // adds one: 3 + 1 = 4 for seven roots in bundles of three.
        EXPECT_EQ(g_MasterAsmStruct.GetNumRootNodes(), static_cast<int>(c.top.size()) + 1);
    }
}

TEST_F(AsmStructPassesRootsTest, NoRootAbortsWith260AndTopNodeNamesAreCounted)
{
    // A and B are each other's father, so neither of them is a root although the structure has
    // nodes.
    AsmNode* a = Product("A");
    AsmNode* b = Product("B");
    new AsmLink(a, b, 1);
    new AsmLink(b, a, 1);
    EXPECT_ABORT(AsmStructPasses::CreateArtificialRoot(g_MasterAsmStruct),
                 "Internal assembly struct does not have a root node");
    EXPECT_EQ(OrvQuorel::GetErrorCode(), 260);

    // A second top node while one named ARR00000000.prt exists: a counted
    // suffix, the same in every run, and its file is left for deletion.
    TestRunState::SetWorkingDir("/w");
    AsmNode* c = Product("C");
    // The second argument selects the ARR (0) or UUID (1) name, and an index other than -1 becomes
    // the suffix, as the 2 in the third call does.
    AsmNode* first = AsmStructPasses::CreateArtificialTopNode(c, 0, -1);
    AsmNode* second = AsmStructPasses::CreateArtificialTopNode(first, 1, -1);
    AsmNode* indexed = AsmStructPasses::CreateArtificialTopNode(second, 0, 2);
    EXPECT_EQ(second->GetProductIdentifier(), "UUID0000000_1");
    EXPECT_EQ(second->GetExternalName(), "UUID0000000_1.prt");
    EXPECT_EQ(indexed->GetProductLabel(), "dummy top node_2");
    EXPECT_EQ(indexed->GetProductRevision(), "ARR00000000_2 - NO revision");
    const std::map<std::string, std::string> candidates = OrvRunState::GetDeleteCandidates();
    // Three top nodes were made, but only the one with a counted suffix is registered for
    // deletion.
    ASSERT_EQ(candidates.size(), 1u) << Log();
    EXPECT_NE(candidates.begin()->first.find("UUID0000000_1.prt"), std::string::npos);
    EXPECT_EQ(candidates.begin()->second, "DELETE_EVENTUALLY");
    TestRunState::SetWorkingDir(std::string());
}

// The counted name of a second top node is made for the run and deleted at
// its end: it passes over a bundle root's name and a file of the folder.
TEST_F(AsmStructPassesRootsTest, CountedTopNodeNamesPassNamesANodeOrAFileHolds)
{
    std::string dir = std::filesystem::temp_directory_path().string() + "/orvroots_XXXXXX";
    // mkdtemp replaces the XXXXXX in place, so from here on dir holds the real folder name.
    ASSERT_NE(::mkdtemp(dir.data()), nullptr);
    std::ofstream(dir + "/ARR00000000_2.prt") << "a part of the user's\n";
    TestRunState::SetWorkingDir(dir);
    // The plain name and suffix 1 are held by nodes and suffix 2 by the file, so the first free
    // suffix is 3; the next top node then finds 3 taken and gets 4.
    Product("ARR00000000");
    Product("ARR00000000_1");
    AsmNode* top = AsmStructPasses::CreateArtificialTopNode(Product("C"), 0, -1);
    AsmNode* next = AsmStructPasses::CreateArtificialTopNode(top, 0, -1);
    EXPECT_EQ(top->GetExternalName(), "ARR00000000_3.prt");
    EXPECT_EQ(top->GetId(), "Artificial_top_node-ID_3");
    EXPECT_EQ(next->GetProductIdentifier(), "ARR00000000_4");
    const std::map<std::string, std::string> candidates = OrvRunState::GetDeleteCandidates();
    // The user's file must stay out of the candidates, since they are deleted when the run ends.
    EXPECT_EQ(candidates.count(dir + "/ARR00000000_2.prt"), 0u);
    EXPECT_EQ(candidates.count(dir + "/ARR00000000_3.prt"), 1u);
    TestRunState::SetWorkingDir(std::string());
    std::filesystem::remove_all(dir);
}

} // namespace
