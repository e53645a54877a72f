/*
 * Checks a shared pool of numbered buffers: a request returns its slot's block zeroed, growing it
 * first when it is too small. The pool is a singleton, so the fixture resets it before and after
 * each test, and the sizes expected here hold only from that fresh state.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "base/strings/OrvScratchBufferPool.h"
#include "tests/support/OrvStringsTestState.h"

namespace
{
bool AllZero(const char* block, size_t size)
{
    for (size_t i = 0; i < size; ++i)
        if (block[i] != 0)
            return false;
    return true;
}
} // namespace

class ScratchBufferPoolTest : public ::testing::Test
{
protected:
    void SetUp() override { OrvStringsTestState::ResetScratchBufferPool(); }
    void TearDown() override { OrvStringsTestState::ResetScratchBufferPool(); }
};

TEST_F(ScratchBufferPoolTest, SlotsGrowOnlyAndComeBackZeroed)
{
    OrvScratchBufferPool& pool = OrvScratchBufferPool::GetInstance();
    EXPECT_EQ(pool.GetSlotSize(1), 4096u);
    EXPECT_EQ(pool.GetSlotSize(2), 2048u);
    EXPECT_EQ(pool.GetSlotSize(3), 2048u);

    char* small = pool.GetBuffer(3, 10);
    EXPECT_EQ(pool.GetSlotSize(3), 2048u);
    // Ten bytes were asked for, but the whole slot of 2048 is cleared.
    EXPECT_TRUE(AllZero(small, 2048));
    std::memset(small, 'x', 2048);

    char* large = pool.GetBuffer(3, 5000);
    // Growth goes to exactly the requested size, with no rounding up.
    EXPECT_EQ(pool.GetSlotSize(3), 5000u);
    std::memset(large, 'y', 5000);
    char* again = pool.GetBuffer(3, 100);
    // 100 fits into 5000, so the block is reused and the slot does not shrink; the 'y' bytes must
    // be gone over its full length.
    EXPECT_EQ(again, large);
    EXPECT_TRUE(AllZero(again, 5000));
}

TEST_F(ScratchBufferPoolTest, TypedGettersSizeBySizeofAndSlotsAreIndependent)
{
    OrvScratchBufferPool& pool = OrvScratchBufferPool::GetInstance();
    wchar_t* wide = pool.GetWideBuffer(10);
    EXPECT_EQ(pool.GetSlotSize(4), 10 * sizeof(wchar_t));
    pool.GetUTF32Buffer(10);
    // Ten units of 4 bytes; the UTF-16 slot below needs 10 * 2 = 20.
    EXPECT_EQ(pool.GetSlotSize(202), 40u);
    pool.GetUTF16Buffer(10);
    EXPECT_EQ(pool.GetSlotSize(201), 20u);

    wide[0] = L'w';
    char* narrow = pool.GetNarrowBuffer(16);
    narrow[0] = 'n';
    EXPECT_EQ(wide[0], L'w');
    // Asking for slot 4 again clears the wide buffer, so wide[0] has to be checked before this
    // line.
    EXPECT_EQ(pool.GetBuffer(4, 4)[0], 0);
    EXPECT_EQ(narrow[0], 'n');
}
