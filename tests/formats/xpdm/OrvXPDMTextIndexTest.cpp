#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "formats/xpdm/OrvXPDMTextIndex.h"

TEST(XPDMTextIndexTest, FindsEveryTextByItsNumberAcrossGrowth)
{
    OrvXPDMTextIndex index;
    EXPECT_EQ(index.Find("p1"), OrvXPDMTextIndex::kNone);
    // Far more texts than reserved, with the empty text, texts that differ
    // in one byte only, and texts that are prefixes of others.
    index.Reserve(4);
    std::vector<std::string> texts = {"", "p", "p1", "p1___wheel.CATPart", "P1", std::string(1, '\0')};
    for (int i = 0; i < 5000; ++i)
        texts.push_back("p" + std::to_string(i) + "___part_" + std::to_string(i % 7) + ".CATPart");
    for (size_t i = 0; i < texts.size(); ++i)
    {
        bool added = false;
        EXPECT_EQ(index.Insert(texts[i], static_cast<uint32_t>(i), added), i) << texts[i];
        EXPECT_TRUE(added) << texts[i];
    }
    EXPECT_EQ(index.Size(), texts.size());
    for (size_t i = 0; i < texts.size(); ++i)
        EXPECT_EQ(index.Find(texts[i]), i) << texts[i];
    // A text already there keeps its number, which can be changed in place.
    bool added = true;
    uint32_t& value = index.Insert("p1", 99, added);
    EXPECT_FALSE(added);
    EXPECT_EQ(value, 2u);
    value = 7;
    EXPECT_EQ(index.Find("p1"), 7u);
    EXPECT_EQ(index.Find("p1___"), OrvXPDMTextIndex::kNone);
    EXPECT_EQ(index.Find("p5000___part_2.CATPart"), OrvXPDMTextIndex::kNone);
    EXPECT_EQ(index.Size(), texts.size());
}
