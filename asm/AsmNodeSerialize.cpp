/*
 * Turns an assembly node into a meta record followed by its QLN entities, and builds a node from
 * such records again. Write takes a short way that streams the values directly and falls back to
 * collecting entities and serializing them. SynchToNode goes the other way: it creates a node,
 * fills it from the meta record, enters it in a process-wide map by key and attaches the entities.
 * FindReadNode looks nodes up in that map, which holds plain pointers, so a node has to be
 * forgotten when it is deleted. Attribute names and their order must agree between both ways of
 * writing.
 */
#include "asm/AsmNodeSerialize.h"

#include <algorithm>
#include <cstdlib>
#include <iterator>
#include <string_view>
#include <vector>

#include "asm/AsmNode.h"
#include "base/log/OrvQuorel.h"
#include "base/system/OrvSystemTools.h"
#include "qln/OrvQLNEntity.h"

namespace
{

// Nodes read so far, by the key in their record. The map does not own them: clearing it deletes no
// node.
std::map<std::string, AsmNode*>& ReadNodes()
{
    static std::map<std::string, AsmNode*> nodes;
    return nodes;
}

// The order carries meaning: bit i of the role masks in WriteRecord and NodeLayout stands for
// kRoles[i], and both ways of writing list the roles in this order. A new role also needs a case
// in EntityOfRole and a line in AttachQlnEntities.
const int kRoles[] = {ASM_SER_ENTITY_TYPE_QLN_MASTER_ENTITY,     ASM_SER_ENTITY_TYPE_QLN_VERSION_ENTITY,
                      ASM_SER_ENTITY_TYPE_QLN_PRIMFOLDER_ENTITY, ASM_SER_ENTITY_TYPE_QLN_SECFOLDER_ENTITY,
                      ASM_SER_ENTITY_TYPE_QLN_FILE_ENTITY,       ASM_SER_ENTITY_TYPE_QLN_V5FILE_ENTITY,
                      ASM_SER_ENTITY_TYPE_QLN_ITEMREV_ENTITY};

// Null stands both for a role the node does not fill and for an unknown role.
OrvQLNEntity* EntityOfRole(const AsmNode* node, int role)
{
    switch (role)
    {
    case ASM_SER_ENTITY_TYPE_QLN_MASTER_ENTITY: return node->GetQlnMasterEntity();
    case ASM_SER_ENTITY_TYPE_QLN_VERSION_ENTITY: return node->GetQlnVersionEntity();
    case ASM_SER_ENTITY_TYPE_QLN_PRIMFOLDER_ENTITY: return node->GetQlnPrimFolderEntity();
    case ASM_SER_ENTITY_TYPE_QLN_SECFOLDER_ENTITY: return node->GetQlnSecFolderEntity();
    case ASM_SER_ENTITY_TYPE_QLN_FILE_ENTITY: return node->GetQlnFileEntity();
    case ASM_SER_ENTITY_TYPE_QLN_V5FILE_ENTITY: return node->GetQlnV5FileEntity();
    case ASM_SER_ENTITY_TYPE_QLN_ITEMREV_ENTITY: return node->GetQlnItemrevEntity();
    default: return nullptr;
    }
}

// Empty or non-numeric text gives 0, so a number without a value reads as "no" for the flags.
int ToInt(const std::string& text)
{
    return std::atoi(text.c_str());
}

// Which of number, label and revision an importer set (bits 1, 2 and 4).
const char* const kMetadataSet = "Metadata_set";

// Number and revision set but no label gives 1 | 0 | 4 = 5. SynchToMetaData takes the bits apart
// with the same masks, so the two must change together.
int MetadataSetBits(const AsmNode& node)
{
    return (node.IsProductIdentifierSet() != 0 ? 1 : 0) | (node.IsProductLabelSet() != 0 ? 2 : 0) |
           (node.IsProductRevisionSet() != 0 ? 4 : 0);
}

} // namespace

AsmNodeSerialize::AsmNodeSerialize(AsmNode* node) : mNode(node) {}

// Starts the reading direction: SynchToNode takes the record from the meta slot. Further entities
// have to be added before that call, as it attaches them at its end.
AsmNodeSerialize::AsmNodeSerialize(OrvQLNEntity* metaEntity)
{
    AddEntity(metaEntity, ASM_SER_ENTITY_TYPE_META, 1);
}

// Serial number 42 gives "N42". A null node gives an empty key, under which no node is ever
// entered in the map.
std::string AsmNodeSerialize::GetNodeKey(const AsmNode* node)
{
    return node == nullptr ? std::string() : "N" + std::to_string(node->GetSerialNo());
}

// Uses find and not the [] operator, which would enter a null node for an unknown key.
AsmNode* AsmNodeSerialize::FindReadNode(const std::string& key)
{
    auto found = ReadNodes().find(key);
    return found == ReadNodes().end() ? nullptr : found->second;
}

// Without a reset, keys from an earlier read would still lead to the nodes of that read.
void AsmNodeSerialize::ResetReadNodes()
{
    ReadNodes().clear();
}

// Searches by pointer because the key cannot be worked out from the node: the map uses the key
// from the record, while GetNodeKey would use the serial number of the node created on reading.
void AsmNodeSerialize::ForgetReadNode(const AsmNode* node)
{
    std::erase_if(ReadNodes(), [node](const auto& entry) { return entry.second == node; });
}

void AsmNodeSerialize::SynchFromNode()
{
    if (mNode == nullptr)
    {
        OrvQuorel::Abort("Internal error in AsmNodeSerialize::SynchFromNode", 1);
        return;
    }
    SynchFromMetaData();
    AddQlnEntities();
}

void AsmNodeSerialize::SynchFromMetaData()
{
    OrvQLNEntity* meta = GetEntity(ASM_SER_ENTITY_TYPE_META, 1, 1);
    if (meta == nullptr)
    {
        OrvQuorel::Abort("Internal error in AsmNodeSerialize::SynchFromMetaData", 1);
        return;
    }
    meta->SetId(meta->GetAddressAsStr(), 0);
    const AsmNode& node = *mNode;
    // Each text is marked as UTF-8; on reading, the node takes its encoding from the mark on
    // Product_label.
    auto text = [meta](const char* name, const std::string& value)
    { meta->SetAttrVal(name, value, ORV_QLN_ATTR_ENCODING_UTF8); };
    // These names are repeated in NodeLayout and their values in WriteRecord. A new attribute has
    // to go to the same place in all three, or the two ways of writing produce different records.
    text("Asm-node-id", node.GetId());
    text("Filename", node.GetFilename());
    text("Localname", node.GetLocalname());
    text("External_name", node.GetExternalName());
    text("External_path", node.GetExternalPath());
    text("External_name_new", node.GetExternalNameNew());
    text("External_path_new", node.GetExternalPathNew());
    text("Product_identifier", node.GetProductIdentifier());
    text("Product_identifier_quellin", node.GetProductIdentifierQuellin());
    text("Product_label", node.GetProductLabel());
    text("Product_revision", node.GetProductRevision());
    text("Product_definition", node.GetProductDefinition());
    text("Product_description", node.GetProductDescription());
    text("Doc_uuid", node.GetDocUUID());
    meta->SetAttrValInt("Is_additional_rep", node.IsAdditionalRep());
    meta->SetAttrValInt("Create_file", node.GetCreateFile());
    meta->SetAttrValInt("Is_external", node.IsExternal());
    meta->SetAttrValInt("Is_external_imported", node.IsExternalImported());
    meta->SetAttrValInt("Orv_is_lu", node.GetLU());
    meta->SetAttrValInt("Is_ktv", node.IsKTV());
    meta->SetAttrValInt("Is_suppr", node.IsSuppressed());
    meta->SetAttrValInt("Is_comp", node.IsComponent());
    meta->SetAttrValInt("Is_orig_root", node.IsOrigRoot());
    meta->SetAttrValInt("Node_classification", node.GetClassification());
    // A piece for a sub-process keeps the kind of each node (product, part,
    // drawing, ...): the child inserts components by it.
    if (OrvQLNEntity::GetSerializationMode() != ORV_QLN_SER_UNDEFINED)
    {
        meta->SetAttrValInt("Node_kind", node.mClassId);
        meta->SetAttrValInt(kMetadataSet, MetadataSetBits(node));
    }
    // Only filled roles get an attribute. It holds the output id of the entity, which ties the
    // record to the entity written after it.
    for (int role : kRoles)
    {
        if (OrvQLNEntity* entity = EntityOfRole(mNode, role))
            text(GetEntityTypeAsString(role).c_str(), entity->GetOutputId());
    }
    // Links find their ends by this key when read back; node ids need not be unique.
    text("Asm-node-key", GetNodeKey(mNode));
}

void AsmNodeSerialize::Write(std::ostream* out)
{
    // The short way needs a stream, a node and an empty entity list, since it would leave out
    // entities collected before. A false from WriteRecord must mean that nothing has reached the
    // stream, because the whole node is then written below.
    if (out != nullptr && mNode != nullptr && mEntities.empty() && WriteRecord(*out))
        return;
    SynchFromNode();
    Serialize(out);
}

namespace
{
constexpr size_t kRoleCount = std::size(kRoles);

// The names of a node's meta record in the order SynchFromMetaData sets them:
// with the node kind or without, with the roles whose bits are set.
OrvQLNEntity::RecordLayout& NodeLayout(bool withKind, unsigned roles)
{
    // Each combination is built once and kept until the process ends. A std::map does not move its
    // elements, so references handed out earlier stay valid when further layouts are added.
    static std::map<unsigned, OrvQLNEntity::RecordLayout> layouts;
    // The lowest bit holds the kind and the roles sit above it: roles 5 gives 11 with the kind and
    // 10 without, so no two combinations share a key.
    const unsigned key = roles << 1 | (withKind ? 1U : 0U);
    auto found = layouts.find(key);
    if (found != layouts.end())
        return found->second;
    std::vector<std::string> names = {"Asm-node-id",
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
                                      "Node_classification"};
    // The place counts: after the fixed names and before the roles, as in SynchFromMetaData.
    if (withKind)
        names.insert(names.end(), {"Node_kind", kMetadataSet});
    for (size_t i = 0; i < kRoleCount; ++i)
    {
        if ((roles & (1U << i)) != 0)
            names.push_back(AsmSerialize::GetEntityTypeAsString(kRoles[i]));
    }
    names.push_back("Asm-node-key");
    return layouts.emplace(key, OrvQLNEntity::RecordLayout("Internal_entity_type_asmnode", std::move(names)))
        .first->second;
}
} // namespace

// Writes what SynchFromMetaData and Serialize would, without building a meta entity. The names
// come from the layout and the values from an array, so they are matched by position alone.
bool AsmNodeSerialize::WriteRecord(std::ostream& out)
{
    const AsmNode& node = *mNode;
    OrvQLNEntity* entities[kRoleCount];
    unsigned roles = 0;
    // The mask has to be complete before the layout can be chosen. Entities for the first and
    // third role give 1 | 4 = 5.
    for (size_t i = 0; i < kRoleCount; ++i)
    {
        entities[i] = EntityOfRole(mNode, kRoles[i]);
        if (entities[i] != nullptr)
            roles |= 1U << i;
    }
    const bool withKind = OrvQLNEntity::GetSerializationMode() != ORV_QLN_SER_UNDEFINED;
    // The array keeps the strings alive, since the record is written from views into them. The
    // first 24 entries always go into the record, the last two only with the kind.
    const std::string texts[] = {node.GetId(),
                                 node.GetFilename(),
                                 node.GetLocalname(),
                                 node.GetExternalName(),
                                 node.GetExternalPath(),
                                 node.GetExternalNameNew(),
                                 node.GetExternalPathNew(),
                                 node.GetProductIdentifier(),
                                 node.GetProductIdentifierQuellin(),
                                 node.GetProductLabel(),
                                 node.GetProductRevision(),
                                 node.GetProductDefinition(),
                                 node.GetProductDescription(),
                                 node.GetDocUUID(),
                                 std::to_string(node.IsAdditionalRep()),
                                 std::to_string(node.GetCreateFile()),
                                 std::to_string(node.IsExternal()),
                                 std::to_string(node.IsExternalImported()),
                                 std::to_string(node.GetLU()),
                                 std::to_string(node.IsKTV()),
                                 std::to_string(node.IsSuppressed()),
                                 std::to_string(node.IsComponent()),
                                 std::to_string(node.IsOrigRoot()),
                                 std::to_string(node.GetClassification()),
                                 withKind ? std::to_string(node.mClassId) : std::string(),
                                 withKind ? std::to_string(MetadataSetBits(node)) : std::string()};
    // Declared outside the loop for the same reason: the views must still point to living strings
    // when the record is written.
    std::string outputIds[kRoleCount];
    const std::string key = GetNodeKey(mNode);
    // Room for the largest case: 26 texts, 7 roles and the key, 34 in all.
    std::string_view values[std::size(texts) + kRoleCount + 1];
    size_t count = 0;
    // Stops before the last two texts, so 24 of the 26 are taken here.
    for (size_t i = 0; i + 2 < std::size(texts); ++i)
        values[count++] = texts[i];
    if (withKind)
    {
        values[count++] = texts[std::size(texts) - 2];
        values[count++] = texts[std::size(texts) - 1];
    }
    for (size_t i = 0; i < kRoleCount; ++i)
    {
        if (entities[i] == nullptr)
            continue;
        outputIds[i] = entities[i]->GetOutputId();
        values[count++] = outputIds[i];
    }
    values[count++] = key;
    OrvQLNEntity::RecordLayout& layout = NodeLayout(withKind, roles);
    // Without the kind and with two roles there are 24 + 2 + 1 = 27 values, and the layout must
    // have as many names. If the lists have drifted apart in length, this returns before writing
    // and Write takes the long way. An equal count does not prove an equal order.
    if (count != layout.Size() || !OrvQLNEntity::WriteRecord(out, layout, values))
        return false;
    // Then the node's entities by role, as Serialize takes them; an entity
    // held in several roles is written once, in the last of them.
    for (size_t i = 0; i < kRoleCount; ++i)
    {
        // An entity held in the first and fifth role is skipped at the first, since the search
        // finds it again further on, and written at the fifth.
        if (entities[i] == nullptr ||
            std::find(entities + i + 1, entities + kRoleCount, entities[i]) != entities + kRoleCount)
            continue;
        entities[i]->Serialize(out);
    }
    return true;
}

// Passes on null for a role the node does not fill, so AddEntity has to accept that.
void AsmNodeSerialize::AddQlnEntities()
{
    for (int role : kRoles)
        AddEntity(EntityOfRole(mNode, role), role, 1);
}

// Picks the class of the new node from the recorded kind. A missing record or attribute counts as
// ASMNODE. Only the NX kinds listed here go through Create; a record with another kind, such as a
// V5 product, yields a plain AsmNode.
AsmNode* AsmNodeSerialize::NewNodeOfKind(const OrvQLNEntity* meta)
{
    const std::string kind = meta != nullptr ? meta->GetOptAttrVal("Node_kind") : std::string();
    const int classId = kind.empty() ? ASMNODE : std::atoi(kind.c_str());
    switch (classId)
    {
    case ASMNODE_LEAF_NXPART:
    case ASMNODE_LEAF_NXDRW:
    case ASMNODE_NXPROD:
    case ASMNODE_LEAF_NX_JT:
    case ASMNODE_LEAF_NX_KIN_ARC:
    {
        // The prototype serves only to tell Create the kind. It ends with this block, so the new
        // node must not keep a pointer to it.
        AsmNode prototype("dummy", "dummy");
        prototype.mClassId = classId;
        return AsmNode::Create(prototype, false);
    }
    default: return new AsmNode("dummy", "dummy");
    }
}

void AsmNodeSerialize::SynchToNode()
{
    // This call creates the node itself. An object that already has one, from the constructor or
    // an earlier call, is refused, as its pointer would be overwritten.
    if (mNode != nullptr)
    {
        OrvQuorel::Abort("Internal error in AsmNodeSerialize::SynchToNode", 1);
        return;
    }
    mNode = NewNodeOfKind(GetEntity(ASM_SER_ENTITY_TYPE_META, 1, 0));
    // A node that cannot be read completely is not handed out, so it ends here.
    try
    {
        SynchToMetaData();
    }
    catch (...)
    {
        // The pointer is cleared so that this object does not keep a deleted node. The map needs
        // no cleaning, because SynchToMetaData enters the node as its last step and a throw before
        // that leaves no entry.
        delete mNode;
        mNode = nullptr;
        throw;
    }
    AttachQlnEntities();
}

void AsmNodeSerialize::SynchToMetaData()
{
    OrvQLNEntity* meta = GetEntity(ASM_SER_ENTITY_TYPE_META, 1, 0);
    if (meta == nullptr)
    {
        OrvQuorel::Abort("Internal error in AsmNodeSerialize::SynchToMetaData : no meta entity present", 1);
        return;
    }
    AsmNode& node = *mNode;
    // Has to come before the label, since SetProductLabel aborts while the encoding is 0.
    node.SetMetaDataEncoding(meta->GetAttrEncoding("Product_label"));
    auto text = [meta](const char* name) { return meta->GetAttrVal(name); };
    node.SetId(text("Asm-node-id"));
    node.SetFilename(text("Filename"));
    node.SetLocalname(text("Localname"));
    node.SetExternalName(text("External_name"), 0);
    node.SetExternalPath(text("External_path"), 0);
    node.SetExternalNameNew(text("External_name_new"), 0);
    node.SetExternalPathNew(text("External_path_new"), 0);
    node.SetProductIdentifier(text("Product_identifier"));
    // The writer stored what the getter returned, so for a node without a quellin identifier this
    // text is the plain identifier and not an empty one.
    node.SetProductIdentifierQuellin(text("Product_identifier_quellin"));
    node.SetProductLabel(text("Product_label"));
    node.SetProductRevision(text("Product_revision"));
    node.SetProductDefinition(text("Product_definition"));
    node.SetProductDescription(text("Product_description"));
    node.SetDocUUID(text("Doc_uuid"));
    node.SetIsAdditionalRep(ToInt(text("Is_additional_rep")));
    node.SetCreateFile(ToInt(text("Create_file")));
    node.SetIsExternal(ToInt(text("Is_external")), 0);
    node.SetIsExternalImported(ToInt(text("Is_external_imported")), 0);
    node.SetLU(ToInt(text("Orv_is_lu")));
    node.SetKTV(ToInt(text("Is_ktv")));
    node.SetSuppressed(ToInt(text("Is_suppr")));
    node.SetIsComponent(ToInt(text("Is_comp")));
    node.SetOrigRoot(ToInt(text("Is_orig_root")));
    node.SetClassification(ToInt(text("Node_classification")));
    // A value its importer never read stays unread in the piece, which then
    // leaves the part's own value alone as one process does.
    if (const std::string bits = meta->GetOptAttrVal(kMetadataSet); !bits.empty())
    {
        // The setters above have raised these flags, so they can be corrected only after them.
        // Bits 5 gives 1 for the number, 0 for the label and 1 for the revision. A record without
        // the attribute leaves all three at 1.
        const int set = ToInt(bits);
        node.mProductIdentifierSet = (set & 1) != 0 ? 1 : 0;
        node.mProductLabelSet = (set & 2) != 0 ? 1 : 0;
        node.mProductRevisionSet = (set & 4) != 0 ? 1 : 0;
    }
    // A node whose record has no key can still be used but is not found by FindReadNode. If a key
    // comes twice, the later node takes the place of the earlier one.
    const std::string key = meta->GetOptAttrVal("Asm-node-key");
    if (!key.empty())
        ReadNodes()[key] = mNode;
}

// The counterpart of EntityOfRole: a role written there but left out here would be lost on
// reading. A role without an entity in the data is handed on as null.
void AsmNodeSerialize::AttachQlnEntities()
{
    mNode->SetQlnMasterEntity(GetEntity(ASM_SER_ENTITY_TYPE_QLN_MASTER_ENTITY, 1, 0), 0);
    mNode->SetQlnVersionEntity(GetEntity(ASM_SER_ENTITY_TYPE_QLN_VERSION_ENTITY, 1, 0), 0);
    mNode->SetQlnPrimFolderEntity(GetEntity(ASM_SER_ENTITY_TYPE_QLN_PRIMFOLDER_ENTITY, 1, 0), 0);
    mNode->SetQlnSecFolderEntity(GetEntity(ASM_SER_ENTITY_TYPE_QLN_SECFOLDER_ENTITY, 1, 0), 0);
    mNode->SetQlnFileEntity(GetEntity(ASM_SER_ENTITY_TYPE_QLN_FILE_ENTITY, 1, 0), 0);
    mNode->SetQlnV5FileEntity(GetEntity(ASM_SER_ENTITY_TYPE_QLN_V5FILE_ENTITY, 1, 0), 0);
    mNode->SetQlnItemrevEntity(GetEntity(ASM_SER_ENTITY_TYPE_QLN_ITEMREV_ENTITY, 1, 0), 0);
}

// Works without a node too, as is the case before SynchToNode. The node's full DumpInfo appears
// only with the switch set; otherwise one line with its address keeps the trace short.
void AsmNodeSerialize::Dump()
{
    const std::string separator = "---------------------------------";
    OrvQuorel::DebugOutput("", separator);
    OrvQuorel::DebugOutput("", "Start    dumping AsmNodeSerialize");
    OrvQuorel::DebugOutput("", "Addr        = " + GetAddressAsStr());
    OrvQuorel::DebugOutput("", separator);
    if (mNode == nullptr)
    {
        OrvQuorel::DebugOutput("", "Node        = NULL");
    }
    else if (OrvSystemTools::TestSwitchIsSetTo("LongDumpAsmNodeSerialize") != 0)
    {
        mNode->DumpInfo();
    }
    else
    {
        OrvQuorel::DebugOutput("", "Node        = " + mNode->GetAddressText());
    }
    DumpEntities();
    OrvQuorel::DebugOutput("", "Finished dumping AsmNodeSerialize");
    OrvQuorel::DebugOutput("", separator);
}
