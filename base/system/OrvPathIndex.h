#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// Texts (paths, file names) numbered in the order they were first added.
// A run asks about the same thousands of part files in every step, each
// step in much the same order: the texts lie one after the other in that
// order, and one probe of a small table of numbers finds them, so a look-up
// rarely waits for memory the way a node per text does; where the asking
// follows that order, not even the table is read. Clear is cheap, for a
// file system that changes often, and gives a large table back. Not safe to
// share between threads without a lock, for reading neither.
class OrvPathIndex
{
public:
    static constexpr uint32_t kNone = UINT32_MAX;

    // The number of text, or kNone.
    uint32_t Find(std::string_view text) const;
    // The number of text, added when new.
    uint32_t Add(std::string_view text);
    uint32_t Size() const { return static_cast<uint32_t>(mEnds.size()); }
    std::string_view TextOf(uint32_t number) const;
    void Clear();

private:
    struct Slot
    {
        uint64_t hash = 0;
        uint32_t number = 0;
        uint32_t generation = 0; // a slot of an older generation is free
    };

    static constexpr size_t kKeptSlots = 1024;

    static uint64_t HashOf(std::string_view text);
    // The slot that holds text, or the free slot where it belongs.
    size_t Probe(std::string_view text, uint64_t hash) const;
    void Grow();

    std::vector<Slot> mSlots;
    std::string mTexts;          // all texts, one after the other
    std::vector<uint32_t> mEnds; // where each text ends in mTexts
    uint32_t mGeneration = 1;
    mutable uint32_t mLastFound = kNone;
};
