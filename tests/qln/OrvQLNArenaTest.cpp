#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "qln/OrvQLNArena.h"

namespace
{

// Pieces of every size and alignment, small and past a block: each aligned,
// none overlapping another, all writable to the last byte.
TEST(OrvQLNArenaTest, PiecesAreAlignedAndApart)
{
    struct Case
    {
        size_t size;
        size_t alignment;
    };
    constexpr size_t kBlock = OrvQLNArena::kBlockSize;
    const Case cases[] = {{1, 1}, {3, 2}, {24, 8}, {104, 8}, {16, 16}, {7, 4}, {kBlock / 5, 8}, {kBlock + 5, 16}};
    OrvQLNArena arena;
    struct Piece
    {
        uintptr_t begin;
        uintptr_t end;
    };
    std::vector<Piece> pieces;
    for (int round = 0; round < 80; ++round)
    {
        const Case& c = cases[static_cast<size_t>(round) % std::size(cases)];
        void* block = arena.Allocate(c.size, c.alignment);
        ASSERT_NE(block, nullptr);
        const auto begin = reinterpret_cast<uintptr_t>(block);
        EXPECT_EQ(begin % c.alignment, 0u) << "size " << c.size;
        std::memset(block, round & 0xFF, c.size);
        pieces.push_back(Piece{begin, begin + c.size});
    }
    std::sort(pieces.begin(), pieces.end(), [](const Piece& a, const Piece& b) { return a.begin < b.begin; });
    for (size_t i = 1; i < pieces.size(); ++i)
        EXPECT_LE(pieces[i - 1].end, pieces[i].begin);
    // The large pieces take blocks of their own and leave the small ones
    // sharing one block: little more is held than the large pieces need.
    const size_t large = 10 * (kBlock / 5 + kBlock + 16);
    EXPECT_GE(arena.GetReservedBytes(), large);
    EXPECT_LE(arena.GetReservedBytes(), large + 2 * kBlock);
}

// A rewound arena keeps one block and hands its room out again.
TEST(OrvQLNArenaTest, RewindKeepsOneBlock)
{
    OrvQLNArena arena;
    arena.Rewind();
    EXPECT_EQ(arena.GetReservedBytes(), 0u);
    constexpr size_t kBlock = OrvQLNArena::kBlockSize;
    arena.Allocate(100, 8);
    for (size_t i = 0; i < 2 * kBlock / 100; ++i)
        std::memset(arena.Allocate(100, 8), 1, 100);
    arena.Allocate(kBlock / 4, 16);
    EXPECT_GT(arena.GetReservedBytes(), 2 * kBlock);
    arena.Rewind();
    const size_t kept = arena.GetReservedBytes();
    EXPECT_GT(kept, 0u);
    EXPECT_LE(kept, kBlock);
    void* again = arena.Allocate(100, 8);
    std::memset(again, 2, 100);
    EXPECT_NE(again, nullptr);
    EXPECT_EQ(arena.GetReservedBytes(), kept);
}

} // namespace
