#pragma once

#include <cstddef>
#include <map>
#include <memory>

// Numbered scratch buffers for the text conversions. A slot keeps the largest
// block it ever served, so repeated conversions do not allocate; every request
// hands the block out zeroed. Callers copy their result out before returning.
class OrvScratchBufferPool
{
public:
    static OrvScratchBufferPool& GetInstance();
    char* GetBuffer(int slot, size_t size);

    char* GetNarrowBuffer(size_t characters);
    wchar_t* GetWideBuffer(size_t characters);
    char* GetUTF8Buffer(size_t bytes);
    char16_t* GetUTF16Buffer(size_t units);
    char32_t* GetUTF32Buffer(size_t units);

    // Recorded size of a slot in bytes, 0 when the slot is not allocated.
    size_t GetSlotSize(int slot) const;

    static constexpr int NARROW_SLOT = 3;
    static constexpr int WIDE_SLOT = 4;
    static constexpr int UTF8_SLOT = 200;
    static constexpr int UTF16_SLOT = 201;
    static constexpr int UTF32_SLOT = 202;

private:
    friend class OrvStringsTestState;
    OrvScratchBufferPool() = default;
    // The process-wide pool, made at the first GetInstance.
    static std::unique_ptr<OrvScratchBufferPool>& Holder();

    struct Block
    {
        std::unique_ptr<char[]> data;
        size_t size = 0;
    };
    std::map<int, Block> mBlocks;
};
