// Which entity holds a master-data attribute, by the synchronisation tables.
#include <string>

#include "asm/AsmNode.h"
#include "asm/AsmStructUtils.h"
#include "base/log/OrvQuorel.h"
#include "masterdata/OrvMDManager.h"
#include "qln/OrvQLNEntity.h"
#include "qln/OrvQLNRunModes.h"
#include "qln/OrvQLNTypeUtils.h"

namespace
{
// Compares whole texts with exact case, so a class name must be spelled just as in the lists
// below.
bool OneOf(const std::string& value, std::initializer_list<const char*> texts)
{
    for (const char* text : texts)
        if (value == text)
            return true;
    return false;
}
} // namespace

// Turns the class name into its registered form, sorts it into product, part or drawing, and lets
// the matching table answer. An unknown class gives a warning and 0, the same answer as for an
// attribute that is not synchronised.
int OrvMDManager::IsSynchAttr(const std::string& entityClass, const std::string& attribute)
{
    const std::string cls = OrvQLNTypeUtils::GetRegisteredTypeName(entityClass);
    if (TraceIsOn())
        OrvQuorel::DebugOutput("OrvMDManager::IsSynchAttr", "entclass = " + cls);
    // Item revisions are tested against the product table, together with the assembly classes.
    if (OneOf(cls, {"j0CatPrd", "j0NXAsm", "j0CdiAss", "ItemRev", "j2DPVRev"}))
        return IsSynchAttrProd(attribute);
    if (OneOf(cls, {"j0CatPrt", "j0NXPrt", "j0Cdi3D"}))
        return IsSynchAttrPart(attribute);
    if (OneOf(cls, {"j0CatDrw", "j0NXDrw", "j0Cdi2D"}))
        return IsSynchAttrDraw(attribute);
    OrvQuorel::Output("Called OrvMDManager::IsSynchAttr for unhandled enttype = " + entityClass, "", ORV_OUT_WARNING);
    return 0;
}

// 6, 7 and 8 are the overwrite forms that GetSynchCode gives for master, version and file, whose
// plain codes are 1, 2 and 4.
int OrvMDManager::IsOverwriteSynchCode(int code)
{
    return code == 6 || code == 7 || code == 8 ? 1 : 0;
}

// The kinds are tested in a fixed order and the first hit decides. A version entity gives 2, or 7
// with overwrite set. Folders (3) and item revisions (5) have no overwrite form, so the flag
// changes nothing for them.
int OrvMDManager::GetSynchCode(OrvQLNEntity* entity, int overwrite)
{
    if (entity != nullptr)
    {
        if (entity->IsMaster() != 0)
            return overwrite != 0 ? 6 : 1;
        if (entity->IsVersion() != 0)
            return overwrite != 0 ? 7 : 2;
        if (entity->IsFolder() != 0)
            return 3;
        if (entity->IsFile() != 0)
            return overwrite != 0 ? 8 : 4;
        // Item revisions are recognised by type name, and both names go through Qlnify first
        // because GetType is compared in that form.
        const std::string type = entity->GetType();
        if (type == OrvQLNTypeUtils::Qlnify("ItemRev") || type == OrvQLNTypeUtils::Qlnify("j2DPVRev"))
            return 5;
    }
    // Reached for a null entity as well as for one of no known kind.
    OrvQuorel::Abort("Internal error in GetSynchCode", 1);
    return -1;
}

// The way back from code to entity. The result may be null when the node has no such entity, so
// callers have to test it.
OrvQLNEntity* OrvMDManager::GetSynchEntity(int code, AsmNode* node, AsmNode* partFather)
{
    if (node == nullptr)
    {
        OrvQuorel::Abort("Internal error in GetSynchEntity - node == NULL", 1);
        return nullptr;
    }
    const bool partNode = AsmStructUtils::NodeIsA(node, 22) != 0;
    if (partNode && partFather == nullptr)
    {
        OrvQuorel::Abort("Internal error in GetSynchEntity - no Part father node", 1);
        return nullptr;
    }
    // For a type 22 node the product data hangs on the father, so master, version, folder and item
    // revision are read there. For other nodes the node itself is the owner.
    AsmNode* owner = partNode ? partFather : node;
    switch (code)
    {
    case 1: return owner->GetQlnMasterEntity();
    case 2:
    case 7: return owner->GetQlnVersionEntity();
    case 3:
        OrvQuorel::Output("OrvMDManager::GetSynchEntity always return the primary folder", "", ORV_OUT_WARNING);
        return owner->GetQlnPrimFolderEntity();
    // Uses node and not owner: the file entity is the part's own, even when everything else comes
    // from the father.
    case 4: return node->GetQlnFileEntity();
    case 5: return owner->GetQlnItemrevEntity();
    default:
        OrvQuorel::Abort("Internal error in GetSynchEntity, synchCode = " + std::to_string(code), 1);
        return nullptr;
    }
}

std::string OrvMDManager::GetMappedAttrName(const std::string& attribute, OrvQLNEntity* source, OrvQLNEntity* target)
{
    std::string result = attribute;
    const int mode = GetQlnMode();
    // Only J0revseq is ever renamed, and only when an import copies it from a file to a version.
    // If the file has its own Revision attribute the name stays, so that two source attributes do
    // not end up in the same target attribute.
    if (attribute == "J0revseq" && source != nullptr && source->IsFile() != 0 && target != nullptr &&
        target->IsVersion() != 0 && (mode == ORV_QLN_MODE_IMPORT_CREATE || mode == ORV_QLN_MODE_IMPORT_PATCH) &&
        source->HasAttr("Revision") == 0)
        result = "Revision";
    if (result != attribute)
        OrvQuorel::DebugOutput("OrvMDManager::GetMappedAttrName",
                               "Writing the source (" + source->GetAddressAsStr() + "|" + source->GetPrefixedId() +
                                   ") attribute >" + attribute + "< into the target (" + target->GetAddressAsStr() +
                                   "|" + target->GetPrefixedId() + ") attribute >" + result + "<");
    return result;
}
