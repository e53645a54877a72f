#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

// Memory a QLN file hands to the entities it scans and to their attribute
// records: carved one after the other from large blocks and given back only
// all at once, when the file goes. A scan makes hundreds of thousands of small
// objects that live exactly as long as the file; one block each would cost a
// heap header apiece and a call into the allocator. What is placed here is
// destroyed by its owner; the memory stays until the arena goes.
class OrvQLNArena
{
public:
    OrvQLNArena() = default;
    OrvQLNArena(const OrvQLNArena&) = delete;
    OrvQLNArena& operator=(const OrvQLNArena&) = delete;

    // Room for size bytes at the given alignment (a power of two up to that
    // of max_align_t); never null.
    void* Allocate(size_t size, size_t alignment)
    {
        // Asked for every entity a scan makes and for its records: the
        // common case, room left in the current block, stays inline.
        const auto next = reinterpret_cast<uintptr_t>(mNext);
        const uintptr_t aligned = (next + alignment - 1) & ~static_cast<uintptr_t>(alignment - 1);
        if (mNext != nullptr && aligned + size <= reinterpret_cast<uintptr_t>(mEnd))
        {
            mNext = reinterpret_cast<char*>(aligned + size);
            return reinterpret_cast<char*>(aligned);
        }
        return AllocateInNewBlock(size);
    }
    // Gives back all that was placed, keeping one block for what comes
    // next: nothing placed before may be used after.
    void Rewind();
    // Bytes taken from the heap so far.
    size_t GetReservedBytes() const { return mReserved; }
    // Bytes handed out so far, with the gaps alignment left.
    size_t GetUsedBytes() const { return mReserved - static_cast<size_t>(mEnd - mNext); }
    // About how many bytes are still to be asked for: a new block takes no
    // more (nor less than kSmallestBlock), so that the last one holds little
    // room that is never used. Until told, and after Rewind, blocks take
    // kBlockSize.
    void ExpectMore(size_t bytes) { mExpected = bytes; }

    // Large enough to hold whole aligned huge pages wherever the heap puts
    // it: a scan fills its blocks once, and a fault per page of a few
    // kilobytes cost a large file as much as reading it. A piece above an
    // eighth of it takes a block of its own.
    static constexpr size_t kBlockSize = size_t{8} << 20;
    static constexpr size_t kSmallestBlock = size_t{64} << 10;

private:
    void* AllocateInNewBlock(size_t size);
    std::vector<std::unique_ptr<std::max_align_t[]>> mBlocks;
    // The block pieces are carved from now, and its size.
    char* mBlock = nullptr;
    size_t mBlockBytes = 0;
    char* mNext = nullptr;
    char* mEnd = nullptr;
    size_t mReserved = 0;
    size_t mExpected = SIZE_MAX;
};
