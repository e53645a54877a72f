#pragma once

#include <cstddef>

// Blocks of one size, carved from large chunks and kept on a free list when
// given back. The wrappers of an assembly's components (two or three per
// placement) and the answers they keep live until the end of a run: the
// heap would add a header and round up each of these hundreds of thousands
// of blocks. Chunks go back only with the pool. Not for use by several
// threads at once.
class ORVNXBlockPool
{
public:
    // Blocks of at least blockSize bytes, rounded up to whole words and
    // aligned to eight bytes.
    explicit ORVNXBlockPool(std::size_t blockSize);
    ~ORVNXBlockPool();
    ORVNXBlockPool(const ORVNXBlockPool&) = delete;
    ORVNXBlockPool& operator=(const ORVNXBlockPool&) = delete;

    std::size_t BlockSize() const { return m_blockSize; }
    void* Allocate();
    // A block this pool handed out; null is ignored.
    void Free(void* block);

private:
    struct FreeBlock
    {
        FreeBlock* next;
    };
    struct Chunk
    {
        Chunk* next;
    };

    void AddChunk();

    std::size_t m_blockSize;
    FreeBlock* m_free = nullptr;
    char* m_carve = nullptr;
    char* m_carveEnd = nullptr;
    Chunk* m_chunks = nullptr;
};
