#pragma once

// Heap held through operator new, and its peak, counted here because the
// allocator's own figures are not kept under the sanitizers. Included by one
// source file of a benchmark program: it replaces the global operators.

#include <malloc.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <new>

inline std::atomic<int64_t> g_Heap{0};
inline std::atomic<int64_t> g_HeapPeak{0};

void* operator new(size_t size)
{
    void* block = std::malloc(size == 0 ? 1 : size);
    if (block == nullptr)
        throw std::bad_alloc();
    const int64_t now = g_Heap += static_cast<int64_t>(malloc_usable_size(block));
    int64_t peak = g_HeapPeak.load();
    while (now > peak && !g_HeapPeak.compare_exchange_weak(peak, now))
    {
    }
    return block;
}

void* operator new[](size_t size)
{
    return operator new(size);
}

void operator delete(void* block) noexcept
{
    if (block == nullptr)
        return;
    g_Heap -= static_cast<int64_t>(malloc_usable_size(block));
    std::free(block);
}

void operator delete[](void* block) noexcept
{
    operator delete(block);
}

void operator delete(void* block, size_t) noexcept
{
    operator delete(block);
}

void operator delete[](void* block, size_t) noexcept
{
    operator delete(block);
}
