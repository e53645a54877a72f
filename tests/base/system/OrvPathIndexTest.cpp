#include "base/system/OrvPathIndex.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
// Texts that differ only past a word of eight bytes, in their length or in
// a trailing delimiter get numbers of their own, in the order first added.
TEST(OrvPathIndexTest, NumbersTextsInTheOrderFirstAdded)
{
    const std::vector<std::string> texts = {
        "",         "a",         "/road/L1_1.prt", "/road/L1_1.prt/", "/road/L1_1.pr",
        "12345678", "123456789", "1234567",        "12345678\x01",    "/road/L1_2.prt"};
    OrvPathIndex index;
    for (const std::string& text : texts)
        EXPECT_EQ(index.Find(text), OrvPathIndex::kNone) << text;
    for (size_t i = 0; i < texts.size(); ++i)
        EXPECT_EQ(index.Add(texts[i]), i) << texts[i];
    for (size_t i = 0; i < texts.size(); ++i)
    {
        EXPECT_EQ(index.Add(texts[i]), i) << texts[i];
        EXPECT_EQ(index.Find(texts[i]), i) << texts[i];
        EXPECT_EQ(index.TextOf(static_cast<uint32_t>(i)), texts[i]);
    }
    EXPECT_EQ(index.Size(), texts.size());
    EXPECT_EQ(index.Find("/road/L1_3.prt"), OrvPathIndex::kNone);
}

// The table grows many times over and is cleared while large and while
// small, and grows again over the slots an earlier clear left: every text
// keeps its number until the clear, and none is found after it.
TEST(OrvPathIndexTest, GrowsAndClearsWithoutLosingOrKeepingTexts)
{
    auto path = [](int i)
    { return "/work/road/settled1/L" + std::to_string(i) + "_" + std::to_string(i % 7) + ".prt"; };
    OrvPathIndex index;
    const int counts[] = {5000, 20, 30, 5000, 20};
    for (int round = 0; round < 5; ++round)
    {
        const int count = counts[round];
        for (int i = 0; i < count; ++i)
            ASSERT_EQ(index.Add(path(i + round)), static_cast<uint32_t>(i));
        for (int i = 0; i < count; ++i)
            ASSERT_EQ(index.Find(path(i + round)), static_cast<uint32_t>(i));
        for (int i = count - 1; i >= 0; i -= 3) // against the order first added
            ASSERT_EQ(index.Find(path(i + round)), static_cast<uint32_t>(i));
        EXPECT_EQ(index.Find(path(count + round)), OrvPathIndex::kNone);
        index.Clear();
        EXPECT_EQ(index.Size(), 0u);
        EXPECT_EQ(index.Find(path(round)), OrvPathIndex::kNone);
    }
}
} // namespace
