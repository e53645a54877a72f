// The structure passes that need the run's services: the component scan,
// the parallel tree, suppressed nodes, node preparation, standalone models,
// the post-processing and the save-as preparation.

#include <sys/stat.h>

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "asm/AsmLeafNXPart.h"
#include "asm/AsmLeafV4.h"
#include "asm/AsmLeafV5.h"
#include "asm/AsmNodeNXProd.h"
#include "asm/AsmNodeProdV5.h"
#include "base/system/OrvFileTools.h"
#include "qln/OrvQLNRunModes.h"
#include "run/AsmStructPasses.h"
#include "run/OrvQuorelStats.h"
#include "run/OrvRunState.h"
#include "tests/asm/AsmTestSupport.h"
#include "tests/common/RunStateHooks.h"
#include "tests/common/TempDir.h"
#include "tests/support/OrvAsmTestState.h"
#include "tests/support/OrvRunTestState.h"

namespace
{

// The passes call the run's registries and statistics directly: each test
// starts with them empty.
class AsmStructPassesRunTest : public AsmFilesTest
{
protected:
    void SetUp() override
    {
        AsmFilesTest::SetUp();
        ResetRun();
    }
    void TearDown() override
    {
        ResetRun();
        AsmFilesTest::TearDown();
    }
    static void ResetRun()
    {
        OrvRunTestState::ResetRunState();
        OrvRunTestState::ResetStats();
        OrvRunTestState::ResetSubAssManager();
        OrvRunTestState::ResetStructPasses();
    }
    static std::vector<std::string> DeleteCandidates()
    {
        std::vector<std::string> paths;
        for (const auto& [path, marker] : OrvRunState::GetDeleteCandidates())
            paths.push_back(path);
        return paths;
    }
};

TEST_F(AsmStructPassesRunTest, ComponentScanDecidesAndPropagatesNames)
{
    AsmNode* root = Add("R.CATProduct", 10);
    AsmNode* missing = Add("A.CATProduct");
    AsmNode* present = Add("B.CATProduct", 10);
    AsmNode* deeper = Add("D.CATProduct");
    AsmNode* part = Add<AsmLeafV5>("x.CATPart", 10);
    part->SetIsComponent(1); // documents are never components
    Link(root, missing);
    Link(root, present);
    Link(missing, deeper);
    Link(deeper, part);

    AsmStructPasses::ScanForQuorelComponents(g_MasterAsmStruct);

    EXPECT_EQ(present->IsComponent(), 0);
    EXPECT_EQ(part->IsComponent(), 0);
    EXPECT_EQ(root->IsComponent(), 0);
    // Depth 1 below the product, 2 below the component; both in R's file.
    EXPECT_EQ(missing->IsComponent(), 1);
    EXPECT_EQ(deeper->IsComponent(), 2);
    for (AsmNode* component : {missing, deeper})
    {
        EXPECT_EQ(component->GetExternalName(), "R.CATProduct");
        EXPECT_EQ(component->GetExternalPath(), root->GetExternalPath());
        EXPECT_EQ(component->GetFilename(), root->GetFilename());
    }
    EXPECT_TRUE(Logged("@@ WARNING : Did not find >" + mDir.Path() +
                       "/A.CATProduct<\n@@           Create a component for SNR >A<"))
        << Log();
    EXPECT_TRUE(Logged("Did not find >" + mDir.Path() + "/D.CATProduct<"));
    // Statistics after the decisions: the components now name R's existing file.
    EXPECT_EQ(OrvQuorelStats::MatchStats(QUOR_STATS_FILEEXISTS),
              (OrvQuorelStats::NameList{"B.CATProduct", "R.CATProduct", "x.CATPart"}));
    EXPECT_TRUE(OrvQuorelStats::MatchStats(QUOR_STATS_FILEEXISTS_NOT).empty());
}

TEST_F(AsmStructPassesRunTest, ComponentScanInSubProcessesAndForAComponentRoot)
{
    SetOption("QuorelSubProcLevel", "1");
    AsmNode* root = Add("R.CATProduct");
    Link(root, Add("A.CATProduct"));
    AsmStructPasses::ScanForQuorelComponents(g_MasterAsmStruct);
    EXPECT_TRUE(Logged("@@ INFO    : Did not find >")) << Log();
    EXPECT_FALSE(Logged("@@ WARNING : Did not find >"));
    // The root was made a component and back a product, marked for a new file.
    EXPECT_EQ(root->IsComponent(), 0);
    std::string reason;
    EXPECT_NE(root->GetMarker("ORV_NON_EXISTING_ROOT_PRODUCT_IN_MS", reason), 0);
    EXPECT_EQ(reason, "Make the component a non-component -> create CATProduct");
    EXPECT_TRUE(Logged("Top assembly node is a component node in the master structure!")) << Log();

    // Other customer modes leave missing products alone; the reverse direction skips the scan.
    OrvAsmTestState::ResetStruct(g_MasterAsmStruct);
    TestRunState::SetCustMode(7);
    AsmNode* other = Add("A.CATProduct");
    Link(Add("R.CATProduct", 1), other);
    AsmStructPasses::ScanForQuorelComponents(g_MasterAsmStruct);
    EXPECT_EQ(other->IsComponent(), 0);
}

TEST_F(AsmStructPassesRunTest, MissingProductsThatStayProducts)
{
    auto entity = std::make_unique<OrvQLNEntity>("Internal_entity_type_asmnode", ORV_QLN_SOURCE_INTERNAL);
    entity->SetAttrVal("J0largecomment", "TO BE CREATED; INVALID DUMMY.", ORV_QLN_ATTR_ENCODING_UTF8);
    AsmNode* root = Add("R.CATProduct", 1);
    AsmNode* dummy = Add("D.CATProduct");
    AsmNode* renamed = Add("old.CATProduct", 1);
    AsmNode* never = Add("N.CATProduct");
    dummy->SetQlnFileEntity(entity.get(), 1);
    renamed->SetExternalNameNew("new.CATProduct", 0); // its new file is missing
    for (AsmNode* child : {dummy, renamed, never})
        Link(root, child);

    SetTestSwitch("NeverUseComponents");
    AsmStructPasses::ScanForQuorelComponents(g_MasterAsmStruct);
    EXPECT_EQ(dummy->IsComponent(), 0);
    EXPECT_EQ(renamed->IsComponent(), 0); // the current file exists
    EXPECT_EQ(never->IsComponent(), 0);
    // Only the product that never was gets a dummy product file.
    EXPECT_EQ(never->IsNewFile(), 1);
    EXPECT_EQ(dummy->IsNewFile() + renamed->IsNewFile() + root->IsNewFile(), 0);

    // With switched names the new file decides.
    SetTestSwitch("");
    SetOption("QuorelSwitchExtNames", "Yes");
    AsmStructPasses::ScanForQuorelComponents(g_MasterAsmStruct);
    EXPECT_EQ(renamed->IsComponent(), 1);
    EXPECT_EQ(dummy->IsComponent(), 0);
    dummy->SetQlnFileEntity(nullptr, 1);
}

TEST_F(AsmStructPassesRunTest, ParallelTreeOfGoodUuidTwins)
{
    AsmNode* father = Add("F.CATProduct", 1);
    AsmNode* product = Add("P.CATProduct", 1);
    AsmNode* part = Add<AsmLeafV5>("x.CATPart", 1);
    AsmNode* plain = Add("Q.CATProduct", 1);
    mDir.Write("GOOD_UUID_P.CATProduct", "twin");
    Link(father, product)->SetInstanceName("i1");
    Link(father, product)->SetInstanceName("i2");
    Link(father, plain);
    Link(product, part);

    AsmStructPasses::CreateParallelTree(g_MasterAsmStruct);

    AsmNode* twin = nullptr;
    for (int i = 0; i < g_MasterAsmStruct.GetNumNodes(); ++i)
        if (g_MasterAsmStruct.GetNode(i)->GetExternalName() == "GOOD_UUID_P.CATProduct")
            twin = g_MasterAsmStruct.GetNode(i);
    ASSERT_NE(twin, nullptr);
    EXPECT_EQ(twin->GetProductIdentifier(), "GOOD_UUID_P");
    ASSERT_EQ(twin->GetNumFathers(), 2u);
    EXPECT_EQ(twin->GetFatherLink(0)->GetInstanceName(), "GOOD_UUID_i1");
    EXPECT_EQ(twin->GetFatherLink(1)->GetInstanceName(), "GOOD_UUID_i2");
    EXPECT_EQ(father->GetNumChildren(), 5u);
    ASSERT_EQ(twin->GetNumChildren(), 1u);
    EXPECT_EQ(twin->GetChildLink(0)->GetChild(), part);
    EXPECT_EQ(part->GetNumFathers(), 2u);
    // Q has no twin file; the top is an artificial UUID node.
    EXPECT_EQ(g_MasterAsmStruct.GetNumNodes(), 6);
    ASSERT_NE(s_ArtificialRoot, nullptr);
    EXPECT_NE(s_ArtificialRoot->GetExternalName().find("UUID0000000"), std::string::npos)
        << s_ArtificialRoot->GetExternalName();
}

TEST_F(AsmStructPassesRunTest, SuppressedNodesAndNodePreparation)
{
    AsmNode* father = Add<AsmNodeNXProd>("F.prt", 1);
    AsmNode* missing = Add<AsmNodeNXProd>("M.prt");
    AsmNode* part = Add<AsmLeafNXPart>("p.prt");
    Link(father, part);
    Link(father, missing);
    Link(missing, part);
    part->SetSuppressed(1);
    EXPECT_EQ(AsmStructPasses::HandleSuppressedNodes(g_MasterAsmStruct, father), 0);
    EXPECT_TRUE(Logged("File is suppressed, but it will not be removed from the master structure : p.prt"));
    EXPECT_TRUE(Logged(">F.prt< has at least one suppressed child"));
    EXPECT_TRUE(Logged(">M.prt< does not exist, retrieve a product template"));
    EXPECT_EQ(missing->IsNewFile(), 1);
    EXPECT_EQ(father->IsNewFile(), 0);

    // Node preparation: names from the product identifier, unsupported
    // children removed, a childless NX product child merged into its father.
    TearDown();
    SetUp();
    AsmNode* snr = Add<AsmNodeNXProd>("S.prt");
    AsmNode* unnamed = Add<AsmLeafNXPart>("x.prt");
    unnamed->SetExternalName("/NULL", 0);
    unnamed->SetProductIdentifier("A1");
    AsmNode* catia = Add<AsmLeafNXPart>("a.CATPart");
    AsmNode* ktv = Add<AsmNodeNXProd>("K.prt");
    ktv->SetKTV(1);
    Link(snr, unnamed);
    Link(snr, catia);
    Link(snr, ktv);
    AsmStructPasses::ScanForQuorelNodes(g_MasterAsmStruct, 1);
    EXPECT_EQ(unnamed->GetExternalName(), "A1.prt");
    EXPECT_EQ(unnamed->GetExternalNameNew(), "A1.prt");
    EXPECT_EQ(g_MasterAsmStruct.FindNodeById("a.CATPart"), nullptr);
    EXPECT_EQ(g_MasterAsmStruct.FindNodeById("K.prt"), nullptr);
    EXPECT_EQ(snr->GetExternalName(), "K.prt");
    EXPECT_EQ(snr->GetNumChildren(), 1u);
}

TEST_F(AsmStructPassesRunTest, StandaloneModelsIsolatedFilesAndShrinking)
{
    TestRunState::SetWorkingDir(mDir.Path());
    AsmNode* a = Add<AsmLeafV4>("a.model", 1);
    AsmNode* held = Add<AsmLeafV4>("held.model");
    AsmNode* c = Add<AsmLeafV4>("c.cgr", 2);
    Link(Add("P.CATProduct", 3), held);
    AsmStructPasses::HandleStandaloneModels(&g_MasterAsmStruct);
    ASSERT_EQ(g_MasterAsmStruct.GetNumNodes(), 6);
    EXPECT_EQ(a->GetFatherLink(0)->GetFather()->GetExternalName(), "1___TMP____FATHER.CATProduct");
    EXPECT_EQ(c->GetFatherLink(0)->GetFather()->GetExternalName(), "2___TMP____FATHER.CATProduct");
    EXPECT_EQ(held->GetNumFathers(), 1u);
    EXPECT_EQ(DeleteCandidates().size(), 2u);

    // Files into the isolated folder; then nodes without a file leave.
    g_MasterAsmStruct.CopyToIsolatedFilesDir();
    EXPECT_EQ(TempDir::ReadFile(mDir / "IsolatedFiles/c.cgr"), "xx");
    g_MasterAsmStruct.ShrinkToExistingFiles();
    std::vector<std::string> left;
    for (int i = 0; i < g_MasterAsmStruct.GetNumNodes(); ++i)
        left.push_back(g_MasterAsmStruct.GetNode(i)->GetExternalName());
    EXPECT_EQ(left, (std::vector<std::string>{"a.model", "c.cgr", "P.CATProduct"}));
    EXPECT_EQ(a->GetNumFathers(), 0u); // its father went, it stays
    TestRunState::SetWorkingDir(std::string());
}

TEST_F(AsmStructPassesRunTest, PostProcessStopsOnACycle)
{
    AsmNode* x = Add("x.prt");
    AsmNode* y = Add("y.prt");
    Link(x, y);
    Link(y, x);
    // Post-processing, which every import runs, stops on the cycle with its code.
    EXPECT_ABORT(AsmStructPasses::PostProcess(g_MasterAsmStruct), "Cyclic assembly structure");
    EXPECT_EQ(OrvQuorel::GetErrorCode(), 300);
    EXPECT_TRUE(FileLog().find("fatal error: cyclic assembly") != std::string::npos);
}

TEST_F(AsmStructPassesRunTest, SaveAsMovesModelsAndNeverOverwrites)
{
    // Components exchanging names are no conflict; an NX part's old file goes at the end.
    AsmNode* c1 = Add("c1.prt");
    AsmNode* c2 = Add("c2.prt");
    c1->SetIsComponent(1);
    c2->SetIsComponent(1);
    c1->SetExternalNameNew("c2.prt", 0);
    c2->SetExternalNameNew("c1.prt", 0);
    AsmNode* part = Add<AsmLeafNXPart>("p.prt", 3);
    part->SetExternalNameNew("p_new.prt", 0);
    AsmNode* model = Add<AsmLeafV4>("m.model", 4);
    model->SetExternalNameNew("m_new.model", 0);
    AsmStructPasses::PrepareForSaveAs(g_MasterAsmStruct);
    EXPECT_EQ(DeleteCandidates(), std::vector<std::string>{mDir / "p.prt"});
    EXPECT_EQ(model->GetExternalName(), "m_new.model");
    EXPECT_TRUE(TempDir::Exists(mDir / "m_new.model"));
    EXPECT_FALSE(TempDir::Exists(mDir / "m.model"));

    // A model whose new name is an unrelated existing file is not moved over it.
    OrvAsmTestState::ResetStruct(g_MasterAsmStruct);
    OrvAsmTestState::ResetStructUtils();
    // Every move is looked at first: the model before it does not move either.
    Add<AsmLeafV4>("f.model", 2)->SetExternalNameNew("free.model", 0);
    AsmNode* second = Add<AsmLeafV4>("s.model", 5);
    mDir.Write("taken.model", "keep me");
    second->SetExternalNameNew("taken.model", 0);
    EXPECT_ABORT(AsmStructPasses::PrepareForSaveAs(g_MasterAsmStruct), "would overwrite the existing file");
    EXPECT_EQ(TempDir::ReadFile(mDir / "taken.model"), "keep me");
    EXPECT_TRUE(TempDir::Exists(mDir / "s.model"));
    EXPECT_TRUE(TempDir::Exists(mDir / "f.model"));
    EXPECT_FALSE(TempDir::Exists(mDir / "free.model"));
}

// Drawings renamed on demand go in the way renamed parts do: a new name that
// is a file the renames leave alone ends the run before any of them moves.
TEST_F(AsmStructPassesRunTest, EnforcedDrawingRenamesNeverReplaceAnotherFile)
{
    TestRunState::SetWorkingDir(mDir.Path());
    SetTestSwitch("EnforceDrawingRename");
    Add("asm.CATProduct", 1);
    AsmNode* renamed = Add<AsmLeafV5>("x.CATDrawing", 3);
    renamed->SetExternalNameNew("n.CATDrawing", 0);
    ::chmod((mDir / "x.CATDrawing").c_str(), 0640);
    Add<AsmLeafV5>("y.CATDrawing", 4)->SetExternalNameNew("taken.CATDrawing", 0);
    mDir.Write("taken.CATDrawing", "keep me");
    EXPECT_ABORT(AsmStructPasses::PrepareForSaveAs(g_MasterAsmStruct),
                 "Cannot rename >y.CATDrawing< to >taken.CATDrawing<: the file >" + mDir / "taken.CATDrawing");
    EXPECT_EQ(OrvQuorel::GetErrorCode(), 210);
    EXPECT_EQ(TempDir::ReadFile(mDir / "taken.CATDrawing"), "keep me");
    EXPECT_TRUE(TempDir::Exists(mDir / "x.CATDrawing"));
    EXPECT_TRUE(TempDir::Exists(mDir / "y.CATDrawing"));
    EXPECT_FALSE(TempDir::Exists(mDir / "n.CATDrawing"));

    // Alone, the other drawing takes its new name and keeps its mode.
    OrvAsmTestState::ResetStruct(g_MasterAsmStruct);
    OrvAsmTestState::ResetStructUtils();
    Add("asm.CATProduct");
    Add<AsmLeafV5>("x.CATDrawing")->SetExternalNameNew("n.CATDrawing", 0);
    AsmStructPasses::PrepareForSaveAs(g_MasterAsmStruct);
    EXPECT_EQ(TempDir::ReadFile(mDir / "n.CATDrawing"), "xxx");
    EXPECT_FALSE(TempDir::Exists(mDir / "x.CATDrawing"));
    struct stat st;
    ASSERT_EQ(::stat((mDir / "n.CATDrawing").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    EXPECT_TRUE(Logged("Renaming >x.CATDrawing< to >n.CATDrawing<"));
    SetTestSwitch("");
    TestRunState::SetWorkingDir(std::string());
}

// The post-processing belongs to an update of NX parts from a QLN file,
// never to the patch import the fixture sets for its components.
TEST_F(AsmStructPassesRunTest, PostProcessingMeasuresMapsAndPrunes)
{
    OrvQLNRunModes::SetQlnMode(ORV_QLN_MODE_IMPORT_REPAIR);
    AsmNode* root = Add<AsmNodeNXProd>("root.prt", 0);
    AsmNode* sub = Add<AsmNodeNXProd>("sub.prt", 0);
    AsmNode* part = Add<AsmLeafNXPart>("part.prt", 0);
    AsmNode* other = Add<AsmLeafNXPart>("other.prt", 0);
    std::filesystem::resize_file(mDir / "root.prt", 312000000);
    std::filesystem::resize_file(mDir / "part.prt", 456789);
    Link(root, sub);
    Link(sub, part);
    Link(root, other);
    sub->SetExternalNameNew("sub_new.prt", 0);
    SetOption("QuorelPruneSubTree", "sub.prt");
    SetTestSwitch("Keep");

    AsmStructPasses::PostProcess(g_MasterAsmStruct);

    EXPECT_TRUE(Logged("@@ INFO    : To-be-processed      assembly has  an overall size of >312.456.789< Bytes"))
        << Log();
    EXPECT_TRUE(Logged("NX geom parts of the assembly have an overall size of >456.789< Bytes"));
    // More than a quarter of the repair size: link status monitoring goes off.
    EXPECT_TRUE(Logged("@@ WARNING.: To-be-processed      assembly has  a critical overall size of >312.456.789< "
                       "Bytes\n@@           switch off monitoring of multi-model-links"));
    EXPECT_EQ(mOptions.GetOption("QuorelGenericTestSwitch")->GetValue(), "Keep_OmitCheckForLinkStatus");
    EXPECT_NE(OrvSystemTools::TestSwitchIsSetTo("OmitCheckForLinkStatus"), 0);
    EXPECT_EQ(AsmStructUtils::IsSendToRequired(), 1);
    EXPECT_EQ(AsmStructUtils::GetNewSendtoName("sub.prt"), "sub_new.prt");
    EXPECT_EQ(AsmStructUtils::GetNewSendtoName("part.prt"), "part.prt");
    // Pruned to the sub-tree at sub.prt.
    ASSERT_EQ(g_MasterAsmStruct.GetNumNodes(), 2);
    EXPECT_EQ(g_MasterAsmStruct.GetNode(0), sub);
    EXPECT_EQ(g_MasterAsmStruct.GetNode(1), part);
    (void)other;
}

TEST_F(AsmStructPassesRunTest, PostProcessingThresholdsAndPostfixes)
{
    OrvQLNRunModes::SetQlnMode(ORV_QLN_MODE_IMPORT_REPAIR);
    SetOption("QuorelCritAssSizeRepair", "1000");
    SetOption("QuorelCritAssSizeMDUpdate", "none");
    Add<AsmLeafNXPart>("big.prt", 2500);
    AsmStructPasses::PostProcess(g_MasterAsmStruct);
    EXPECT_TRUE(Logged("@@ WARNING.: To-be-processed      assembly has  a critical overall size of >2.500< Bytes\n"
                       "@@           This may result in memory overflows during NX repair processing"))
        << Log();
    EXPECT_TRUE(Logged("@@ INFO    : NX geom parts of the assembly have an overall size of >2.500< Bytes"));

    // Customer mode 2: missing products take the postfix, existing ones stay.
    OrvAsmTestState::ResetStruct(g_MasterAsmStruct);
    ClearLogs();
    TestRunState::SetCustMode(2);
    SetOption("QuorelProdNamePostfix", "_X");
    AsmNode* missing = Add("A.CATProduct");
    AsmNode* present = Add("B.CATProduct", 1);
    AsmNode* lower = Add("c.catproduct");
    AsmStructPasses::PostProcess(g_MasterAsmStruct);
    EXPECT_EQ(missing->GetProductIdentifier(), "A_X");
    EXPECT_EQ(missing->GetExternalName(), "A_X.CATProduct");
    EXPECT_EQ(present->GetExternalName(), "B.CATProduct");
    EXPECT_EQ(lower->GetExternalName(), "c.catproduct");
    EXPECT_EQ(Count("Postfixing product filename+partnum of "), 1u);
    EXPECT_FALSE(Logged("overall size"));

    // Neither direction: nothing at all.
    ClearLogs();
    TestRunState::SetDirections(false, false);
    AsmStructPasses::PostProcess(g_MasterAsmStruct);
    EXPECT_EQ(missing->GetExternalName(), "A_X.CATProduct");
}

} // namespace
