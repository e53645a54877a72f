/*
 * Keeps an ordered sequence of wrapper pointers in which NULL entries and repeats are allowed, and
 * answers lookups by position or by tag straight from it. Merging appends what is new by tag.
 * Sorting builds a second sequence by repeated selection and swaps it in once it is complete.
 * Methods that look inside an entry skip NULLs, while Size and Get count them as positions.
 */
#include "nxwrapper/ORVNXObjectList.h"

#include <algorithm>
#include <string>
#include <unordered_set>

#include "nxwrapper/ORVNXObject.h"
#include "nxwrapper/ORVNXSysUtils.h"
#include "nxwrapper/ORVNXSysUtilsStrings.h"

namespace
{
// Selection runs count times over count entries, so a list of 5000 already costs 25 million inner
// steps. A list of exactly 5000 is still sorted; a longer one keeps its order.
const std::size_t kSortLimit = 5000;
const std::size_t kSortProgressFrom = 1000;
const std::size_t kSortProgressStep = 500;
} // namespace

ORVNXObjectList::~ORVNXObjectList()
{
    m_objects.clear();
}

void ORVNXObjectList::Clear()
{
    m_objects.clear();
}

std::uint64_t ORVNXObjectList::Size() const
{
    return m_objects.size();
}

ORVNXObject* ORVNXObjectList::Get(std::uint64_t index) const
{
    if (index >= m_objects.size())
    {
        ORVNXSysUtils_Abort("Index >" + std::to_string(index) + "< is out of array bounds", 210);
        return nullptr; // only reached when the program lets a run go on after an abort
    }
    return m_objects[index];
}

ORVNXObject* ORVNXObjectList::GetByTag(int tag) const
{
    // Scans from the front, so the first of several entries with the same tag wins.
    for (ORVNXObject* object : m_objects)
        if (object && object->GetTag() == tag)
            return object;
    return nullptr;
}

void ORVNXObjectList::Add(ORVNXObject* object)
{
    m_objects.push_back(object);
}

void ORVNXObjectList::Merge(const ORVNXObjectList* other)
{
    if (!other)
        return;
    // A set of the tags present keeps merging linear in both lists.
    std::unordered_set<int> tags;
    for (ORVNXObject* object : m_objects)
        if (object)
            tags.insert(object->GetTag());
    const std::vector<ORVNXObject*> incoming = other->m_objects; // other may be this list
    for (ORVNXObject* object : incoming)
    {
        if (!object)
            continue;
        // The insert tells whether the tag is new, so a tag repeated within the incoming list is
        // appended once. Repeats already in this list stay.
        if (tags.insert(object->GetTag()).second)
            m_objects.push_back(object);
    }
}

void ORVNXObjectList::Sort()
{
    const std::string context = "ORVNXObjectList::Sort";
    // Either condition leaves the order untouched, so callers cannot rely on a sorted list.
    if (!ORVNXSysUtils_GetImAtHome() || ORVNXSysUtils_HasTestSwitch("DontSortObjectLists"))
        return;
    const std::size_t count = m_objects.size();
    if (count > kSortLimit)
    {
        ORVNXSysUtils_LogInfo("[INFOWARNING] do not sort huge object lists, actual size = " + std::to_string(count));
        return;
    }
    if (count > kSortProgressFrom)
        ORVNXSysUtils_LogInfoAlways("Start    sorting internal object map of size " + std::to_string(count));

    // Selection by position, so repeated and NULL entries keep the list's
    // length; NULL entries sort last, in their order.
    std::vector<ORVNXObject*> result;
    result.reserve(count);
    std::vector<char> taken(count, 0);
    for (std::size_t round = 0; round < count; ++round)
    {
        // No entry has the index count, so it stands for "nothing chosen yet" in this round.
        std::size_t candidate = count;
        for (std::size_t i = 0; i < count; ++i)
        {
            if (taken[i])
                continue;
            if (candidate == count)
            {
                candidate = i;
                continue;
            }
            ORVNXObject* best = m_objects[candidate];
            ORVNXObject* other = m_objects[i];
            // A NULL candidate gives way to the first wrapper found, and an equal one never
            // displaces an earlier candidate. With [NULL, B, A] and A smaller than B, round 0
            // moves from NULL to B to A; the next rounds give B, then NULL.
            if (other && (!best || other->IsSmallerThan(*best)))
                candidate = i;
        }
        taken[candidate] = 1;
        result.push_back(m_objects[candidate]);
        if (result.size() % kSortProgressStep == 0)
            ORVNXSysUtils_LogInfoAlways(
                context + " - Processing object " +
                ORVNXSysUtils_GetCounterString(static_cast<int>(result.size()), static_cast<int>(count)));
    }
    if (result.size() != count)
    {
        ORVNXSysUtils_Abort("Internal error in ORVNXObjectList::Sort", 210);
        return;
    }
    m_objects.swap(result);
    if (count > kSortProgressFrom)
        ORVNXSysUtils_LogInfoAlways("Finished sorting the map");
}

void ORVNXObjectList::Dump(int brief, int level) const
{
    ORVNXSysUtils_LogInfo("Start    dumping object list with >" + std::to_string(m_objects.size()) + "< entries");
    for (std::size_t i = 0; i < m_objects.size(); ++i)
    {
        if (!brief)
            ORVNXSysUtils_LogInfo("Start    dumping object list entry >" + std::to_string(i) + "<");
        ORVNXObject* object = m_objects[i];
        // In the full dump a NULL entry leaves just its start line.
        if (!object)
            continue;
        if (brief)
            ORVNXSysUtils_LogInfo(std::to_string(i) + " - [" + object->GetTagAsString() + "]  [" +
                                  object->CharacteristicName() + "]");
        else
            object->ObjectManagerDump(level);
    }
    ORVNXSysUtils_LogInfo("Finished dumping object list");
}

void ORVNXObjectList::Tidy(ORVNXObjectList*& list)
{
    // The pointer is passed by reference, so the caller's own variable becomes NULL and a second
    // call does nothing.
    delete list;
    list = nullptr;
}
