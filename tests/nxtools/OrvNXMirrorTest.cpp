// Mirror parts: the source a mirror part copies, worked out on the NX side,
// kept in memory on the part and carried onto its node's QLN file entity or
// into the info file for the parent process.

#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "run/OrvRunState.h"
#include "asm/AsmLeafNXPart.h"
#include "nxtools/OrvMMLTools.h"
#include "nxtools/OrvNXMMLTools.h"
#include "nxtools/OrvNXMetaDataMgr.h"
#include "nxwrapper/ORVNXPartDependencies.h"
#include "qln/OrvQLNEntity.h"
#include "tests/nxtools/NXToolsTestSupport.h"
#include "tests/support/ORVNXTestState.h"

namespace
{

const char* const kSource = "NX Mirror Source";
const char* const kQlnSource = "j0NXMirrorSource";

class OrvNXMirrorTest : public NXToolsTest
{
protected:
    void SetUp() override
    {
        NXToolsTest::SetUp();
        OrvRunState::SetWorkingDir(mDir);
        OrvNXMMLTools::ResetWaveLinkStatus();
    }
    void TearDown() override
    {
        OrvNXMMLTools::ResetWaveLinkStatus();
        NXToolsTest::TearDown();
    }
    // A part of that "MirrorPartType" whose mirror link copies the source
    // (out of date when asked) and that links to itself once more: the two
    // WAVE dependencies of a mirror part. Extra sources add dependencies.
    ORVNXPart* MirrorPart(const std::string& name, const std::string& type, const std::string& source,
                          int outOfDate = 0, const std::string& extra = "")
    {
        const std::string owner = name.substr(0, name.find('.'));
        WritePart(name);
        std::ofstream out(mDir + "/" + name, std::ios::app);
        out << "attr MirrorPartType|String|0|-|" << type << "\n"
            << "feat 11|LINKED_MIRROR_BODY|MIRROR(1)|" << owner << "|" << source << extra << "|0|-|pilo|" << outOfDate
            << "\nfeat 12|LINKED_DATUM_PLANE|PLANE(2)|" << owner << "|" << owner << "|0|-|none|0\n";
        out.close();
        // Links are gathered once per session: each case asks afresh.
        ORVNXTestState::ResetPartDependencies();
        OrvNXMMLTools::ResetWaveLinkStatus();
        return OpenPart(name);
    }
    // A node of that file name with a QLN file entity holding the attributes.
    AsmNode* NodeWith(const std::string& name, const std::vector<std::pair<std::string, std::string>>& attributes,
                      bool withEntity = true)
    {
        auto* node = new AsmLeafNXPart(mDir + "/" + name);
        g_MasterAsmStruct.AppendNode(node);
        if (withEntity)
        {
            mEntities.push_back(std::make_unique<OrvQLNEntity>("J0cdi3d", ORV_QLN_SOURCE_INFILE));
            mEntities.back()->SetId(std::to_string(mEntities.size()), 0);
            for (const auto& [attribute, value] : attributes)
                mEntities.back()->SetAttrVal(attribute, value, ORV_QLN_ATTR_ENCODING_UTF8);
            node->SetQlnFileEntity(mEntities.back().get(), 0);
        }
        return node;
    }
    static std::string Source(ORVNXPart* part)
    {
        std::string value;
        return part->GetPseudoAttributeText(kSource, value) != 0 ? value : "<none>";
    }
    std::vector<std::unique_ptr<OrvQLNEntity>> mEntities;
};

TEST_F(OrvNXMirrorTest, TheMirrorSourceComesFromTheSourceNodeOrItsFileName)
{
    const std::vector<std::pair<std::string, std::string>> all = {
        {"j0CTModSnr", "S1"}, {"Sequence", "7"}, {"j0CTModNumber", "M9"}};
    const std::vector<std::pair<std::string, std::string>> noSequence = {{"j0CTModSnr", "S1"}, {"j0CTModNumber", "M9"}};
    enum Node
    {
        NONE,
        ALL,
        NO_SEQUENCE,
        NO_ENTITY
    };
    struct Case
    {
        const char* type;
        const char* source; // the mirror link's source part
        Node node;          // the source's node and what its file entity holds
        int outOfDate;
        const char* extra; // further sources: more dependencies
        const char* value; // "<none>": no value kept
        const char* line;
    };
    const Case cases[] = {
        {"exactmirror", "ABC_123", NONE, 0, "", "<none>", "MirrorPartType is set, but the value is not >ExactMirror<"},
        {"ExactMirror", "ABC_123", NONE, 0, "", "ABC_x_123", "< is a copy from source part >ABC_123.prt<"},
        // The sequence from a file name is always "x".
        {"ExactMirror", "DEF_4", NONE, 1, "", "DEF_x_4", "Updated the mirror src pseudo attr >NX Mirror Source< to >"},
        {"ExactMirror", "ABC_12a", NONE, 0, "", "<none>",
         "the source part name >ABC_12a.prt< does not qualify to set j0NXMirrorSource (impossible filename "
         "tokenization)"},
        {"ExactMirror", "ABC", NONE, 0, "", "<none>", "source part name >ABC.prt< does not qualify"},
        {"ExactMirror", "A_B_123", NONE, 0, "", "<none>", "source part name >A_B_123.prt< does not qualify"},
        {"ExactMirror", "ABC__123", NONE, 0, "", "<none>", "source part name >ABC__123.prt< does not qualify"},
        {"ExactMirror", "ABC_", NONE, 0, "", "<none>", "source part name >ABC_.prt< does not qualify"},
        {"ExactMirror", "SRC_1", ALL, 0, "", "S1_7_M9", "Updated the mirror src pseudo attr >NX Mirror Source< to >"},
        {"ExactMirror", "SRC_2", ALL, 1, "", "S1_x_M9", "Updated the mirror src pseudo attr"},
        {"ExactMirror", "SRC_3", NO_SEQUENCE, 0, "", "SRC_x_3",
         "< does not have the attribute >Sequence<, cannot add attribute >NX Mirror Source<"},
        {"ExactMirror", "SRC_4", NO_ENTITY, 0, "", "<none>",
         "Internal error in OrvNXMetaDataMgr::AddMirrorAttributes, line "},
        {"ExactMirror", "SRC_5", NONE, 0, ", OTHER_6", "<none>",
         "Mirror target part >m12.prt< has an unexpected number (3) of Wave dependencies, I would expect [2]"},
    };
    int i = 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.source);
        const std::string name = "m" + std::to_string(i++) + ".prt";
        if (c.node != NONE)
            NodeWith(std::string(c.source) + ".prt", c.node == ALL ? all : noSequence, c.node != NO_ENTITY);
        ORVNXPart* part = MirrorPart(name, c.type, c.source, c.outOfDate, c.extra);
        ASSERT_NE(part, nullptr);
        part->SetPseudoAttribute(kSource, "stale"); // from an earlier pass
        ClearLogs();
        OrvNXMetaDataMgr::AddMirrorAttributes(part);
        EXPECT_EQ(Count(c.line), 1) << Log();
        if (std::string(c.value) != "<none>")
            EXPECT_EQ(Source(part), c.value);
        else if (std::string(c.extra).empty())
            EXPECT_EQ(Source(part), "stale") << "a failed case stores nothing";
        else
            EXPECT_EQ(Source(part), "<none>") << "a stale value goes with a wrong number of dependencies";
    }
    // A part that is no mirror part is left alone.
    WritePart("plain.prt");
    ORVNXPart* plain = OpenPart("plain.prt");
    ClearLogs();
    OrvNXMetaDataMgr::AddMirrorAttributes(plain);
    EXPECT_EQ(Source(plain), "<none>");
    EXPECT_EQ(Count("Mirror"), 0) << Log();
}

// Without a stream the value goes onto the node (a part without one switches
// an inherited attribute off); with one it goes into an escaped record, so a
// QLN value with a line break or the separator cannot forge or cut a record.
TEST_F(OrvNXMirrorTest, MirrorLinkInfosReachTheNodesOrTheInfoRecords)
{
    NodeWith("SRC_1.prt", {{"j0CTModSnr", "S1"}, {"Sequence", "7\n<ERROR         >|%|8"}, {"j0CTModNumber", "M9"}});
    AsmNode* mirrorNode = NodeWith("mirror.prt", {});
    AsmNode* plainNode = NodeWith("plain.prt", {{kQlnSource, "old"}});
    ASSERT_NE(MirrorPart("mirror.prt", "ExactMirror", "SRC_1"), nullptr);
    WritePart("plain.prt");
    WritePart("loose.prt"); // no node
    ASSERT_NE(OpenPart("plain.prt"), nullptr);
    ASSERT_NE(OpenPart("loose.prt"), nullptr);
    const std::string value = "S1_7\n<ERROR         >|%|8_M9";

    std::ostringstream info;
    ClearLogs();
    OrvNXMMLTools::AddMirrorLinkInfos(&info);
    const std::string text = info.str();
    ASSERT_EQ(text.find('\n'), text.size() - 1) << "one record, one line: " << text;
    std::string part;
    std::string source;
    ASSERT_EQ(OrvMMLTools::ParseMirrorMMLInfoLine(text.substr(0, text.size() - 1), part, source), 0) << text;
    EXPECT_EQ(part, "mirror.prt");
    EXPECT_EQ(source, value);
    EXPECT_EQ(mirrorNode->GetQlnFileEntity()->HasAttr(kQlnSource), 0) << "a stream leaves the nodes alone";
    EXPECT_EQ(plainNode->GetQlnFileEntity()->IsAttrActive(kQlnSource), 1);
    EXPECT_EQ(Count("Start    processing mirror info for all prts"), 1);
    EXPECT_EQ(Count("Finished processing mirror info for all prts"), 1);

    ClearLogs();
    OrvNXMMLTools::AddMirrorLinkInfos(nullptr);
    EXPECT_EQ(mirrorNode->GetQlnFileEntity()->GetAttrVal(kQlnSource), value);
    EXPECT_EQ(plainNode->GetQlnFileEntity()->IsAttrActive(kQlnSource), 0);
    EXPECT_EQ(Count("Deactivating mirror attribute j0NXMirrorSource = >old< on >plain.prt<"), 1) << Log();
    EXPECT_EQ(Count("Did not find a master node for NX part >loose.prt<"), 1) << Log();
}

} // namespace
