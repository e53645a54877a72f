#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

class AsmLink;

// The link of each placed component by the component's tag. Every link of
// a structure enters it, so the entries lie in one table (open addressing,
// linear probing) rather than in a heap block each.
class AsmTagLinkMap
{
public:
    // The entry of the tag, made with the link when there was none; the flag
    // tells whether it was made.
    std::pair<AsmLink**, bool> TryEmplace(int tag, AsmLink* link);
    // The entry of the tag, or null.
    AsmLink* const* Find(int tag) const;
    // Drops the tag's entry when it holds this link.
    void EraseIfLinkedTo(int tag, const AsmLink* link);
    size_t size() const { return mSize; }
    void clear();
    // The entries ordered by tag.
    std::vector<std::pair<int, AsmLink*>> SortedByTag() const;

private:
    struct Slot
    {
        int tag = 0;
        bool used = false;
        AsmLink* link = nullptr;
    };
    size_t Home(int tag) const;
    size_t SlotOf(int tag) const; // the tag's slot, or the free slot where it would go
    void Grow();

    std::vector<Slot> mSlots;
    size_t mSize = 0;
    unsigned mShift = 64;
};
