#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// A text in the room of one pointer: up to seven bytes sit in place, a longer
// text is kept in one block of its exact size. Meant for texts that nearly
// every link holds and that are mostly short, such as instance names.
class AsmPackedText
{
public:
    AsmPackedText() = default;
    AsmPackedText(const AsmPackedText& other) { Assign(other.View()); }
    AsmPackedText& operator=(const AsmPackedText& other);
    AsmPackedText(AsmPackedText&& other) noexcept;
    AsmPackedText& operator=(AsmPackedText&& other) noexcept;
    ~AsmPackedText() { Release(); }

    void Assign(std::string_view text);
    std::string_view View() const;
    std::string Str() const { return std::string(View()); }
    bool Empty() const { return mWord == 0; }

private:
    static constexpr std::size_t kInPlace = sizeof(void*) - 1;
    void Release();

    // Zero: empty. Lowest bit set: the length in the low byte (shifted by
    // one), the bytes above it. Otherwise a pointer to the block: the length,
    // then the bytes.
    uintptr_t mWord = 0;
};
