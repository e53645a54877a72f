/*
 * Keeps the entities of one node or link in a map from role to entity and writes them in ascending
 * role order. Entities come in by AddEntity, which takes foreign ones, or by GetEntity, which can
 * make one on demand. Those made here are also listed in mCreated, and that list alone decides
 * what the destructor deletes.
 */
#include "asm/AsmSerialize.h"

#include <cinttypes>
#include <cstdio>

#include "base/log/OrvQuorel.h"
#include "base/system/OrvSystemTools.h"
#include "qln/OrvQLNEntity.h"

// Deletes the entities GetEntity made; those passed to AddEntity are left to their owners.
AsmSerialize::~AsmSerialize()
{
    mEntities.clear();
    for (OrvQLNEntity* entity : mCreated)
        delete entity;
}

std::string AsmSerialize::GetAddressAsStr() const
{
    return OrvSystemTools::GetAddr(this);
}

std::string AsmSerialize::GetEntityTypeAsString(int role)
{
    switch (role)
    {
    case ASM_SER_ENTITY_TYPE_UNDEF: return "ASM_SER_ENTITY_TYPE_UNDEF";
    case ASM_SER_ENTITY_TYPE_META: return "ASM_SER_ENTITY_TYPE_META";
    case ASM_SER_ENTITY_TYPE_GENATTR: return "ASM_SER_ENTITY_TYPE_GENATTR";
    case ASM_SER_ENTITY_TYPE_QLN_MASTER_ENTITY: return "ASM_SER_ENTITY_TYPE_QLN_MASTER_ENTITY";
    case ASM_SER_ENTITY_TYPE_QLN_VERSION_ENTITY: return "ASM_SER_ENTITY_TYPE_QLN_VERSION_ENTITY";
    case ASM_SER_ENTITY_TYPE_QLN_PRIMFOLDER_ENTITY: return "ASM_SER_ENTITY_TYPE_QLN_PRIMFOLDER_ENTITY";
    case ASM_SER_ENTITY_TYPE_QLN_SECFOLDER_ENTITY: return "ASM_SER_ENTITY_TYPE_QLN_SECFOLDER_ENTITY";
    case ASM_SER_ENTITY_TYPE_QLN_FILE_ENTITY: return "ASM_SER_ENTITY_TYPE_QLN_FILE_ENTITY";
    case ASM_SER_ENTITY_TYPE_QLN_V5FILE_ENTITY: return "ASM_SER_ENTITY_TYPE_QLN_V5FILE_ENTITY";
    case ASM_SER_ENTITY_TYPE_QLN_ITEMREV_ENTITY: return "ASM_SER_ENTITY_TYPE_QLN_ITEMREV_ENTITY";
    case ASM_SER_ENTITY_TYPE_QLN_REL_ENTITY: return "ASM_SER_ENTITY_TYPE_QLN_REL_ENTITY";
    default: return "<unknown asm_ser_ent_type>";
    }
}

// The first entity of a role stays: a second one is refused with a warning, even if it is the same
// entity again. This test comes before the move below, so a refused entity keeps the role it had.
void AsmSerialize::AddEntity(OrvQLNEntity* entity, int role, int)
{
    if (entity == nullptr)
        return;
    if (mEntities.count(role) != 0)
    {
        OrvQuorel::PrintSevereWarning(
            "AsmSerialize::AddEntity - Entity of type >" + GetEntityTypeAsString(role) + "< already exists", "");
        return;
    }
    // An entity held under another role takes the new one.
    for (auto it = mEntities.begin(); it != mEntities.end(); ++it)
    {
        if (it->second == entity)
        {
            mEntities.erase(it);
            break;
        }
    }
    mEntities[role] = entity;
}

// An entity already held is returned whatever the two flags say. The node flag only picks the type
// name of a new entity.
OrvQLNEntity* AsmSerialize::GetEntity(int role, int nodeFlag, int create)
{
    auto found = mEntities.find(role);
    if (found != mEntities.end())
        return found->second;
    if (create == 0)
        return nullptr;
    auto* entity = new OrvQLNEntity(nodeFlag != 0 ? "Internal_entity_type_asmnode" : "Internal_entity_type_asmlink",
                                    ORV_QLN_SOURCE_INTERNAL);
    // Room for the attributes a node or link record holds, set one by one.
    entity->ReserveAttrs(40);
    mEntities[role] = entity;
    // Without this entry the new entity would not be freed, as the map also holds foreign entities
    // and is not used for deleting.
    mCreated.push_back(entity);
    return entity;
}

void AsmSerialize::Serialize(std::ostream* out)
{
    if (out == nullptr)
    {
        OrvQuorel::Abort("Internal error in AsmSerialize::Serialize", 1);
        return;
    }
    for (const auto& [role, entity] : mEntities)
    {
        (void)role;
        entity->Serialize(*out);
    }
}

void AsmSerialize::DumpEntities()
{
    // The number printed is the place in role order, not the role itself.
    int count = 0;
    for (const auto& [role, entity] : mEntities)
    {
        OrvQuorel::DebugOutput("", "[" + std::to_string(count++) + "] Base entity of type >" +
                                       GetEntityTypeAsString(role) + "< :");
        entity->Dump(nullptr, "");
    }
}
