/*
 * Checks the table that gives an id text a number: Intern returns the number and adds the id if it
 * is new, Find looks it up without adding, and Key turns the number back into the upper-case text.
 * Letter case makes no difference to the number. The tests share one static table and do not clear
 * it, so the expected misses rest on ids that no test here interns.
 */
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
    // The step of 997 samples 21 ids, from 0 to 19940, once all 20000 are in.
    for (int i = 0; i < 20000; i += 997)
    {
        const std::string id = "IDGROW" + std::to_string(i);
        EXPECT_EQ(OrvQLNIdTable::Find(id), numbers[static_cast<size_t>(i)]);
        EXPECT_EQ(OrvQLNIdTable::Key(numbers[static_cast<size_t>(i)]), id);
    }
}

// Dense numbers go to an array by value, others to the hash; an id keeps its
// number wherever it went first, also once the array has grown past it.
TEST(OrvQLNIdTableTest, NumericIdsFindTheirNumberWhereverTheyWent)
{
    const uint32_t far = OrvQLNIdTable::Intern("ID900000000");
    const uint32_t zero = OrvQLNIdTable::Intern("ID0");
    const uint32_t padded = OrvQLNIdTable::Intern("ID0042");
    const uint32_t sparse = OrvQLNIdTable::Intern("ID5000000");
    std::vector<uint32_t> dense;
    for (int i = 1; i <= 3000; ++i)
        dense.push_back(OrvQLNIdTable::Intern("id" + std::to_string(i * 1000)));
    EXPECT_EQ(OrvQLNIdTable::Intern("ID5000000"), sparse);
    EXPECT_EQ(OrvQLNIdTable::Find("id5000000"), sparse);
    EXPECT_EQ(OrvQLNIdTable::Find("ID900000000"), far);
    EXPECT_EQ(OrvQLNIdTable::Find("ID0"), zero);
    EXPECT_EQ(OrvQLNIdTable::Find("ID0042"), padded);
    // Leading zeros belong to the text: if ID0042 were stored as the value 42, Key could not give
    // the zeros back.
    EXPECT_NE(OrvQLNIdTable::Find("ID42"), padded);
    // dense[1999] comes from i = 2000, thus id2000000; its neighbour ID2000001 lies in a gap
    // between multiples of 1000 and must read as absent.
    EXPECT_EQ(OrvQLNIdTable::Find("ID2000000"), dense[1999]);
    EXPECT_EQ(OrvQLNIdTable::Key(dense[1999]), "ID2000000");
    EXPECT_EQ(OrvQLNIdTable::Find("ID2000001"), OrvQLNIdTable::kNone);
    EXPECT_EQ(OrvQLNIdTable::Find("ID1234567890"), OrvQLNIdTable::kNone);
    // A dense run far past the ids held, and values scattered past it.
    std::vector<uint32_t> run;
    for (int i = 0; i < 10000; ++i)
        run.push_back(OrvQLNIdTable::Intern("ID" + std::to_string(7000000 + i)));
    std::vector<uint32_t> scattered;
    // These ids run from 7040000 to 9000000, so none of them falls into the run, which ends at
    // 7009999.
    for (int i = 1; i <= 50; ++i)
        scattered.push_back(OrvQLNIdTable::Intern("ID" + std::to_string(7000000 + i * 40000)));
    for (int i = 0; i < 10000; i += 999)
    {
        EXPECT_EQ(OrvQLNIdTable::Find("id" + std::to_string(7000000 + i)), run[static_cast<size_t>(i)]);
        EXPECT_EQ(OrvQLNIdTable::Key(run[static_cast<size_t>(i)]), "ID" + std::to_string(7000000 + i));
    }
    for (int i = 1; i <= 50; i += 7)
    {
        const std::string id = "ID" + std::to_string(7000000 + i * 40000);
        EXPECT_EQ(OrvQLNIdTable::Find(id), scattered[static_cast<size_t>(i - 1)]);
        EXPECT_EQ(OrvQLNIdTable::Key(scattered[static_cast<size_t>(i - 1)]), id);
    }
    // One past the last id of the run and below the first scattered one, so room kept for later
    // ids must not pass for a stored id.
    EXPECT_EQ(OrvQLNIdTable::Find("ID7010000"), OrvQLNIdTable::kNone);
}

} // namespace
