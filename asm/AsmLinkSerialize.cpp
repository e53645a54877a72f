/*
 * Turns a link between two assembly nodes into an attribute record for output, and builds a link
 * again from such a record. Writing first tries WriteRecord, which fills a fixed layout straight
 * from the link; when that declines, the link's data goes into a meta entity and Serialize puts it
 * out. Reading starts from a meta entity: SynchToLink creates an unattached link, joins it to its
 * father and child, then fills in its data and its relation entity. The nodes must exist before
 * their links are read, because both ends are looked up among the nodes already there.
 */
#include "asm/AsmLinkSerialize.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "asm/AsmLink.h"
#include "asm/AsmNode.h"
#include "asm/AsmNodeSerialize.h"
#include "asm/AsmStruct.h"
#include "base/log/OrvQuorel.h"
#include "base/system/OrvSystemTools.h"
#include "qln/OrvQLNEntity.h"

namespace
{

// Row first, then column: rotation[1][2] is stored as Matrix12. Writing, the fixed layout and
// reading all use these tables, so a changed name also stops records already written from being
// read.
const char* const kMatrixNames[3][3] = {
    {"Matrix00", "Matrix01", "Matrix02"}, {"Matrix10", "Matrix11", "Matrix12"}, {"Matrix20", "Matrix21", "Matrix22"}};
const char* const kTranslationNames[3] = {"Trans0", "Trans1", "Trans2"};
// Optional attribute: written only when the name is not empty, and therefore read with
// GetOptAttrVal.
const char* const kExtInstanceName = "Ext_instancename";

// A link end: by the key the node was written with, else (files written
// before keys existed) by node id, which must then be unique.
AsmNode* FindEnd(OrvQLNEntity* meta, const char* keyAttr, const std::string& id)
{
    const std::string key = meta->GetOptAttrVal(keyAttr);
    if (!key.empty())
    {
        // A key that leads to no node is not an error: the search goes on by id below.
        if (AsmNode* node = AsmNodeSerialize::FindReadNode(key))
            return node;
    }
    AsmNode* found = nullptr;
    int matches = 0;
    // The loop runs to the end even after a hit, since it also counts duplicates. If the nodes at
    // 2 and 9 both carry the id, matches ends at 2, the warning is printed and node 2 is returned.
    // With no hit the result is null, and the caller has to handle it.
    for (int i = 0; i < g_MasterAsmStruct.GetNumNodes(); ++i)
    {
        AsmNode* node = g_MasterAsmStruct.GetNode(i);
        if (node != nullptr && node->GetId() == id)
        {
            if (found == nullptr)
                found = node;
            ++matches;
        }
    }
    if (matches > 1)
    {
        OrvQuorel::PrintSevereWarning("Node ID >" + id + "< is not unique in the structure, " +
                                          std::to_string(matches) +
                                          " nodes carry it; the link is attached to the first",
                                      "");
    }
    return found;
}

} // namespace

AsmLinkSerialize::AsmLinkSerialize(AsmLink* link) : mLink(link) {}

// The starting point for reading: the given entity takes the meta role at index 0, where the
// SynchTo methods look for it.
AsmLinkSerialize::AsmLinkSerialize(OrvQLNEntity* metaEntity)
{
    AddEntity(metaEntity, ASM_SER_ENTITY_TYPE_META, 0);
}

void AsmLinkSerialize::SynchFromLink()
{
    if (mLink == nullptr)
    {
        OrvQuorel::Abort("Internal error in AsmLinkSerialize::SynchFromLink", 1);
        return;
    }
    SynchFromMetaData();
    AddRelEntity();
}

void AsmLinkSerialize::SynchFromMetaData()
{
    OrvQLNEntity* meta = GetEntity(ASM_SER_ENTITY_TYPE_META, 0, 1);
    if (meta == nullptr)
    {
        OrvQuorel::Abort("Internal error in AsmLinkSerialize::SynchFromMetaData", 1);
        return;
    }
    // Both ends are needed, as their ids and keys go into the record.
    if (mLink->GetFather() == nullptr || mLink->GetChild() == nullptr)
    {
        OrvQuorel::Abort("Internal error in AsmLinkSerialize::SynchFromMetaData : link without father or child", 1);
        return;
    }
    meta->SetId(meta->GetAddressAsStr(), 0);
    auto text = [meta](const char* name, const std::string& value)
    { meta->SetAttrVal(name, value, ORV_QLN_ATTR_ENCODING_UTF8); };
    // The names set from here on, and their order, are repeated in LinkLayout, and the values
    // again in WriteRecord. An attribute added, dropped or moved here must be changed in all three
    // places, or the two ways of writing give different records.
    meta->SetAttrValInt("Asm-link-id", static_cast<int>(mLink->GetId()));
    text("Asm-link-father-id", mLink->GetFather()->GetId());
    text("Asm-link-child-id", mLink->GetChild()->GetId());
    double rotation[3][3];
    double translation[3];
    double scale = 1.0;
    mLink->GetTransformation(rotation, translation, scale);
    for (int i = 0; i < 3; ++i)
    {
        for (int j = 0; j < 3; ++j)
            meta->SetAttrValReal(kMatrixNames[i][j], rotation[i][j]);
    }
    for (int i = 0; i < 3; ++i)
        meta->SetAttrValReal(kTranslationNames[i], translation[i]);
    meta->SetAttrValReal("Scale", scale);
    meta->SetAttrValInt("Visstate", mLink->GetVisState());
    text("Instancename", mLink->GetInstanceName());
    text("Product_description", mLink->GetProductDescription());
    text("Rel_count", mLink->GetRelCountAsString());
    // Only the relation's output id is stored here, under the name of its role; the entity itself
    // is added by AddRelEntity. Reading takes the relation from that role and not from this
    // attribute.
    if (OrvQLNEntity* relation = mLink->GetQlnEntity())
    {
        text(GetEntityTypeAsString(ASM_SER_ENTITY_TYPE_QLN_REL_ENTITY).c_str(), relation->GetOutputId());
    }
    // Ids may repeat within a structure, so the keys are written as well; FindEnd tries them
    // first.
    text("Asm-link-father-key", AsmNodeSerialize::GetNodeKey(mLink->GetFather()));
    text("Asm-link-child-key", AsmNodeSerialize::GetNodeKey(mLink->GetChild()));
    // The name a PLMXML or XPDM file gives the instance: a piece assembles
    // its instance names from it as one process does. Links of other inputs
    // have none and keep the record they always had.
    if (!mLink->GetExtInstanceName().empty())
        text(kExtInstanceName, mLink->GetExtInstanceName());
}

void AsmLinkSerialize::Write(std::ostream* out)
{
    // The direct way is open only while this object holds no entities. Entities already added must
    // go out through Serialize, which WriteRecord would bypass.
    if (out != nullptr && mLink != nullptr && mEntities.empty() && WriteRecord(*out))
        return;
    SynchFromLink();
    Serialize(out);
}

namespace
{
// The names of a link's meta record in the order SynchFromMetaData sets them,
// with the relation entity's id or without.
OrvQLNEntity::RecordLayout& LinkLayout(bool withRelation)
{
    static const auto names = [](bool relation)
    {
        std::vector<std::string> list = {"Asm-link-id", "Asm-link-father-id", "Asm-link-child-id"};
        for (const auto& row : kMatrixNames)
            list.insert(list.end(), std::begin(row), std::end(row));
        list.insert(list.end(), std::begin(kTranslationNames), std::end(kTranslationNames));
        list.insert(list.end(), {"Scale", "Visstate", "Instancename", "Product_description", "Rel_count"});
        if (relation)
            list.push_back(AsmSerialize::GetEntityTypeAsString(ASM_SER_ENTITY_TYPE_QLN_REL_ENTITY));
        list.insert(list.end(), {"Asm-link-father-key", "Asm-link-child-key"});
        return list;
    };
    // Both layouts are built once, at the first call, and last until the process ends, so the
    // returned reference stays valid. They hold 22 names without a relation and 23 with one.
    static OrvQLNEntity::RecordLayout with("Internal_entity_type_asmlink", names(true));
    static OrvQLNEntity::RecordLayout without("Internal_entity_type_asmlink", names(false));
    return withRelation ? with : without;
}
} // namespace

// Writes the same attributes as SynchFromMetaData without building a meta entity for the link.
// False means that the link does not suit the fixed layout or that the record was not written;
// Write then takes the way through the entities, which also reports a missing father or child.
bool AsmLinkSerialize::WriteRecord(std::ostream& out)
{
    const AsmNode* father = mLink->GetFather();
    const AsmNode* child = mLink->GetChild();
    // The fixed layout has no place for an exchange file's instance name.
    if (father == nullptr || child == nullptr || !mLink->GetExtInstanceName().empty())
        return false;
    double rotation[3][3];
    double translation[3];
    double scale = 1.0;
    mLink->GetTransformation(rotation, translation, scale);
    // Thirteen numbers per link: their texts are kept in place, each shorter
    // than the buffer Ftoa writes it into.
    char numbers[13][128];
    std::string_view numberTexts[13];
    const auto keep = [&numbers, &numberTexts](int k, double value)
    {
        const char* text = OrvSystemTools::Ftoa(value);
        // The copy has no terminating zero; the view carries the length instead.
        const size_t length = std::min(std::strlen(text), sizeof numbers[k]);
        std::memcpy(numbers[k], text, length);
        numberTexts[k] = std::string_view(numbers[k], length);
    };
    for (int i = 0; i < 3; ++i)
    {
        // Slots follow the layout's order: 0 to 8 hold the rotation by rows (i = 1, j = 2 gives 5,
        // Matrix12), 9 to 11 the translation and 12 the scale.
        for (int j = 0; j < 3; ++j)
            keep(3 * i + j, rotation[i][j]);
        keep(9 + i, translation[i]);
    }
    keep(12, scale);
    // These strings are named locals on purpose: values holds only views, so each text has to live
    // until the record is written.
    const std::string id = std::to_string(static_cast<int>(mLink->GetId()));
    const std::string fatherId = father->GetId();
    const std::string childId = child->GetId();
    const std::string visState = std::to_string(mLink->GetVisState());
    const std::string instanceName = mLink->GetInstanceName();
    const std::string description = mLink->GetProductDescription();
    const std::string relCount = mLink->GetRelCountAsString();
    OrvQLNEntity* relation = mLink->GetQlnEntity();
    const std::string relationId = relation != nullptr ? relation->GetOutputId() : std::string();
    const std::string fatherKey = AsmNodeSerialize::GetNodeKey(father);
    const std::string childKey = AsmNodeSerialize::GetNodeKey(child);
    std::string_view values[25] = {id, fatherId, childId};
    // The first three slots are taken by the ids. The 13 numbers bring the count to 16, the four
    // texts to 20, a relation's id to 21 if there is one, and the two keys to 22 or 23, which fits
    // the 25 slots.
    size_t count = 3;
    for (const std::string_view number : numberTexts)
        values[count++] = number;
    // Goes over pointers, so that the views refer to the strings above and not to copies that end
    // with the loop.
    for (const std::string* text : {&visState, &instanceName, &description, &relCount})
        values[count++] = *text;
    if (relation != nullptr)
        values[count++] = relationId;
    values[count++] = fatherKey;
    values[count++] = childKey;
    OrvQLNEntity::RecordLayout& layout = LinkLayout(relation != nullptr);
    // Values are matched to names by position alone, so a count that differs from the layout's is
    // refused before anything is written.
    if (count != layout.Size() || !OrvQLNEntity::WriteRecord(out, layout, values))
        return false;
    // Then the link's relation entity, as Serialize takes the roles in turn.
    if (relation != nullptr)
        relation->Serialize(out);
    return true;
}

void AsmLinkSerialize::AddRelEntity()
{
    AddEntity(mLink->GetQlnEntity(), ASM_SER_ENTITY_TYPE_QLN_REL_ENTITY, 0);
}

void AsmLinkSerialize::SynchToLink()
{
    // Reading always makes a new link; a serializer that already has one is refused, so that link
    // is not overwritten.
    if (mLink != nullptr)
    {
        OrvQuorel::Abort("Internal error in AsmLinkSerialize::SynchToLink", 1);
        return;
    }
    // Attach 0 keeps the link out of the nodes' lists: its ends are not known yet, and
    // SynchToFatherAndChild enters it there itself.
    mLink = new AsmLink(nullptr, nullptr, 0);
    SynchToFatherAndChild();
    // SynchToFatherAndChild deletes the link and clears the pointer when the meta entity or the
    // father is missing, and the steps below would use it unchecked.
    if (mLink == nullptr)
        return;
    SynchToMetaData();
    AttachRelEntity();
}

void AsmLinkSerialize::SynchToFatherAndChild()
{
    OrvQLNEntity* meta = GetEntity(ASM_SER_ENTITY_TYPE_META, 0, 0);
    if (meta == nullptr)
    {
        // The new link is attached nowhere yet, so nobody else would delete it.
        delete mLink;
        mLink = nullptr;
        OrvQuorel::Abort("Internal error in AsmLinkSerialize::SynchToFatherAndChild : no meta entity present", 1);
        return;
    }
    const std::string fatherId = meta->GetAttrVal("Asm-link-father-id");
    const std::string childId = meta->GetAttrVal("Asm-link-child-id");
    AsmNode* father = FindEnd(meta, "Asm-link-father-key", fatherId);
    if (father == nullptr)
    {
        // Not attached anywhere yet, so nobody else would delete it.
        delete mLink;
        mLink = nullptr;
        OrvQuorel::Abort("Did not find father node with ID " + fatherId, 1);
        return;
    }
    // Each end is joined in two steps, the link's own pointer and the node's list of links,
    // because the link was created with attach 0.
    mLink->SetFather(father);
    father->AddChildLink(mLink);
    AsmNode* child = FindEnd(meta, "Asm-link-child-key", childId);
    if (child == nullptr)
    {
        OrvQuorel::Abort("Did not find child node with ID " + childId, 1);
        return;
    }
    mLink->SetChild(child);
    child->AddFatherLink(mLink);
}

void AsmLinkSerialize::SynchToMetaData()
{
    OrvQLNEntity* meta = GetEntity(ASM_SER_ENTITY_TYPE_META, 0, 0);
    if (meta == nullptr)
    {
        OrvQuorel::Abort("Internal error in AsmLinkSerialize::SynchToMetaData : no meta entity present", 1);
        return;
    }
    // atoi gives 0 for an empty or non-numeric text, which is also the state of a link whose
    // visibility was never set.
    mLink->SetVisState(std::atoi(meta->GetAttrVal("Visstate").c_str()));
    mLink->SetInstanceName(meta->GetAttrVal("Instancename"));
    mLink->SetExtInstanceName(meta->GetOptAttrVal(kExtInstanceName));
    mLink->SetProductDescription(meta->GetAttrVal("Product_description"));
    mLink->SetRelCount(std::atoi(meta->GetAttrVal("Rel_count").c_str()));
    double rotation[3][3];
    double translation[3];
    for (int i = 0; i < 3; ++i)
    {
        for (int j = 0; j < 3; ++j)
            rotation[i][j] = std::atof(meta->GetAttrVal(kMatrixNames[i][j]).c_str());
        translation[i] = std::atof(meta->GetAttrVal(kTranslationNames[i]).c_str());
    }
    // Set in one call, once all thirteen numbers are read, so the link never holds a half-read
    // placement.
    mLink->SetTransformation(rotation, translation, std::atof(meta->GetAttrVal("Scale").c_str()));
}

void AsmLinkSerialize::AttachRelEntity()
{
    // The link does not own the relation entity, so the entity has to outlive the link's use of
    // it. Null leaves the link without a relation.
    mLink->SetQlnEntity(GetEntity(ASM_SER_ENTITY_TYPE_QLN_REL_ENTITY, 0, 0));
}
