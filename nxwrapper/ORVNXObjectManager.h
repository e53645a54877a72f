#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <memory_resource>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "nxwrapper/ORVNXHandleTable.h"
#include "nxwrapper/ORVNXObjectEnums.h"
#include "nxwrapper/ORVNXObjectList.h"
#include "nxwrapper/ORVNXTagTable.h"

class ORVNXObject;
class ORVNXSession;

// The one registry of all wrapped NX objects: owns every registered wrapper,
// finds it by NX handle, tag, characteristic name or class and marker, turns
// handles into wrappers of the right class, holds the session and the
// run-wide wrapper settings.
class ORVNXObjectManager
{
public:
    // The wrapper classes of parts, components and part content plug in here:
    // the factory per class id and the few component and part queries that
    // the object model needs. Unset entries make those paths report errors.
    struct Hooks
    {
        ORVNXObject* (*create[32])(void* handle) = {};
        ORVNXObject* (*getPrototype)(ORVNXObject* component) = nullptr;
        // The views of the two below stay valid while the part's path and
        // the component's name are unchanged: a match compares them in place.
        std::string_view (*getFullPath)(ORVNXObject* part) = nullptr;
        // Whether the path, a part's characteristic name, is the text: asked
        // for every part lookup by name, without a copy of the path.
        bool (*hasFullPath)(ORVNXObject* part, std::string_view path) = nullptr;
        int (*isBroken)(ORVNXObject* component, int suppressedCounts) = nullptr;
        std::string (*getBrokenLinkFileName)(ORVNXObject* component) = nullptr;
        std::string_view (*getInstanceName)(ORVNXObject* component) = nullptr;
        int (*isNXSuppressed)(ORVNXObject* component) = nullptr;
        int (*isOccurrence)(ORVNXObject* component) = nullptr;
        std::string (*getGlobalOwnerPartName)(ORVNXObject* component) = nullptr;
        ORVNXObject* (*getLocalEquivalent)(ORVNXObject* component) = nullptr;
        void (*dumpPart)(ORVNXObject* part, int indent, int dumpType) = nullptr;
        ORVNXObject* (*getRootPart)() = nullptr;
        // Prints NX's save status of SaveAllParts (indent 0) and deletes it.
        void (*printSaveStatus)(void* partSaveStatus) = nullptr;
        // Releases the wrappers that left the registry when they were removed (at clean-up).
        void (*releaseRetired)() = nullptr;
    };
    static Hooks& GetHooks();

    static ORVNXObjectManager& GetInstance();
    static void Cleanup();
    // For the end of the process: the wrappers go back with the process's
    // memory in one piece instead of one by one (Cleanup when wrappers are
    // tracked, whose release writes lines). A later GetInstance starts anew.
    static void ReleaseAtExit();
    // True while Cleanup releases the wrappers: subclass destructors then
    // must not release wrappers that the manager owns.
    static bool IsCleaningUp();

    virtual ~ORVNXObjectManager();
    ORVNXObjectManager(const ORVNXObjectManager&) = delete;
    ORVNXObjectManager& operator=(const ORVNXObjectManager&) = delete;

    virtual void Dump(int level, ORV_NXOBJECT_CLASSID classId);

    // Factory: the registered wrapper of the handle, or a new one of the class.
    ORVNXObject& Get(void* handle, ORV_NXOBJECT_CLASSID classId);
    ORVNXObject* Get(int tag, ORV_NXOBJECT_CLASSID classId, int create);
    ORVNXObject* GetC(const char* name, ORV_NXOBJECT_CLASSID classId);
    ORVNXObjectList Get(ORV_NXOBJECT_CLASSID classId, ORV_NXOBJECT_MARKER marker,
                        ORV_NXOBJECT_MARKER_FILTERING filtering);
    int GetNumberOfObjects(ORV_NXOBJECT_CLASSID classId, ORV_NXOBJECT_MARKER marker,
                           ORV_NXOBJECT_MARKER_FILTERING filtering);
    int CanFactor(ORV_NXOBJECT_CLASSID classId);
    void Add(ORVNXObject* object);
    void Remove(ORVNXObject* object);
    // A removed wrapper that callers may still hold: released with the manager.
    void Retire(ORVNXObject* object);
    // While made is set, every wrapper registered goes into it too: a step
    // that wraps many objects only for itself learns which ones it made.
    // Null stops the noting. Returns the list noted into before.
    std::vector<ORVNXObject*>* NoteNewWrappers(std::vector<ORVNXObject*>* made)
    {
        std::vector<ORVNXObject*>* before = m_newWrappers;
        m_newWrappers = made;
        return before;
    }
    // Unregisters and deletes the wrappers that hold nothing of their own
    // (ORVNXObject::HoldsOnlyWhatNXTells) and that no cache of this library
    // refers to; NX gives the same answers to wrappers made for the objects
    // later. The caller makes sure nothing else holds them. Returns how many went.
    std::size_t Release(const std::vector<ORVNXObject*>& objects);
    // Takes out of the registry the wrappers whose NX object is gone (NX
    // frees the objects of a part it closes and hands their addresses to
    // the objects it makes later, where a wrapper left behind would answer
    // for the new object with the old one's tag and answers). Callers may
    // still hold them: they are kept to the end, marked removed. Returns
    // how many went.
    std::size_t ForgetObjectsNXLetGo();
    // A wrapper whose characteristic name changed tells the name index here.
    void NameChanged(ORVNXObject* object);
    ORVNXSession* GetSession();
    void SaveAllParts(ORV_NXPART_TYPE partType);

    // ---- run-wide settings
    void AddTrackedTag(int tag);
    void AddTrackedPtr(const char* address);
    int IsTrackedTag(int tag);
    int IsTrackedPtr(const std::string& address);
    void SetTransienceSwitchPermission(ORV_NXPART_TYPE partType, ORV_NXPART_TRANSIENCE_SWITCH_PERMISSION permission);
    ORV_NXPART_TRANSIENCE_SWITCH_PERMISSION GetTransienceSwitchPermission(ORV_NXPART_TYPE partType);
    void SetJtInstantiation(ORV_JT_WRAPPER_TYPE mode);
    ORV_JT_WRAPPER_TYPE GetJtInstantiation();
    void SetEnforceFullLoad(ORV_NXPART_TYPE partType);
    int GetEnforceFullLoad(ORV_NXPART_TYPE partType);
    void ResetEnforceFullLoad();
    void AddPermission(const ORV_NX_PERMISSION& permission);
    int IsPermitted(const ORV_NX_PERMISSION& permission);
    void AddUnloadablePart(const std::string& path, const std::string& reason);
    int IsUnloadablePart(const std::string& fileName, std::string* reason);
    // A non-NULL buffer of bufferSize bytes receives the reason (empty when
    // not recorded); a reason that does not fit is not copied (error line).
    int IsUnloadablePartC(const char* fileName, char* reason, std::size_t bufferSize = 131072);

    // Whether any address is tracked (saves formatting every new wrapper's address).
    bool HasTrackedPtrs() const { return !m_trackedPtrs.empty(); }
    // Whether the wrapper is the one registered under its handle.
    bool IsRegistered(ORVNXObject* object) const;
    // The wrapper registered under the handle, null when there is none: makes nothing.
    ORVNXObject* Find(void* handle) const;
    // Starts loading the registry's entry of the handle, for a caller that
    // finds many handles in turn (see ORVNXHandleTable::Prefetch).
    void PrefetchEntry(void* handle) const { m_objectOfHandle.Prefetch(handle); }
    // Number of registered wrappers (handle index).
    std::size_t GetRegistrySize() const { return m_objectOfHandle.size(); }

    // The registered occurrence components whose prototype has the tag, in
    // registry order (the order of Get without sorting). Answered from an
    // index: components wrapped since the last call, and those whose
    // prototype was not known then, are asked once more.
    ORVNXObjectList GetOccurrencesOfPrototype(int prototypeTag);
    // A component whose prototype may have changed is asked again.
    void PrototypeMayHaveChanged(ORVNXObject* component);

    // Counts the changes that can alter what a walk over wrapped components
    // finds: wrappers leaving the registry, components edited, clean-up.
    // Caches built from such walks hold only while it stays the same.
    static std::uint64_t GetStructureGeneration();
    static void NoteStructureChange();

protected:
    static ORVNXObjectManager* m_pInstance;

private:
    ORVNXObjectManager();
    ORVNXObject* Get(std::string_view name, ORV_NXOBJECT_CLASSID classId);
    void IndexPendingNames(ORV_NXOBJECT_CLASSID classId);
    void QueueName(void* handle, ORVNXObject* object);
    void IndexName(void* handle, ORVNXObject* object);
    void UnindexName(void* handle);
    void EraseTagIndexEntry(int tag, void* handle);
    void IndexClass(void* handle, ORVNXObject* object);
    void UnindexClass(void* handle, ORVNXObject* object);

    // One entry per registered handle: the wrapper and, for a component, in
    // the lowest bit of its address, whether the prototype index must ask it
    // (again). With the handle a slot is two words: every wrapped component
    // has one, and at least an eighth of the table's slots stay free.
    class Entry
    {
    public:
        ORVNXObject* Object() const { return reinterpret_cast<ORVNXObject*>(m_bits & ~kPending); }
        void SetObject(ORVNXObject* object) { m_bits = reinterpret_cast<std::uintptr_t>(object) | (m_bits & kPending); }
        bool PrototypePending() const { return (m_bits & kPending) != 0; }
        void SetPrototypePending(bool pending) { m_bits = (m_bits & ~kPending) | (pending ? kPending : 0); }

    private:
        static constexpr std::uintptr_t kPending = 1;
        std::uintptr_t m_bits = 0;
    };
    // The registered handles in handle order, for the walks and dumps that
    // keep that order (rare: registering stays one hashed insert).
    std::vector<std::pair<void*, ORVNXObject*>> ByHandle() const;
    void UnindexPrototype(void* handle, Entry& entry);
    // Takes a registered wrapper (byHandle: its entry) out of the table and
    // every index; the caller deletes or keeps it.
    void Unindex(void* handle, ORVNXHandleTable<Entry>::iterator byHandle, ORVNXObject* object);

    // The entries of the indexes that grow with every wrapped component come
    // from one pool: two wrappers per occurrence made some five allocations
    // each. Declared first: it outlives the indexes that use it.
    std::pmr::unsynchronized_pool_resource m_indexPool;
    // Seven eighths full at most: one slot per wrapped component.
    ORVNXHandleTable<Entry> m_objectOfHandle{7};
    ORVNXTagTable<ORVNXObject> m_objectsByTag;
    std::map<int, int> m_trackedTags;
    std::map<std::string, int> m_trackedPtrs;
    ORVNXSession* m_pSession = nullptr;
    std::map<ORV_NXPART_TYPE, int> m_enforceFullLoad;
    std::map<ORV_NXPART_TYPE, ORV_NXPART_TRANSIENCE_SWITCH_PERMISSION> m_transienceSwitchPermissions;
    std::map<ORV_NX_PERMISSION, int> m_permissions;
    int m_jtInstantiation = -1;
    std::map<std::string, std::string> m_unloadableParts;

    // Secondary indexes so that lookups never scan the registry:
    // registered wrappers that lost their tag entry to a later wrapper with
    // the same tag, and wrappers by class and characteristic name (names are
    // taken lazily, at the first name lookup after registration).
    std::unordered_map<int, std::map<void*, ORVNXObject*>> m_displacedByTag;
    std::unordered_map<std::string, std::map<void*, ORVNXObject*>> m_objectsByName;
    // Points at the key inside m_objectsByName (stable while the group is not empty).
    std::unordered_map<void*, const std::string*> m_nameKeyOfHandle;
    std::string m_nameLookupKey;
    // Handles waiting for their name, by class: a lookup names only the
    // wrappers of its own class (components are many and rarely looked up).
    // Queues of every wrapped component grow in blocks: a vector's doubling
    // would leave up to half of its hundreds of thousands of slots unused.
    std::unordered_map<int, std::deque<void*>> m_namesPending;
    // Until the first lookup that names components, none is queued: the
    // registry lists them all then, and most runs never ask.
    bool m_componentNamesAsked = false;
    std::vector<ORVNXObject*> m_retired;
    std::vector<ORVNXObject*>* m_newWrappers = nullptr;
    // Registered wrappers by class (handle order), so that the lists of
    // parts or assemblies do not walk every component. Components, the bulk
    // of the registry, are not indexed: their lists walk the registry.
    std::unordered_map<int, std::map<void*, ORVNXObject*>> m_objectsByClass;

    // Occurrence components by the tag of their prototype (handle order),
    // and the handles of the components not yet indexed (new, prototype
    // unknown, or asked to be looked at again) in the order they came; an
    // entry whose pending flag is off is skipped.
    std::pmr::unordered_map<int, std::pmr::map<void*, ORVNXObject*>> m_occurrencesByPrototype{&m_indexPool};
    std::deque<void*> m_prototypesPending;
    // Until the index is first asked, components only carry their pending
    // flag: the first question finds them in the registry, and most runs
    // never ask.
    bool m_prototypesAsked = false;
    // The prototype tag each indexed occurrence is held under (only runs
    // that ask for a part's referencing components fill the index).
    std::pmr::unordered_map<void*, int> m_prototypeTagOfHandle{&m_indexPool};
};
