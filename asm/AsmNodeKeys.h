#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

class AsmNode;

// The key of each node of a structure's node list, found by the node's
// address. The entries lie in one array (open addressing), so adding a node
// allocates nothing but the array's growth and a look-up reads one or two
// neighbouring entries.
class AsmNodeKeys
{
public:
    // false, and the key left as it is, when the node has one already.
    bool Insert(const AsmNode* node, uint64_t key);
    // Null when the node has no key.
    const uint64_t* Find(const AsmNode* node) const;
    void Erase(const AsmNode* node);
    // Room for that many nodes without growing.
    void Reserve(size_t count);
    void Clear();
    size_t Size() const { return mCount; }

private:
    struct Entry
    {
        const AsmNode* node = nullptr;
        uint64_t key = 0;
    };
    size_t Home(const AsmNode* node) const;
    // Index of the node's entry, or of the empty entry where it would go.
    size_t Locate(const AsmNode* node) const;
    void Rebuild(size_t capacity);

    // Empty or a power of two long, never more than three quarters full.
    std::vector<Entry> mEntries;
    size_t mCount = 0;
    int mShift = 64;
};
