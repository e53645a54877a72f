#include <string>
#include <vector>

#include "NXToolsTestSupport.h"
#include "asm/AsmLeafNXPart.h"
#include "asm/AsmLeafV5.h"
#include "masterdata/OrvMDManager.h"
#include "qln/OrvQLNRunModes.h"
#include "nxtools/OrvNXMetaDataMgr.h"
#include "run/OrvQuorelStats.h"

namespace
{

class OrvNXMetaDataMgrTest : public NXToolsTest
{
protected:
    void SetUp() override
    {
        NXToolsTest::SetUp();
        OrvQuorelStats::Reset();
    }
    void TearDown() override
    {
        OrvQuorelStats::Reset();
        NXToolsTest::TearDown();
    }
    AsmNode* Node(const std::string& name, const std::string& number, int component = 0)
    {
        AsmNode* node = component != 0 ? static_cast<AsmNode*>(new AsmLeafV5(mDir + "/" + name, ""))
                                       : new AsmLeafNXPart(mDir + "/" + name);
        node->SetMetaDataEncoding(1);
        node->SetProductIdentifier(number);
        node->SetProductLabel("Label " + number);
        node->SetProductRevision("B");
        if (component != 0)
        {
            OrvQLNRunModes::SetQlnMode(ORV_QLN_MODE_IMPORT_PATCH); // components allowed
            node->SetIsComponent(1);
            OrvQLNRunModes::SetQlnMode(0);
        }
        g_MasterAsmStruct.AppendNode(node);
        return node;
    }
    int Changed() const { return static_cast<int>(OrvQuorelStats::MatchStats(QUOR_STATS_ATTR_CHANGED).size()); }
};

TEST_F(OrvNXMetaDataMgrTest, WritesTheNodesMetaData)
{
    Node("d.prt", "COMP", 1); // a component never lends its metadata
    Node("d.prt", "4711");
    WritePart("d.prt", {}, true);
    ORVNXPart* part = OpenPart("d.prt");
    ASSERT_NE(part, nullptr);
    OrvNXMetaDataMgr::AddPartMetaData(part);
    EXPECT_EQ(part->GetPartNumber(), "4711");
    EXPECT_EQ(part->GetNomenclature(), "Label 4711");
    EXPECT_EQ(part->GetRevision(), "B");
    EXPECT_EQ(Changed(), 1);
    EXPECT_NE(FileLog().find("Start    to set part meta data on >d.prt<"), std::string::npos);
    EXPECT_NE(FileLog().find("Finished to set part meta data on >d.prt<"), std::string::npos);

    // Nothing differs the second time: not recorded again.
    OrvQuorelStats::Reset();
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

    EXPECT_ABORT(OrvNXMetaDataMgr::AddPartMetaData(nullptr), "Internal error in OrvNXMetaDataMgr::AddPartMetaData");
}

TEST_F(OrvNXMetaDataMgrTest, TheNameIndexFindsWhatTheSearchFinds)
{
    Node("a.prt", "COMP", 1);
    AsmNode* first = Node("a.prt", "1");
    Node("a.prt", "2");
    AsmNode* renamed = Node("b.prt", "3");
    renamed->SetExternalNameNew("c.prt", 0);
    Node("c.prt", "4"); // later than the node renamed to c.prt
    for (const char* name : {"a.prt", "b.prt", "c.prt", "none.prt"})
        WritePart(name);
    std::vector<AsmNode*> plain;
    for (const char* name : {"a.prt", "c.prt", "b.prt", "none.prt"})
        plain.push_back(OrvNXMetaDataMgr::FindNodeForPart(OpenPart(name)));
    EXPECT_EQ(plain[0], first);
    EXPECT_EQ(plain[1], renamed);
    const OrvNXMetaDataMgr::NodeIndexScope byName;
    int i = 0;
    for (const char* name : {"a.prt", "c.prt", "b.prt", "none.prt"})
        EXPECT_EQ(OrvNXMetaDataMgr::FindNodeForPart(OpenPart(name)), plain[i++]) << name;
}

} // namespace
