#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "base/strings/OrvHooks.h"
#include "base/strings/OrvOpt.h"
#include "base/strings/OrvOptionTable.h"
#include "tests/common/HookOptions.h"
#include "tests/support/OrvStringsTestState.h"

namespace
{

// The generated ids follow the option table row for row: the id of each
// record names that record and has its table's kind.
TEST(OrvOptTest, IdsMatchTheRowsOfTheOptionTable)
{
    size_t records = 0;
    const auto check = [&records](const OrvOptionRecordHead& head, OrvOptKind kind)
    {
        ++records;
        size_t found = kOrvOptCount;
        for (size_t i = 0; i < kOrvOptCount; ++i)
            if (std::strcmp(kOrvOptNames[i], head.name) == 0)
                found = i;
        ASSERT_LT(found, kOrvOptCount) << head.name;
        EXPECT_EQ(kOrvOptKinds[found], kind) << head.name;
    };
    for (size_t i = 0; i < OrvOptionTable::SCount; ++i)
        check(OrvOptionTable::S[i].head, OrvOptKind::S);
    for (size_t i = 0; i < OrvOptionTable::MSCount; ++i)
        check(OrvOptionTable::MS[i].head, OrvOptKind::MS);
    for (size_t i = 0; i < OrvOptionTable::ICount; ++i)
        check(OrvOptionTable::I[i].head, OrvOptKind::I);
    for (size_t i = 0; i < OrvOptionTable::RCount; ++i)
        check(OrvOptionTable::R[i].head, OrvOptKind::R);
    for (size_t i = 0; i < OrvOptionTable::ECount; ++i)
        check(OrvOptionTable::E[i].head, OrvOptKind::E);
    for (size_t i = 0; i < OrvOptionTable::BCount; ++i)
        check(OrvOptionTable::B[i].head, OrvOptKind::B);
    EXPECT_EQ(records, kOrvOptCount);
    EXPECT_STREQ(OrvOpt::Name(OrvOptId::QuorelUseQlnFolder), "QuorelUseQlnFolder");
}

class OrvOptReadTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        mSaved = OrvHooks::Installed();
        OrvStringsTestState::ResetHooks();
    }
    void TearDown() override
    {
        OrvHooks::Installed() = mSaved;
        OrvHooks::ResetTestSwitchCache();
    }

    OrvHooks::Table mSaved;
};

// Without an option list each accessor gives the table default in its type.
TEST_F(OrvOptReadTest, UnsetOptionsHaveTheirTableDefaultInTheirType)
{
    EXPECT_EQ(OrvOpt::OutFormat(), "CATIA");
    EXPECT_EQ(OrvOpt::NewFileNameConfig(), "<ID>");
    EXPECT_TRUE(OrvOpt::AllowDuplLinks());
    EXPECT_FALSE(OrvOpt::AllowDuplFiles());
    EXPECT_EQ(OrvOpt::StopAt(), 0);
    EXPECT_DOUBLE_EQ(OrvOpt::Transparency(), 1.0);
    EXPECT_EQ(OrvOpt::Text(OrvOptId::AllowDuplLinks), "1");
    EXPECT_EQ(OrvOpt::DefaultText(OrvOptId::OutFormat), "CATIA");
    EXPECT_FALSE(OrvOpt::IsSet(OrvOptId::OutFormat));
    EXPECT_FALSE(OrvOpt::Set(OrvOptId::OutFormat, "NX"));
    EXPECT_EQ(OrvOpt::OutFormat(), "CATIA");
}

// Values of the option entries are converted to the option's type; a text
// that is no number falls back instead of reading as a part of a number.
TEST_F(OrvOptReadTest, SetValuesAreReadInTheOptionsType)
{
    HookOptions options;
    struct Case
    {
        const char* name;
        const char* value;
    };
    for (const Case& c : {Case{"StopAt", "42"}, Case{"AllowDuplLinks", "0"}, Case{"Transparency", "0,25"},
                          Case{"OutFormat", "NX"}, Case{"QuorelSubProcLevel", "3x"}})
        options.Set(c.name, c.value);
    EXPECT_EQ(OrvOpt::StopAt(), 42);
    EXPECT_FALSE(OrvOpt::AllowDuplLinks());
    EXPECT_DOUBLE_EQ(OrvOpt::Transparency(), 0.25);
    EXPECT_EQ(OrvOpt::OutFormat(), "NX");
    EXPECT_TRUE(OrvOpt::IsSet(OrvOptId::OutFormat));
    EXPECT_EQ(OrvOpt::Int(OrvOptId::QuorelSubProcLevel, -1), -1);
    EXPECT_TRUE(OrvOpt::Set(OrvOptId::OutFormat, "QLN"));
    EXPECT_EQ(OrvOpt::OutFormat(), "QLN");
}

} // namespace
