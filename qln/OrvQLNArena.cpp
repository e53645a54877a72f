#include "qln/OrvQLNArena.h"

#include <algorithm>
#include <cstdint>

#include "base/system/OrvMemoryPort.h"

void OrvQLNArena::Rewind()
{
    std::unique_ptr<std::max_align_t[]> kept;
    for (auto& block : mBlocks)
    {
        if (mBlock != nullptr && reinterpret_cast<char*>(block.get()) == mBlock)
            kept = std::move(block);
    }
    mBlocks.clear();
    mReserved = 0;
    mNext = nullptr;
    mEnd = nullptr;
    mExpected = SIZE_MAX;
    if (kept == nullptr)
    {
        mBlock = nullptr;
        mBlockBytes = 0;
        return;
    }
    mNext = mBlock;
    mEnd = mBlock + mBlockBytes;
    mReserved = mBlockBytes;
    mBlocks.push_back(std::move(kept));
}

void* OrvQLNArena::AllocateInNewBlock(size_t size)
{
    // A large request takes a block of its own, so that the rest of the
    // current block stays in use.
    const bool own = size > kBlockSize / 8;
    size_t bytes = own ? size : kBlockSize;
    if (!own && mExpected < bytes)
        bytes = std::max({mExpected, kSmallestBlock, size});
    const size_t units = (bytes + sizeof(std::max_align_t) - 1) / sizeof(std::max_align_t);
    mBlocks.push_back(std::make_unique_for_overwrite<std::max_align_t[]>(units));
    mReserved += units * sizeof(std::max_align_t);
    char* block = reinterpret_cast<char*>(mBlocks.back().get());
    // Blocks are filled from end to end: see the block size.
    OrvMemoryPort::AdviseHugePages(block, units * sizeof(std::max_align_t));
    if (own)
        return block;
    // As much of it as the rest of the text is known to need will surely be
    // used: those pages are brought in at once. Without a hint (a small
    // file, or the first block) they come at first use.
    if (mExpected != SIZE_MAX)
        OrvMemoryPort::Populate(block, std::min(mExpected, units * sizeof(std::max_align_t)));
    mBlock = block;
    mBlockBytes = units * sizeof(std::max_align_t);
    mNext = block + size;
    mEnd = block + mBlockBytes;
    return block;
}
