#include "qln/OrvQLNEntityGrid.h"

#include <algorithm>
#include <cstring>

#include "base/log/OrvQuorel.h"
#include "base/strings/OrvStringTools.h"
#include "base/system/OrvSystemTools.h"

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

std::string Key(const std::string& prefixedId)
{
    return OrvStringTools::ToUpper(prefixedId);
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
    for (const auto& entry : mAdded)
        const_cast<OrvQLNEntity*>(entry.first)->mInGrid = false;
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
    const std::string key = Key(entity->GetPrefixedId());
    auto earlier = mEntitiesByPrefixedId.find(key);
    if (earlier != mEntitiesByPrefixedId.end() && earlier->second != entity && earlier->second != nullptr &&
        entity->GetId() != OrvQLNEntity::GetPlaceholderId())
    {
        // Relations naming this id would silently lead to the later entity only.
        OrvQuorel::Output("QLN entity id >" + entity->GetId() + "< is given twice (types >" +
                              earlier->second->GetType() + "< and >" + entity->GetType() +
                              "<), the later entity answers for it",
                          "", ORV_OUT_WARNING);
    }
    mEntitiesById[entity->GetId()] = entity;
    mEntitiesByPrefixedId[key] = entity;
    if (mAdded.count(entity) != 0)
        return;
    entity->mInGrid = true;
    OrvQLNEntityList& list = entity->IsRelation() != 0 ? mRelations : mObjects;
    if (mDebug != 0)
    {
        OrvQuorel::DebugOutput(
            function, std::string(entity->IsRelation() != 0 ? "Adding relation entity >" : "Adding object   entity >") +
                          entity->GetId() + "<");
    }
    Slot& slot = mAdded[entity];
    slot.index = list.size();
    slot.id = entity->GetId();
    slot.key = key;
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
        OrvQLNEntity* left = FindEntityByPrefixedId(leftId);
        if (left == nullptr)
        {
            OrvQuorel::DebugOutput(function, "For relation entity >" + relation->GetId() +
                                                 "< , no 'left entity' was found (left-id = " + leftId + ")");
        }
        OrvQLNEntity* right = FindEntityByPrefixedId(rightId);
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
        Slot& slot = mAdded[relation];
        slot.fatherKey = Key(right->GetPrefixedId());
        slot.childKey = Key(left->GetPrefixedId());
        mFatherRelations[slot.fatherKey].push_back(relation);
        mChildRelations[slot.childKey].push_back(relation);
    }
    OrvQuorel::PrintInfoForced("Finished " + what, "");
    OrvSystemTools::TrackMemoryUsage("After  " + what);
    mCompleted = 1;
}

OrvQLNEntity* OrvQLNEntityGrid::FindEntityByPrefixedId(const std::string& prefixedId) const
{
    auto found = mEntitiesByPrefixedId.find(Key(prefixedId));
    return found == mEntitiesByPrefixedId.end() ? nullptr : found->second;
}

OrvQLNEntity* OrvQLNEntityGrid::GetEntityById(const std::string& id) const
{
    auto found = mEntitiesById.find(id);
    return found == mEntitiesById.end() ? nullptr : found->second;
}

OrvQLNEntityList OrvQLNEntityGrid::GetFatherRelations(const OrvQLNEntity* entity) const
{
    if (entity == nullptr)
        return {};
    auto found = mFatherRelations.find(Key(entity->GetPrefixedId()));
    return found == mFatherRelations.end() ? OrvQLNEntityList() : found->second;
}

OrvQLNEntityList OrvQLNEntityGrid::GetChildRelations(const OrvQLNEntity* entity) const
{
    if (entity == nullptr)
        return {};
    auto found = mChildRelations.find(Key(entity->GetPrefixedId()));
    return found == mChildRelations.end() ? OrvQLNEntityList() : found->second;
}

void OrvQLNEntityGrid::Forget(OrvQLNEntity* entity)
{
    auto added = mAdded.find(entity);
    if (added == mAdded.end())
        return;
    const Slot slot = added->second;
    mAdded.erase(added);
    entity->mInGrid = false;
    auto byId = mEntitiesById.find(slot.id);
    if (byId != mEntitiesById.end() && byId->second == entity)
        mEntitiesById.erase(byId);
    auto byPrefixedId = mEntitiesByPrefixedId.find(slot.key);
    if (byPrefixedId != mEntitiesByPrefixedId.end() && byPrefixedId->second == entity)
        mEntitiesByPrefixedId.erase(byPrefixedId);
    OrvQLNEntityList& list = entity->IsRelation() != 0 ? mRelations : mObjects;
    if (slot.index < list.size() && list[slot.index] == entity)
        list[slot.index] = nullptr;
    if (!slot.fatherKey.empty())
    {
        auto fathers = mFatherRelations.find(slot.fatherKey);
        if (fathers != mFatherRelations.end())
            Erase(fathers->second, entity);
        auto children = mChildRelations.find(slot.childKey);
        if (children != mChildRelations.end())
            Erase(children->second, entity);
    }
}
