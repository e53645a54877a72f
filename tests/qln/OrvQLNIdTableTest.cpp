#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "qln/OrvQLNIdTable.h"

namespace
{

TEST(OrvQLNIdTableTest, OneNumberPerIdInOneCase)
{
    const uint32_t number = OrvQLNIdTable::Intern("IDtableCase7");
    EXPECT_EQ(OrvQLNIdTable::Intern("idTABLEcase7"), number);
    EXPECT_EQ(OrvQLNIdTable::Find("IdTableCase7"), number);
    EXPECT_EQ(OrvQLNIdTable::Key(number), "IDTABLECASE7");
    EXPECT_NE(OrvQLNIdTable::Intern("IDtableCase70"), number);
    EXPECT_EQ(OrvQLNIdTable::Find("IDtableNeverSeen"), OrvQLNIdTable::kNone);
    EXPECT_EQ(OrvQLNIdTable::Find(""), OrvQLNIdTable::kNone);
}

// Numbers and texts survive the table growing many times over.
TEST(OrvQLNIdTableTest, NumbersStayWhileTheTableGrows)
{
    std::vector<uint32_t> numbers;
    for (int i = 0; i < 20000; ++i)
        numbers.push_back(OrvQLNIdTable::Intern("IDgrow" + std::to_string(i)));
    for (int i = 0; i < 20000; i += 997)
    {
        const std::string id = "IDGROW" + std::to_string(i);
        EXPECT_EQ(OrvQLNIdTable::Find(id), numbers[static_cast<size_t>(i)]);
        EXPECT_EQ(OrvQLNIdTable::Key(numbers[static_cast<size_t>(i)]), id);
    }
}

} // namespace
