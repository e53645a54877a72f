#include "qln/OrvQLNArena.h"

#include <cstdint>

#include "base/system/OrvMemoryPort.h"

void OrvQLNArena::Rewind()
{
    char* const current = mNext != nullptr ? mEnd - kBlockSize : nullptr;
    std::unique_ptr<std::max_align_t[]> kept;
    for (auto& block : mBlocks)
    {
        if (reinterpret_cast<char*>(block.get()) == current)
            kept = std::move(block);
    }
    mBlocks.clear();
    mReserved = 0;
    mNext = nullptr;
    mEnd = nullptr;
    if (kept == nullptr)
        return;
    mNext = current;
    mEnd = current + kBlockSize;
    mReserved = kBlockSize;
    mBlocks.push_back(std::move(kept));
}

void* OrvQLNArena::Allocate(size_t size, size_t alignment)
{
    const auto next = reinterpret_cast<uintptr_t>(mNext);
    const uintptr_t aligned = (next + alignment - 1) & ~static_cast<uintptr_t>(alignment - 1);
    if (mNext != nullptr && aligned + size <= reinterpret_cast<uintptr_t>(mEnd))
    {
        mNext = reinterpret_cast<char*>(aligned + size);
        return reinterpret_cast<char*>(aligned);
    }
    // A large request takes a block of its own, so that the rest of the
    // current block stays in use.
    const bool own = size > kBlockSize / 8;
    const size_t bytes = own ? size : kBlockSize;
    const size_t units = (bytes + sizeof(std::max_align_t) - 1) / sizeof(std::max_align_t);
    mBlocks.push_back(std::make_unique_for_overwrite<std::max_align_t[]>(units));
    mReserved += units * sizeof(std::max_align_t);
    char* block = reinterpret_cast<char*>(mBlocks.back().get());
    // Blocks are filled from end to end: see the block size.
    OrvMemoryPort::AdviseHugePages(block, units * sizeof(std::max_align_t));
    if (own)
        return block;
    mNext = block + size;
    mEnd = block + units * sizeof(std::max_align_t);
    return block;
}
