/*
 * Implements the attribute side of AsmNode: named attribute maps, pointers to QLN entities held in
 * slots, and the renaming that has to touch both. Attribute maps live in a container that is
 * created on the first write, so readers treat its absence as "no attributes". Incoming meta
 * attributes are either stored directly or sent through a routing table that may turn them into
 * product fields instead. Slot accessors share one getter and one setter that tolerate an empty
 * slot. Slots hold raw pointers; only entities duplicated from another node are owned here,
 * through a separate list.
 */
#include "asm/AsmNode.h"

#include <set>
#include <string_view>

#include "asm/AsmLeafCGR.h"
#include "asm/AsmLeafNXDrw.h"
#include "asm/AsmLeafNXJT.h"
#include "asm/AsmLeafNXKinArc.h"
#include "asm/AsmLeafNXPart.h"
#include "asm/AsmLeafOther.h"
#include "asm/AsmLeafV4.h"
#include "asm/AsmLeafV5.h"
#include "asm/AsmLink.h"
#include "asm/AsmMetaRouting.h"
#include "asm/AsmNodeDrawV5.h"
#include "asm/AsmNodeNXProd.h"
#include "asm/AsmNodeProdV5.h"
#include "asm/AsmNodeInternal.h"
#include "asm/AsmStruct.h"
#include "asm/AsmStructUtils.h"
#include "base/log/OrvLog.h"
#include "base/log/OrvQuorel.h"
#include "options/OrvOpt.h"
#include "base/strings/OrvOptionGeneration.h"
#include "base/strings/OrvStringTools.h"
#include "base/system/OrvFileTools.h"
#include "base/system/OrvFolderTools.h"
#include "base/system/OrvSystemTools.h"
#include "qln/OrvQLNRunModes.h"
#include "asm/OrvMetaAttribute.h"
#include "asm/OrvNXKinematics.h"
#include "nxwrapper/ORVNXObjectManager.h"
#include "nxwrapper/ORVNXPart.h"
#include "nxwrapper/ORVNXPartClassificator.h"
#include "options/OrvOptionValue.h"
#include "options/OrvRunInputs.h"
#include "qln/OrvQLNEntity.h"

using namespace AsmNodeInternal;

// ---------------------------------------------------------------------------
// Generic and meta attributes

void AsmNode::SetGenAttr(const std::string& name, const std::string& value)
{
    // An empty result covers both a missing attribute and one with an empty value, so the warning
    // appears only when a non-empty value is replaced by a different one. The new attribute is
    // stored in every case, even if the value is unchanged.
    const std::string current = GetGenAttr(name);
    if (!current.empty() && current != value)
    {
        OrvQuorel::Output("Resetting attribute >" + name + "< on >" + mExternalName + "< from >" +
                              OrvStringTools::Abbreviate(current, 100, 30) + "< to >" +
                              OrvStringTools::Abbreviate(value, 100, 30) + "<",
                          "", ORV_OUT_WARNING);
    }
    const int encoding = OrvOpt::QuorelEnableUTF8() ? 2 : 1;
    StoreGenAttr(name, std::make_shared<OrvMetaAttribute>(name, value, encoding, ORV_VALUE_TYPE_STRING,
                                                          ORV_META_TYPE_UNDEFINED));
}

std::string AsmNode::GetGenAttr(const std::string& name) const
{
    // Three situations give an empty string: no attribute container yet, an unknown name, and a
    // name mapped to a null pointer. Callers cannot tell these apart from a stored empty value.
    if (mpAttrs == nullptr)
        return std::string();
    const auto& attributes = mpAttrs->mGenAttributes;
    auto found = attributes.find(name);
    return found == attributes.end() || found->second == nullptr ? std::string() : found->second->GetStringValue();
}

void AsmNode::CopyGenAttrs(const AsmNode& other)
{
    // The map is copied before clearing, so the content survives even when the other node is this
    // one. The map is duplicated but its shared pointers are not deep-copied, so both nodes then
    // refer to the same attribute objects.
    OrvMetaAttributeMap copy = other.GetGenAttrs();
    ClearGenAttrs();
    if (!copy.empty())
        MakeAttrs().mGenAttributes = copy;
}

void AsmNode::StoreGenAttr(const std::string& name, const std::shared_ptr<OrvMetaAttribute>& attribute)
{
    // Overwrites an existing entry of the same name, unlike the meta attribute adders, where the
    // first entry wins.
    MakeAttrs().mGenAttributes[name] = attribute;
}

void AsmNode::SetGenAttrs(const OrvMetaAttributeMap& attributes)
{
    // The argument may refer to this node's own map, so it is copied before ClearGenAttrs runs. An
    // empty input leaves the node cleared without creating a container.
    OrvMetaAttributeMap copy = attributes;
    ClearGenAttrs();
    if (!copy.empty())
        MakeAttrs().mGenAttributes = copy;
}

std::shared_ptr<OrvMetaAttribute> AsmNode::GetMetaAttribute(const std::string& name) const
{
    // Null means either that no container exists or that the name is not stored; AddMetaAttribute
    // relies on this as its duplicate test.
    if (mpAttrs == nullptr)
        return nullptr;
    const auto& attributes = mpAttrs->mMetaAttributes;
    auto found = attributes.find(name);
    return found == attributes.end() ? nullptr : found->second;
}

std::shared_ptr<OrvMetaAttribute> AsmNode::GetPhysMetaAttribute(const std::string& name) const
{
    if (mpAttrs == nullptr)
        return nullptr;
    const auto& attributes = mpAttrs->mPhysicalMetaAttributes;
    auto found = attributes.find(name);
    return found == attributes.end() ? nullptr : found->second;
}

void AsmNode::AddMetaAttribute(const std::shared_ptr<OrvMetaAttribute>& attribute)
{
    if (attribute == nullptr)
        return;
    if (AsmNodeSwitch("AsmNode::AddMetaAttribute"))
    {
        OrvQuorel::PrintInfoForced("Adding meta attribute", "");
        attribute->Dump(2);
    }
    // The attribute's own name is the key. If that name is already taken, the stored attribute
    // stays, the new one is dropped, and the existing one is dumped for diagnosis.
    const std::string name = attribute->GetName();
    std::shared_ptr<OrvMetaAttribute> present = GetMetaAttribute(name);
    if (present != nullptr)
    {
        OrvQuorel::Output("Attribute with name >" + name + "< is already present", "", ORV_OUT_WARNING);
        present->Dump(0);
        return;
    }
    // This runs after the duplicate check, so a rejected second ORV_NODETYPE attribute cannot
    // change the node type while the first one remains in the map.
    if (name == "ORV_NODETYPE")
        SetPLMXMLNodeType(attribute->GetStringValue());
    MakeAttrs().mMetaAttributes[name] = attribute;
}

void AsmNode::AddMetaAttributes(const OrvMetaAttributeMap& attributes)
{
    // The map key is ignored because AddMetaAttribute files each attribute under its own
    // GetName(). Null entries are skipped there, and names already present keep their earlier
    // attribute.
    for (const auto& [name, attribute] : attributes)
    {
        (void)name;
        AddMetaAttribute(attribute);
    }
}

void AsmNode::AddPhysMetaAttribute(const std::shared_ptr<OrvMetaAttribute>& attribute)
{
    if (attribute == nullptr)
        return;
    const std::string name = attribute->GetName();
    if (AsmNodeSwitch("AsmNode::AddPhysMetaAttribute"))
    {
        OrvQuorel::PrintInfoForced(
            "Adding physical meta attribute >" + name + "< to " + mExternalName + " - " + GetAddressText(), "");
        attribute->Dump(2);
    }
    // Duplicates are looked up in the physical map only, so the same name may exist once as a
    // physical and once as an ordinary meta attribute.
    std::shared_ptr<OrvMetaAttribute> present = GetPhysMetaAttribute(name);
    if (present != nullptr)
    {
        OrvQuorel::Output("Phys.attribute with name >" + name + "< is already present", "", ORV_OUT_WARNING);
        present->Dump(0);
        return;
    }
    MakeAttrs().mPhysicalMetaAttributes[name] = attribute;
}

void AsmNode::AddPhysMetaAttributes(const OrvMetaAttributeMap& attributes)
{
    for (const auto& [name, attribute] : attributes)
    {
        (void)name;
        AddPhysMetaAttribute(attribute);
    }
}

void AsmNode::AddMetaAttributePerOption(const std::shared_ptr<OrvMetaAttribute>& attribute)
{
    // Fetches the routing on each call; code that handles many attributes can obtain it once and
    // use the overload that takes it as a parameter.
    AddMetaAttributePerOption(attribute, AsmMetaRouting::FromOption());
}

void AsmNode::AddMetaAttributePerOption(const std::shared_ptr<OrvMetaAttribute>& attribute,
                                        const AsmMetaRouting& routing)
{
    if (attribute == nullptr)
        return;
    const std::string name = attribute->GetName();
    // The target depends on both the name and the property origin. A null result means no route
    // exists, and the attribute is then ignored silently, whereas an explicit "<Omit>" is logged
    // before being skipped.
    const std::string* found = routing.Target(name, attribute->GetPropertyOrigin());
    if (found == nullptr)
        return;
    const std::string& target = *found;
    const std::string paddedName = OrvStringTools::FillUp("[" + name + "]", 20, true, ' ');
    if (target == "<Omit>")
    {
        OrvQuorel::DebugOutput("", mExternalName + ": SKIP pending attribute propagation " + paddedName +
                                       " (due to ::<Omit>)");
        return;
    }
    const std::string value = attribute->GetStringValue();
    OrvQuorel::DebugOutput("", mExternalName + ": Add pending attribute propagation " + paddedName + " = " +
                                   OrvStringTools::FillUp(">" + value + "<", 20, false, ' ') + " (as " + target + ")");
    // Only this target keeps the attribute as an object in the meta map. The product targets below
    // pass on just its string value.
    if (target == "<Added Properties>")
    {
        AddMetaAttribute(attribute);
    }
    else if (target == "<Part Number>")
    {
        // An empty part number is refused with a warning and the current product identifier stays.
        // The label, revision, definition and description targets accept empty values.
        if (value.empty())
        {
            OrvQuorel::PrintSevereWarning("Setting the product identifier to an empty string is not allowed", "");
        }
        else
        {
            SetProductIdentifier(value);
        }
    }
    else if (target == "<Nomenclature>")
    {
        SetProductLabel(value);
    }
    else if (target == "<Revision>")
    {
        SetProductRevision(value);
    }
    else if (target == "<Definition>")
    {
        SetProductDefinition(value);
    }
    else if (target == "<Description>")
    {
        SetProductDescription(value);
    }
    else if (target == "<DescriptionInst>")
    {
        // An instance description has no place on this node, so the value is reported and nothing
        // is changed.
        OrvQuorel::Output("Cannot set this INSTANCE attribute on a REFERENCE", "", ORV_OUT_WARNING);
    }
    else
    {
        OrvQuorel::PrintSevereWarning(
            "Internal error in AsmNode::AddMetaAttributePerOption --- Should not be here, attrTarget = >" + target +
                "<",
            "");
    }
}

// ---------------------------------------------------------------------------
// QLN entities

void AsmNode::SetQlnEntity(asmnode_qln_slot slot, OrvQLNEntity* entity, int force)
{
    // Without force the first entity wins and later calls have no effect. With force the slot is
    // overwritten, and passing null then empties it. The slot takes no ownership, so the entity
    // must outlive its use here.
    if (mQlnEntities[slot] == nullptr || force != 0)
    {
        mQlnEntities[slot] = entity;
        // Names are touched only when the slot was really written.
        TouchNames();
    }
}

bool AsmNode::OwnsQlnEntity(asmnode_qln_slot slot) const
{
    for (const auto& owned : mOwnedQlnEntities)
    {
        // The null check matters for an empty slot: a null element in the owned list would
        // otherwise compare equal to it and report ownership of nothing.
        if (owned.get() == mQlnEntities[slot] && owned != nullptr)
            return true;
    }
    return false;
}

void AsmNode::ResetQlnEntities()
{
    // Clears only the slot pointers. Entities in mOwnedQlnEntities are not destroyed by this.
    for (OrvQLNEntity*& entity : mQlnEntities)
        entity = nullptr;
}

void AsmNode::CopyQlnEntities(const AsmNode& other)
{
    ResetQlnEntities();
    static const asmnode_qln_slot kOrder[] = {
        ASMNODE_QLN_MASTER,        ASMNODE_QLN_VERSION,    ASMNODE_QLN_FOLDER_TO_FILE, ASMNODE_QLN_VERSION_TO_FILE,
        ASMNODE_QLN_FILE,          ASMNODE_QLN_V5_FILE,    ASMNODE_QLN_TO_PRIM_FOLDER, ASMNODE_QLN_PRIM_FOLDER,
        ASMNODE_QLN_TO_SEC_FOLDER, ASMNODE_QLN_SEC_FOLDER, ASMNODE_QLN_ITEMREV};
    for (asmnode_qln_slot slot : kOrder)
    {
        const OrvQLNEntity* source = other.mQlnEntities[slot];
        if (source == nullptr)
            continue;
        // Each occupied slot gets its own duplicate, so later attribute changes on this node do
        // not reach the other node's entities. If the other node has one entity in two slots, this
        // node ends up with two separate copies.
        auto copy = std::make_unique<OrvQLNEntity>(*source);
        copy->SetSource(ORV_QLN_SOURCE_INTERNAL);
        // The raw pointer must be taken before the move, which leaves the local pointer null.
        // Moving a unique_ptr does not move the entity, so the slot stays valid while the list
        // owns it.
        mQlnEntities[slot] = copy.get();
        mOwnedQlnEntities.push_back(std::move(copy));
    }
    mOwnsQlnEntities = 1;
}

std::string AsmNode::GetQlnClass()
{
    // The version entity takes precedence over the file entity. With neither, a descriptive
    // placeholder containing the node address is returned, so testing for an empty string does not
    // detect a missing entity.
    if (GetQlnVersionEntity() != nullptr)
        return GetQlnVersionEntity()->GetClass();
    if (GetQlnFileEntity() != nullptr)
        return GetQlnFileEntity()->GetClass();
    return "<Unknown qln class for node " + GetAddressText() + ">";
}

void AsmNode::ReportNoEntity(const char* accessor) const
{
    OrvQuorel::DebugOutput("", std::string("[DBGWARNING] ") + accessor + ": AsmNode " + GetAddressText() + " / " +
                                   mExternalName + " does not have a qln entity attached");
}

std::string AsmNode::GetSlotAttr(asmnode_qln_slot slot, const std::string& name, const char* accessor, bool optional,
                                 bool reportAlways) const
{
    const OrvQLNEntity* entity = mQlnEntities[slot];
    if (entity == nullptr)
    {
        // A missing entity is reported either because the caller asks for it or because the
        // customer mode is 1; the result is an empty string in both the reported and the silent
        // case.
        if (reportAlways || OrvHooks::GetCustMode() == 1)
            ReportNoEntity(accessor);
        return "";
    }
    // The optional flag selects the lookup function on the entity; it has no influence on how an
    // empty slot is handled.
    return optional ? entity->GetOptAttrVal(name) : entity->GetAttrVal(name);
}

void AsmNode::SetSlotAttr(asmnode_qln_slot slot, const std::string& name, const std::string& value,
                          const char* accessor, bool reportAlways)
{
    OrvQLNEntity* entity = mQlnEntities[slot];
    if (entity == nullptr)
    {
        // With no entity in the slot the value is dropped, since nothing is created here to hold
        // it.
        if (reportAlways || OrvHooks::GetCustMode() == 1)
            ReportNoEntity(accessor);
        return;
    }
    entity->SetAttrVal(name, value, ORV_QLN_ATTR_ENCODING_UTF8);
}

// Generates a getter and setter pair for one slot. The pasted name also forms the accessor text in
// the debug message, so Master yields GetQlnMasterEntityAttr and reports under that name. These
// pairs always report an empty slot.
#define ASMNODE_SLOT_ACCESSORS(Name, Slot, Optional)                                                                   \
    std::string AsmNode::GetQln##Name##EntityAttr(const std::string& name) const                                       \
    {                                                                                                                  \
        return GetSlotAttr(Slot, name, "GetQln" #Name "EntityAttr", Optional, true);                                   \
    }                                                                                                                  \
    void AsmNode::SetQln##Name##EntityAttr(const std::string& name, const std::string& value)                          \
    {                                                                                                                  \
        SetSlotAttr(Slot, name, value, "SetQln" #Name "EntityAttr", true);                                             \
    }
// Version is the one entry in this list that uses the optional lookup.
ASMNODE_SLOT_ACCESSORS(Master, ASMNODE_QLN_MASTER, false)
ASMNODE_SLOT_ACCESSORS(Itemrev, ASMNODE_QLN_ITEMREV, false)
ASMNODE_SLOT_ACCESSORS(Version, ASMNODE_QLN_VERSION, true)
ASMNODE_SLOT_ACCESSORS(ToPrimFolder, ASMNODE_QLN_TO_PRIM_FOLDER, false)
ASMNODE_SLOT_ACCESSORS(PrimFolder, ASMNODE_QLN_PRIM_FOLDER, false)
ASMNODE_SLOT_ACCESSORS(ToSecFolder, ASMNODE_QLN_TO_SEC_FOLDER, false)
ASMNODE_SLOT_ACCESSORS(SecFolder, ASMNODE_QLN_SEC_FOLDER, false)
ASMNODE_SLOT_ACCESSORS(FolderToFile, ASMNODE_QLN_FOLDER_TO_FILE, false)
ASMNODE_SLOT_ACCESSORS(V5File, ASMNODE_QLN_V5_FILE, false)
#undef ASMNODE_SLOT_ACCESSORS

std::string AsmNode::GetQlnFileEntityAttr(const std::string& name) const
{
    // The file accessors are written by hand because they need both a plain and an optional
    // getter, and because they stay quiet about an empty slot unless the customer mode is 1.
    return GetSlotAttr(ASMNODE_QLN_FILE, name, "GetQlnFileEntityAttr", false, false);
}

std::string AsmNode::GetQlnFileEntityOptAttr(const std::string& name) const
{
    return GetSlotAttr(ASMNODE_QLN_FILE, name, "GetQlnFileEntityOptAttr", true, false);
}

void AsmNode::SetQlnFileEntityAttr(const std::string& name, const std::string& value)
{
    SetSlotAttr(ASMNODE_QLN_FILE, name, value, "SetQlnFileEntityAttr", false);
}

void AsmNode::ReplaceQlnAttrVals(const std::string& oldValue, const std::string& newValue,
                                 const std::map<std::string, int>& excluded)
{
    static const asmnode_qln_slot kOrder[] = {
        ASMNODE_QLN_MASTER,        ASMNODE_QLN_VERSION,    ASMNODE_QLN_FOLDER_TO_FILE, ASMNODE_QLN_VERSION_TO_FILE,
        ASMNODE_QLN_FILE,          ASMNODE_QLN_V5_FILE,    ASMNODE_QLN_TO_PRIM_FOLDER, ASMNODE_QLN_PRIM_FOLDER,
        ASMNODE_QLN_TO_SEC_FOLDER, ASMNODE_QLN_SEC_FOLDER, ASMNODE_QLN_ITEMREV};
    // Several slots may point to the same entity. Tracking visited ones ensures a single
    // replacement per entity; a second pass could alter text again when the new value contains the
    // old one.
    std::set<OrvQLNEntity*> done;
    for (asmnode_qln_slot slot : kOrder)
    {
        OrvQLNEntity* entity = mQlnEntities[slot];
        if (entity != nullptr && done.insert(entity).second)
            entity->ReplaceAttrVals(oldValue, newValue, excluded);
    }
}

void AsmNode::Rename(const std::string& productId, const std::string& externalName, const std::string& externalNameNew,
                     const std::map<std::string, int>& excluded)
{
    // Saved as a copy because SetExternalName is called before the replacements below, which still
    // need the previous name.
    const std::string oldName = mExternalName;
    SetProductIdentifier(productId);
    SetExternalName(externalName, 0);
    SetExternalNameNew(externalNameNew, 0);
    ReplaceQlnAttrVals(oldName, externalName, excluded);
    // Runs on the result of the first pass, so the order matters. With old name A, external name B
    // and new name C, the first pass asks for A to become B and the second for B to become C.
    ReplaceQlnAttrVals(externalName, externalNameNew, excluded);
    if (OrvQLNEntity* file = GetQlnFileEntity())
    {
        // Set after both passes so that these three file attributes get definite values: the
        // original file name takes the external name, even if the second pass had replaced it, and
        // the two paths take the new name. Names listed in excluded are left alone.
        const std::pair<const char*, const std::string*> attributes[] = {{"J0originalfilename", &externalName},
                                                                         {"Workingrelativepath", &externalNameNew},
                                                                         {"Relativepath", &externalNameNew}};
        for (const auto& [name, value] : attributes)
        {
            if (excluded.count(name) == 0)
                file->SetAttrVal(name, *value, ORV_QLN_ATTR_ENCODING_UTF8);
        }
    }
    // An empty old name gives nothing to search for, so the file and local names then stay as they
    // are. Otherwise the old name is replaced by the external name, not by the new external name.
    if (!oldName.empty())
    {
        SetFilename(OrvStringTools::ReplaceSubString(mFilename, oldName, externalName));
        SetLocalname(OrvStringTools::ReplaceSubString(mLocalname, oldName, externalName));
    }
}

AsmNode::Rare& AsmNode::MakeRare()
{
    // Created on first write and reused afterwards; use RareOrEmpty for reading so that no
    // allocation happens.
    if (mpRare == nullptr)
        mpRare = std::make_unique<Rare>();
    return *mpRare;
}

AsmNode::Attrs& AsmNode::MakeAttrs()
{
    if (mpAttrs == nullptr)
        mpAttrs = std::make_unique<Attrs>();
    return *mpAttrs;
}

const AsmNode::Attrs& AsmNode::AttrsOrEmpty() const
{
    // One empty object is shared by all nodes without a container. A reference obtained this way
    // does not follow a later MakeAttrs, so fetch it again after writing.
    static const Attrs kEmpty;
    return mpAttrs != nullptr ? *mpAttrs : kEmpty;
}

void AsmNode::SetPLMXMLNodeType(const std::string& type)
{
    // An empty type on a node without a container is already the state readers see, so nothing is
    // allocated. If the container exists, the empty value is written and clears an earlier type.
    if (mpAttrs != nullptr || !type.empty())
        MakeAttrs().mPLMXMLNodeType = type;
}

const AsmNode::Rare& AsmNode::RareOrEmpty() const
{
    static const Rare kEmpty;
    return mpRare != nullptr ? *mpRare : kEmpty;
}

void AsmNode::SetRareText(std::string Rare::*field, const std::string& value)
{
    // The field is chosen through a pointer to member, so one function serves every string in
    // Rare. Setting an empty text allocates nothing if Rare does not exist, but does overwrite an
    // existing text.
    if (mpRare == nullptr && value.empty())
        return;
    MakeRare().*field = value;
}

void AsmNode::AddInvalidation(const std::string& text)
{
    // The text itself is the key and the value is a constant marker, so adding the same text again
    // leaves one entry.
    MakeRare().mInvalidations[text] = "1";
}

void AsmNode::SetKTVArchive(OrvKTVArchive* archive)
{
    // Null is ignored, so a previously set archive cannot be removed through this setter.
    if (archive != nullptr)
        mpOrvKTVArchive = archive;
}
