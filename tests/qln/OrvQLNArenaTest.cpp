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

// Told how much is still to come, the arena takes blocks of about that
// size, and more of them when it was told too little.
TEST(OrvQLNArenaTest, BlocksFollowWhatIsExpected)
{
    constexpr size_t kBlock = OrvQLNArena::kBlockSize;
    OrvQLNArena arena;
    arena.ExpectMore(100000);
    for (int i = 0; i < 1000; ++i)
        std::memset(arena.Allocate(100, 4), 1, 100);
    EXPECT_EQ(arena.GetUsedBytes(), 100000u);
    EXPECT_GE(arena.GetReservedBytes(), 100000u);
    EXPECT_LT(arena.GetReservedBytes(), 200000u);
    for (int i = 0; i < 1000; ++i)
        std::memset(arena.Allocate(100, 4), 2, 100);
    EXPECT_EQ(arena.GetUsedBytes(), 200000u);
    EXPECT_LT(arena.GetReservedBytes(), 400000u);
    // Nothing more expected: the smallest block still holds the piece.
    arena.ExpectMore(0);
    const size_t before = arena.GetReservedBytes();
    std::memset(arena.Allocate(kBlock / 8, 16), 3, kBlock / 8);
    EXPECT_GE(arena.GetReservedBytes() - before, kBlock / 8);
    EXPECT_LT(arena.GetReservedBytes() - before, kBlock);
    // A rewound arena takes full blocks again.
    arena.Rewind();
    arena.Allocate(2 * kBlock / 16, 16);
    arena.Allocate(kBlock / 16, 16);
    arena.Allocate(kBlock / 16, 16);
    EXPECT_GE(arena.GetReservedBytes(), kBlock);
}

} // namespace
