#include "asm/AsmTagLinkMap.h"

#include <algorithm>

inline size_t AsmTagLinkMap::Home(int tag) const
{
    // Tags are mostly handed out one after another, and the links of one
    // father are asked for in a row: eight neighbouring tags keep their
    // order in one block of slots (two cache lines), the blocks spread over
    // the table by a multiplication.
    const uint32_t value = static_cast<uint32_t>(tag);
    const uint64_t block = (static_cast<uint64_t>(value >> 3) * 0x9E3779B97F4A7C15ull) >> (mShift + 3);
    return static_cast<size_t>(block << 3 | (value & 7u));
}

inline size_t AsmTagLinkMap::SlotOf(int tag) const
{
    const size_t mask = mSlots.size() - 1;
    size_t i = Home(tag);
    while (mSlots[i].used && mSlots[i].tag != tag)
        i = (i + 1) & mask;
    return i;
}

std::pair<AsmLink**, bool> AsmTagLinkMap::TryEmplace(int tag, AsmLink* link)
{
    // At most half the slots taken: a new tag, which is searched for to its
    // run's end, finds a free slot after a step or two.
    if ((mSize + 1) * 2 > mSlots.size())
        Grow();
    Slot& slot = mSlots[SlotOf(tag)];
    if (slot.used)
        return {&slot.link, false};
    slot.tag = tag;
    slot.used = true;
    slot.link = link;
    ++mSize;
    return {&slot.link, true};
}

AsmLink* const* AsmTagLinkMap::Find(int tag) const
{
    if (mSize == 0)
        return nullptr;
    const Slot& slot = mSlots[SlotOf(tag)];
    return slot.used ? &slot.link : nullptr;
}

void AsmTagLinkMap::EraseIfLinkedTo(int tag, const AsmLink* link)
{
    if (mSize == 0)
        return;
    size_t hole = SlotOf(tag);
    if (!mSlots[hole].used || mSlots[hole].link != link)
        return;
    // Later entries of the run move back into the hole when their home lies
    // at or before it, so that no search stops early at the freed slot.
    const size_t mask = mSlots.size() - 1;
    for (size_t next = (hole + 1) & mask; mSlots[next].used; next = (next + 1) & mask)
    {
        const size_t home = Home(mSlots[next].tag);
        const bool staysBehindHole = hole <= next ? (home > hole && home <= next) : (home > hole || home <= next);
        if (staysBehindHole)
            continue;
        mSlots[hole] = mSlots[next];
        hole = next;
    }
    mSlots[hole] = Slot();
    --mSize;
}

void AsmTagLinkMap::clear()
{
    mSlots.clear();
    mSlots.shrink_to_fit();
    mSize = 0;
    mShift = 64;
}

std::vector<std::pair<int, AsmLink*>> AsmTagLinkMap::SortedByTag() const
{
    std::vector<std::pair<int, AsmLink*>> entries;
    entries.reserve(mSize);
    for (const Slot& slot : mSlots)
        if (slot.used)
            entries.emplace_back(slot.tag, slot.link);
    std::sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    return entries;
}

void AsmTagLinkMap::Grow()
{
    std::vector<Slot> old = std::move(mSlots);
    const size_t count = old.empty() ? 16 : 2 * old.size();
    mSlots.assign(count, Slot());
    mShift = 64 - static_cast<unsigned>(__builtin_ctzll(count));
    for (const Slot& slot : old)
        if (slot.used)
            mSlots[SlotOf(slot.tag)] = slot;
}
