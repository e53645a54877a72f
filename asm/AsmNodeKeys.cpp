/*
 * Implements the node-to-key table as a hash array with linear probing. Insert, Find and Erase all
 * go through Locate, which starts at the slot from Home and steps on until it meets the node or an
 * empty slot. Rebuild changes the array and the shift together, as Home depends on both.
 */
#include "asm/AsmNodeKeys.h"

#include <cstdint>

namespace
{
constexpr size_t kSmallest = 16;

size_t CapacityFor(size_t count)
{
    // A capacity of 16 takes 12 entries; 13 entries need 32.
    size_t capacity = kSmallest;
    while (capacity / 4 * 3 < count)
        capacity *= 2;
    return capacity;
}
} // namespace

size_t AsmNodeKeys::Home(const AsmNode* node) const
{
    // Multiplying spreads the aligned addresses; the top bits are the best mixed.
    return static_cast<size_t>((reinterpret_cast<uintptr_t>(node) * UINT64_C(0x9E3779B97F4A7C15)) >> mShift);
}

size_t AsmNodeKeys::Locate(const AsmNode* node) const
{
    // The power-of-two size lets the mask wrap the index, and the free quarter guarantees that the
    // search ends.
    const size_t mask = mEntries.size() - 1;
    size_t at = Home(node);
    while (mEntries[at].node != nullptr && mEntries[at].node != node)
        at = (at + 1) & mask;
    return at;
}

void AsmNodeKeys::Rebuild(size_t capacity)
{
    std::vector<Entry> old;
    old.swap(mEntries);
    mEntries.assign(capacity, Entry{});
    // Capacity 16 halves four times, giving a shift of 60 and homes from 0 to 15.
    mShift = 64;
    for (size_t size = capacity; size > 1; size /= 2)
        --mShift;
    for (const Entry& entry : old)
        if (entry.node != nullptr)
            mEntries[Locate(entry.node)] = entry;
}

bool AsmNodeKeys::Insert(const AsmNode* node, uint64_t key)
{
    // Must precede Locate, since growing moves the entries.
    if (mEntries.empty() || (mCount + 1) > mEntries.size() / 4 * 3)
        Rebuild(CapacityFor(mCount + 1));
    Entry& entry = mEntries[Locate(node)];
    if (entry.node != nullptr)
        return false;
    entry.node = node;
    entry.key = key;
    ++mCount;
    return true;
}

const uint64_t* AsmNodeKeys::Find(const AsmNode* node) const
{
    if (mCount == 0 || node == nullptr)
        return nullptr;
    const Entry& entry = mEntries[Locate(node)];
    return entry.node != nullptr ? &entry.key : nullptr;
}

void AsmNodeKeys::Erase(const AsmNode* node)
{
    // An empty array must not reach Locate.
    if (mCount == 0 || node == nullptr)
        return;
    const size_t mask = mEntries.size() - 1;
    size_t hole = Locate(node);
    if (mEntries[hole].node == nullptr)
        return;
    // Later entries of the same run move up into the hole unless their home
    // lies after the hole, so every entry stays reachable from its home.
    for (size_t next = (hole + 1) & mask; mEntries[next].node != nullptr; next = (next + 1) & mask)
    {
        const size_t home = Home(mEntries[next].node);
        // With the hole at 14 and next at 1, home 15 stays and home 13 moves.
        const bool stays = hole <= next ? (hole < home && home <= next) : (hole < home || home <= next);
        if (stays)
            continue;
        mEntries[hole] = mEntries[next];
        hole = next;
    }
    mEntries[hole] = Entry{};
    --mCount;
}

void AsmNodeKeys::Reserve(size_t count)
{
    const size_t capacity = CapacityFor(count);
    if (capacity > mEntries.size())
        Rebuild(capacity);
}

void AsmNodeKeys::Clear()
{
    std::vector<Entry>().swap(mEntries);
    mCount = 0;
    mShift = 64;
}
