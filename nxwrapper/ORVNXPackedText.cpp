#include "nxwrapper/ORVNXPackedText.h"

#include <bit>
#include <cstddef>
#include <cstring>

#include "nxwrapper/ORVNXBlockPool.h"

// In place, the length is in the first byte, tagged by its lowest bit, which
// a block's (aligned) address leaves clear only where the low byte comes first.
static_assert(std::endian::native == std::endian::little);

namespace
{

constexpr std::size_t kInPlace = sizeof(std::uintptr_t) - 1;

bool IsBlock(std::uintptr_t word)
{
    return (word & 1) == 0 && word >= ORVNXPackedText::kMarks;
}

// Blocks up to this size (with their length) come from pools by size, one
// per word count; longer ones from the heap. The pools are never destroyed:
// texts released at exit still give their blocks back.
constexpr std::size_t kPooledBlock = 64;
ORVNXBlockPool& PoolFor(std::size_t bytes)
{
    static ORVNXBlockPool* pools[kPooledBlock / 8 + 1] = {};
    ORVNXBlockPool*& pool = pools[(bytes + 7) / 8];
    if (!pool)
        pool = new ORVNXBlockPool((bytes + 7) / 8 * 8);
    return *pool;
}

} // namespace

ORVNXPackedText& ORVNXPackedText::operator=(const ORVNXPackedText& other)
{
    if (this != &other)
        Assign(other.View());
    return *this;
}

ORVNXPackedText& ORVNXPackedText::operator=(ORVNXPackedText&& other) noexcept
{
    if (this != &other)
    {
        Free(mWord);
        mWord = std::exchange(other.mWord, 0);
    }
    return *this;
}

void ORVNXPackedText::Assign(std::string_view text)
{
    // The text may be this one's own: it is packed before the old one goes.
    const std::uintptr_t word = Pack(text);
    Free(mWord);
    mWord = word;
}

std::uintptr_t ORVNXPackedText::Pack(std::string_view text)
{
    std::uintptr_t word = 0;
    if (text.size() <= kInPlace)
    {
        unsigned char bytes[sizeof word] = {};
        bytes[0] = static_cast<unsigned char>((text.size() << 1) | 1);
        if (!text.empty())
            std::memcpy(bytes + 1, text.data(), text.size());
        std::memcpy(&word, bytes, sizeof word);
        return word;
    }
    const auto length = static_cast<std::uint32_t>(text.size());
    const std::size_t bytes = sizeof length + text.size();
    char* block = bytes <= kPooledBlock ? static_cast<char*>(PoolFor(bytes).Allocate()) : new char[bytes];
    std::memcpy(block, &length, sizeof length);
    std::memcpy(block + sizeof length, text.data(), text.size());
    return reinterpret_cast<std::uintptr_t>(block);
}

void ORVNXPackedText::Free(std::uintptr_t word)
{
    if (!IsBlock(word))
        return;
    char* block = reinterpret_cast<char*>(word);
    std::uint32_t length = 0;
    std::memcpy(&length, block, sizeof length);
    const std::size_t bytes = sizeof length + length;
    if (bytes <= kPooledBlock)
        PoolFor(bytes).Free(block);
    else
        delete[] block;
}
