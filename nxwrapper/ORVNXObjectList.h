#pragma once

#include <cstdint>
#include <vector>

class ORVNXObject;

// Non-owning list of wrapper pointers: copies copy the pointers, destruction
// releases no wrapper (the object manager owns them).
class ORVNXObjectList
{
public:
    ORVNXObjectList() = default;
    ~ORVNXObjectList();
    ORVNXObjectList(const ORVNXObjectList&) = default;
    ORVNXObjectList& operator=(const ORVNXObjectList&) = default;

    void Clear();
    std::uint64_t Size() const;
    // Fatal stop for an index at or beyond Size().
    ORVNXObject* Get(std::uint64_t index) const;
    ORVNXObject* GetByTag(int tag) const;
    void Add(ORVNXObject* object);
    // Appends each non-NULL entry of the other list whose tag is not in this list yet.
    void Merge(const ORVNXObjectList* other);
    // Orders by ORVNXObject::IsSmallerThan, only in the development environment.
    void Sort();
    void Dump(int brief, int level) const;
    // Deletes a heap list handed out by a wrapper and nulls the pointer.
    static void Tidy(ORVNXObjectList*& list);

private:
    std::vector<ORVNXObject*> m_objects;
};
