// Assembly sizes: whole structures, sub-trees by name, the derived figures
// and the ancestor queries.

#include <filesystem>
#include <fstream>

#include "qln/OrvQLNRunModes.h"
#include "asm/AsmLeafNXPart.h"
#include "asm/AsmNodeNXProd.h"
#include "tests/asm/AsmTestSupport.h"
#include "tests/common/TempDir.h"

namespace
{

class AsmStructSizesTest : public AsmTest
{
protected:
    void SetUp() override
    {
        AsmTest::SetUp();
        OrvQLNRunModes::SetQlnMode(ORV_QLN_MODE_IMPORT_PATCH);
        for (const char* folder : {"a", "b", "other"})
            std::filesystem::create_directory(mDir / folder);
    }

    // A master node whose file holds `bytes` bytes (none: no file).
    template <class Node> Node* Add(const std::string& name, int bytes)
    {
        const std::string path = mDir / name;
        if (bytes >= 0)
            mDir.Write(name, std::string(static_cast<size_t>(bytes), 'x'));
        auto* node = new Node(path);
        g_MasterAsmStruct.AppendNode(node);
        return static_cast<Node*>(node);
    }

    // The sub-tree size as the name rule defines it, asked node by node.
    static int64_t ByNameRule(AsmNode& top, int kind, int stop)
    {
        int64_t size = AsmStructUtils::NodeIsA(&top, kind) != 0 ? top.GetFileSize(1, 0) : 0;
        if (stop != 0 && top.IsClassified() != 0)
            return size;
        for (int i = 0; i < g_MasterAsmStruct.GetNumNodes(); ++i)
        {
            AsmNode* node = g_MasterAsmStruct.GetNode(i);
            if (AsmStructUtils::HasChildWithName(top, node->GetExternalName(), 0, 1, stop) != 0 &&
                AsmStructUtils::NodeIsA(node, kind) != 0)
                size += node->GetFileSize(1, 0);
        }
        return size;
    }

    TempDir mDir;
};

TEST_F(AsmStructSizesTest, SubTreesCountEachNamedFileOnce)
{
    auto* root = Add<AsmNodeNXProd>("root.prt", 1000);
    auto* sub = Add<AsmNodeNXProd>("sub.prt", 200);
    auto* bolt = Add<AsmLeafNXPart>("bolt.prt", 30);
    auto* plate = Add<AsmLeafNXPart>("plate.prt", 4);
    auto* missing = Add<AsmLeafNXPart>("missing.prt", -1);
    new AsmLink(root, sub, 1);
    for (int i = 0; i < 5; ++i)
        new AsmLink(sub, bolt, 1);
    new AsmLink(root, bolt, 1);
    new AsmLink(sub, plate, 1);
    new AsmLink(root, missing, 1);
    // Not linked, but shares its name with a linked part: counted as well.
    auto* twin = new AsmLeafNXPart(mDir.Write("other/plate.prt", std::string(7, 'y')));
    g_MasterAsmStruct.AppendNode(twin);

    EXPECT_EQ(AsmStructUtils::GetAsmSize(g_MasterAsmStruct, 1, 19), 1241);
    EXPECT_EQ(AsmStructUtils::GetAsmSize(g_MasterAsmStruct, 1, 22), 41);
    EXPECT_EQ(AsmStructUtils::GetAssemblySize(*root, 1, 19, 1, ""), 1241);
    EXPECT_EQ(AsmStructUtils::GetAssemblySize(*root, 1, 22, 1, ""), 41); // root itself is no part
    EXPECT_EQ(AsmStructUtils::GetAssemblySize(*sub, 1, 19, 1, ""), 241);

    // A classified sub-assembly measures its own file only when the walk stops there.
    sub->SetClassification(CLASSIF_BY_SIZE);
    EXPECT_EQ(AsmStructUtils::GetAssemblySize(*sub, 1, 19, 1, ""), 200);
    EXPECT_EQ(AsmStructUtils::GetAssemblySize(*sub, 1, 19, 0, ""), 241);
    EXPECT_EQ(AsmStructUtils::GetAssemblySize(*root, 1, 19, 1, ""), 1230); // bolt is also direct

    // Per link average and the largest father.
    EXPECT_EQ(AsmStructUtils::GetAverageChildSubAssSize(*sub, 1, 19, 0), 41 / 6);
    EXPECT_EQ(AsmStructUtils::GetAverageChildSubAssSize(*bolt, 1, 19, 0), 0);
    EXPECT_EQ(AsmStructUtils::GetMaximumPhysicalFatherSubAssSize(*bolt, 1, 19, 0), 1241);
    EXPECT_EQ(AsmStructUtils::GetMaximumPhysicalFatherSubAssSize(*root, 1, 19, 0), 0);

    // Empty structures and missing files measure 0.
    AsmStruct empty;
    EXPECT_EQ(AsmStructUtils::GetAsmSize(empty, 1, 19), 0);
    EXPECT_EQ(AsmStructUtils::GetAssemblySize(*missing, 1, 19, 0, ""), 0);
}

TEST_F(AsmStructSizesTest, SameAnswersAsTheNameRuleOnASharedStructure)
{
    // Layers of products sharing children, parts with repeated names in two
    // folders, components and classified products in between.
    std::vector<AsmNode*> nodes;
    for (int i = 0; i < 40; ++i)
    {
        const std::string name = (i % 3 == 0 ? "part" : "asm") + std::to_string(i % 17) + ".prt";
        const std::string folder = i % 2 == 0 ? "a/" : "b/";
        const std::string path = mDir.Write(folder + name, std::string(static_cast<size_t>(10 + i), 'z'));
        AsmNode* node = i % 3 == 0 ? static_cast<AsmNode*>(new AsmLeafNXPart(path)) : new AsmNodeNXProd(path);
        g_MasterAsmStruct.AppendNode(node);
        nodes.push_back(node);
    }
    for (int i = 0; i < 40; ++i)
        for (int j : {2 * i + 1, 3 * i + 2, i + 5})
            if (j < 40 && j > i)
                new AsmLink(nodes[i], nodes[j], 1);
    nodes[7]->SetIsComponent(1);
    nodes[11]->SetClassification(CLASSIF_BY_TYPE);
    nodes[4]->SetClassification(CLASSIF_BY_SIZE);

    for (int stop : {0, 1})
        for (int kind : {19, 22, 26})
            for (AsmNode* node : nodes)
                EXPECT_EQ(AsmStructUtils::GetAssemblySize(*node, 1, kind, stop, ""), ByNameRule(*node, kind, stop))
                    << node->GetExternalFullPath() << " kind " << kind << " stop " << stop;
}

TEST_F(AsmStructSizesTest, CachedSizesFollowChanges)
{
    auto* root = Add<AsmNodeNXProd>("root.prt", 100);
    auto* part = Add<AsmLeafNXPart>("part.prt", 10);
    EXPECT_EQ(AsmStructUtils::GetAssemblySize(*root, 1, 19, 0, ""), 100);
    AsmLink* link = new AsmLink(root, part, 1);
    EXPECT_EQ(AsmStructUtils::GetAssemblySize(*root, 1, 19, 0, ""), 110);
    root->RemoveChildLink(link, 1);
    part->RemoveFatherLink(link, 0);
    EXPECT_EQ(AsmStructUtils::GetAssemblySize(*root, 1, 19, 0, ""), 100);

    // The new file is measured on its own, not answered from the current one.
    root->SetExternalNameNew("root_new.prt", 0);
    mDir.Write("root_new.prt", std::string(55, 'n'));
    EXPECT_EQ(AsmStructUtils::GetAssemblySize(*root, 0, 19, 0, ""), 55);
    EXPECT_EQ(AsmStructUtils::GetAssemblySize(*root, 1, 19, 0, ""), 100);
}

// The trace walks the whole master structure: each node a potential child,
// said to be classified or not, and the running size after each one counted.
TEST_F(AsmStructSizesTest, TraceNamesEveryPotentialChild)
{
    auto* root = Add<AsmNodeNXProd>("root.prt", 100);
    auto* sub = Add<AsmNodeNXProd>("sub.prt", 20);
    auto* loose = Add<AsmLeafNXPart>("loose.prt", 3);
    new AsmLink(root, sub, 1);
    sub->SetClassification(CLASSIF_BY_SIZE);
    SetOption("QuorelVerbosity", "Trace");
    SetTestSwitch("ASUGetAssemblySize");
    EXPECT_EQ(AsmStructUtils::GetAssemblySize(*root, 1, 19, 1, "> "), 120);

    const std::string r = "> Intermediate " + root->GetAddressText();
    const std::string lines[] = {
        "> Entering for " + root->GetAddressText(),
        r + " Potl.Child 0 = " + root->GetAddressText() + " is not classified \n",
        r + " Potl.Child 1 = " + sub->GetAddressText() + " is classified \n",
        r + " ret = 120\n",
        r + " Potl.Child 2 = " + loose->GetAddressText() + " is not classified \n",
        "> Exiting  for " + root->GetAddressText() + " ret = 120\n",
    };
    const std::string log = Log();
    size_t at = 0;
    for (const std::string& line : lines)
    {
        at = log.find(line, at);
        ASSERT_NE(at, std::string::npos) << line << "\n" << log;
    }
    EXPECT_EQ(log.find(r + " ret = 100"), std::string::npos) << log; // the root is not its own child

    // Asked again, the cached size comes without the walk.
    ClearLogs();
    EXPECT_EQ(AsmStructUtils::GetAssemblySize(*root, 1, 19, 1, "> "), 120);
    EXPECT_EQ(Log().find("Potl.Child"), std::string::npos);
}

TEST_F(AsmStructSizesTest, FilesBeyondFourGigabytesKeepTheirSize)
{
    auto* big = Add<AsmLeafNXPart>("big.prt", 0);
    std::filesystem::resize_file(mDir / "big.prt", (int64_t{5} << 30) + 3); // sparse
    EXPECT_EQ(AsmStructUtils::GetAsmSize(g_MasterAsmStruct, 1, 22), (int64_t{5} << 30) + 3);
    EXPECT_EQ(AsmStructUtils::GetAssemblySize(*big, 1, 22, 1, ""), (int64_t{5} << 30) + 3);
}

TEST_F(AsmStructSizesTest, PhysicalFathersAndAncestors)
{
    AsmNodeNXProd product("/w/p.prt");
    AsmNodeNXProd outer("/w/c1.prt");
    AsmNodeNXProd inner("/w/c2.prt");
    new AsmLink(&product, &outer, 1);
    AsmLink* innerLink = new AsmLink(&outer, &inner, 1);
    outer.SetIsComponent(1);
    inner.SetIsComponent(2);
    product.SetMarker("M", "");

    EXPECT_EQ(AsmStructUtils::GetFirstPhysicalFather(product, nullptr), &product);
    EXPECT_EQ(AsmStructUtils::GetFirstPhysicalFather(inner, nullptr), &product);
    EXPECT_EQ(AsmStructUtils::GetFirstPhysicalFather(inner, innerLink), &product);

    AsmNodeSet all;
    AsmStructUtils::GetAllFathers(&inner, all, "");
    EXPECT_EQ(all.size(), 2u);
    AsmNodeSet marked;
    AsmStructUtils::GetAllFathers(&inner, marked, "M");
    ASSERT_EQ(marked.size(), 1u);
    EXPECT_EQ(marked.begin()->first, &product);

    // A component at the top has no physical father; components holding
    // each other neither, and the walk ends.
    AsmNodeNXProd top("/w/top.prt");
    top.SetIsComponent(1);
    EXPECT_ABORT(AsmStructUtils::GetFirstPhysicalFather(top, nullptr), "top node is a component");
    new AsmLink(&inner, &outer, 1);
    AsmNodeSet looped;
    AsmStructUtils::GetAllFathers(&inner, looped, "");
    EXPECT_EQ(looped.size(), 3u);
}

} // namespace
