// Component names, the send-to swap, mixed V4 children, the cycle check and
// the rename checks.

#include <sys/stat.h>

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "tests/common/RunStateHooks.h"
#include "qln/OrvQLNRunModes.h"
#include "AsmTestSupport.h"
#include "asm/AsmLeafNXJT.h"
#include "asm/AsmLeafNXPart.h"
#include "asm/AsmLeafV4.h"
#include "asm/AsmLeafV5.h"
#include "asm/AsmNodeNXProd.h"
#include "asm/AsmNodeProdV5.h"
#include "base/system/OrvFileTools.h"
#include "tests/common/TempDir.h"
#include "tests/support/OrvAsmTestState.h"

namespace
{

// Tests of the structure services, with node files in a temporary folder. The services keep state
// beyond one structure, which TearDown clears before the base class does its part.
class AsmStructComponentsTest : public AsmFilesTest
{
protected:
    void TearDown() override
    {
        OrvAsmTestState::ResetStructServices();
        AsmFilesTest::TearDown();
    }
};

// The shared component lies below two roots and forms a loop with the representation, so the walk
// must both visit it twice and come to an end.
TEST_F(AsmStructComponentsTest, NamePropagationOverSharedAndLoopedComponents)
{
    AsmNode* r1 = Add("R1.prt");
    AsmNode* r2 = Add("R2.prt");
    AsmNode* shared = Add("S.prt");
    AsmNode* rep = Add("rep.prt");
    shared->SetIsComponent(1);
    rep->SetIsComponent(1);
    rep->SetIsAdditionalRep(1);
    Link(r1, shared);
    Link(r2, shared);
    Link(shared, rep);
    Link(rep, shared); // a loop of components ends the walk

    g_MasterAsmStruct.PropagateComponentNames();
    EXPECT_EQ(shared->GetExternalName(), "R2.prt"); // the father handled last
    EXPECT_EQ(shared->IsComponent(), 1);
    EXPECT_EQ(rep->IsComponent(), 0); // an additional representation is never a component
}

// Every path counts, in order: a product file reached a second time (S
// through T) names its components again, where a walk that passes a sub-tree
// once left them to the father reached between (T). Below a component the
// same path goes on; an additional representation keeps what it was given
// first.
TEST_F(AsmStructComponentsTest, TheLastPathToAComponentNamesIt)
{
    // The walk goes R-S-C, R-T-C and then R-T-S-C, because the link from T to S is made last. C is
    // therefore named S, T and S again.
    AsmNode* root = Add("R.prt");
    AsmNode* s = Add("S.prt");
    AsmNode* t = Add("T.prt");
    AsmNode* component = Add("C.prt");
    AsmNode* below = Add("D.prt");
    AsmNode* rep = Add("rep.prt");
    // Marking is needed beforehand: the walk gives names to components and does not choose them.
    for (AsmNode* node : {component, below, rep})
        node->SetIsComponent(1);
    rep->SetIsAdditionalRep(1);
    Link(root, s);
    Link(root, t);
    Link(s, component);
    Link(s, rep);
    Link(t, component);
    Link(t, rep);
    Link(t, s);
    Link(component, below);

    g_MasterAsmStruct.PropagateComponentNames();
    EXPECT_EQ(component->GetExternalName(), "S.prt");
    EXPECT_EQ(component->IsComponent(), 1);
    EXPECT_EQ(below->GetExternalName(), "S.prt");
    // A component below another one ends with 2 instead of the 1 it was given, while the upper one
    // stays at 1.
    EXPECT_EQ(below->IsComponent(), 2);
    // The representation was reached through S first and is not renamed by T.
    EXPECT_EQ(rep->GetExternalName(), "S.prt");
    EXPECT_EQ(rep->IsComponent(), 0);

    // From T alone, as a product file made of it names what lies below it.
    OrvAsmTestState::ResetStruct(g_MasterAsmStruct);
    // The same three names in a new structure, with the direct link to the part made last. The
    // walk reaches the part through S and then from T itself, so T.prt remains.
    AsmNode* top = Add("T.prt");
    AsmNode* inner = Add("S.prt");
    AsmNode* part = Add("C.prt");
    part->SetIsComponent(1);
    Link(top, inner);
    Link(inner, part);
    Link(top, part);
    AsmStruct::PropagateComponentNamesFrom(top);
    EXPECT_EQ(part->GetExternalName(), "T.prt");
}

TEST_F(AsmStructComponentsTest, SendtoSwapAndArtificialNames)
{
    AsmNode* node = Add("a.prt");
    node->SetExternalNameNew("b.prt", 0);
    // Without a test switch the call simply exchanges the two names, so a second call restores the
    // start.
    g_MasterAsmStruct.ChangeSendtoName();
    EXPECT_EQ(node->GetExternalName(), "b.prt");
    EXPECT_EQ(node->GetExternalNameNew(), "a.prt");
    g_MasterAsmStruct.ChangeSendtoName();
    EXPECT_EQ(node->GetExternalName(), "a.prt");
    EXPECT_EQ(node->GetExternalNameNew(), "b.prt");

    SetTestSwitch("ChangeSendtoName");
    g_MasterAsmStruct.ChangeSendtoName();
    // The switch puts a fixed prefix before a.prt, the name the node had before this call.
    EXPECT_EQ(node->GetExternalNameNew(), "orv_artificial_new__a.prt");
    SetTestSwitch("ChangeSendtoNameWithPID");
    g_MasterAsmStruct.ChangeSendtoName();
    // This variant adds the process id, so the expected text has to be put together at run time.
    // The suffix is now b.prt, as the names still change places with each call.
    EXPECT_EQ(node->GetExternalNameNew(), "orv_artificial_new_" + std::to_string(OrvSystemTools::GetPID()) + "_b.prt");
}

// A product with a V5 part loses its V4 models, while a product with V4 models alone keeps them.
// The ending is matched in either letter case, since c.MODEL goes as well.
TEST_F(AsmStructComponentsTest, MixedV4ChildrenAndBlankOnlyPartNumbers)
{
    AsmNode* mixed = Add("P.CATProduct");
    AsmNode* other = Add("Q.CATProduct");
    AsmNode* v5 = Add<AsmLeafV5>("a.CATPart");
    AsmNode* v4 = Add<AsmLeafV4>("b.model");
    AsmNode* upper = Add<AsmLeafV4>("c.MODEL");
    Link(mixed, v5);
    Link(mixed, v4);
    Link(mixed, upper);
    Link(other, upper);
    AsmStructUtils::DeleteInhomV4Children(&g_MasterAsmStruct);
    ASSERT_EQ(mixed->GetNumChildren(), 1u);
    EXPECT_EQ(mixed->GetChildLink(0)->GetChild(), v5);
    EXPECT_EQ(upper->GetNumFathers(), 1u); // kept below the other product
    // Five nodes become four: b.model had no other father and leaves the structure, c.MODEL still
    // hangs below Q.
    EXPECT_EQ(g_MasterAsmStruct.GetNumNodes(), 4);
    EXPECT_TRUE(Logged("The V4 child  b.model of P will be removed")) << Log();

    OrvAsmTestState::ResetStruct(g_MasterAsmStruct);
    // All four numbers read A100 once the blanks are dropped.
    for (const char* id : {"A 100", "A100", "A1 00", "A100"})
        Add("n.prt")->SetProductIdentifier(id);
    g_MasterAsmStruct.CheckBlankOnlyPartNumbers();
    // Each number is compared with the one before it, which gives three reports. Comparing all
    // pairs would give five, because only the two A100 entries are the same.
    EXPECT_EQ(Count("which only differ by blanks"), 3u) << Log();
    EXPECT_TRUE(Logged("Found two part numbers >A 100< and >A100<"));
    EXPECT_TRUE(Logged("Found two part numbers >A100< and >A1 00<"));
    EXPECT_TRUE(Logged("Found two part numbers >A1 00< and >A100<"));
}

TEST_F(AsmStructComponentsTest, CycleCheck)
{
    AsmNode* a = Add("a.prt");
    AsmNode* b = Add("b.prt");
    AsmNode* c = Add("c.prt");
    AsmNode* d = Add("d.prt");
    Link(a, b);
    Link(a, c);
    Link(b, d);
    Link(c, d); // a diamond is no cycle
    // Both ways from a lead to d. Meeting a node twice is allowed as long as it is not above
    // itself on the current path.
    EXPECT_FALSE(g_MasterAsmStruct.CheckForCycles(nullptr));
    EXPECT_FALSE(Logged("cyclic"));

    // A loop that no root reaches: every node is a start.
    AsmNode* x = Add("x.prt");
    AsmNode* y = Add("y.prt");
    Link(x, y);
    Link(y, x);
    // A given start limits the check to what lies below it, and x and y cannot be reached from a.
    EXPECT_FALSE(g_MasterAsmStruct.CheckForCycles(a));
    EXPECT_TRUE(g_MasterAsmStruct.CheckForCycles(nullptr));
    EXPECT_TRUE(g_MasterAsmStruct.IsCycleFound());
    // The finding goes to the log file as a fatal error, but the call returns and leaves the
    // decision to its caller.
    EXPECT_TRUE(FileLog().find("fatal error: cyclic assembly") != std::string::npos) << FileLog();
}

TEST_F(AsmStructComponentsTest, RenameConflictsAbort)
{
    // The second argument is the size of the file that is made for the node, so both files exist
    // here.
    AsmNode* a = Add<AsmLeafNXPart>("a.prt", 1);
    AsmNode* b = Add<AsmLeafNXPart>("b.prt", 2);
    // b.prt has no new name of its own and stays where it is, so saving a.prt under that name
    // would destroy it.
    a->SetExternalNameNew("b.prt", 0);
    EXPECT_ABORT(g_MasterAsmStruct.CheckForRenameConflicts(),
                 "src/tgt naming conflict: SaveAs[ a.prt => b.prt ] would overwrite the original >b.prt<");
    EXPECT_EQ(OrvQuorel::GetErrorCode(), 300);
    (void)b;
}

TEST_F(AsmStructComponentsTest, LetterCaseAndIdenticalPartNumbers)
{
    // The check looks for files in the working directory, so it has to point to the test's folder.
    TestRunState::SetWorkingDir(mDir.Path());
    mDir.Write("ABC.prt", "");
    AsmNode* lower = Add<AsmLeafNXPart>("abc.prt");
    AsmNode* exact = Add<AsmLeafNXPart>("ABC.prt");
    g_MasterAsmStruct.AdjustLowerCaseConflicts();
    // The name is corrected to the spelling found on disk, not the other way round.
    EXPECT_EQ(lower->GetExternalName(), "ABC.prt");
    // One report only: the second node has the right spelling and causes none.
    EXPECT_EQ(Count("Filename casing conflict: >ABC.prt< is present on the file system, but the master structure "
                    "refers to >abc.prt<"),
              1u)
        << Log();

    OrvAsmTestState::ResetStruct(g_MasterAsmStruct);
    std::vector<AsmNode*> products;
    for (const char* name : {"p1.prt", "p2.prt", "q.prt", "p3.prt"})
    {
        products.push_back(Add<AsmNodeNXProd>(name));
        // Three files share P, and q.prt with its Q stands between them, so the match cannot
        // depend on neighbours.
        products.back()->SetProductIdentifier(std::string(name) == "q.prt" ? "Q" : "P");
    }
    g_MasterAsmStruct.CheckForIdenticalPartNumbers();
    // Three reports for three files are the pairs p1-p2, p1-p3 and p2-p3.
    EXPECT_EQ(Count("Detected two nodes with identical part number >P<"), 3u);
    EXPECT_TRUE(Logged(">P<. Files: >p2.prt< and >p3.prt<"));
    (void)exact;
    // The working directory is run-wide state and must not go on pointing to this test's folder.
    TestRunState::SetWorkingDir(std::string());
}

} // namespace

namespace
{

// A link with rotation diag(1, 1, z) below the father.
AsmLink* Placed(AsmNode* father, AsmNode* child, double z)
{
    // The factor z sits in the third diagonal entry, so z = 1 gives the identity and -1 would
    // mirror.
    double rotation[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, z}};
    double translation[3] = {1, 2, 3};
    return new AsmLink(father, child, rotation, translation, 1.0, 1);
}

TEST_F(AsmStructComponentsTest, JtWrapperScanMakesWrapperPartEntities)
{
    SetOption("QuorelQlnExport", "Yes");
    // The repair describes the wrapper it makes of a JT file (by its name).
    OrvQLNRunModes::SetQlnMode(ORV_QLN_MODE_EXPORT_REPAIR);
    struct Case
    {
        const char* name;
        const char* relativePath;
        const char* expected;
    };
    const Case cases[] = {
        {"a.jt", "parts/a.jt", "parts/a_jt.prt"},
        {"b.JT", "parts/b.JT", "parts/b.JT"}, // only the lower-case ending is a JT file here
    };
    // The nodes keep plain pointers, so the entities are held one by one on the heap; growing the
    // vector does not move them.
    std::vector<std::unique_ptr<OrvQLNEntity>> entities;
    std::vector<OrvQLNEntity*> files;
    for (const Case& c : cases)
    {
        AsmNode* jt = Add<AsmLeafNXJT>(c.name);
        jt->SetProductIdentifier(OrvFileTools::GetBaseName(c.name));
        entities.push_back(std::make_unique<OrvQLNEntity>("Internal_entity_type_asmnode", ORV_QLN_SOURCE_INTERNAL));
        OrvQLNEntity* file = entities.back().get();
        file->SetType("j0JTAsm");
        file->SetAttrVal("Relativepath", c.relativePath, ORV_QLN_ATTR_ENCODING_UTF8);
        file->SetAttrVal("Workingrelativepath", c.relativePath, ORV_QLN_ATTR_ENCODING_UTF8);
        // Given a value so that the scan has an active attribute to switch off.
        file->SetAttrVal("Obid", "OB1", ORV_QLN_ATTR_ENCODING_UTF8);
        jt->SetQlnFileEntity(file, 1);
        files.push_back(file);
    }

    // Both entities become wrapper parts, whatever the ending of their files. The ending only
    // matters for path and description.
    g_MasterAsmStruct.ScanForJTWrapper();
    for (size_t i = 0; i < files.size(); ++i)
    {
        OrvQLNEntity* file = files[i];
        EXPECT_EQ(file->GetClass(), "j0NXPrt") << cases[i].name;
        EXPECT_EQ(file->GetAttrVal(OrvQLNEntity::GetInflationClassAttrName()), "j0NXPrt") << cases[i].name;
        // The old ending is folded into the name: parts/a.jt becomes parts/a_jt.prt, while
        // parts/b.JT is left as it is.
        EXPECT_EQ(file->GetAttrVal("Relativepath"), cases[i].expected);
        EXPECT_EQ(file->GetAttrVal("Workingrelativepath"), cases[i].expected);
        // The attribute remains on the entity but inactive.
        EXPECT_EQ(file->IsAttrActive("Obid"), 0);
    }
    EXPECT_EQ(files[0]->GetAttrVal("Dataitemdesc"), "Wrapper PRT for JT from [a.jt]");
    EXPECT_EQ(files[0]->GetAttrVal("J0creator"), "Created during Quellin export processing");
    EXPECT_EQ(files[1]->HasAttr("Dataitemdesc"), 0);

    // A converted entity is left alone; without the export nothing runs.
    files[0]->SetAttrVal("Relativepath", "kept.jt", ORV_QLN_ATTR_ENCODING_UTF8);
    files[0]->SetAttrVal("Dataitemdesc", "kept", ORV_QLN_ATTR_ENCODING_UTF8);
    g_MasterAsmStruct.ScanForJTWrapper();
    EXPECT_EQ(files[0]->GetAttrVal("Relativepath"), "kept.jt");
    EXPECT_EQ(files[0]->GetAttrVal("Dataitemdesc"), "kept");
}

} // namespace

namespace
{

// A part is foreign when its name does not begin with the name of its assembly: B200 below A100
// and C300, but not A100-01 below A100. Foreign parts get a component node between themselves and
// the assemblies.
TEST_F(AsmStructComponentsTest, ComponentLayerBetweenAssembliesAndForeignParts)
{
    AsmNode* a100 = Add<AsmNodeNXProd>("A100.prt");
    AsmNode* c300 = Add<AsmNodeNXProd>("C300.prt");
    AsmNode* own = Add<AsmLeafNXPart>("A100-01.prt");
    AsmNode* foreign = Add<AsmLeafNXPart>("B200.prt");
    // The part B200 is placed three times, twice below A100 and once below C300, to see whether
    // the placements share a layer.
    Link(a100, own);
    AsmLink* first = Placed(a100, foreign, 1.0);
    AsmLink* second = Placed(a100, foreign, 1.0);
    AsmLink* third = Placed(c300, foreign, 1.0);
    Link(a100, c300);

    g_MasterAsmStruct.AddCompLayer(); // option off
    // Without the option the structure must stay at its four nodes.
    EXPECT_EQ(g_MasterAsmStruct.GetNumNodes(), 4);

    SetOption("QuorelBrastowMethodology", "Yes");
    g_MasterAsmStruct.AddCompLayer();
    // One node more for three placements: the layer is made once for each foreign part, not for
    // each link. The sub-assembly C300 gets none.
    ASSERT_EQ(g_MasterAsmStruct.GetNumNodes(), 5);
    AsmNode* layer = g_MasterAsmStruct.GetNode(4);
    EXPECT_EQ(layer->GetId(), "Component_for_B200.prt");
    EXPECT_EQ(layer->IsComponent(), 1);
    // The layer takes the file name of A100, the father of the first placement, although it also
    // lies below C300.
    EXPECT_EQ(layer->GetExternalName(), "A100.prt");
    EXPECT_EQ(layer->GetProductIdentifier(), "B200");
    // The existing links are bent to the layer and not replaced, so the placements stay the same
    // objects.
    for (AsmLink* link : {first, second, third})
        EXPECT_EQ(link->GetChild(), layer);
    EXPECT_EQ(layer->GetNumFathers(), 3u);
    // All three old fathers are gone from the part; the layer is the only one left.
    ASSERT_EQ(foreign->GetNumFathers(), 1u);
    EXPECT_EQ(foreign->GetFatherLink(0)->GetFather(), layer);
    EXPECT_EQ(foreign->GetFatherLink(0)->GetInstanceName(), "B200.prt");
    EXPECT_EQ(own->GetNumFathers(), 1u); // prefix of the assembly: no layer
    EXPECT_EQ(own->GetFatherLink(0)->GetFather(), a100);

    // Product mode, switched on for the own part too.
    SetTestSwitch("AsmStructAddCompLayerUseProds Brastowize" + own->GetProductIdentifier());
    g_MasterAsmStruct.AddCompLayer();
    AsmNode* product = own->GetFatherLink(0)->GetFather();
    // The added node is a product and no component, and it carries the file name of the part
    // itself instead of the assembly's.
    EXPECT_EQ(product->GetId(), "added_CP_for_A100-01.prt");
    EXPECT_EQ(product->IsComponent(), 0);
    EXPECT_EQ(product->GetExternalName(), "A100-01.prt");
}

} // namespace

namespace
{

TEST_F(AsmStructComponentsTest, CatalogsAndV4DrawingsAfterAQlnImport)
{
    std::vector<std::unique_ptr<OrvQLNEntity>> entities;
    // Makes an entity with the given attributes, hangs it on the node as its file entity and
    // returns the node. The vector outside owns the entity, as the node keeps only a pointer.
    auto withFileEntity = [&entities](AsmNode* node, const std::map<std::string, std::string>& attributes)
    {
        entities.push_back(std::make_unique<OrvQLNEntity>("Internal_entity_type_asmnode", ORV_QLN_SOURCE_INTERNAL));
        for (const auto& [name, value] : attributes)
            entities.back()->SetAttrVal(name, value, ORV_QLN_ATTR_ENCODING_UTF8);
        node->SetQlnFileEntity(entities.back().get(), 1);
        return node;
    };
    AsmNode* catalog =
        withFileEntity(Add<AsmLeafNXPart>("cat.prt"), {{"Is_catalogpart", "true"}, {"J0objecthandle", "H-1"}});
    // Differs from the first part in the letter case of the value only.
    AsmNode* upper =
        withFileEntity(Add<AsmLeafNXPart>("upper.prt"), {{"Is_catalogpart", "TRUE"}, {"J0objecthandle", "H-2"}});
    AsmNode* first = withFileEntity(Add<AsmLeafV4>("d1.model", 1), {{"J0dataitemproctype", "j0DRAW"}});
    AsmNode* second = withFileEntity(Add<AsmLeafV4>("d2.model", 2), {{"J0dataitemproctype", "j0DRAW"}});
    AsmNode* model = withFileEntity(Add<AsmLeafV4>("m.model", 3), {{"J0dataitemproctype", "j0MODEL"}});
    first->SetExternalNameNew("d1_new.model", 0);
    second->SetExternalNameNew("../d2_new.model", 0);

    // Both steps go by the ending of the input file. With another format they change nothing, and
    // the drawings step says so in a warning.
    SetOption("InFile", "input.plmxml");
    AsmStructUtils::ProcessCatalogs(&g_MasterAsmStruct);
    AsmStructUtils::ProcessV4Drawings(&g_MasterAsmStruct);
    EXPECT_EQ(g_MasterAsmStruct.GetNumNodes(), 5);
    EXPECT_TRUE(Logged("@@ WARNING : Detection of V4 drawings only works with qln import"));

    SetOption("InFile", "input.qln");
    AsmStructUtils::ProcessCatalogs(&g_MasterAsmStruct);
    EXPECT_EQ(catalog->GetGenAttr("AsmNodeGenAttr_ObjectHandle"), "H-1");
    // The value is compared exactly, so "TRUE" does not make a catalog part and no handle is
    // stored.
    EXPECT_EQ(upper->GetGenAttr("AsmNodeGenAttr_ObjectHandle"), "");
    EXPECT_TRUE(
        Logged(">cat.prt< appears to be a catalog NX product\n@@           Prepare to add >H-1< to the NX file"));

    AsmStructUtils::ProcessV4Drawings(&g_MasterAsmStruct);
    // Both drawings leave the structure, even the one whose rename is refused. The nodes behind
    // them move up, which puts the model at index 2.
    ASSERT_EQ(g_MasterAsmStruct.GetNumNodes(), 3);
    EXPECT_EQ(g_MasterAsmStruct.GetNode(2), model);
    EXPECT_TRUE(TempDir::Exists(mDir / "d1_new.model"));
    EXPECT_FALSE(TempDir::Exists(mDir / "d1.model"));
    // A new name that leaves the folder is refused; the file stays.
    EXPECT_TRUE(TempDir::Exists(mDir / "d2.model"));
    EXPECT_TRUE(Logged("@@ WARNING!: Refusing to rename >d2.model< to >../d2_new.model<"));
}

// V4 drawings take their new names together: a swap keeps each drawing
// under its new name with the mode of its place; a new name that is a file
// the renames leave alone ends the run before any drawing moves.
TEST_F(AsmStructComponentsTest, V4DrawingsThatSwapNamesKeepBothAndOneOverAnotherFileIsRefused)
{
    std::vector<std::unique_ptr<OrvQLNEntity>> entities;
    // Adds a V4 drawing with three equal characters as content, so that a file can be recognized
    // after it has moved.
    const auto drawing = [this, &entities](const std::string& name, const std::string& newName, char content)
    {
        AsmNode* node = Add<AsmLeafV4>(name);
        mDir.Write(name, std::string(3, content));
        entities.push_back(std::make_unique<OrvQLNEntity>("Internal_entity_type_asmnode", ORV_QLN_SOURCE_INTERNAL));
        entities.back()->SetAttrVal("J0dataitemproctype", "j0DRAW", ORV_QLN_ATTR_ENCODING_UTF8);
        node->SetQlnFileEntity(entities.back().get(), 1);
        node->SetExternalNameNew(newName, 0);
    };
    SetOption("InFile", "input.qln");
    // Renaming these two one after the other would overwrite a file: a.model moved to b.model
    // first would destroy the second drawing.
    drawing("a.model", "b.model", 'a');
    drawing("b.model", "a.model", 'b');
    ::chmod((mDir / "a.model").c_str(), 0640);
    AsmStructUtils::ProcessV4Drawings(&g_MasterAsmStruct);
    // Drawings are taken out of the structure once they are renamed.
    EXPECT_EQ(g_MasterAsmStruct.GetNumNodes(), 0);
    EXPECT_EQ(TempDir::ReadFile(mDir / "a.model"), "bbb");
    EXPECT_EQ(TempDir::ReadFile(mDir / "b.model"), "aaa");
    struct stat st;
    ASSERT_EQ(::stat((mDir / "a.model").c_str(), &st), 0);
    // 0640 was set on a.model while it held "aaa"; now it belongs to the file with "bbb", so the
    // mode stays with the name and does not travel with the content.
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    EXPECT_TRUE(Logged("'Manually' rename >a.model< to >b.model<"));
    EXPECT_TRUE(Logged("'Manually' rename >b.model< to >a.model<"));

    drawing("c.model", "d.model", 'c');
    // other.model belongs to no drawing, so no rename will clear the place.
    drawing("e.model", "other.model", 'e');
    mDir.Write("other.model", "a file of the user's");
    EXPECT_ABORT(AsmStructUtils::ProcessV4Drawings(&g_MasterAsmStruct),
                 "Cannot rename >e.model< to >other.model<: the file >");
    // The rename of c.model has no conflict of its own and comes first, yet it is not carried out:
    // all targets are checked before anything moves.
    EXPECT_EQ(TempDir::ReadFile(mDir / "c.model"), "ccc");
    EXPECT_FALSE(TempDir::Exists(mDir / "d.model"));
    EXPECT_EQ(TempDir::ReadFile(mDir / "other.model"), "a file of the user's");
    EXPECT_EQ(TempDir::ReadFile(mDir / "e.model"), "eee");
}

} // namespace

namespace
{

TEST_F(AsmStructComponentsTest, ShortPartNamesNeverCostAFile)
{
    // Both names shorten to A_1.CATPart, as the part between the underscores is dropped. The sizes
    // 1 and 2 tell the files apart later.
    AsmNode* first = Add<AsmLeafV5>("A_X_1.CATPart", 1);
    AsmNode* second = Add<AsmLeafV5>("A_Y_1.CATPart", 2);
    AsmNode* nx = Add<AsmLeafNXPart>("N_Z_1.prt", 3);
    first->SetProductRevision("R1");
    second->SetProductRevision("R2");
    // The last argument asks for the files to be moved along, but without the option even the
    // names stay.
    AsmStructUtils::ShrinkFileNames(g_MasterAsmStruct, 1); // option off
    EXPECT_EQ(first->GetExternalName(), "A_X_1.CATPart");

    SetOption("QuorelCutPartNameUnderscores", "Yes");
    AsmStructUtils::ShrinkFileNames(g_MasterAsmStruct, 1);
    EXPECT_EQ(first->GetExternalName(), "A_1.CATPart");
    EXPECT_EQ(TempDir::ReadFile(mDir / "A_1.CATPart"), "x");
    // The second file would have to overwrite the first: it keeps its name and file.
    EXPECT_EQ(second->GetExternalName(), "A_Y_1.CATPart");
    EXPECT_EQ(TempDir::ReadFile(mDir / "A_Y_1.CATPart"), "xx");
    // The refused node must also keep its own data and not take on that of the node that already
    // has the short name.
    EXPECT_EQ(second->GetProductRevision(), "R2");
    EXPECT_TRUE(Logged("already exists, >" + mDir / "A_Y_1.CATPart" + "< keeps its name")) << Log();
    // The NX part has the same name pattern and the option is on, but its name is not cut.
    EXPECT_EQ(nx->GetExternalName(), "N_Z_1.prt");

    // Names only: no file changes.
    AsmStructUtils::ShrinkFileNames(g_MasterAsmStruct, 0);
    // With 0 there is no file to protect, so the second node gets the name that the first already
    // has.
    EXPECT_EQ(second->GetExternalName(), "A_1.CATPart");
    EXPECT_TRUE(TempDir::Exists(mDir / "A_Y_1.CATPart"));
}

// A name that is short already stays with its file: the move is announced
// as any other and its node promoted onto itself, the file untouched.
TEST_F(AsmStructComponentsTest, ShortPartNameThatStaysIsNotMovedOverItself)
{
    // With a single underscore there is nothing to drop, so source and target are the same path.
    // Clearing the target before the move would lose the file.
    AsmNode* kept = Add<AsmLeafV5>("B_1.CATPart", 3);
    kept->SetProductRevision("R7");
    kept->SetProductLabel("Bolt");
    SetOption("QuorelCutPartNameUnderscores", "Yes");
    AsmStructUtils::ShrinkFileNames(g_MasterAsmStruct, 1);
    const std::string path = mDir / "B_1.CATPart";
    EXPECT_EQ(kept->GetExternalName(), "B_1.CATPart");
    EXPECT_EQ(TempDir::ReadFile(path), "xxx");
    // The warning is logged as for any existing target, although the content checked above is
    // unchanged.
    EXPECT_TRUE(Logged("@@ WARNING : AsmStructUtils::ShrinkFileNames: Target file >" + path +
                       "< already exists and will be overwritten\n"))
        << Log();
    EXPECT_TRUE(Logged("@@ INFO    : Start    moving >" + path + "<\n@@                        to >" + path + "<"))
        << Log();
    // Promoting a node onto itself must not clear the values it copies.
    EXPECT_EQ(kept->GetProductRevision(), "R7");
    EXPECT_EQ(kept->GetProductLabel(), "Bolt");
}

TEST_F(AsmStructComponentsTest, TagMapListingAndLinksThatEnd)
{
    AsmNode* father = Add<AsmNodeNXProd>("f.prt");
    AsmNode* child = Add<AsmLeafNXPart>("c.prt");
    AsmLink* link = Link(father, child);
    link->SetInstanceName("INST");
    AsmStructUtils::DumpLocalComponentTagMap();
    // The listing has one entry for each registered tag, and no link has one yet.
    EXPECT_FALSE(Logged("TAGMAP["));
    link->SetLocalOccComponentTag(42); // registers the link under the tag
    AsmStructUtils::DumpLocalComponentTagMap();
    EXPECT_TRUE(Logged("@@ INFO    : TAGMAP[42] = [")) << Log();
    EXPECT_EQ(AsmStructUtils::GetLinkFromLocalOccComponent(42), link);
    // The link is gone after this call, and the map must not hand out its old address. From here
    // on only the tag may be used, not the pointer.
    g_MasterAsmStruct.RemoveLink(link); // the link is deleted: its tag is forgotten
    EXPECT_EQ(AsmStructUtils::GetLinkFromLocalOccComponent(42), nullptr);
}

} // namespace

namespace
{

TEST_F(AsmStructComponentsTest, ModelsWithEncodedNamesMoveAtOnce)
{
    // The two escaped bytes are one letter in UTF-8. Only names with such bytes are moved early.
    AsmNode* encoded = Add<AsmLeafV4>("m\xC3\xA4.model", 1);
    AsmNode* plain = Add<AsmLeafV4>("plain.model", 2);
    encoded->SetExternalNameNew("mae.model", 0);
    plain->SetExternalNameNew("plain_new.model", 0);
    g_MasterAsmStruct.PrepareForModelsWithUnicodeConflict();
    EXPECT_EQ(encoded->GetExternalName(), "mae.model");
    EXPECT_TRUE(TempDir::Exists(mDir / "mae.model"));
    // The plain model has a new name as well, but its name needs no early move, so node and file
    // stay.
    EXPECT_EQ(plain->GetExternalName(), "plain.model");
    EXPECT_TRUE(TempDir::Exists(mDir / "plain.model"));

    // Every move is looked at before the first: one whose new name is
    // another file ends the run, and the one before it stays too.
    AsmNode* first = Add<AsmLeafV4>("f\xC3\xA4.model", 3);
    AsmNode* second = Add<AsmLeafV4>("s\xC3\xA4.model", 4);
    first->SetExternalNameNew("fae.model", 0);
    second->SetExternalNameNew("taken.model", 0);
    mDir.Write("taken.model", "keep me");
    EXPECT_ABORT(g_MasterAsmStruct.PrepareForModelsWithUnicodeConflict(), "would overwrite the existing file");
    EXPECT_TRUE(TempDir::Exists(mDir / "f\xC3\xA4.model"));
    EXPECT_FALSE(TempDir::Exists(mDir / "fae.model"));
    EXPECT_EQ(TempDir::ReadFile(mDir / "taken.model"), "keep me");

    // Nothing in the reverse direction.
    TestRunState::SetDirections(false, true);
    // The node gets an encoded name and still has plain_new.model as its new one, so in the
    // forward direction it would be renamed.
    plain->SetExternalName("m\xC3\xA4.model", 0);
    g_MasterAsmStruct.PrepareForModelsWithUnicodeConflict();
    EXPECT_EQ(plain->GetExternalName(), "m\xC3\xA4.model");
}

} // namespace
