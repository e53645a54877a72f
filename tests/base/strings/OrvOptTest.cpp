#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <iterator>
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

// The enum of an enumeration option lists its values as the row does: the
// same texts in the same order, so that an index names the value the option
// list holds. Options of the other kinds have no values.
TEST(OrvOptTest, EnumTextsAreTheValuesOfTheRow)
{
    size_t enumerations = 0;
    for (size_t i = 0; i < OrvOptionTable::ECount; ++i)
    {
        const OrvOptionRecordE& record = OrvOptionTable::E[i];
        size_t id = 0;
        while (id < kOrvOptCount && std::strcmp(kOrvOptNames[id], record.head.name) != 0)
            ++id;
        ASSERT_LT(id, kOrvOptCount) << record.head.name;
        const OrvOptEnumValues& values = kOrvOptEnumValues[id];
        size_t count = 0;
        while (count < std::size(record.validValues) && record.validValues[count][0] != '\0')
            ++count;
        ASSERT_EQ(values.count, count) << record.head.name;
        for (size_t v = 0; v < count; ++v)
            EXPECT_STREQ(values.texts[v], record.validValues[v]) << record.head.name;
        ++enumerations;
    }
    size_t withValues = 0;
    for (const OrvOptEnumValues& values : kOrvOptEnumValues)
        withValues += values.count != 0 ? 1 : 0;
    EXPECT_EQ(withValues, enumerations);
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
    EXPECT_EQ(OrvOpt::OutFormat(), OrvOptEnum::OutFormat::CATIA);
    EXPECT_EQ(OrvOpt::NewFileNameConfig(), "<ID>");
    EXPECT_TRUE(OrvOpt::AllowDuplLinks());
    EXPECT_FALSE(OrvOpt::AllowDuplFiles());
    EXPECT_EQ(OrvOpt::StopAt(), 0);
    EXPECT_DOUBLE_EQ(OrvOpt::Transparency(), 1.0);
    EXPECT_EQ(OrvOpt::Text(OrvOptId::AllowDuplLinks), "1");
    EXPECT_EQ(OrvOpt::DefaultText(OrvOptId::OutFormat), "CATIA");
    EXPECT_FALSE(OrvOpt::IsSet(OrvOptId::OutFormat));
    EXPECT_FALSE(OrvOpt::Set(OrvOptId::OutFormat, "NX"));
    EXPECT_EQ(OrvOpt::OutFormat(), OrvOptEnum::OutFormat::CATIA);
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
    EXPECT_EQ(OrvOpt::OutFormat(), OrvOptEnum::OutFormat::NX);
    EXPECT_TRUE(OrvOpt::IsSet(OrvOptId::OutFormat));
    EXPECT_EQ(OrvOpt::Int(OrvOptId::QuorelSubProcLevel, -1), -1);
    EXPECT_TRUE(OrvOpt::Set(OrvOptId::OutFormat, "QLN"));
    EXPECT_EQ(OrvOpt::OutFormat(), OrvOptEnum::OutFormat::QLN);
}

template <typename Enum> uint8_t IndexOf(Enum value)
{
    return static_cast<uint8_t>(value);
}

// An enumeration option reads as the value its text spells exactly, as a
// comparison of texts would: values that differ only in case stay apart,
// names made of texts that no name can hold still find their text, and any
// other spelling (only an option entry of a test can give one) equals no
// value.
TEST_F(OrvOptReadTest, EnumIsTheValueTheTextSpellsExactly)
{
    using Drawings = OrvOptEnum::QuorelSendDrawings;
    struct Case
    {
        OrvOptId id;
        const char* text;
        uint8_t index;
    } cases[] = {
        {OrvOptId::QuorelSendDrawings, "Yes", IndexOf(Drawings::Yes)},
        {OrvOptId::QuorelSendDrawings, "yes", IndexOf(Drawings::yes)},
        {OrvOptId::QuorelSendDrawings, "no", IndexOf(Drawings::no)},
        {OrvOptId::QuorelSendDrawings, "YES", IndexOf(Drawings::Unlisted)},
        {OrvOptId::OutFormat, "STEP-AP214", IndexOf(OrvOptEnum::OutFormat::STEP_AP214)},
        {OrvOptId::OutFormat, "step-ap214", IndexOf(OrvOptEnum::OutFormat::Unlisted)},
        {OrvOptId::SubordinateOutFormat, "Not specified", IndexOf(OrvOptEnum::SubordinateOutFormat::Not_specified)},
        {OrvOptId::SubordinateOutFormat, "Not_specified", IndexOf(OrvOptEnum::SubordinateOutFormat::Unlisted)},
        {OrvOptId::QuorelJTRenameWorkaround, "[JT-CLONE-WORKAROUND-2]",
         IndexOf(OrvOptEnum::QuorelJTRenameWorkaround::JT_CLONE_WORKAROUND_2)},
        {OrvOptId::QuorelKinScanMode, "Unzipped_And_ZippedExact",
         IndexOf(OrvOptEnum::QuorelKinScanMode::Unzipped_And_ZippedExact)},
        {OrvOptId::QuorelJTInstantiation, "JtAsWrapperOnly",
         IndexOf(OrvOptEnum::QuorelJTInstantiation::JtAsWrapperOnly)},
        {OrvOptId::QuorelJTInstantiation, "JtAsWrapper ", IndexOf(OrvOptEnum::QuorelJTInstantiation::Unlisted)},
        {OrvOptId::QuorelJTInstantiation, "", IndexOf(OrvOptEnum::QuorelJTInstantiation::Unlisted)},
    };
    HookOptions options;
    for (const Case& c : cases)
    {
        options.Set(OrvOpt::Name(c.id), c.text);
        EXPECT_EQ(OrvOpt::EnumIndex(c.id), c.index) << OrvOpt::Name(c.id) << " = >" << c.text << "<";
    }
    options.Set("QuorelSendDrawings", "no");
    EXPECT_EQ(OrvOpt::QuorelSendDrawings(), Drawings::no);
    EXPECT_NE(OrvOpt::QuorelSendDrawings(), Drawings::No);
    EXPECT_EQ(OrvOpt::Text(OrvOptId::QuorelSendDrawings), "no");
}

} // namespace
