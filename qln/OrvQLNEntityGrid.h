#pragma once

#include <string>
#include <unordered_map>

#include "qln/OrvQLNEntity.h"

// Process-wide index that links every relation entity of a QLN file to the two
// entities it joins: a relation is a child relation of the entity named by its
// "Left-r" and a father relation of the one named by its "Right-r". Relations
// are linked in the order they were added, that is in file order, so that the
// first of two fitting relations is the same in every run. The grid owns no
// entity; an entity that is deleted leaves it.
class OrvQLNEntityGrid
{
public:
    static OrvQLNEntityGrid* GetInstance();
    // A fresh, open grid (tests).
    static void Reset();

    OrvQLNEntityGrid();
    OrvQLNEntityGrid(const OrvQLNEntityGrid&) = delete;
    OrvQLNEntityGrid& operator=(const OrvQLNEntityGrid&) = delete;
    virtual ~OrvQLNEntityGrid();

    void AddEntity(OrvQLNEntity* entity);
    void Complete();
    int IsCompleted() const { return mCompleted; }

    // Ids are compared in one case.
    OrvQLNEntity* FindEntityByPrefixedId(const std::string& prefixedId) const;
    OrvQLNEntity* GetEntityById(const std::string& id) const;
    OrvQLNEntityList GetFatherRelations(const OrvQLNEntity* entity) const;
    OrvQLNEntityList GetChildRelations(const OrvQLNEntity* entity) const;

    // Called by a dying entity.
    void Forget(OrvQLNEntity* entity);

private:
    std::unordered_map<std::string, OrvQLNEntity*> mEntitiesById;
    std::unordered_map<std::string, OrvQLNEntity*> mEntitiesByPrefixedId;
    // Where an added entity stands, and under which keys a linked relation was
    // listed, so that a dying entity leaves without a search.
    struct Slot
    {
        size_t index = 0;
        std::string id;
        std::string key;
        std::string fatherKey;
        std::string childKey;
    };
    // Added entities in the order they came, each once; a deleted one leaves a null.
    OrvQLNEntityList mObjects;
    OrvQLNEntityList mRelations;
    std::unordered_map<const OrvQLNEntity*, Slot> mAdded;
    std::unordered_map<std::string, OrvQLNEntityList> mFatherRelations;
    std::unordered_map<std::string, OrvQLNEntityList> mChildRelations;
    int mDebug = 0;
    int mCompleted = 0;
};
