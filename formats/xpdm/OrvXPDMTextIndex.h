#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// Texts to numbers for the import's lookups by id and by name. The entries
// lie in one table searched by linear probing, each with its text's hash,
// and the texts in one block: a lookup reads one entry and compares one
// text, where a node-based map reads a bucket, a node and a text held apart,
// each likely a cache miss in a large structure.
class OrvXPDMTextIndex
{
public:
    static constexpr uint32_t kNone = UINT32_MAX;

    // Room for that many texts without growing.
    void Reserve(size_t count);
    // The number of that text, kNone when it has none.
    uint32_t Find(std::string_view text) const { return Find(text, Hash(text)); }
    // The number of that text, given the number value when it had none;
    // added tells which.
    uint32_t& Insert(std::string_view text, uint32_t value, bool& added)
    {
        return Insert(text, Hash(text), value, added);
    }
    // The same with the text's hash given. A large index lies far beyond the
    // processor's caches: a caller with several look-ups to make hashes their
    // texts and prefetches their entries first, so that the memory is read
    // for all of them at once instead of one after the other.
    static uint32_t Hash(std::string_view text);
    void Prefetch(uint32_t hash) const
    {
        if (!mEntries.empty())
            __builtin_prefetch(&mEntries[hash & (mEntries.size() - 1)]);
    }
    uint32_t Find(std::string_view text, uint32_t hash) const;
    uint32_t& Insert(std::string_view text, uint32_t hash, uint32_t value, bool& added);
    size_t Size() const { return mCount; }

private:
    struct Entry
    {
        uint32_t hash = 0;
        uint32_t value = kNone;
        uint32_t at = 0;
        // kNone: a free entry.
        uint32_t length = kNone;
    };
    // The entry of that text, or the free one where it would go.
    size_t Probe(std::string_view text, uint32_t hash) const;
    void Grow(size_t capacity);

    std::vector<Entry> mEntries;
    std::string mTexts;
    size_t mCount = 0;
};
