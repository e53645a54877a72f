/*
 * Keeps an index of entities by id and, once completed, of the relations that meet at each entity.
 * AddEntity fills two tables: records indexed by id number, which lead to an entity, and slots,
 * which number the entities in the order they came. Complete then resolves both ends of each
 * relation and lays the slots of the relations out in one pool, with a start position per id
 * number. It runs once, after the last AddEntity; until then the relation queries return empty
 * lists. Forget takes an entity out without moving others, so slots and pool entries stay valid.
 */
#include "qln/OrvQLNEntityGrid.h"

#include <algorithm>
#include <cstring>

#include "base/log/OrvQuorel.h"
#include "base/strings/OrvStringTools.h"
#include "base/system/OrvMemoryPort.h"
#include "base/system/OrvSystemTools.h"
#include "qln/OrvQLNIdTable.h"

namespace
{

// The callers return right after this call, so they don't depend on Abort ending the program.
void InternalError(const char* function, int line, const std::string& reason)
{
    OrvQuorel::Abort(OrvStringTools::InternalError(function, line, __FILE__, reason), 1);
}

} // namespace

OrvQLNEntityGrid* OrvQLNEntityGrid::GetInstance()
{
    OrvQLNEntityGrid*& instance = Instance();
    if (instance == nullptr)
        instance = new OrvQLNEntityGrid();
    return instance;
}

// Never deleted in a run: entities that outlive the end of main may still
// leave it.
OrvQLNEntityGrid*& OrvQLNEntityGrid::Instance()
{
    static OrvQLNEntityGrid* instance = nullptr;
    return instance;
}

OrvQLNEntityGrid::OrvQLNEntityGrid()
{
    mDebug = OrvSystemTools::TestSwitchIsSetTo("OrvQLNEntityGrid") || OrvSystemTools::TestSwitchIsSetTo("ORVQLNDEBUG")
                 ? 1
                 : 0;
}

// The entities are not deleted here, only told that they no longer have a slot. A slot number left
// behind would refer to a table that is gone.
OrvQLNEntityGrid::~OrvQLNEntityGrid()
{
    for (OrvQLNEntity* entity : mEntities)
    {
        if (entity != nullptr)
            entity->mGridSlot = OrvQLNEntity::kNoGridSlot;
    }
}

void OrvQLNEntityGrid::Reserve(size_t count)
{
    // Records are indexed by id number, so the ids already in the table need room too, even if
    // their entities were never added here. The other two tables grow by one per new entity.
    mIds.reserve(OrvQLNIdTable::Size() + count);
    mSlots.reserve(mSlots.size() + count);
    mEntities.reserve(mEntities.size() + count);
    // Filled once, from the start: see the file's text.
    OrvMemoryPort::AdviseHugePages(mIds.data(), mIds.capacity() * sizeof(IdRecord));
    OrvMemoryPort::AdviseHugePages(mSlots.data(), mSlots.capacity() * sizeof(Slot));
    OrvMemoryPort::AdviseHugePages(mEntities.data(), mEntities.capacity() * sizeof(OrvQLNEntity*));
}

OrvQLNEntityGrid::IdRecord& OrvQLNEntityGrid::RecordAt(uint32_t number)
{
    // A scan numbers its ids one after the other: the next record is
    // mostly the one added here.
    if (number == mIds.size())
        return mIds.emplace_back();
    // A number further ahead fills the gap with empty records: with 5 records, number 8 brings the
    // size to 9. Growing may move the table, so a returned reference holds only until the next
    // growth.
    if (number > mIds.size())
        mIds.resize(static_cast<size_t>(number) + 1);
    return mIds[number];
}

// The range test is needed because the id table can know ids that have no record here. A record
// that is found may still have a null entity.
const OrvQLNEntityGrid::IdRecord* OrvQLNEntityGrid::FindRecord(const std::string& prefixedId) const
{
    const uint32_t number = OrvQLNIdTable::Find(prefixedId);
    return number < mIds.size() ? &mIds[number] : nullptr;
}

// An entity can be added again under a changed id. It keeps its first slot and then answers to
// both ids. With idNamed set, taking over an id from another entity raises no warning.
void OrvQLNEntityGrid::AddEntity(OrvQLNEntity* entity, bool idNamed)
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
    if (!idNamed && earlier != nullptr && earlier != entity && entity->GetId() != OrvQLNEntity::GetPlaceholderId())
    {
        // Relations naming this id would silently lead to the later entity only.
        OrvQuorel::Output("QLN entity id >" + entity->GetId() + "< is given twice (types >" + earlier->GetType() +
                              "< and >" + entity->GetType() + "<), the later entity answers for it",
                          "", ORV_OUT_WARNING);
    }
    // The record now leads to the later entity, but the earlier one keeps its slot. If it is a
    // relation, Complete still takes it into account.
    record->entity = entity;
    if (entity->mGridSlot != OrvQLNEntity::kNoGridSlot)
    {
        // Ids beyond the slot's own are noted so that Forget can clear those records as well. An
        // entity with own number 4 that is added again as 9 gets the entry 9; adding it again as 4
        // needs none.
        if (number != mSlots[entity->mGridSlot].own)
            mFurtherRecords.emplace(entity, number);
        return;
    }
    if (mDebug != 0)
    {
        OrvQuorel::DebugOutput(
            function, std::string(entity->IsRelation() != 0 ? "Adding relation entity >" : "Adding object   entity >") +
                          entity->GetId() + "<");
    }
    // Slots are marked in the relation pool's top bit.
    if (mSlots.size() >= kChildEnd)
    {
        InternalError(function, __LINE__, "Too many entities");
        return;
    }
    // The slot number is the size before the two appends. Both tables must grow together, as one
    // slot number indexes both.
    entity->mGridSlot = static_cast<uint32_t>(mSlots.size());
    mSlots.emplace_back().own = number;
    mEntities.push_back(entity);
}

// Finds the record numbers of a relation's two ends. The relation is a father relation for its
// right entity and a child relation for its left one, so father receives the right number and
// child the left. Both are written only when both ends exist; otherwise the result is false and
// they stay untouched.
bool OrvQLNEntityGrid::EndsOf(const OrvQLNEntity* relation, const EndNames& names, bool report, uint32_t* father,
                              uint32_t* child)
{
    const char* function = "OrvQLNEntityGrid::Complete";
    // The ends as views where the relation has them: no copy per relation.
    std::string leftText;
    // These strings must live as long as the views below, which point into them when the relation
    // can't offer a view of its own.
    std::string rightText;
    std::string_view leftId;
    std::string_view rightId;
    if (!relation->RelationEndView(names.leftNamed, names.left, &leftId))
    {
        leftText = relation->GetLeftId();
        leftId = leftText;
    }
    if (!relation->RelationEndView(names.rightNamed, names.right, &rightId))
    {
        rightText = relation->GetRightId();
        rightId = rightText;
    }
    // The records found here are those of the ends' own ids unless an end
    // was added under another id as well: each id is looked up once.
    const uint32_t leftNumber = OrvQLNIdTable::Find(leftId);
    const uint32_t rightNumber = OrvQLNIdTable::Find(rightId);
    OrvQLNEntity* left = leftNumber < mIds.size() ? mIds[leftNumber].entity : nullptr;
    if (left == nullptr && report)
    {
        OrvQuorel::DebugOutput(function, "For relation entity >" + relation->GetId() +
                                             "< , no 'left entity' was found (left-id = " + std::string(leftId) + ")");
    }
    OrvQLNEntity* right = rightNumber < mIds.size() ? mIds[rightNumber].entity : nullptr;
    if (right == nullptr && report)
    {
        OrvQuorel::DebugOutput(function, "For relation entity >" + relation->GetId() +
                                             "< , no 'right entity' was found (right-id = " + std::string(rightId) +
                                             ")");
    }
    if (left == nullptr || right == nullptr)
        return false;
    if (mDebug != 0 && report)
    {
        OrvQuorel::DebugOutput(function, "Adding father relation >" + relation->GetId() +
                                             "< for 'right' object entity >" + std::string(rightId) + "<");
        OrvQuorel::DebugOutput(function, "Adding child  relation >" + relation->GetId() +
                                             "< for 'left'  object entity >" + std::string(leftId) + "<");
    }
    *father = right->GetIdNumber();
    *child = left->GetIdNumber();
    return true;
}

// Counts the entries per id number, turns the counts into range ends and then fills the pool. A
// relation with both ends found makes two entries, one under each end. A relation with a missing
// end is reported as debug output and left out of the pool.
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
    // Counted first, then laid out in one block: a record of its own per id
    // would cost more than the relations themselves.
    mRelationStarts.clear();
    mRelationStarts.reserve(mIds.size() + 1);
    OrvMemoryPort::AdviseHugePages(mRelationStarts.data(), mRelationStarts.capacity() * sizeof(uint32_t));
    EndNames names;
    names.leftNamed = OrvQLNEntity::GivenAttrNameNumber("Left-r", &names.left);
    names.rightNamed = OrvQLNEntity::GivenAttrNameNumber("Right-r", &names.right);
    // The ends of each relation in turn, found once: the layout below goes
    // over them again. Let go at the end.
    struct Ends
    {
        uint32_t father = kNoRecord;
        uint32_t child = kNoRecord;
    };
    std::vector<Ends> ends;
    int count = 0;
    for (OrvQLNEntity* relation : mEntities)
    {
        if (relation == nullptr || relation->IsRelation() == 0)
            continue;
        ++count;
        if (count % 100 == 0)
            OrvQuorel::PrintInfoForced("Finished " + what + " for the first " + std::to_string(count) + " relations");
        uint32_t father = kNoRecord;
        uint32_t child = kNoRecord;
        const bool found = EndsOf(relation, names, true, &father, &child);
        // Relations without both ends get an entry too. The second pass walks this list backwards
        // in step with the entities, and a gap would pair the later steps with the wrong relation.
        ends.push_back(found ? Ends{father, child} : Ends{});
        if (!found)
            continue;
        // An end that was found under a further id reports its own number, which may lie beyond
        // the records so far. The record is created first so that the counters can be sized to
        // cover it.
        RecordAt(std::max(father, child));
        if (mRelationStarts.size() < mIds.size() + 1)
            mRelationStarts.resize(mIds.size() + 1, 0);
        ++mRelationStarts[father];
        ++mRelationStarts[child];
    }
    // One element more than there are records, so that the range of the last record also has an
    // end. With an empty grid this leaves a single 0, and back() below stays valid.
    mRelationStarts.resize(mIds.size() + 1, 0);
    // Each range's end, then filled backwards from it: the relations keep
    // their order and every start ends where its range begins.
    for (size_t i = 1; i < mRelationStarts.size(); ++i)
        mRelationStarts[i] += mRelationStarts[i - 1];
    // The last sum is the total number of entries. For three records, the counts 2, 0, 2 and the
    // closing 0 have become 2, 2, 4, 4; the backward filling turns them into the starts 0, 2, 2,
    // 4.
    mRelationPool.reserve(mRelationStarts.back());
    OrvMemoryPort::AdviseHugePages(mRelationPool.data(), mRelationPool.capacity() * sizeof(uint32_t));
    mRelationPool.assign(mRelationStarts.back(), 0);
    size_t next = ends.size();
    for (auto it = mEntities.rbegin(); it != mEntities.rend(); ++it)
    {
        const OrvQLNEntity* relation = *it;
        if (relation == nullptr || relation->IsRelation() == 0)
            continue;
        // This loop must skip exactly the entities that the counting loop skipped, or the index
        // would drift from the relations.
        const Ends& found = ends[--next];
        if (found.father == kNoRecord)
            continue;
        // Decrementing before the store puts the entry into the last free place of the range. For
        // slot 5, the father entry is plain 5 and the child entry is 5 with the kChildEnd bit set.
        mRelationPool[--mRelationStarts[found.father]] = relation->mGridSlot;
        mRelationPool[--mRelationStarts[found.child]] = relation->mGridSlot | kChildEnd;
    }
    // Swapping with an empty vector releases the memory, which clear() would keep, so the usage
    // tracked below no longer includes it.
    std::vector<Ends>().swap(ends);
    OrvQuorel::PrintInfoForced("Finished " + what, "");
    OrvSystemTools::TrackMemoryUsage("After  " + what);
    mCompleted = 1;
}

// Gives null for an unknown id and also for one whose entity has been forgotten.
OrvQLNEntity* OrvQLNEntityGrid::FindEntityByPrefixedId(const std::string& prefixedId) const
{
    const IdRecord* record = FindRecord(prefixedId);
    return record == nullptr ? nullptr : record->entity;
}

OrvQLNEntity* OrvQLNEntityGrid::GetEntityById(const std::string& id) const
{
    return FindEntityByPrefixedId("ID" + id);
}

// Both kinds of relations share one range per id, and the marked bit tells them apart. The result
// keeps the order in which the relations were added. It is empty for a null entity, for an unknown
// id and before Complete has run.
OrvQLNEntityList OrvQLNEntityGrid::RelationsOf(const OrvQLNEntity* entity, bool fathers) const
{
    if (entity == nullptr)
        return {};
    const uint32_t number = OrvQLNIdTable::Find(entity->GetPrefixedId());
    // The range needs the start of the following record as well, hence the + 1. The cast comes
    // first so that the addition can't wrap around in 32 bits.
    if (number == OrvQLNIdTable::kNone || static_cast<size_t>(number) + 1 >= mRelationStarts.size())
        return {};
    const uint32_t wanted = fathers ? 0 : kChildEnd;
    OrvQLNEntityList result;
    // Room for all relations of the entity at once: a growing list of a
    // large assembly's thousands of relations would be copied again and again.
    result.reserve(mRelationStarts[number + 1] - mRelationStarts[number]);
    for (uint32_t i = mRelationStarts[number]; i < mRelationStarts[number + 1]; ++i)
    {
        const uint32_t entry = mRelationPool[i];
        if ((entry & kChildEnd) != wanted)
            continue;
        // The pool keeps the slots of forgotten relations, and their null entity is what filters
        // them out here.
        if (OrvQLNEntity* relation = mEntities[entry & ~kChildEnd]; relation != nullptr)
            result.push_back(relation);
    }
    return result;
}

OrvQLNEntityList OrvQLNEntityGrid::GetFatherRelations(const OrvQLNEntity* entity) const
{
    return RelationsOf(entity, true);
}

OrvQLNEntityList OrvQLNEntityGrid::GetChildRelations(const OrvQLNEntity* entity) const
{
    return RelationsOf(entity, false);
}

// Detaches an entity but does not delete it. Its place in the tables is emptied, not removed,
// because pool entries refer to slots by position. Calling it for an entity without a valid slot
// does nothing.
void OrvQLNEntityGrid::Forget(OrvQLNEntity* entity)
{
    if (entity == nullptr || entity->mGridSlot >= mSlots.size())
        return;
    Slot& slot = mSlots[entity->mGridSlot];
    mEntities[entity->mGridSlot] = nullptr;
    entity->mGridSlot = OrvQLNEntity::kNoGridSlot;
    // The record is cleared only if it still leads to this entity. Another one added later under
    // the same id may have taken it over and must stay findable.
    if (slot.own < mIds.size() && mIds[slot.own].entity == entity)
        mIds[slot.own].entity = nullptr;
    if (!mFurtherRecords.empty())
    {
        auto [first, last] = mFurtherRecords.equal_range(entity);
        for (auto further = first; further != last; ++further)
        {
            // The same test for the further ids. The index needs no range check, as AddEntity
            // created these records and the table doesn't shrink.
            if (mIds[further->second].entity == entity)
                mIds[further->second].entity = nullptr;
        }
        mFurtherRecords.erase(first, last);
    }
    // Reset last, since slot.own was still needed above to find the record.
    slot = Slot();
}
