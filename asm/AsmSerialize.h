#pragma once

#include <map>
#include <ostream>
#include <string>
#include <vector>

class OrvQLNEntity;

// Role of an entity inside a node or link serializer; the texts also name the
// meta-entity attributes that refer to those entities.
enum asm_ser_ent_type
{
    ASM_SER_ENTITY_TYPE_UNDEF = 0,
    ASM_SER_ENTITY_TYPE_META = 1,
    ASM_SER_ENTITY_TYPE_GENATTR = 2,
    ASM_SER_ENTITY_TYPE_QLN_MASTER_ENTITY = 3,
    ASM_SER_ENTITY_TYPE_QLN_VERSION_ENTITY = 4,
    ASM_SER_ENTITY_TYPE_QLN_PRIMFOLDER_ENTITY = 5,
    ASM_SER_ENTITY_TYPE_QLN_SECFOLDER_ENTITY = 6,
    ASM_SER_ENTITY_TYPE_QLN_FILE_ENTITY = 7,
    ASM_SER_ENTITY_TYPE_QLN_V5FILE_ENTITY = 8,
    ASM_SER_ENTITY_TYPE_QLN_ITEMREV_ENTITY = 9,
    ASM_SER_ENTITY_TYPE_QLN_REL_ENTITY = 10
};

// Converts one node or link to and from its meta entity and the QLN entities
// attached to it. It owns neither its subject nor the entities it is given.
class AsmSerialize
{
public:
    AsmSerialize() = default;
    AsmSerialize(const AsmSerialize&) = delete;
    AsmSerialize& operator=(const AsmSerialize&) = delete;
    virtual ~AsmSerialize();

    virtual std::string GetAddressAsStr() const;
    // Only node serializers have a subject worth dumping.
    virtual void Dump() {}
    // Writes every held entity: the meta entity first, then the others by role.
    virtual void Serialize(std::ostream* out);

    void AddEntity(OrvQLNEntity* entity, int role, int nodeFlag);
    OrvQLNEntity* GetEntity(int role, int nodeFlag, int create);
    static std::string GetEntityTypeAsString(int role);
    void DumpEntities();

protected:
    // At most one entity per role. Keyed by role, not by address, so that the
    // written order is the same in every run.
    std::map<int, OrvQLNEntity*> mEntities;
    // Meta entities this serializer made for writing; nobody else holds them
    // once the entities are written, so they end with the serializer.
    std::vector<OrvQLNEntity*> mCreated;
};
