// Loading NX sub-trees through the stand-in and the closed-tree preparation.

#include <sstream>
#include <string>
#include <vector>

#include "AsmTestSupport.h"
#include "asm/AsmLeafNXJT.h"
#include "asm/AsmLeafNXPart.h"
#include "asm/AsmNodeNXProd.h"
#include "nxwrapper/ORVNXSysUtils.h"
#include "nxwrapper/ORVNXTesting.h"
#include "tests/common/TempDir.h"

namespace
{

class AsmStructLoadingTest : public AsmTest
{
protected:
    void SetUp() override
    {
        AsmTest::SetUp();
        ORVNXTesting_ResetAll();
        ORVNXSysUtils_SetLogStream(&mWrapperLog, "", "");
        // The wrapper then names every part handed to its open.
        SetTestSwitch("DumpLoadedParts");
    }
    void TearDown() override
    {
        ORVNXSysUtils_SetLogStream(nullptr, nullptr, nullptr);
        ORVNXTesting_ResetAll();
        AsmStructServices::Reset();
        AsmTest::TearDown();
    }

    template <typename Node = AsmNodeNXProd> AsmNode* Add(const std::string& name, bool withFile = true)
    {
        if (withFile)
            mDir.Write(name, "NXSIM-PART 1\npart uid=|units=MM\n");
        AsmNode* node = new Node(mDir / name);
        g_MasterAsmStruct.AppendNode(node);
        return node;
    }

    // The files handed to the wrapper's open, in order, since the last call.
    std::vector<std::string> Opened()
    {
        std::vector<std::string> files;
        std::istringstream in(mWrapperLog.str());
        std::string line;
        const std::string start = "At start of ORVNXPart::Open(";
        while (std::getline(in, line))
        {
            const size_t at = line.find(start);
            if (at != std::string::npos)
            {
                const std::string path = line.substr(at + start.size(), line.rfind(')') - at - start.size());
                files.push_back(path.substr(path.rfind('/') + 1));
            }
        }
        mWrapperLog.str("");
        return files;
    }

    TempDir mDir;
    std::ostringstream mWrapperLog;
};

TEST_F(AsmStructLoadingTest, EachPartOncePerOutermostCall)
{
    AsmNode* root = Add("root.prt");
    AsmNode* a = Add("a.prt");
    AsmNode* b = Add("b.prt");
    AsmNode* part = Add<AsmLeafNXPart>("p.prt");
    new AsmLink(root, a, 1);
    new AsmLink(root, b, 1);
    new AsmLink(a, part, 1);
    new AsmLink(a, part, 1);
    new AsmLink(b, part, 1);
    new AsmLink(part, a, 1); // a loop ends at the visited node

    using Files = std::vector<std::string>;
    AsmStructUtils::LoadSubTree(root, 1, 1, "");
    EXPECT_EQ(Opened(), (Files{"root.prt", "a.prt", "p.prt", "b.prt"}));
    AsmStructUtils::LoadSubTree("/elsewhere/root.prt", 1, 1);
    EXPECT_EQ(Opened(), (Files{"root.prt", "a.prt", "p.prt", "b.prt"}));

    SetTestSwitch("DumpLoadedParts LoadBottomUp");
    AsmStructUtils::LoadSubTree(root, 1, 1, "");
    EXPECT_EQ(Opened(), (Files{"p.prt", "a.prt", "b.prt", "root.prt"}));

    AsmStructUtils::LoadSubTree("missing.prt", 1, 1);
    EXPECT_TRUE(Opened().empty());
    EXPECT_NE(Log().find("@@ WARNING : AsmStructUtils::LoadSubTree - cannot find node for >missing.prt<"),
              std::string::npos);
}

TEST_F(AsmStructLoadingTest, MarkersJtFilesAndTransientCreation)
{
    std::vector<std::string> stats;
    AsmStructServices::Get().addStats = [&stats](const std::string& path, int type)
    { stats.push_back(std::to_string(type) + ":" + path.substr(path.rfind('/') + 1)); };
    AsmNode* root = Add("root.prt");
    AsmNode* jt = Add<AsmLeafNXJT>("shape.jt");
    AsmNode* created = Add("new.prt", false);
    AsmNode* upper = Add<AsmLeafNXPart>("UPPER.PRT");
    new AsmLink(root, jt, 1);
    new AsmLink(root, created, 1);
    new AsmLink(root, upper, 1);
    created->SetMarker("ORV_NXPART_CREATION_AS_TRANSIENT_ASM", "Create me");

    // Only the marked node; its missing file is created as a product.
    AsmStructUtils::LoadSubTree(root, 1, 1, "ORV_NXPART_CREATION_AS_TRANSIENT_ASM");
    EXPECT_EQ(Opened(), std::vector<std::string>{"new.prt"});
    EXPECT_EQ(stats, std::vector<std::string>{"1:new.prt"});

    // JT flag 0 leaves the JT closed and unrecorded; an upper-case extension never opens.
    stats.clear();
    AsmStructUtils::LoadSubTree(root, 1, 0, "");
    EXPECT_EQ(Opened(), (std::vector<std::string>{"root.prt", "new.prt"}));
    EXPECT_EQ(stats, (std::vector<std::string>{"0:root.prt", "1:new.prt"}));
    AsmStructUtils::LoadSubTree(root, 1, 1, "");
    EXPECT_EQ(Opened(), (std::vector<std::string>{"root.prt", "shape.jt", "new.prt"}));
}

TEST_F(AsmStructLoadingTest, ClosedTreeChildrenFirstAndCachedAnswers)
{
    std::vector<std::string> prepared;
    AsmStructServices::Get().preProcessClosed = [&prepared](AsmNode* node)
    { prepared.push_back(node->GetExternalName()); };
    AsmNode* root = Add("root.prt");
    AsmNode* a = Add("a.prt");
    AsmNode* gone = Add("gone.prt", false);
    new AsmLink(root, a, 1);
    new AsmLink(root, gone, 1);
    new AsmLink(a, gone, 1);
    AsmStructUtils::PreProcessClosedSubTree(root);
    EXPECT_EQ(prepared, (std::vector<std::string>{"a.prt", "root.prt"}));
    AsmStructUtils::PreProcessClosedSubTree("a.prt");
    EXPECT_EQ(prepared.back(), "a.prt");

    // No kinematics archive: no question, no line; no transient node: 0, said once.
    EXPECT_EQ(AsmStructUtils::NeedsKinematicLoadAndSave(), 0);
    EXPECT_EQ(AsmStructUtils::NeedsTransientifications(), 0);
    EXPECT_EQ(AsmStructUtils::NeedsTransientifications(), 0);
    const std::string log = FileLog();
    EXPECT_EQ(log.find("Pre-load"), std::string::npos);
    const size_t first = log.find("Found 0 nodes which are subject to transientification");
    ASSERT_NE(first, std::string::npos) << log;
    EXPECT_EQ(log.find("Found 0 nodes", first + 1), std::string::npos);
}

} // namespace
