#pragma once

#include <map>
#include <set>
#include <unordered_set>
#include <utility>

class ORVNXObject;
class ORVNXObjectList;

// Process-wide cache: local component -> its global equivalent components.
// Owns the lists, not the wrappers in them.
class ORVNXEquiManager
{
public:
    static ORVNXEquiManager& GetInstance();

    virtual ~ORVNXEquiManager();
    ORVNXEquiManager(const ORVNXEquiManager&) = delete;
    ORVNXEquiManager& operator=(const ORVNXEquiManager&) = delete;

    virtual void Dump(int indent);

    // Appends global to the list of local; a pair recorded before is not
    // added again, so rebuilding the cache never duplicates entries.
    void Add(ORVNXObject* local, ORVNXObject* global);
    // The list of local (owned by the manager, valid until Clear), or NULL.
    ORVNXObjectList* Get(ORVNXObject* local);
    void Clear();
    // Every wrapper the cache refers to, as local or as global equivalent.
    void CollectWrappers(std::unordered_set<const ORVNXObject*>& wrappers) const;
    bool IsEmpty() const { return m_equivalents.empty(); }

    // Whether the whole map was built since the last Clear: a local component
    // without global equivalents has no entry, and must not make the caller
    // walk all components again.
    bool IsComplete() const { return m_complete; }
    void SetComplete() { m_complete = true; }

private:
    ORVNXEquiManager() = default;

    std::map<ORVNXObject*, ORVNXObjectList*> m_equivalents;
    std::set<std::pair<ORVNXObject*, ORVNXObject*>> m_pairs;
    bool m_complete = false;
};
