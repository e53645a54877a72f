#include "asm/AsmPackedText.h"

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>

// The tag is the lowest bit of the first byte, which a block's address
// (aligned) leaves clear only where the low byte comes first.
static_assert(std::endian::native == std::endian::little);

namespace
{

struct PackedBlock
{
    uint32_t size;
    char bytes[1];
};

} // namespace

AsmPackedText& AsmPackedText::operator=(const AsmPackedText& other)
{
    if (this != &other)
        Assign(other.View());
    return *this;
}

AsmPackedText::AsmPackedText(AsmPackedText&& other) noexcept : mWord(other.mWord)
{
    other.mWord = 0;
}

AsmPackedText& AsmPackedText::operator=(AsmPackedText&& other) noexcept
{
    if (this != &other)
    {
        Release();
        mWord = other.mWord;
        other.mWord = 0;
    }
    return *this;
}

void AsmPackedText::Release()
{
    if (mWord != 0 && (mWord & 1) == 0)
        ::operator delete(reinterpret_cast<void*>(mWord));
    mWord = 0;
}

void AsmPackedText::Assign(std::string_view text)
{
    // The text may be this one's own: it is read before the old one goes.
    uintptr_t word = 0;
    if (text.size() <= kInPlace)
    {
        if (!text.empty())
        {
            unsigned char bytes[sizeof(uintptr_t)] = {};
            bytes[0] = static_cast<unsigned char>((text.size() << 1) | 1);
            std::memcpy(bytes + 1, text.data(), text.size());
            std::memcpy(&word, bytes, sizeof(word));
        }
    }
    else
    {
        void* memory = ::operator new(offsetof(PackedBlock, bytes) + text.size());
        auto* block = static_cast<PackedBlock*>(memory);
        block->size = static_cast<uint32_t>(text.size());
        std::memcpy(block->bytes, text.data(), text.size());
        word = reinterpret_cast<uintptr_t>(memory);
    }
    Release();
    mWord = word;
}

std::string_view AsmPackedText::View() const
{
    if (mWord == 0)
        return {};
    if ((mWord & 1) == 0)
    {
        const auto* block = reinterpret_cast<const PackedBlock*>(mWord);
        return {block->bytes, block->size};
    }
    // In place: the bytes after the length byte, viewed where they lie.
    const auto* bytes = reinterpret_cast<const char*>(&mWord);
    return {bytes + 1, static_cast<std::size_t>((mWord & 0xff) >> 1)};
}
