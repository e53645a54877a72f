/*
 * Keeps one growing memory block for each numbered slot, so that text conversions can reuse it.
 * The typed getters turn a count of units into bytes and pass it with their fixed slot to
 * GetBuffer, which enlarges the block if needed and clears it. A returned pointer belongs to the
 * pool: the next request for the same slot wipes its contents, and a larger one frees the block.
 */
#include "base/strings/OrvScratchBufferPool.h"

#include <cstring>

std::unique_ptr<OrvScratchBufferPool>& OrvScratchBufferPool::Holder()
{
    static std::unique_ptr<OrvScratchBufferPool> pool;
    return pool;
}

OrvScratchBufferPool& OrvScratchBufferPool::GetInstance()
{
    std::unique_ptr<OrvScratchBufferPool>& pool = Holder();
    if (!pool)
    {
        pool.reset(new OrvScratchBufferPool());
        pool->GetBuffer(3, 2048);
        pool->GetBuffer(2, 2048);
        pool->GetBuffer(1, 4096);
    }
    return *pool;
}

char* OrvScratchBufferPool::GetBuffer(int slot, size_t size)
{
    Block& block = mBlocks[slot];
    // Blocks grow but never shrink: after 100 bytes, a request for 50 gets the same block with all
    // 100 cleared.
    if (!block.data || block.size < size)
    {
        // Even a zero-byte request gets a real block, so the pointer is usable.
        block.data.reset(new char[size > 0 ? size : 1]);
        block.size = size;
    }
    std::memset(block.data.get(), 0, block.size > 0 ? block.size : 1);
    return block.data.get();
}

char* OrvScratchBufferPool::GetNarrowBuffer(size_t characters)
{
    return GetBuffer(NARROW_SLOT, characters);
}

wchar_t* OrvScratchBufferPool::GetWideBuffer(size_t characters)
{
    // The block comes from new char[], which is aligned for every fundamental type.
    return reinterpret_cast<wchar_t*>(GetBuffer(WIDE_SLOT, characters * sizeof(wchar_t)));
}

char* OrvScratchBufferPool::GetUTF8Buffer(size_t bytes)
{
    return GetBuffer(UTF8_SLOT, bytes);
}

char16_t* OrvScratchBufferPool::GetUTF16Buffer(size_t units)
{
    return reinterpret_cast<char16_t*>(GetBuffer(UTF16_SLOT, units * sizeof(char16_t)));
}

char32_t* OrvScratchBufferPool::GetUTF32Buffer(size_t units)
{
    return reinterpret_cast<char32_t*>(GetBuffer(UTF32_SLOT, units * sizeof(char32_t)));
}

size_t OrvScratchBufferPool::GetSlotSize(int slot) const
{
    // Unlike indexing, find adds no entry for an unknown slot.
    auto found = mBlocks.find(slot);
    return found == mBlocks.end() ? 0 : found->second.size;
}
