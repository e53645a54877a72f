/*
 * Checks a pool of fixed-size blocks: each block is aligned to 8 bytes, blocks do not overlap, and
 * freed ones are reused last in, first out.
 */
#include "nxwrapper/ORVNXBlockPool.h"

#include <cstdint>
#include <cstring>
#include <set>
#include <vector>

#include <gtest/gtest.h>

TEST(ORVNXBlockPoolTest, BlocksAreDistinctAlignedAndReused)
{
    for (const std::size_t size : {1u, 12u, 32u, 136u, 70000u})
    {
        ORVNXBlockPool pool(size);
        // Sizes are rounded up to a multiple of 8; a request for 12 needs at least 16.
        EXPECT_GE(pool.BlockSize(), size);
        EXPECT_EQ(pool.BlockSize() % 8, 0u);
        // Enough blocks for several chunks; each one is written whole.
        std::vector<char*> blocks;
        std::set<char*> distinct;
        for (int i = 0; i < (size > 1000 ? 4 : 2000); ++i)
        {
            auto* block = static_cast<char*>(pool.Allocate());
            ASSERT_EQ(reinterpret_cast<std::uintptr_t>(block) % 8, 0u);
            std::memset(block, i & 0xFF, pool.BlockSize());
            blocks.push_back(block);
            EXPECT_TRUE(distinct.insert(block).second) << size;
        }
        // Had a later block overlapped this one's end, its memset would have changed the byte.
        for (std::size_t i = 0; i < blocks.size(); ++i)
            EXPECT_EQ(static_cast<unsigned>(static_cast<unsigned char>(blocks[i][pool.BlockSize() - 1])),
                      static_cast<unsigned>(i & 0xFF));
        // Given back, the blocks are handed out again before new ones.
        pool.Free(blocks[3]);
        // Block 1 is freed last, so it returns first; the null must not enter the list.
        pool.Free(blocks[1]);
        pool.Free(nullptr);
        EXPECT_EQ(pool.Allocate(), blocks[1]);
        EXPECT_EQ(pool.Allocate(), blocks[3]);
    }
}
