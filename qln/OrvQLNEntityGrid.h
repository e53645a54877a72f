#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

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

    OrvQLNEntityGrid();
    OrvQLNEntityGrid(const OrvQLNEntityGrid&) = delete;
    OrvQLNEntityGrid& operator=(const OrvQLNEntityGrid&) = delete;
    virtual ~OrvQLNEntityGrid();

    // idNamed: the caller has named an id given twice already.
    void AddEntity(OrvQLNEntity* entity, bool idNamed = false);
    // Room for about this many entities, so that a large file is indexed
    // without growing the index again and again.
    void Reserve(size_t count);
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
    friend class OrvQLNTestState;
    // The process-wide grid, made at the first GetInstance.
    static OrvQLNEntityGrid*& Instance();
    // One record per id (ids in one case), at the id's number in the id
    // table: the entity that answers for it. A departed entity leaves a null
    // behind, never a hole.
    struct IdRecord
    {
        OrvQLNEntity* entity = nullptr;
    };
    static constexpr uint32_t kNoRecord = UINT32_MAX;
    std::vector<IdRecord> mIds;
    IdRecord& RecordAt(uint32_t number);
    // The relations that name each id, laid out when the grid is completed:
    // those of the id numbered n stand in mRelationPool from
    // mRelationStarts[n] up to mRelationStarts[n + 1], in the order the
    // relations were added, each by its slot, marked kChildEnd where it is a
    // child relation of the id (by "Left-r"), unmarked where a father relation
    // (by "Right-r"). A departed relation leaves a null at its slot in
    // mEntities, which readers skip.
    static constexpr uint32_t kChildEnd = uint32_t{1} << 31;
    std::vector<uint32_t> mRelationStarts;
    std::vector<uint32_t> mRelationPool;
    OrvQLNEntityList RelationsOf(const OrvQLNEntity* entity, bool fathers) const;
    // The id numbers of a relation's father (by "Right-r") and child (by
    // "Left-r"); false when an end is missing, which report traces.
    // The numbers of the ends' attribute names, taken once for all relations.
    struct EndNames
    {
        bool leftNamed = false;
        uint32_t left = 0;
        bool rightNamed = false;
        uint32_t right = 0;
    };
    bool EndsOf(const OrvQLNEntity* relation, const EndNames& names, bool report, uint32_t* father, uint32_t* child);
    const IdRecord* FindRecord(const std::string& prefixedId) const;
    // The record that leads to an added entity, at its slot (the entity
    // knows it), so that a dying entity leaves without a search.
    struct Slot
    {
        uint32_t own = kNoRecord;
    };
    std::vector<Slot> mSlots;
    // Records an entity took when it was added again under another id (rare).
    std::unordered_multimap<const OrvQLNEntity*, uint32_t> mFurtherRecords;
    // Added entities in the order they came, each once, at their slots; a
    // deleted one leaves a null.
    OrvQLNEntityList mEntities;
    int mDebug = 0;
    int mCompleted = 0;
};
