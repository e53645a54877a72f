/*
 * Gives each distinct text a number counted from 0 and finds it again through an open-addressing
 * hash table. Slots hold only a hash and a number; the characters lie in mTexts, cut up by mEnds.
 * A slot is taken when its generation equals mGeneration, so raising that one number frees the
 * whole table. Single texts are never removed, so a probe may stop at the first free slot.
 */
#include "base/system/OrvPathIndex.h"

#include <algorithm>
#include <cstring>

namespace
{
// Folds the upper half of the product into the lower, because the slot index is taken from the low
// bits alone.
uint64_t Mix(uint64_t value)
{
    const unsigned __int128 product = static_cast<unsigned __int128>(value) * 0x9E3779B97F4A7C15ULL;
    return static_cast<uint64_t>(product) ^ static_cast<uint64_t>(product >> 64);
}
} // namespace

// Eight bytes at a time: a part path is some dozens of bytes.
uint64_t OrvPathIndex::HashOf(std::string_view text)
{
    // The length goes into the seed because the tail is padded with zeros: a text and the same
    // text plus a NUL byte would otherwise hash alike.
    uint64_t hash = 0xA0761D6478BD642FULL ^ text.size();
    const char* bytes = text.data();
    size_t left = text.size();
    for (; left >= 8; left -= 8, bytes += 8)
    {
        uint64_t word;
        std::memcpy(&word, bytes, 8);
        hash = Mix(hash ^ word);
    }
    uint64_t tail = 0;
    if (left != 0)
        std::memcpy(&tail, bytes, left);
    return Mix(hash ^ tail ^ 0xE7037ED1A0B428DBULL);
}

std::string_view OrvPathIndex::TextOf(uint32_t number) const
{
    // After adding "ab" and "cde" mEnds is {2, 5}, so number 1 begins at 2 and is 3 long.
    const uint32_t begin = number == 0 ? 0 : mEnds[number - 1];
    return std::string_view(mTexts).substr(begin, mEnds[number] - begin);
}

size_t OrvPathIndex::Probe(std::string_view text, uint64_t hash) const
{
    // The mask works only for a power of two, and the loop ends only if a slot is free. Add
    // ensures both by calling Grow first; the table must not be empty here.
    const size_t mask = mSlots.size() - 1;
    for (size_t at = static_cast<size_t>(hash) & mask;; at = (at + 1) & mask)
    {
        const Slot& slot = mSlots[at];
        if (slot.generation != mGeneration || (slot.hash == hash && TextOf(slot.number) == text))
            return at;
    }
}

uint32_t OrvPathIndex::Find(std::string_view text) const
{
    if (mEnds.empty())
        return kNone;
    // Asked again, or next in the order first added: the texts at hand
    // answer without a probe.
    if (mLastFound < Size())
    {
        // A number left from before a Clear does no harm, since both its range and its text are
        // checked.
        if (TextOf(mLastFound) == text)
            return mLastFound;
        if (mLastFound + 1 < Size() && TextOf(mLastFound + 1) == text)
            return ++mLastFound;
    }
    const Slot& slot = mSlots[Probe(text, HashOf(text))];
    if (slot.generation != mGeneration)
        return kNone;
    mLastFound = slot.number;
    return slot.number;
}

uint32_t OrvPathIndex::Add(std::string_view text)
{
    // At most half the slots are taken, so a probe ends soon.
    if (2 * (mEnds.size() + 1) > mSlots.size())
        Grow();
    const uint64_t hash = HashOf(text);
    // Taken after Grow, which replaces mSlots and would leave an earlier reference dangling.
    Slot& slot = mSlots[Probe(text, hash)];
    if (slot.generation == mGeneration)
        return slot.number;
    slot.hash = hash;
    slot.number = Size();
    slot.generation = mGeneration;
    mTexts.append(text);
    mEnds.push_back(static_cast<uint32_t>(mTexts.size()));
    return slot.number;
}

void OrvPathIndex::Grow()
{
    std::vector<Slot> old = std::move(mSlots);
    // With 64 slots the 33rd text needs 66, so the table doubles to 128.
    mSlots.assign(std::max<size_t>(64, 2 * old.size()), Slot());
    const uint32_t oldGeneration = mGeneration;
    mGeneration = 1;
    const size_t mask = mSlots.size() - 1;
    for (const Slot& slot : old)
    {
        if (slot.generation != oldGeneration)
            continue;
        // The stored hash suffices: the texts are known to differ, so none is read or compared.
        size_t at = static_cast<size_t>(slot.hash) & mask;
        while (mSlots[at].generation == mGeneration)
            at = (at + 1) & mask;
        mSlots[at] = slot;
        mSlots[at].generation = mGeneration;
    }
}

void OrvPathIndex::Clear()
{
    // A large table is given back: held until the texts come again, it
    // would add to the program's peak in between.
    if (mSlots.size() > kKeptSlots)
    {
        mSlots = std::vector<Slot>();
        mTexts = std::string();
        mEnds = std::vector<uint32_t>();
        mGeneration = 1;
        return;
    }
    mTexts.clear();
    mEnds.clear();
    // At the wrap to 0, the mark of unused slots, all stamps are wiped, or old ones would later
    // count as taken again.
    if (++mGeneration == 0)
    {
        std::fill(mSlots.begin(), mSlots.end(), Slot());
        mGeneration = 1;
    }
}
