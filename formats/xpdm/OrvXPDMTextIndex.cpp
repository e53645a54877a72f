/*
 * Maps texts to numbers with an open-addressing hash table. Insert and Find both rely on Probe to
 * locate a text's entry or the free one where it belongs. Entries refer to their text by offset
 * into mTexts, so they stay valid when that block is reallocated or Grow moves them.
 */
#include "formats/xpdm/OrvXPDMTextIndex.h"

#include <utility>

uint32_t OrvXPDMTextIndex::Hash(std::string_view text)
{
    // FNV-1a, then mixed so that the low bits that pick the entry depend on
    // every byte.
    uint64_t hash = 1469598103934665603ULL;
    for (const char c : text)
    {
        hash ^= static_cast<unsigned char>(c);
        hash *= 1099511628211ULL;
    }
    hash ^= hash >> 29;
    hash *= 0xbf58476d1ce4e5b9ULL;
    hash ^= hash >> 32;
    return static_cast<uint32_t>(hash);
}

void OrvXPDMTextIndex::Reserve(size_t count)
{
    // At most half the entries are used.
    size_t capacity = 16;
    // Eight texts fit in 16 entries, nine need 32; the table never shrinks.
    while (capacity < 2 * count)
        capacity *= 2;
    if (capacity > mEntries.size())
        Grow(capacity);
}

// Needs a non-empty table whose size is a power of two, for the mask to act as a modulo. The
// search ends because at least half the entries are free.
size_t OrvXPDMTextIndex::Probe(std::string_view text, uint32_t hash) const
{
    const size_t mask = mEntries.size() - 1;
    for (size_t at = hash & mask;; at = (at + 1) & mask)
    {
        const Entry& entry = mEntries[at];
        if (entry.length == kNone)
            return at;
        if (entry.hash == hash && entry.length == text.size() &&
            std::string_view(mTexts).substr(entry.at, entry.length) == text)
            return at;
    }
}

uint32_t OrvXPDMTextIndex::Find(std::string_view text, uint32_t hash) const
{
    // Also covers a table without entries, which Probe cannot search.
    if (mCount == 0)
        return kNone;
    const Entry& entry = mEntries[Probe(text, hash)];
    return entry.length == kNone ? kNone : entry.value;
}

// A known text keeps its number and value is ignored. The reference points into mEntries, so it is
// invalid once the table grows.
uint32_t& OrvXPDMTextIndex::Insert(std::string_view text, uint32_t hash, uint32_t value, bool& added)
{
    if (2 * (mCount + 1) > mEntries.size())
        Grow(mEntries.empty() ? 16 : 2 * mEntries.size());
    Entry& entry = mEntries[Probe(text, hash)];
    added = entry.length == kNone;
    if (added)
    {
        entry.hash = hash;
        entry.value = value;
        entry.at = static_cast<uint32_t>(mTexts.size());
        entry.length = static_cast<uint32_t>(text.size());
        mTexts.append(text);
        ++mCount;
    }
    return entry.value;
}

void OrvXPDMTextIndex::Grow(size_t capacity)
{
    std::vector<Entry> old(capacity);
    old.swap(mEntries);
    const size_t mask = capacity - 1;
    for (const Entry& entry : old)
    {
        if (entry.length == kNone)
            continue;
        // The texts are already distinct, so the first free entry will do and no text is compared.
        size_t at = entry.hash & mask;
        while (mEntries[at].length != kNone)
            at = (at + 1) & mask;
        mEntries[at] = entry;
    }
}
