#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <utility>

// A text in the room of one pointer: up to seven bytes sit in the word, a
// longer text in one block of its own (its length, then its bytes), small
// blocks from pools by size. For texts that hundreds of thousands of objects
// hold and that are mostly short, such as instance names and part numbers.
class ORVNXPackedText
{
public:
    ORVNXPackedText() = default;
    ORVNXPackedText(const ORVNXPackedText& other) : mWord(Pack(other.View())) {}
    ORVNXPackedText& operator=(const ORVNXPackedText& other);
    ORVNXPackedText(ORVNXPackedText&& other) noexcept : mWord(std::exchange(other.mWord, 0)) {}
    ORVNXPackedText& operator=(ORVNXPackedText&& other) noexcept;
    ~ORVNXPackedText() { Free(mWord); }

    void Assign(std::string_view text);
    std::string_view View() const { return Unpack(mWord); }
    std::string Str() const { return std::string(View()); }
    bool Empty() const { return View().empty(); }

    // The encoding on its own, for a holder that keeps marks of its own in
    // the word. A packed word is odd (the text in place) or a block's
    // address; the even words below kMarks are never made by Pack: 0 is no
    // text, the others are free for such marks, and Unpack and Free take
    // them all for no text.
    static constexpr std::uintptr_t kMarks = 4;
    static std::uintptr_t Pack(std::string_view text);
    // The word must outlive the view: a text in place is viewed where it lies.
    // Inline: some texts are read for every link.
    static std::string_view Unpack(const std::uintptr_t& word)
    {
        if ((word & 1) != 0)
            return {reinterpret_cast<const char*>(&word) + 1, static_cast<std::size_t>((word & 0xff) >> 1)};
        if (word < kMarks)
            return {};
        const char* block = reinterpret_cast<const char*>(word);
        std::uint32_t length = 0;
        std::memcpy(&length, block, sizeof length);
        return {block + sizeof length, length};
    }
    static void Free(std::uintptr_t word);

private:
    std::uintptr_t mWord = 0;
};
