#include "qln/OrvQLNEntityGrid.h"

#include <algorithm>
#include <cstring>

#include "base/log/OrvQuorel.h"
#include "base/strings/OrvStringTools.h"
#include "base/system/OrvSystemTools.h"
#include "qln/OrvQLNIdTable.h"

namespace
{

// Never deleted in a run: entities that outlive the end of main may still
// leave it.
OrvQLNEntityGrid*& Instance()
{
    static OrvQLNEntityGrid* instance = nullptr;
    return instance;
}

const char* SourceFileName()
{
    const char* name = __FILE__;
    const char* slash = std::strrchr(name, '/');
    return slash != nullptr ? slash + 1 : name;
}

void InternalError(const char* function, int line, const std::string& reason)
{
    OrvQuorel::Abort(OrvStringTools::InternalError(function, line, SourceFileName(), reason), 1);
}

void Erase(OrvQLNEntityList& list, const OrvQLNEntity* entity)
{
    list.erase(std::remove(list.begin(), list.end(), entity), list.end());
}

} // namespace

OrvQLNEntityGrid* OrvQLNEntityGrid::GetInstance()
{
    OrvQLNEntityGrid*& instance = Instance();
    if (instance == nullptr)
        instance = new OrvQLNEntityGrid();
    return instance;
}

void OrvQLNEntityGrid::Reset()
{
    OrvQLNEntityGrid*& instance = Instance();
    delete instance;
    instance = nullptr;
}

OrvQLNEntityGrid::OrvQLNEntityGrid()
{
    mDebug = OrvSystemTools::TestSwitchIsSetTo("OrvQLNEntityGrid") || OrvSystemTools::TestSwitchIsSetTo("ORVQLNDEBUG")
                 ? 1
                 : 0;
}

OrvQLNEntityGrid::~OrvQLNEntityGrid()
{
    for (OrvQLNEntityList* list : {&mObjects, &mRelations})
    {
        for (OrvQLNEntity* entity : *list)
        {
            if (entity != nullptr)
                entity->mInGrid = false;
        }
    }
}

void OrvQLNEntityGrid::Reserve(size_t count)
{
    mIds.reserve(OrvQLNIdTable::Size() + count);
    mSlots.reserve(count);
}

OrvQLNEntityGrid::IdRecord& OrvQLNEntityGrid::RecordAt(uint32_t number)
{
    if (number >= mIds.size())
        mIds.resize(static_cast<size_t>(number) + 1);
    return mIds[number];
}

OrvQLNEntityGrid::Relations& OrvQLNEntityGrid::RelationsAt(uint32_t number)
{
    IdRecord& record = RecordAt(number);
    if (record.relations == nullptr)
        record.relations = std::make_unique<Relations>();
    return *record.relations;
}

const OrvQLNEntityGrid::IdRecord* OrvQLNEntityGrid::FindRecord(const std::string& prefixedId) const
{
    const uint32_t number = OrvQLNIdTable::Find(prefixedId);
    return number < mIds.size() ? &mIds[number] : nullptr;
}

void OrvQLNEntityGrid::AddEntity(OrvQLNEntity* entity)
{
    const char* function = "OrvQLNEntityGrid::AddEntity";
    if (entity == nullptr)
    {
        InternalError(function, __LINE__, "NULL entity");
        return;
    }
    if (mCompleted != 0)
    {
        InternalError(function, __LINE__, "Cannot add entities to a completed grid!");
        return;
    }
    const uint32_t number = entity->GetIdNumber();
    IdRecord* record = &RecordAt(number);
    OrvQLNEntity* earlier = record->entity;
    if (earlier != nullptr && earlier != entity && entity->GetId() != OrvQLNEntity::GetPlaceholderId())
    {
        // Relations naming this id would silently lead to the later entity only.
        OrvQuorel::Output("QLN entity id >" + entity->GetId() + "< is given twice (types >" + earlier->GetType() +
                              "< and >" + entity->GetType() + "<), the later entity answers for it",
                          "", ORV_OUT_WARNING);
    }
    record->entity = entity;
    if (entity->mInGrid)
    {
        if (number != mSlots[entity->mGridSlot].own)
            mFurtherRecords.emplace(entity, number);
        return;
    }
    entity->mInGrid = true;
    OrvQLNEntityList& list = entity->IsRelation() != 0 ? mRelations : mObjects;
    if (mDebug != 0)
    {
        OrvQuorel::DebugOutput(
            function, std::string(entity->IsRelation() != 0 ? "Adding relation entity >" : "Adding object   entity >") +
                          entity->GetId() + "<");
    }
    entity->mGridSlot = static_cast<uint32_t>(mSlots.size());
    Slot& slot = mSlots.emplace_back();
    slot.index = static_cast<uint32_t>(list.size());
    slot.own = number;
    list.push_back(entity);
}

void OrvQLNEntityGrid::Complete()
{
    const char* function = "OrvQLNEntityGrid::Complete";
    if (mCompleted != 0)
    {
        InternalError(function, __LINE__, "Cannot complete an already completed grid!");
        return;
    }
    const std::string what = "setting up the entity grid";
    OrvQuorel::PrintInfoForced("Start    " + what, "");
    OrvSystemTools::TrackMemoryUsage("Before " + what);
    int count = 0;
    for (OrvQLNEntity* relation : mRelations)
    {
        if (relation == nullptr)
            continue;
        ++count;
        if (count % 100 == 0)
            OrvQuorel::PrintInfoForced("Finished " + what + " for the first " + std::to_string(count) + " relations");
        const std::string leftId = relation->GetLeftId();
        const std::string rightId = relation->GetRightId();
        // The records found here are those of the ends' own ids unless an end
        // was added under another id as well: each id is looked up once.
        const uint32_t leftNumber = OrvQLNIdTable::Find(leftId);
        const uint32_t rightNumber = OrvQLNIdTable::Find(rightId);
        OrvQLNEntity* left = leftNumber < mIds.size() ? mIds[leftNumber].entity : nullptr;
        if (left == nullptr)
        {
            OrvQuorel::DebugOutput(function, "For relation entity >" + relation->GetId() +
                                                 "< , no 'left entity' was found (left-id = " + leftId + ")");
        }
        OrvQLNEntity* right = rightNumber < mIds.size() ? mIds[rightNumber].entity : nullptr;
        if (right == nullptr)
        {
            OrvQuorel::DebugOutput(function, "For relation entity >" + relation->GetId() +
                                                 "< , no 'right entity' was found (right-id = " + rightId + ")");
        }
        if (left == nullptr || right == nullptr)
            continue;
        if (mDebug != 0)
        {
            OrvQuorel::DebugOutput(function, "Adding father relation >" + relation->GetId() +
                                                 "< for 'right' object entity >" + rightId + "<");
            OrvQuorel::DebugOutput(function, "Adding child  relation >" + relation->GetId() +
                                                 "< for 'left'  object entity >" + leftId + "<");
        }
        const uint32_t father = right->GetIdNumber();
        const uint32_t child = left->GetIdNumber();
        RelationsAt(father).fathers.push_back(relation);
        RelationsAt(child).children.push_back(relation);
        Slot& slot = mSlots[relation->mGridSlot];
        slot.father = father;
        slot.child = child;
    }
    OrvQuorel::PrintInfoForced("Finished " + what, "");
    OrvSystemTools::TrackMemoryUsage("After  " + what);
    mCompleted = 1;
}

OrvQLNEntity* OrvQLNEntityGrid::FindEntityByPrefixedId(const std::string& prefixedId) const
{
    const IdRecord* record = FindRecord(prefixedId);
    return record == nullptr ? nullptr : record->entity;
}

OrvQLNEntity* OrvQLNEntityGrid::GetEntityById(const std::string& id) const
{
    return FindEntityByPrefixedId("ID" + id);
}

OrvQLNEntityList OrvQLNEntityGrid::GetFatherRelations(const OrvQLNEntity* entity) const
{
    if (entity == nullptr)
        return {};
    const IdRecord* record = FindRecord(entity->GetPrefixedId());
    return record == nullptr || record->relations == nullptr ? OrvQLNEntityList() : record->relations->fathers;
}

OrvQLNEntityList OrvQLNEntityGrid::GetChildRelations(const OrvQLNEntity* entity) const
{
    if (entity == nullptr)
        return {};
    const IdRecord* record = FindRecord(entity->GetPrefixedId());
    return record == nullptr || record->relations == nullptr ? OrvQLNEntityList() : record->relations->children;
}

void OrvQLNEntityGrid::Forget(OrvQLNEntity* entity)
{
    if (entity == nullptr || !entity->mInGrid || entity->mGridSlot >= mSlots.size())
        return;
    Slot& slot = mSlots[entity->mGridSlot];
    entity->mInGrid = false;
    if (slot.own < mIds.size() && mIds[slot.own].entity == entity)
        mIds[slot.own].entity = nullptr;
    if (!mFurtherRecords.empty())
    {
        auto [first, last] = mFurtherRecords.equal_range(entity);
        for (auto further = first; further != last; ++further)
        {
            if (mIds[further->second].entity == entity)
                mIds[further->second].entity = nullptr;
        }
        mFurtherRecords.erase(first, last);
    }
    OrvQLNEntityList& list = entity->IsRelation() != 0 ? mRelations : mObjects;
    if (slot.index < list.size() && list[slot.index] == entity)
        list[slot.index] = nullptr;
    if (slot.father < mIds.size() && mIds[slot.father].relations != nullptr)
        Erase(mIds[slot.father].relations->fathers, entity);
    if (slot.child < mIds.size() && mIds[slot.child].relations != nullptr)
        Erase(mIds[slot.child].relations->children, entity);
    slot = Slot();
}
