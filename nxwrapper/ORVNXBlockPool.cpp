/*
 * Hands out blocks of one fixed size, reusing returned ones before carving new ones. Allocate
 * takes the head of the free list, else the next slice of the current chunk, and calls AddChunk
 * when the rest is too short for a block. Free writes the list link into the block itself, so a
 * returned block costs no extra memory.
 */
#include "nxwrapper/ORVNXBlockPool.h"

#include <new>

#if defined(__SANITIZE_ADDRESS__)
#define ORV_POOL_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ORV_POOL_ASAN 1
#endif
#endif

#ifdef ORV_POOL_ASAN
#include <sanitizer/asan_interface.h>
// Blocks not handed out stay poisoned: a use after Free is reported as
// it would be for the heap.
#define ORV_POOL_POISON(address, size) ASAN_POISON_MEMORY_REGION(address, size)
#define ORV_POOL_UNPOISON(address, size) ASAN_UNPOISON_MEMORY_REGION(address, size)
#else
#define ORV_POOL_POISON(address, size) ((void)(address), (void)(size))
#define ORV_POOL_UNPOISON(address, size) ((void)(address), (void)(size))
#endif

namespace
{
// The chunk's header: the blocks after it start on a 16-byte boundary.
constexpr std::size_t kPoolChunkHeader = 16;
constexpr std::size_t kPoolChunkBytes = 64 * 1024;
} // namespace

// The size must hold the free-list link and be a multiple of eight: 20 becomes (20 + 7) / 8 * 8 =
// 24.
ORVNXBlockPool::ORVNXBlockPool(std::size_t blockSize)
    : m_blockSize(blockSize < sizeof(FreeBlock) ? sizeof(FreeBlock) : (blockSize + 7) / 8 * 8)
{
}

ORVNXBlockPool::~ORVNXBlockPool()
{
    while (m_chunks)
    {
        Chunk* chunk = m_chunks;
        m_chunks = chunk->next;
        ORV_POOL_UNPOISON(chunk, kPoolChunkBytes);
        ::operator delete(static_cast<void*>(chunk));
    }
}

void ORVNXBlockPool::AddChunk()
{
    // The chunk's first word links the chunks; the blocks follow.
    const std::size_t bytes =
        kPoolChunkBytes < kPoolChunkHeader + m_blockSize ? kPoolChunkHeader + m_blockSize : kPoolChunkBytes;
    char* memory = static_cast<char*>(::operator new(bytes));
    auto* chunk = reinterpret_cast<Chunk*>(memory);
    chunk->next = m_chunks;
    m_chunks = chunk;
    m_carve = memory + kPoolChunkHeader;
    m_carveEnd = memory + bytes;
    ORV_POOL_POISON(m_carve, static_cast<std::size_t>(m_carveEnd - m_carve));
}

void* ORVNXBlockPool::Allocate()
{
    if (m_free)
    {
        FreeBlock* block = m_free;
        // Unpoisoned first, because the next line reads the link inside the block; Free writes
        // that link before it poisons.
        ORV_POOL_UNPOISON(block, m_blockSize);
        m_free = block->next;
        return block;
    }
    // Before the first chunk both pointers are null and their difference is 0, so the very first
    // call also lands in AddChunk.
    if (static_cast<std::size_t>(m_carveEnd - m_carve) < m_blockSize)
        AddChunk();
    void* block = m_carve;
    m_carve += m_blockSize;
    ORV_POOL_UNPOISON(block, m_blockSize);
    return block;
}

void ORVNXBlockPool::Free(void* block)
{
    if (!block)
        return;
    auto* freed = static_cast<FreeBlock*>(block);
    freed->next = m_free;
    m_free = freed;
    ORV_POOL_POISON(block, m_blockSize);
}
