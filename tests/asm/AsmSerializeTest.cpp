/*
 * Writes an assembly structure into entities or text and reads it back, then compares both sides.
 * BuildStructure makes five nodes and five links outside the master structure, Write turns them
 * into one writer each, and ReadBack feeds the writers' meta entities to readers that fill
 * g_MasterAsmStruct. Nodes must be read before links, because a link reader looks up its father
 * and child among the nodes already there. The serialization mode is static and decides what a
 * record contains, so tests set it just for the writing and put it back before reading.
 */
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "AsmTestSupport.h"
#include "asm/AsmLeafNXPart.h"
#include "asm/AsmLinkSerialize.h"
#include "asm/AsmNodeNXProd.h"
#include "asm/AsmNodeSerialize.h"
#include "asm/AsmSerialize.h"
#include "tests/support/OrvQLNTestState.h"
#include "tests/support/OrvAsmTestState.h"

namespace
{

// Keeps the original structure, its writers and its entities alive side by side, since writers and
// nodes refer to each other by plain pointers while ReadBack runs.
class AsmSerializeTest : public AsmTest
{
protected:
    // Root R holds two instances of sub-assembly A and one of B; A holds part
    // X from /a, B holds part X from /b: both parts have the node id X.prt.
    void BuildStructure()
    {
        // The order of these calls fixes the indexes used by the tests: root 0, subA 1, subB 2,
        // partA 3, partB 4.
        root = Add(new AsmNodeNXProd("/w/R.prt"));
        subA = Add(new AsmNodeNXProd("/w/A.prt"));
        subB = Add(new AsmNodeNXProd("/w/B.prt"));
        partA = Add(new AsmLeafNXPart("/a/X.prt"));
        partB = Add(new AsmLeafNXPart("/b/X.prt"));
        int n = 0;
        // Each node gets its own values, such as P3, "Label 3" and R3 for partA, so that a mix-up
        // between two nodes shows in the comparison. The counter moves on only with the revision,
        // the last of the three.
        for (AsmNode* node : original.nodes)
        {
            node->SetMetaDataEncoding(2);
            node->SetProductIdentifier("P" + std::to_string(n));
            node->SetProductLabel("Label " + std::to_string(n));
            node->SetProductRevision("R" + std::to_string(n++));
        }
        // These values differ from those of the other nodes, so the round trip also covers fields
        // that are not at their starting value.
        partB->SetProductIdentifierQuellin("Q4");
        partB->SetCreateFile(-1);
        subA->SetClassification(CLASSIF_BY_SIZE);
        root->SetOrigRoot(1);
        version = std::make_unique<OrvQLNEntity>("J0prtver", ORV_QLN_SOURCE_INFILE);
        version->SetId("ID100", 0);
        master = std::make_unique<OrvQLNEntity>("J0prtmst", ORV_QLN_SOURCE_INFILE);
        // The id is given without its prefix here and with it for the version above; the written
        // text has ID101 and ID100, so both forms end up prefixed.
        master->SetId("101", 0);
        // Only partA carries a version and a master, which gives node 3 two role attributes in its
        // meta entity.
        partA->SetQlnVersionEntity(version.get(), 0);
        partA->SetQlnMasterEntity(master.get(), 0);
        relation = std::make_unique<OrvQLNEntity>("J2pprdst", ORV_QLN_SOURCE_INFILE);
        relation->SetId("102", 0);

        // A quarter turn about z, and a shift whose first value has more digits than the record
        // keeps.
        const double turn[3][3] = {{0, -1, 0}, {1, 0, 0}, {0, 0, 1}};
        const double shift[3] = {0.123456789, -2, 3};
        Link(root, subA, turn, shift, "A.1", 1);
        // The only link with a relation entity and with a negative count; it is child 1 of the
        // root.
        Link(root, subA, turn, shift, "A.2", -1)->SetQlnEntity(relation.get());
        Link(root, subB, turn, shift, "B.1", 3);
        Link(subA, partA, turn, shift, "X.1", 1);
        Link(subB, partB, turn, shift, "X.1", 1);
    }

    AsmNode* Add(AsmNode* node)
    {
        // Every node is listed twice: as a plain pointer for the order and in owned for its
        // lifetime.
        original.nodes.emplace_back(node);
        owned.emplace_back(node);
        return node;
    }
    AsmLink* Link(AsmNode* father, AsmNode* child, const double r[3][3], const double t[3], const char* name,
                  int relCount)
    {
        // The link enters itself with father and child on construction, so original.links is a
        // list for the writers and does not own it.
        auto* link = new AsmLink(father, child, r, t, 1.0, 1);
        link->SetInstanceName(name);
        link->SetRelCount(relCount);
        link->SetVisState(1);
        original.links.push_back(link);
        return link;
    }

    // Writes every node, then every link, as a writer would.
    void Write()
    {
        for (AsmNode* node : original.nodes)
        {
            // Writers are kept after this loop because ReadBack takes the meta entities from them.
            // Calling Write again appends further writers and leaves the earlier ones in place.
            auto writer = std::make_unique<AsmNodeSerialize>(node);
            writer->SynchFromNode();
            nodeWriters.push_back(std::move(writer));
        }
        for (AsmLink* link : original.links)
        {
            auto writer = std::make_unique<AsmLinkSerialize>(link);
            writer->SynchFromLink();
            linkWriters.push_back(std::move(writer));
        }
    }

    // Reads everything back into the master structure the way the importer
    // does: nodes first, role attributes resolved through the entity registry.
    void ReadBack()
    {
        for (auto& writer : nodeWriters)
        {
            // The writer's own meta entity is handed over, so the reader works on the attributes
            // and never sees the original node.
            OrvQLNEntity* meta = writer->GetEntity(ASM_SER_ENTITY_TYPE_META, 1, 0);
            AsmNodeSerialize reader(meta);
            // The role names double as attribute names. For partA the master role yields ID101 and
            // the version role ID100; a role the node did not have yields an empty id and is
            // skipped.
            for (int role = ASM_SER_ENTITY_TYPE_QLN_MASTER_ENTITY; role <= ASM_SER_ENTITY_TYPE_QLN_ITEMREV_ENTITY;
                 ++role)
            {
                const std::string id = meta->GetOptAttrVal(AsmSerialize::GetEntityTypeAsString(role));
                if (!id.empty())
                    reader.AddEntity(OrvQLNEntity::GetEntityByPrefixedId(id), role, 1);
            }
            // Roles have to be attached before this call, which builds the node from the meta
            // entity and the entities added so far.
            reader.SynchToNode();
            // Appending in writing order keeps index i the same on both sides.
            g_MasterAsmStruct.AppendNode(reader.GetNode());
        }
        for (auto& writer : linkWriters)
        {
            OrvQLNEntity* meta = writer->GetEntity(ASM_SER_ENTITY_TYPE_META, 0, 0);
            AsmLinkSerialize reader(meta);
            const std::string id = meta->GetOptAttrVal("ASM_SER_ENTITY_TYPE_QLN_REL_ENTITY");
            // An empty id means the link had no relation, as for four of the five links.
            if (!id.empty())
            {
                reader.AddEntity(OrvQLNEntity::GetEntityByPrefixedId(id), ASM_SER_ENTITY_TYPE_QLN_REL_ENTITY, 0);
            }
            // Needs both end nodes in the master structure already; the new link hangs itself
            // between them, so nothing is appended here.
            reader.SynchToLink();
        }
    }

    // Drops the structure, its writers and the numbers they took, so that a
    // test can build and write it once more from the same start.
    void ForgetStructure()
    {
        // Writers go first and entities last, because writers refer to nodes and links, and nodes
        // and links to the entities.
        linkWriters.clear();
        nodeWriters.clear();
        owned.clear();
        original.nodes.clear();
        original.links.clear();
        version.reset();
        master.reset();
        relation.reset();
        // Serials, link ids and the registry go on counting across structures. Without these
        // resets a second build would get other numbers and its text would differ from the first.
        OrvAsmTestState::ResetNodeSerials();
        OrvAsmTestState::ResetLinkIds();
        OrvQLNTestState::ResetEntityRegistry();
    }

    void TearDown() override
    {
        // The same order as in ForgetStructure; the three entities are members and outlive the
        // nodes.
        linkWriters.clear();
        nodeWriters.clear();
        owned.clear();
        AsmTest::TearDown();
    }

    // The structure as it was built, in plain pointers: nodes belong to owned.
    struct
    {
        std::vector<AsmNode*> nodes;
        std::vector<AsmLink*> links;
    } original;
    std::vector<std::unique_ptr<AsmNode>> owned;
    std::vector<std::unique_ptr<AsmNodeSerialize>> nodeWriters;
    std::vector<std::unique_ptr<AsmLinkSerialize>> linkWriters;
    std::unique_ptr<OrvQLNEntity> version, master, relation;
    AsmNode *root = nullptr, *subA = nullptr, *subB = nullptr, *partA = nullptr, *partB = nullptr;
};

TEST_F(AsmSerializeTest, NodeMetaEntityAttributes)
{
    BuildStructure();
    Write();
    // Index 3 is partA, the node with the most roles attached.
    OrvQLNEntity* meta = nodeWriters[3]->GetEntity(ASM_SER_ENTITY_TYPE_META, 1, 0);
    ASSERT_NE(meta, nullptr);
    // The list fixes the order as well as the names. The two role attributes stand between the
    // classification and the key, master before version, although the version was set first.
    const std::vector<std::string> expected = {"Class",
                                               "Asm-node-id",
                                               "Filename",
                                               "Localname",
                                               "External_name",
                                               "External_path",
                                               "External_name_new",
                                               "External_path_new",
                                               "Product_identifier",
                                               "Product_identifier_quellin",
                                               "Product_label",
                                               "Product_revision",
                                               "Product_definition",
                                               "Product_description",
                                               "Doc_uuid",
                                               "Is_additional_rep",
                                               "Create_file",
                                               "Is_external",
                                               "Is_external_imported",
                                               "Orv_is_lu",
                                               "Is_ktv",
                                               "Is_suppr",
                                               "Is_comp",
                                               "Is_orig_root",
                                               "Node_classification",
                                               "ASM_SER_ENTITY_TYPE_QLN_MASTER_ENTITY",
                                               "ASM_SER_ENTITY_TYPE_QLN_VERSION_ENTITY",
                                               "Asm-node-key"};
    ASSERT_EQ(meta->GetAttrCount(), static_cast<int>(expected.size()));
    for (size_t i = 0; i < expected.size(); ++i)
    {
        // Attribute names are stored in a normalized form, so the expected name goes through the
        // same step before the comparison.
        EXPECT_EQ(meta->GetAttrNameAtPosition(static_cast<int>(i)), OrvQLNEntity::NormalizeAttrName(expected[i]));
    }
    EXPECT_EQ(meta->GetAttrVal("ASM_SER_ENTITY_TYPE_QLN_VERSION_ENTITY"), "ID100");
    EXPECT_EQ(meta->GetAttrEncoding("Is_comp"), ORV_QLN_ATTR_ENCODING_UTF8);

    // Serialize writes the meta entity and the attached ones from what SynchFromNode collected
    // earlier.
    std::ostringstream out;
    nodeWriters[3]->Serialize(&out);
    const std::string text = out.str();
    // Meta entity first, then the attached entities by role: the same in every run.
    EXPECT_EQ(text.rfind("<Internal_entity_type_asmnode x-id=\"ID", 0), 0u) << text;
    // The master comes before the version by role, even though its id 101 is the higher one.
    EXPECT_LT(text.find("<J0prtmst x-id=\"ID101\""), text.find("<J0prtver x-id=\"ID100\""));
    EXPECT_ABORT(nodeWriters[3]->Serialize(nullptr), "Internal error in AsmSerialize::Serialize");
}

TEST_F(AsmSerializeTest, ThreeLevelStructureReadsBackTheSame)
{
    BuildStructure();
    Write();
    ReadBack();
    ASSERT_EQ(g_MasterAsmStruct.GetNumNodes(), 5);
    for (int i = 0; i < 5; ++i)
    {
        SCOPED_TRACE(i);
        const AsmNode* before = original.nodes[i];
        AsmNode* after = g_MasterAsmStruct.GetNode(i);
        // In the default mode the kind of a node is not written, so products and parts alike come
        // back as plain nodes.
        EXPECT_EQ(after->GetClassId(), ASMNODE);
        EXPECT_EQ(after->GetId(), before->GetId());
        EXPECT_EQ(after->GetExternalName(), before->GetExternalName());
        EXPECT_EQ(after->GetExternalPath(), before->GetExternalPath());
        EXPECT_EQ(after->GetUniqueExternalFullPath(), before->GetUniqueExternalFullPath());
        EXPECT_EQ(after->GetProductIdentifier(), before->GetProductIdentifier());
        EXPECT_EQ(after->GetProductIdentifierQuellin(), before->GetProductIdentifierQuellin());
        EXPECT_EQ(after->GetProductLabel(), before->GetProductLabel());
        EXPECT_EQ(after->GetProductRevision(), before->GetProductRevision());
        EXPECT_EQ(after->GetCreateFile(), before->GetCreateFile());
        EXPECT_EQ(after->GetClassification(), before->GetClassification());
        EXPECT_EQ(after->IsOrigRoot(), before->IsOrigRoot());
        // The value set in BuildStructure, which the encoding must keep through the record.
        EXPECT_EQ(after->GetMetaDataEncoding(), 2);
        EXPECT_EQ(after->IsProductLabelSet(), 1);
        EXPECT_EQ(after->GetNumFathers(), before->GetNumFathers());
        EXPECT_EQ(after->GetNumChildren(), before->GetNumChildren());
        // Children are compared by position, so the order of the links below a father has to
        // survive too.
        for (uint64_t c = 0; c < before->GetNumChildren(); ++c)
        {
            const AsmLink* linkBefore = before->GetChildLink(c);
            const AsmLink* linkAfter = after->GetChildLink(c);
            EXPECT_EQ(linkAfter->GetInstanceName(), linkBefore->GetInstanceName());
            // A negative count is read as 0: A.2 goes in with -1 and comes out with 0, while 1 and
            // 3 stay.
            EXPECT_EQ(linkAfter->GetRelCount(), linkBefore->GetRelCount() < 0 ? 0 : linkBefore->GetRelCount());
            EXPECT_EQ(linkAfter->GetVisState(), 1);
            EXPECT_EQ(linkAfter->Compare(*linkBefore, 1), 0);
            // The originals still exist, so a link that is read takes a new id instead of the
            // written one.
            EXPECT_NE(linkAfter->GetId(), linkBefore->GetId());
            // The child is the node read from the same written node.
            EXPECT_EQ(linkAfter->GetChild()->GetExternalPath(), linkBefore->GetChild()->GetExternalPath());
        }
    }
    AsmNode* readPartA = g_MasterAsmStruct.GetNode(3);
    // The pointers themselves are equal: the registry returns the entity with that id and no copy
    // is made.
    EXPECT_EQ(readPartA->GetQlnVersionEntity(), version.get());
    EXPECT_EQ(readPartA->GetQlnMasterEntity(), master.get());
    EXPECT_EQ(g_MasterAsmStruct.GetNode(0)->GetChildLink(1)->GetQlnEntity(), relation.get());
    double r[3][3], t[3], s;
    g_MasterAsmStruct.GetNode(0)->GetChildLink(0)->GetTransformation(r, t, s);
    // 0.123456789 comes back rounded to seven decimal places.
    EXPECT_EQ(t[0], 0.1234568);
    // B's part is the one from /b although both parts have the id X.prt.
    EXPECT_EQ(g_MasterAsmStruct.GetNode(2)->GetChildLink(0)->GetChild(), g_MasterAsmStruct.GetNode(4));
}

// A piece written for a sub-process keeps the kind of each node: the child
// inserts a product and a part with different reference sets.
TEST_F(AsmSerializeTest, PieceForASubProcessKeepsTheNodeKinds)
{
    BuildStructure();
    // The mode must be on while the writers collect their data, for that is when the node kind
    // enters the record. It is taken back at once so that reading and later tests run in the
    // default mode.
    OrvQLNEntity::SetSerializationMode(ORV_QLN_SER_SUBPROC_INFILE);
    Write();
    OrvQLNEntity::SetSerializationMode(ORV_QLN_SER_UNDEFINED);
    ReadBack();
    ASSERT_EQ(g_MasterAsmStruct.GetNumNodes(), 5);
    for (int i = 0; i < 5; ++i)
    {
        SCOPED_TRACE(i);
        // Compared with the original kind, where the default mode would give ASMNODE for each
        // node.
        EXPECT_EQ(g_MasterAsmStruct.GetNode(i)->GetClassId(), original.nodes[i]->GetClassId());
        EXPECT_EQ(g_MasterAsmStruct.GetNode(i)->GetProductLabel(), original.nodes[i]->GetProductLabel());
    }
    // The class id alone could be carried by a plain node; the casts check that objects of the
    // right C++ type were made.
    EXPECT_NE(dynamic_cast<AsmNodeNXProd*>(g_MasterAsmStruct.GetNode(0)), nullptr);
    EXPECT_NE(dynamic_cast<AsmLeafNXPart*>(g_MasterAsmStruct.GetNode(3)), nullptr);
}

// The instance name a PLMXML or XPDM file gives reaches the piece: a link
// with one carries it, every other link keeps the record it always had.
TEST_F(AsmSerializeTest, ExchangeInstanceNameTravelsWhereALinkHasOne)
{
    BuildStructure();
    // Link 0 is A.1 below the root; no other link gets such a name.
    original.links[0]->SetExtInstanceName("bolt_1");
    std::ostringstream out;
    for (AsmLink* link : original.links)
    {
        // Write puts out the record directly from the link, without SynchFromLink before it.
        AsmLinkSerialize writer(link);
        writer.Write(&out);
    }
    const std::string text = out.str();
    EXPECT_NE(text.find("Ext_instancename=\"bolt_1\""), std::string::npos) << text;
    // The first and the last occurrence are the same place, so exactly one of the five records has
    // the attribute.
    EXPECT_EQ(text.find("Ext_instancename"), text.rfind("Ext_instancename")) << text;
    // The same attribute has to come through the entity path as well, which ReadBack uses.
    Write();
    ReadBack();
    AsmNode* readRoot = g_MasterAsmStruct.GetNode(0);
    EXPECT_EQ(readRoot->GetChildLink(0)->GetExtInstanceName(), "bolt_1");
    // A missing attribute reads as an empty name.
    EXPECT_EQ(readRoot->GetChildLink(1)->GetExtInstanceName(), "");
}

// A piece learns which values its importer never read: it then leaves the
// part's own values alone where one process does. Other files keep their
// records.
TEST_F(AsmSerializeTest, PieceKnowsWhichMetadataWasNeverRead)
{
    // Only the identifier is set; label and revision were never given, which is what the two modes
    // treat differently.
    AsmNode* bare = Add(new AsmLeafNXPart("/w/Y.prt"));
    bare->SetMetaDataEncoding(2);
    bare->SetProductIdentifier("Y");
    for (const OrvQLNSerializationMode mode : {ORV_QLN_SER_UNDEFINED, ORV_QLN_SER_SUBPROC_INFILE})
    {
        SCOPED_TRACE(mode);
        OrvQLNEntity::SetSerializationMode(mode);
        std::ostringstream out;
        // The direct record and the writer made in the next line are both produced while the mode
        // is set.
        AsmNodeSerialize(bare).Write(&out);
        Write();
        OrvQLNEntity::SetSerializationMode(ORV_QLN_SER_UNDEFINED);
        // Compares two truth values, so the attribute must be present for the sub-process and
        // absent otherwise.
        EXPECT_EQ(out.str().find("Metadata_set=\"1\"") != std::string::npos, mode != ORV_QLN_SER_UNDEFINED)
            << out.str();
        ReadBack();
        AsmNode* read = g_MasterAsmStruct.GetNode(0);
        EXPECT_EQ(read->IsProductIdentifierSet(), 1);
        // Without the extra attribute the reader cannot tell an unset label from an empty one and
        // counts it as set.
        EXPECT_EQ(read->IsProductLabelSet(), mode == ORV_QLN_SER_UNDEFINED ? 1 : 0);
        EXPECT_EQ(read->IsProductRevisionSet(), mode == ORV_QLN_SER_UNDEFINED ? 1 : 0);
        // Otherwise the second pass would read the first pass's writer again, and node 0 would
        // come from the wrong mode.
        nodeWriters.clear();
        // The read node has to go too, since the loop takes the result from index 0.
        g_MasterAsmStruct.Clear();
    }
}

// Both nodes live on the stack and are never appended to the master structure, so the lookup by id
// finds no father. The id in the message is the file name without its folder.
TEST_F(AsmSerializeTest, LinkWithUnknownFatherAborts)
{
    AsmNode father("/w/F.prt", "");
    AsmNode child("/w/C.prt", "");
    auto* link = new AsmLink(&father, &child, 1);
    AsmLinkSerialize writer(link);
    writer.SynchFromLink();
    AsmLinkSerialize reader(writer.GetEntity(ASM_SER_ENTITY_TYPE_META, 0, 0));
    EXPECT_ABORT(reader.SynchToLink(), "Did not find father node with ID F.prt");
    // The abort must not leave a half-made link in the reader.
    EXPECT_EQ(reader.GetLink(), nullptr);
    // Takes the link off the child by its index before the two local nodes are destroyed.
    child.RemoveFather(0, 1);
}

TEST_F(AsmSerializeTest, LinkReaderWithoutMetaEntityAbortsAndKeepsNothing)
{
    // The cast picks the constructor for entities; a bare null would also fit the one for links.
    AsmLinkSerialize reader(static_cast<OrvQLNEntity*>(nullptr));
    EXPECT_ABORT(reader.SynchToLink(),
                 "Internal error in AsmLinkSerialize::SynchToFatherAndChild : no meta entity present");
    EXPECT_EQ(reader.GetLink(), nullptr);
}

TEST_F(AsmSerializeTest, EntityRoles)
{
    // Both numbers lie outside the known roles, one above and one below, and get the placeholder
    // text instead of a read past the names.
    EXPECT_EQ(AsmSerialize::GetEntityTypeAsString(11), "<unknown asm_ser_ent_type>");
    EXPECT_EQ(AsmSerialize::GetEntityTypeAsString(-1), "<unknown asm_ser_ent_type>");
    OrvQLNEntity first("J0prtmst", ORV_QLN_SOURCE_INFILE);
    OrvQLNEntity second("J0prtmst", ORV_QLN_SOURCE_INFILE);
    AsmNodeSerialize serializer(static_cast<AsmNode*>(nullptr));
    // A null entity is ignored and does not occupy the role, for the next call can still fill it.
    serializer.AddEntity(nullptr, 3, 1);
    serializer.AddEntity(&first, 3, 1);
    // A role holds one entity: the second is refused with a log entry and the first stays.
    serializer.AddEntity(&second, 3, 1);
    EXPECT_NE(Log().find("Entity of type >ASM_SER_ENTITY_TYPE_QLN_MASTER_ENTITY< already exists"), std::string::npos);
    EXPECT_EQ(serializer.GetEntity(3, 1, 0), &first);
    // The serializer was made without a node, so there is nothing to take data from.
    EXPECT_ABORT(serializer.SynchFromNode(), "Internal error in AsmNodeSerialize::SynchFromNode");
}

} // namespace

namespace
{

// Two runs over the same input write the same text: no address enters the file.
TEST_F(AsmSerializeTest, OutputIsTheSameFromRunToRun)
{
    // The reference in the loop writes straight into the array, one complete text for each run.
    std::string runs[2];
    for (std::string& text : runs)
    {
        BuildStructure();
        Write();
        std::ostringstream out;
        for (auto& writer : nodeWriters)
            writer->Serialize(&out);
        for (auto& writer : linkWriters)
            writer->Serialize(&out);
        text = out.str();
        // Has to run before the next build, or serials and ids would go on from the first run and
        // the texts would differ for that reason alone.
        ForgetStructure();
    }
    // Two empty texts would be equal too and prove nothing.
    EXPECT_FALSE(runs[0].empty());
    EXPECT_EQ(runs[0], runs[1]);
    EXPECT_EQ(runs[0].find("IDARTIFIC"), std::string::npos);
}

// A node's record written straight from the node holds the bytes its meta
// entity would: with the node kind and without, an entity held in two roles
// written once.
TEST_F(AsmSerializeTest, NodeRecordsWrittenStraightAreTheMetaEntitysBytes)
{
    for (const OrvQLNSerializationMode mode : {ORV_QLN_SER_UNDEFINED, ORV_QLN_SER_SUBPROC_INFILE})
    {
        SCOPED_TRACE(mode);
        std::string runs[2];
        // Pass 0 goes through the meta entity with SynchFromNode and Serialize, pass 1 calls
        // Write. Each pass builds the structure anew, so both start with the same numbers.
        for (int straight = 0; straight < 2; ++straight)
        {
            BuildStructure();
            // The entity that is already partA's master gets two more roles on partB, which is the
            // case where it could be written twice for one node.
            partB->SetQlnFileEntity(master.get(), 0);
            partB->SetQlnV5FileEntity(master.get(), 0);
            OrvQLNEntity::SetSerializationMode(mode);
            std::ostringstream out;
            for (AsmNode* node : original.nodes)
            {
                AsmNodeSerialize writer(node);
                if (straight != 0)
                {
                    writer.Write(&out);
                    // No meta entity may come into being on the direct way, which shows that the
                    // two passes really use different code.
                    EXPECT_EQ(writer.GetEntity(ASM_SER_ENTITY_TYPE_META, 1, 0), nullptr);
                }
                else
                {
                    writer.SynchFromNode();
                    writer.Serialize(&out);
                }
            }
            runs[straight] = out.str();
            // Reset inside the loop because the next pass builds its structure before it sets the
            // mode again.
            OrvQLNEntity::SetSerializationMode(ORV_QLN_SER_UNDEFINED);
            ForgetStructure();
        }
        EXPECT_EQ(runs[1], runs[0]);
        EXPECT_EQ(runs[0].find("Node_kind") != std::string::npos, mode != ORV_QLN_SER_UNDEFINED);
        EXPECT_NE(runs[0].find("Asm_ser_entity_type_qln_v5file_entity=\"ID101\""), std::string::npos) << runs[0];
        // Once for part A, once for part B's two roles.
        size_t masters = 0;
        // The search text ends with a blank so that only the opening of the element counts. Going
        // on from at + 1 finds the next one and ends when none is left.
        for (size_t at = runs[0].find("<J0prtmst "); at != std::string::npos; at = runs[0].find("<J0prtmst ", at + 1))
            ++masters;
        // Three roles refer to the master in all, but partB's two share one element: one for partA
        // and one for partB make two.
        EXPECT_EQ(masters, 2u) << runs[0];
    }
}

} // namespace
