/*
 * Keeps at most one registered wrapper per NX object handle and finds wrappers by handle, tag,
 * class, name or prototype. The handle table decides what is registered; the other indexes hang on
 * it and must be changed together with it, which Add and Unindex do for most paths. Names and
 * prototypes are indexed late: registration queues or flags a handle, and the first lookup in need
 * of it does the work. Lookups by handle or tag can make missing wrappers through the factory
 * hooks. Releasing wrappers raises a generation counter that outlives the manager. The same
 * singleton holds the session and the run-wide settings.
 */
#include "nxwrapper/ORVNXObjectManager.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <functional>
#include <unordered_set>
#include <vector>

#include "nxsim/NXException.h"
#include "nxsim/PartCollection.h"
#include "nxsim/PartSaveStatus.h"
#include "nxsim/Session.h"
#include "nxsim/TaggedObject.h"
#include "nxwrapper/ORVNXEquiManager.h"
#include "nxwrapper/ORVNXError.h"
#include "nxwrapper/ORVNXObject.h"
#include "nxwrapper/ORVNXSession.h"
#include "nxwrapper/ORVNXSysUtils.h"
#include "nxwrapper/ORVNXSysUtilsFiles.h"
#include "nxwrapper/ORVNXSysUtilsStrings.h"

ORVNXObjectManager* ORVNXObjectManager::m_pInstance = nullptr;

namespace
{
const char* const kAllPointers = "0000000000000000";
// True while the manager's destructor deletes wrappers and runs the releaseRetired hook; code
// called from there can ask IsCleaningUp.
bool s_cleaningUp = false;

// Values outside the enumeration pass the switch and get the undefined text from the final return.
std::string PartTypeName(ORV_NXPART_TYPE type)
{
    switch (type)
    {
    case ORV_NXPART_TYPE_UNDEFINED: return "[UNDEFINED PARTTYPE]";
    case ORV_NXPART_TYPE_PART: return "PART";
    case ORV_NXPART_TYPE_PRODUCT: return "PRODUCT";
    case ORV_NXPART_TYPE_DRAWING: return "DRAWING";
    case ORV_NXPART_TYPE_JTPRT: return "JT-PRT";
    case ORV_NXPART_TYPE_JTASM: return "JT-ASM";
    case ORV_NXPART_TYPE_KIN: return "KIN";
    case ORV_NXPART_TYPE_FEM: return "FEM";
    case ORV_NXPART_TYPE_ANY: return "ANY";
    }
    return "[UNDEFINED PARTTYPE]";
}

// Callers rule out NULL first, since for a class other than ANY the wrapper is read.
bool ClassMatches(ORVNXObject* object, ORV_NXOBJECT_CLASSID classId)
{
    return classId == ORV_NXOBJECT_CLASSID_ANY || object->GetClassId() == classId;
}
} // namespace

// ---------------------------------------------------------------- hooks and singleton

ORVNXObjectManager::Hooks& ORVNXObjectManager::GetHooks()
{
    // Built on first use, so hooks can be set during static initialisation in whatever order that
    // happens. The caller gets a reference and fills in the members directly.
    static Hooks hooks;
    return hooks;
}

ORVNXObjectManager& ORVNXObjectManager::GetInstance()
{
    if (!m_pInstance)
        m_pInstance = new ORVNXObjectManager();
    return *m_pInstance;
}

void ORVNXObjectManager::Cleanup()
{
    // m_pInstance still points at the manager during the delete. A wrapper destructor that calls
    // GetInstance therefore reaches the emptied registry instead of creating a second manager.
    NoteStructureChange();
    delete m_pInstance;
    m_pInstance = nullptr;
}

void ORVNXObjectManager::ReleaseAtExit()
{
    // Tracked tags or pointers force the full Cleanup, so that the wrappers' destructors run. A
    // NULL instance takes the same path, where the delete does nothing and only the generation
    // moves.
    if (!m_pInstance || m_pInstance->HasTrackedPtrs() || !m_pInstance->m_trackedTags.empty())
    {
        Cleanup();
        return;
    }
    // Releasing a large assembly's wrappers one by one took a tenth of a
    // run; their destructors free memory only. Held here, they stay
    // reachable until the process ends.
    static ORVNXObjectManager* s_leftToExit = nullptr;
    NoteStructureChange();
    // At most one manager is held: if a new one was created after an earlier call, the manager
    // held so far is destroyed here. Clearing m_pInstance afterwards lets GetInstance start
    // afresh.
    if (s_leftToExit)
        delete s_leftToExit;
    s_leftToExit = m_pInstance;
    m_pInstance = nullptr;
}

bool ORVNXObjectManager::IsCleaningUp()
{
    return s_cleaningUp;
}

ORVNXObjectManager::ORVNXObjectManager() = default;

ORVNXObjectManager::~ORVNXObjectManager()
{
    // Detach the registry first, so that nothing a destructor does can reach
    // a wrapper that is being released.
    const std::vector<std::pair<void*, ORVNXObject*>> objects = ByHandle();
    // The snapshot drives the deletes below, after the tables are empty. The flag is cleared on
    // all wrappers before the first delete, so no destructor sees itself or another wrapper as
    // still held by the registry.
    for (const auto& entry : objects)
        if (entry.second)
            entry.second->m_heldByRegistry = false;
    m_objectOfHandle.clear();
    m_objectsByTag.clear();
    m_displacedByTag.clear();
    m_objectsByClass.clear();
    m_objectsByName.clear();
    m_nameKeyOfHandle.clear();
    m_namesPending.clear();
    m_occurrencesByPrototype.clear();
    m_prototypeTagOfHandle.clear();
    m_prototypesPending.clear();
    NoteStructureChange();
    s_cleaningUp = true;
    for (auto& entry : objects)
        delete entry.second;
    // Taken after the registered wrappers are gone, so a wrapper retired by one of their
    // destructors is included. The swap keeps this walk valid if a destructor here calls Retire
    // and grows m_retired.
    std::vector<ORVNXObject*> retired;
    retired.swap(m_retired);
    for (ORVNXObject* object : retired)
        delete object;
    if (GetHooks().releaseRetired)
        GetHooks().releaseRetired();
    s_cleaningUp = false;
    m_trackedTags.clear();
    m_trackedPtrs.clear();
    m_transienceSwitchPermissions.clear();
    // The session goes last, so it still exists while the wrappers are destroyed.
    delete m_pSession;
    m_pSession = nullptr;
}

// ---------------------------------------------------------------- registration

// The registry keeps a flag in the lowest bit of a wrapper's address.
static_assert(alignof(ORVNXObject) > 1, "a wrapper address needs a free lowest bit");

// Registers a wrapper under its handle. Class and tag are indexed at once, while the name is
// queued and a component's prototype is flagged for a later query. If the handle is already
// registered, the first wrapper stays and the call returns without touching an index, so a caller
// that needs to know must check with IsRegistered.
void ORVNXObjectManager::Add(ORVNXObject* object)
{
    if (!object)
    {
        ORVNXSysUtils_LogError("Cannot set managed object from NULL");
        return;
    }
    void* handle = object->GetHandle(0);
    if (!handle)
    {
        ORVNXSysUtils_LogError("Cannot set managed object with NULL handle");
        return;
    }
    // One search per index: a scan registers two wrappers per component.
    const auto [entry, added] = m_objectOfHandle.try_emplace(handle);
    if (!added)
        return;
    entry->second.SetObject(object);
    // Flagged while the entry is at hand: a walk registers hundreds of
    // thousands of components, and a second search of a table that large
    // is a cache miss of its own.
    const bool component = object->GetClassId() == ORV_NXOBJECT_CLASSID_NXCOMPONENT;
    if (component)
    {
        entry->second.SetPrototypePending(true);
        // Until the first occurrence query the flag alone is enough, because that query collects
        // the flagged entries itself. Afterwards only queued handles are looked at, so a missing
        // push here would hide the component.
        if (m_prototypesAsked)
            m_prototypesPending.push_back(handle);
    }
    object->m_heldByRegistry = true;
    // While m_newWrappers is set, each newly registered wrapper is recorded there too; a wrapper
    // rejected above is not.
    if (m_newWrappers)
        m_newWrappers->push_back(object);
    IndexClass(handle, object);
    const int tag = object->GetTag();
    // Put hands back the wrapper that held the tag before, if there was one, so the latest
    // registration wins. With two handles of tag 42, the second wrapper answers a lookup of 42 and
    // the first moves to m_displacedByTag[42].
    if (ORVNXObject* earlier = m_objectsByTag.Put(tag, object))
    {
        ORVNXSysUtils_LogWarning("Adding the same object tag " + ORVNXSysUtils_IntToString(tag) + " twice");
        // The earlier wrapper stays findable by the fallback while it is registered.
        void* earlierHandle = earlier->GetHandle(1);
        // When Get replaces a wrapper of the wrong class, the old one still owns the tag but its
        // handle now leads to the new wrapper. The comparison keeps such an unregistered wrapper
        // out of the fallback.
        const auto registered = m_objectOfHandle.find(earlierHandle);
        if (registered != m_objectOfHandle.end() && registered->second.Object() == earlier)
            m_displacedByTag[tag][earlierHandle] = earlier;
    }
    QueueName(handle, object);
}

// Returns a snapshot, so callers can change the registry while they walk it, but a wrapper in it
// may be gone by the time it is reached. Sorting uses std::less because the built-in < gives no
// dependable order for unrelated pointers.
std::vector<std::pair<void*, ORVNXObject*>> ORVNXObjectManager::ByHandle() const
{
    std::vector<std::pair<void*, ORVNXObject*>> objects;
    objects.reserve(m_objectOfHandle.size());
    for (const auto& [handle, entry] : m_objectOfHandle)
        objects.emplace_back(handle, entry.Object());
    std::sort(objects.begin(), objects.end(),
              [](const auto& left, const auto& right) { return std::less<void*>()(left.first, right.first); });
    return objects;
}

void ORVNXObjectManager::IndexClass(void* handle, ORVNXObject* object)
{
    const ORV_NXOBJECT_CLASSID classId = object->GetClassId();
    // Components get no class group. Queries for them filter the whole handle table instead, which
    // spares a second map entry for each one registered.
    if (classId != ORV_NXOBJECT_CLASSID_NXCOMPONENT)
        m_objectsByClass[static_cast<int>(classId)][handle] = object;
}

void ORVNXObjectManager::UnindexClass(void* handle, ORVNXObject* object)
{
    // Components are never indexed by class (see IndexClass), and a
    // component stays one.
    if (object->GetClassId() == ORV_NXOBJECT_CLASSID_NXCOMPONENT)
        return;
    // Removes the entry only if it points to this very wrapper, and tells whether it did. It may
    // erase the whole group and with it the iterator passed in, so both callers return as soon as
    // it reports true.
    const auto erase = [&](std::unordered_map<int, std::map<void*, ORVNXObject*>>::iterator group)
    {
        const auto entry = group->second.find(handle);
        if (entry == group->second.end() || entry->second != object)
            return false;
        group->second.erase(entry);
        if (group->second.empty())
            m_objectsByClass.erase(group);
        return true;
    };
    const auto group = m_objectsByClass.find(static_cast<int>(object->GetClassId()));
    if (group != m_objectsByClass.end() && erase(group))
        return;
    // The class is read again here: should it have changed since the
    // wrapper was registered, the entry is found in any group.
    for (auto other = m_objectsByClass.begin(); other != m_objectsByClass.end(); ++other)
        if (erase(other))
            return;
}

// Touches the fallback index of displaced wrappers only; the main entry in m_objectsByTag is left
// to the caller. Emptied groups are dropped, so a tag found in the map has at least one wrapper.
void ORVNXObjectManager::EraseTagIndexEntry(int tag, void* handle)
{
    const auto group = m_displacedByTag.find(tag);
    if (group == m_displacedByTag.end())
        return;
    group->second.erase(handle);
    if (group->second.empty())
        m_displacedByTag.erase(group);
}

// True only for the very wrapper stored under its handle. A second wrapper of the same NX object
// gives false although the handle is known.
bool ORVNXObjectManager::IsRegistered(ORVNXObject* object) const
{
    void* handle = object ? object->GetHandle(1) : nullptr;
    const auto found = handle ? m_objectOfHandle.find(handle) : m_objectOfHandle.end();
    return found != m_objectOfHandle.end() && found->second.Object() == object;
}

// Never creates a wrapper: a NULL or unknown handle gives NULL.
ORVNXObject* ORVNXObjectManager::Find(void* handle) const
{
    const auto found = handle ? m_objectOfHandle.find(handle) : m_objectOfHandle.end();
    return found != m_objectOfHandle.end() ? found->second.Object() : nullptr;
}

// Keeps a wrapper alive until the manager is destroyed, so pointers still held elsewhere stay
// valid. The manager takes ownership and deletes each entry once, so a wrapper must not be retired
// twice or deleted by the caller.
void ORVNXObjectManager::Retire(ORVNXObject* object)
{
    if (object)
        m_retired.push_back(object);
}

// Takes a wrapper out of the indexes without deleting it; who frees it is up to the caller.
// Release, in contrast, deletes what it removes, and ForgetObjectsNXLetGo retires it.
void ORVNXObjectManager::Remove(ORVNXObject* object)
{
    const std::string context = "ORVNXObjectManager::Remove";
    if (!object)
    {
        ORVNXSysUtils_LogError("Cannot remove managed object from NULL");
        return;
    }
    void* handle = object->GetHandle(1);
    if (!handle)
    {
        ORVNXSysUtils_LogError("Cannot remove managed object with NULL handle");
        return;
    }
    const auto byHandle = m_objectOfHandle.find(handle);
    if (byHandle == m_objectOfHandle.end())
    {
        ORVNXSysUtils_Abort("Cannot remove unmanaged object", 210);
        return;
    }
    const int tag = object->GetTag();
    // A stale wrapper (replaced under its handle, or a second wrapper of the
    // same NX object) must not unregister the live one.
    if (byHandle->second.Object() != object)
    {
        ORVNXSysUtils_LogTrace(
            context, "Not removing >" + ORVNXSysUtils_PtrToString(object) + "<: its handle belongs to another wrapper",
            "");
        // The stale wrapper may still own the tag entry. EraseIf removes the entry only if it
        // points to this wrapper, so one that belongs to the live wrapper survives.
        m_objectsByTag.EraseIf(tag, object);
        return;
    }
    Unindex(handle, byHandle, object);
    NoteStructureChange();
    if (m_objectsByTag.Find(tag) == nullptr)
    {
        ORVNXSysUtils_Abort("Cannot remove unmanaged object (II)", 210);
        return;
    }
    if (!m_objectsByTag.EraseIf(tag, object))
        ORVNXSysUtils_LogTrace(
            context, "Tag entry " + ORVNXSysUtils_IntToString(tag) + " belongs to another wrapper and stays", "");
}

// Takes a handle out of the indexes except m_objectsByTag, which each caller clears with EraseIf.
// The iterator must be valid on entry and is dead afterwards. The prototype goes first because it
// needs the table entry, and the wrapper must still be alive because its class and tag are read
// after the entry is erased.
void ORVNXObjectManager::Unindex(void* handle, ORVNXHandleTable<Entry>::iterator byHandle, ORVNXObject* object)
{
    UnindexPrototype(handle, byHandle->second);
    if (ORVNXObject* held = byHandle->second.Object())
        held->m_heldByRegistry = false;
    m_objectOfHandle.erase(byHandle);
    UnindexClass(handle, object);
    EraseTagIndexEntry(object->GetTag(), handle);
    // Components are named only once a lookup asked for one (QueueName):
    // until then the name index holds none, and a release of the many
    // walked occurrences need not search it.
    if (m_componentNamesAsked || object->GetClassId() != ORV_NXOBJECT_CLASSID_NXCOMPONENT)
        UnindexName(handle);
}

// Deletes those given wrappers that can be made again from NX, and returns how many went. A
// wrapper is kept if it is not the registered one for its handle, if it holds more than NX can
// tell, or if the cache of equivalents uses it. Pointers to released wrappers are invalid
// afterwards.
std::size_t ORVNXObjectManager::Release(const std::vector<ORVNXObject*>& objects)
{
    // The cache of global equivalents holds wrappers of its own: they stay.
    std::unordered_set<const ORVNXObject*> cached;
    ORVNXEquiManager::GetInstance().CollectWrappers(cached);
    // Works on a sorted copy without repeats. A pointer given twice would otherwise be read again
    // after its delete.
    std::vector<ORVNXObject*> unique(objects);
    std::sort(unique.begin(), unique.end(), std::less<ORVNXObject*>());
    unique.erase(std::unique(unique.begin(), unique.end()), unique.end());
    std::size_t released = 0;
    for (ORVNXObject* object : unique)
    {
        // The handle is read through the pointer before registration is known, so each non-NULL
        // pointer passed in must still be alive.
        void* handle = object ? object->GetHandle(1) : nullptr;
        const auto registered = handle ? m_objectOfHandle.find(handle) : m_objectOfHandle.end();
        if (registered == m_objectOfHandle.end() || registered->second.Object() != object ||
            !object->HoldsOnlyWhatNXTells() || cached.count(object) != 0)
            continue;
        Unindex(handle, registered, object);
        // Has to come before the delete, since the tag is read from the wrapper.
        m_objectsByTag.EraseIf(object->GetTag(), object);
        delete object;
        ++released;
    }
    // One step for the whole batch, and none if nothing was released.
    if (released != 0)
        NoteStructureChange();
    return released;
}

// Unregisters the wrappers whose NX object is gone and returns their number. They are first
// collected and then removed, because Unindex erases from the table being walked. They are retired
// instead of deleted, so pointers held elsewhere can still be read and m_wasRemoved tells their
// state.
std::size_t ORVNXObjectManager::ForgetObjectsNXLetGo()
{
    // The address alone is no identity once NX has freed the object: the
    // tag NX gave it must still lead to it.
    std::vector<std::pair<void*, ORVNXObject*>> gone;
    for (const auto& [handle, entry] : m_objectOfHandle)
    {
        ORVNXObject* object = entry.Object();
        // The handle is only compared and never followed, as it may point to freed memory. If a
        // wrapper holds tag 42 and NX has reused its address for an object with tag 77, looking up
        // 42 does not return that address and the wrapper counts as gone.
        if (object && NXOpen::NXObjectManager::Get(object->GetTag()) != static_cast<NXOpen::TaggedObject*>(handle))
            gone.emplace_back(handle, object);
    }
    for (const auto& [handle, object] : gone)
    {
        // The entry is searched again for each handle, since an earlier erase may have made stored
        // iterators useless.
        Unindex(handle, m_objectOfHandle.find(handle), object);
        m_objectsByTag.EraseIf(object->GetTag(), object);
        object->m_wasRemoved = true;
        Retire(object);
    }
    if (!gone.empty())
        NoteStructureChange();
    return gone.size();
}

// ---------------------------------------------------------------- factory and lookups

int ORVNXObjectManager::CanFactor(ORV_NXOBJECT_CLASSID classId)
{
    // Only these classes are made through the factory hooks. For another class the lookup by tag
    // returns NULL for an unwrapped object, while the lookup by handle logs an error and aborts.
    switch (classId)
    {
    case ORV_NXOBJECT_CLASSID_NXPART:
    case ORV_NXOBJECT_CLASSID_NXCOMPONENT:
    case ORV_NXOBJECT_CLASSID_NXCOMPASSY:
    case ORV_NXOBJECT_CLASSID_NXCONSTRAINT:
    case ORV_NXOBJECT_CLASSID_NXANNOTATION: return 1;
    default: return 0;
    }
}

// Returns the wrapper registered under a handle, or makes and registers one. A wrapper of the
// requested class is reused. One of another class is unregistered, though not deleted, and
// replaced, so asking for the same handle with changing classes makes a new wrapper each time.
ORVNXObject& ORVNXObjectManager::Get(void* handle, ORV_NXOBJECT_CLASSID classId)
{
    ORVNXObject* result = nullptr;
    bool create = true;
    const auto found = m_objectOfHandle.find(handle);
    if (found != m_objectOfHandle.end())
    {
        ORVNXObject* old = found->second.Object();
        if (old)
        {
            if (old->GetClassId() == classId)
            {
                result = old;
                create = false;
            }
            else
            {
                // The old wrapper stays valid but unmanaged; it keeps its tag
                // entry until the new wrapper takes it over.
                UnindexPrototype(handle, found->second);
                // These steps match Unindex, except that the name is removed without asking
                // whether component names are in use. That is harmless: UnindexName returns at
                // once for a handle it does not know.
                old->m_heldByRegistry = false;
                m_objectOfHandle.erase(found);
                UnindexClass(handle, old);
                EraseTagIndexEntry(old->GetTag(), handle);
                UnindexName(handle);
                ORVNXSysUtils_LogError("Found an object matching >" + ORVNXSysUtils_PtrToString(handle) +
                                       "<, but it's class ID >" + ORVNXObject::GetClassIdAsString(classId) +
                                       "< does not match >" + ORVNXObject::GetClassIdAsString(old->GetClassId()) +
                                       "<, tag = " + ORVNXSysUtils_IntToString(old->GetTag()));
            }
        }
        else
        {
            ORVNXSysUtils_LogError("Found a managed NULL object for >" + ORVNXSysUtils_PtrToString(handle) + "<");
            create = false;
        }
    }
    if (create)
    {
        const int index = static_cast<int>(classId);
        // The class ID serves as index into the hook table, so it is confined to 0 to 31 first. A
        // class without a hook gives NULL and takes the error path. With a factory, the handle
        // must not be NULL, because its tag is read just below.
        auto* factory = (CanFactor(classId) && index >= 0 && index < 32) ? GetHooks().create[index] : nullptr;
        if (factory)
        {
            // The tag entry of the wrapper is fetched while the wrapper is made.
            m_objectsByTag.Prefetch(static_cast<NXOpen::TaggedObject*>(handle)->Tag());
            result = factory(handle);
            // Add also passes the tag entry on from a wrapper replaced above to the new one.
            Add(result);
        }
        else
        {
            ORVNXSysUtils_LogError("Cannot create managed object, classId >" +
                                   ORVNXObject::GetClassIdAsString(classId) + "<");
        }
    }
    if (!result)
        ORVNXSysUtils_Abort("Severe error in ORVNXObjectManager::Get()", 210);
    return *result;
}

// Looks in the tag index, then among displaced wrappers, then in NX itself. If the tag index holds
// a wrapper of another class, the displaced ones are skipped and NX is asked directly. With create
// set, the lookup by handle then replaces that wrapper. The result is NULL if NX does not know the
// tag or no wrapper may be made.
ORVNXObject* ORVNXObjectManager::Get(int tag, ORV_NXOBJECT_CLASSID classId, int create)
{
    const std::string context = "ORVNXObjectManager::Get";
    if (ORVNXObject* object = m_objectsByTag.Find(tag))
    {
        if (object->GetTag() != tag)
        {
            ORVNXSysUtils_Abort("Internal error in " + context, 210);
            return nullptr;
        }
        if (ClassMatches(object, classId))
            return object;
    }
    else
    {
        // Wrappers that lost their tag entry are still found, in handle order.
        const auto group = m_displacedByTag.find(tag);
        if (group != m_displacedByTag.end())
            for (const auto& entry : group->second)
                if (entry.second && ClassMatches(entry.second, classId))
                    return entry.second;
    }

    const std::string message = "Did not find a managed (" + ORVNXObject::GetClassIdAsString(classId) +
                                ") object for tag >" + ORVNXSysUtils_IntToString(tag) + "<";
    ORVNXSysUtils_LogTrace(context, message + ", lookup within NX directly", "");
    NXOpen::TaggedObject* nxObject = NXOpen::NXObjectManager::Get(tag);
    if (!nxObject)
    {
        ORVNXSysUtils_LogWarning(message + " , even with direct lookup");
        return nullptr;
    }
    ORVNXSysUtils_LogTrace(context, "Lookup within NX successful", "");
    // With create 0 an object that NX knows still gives NULL; the search in NX then serves the log
    // only.
    if (create && CanFactor(classId))
    {
        ORVNXSysUtils_LogTrace(context, "Factor it...", "");
        return &Get(static_cast<void*>(nxObject), classId);
    }
    return nullptr;
}

namespace
{
// The key of a class and name, written into key.
void WriteNameKey(std::string& key, int classId, std::string_view name)
{
    // The longest int text, "-2147483648", has 11 characters and fits. to_chars writes no
    // terminator, so the returned end marks the length. Class 3 and name "bolt" give "3|bolt";
    // digits cannot contain the separator, so a name with '|' in it stays unambiguous.
    char digits[16];
    const auto end = std::to_chars(digits, digits + sizeof digits, classId).ptr;
    key.assign(digits, end);
    key += '|';
    key += name;
}

std::string NameKey(int classId, const std::string& name)
{
    std::string key;
    WriteNameKey(key, classId, name);
    return key;
}
} // namespace

// Files a wrapper under its class and present name. The handle must not be named already, or its
// entry under the older name would be left behind; IndexPendingNames checks this before each call.
void ORVNXObjectManager::IndexName(void* handle, ORVNXObject* object)
{
    auto group =
        m_objectsByName.try_emplace(NameKey(static_cast<int>(object->GetClassId()), object->CharacteristicName()))
            .first;
    group->second[handle] = object;
    // Stores a pointer to the key inside m_objectsByName instead of a copy. The key must therefore
    // stay in place while a handle refers to it, which holds because a group is erased only when
    // its last handle has left.
    m_nameKeyOfHandle[handle] = &group->first;
}

// Finds the group by the key remembered at indexing time. The present name would not do, as it may
// have changed since.
void ORVNXObjectManager::UnindexName(void* handle)
{
    const auto named = m_nameKeyOfHandle.find(handle);
    if (named == m_nameKeyOfHandle.end())
        return;
    const auto group = m_objectsByName.find(*named->second);
    if (group != m_objectsByName.end())
    {
        group->second.erase(handle);
        // The handle's entry goes before the group, because it points at the key that the group's
        // erase destroys.
        m_nameKeyOfHandle.erase(named);
        if (group->second.empty())
            m_objectsByName.erase(group);
        return;
    }
    m_nameKeyOfHandle.erase(named);
}

// Reading a name is put off until a lookup by name needs it. Components are not even queued before
// the first lookup that covers them, since IndexPendingNames then gathers those registered so far.
void ORVNXObjectManager::QueueName(void* handle, ORVNXObject* object)
{
    const ORV_NXOBJECT_CLASSID classId = object->GetClassId();
    if (classId == ORV_NXOBJECT_CLASSID_NXCOMPONENT && !m_componentNamesAsked)
        return;
    m_namesPending[static_cast<int>(classId)].push_back(handle);
}

void ORVNXObjectManager::IndexPendingNames(ORV_NXOBJECT_CLASSID classId)
{
    // Pending handles may have been removed or indexed since; check each.
    // Naming an object can wrap further objects, which queue their names in
    // turn: work on a taken list until nothing of the class is pending.
    const bool any = classId == ORV_NXOBJECT_CLASSID_ANY;
    if (!m_componentNamesAsked && (any || classId == ORV_NXOBJECT_CLASSID_NXCOMPONENT))
    {
        m_componentNamesAsked = true;
        std::deque<void*>& components = m_namesPending[static_cast<int>(ORV_NXOBJECT_CLASSID_NXCOMPONENT)];
        // Runs once, at the first lookup that covers component names. The flag is set before the
        // sweep, so components registered from then on are queued by QueueName.
        for (const auto& [handle, object] : ByHandle())
            if (object && object->GetClassId() == ORV_NXOBJECT_CLASSID_NXCOMPONENT && !m_nameKeyOfHandle.count(handle))
                components.push_back(handle);
        // The subscript above created the queue. Left in place while empty, it would defeat the
        // test below that treats a missing queue as nothing to do.
        if (components.empty())
            m_namesPending.erase(static_cast<int>(ORV_NXOBJECT_CLASSID_NXCOMPONENT));
    }
    while (true)
    {
        // Most lookups find nothing queued: a queue is made only to take one.
        const auto queued = any ? m_namesPending.begin() : m_namesPending.find(static_cast<int>(classId));
        if (queued == m_namesPending.end())
            return;
        std::deque<void*> pending;
        if (any)
        {
            for (auto& entry : m_namesPending)
                pending.insert(pending.end(), entry.second.begin(), entry.second.end());
            m_namesPending.clear();
        }
        else
        {
            pending.swap(queued->second);
            m_namesPending.erase(queued);
        }
        for (void* handle : pending)
        {
            const auto found = m_objectOfHandle.find(handle);
            if (found != m_objectOfHandle.end() && found->second.Object() && !m_nameKeyOfHandle.count(handle))
                IndexName(handle, found->second.Object());
        }
    }
}

// Must be called when a wrapper's name changes, so that a lookup by the new name can find it. The
// new name is not read here but at the next lookup. A wrapper that is not the registered one for
// its handle is ignored.
void ORVNXObjectManager::NameChanged(ORVNXObject* object)
{
    if (!object)
        return;
    void* handle = object->GetHandle(1);
    const auto found = m_objectOfHandle.find(handle);
    if (found == m_objectOfHandle.end() || found->second.Object() != object)
        return;
    UnindexName(handle);
    QueueName(handle, object);
}

// Finds a wrapper by exact class and name. ANY is no wildcard here, since the class ID goes into
// the key as given. Pending names of the class are indexed first, so a wrapper registered just
// before is found as well. The result is NULL if nothing matches, and no wrapper is made from NX.
ORVNXObject* ORVNXObjectManager::Get(std::string_view name, ORV_NXOBJECT_CLASSID classId)
{
    IndexPendingNames(classId);
    // The key is written into a kept buffer: an update looks a part up by
    // name for each of its links.
    WriteNameKey(m_nameLookupKey, static_cast<int>(classId), name);
    const auto group = m_objectsByName.find(m_nameLookupKey);
    if (group == m_objectsByName.end())
        return nullptr;
    // The index is keyed by the name at indexing time; confirm it still holds.
    std::vector<void*> stale;
    ORVNXObject* result = nullptr;
    // For parts the hook, when set, decides whether the name fits; for other classes the
    // characteristic name is compared.
    const auto hasFullPath = classId == ORV_NXOBJECT_CLASSID_NXPART ? GetHooks().hasFullPath : nullptr;
    const auto isNamed = [&](ORVNXObject* object)
    { return hasFullPath ? hasFullPath(object, name) : object->CharacteristicName() == name; };
    for (const auto& [handle, object] : group->second)
    {
        if (object->GetClassId() == classId && isNamed(object))
        {
            result = object;
            break;
        }
        // Only noted here, because UnindexName changes the group being walked. If a part was
        // indexed as "A" and is now "B", a lookup of "A" ends here; the part is queued again and
        // filed under "B" by the next lookup.
        stale.push_back(handle);
    }
    for (void* handle : stale)
    {
        UnindexName(handle);
        const auto registered = m_objectOfHandle.find(handle);
        if (registered != m_objectOfHandle.end() && registered->second.Object())
            QueueName(handle, registered->second.Object());
    }
    // The nested call first indexes the requeued wrappers under their present names and then
    // searches again. Each round has taken its stale entries out of the group.
    if (!result && !stale.empty())
        return Get(name, classId);
    return result;
}

// A NULL name gives NULL; it must not reach the string_view constructor, which would measure its
// length.
ORVNXObject* ORVNXObjectManager::GetC(const char* name, ORV_NXOBJECT_CLASSID classId)
{
    return name ? Get(std::string_view(name), classId) : nullptr;
}

// Lists the registered wrappers of a class that pass the marker filter. ORV_NXOBJECT_MARKER_VOID
// switches that filter off. The list is a copy, so wrappers registered later do not appear in it,
// while released ones leave dangling pointers.
ORVNXObjectList ORVNXObjectManager::Get(ORV_NXOBJECT_CLASSID classId, ORV_NXOBJECT_MARKER marker,
                                        ORV_NXOBJECT_MARKER_FILTERING filtering)
{
    std::vector<ORVNXObject*> found;
    const auto add = [&](const auto& objects)
    {
        for (const auto& entry : objects)
        {
            ORVNXObject* object = entry.second;
            if (!object || !ClassMatches(object, classId))
                continue;
            if (marker == ORV_NXOBJECT_MARKER_VOID || object->IsMarked(marker, filtering))
                found.push_back(object);
        }
    };
    // Components have no class group, so they are picked from the full table, as is ANY. A class
    // without a group gives an empty list.
    if (classId == ORV_NXOBJECT_CLASSID_ANY || classId == ORV_NXOBJECT_CLASSID_NXCOMPONENT)
        add(ByHandle());
    else if (const auto group = m_objectsByClass.find(static_cast<int>(classId)); group != m_objectsByClass.end())
        add(group->second);
    // Handles are addresses: their order differs from run to run, and so
    // would every pass over the list and the lines it writes. NX hands out
    // tags in the order it makes its objects, the same in every run.
    std::stable_sort(found.begin(), found.end(),
                     [](ORVNXObject* left, ORVNXObject* right) { return left->GetTag() < right->GetTag(); });
    ORVNXObjectList list;
    for (ORVNXObject* object : found)
        list.Add(object);
    // Where Sort does nothing, the order by tag from above is the final one.
    list.Sort();
    return list;
}

namespace
{
// Kept outside the manager, so the count goes on when the singleton is destroyed and created
// again. A value remembered from the old manager then differs from the present one.
std::uint64_t s_structureGeneration = 0;
} // namespace

std::uint64_t ORVNXObjectManager::GetStructureGeneration()
{
    return s_structureGeneration;
}

// Called when wrappers are removed or the manager goes away, so code that keeps wrapper pointers
// can compare generations and drop them. Registering a wrapper does not raise the count.
void ORVNXObjectManager::NoteStructureChange()
{
    ++s_structureGeneration;
}

// Forgets what is known about a component's prototype and clears its flag. A handle may stay
// behind in m_prototypesPending; without the flag the next query passes over it, so the queue need
// not be searched here.
void ORVNXObjectManager::UnindexPrototype(void* handle, Entry& entry)
{
    entry.SetPrototypePending(false);
    const auto indexed = m_prototypeTagOfHandle.find(handle);
    if (indexed == m_prototypeTagOfHandle.end())
        return;
    const auto group = m_occurrencesByPrototype.find(indexed->second);
    if (group != m_occurrencesByPrototype.end())
    {
        group->second.erase(handle);
        if (group->second.empty())
            m_occurrencesByPrototype.erase(group);
    }
    m_prototypeTagOfHandle.erase(indexed);
}

// Drops the recorded prototype and flags the component, so the next call of
// GetOccurrencesOfPrototype asks NX anew. Without it the component would stay listed under its
// former prototype.
void ORVNXObjectManager::PrototypeMayHaveChanged(ORVNXObject* component)
{
    if (!IsRegistered(component))
        return;
    void* handle = component->GetHandle(1);
    // The search cannot fail, since IsRegistered has just found this handle.
    Entry& entry = m_objectOfHandle.find(handle)->second;
    UnindexPrototype(handle, entry);
    if (component->GetClassId() == ORV_NXOBJECT_CLASSID_NXCOMPONENT)
    {
        entry.SetPrototypePending(true);
        if (m_prototypesAsked)
            m_prototypesPending.push_back(handle);
    }
}

// Lists the components whose prototype has the given tag. Pending components are resolved first
// through the hooks, each filed under its prototype's tag, and the answer is then read from that
// index. The first call gathers the flagged entries of the whole registry, later ones only the
// queue. Without both hooks the list is empty and nothing is resolved.
ORVNXObjectList ORVNXObjectManager::GetOccurrencesOfPrototype(int prototypeTag)
{
    ORVNXObjectList list;
    const Hooks& hooks = GetHooks();
    if (!hooks.isOccurrence || !hooks.getPrototype)
        return list;
    // The queries may wrap parts or drop wrappers: work on the list taken
    // and look each entry up again after every query.
    std::deque<void*> pending;
    if (!m_prototypesAsked)
    {
        // Set before a hook runs, so a component that a hook registers on the way is queued for a
        // later call and not lost.
        m_prototypesAsked = true;
        for (const auto& [handle, object] : ByHandle())
        {
            const auto found = m_objectOfHandle.find(handle);
            if (found != m_objectOfHandle.end() && found->second.PrototypePending())
                pending.push_back(handle);
        }
    }
    else
        pending.swap(m_prototypesPending);
    // Gives NULL if the entry is gone, already resolved, or now holds another wrapper under the
    // same handle. The pointer is good only until the next hook call, which may change the table.
    auto stillPending = [this](void* handle, ORVNXObject* component) -> Entry*
    {
        const auto found = m_objectOfHandle.find(handle);
        if (found == m_objectOfHandle.end() || !found->second.PrototypePending() || found->second.Object() != component)
            return nullptr;
        return &found->second;
    };
    // Components whose prototype is not known yet stay pending, once each.
    std::unordered_set<void*> kept;
    // A handle can be queued more than once. After its first turn has resolved it the flag is off,
    // so further turns skip it.
    for (void* handle : pending)
    {
        const auto found = m_objectOfHandle.find(handle);
        if (found == m_objectOfHandle.end() || !found->second.PrototypePending())
            continue;
        ORVNXObject* component = found->second.Object();
        // Answered by the hook, which may change the registry, hence the fresh check before the
        // flag is written.
        if (!hooks.isOccurrence(component))
        {
            // Being an occurrence does not change: instances never count.
            if (Entry* entry = stillPending(handle, component))
                entry->SetPrototypePending(false);
            continue;
        }
        ORVNXObject* prototype = stillPending(handle, component) ? hooks.getPrototype(component) : nullptr;
        // A prototype not known yet (or without tag) may come when its part loads.
        const int tag = prototype ? prototype->GetTag() : -1;
        Entry* entry = stillPending(handle, component);
        if (!entry)
            continue;
        // -1 covers both a missing prototype and one without a tag. The flag stays on and the
        // handle goes back to the queue, so the next call asks again; the set prevents a handle
        // queued twice from being put back twice.
        if (tag == -1)
        {
            if (kept.insert(handle).second)
                m_prototypesPending.push_back(handle);
            continue;
        }
        entry->SetPrototypePending(false);
        // Both maps are written together. For a component at handle h with prototype tag 42, the
        // first gets h -> 42 and the second 42 -> {h}; UnindexPrototype needs the first to find
        // its way into the second.
        m_prototypeTagOfHandle[handle] = tag;
        m_occurrencesByPrototype[tag][handle] = component;
    }
    const auto group = m_occurrencesByPrototype.find(prototypeTag);
    if (group == m_occurrencesByPrototype.end())
        return list;
    // The same order as the registry's class lists (by tag): handle order
    // changes with the addresses NX hands out, so would every pass over it.
    std::vector<ORVNXObject*> found;
    found.reserve(group->second.size());
    for (const auto& entry : group->second)
        found.push_back(entry.second);
    std::stable_sort(found.begin(), found.end(),
                     [](ORVNXObject* left, ORVNXObject* right) { return left->GetTag() < right->GetTag(); });
    for (ORVNXObject* object : found)
        list.Add(object);
    return list;
}

// Builds and sorts the complete list just to count it, so it costs as much as Get; a caller that
// needs the wrappers too should take the size of that list.
int ORVNXObjectManager::GetNumberOfObjects(ORV_NXOBJECT_CLASSID classId, ORV_NXOBJECT_MARKER marker,
                                           ORV_NXOBJECT_MARKER_FILTERING filtering)
{
    return static_cast<int>(Get(classId, marker, filtering).Size());
}

// Writes the matching wrappers in handle order. The number in the heading counts the dumped ones
// from 0, and the class shown is the one asked for, so a dump of ANY names ANY throughout.
void ORVNXObjectManager::Dump(int level, ORV_NXOBJECT_CLASSID classId)
{
    int n = 0;
    for (const auto& entry : ByHandle())
    {
        ORVNXObject* object = entry.second;
        if (!object || !ClassMatches(object, classId))
            continue;
        ORVNXSysUtils_LogInfo("===========================");
        ORVNXSysUtils_LogInfo("Managed " + ORVNXObject::GetClassIdAsString(classId) + " (#" +
                              ORVNXSysUtils_IntToString(n++) + ")");
        ORVNXSysUtils_LogInfo("===========================");
        object->ObjectManagerDump(level);
    }
}

// ---------------------------------------------------------------- session

ORVNXSession* ORVNXObjectManager::GetSession()
{
    // Created on first demand and owned by the manager.
    if (!m_pSession)
    {
        m_pSession = new ORVNXSession();
        // A result other than 0 means failure. The half-made session is dropped, so the caller
        // gets NULL and the next call tries again.
        if (m_pSession->Initialize() != 0)
        {
            delete m_pSession;
            m_pSession = nullptr;
        }
    }
    return m_pSession;
}

// The part type is not used: parts of all types are saved.
void ORVNXObjectManager::SaveAllParts(ORV_NXPART_TYPE)
{
    const std::string context = "ORVNXObjectManager::SaveAllParts";
    NXOpen::Session* session = NXOpen::Session::GetSession();
    if (!session)
    {
        ORVNXSysUtils_Abort("Internal error (II) in " + context, 210);
        return;
    }
    NXOpen::PartCollection* parts = session->Parts();
    if (!parts)
    {
        ORVNXSysUtils_Abort("Internal error (I) in " + context, 210);
        return;
    }
    try
    {
        bool anyModified = true;
        NXOpen::PartSaveStatus* status = nullptr;
        parts->SaveAll(&anyModified, &status);
        ORVNXSysUtils_FilesChanged();
        if (status)
        {
            // With the hook set, the status is handed over and not deleted here; otherwise it is
            // freed at once.
            if (GetHooks().printSaveStatus)
                GetHooks().printSaveStatus(status);
            else
                delete status;
        }
    }
    catch (const NXOpen::NXException& exception)
    {
        // Reported after a failure too, since some parts may have been written before the
        // exception.
        ORVNXSysUtils_FilesChanged();
        ORVNXException::HandleException(exception, 0);
        ORVNXSysUtils_Abort("Failed to save all parts", 240);
    }
}

// ---------------------------------------------------------------- run-wide settings

void ORVNXObjectManager::AddTrackedTag(int tag)
{
    m_trackedTags[tag] = 1;
}

void ORVNXObjectManager::AddTrackedPtr(const char* address)
{
    if (address)
        m_trackedPtrs[address] = 1;
}

int ORVNXObjectManager::IsTrackedTag(int tag)
{
    // An entry for tag 0 matches every tag: after AddTrackedTag(0), asking for 42 gives 1.
    return (m_trackedTags.count(0) || m_trackedTags.count(tag)) ? 1 : 0;
}

int ORVNXObjectManager::IsTrackedPtr(const std::string& address)
{
    // The kAllPointers entry matches every address. Other entries are compared as text, so an
    // address must be written in the same form as when it was added.
    return (m_trackedPtrs.count(kAllPointers) || m_trackedPtrs.count(address)) ? 1 : 0;
}

void ORVNXObjectManager::SetTransienceSwitchPermission(ORV_NXPART_TYPE partType,
                                                       ORV_NXPART_TRANSIENCE_SWITCH_PERMISSION permission)
{
    m_transienceSwitchPermissions[partType] = permission;
    ORVNXSysUtils_LogTrace(
        "ORVNXObjectManager::SetTransienceSwitchPermission",
        "Permission[" + PartTypeName(partType) + "] = " + ORVNXSysUtils_IntToString(static_cast<int>(permission)), "");
}

ORV_NXPART_TRANSIENCE_SWITCH_PERMISSION ORVNXObjectManager::GetTransienceSwitchPermission(ORV_NXPART_TYPE partType)
{
    // A setting for ANY is looked up first and overrides one for the single type. With NONE for
    // ANY, a permission given for PART has no effect.
    auto found = m_transienceSwitchPermissions.find(ORV_NXPART_TYPE_ANY);
    if (found == m_transienceSwitchPermissions.end())
        found = m_transienceSwitchPermissions.find(partType);
    if (found != m_transienceSwitchPermissions.end())
        return found->second;
    ORVNXSysUtils_LogTrace("ORVNXObjectManager::GetTransienceSwitchPermission",
                           "No definition for partType >" + PartTypeName(partType) + "<, disallow all switches", "");
    // A type without a setting gets no permission, so switching has to be allowed explicitly.
    return ORV_NXPART_TRANSIENCE_SWITCH_PERMISSION_NONE;
}

void ORVNXObjectManager::SetJtInstantiation(ORV_JT_WRAPPER_TYPE mode)
{
    const std::string context = "ORVNXObjectManager::SetJtInstantiation";
    // An invalid mode is rejected before the assignment, so the earlier setting stays.
    if (mode != ORV_JT_WRAPPER_TYPE_WRAPPER && mode != ORV_JT_WRAPPER_TYPE_JT)
    {
        ORVNXSysUtils_Abort(ORVNXSysUtils_InternalErrorText(context, __LINE__, __FILE__,
                                                            "Invalid input " + std::to_string(static_cast<int>(mode))),
                            210);
        return;
    }
    m_jtInstantiation = mode;
    const bool multiCAD = ORVNXSession::MultiCADIsEnabled() != 0;
    // Checked after the assignment, which it then overrides: JT without Multi-CAD ends as WRAPPER,
    // with an error in the log and no abort.
    if (mode == ORV_JT_WRAPPER_TYPE_JT && !multiCAD)
    {
        ORVNXSysUtils_LogError(
            "Cannot handle 'JTs as JTs' unless Multi-CAD is enabled. Use native JT wrapping instead.");
        m_jtInstantiation = ORV_JT_WRAPPER_TYPE_WRAPPER;
    }
}

ORV_JT_WRAPPER_TYPE ORVNXObjectManager::GetJtInstantiation()
{
    return static_cast<ORV_JT_WRAPPER_TYPE>(m_jtInstantiation);
}

void ORVNXObjectManager::SetEnforceFullLoad(ORV_NXPART_TYPE partType)
{
    ORVNXSysUtils_LogTrace("ORVNXObjectManager::SetEnforceFullLoad",
                           "SetEnforceFullLoad[" + PartTypeName(partType) + "]", "");
    // Only the presence of the key counts. A single type cannot be taken back, as
    // ResetEnforceFullLoad clears the whole map.
    m_enforceFullLoad[partType] = 1;
}

int ORVNXObjectManager::GetEnforceFullLoad(ORV_NXPART_TYPE partType)
{
    // ANY adds to the single types here: once it is set, each type gives 1 whether it was named or
    // not.
    const int result = (m_enforceFullLoad.count(ORV_NXPART_TYPE_ANY) || m_enforceFullLoad.count(partType)) ? 1 : 0;
    ORVNXSysUtils_LogTrace("ORVNXObjectManager::GetEnforceFullLoad",
                           "GetEnforceFullLoad[" + PartTypeName(partType) + "] = >" + std::to_string(result) + "<", "");
    return result;
}

void ORVNXObjectManager::ResetEnforceFullLoad()
{
    ORVNXSysUtils_LogTrace("ORVNXObjectManager::ResetEnforceFullLoad", "ResetEnforceFullLoad completely", "");
    m_enforceFullLoad.clear();
}

void ORVNXObjectManager::AddPermission(const ORV_NX_PERMISSION& permission)
{
    m_permissions[permission] = 1;
}

int ORVNXObjectManager::IsPermitted(const ORV_NX_PERMISSION& permission)
{
    // Only a permission added with an equal key counts; there is no entry that stands for all.
    return m_permissions.count(permission) ? 1 : 0;
}

void ORVNXObjectManager::AddUnloadablePart(const std::string& path, const std::string& reason)
{
    const std::string fileName = ORVNXSysUtils_GetFileName(path);
    ORVNXSysUtils_LogTrace("ORVNXObjectManager::AddUnloadablePart", "Adding >" + fileName + "< (" + reason + ")", "");
    // Keyed by file name without the folder, so parts of the same name in two folders share one
    // entry and the last reason replaces the earlier one.
    m_unloadableParts[fileName] = reason;
}

int ORVNXObjectManager::IsUnloadablePart(const std::string& fileName, std::string* reason)
{
    // Expects the bare file name that AddUnloadablePart stored; a full path would not match. The
    // reason is written only on a match and may be NULL.
    const auto found = m_unloadableParts.find(fileName);
    if (found == m_unloadableParts.end())
        return 0;
    if (reason)
        *reason = found->second;
    return 1;
}

int ORVNXObjectManager::IsUnloadablePartC(const char* fileName, char* reason, std::size_t bufferSize)
{
    // Emptied first, so the buffer holds a valid string even if the part is not listed or the
    // reason does not fit.
    if (reason && bufferSize > 0)
        reason[0] = '\0';
    std::string text;
    const int result = fileName ? IsUnloadablePart(fileName, &text) : 0;
    if (result && reason && bufferSize > 0)
    {
        // One more byte is needed for the terminator: a reason of 9 characters needs a buffer of
        // 10. If it does not fit, nothing is cut off; the buffer stays empty, the text goes to the
        // log and the result is still 1.
        if (text.size() + 1 > bufferSize)
            ORVNXSysUtils_LogError("Unloadable reason exceeds maximum size : >" + text + "<");
        else
            std::memcpy(reason, text.c_str(), text.size() + 1);
    }
    return result;
}
