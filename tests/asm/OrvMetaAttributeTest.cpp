/*
 * Checks how a meta attribute judges, converts and names its value. An attribute is built from
 * name, value, encoding, value type and meta type, and the tests then read it back through its
 * getters, its validation and its dump. Encoding 1 goes with ISO 8859 bytes and 2 with UTF-8 in
 * these tests. Many checks read the captured log, because a doubtful value type is reported there
 * while the call still returns a result.
 */
#include <string>

#include <gtest/gtest.h>

#include "asm/OrvMetaAttribute.h"
#include "tests/asm/AsmTestSupport.h"
#include "tests/common/LogCapture.h"

// Uses its own LogCapture, as it does not run on the AsmTest fixture. The argument 2 of Dump is
// the indentation, hence the two spaces before each label.
TEST(OrvMetaAttributeTest, DumpWritesEveryLineWithItsFixedLabel)
{
    LogCapture log;
    OrvMetaAttribute attribute("PARTNUMBER", "4711", 2, ORV_VALUE_TYPE_STRING, ORV_META_TYPE_PRODUCT_USER_PROPERTY);
    attribute.Dump(2);
    const std::string out = log.All();
    for (const char* line : {"  Name        = >PARTNUMBER<", "  StringValue = >4711<", "  StringEnc   = >[UTF-8]<",
                             "  Type        = >STRING<", "  Type (spec) = ><"})
        EXPECT_NE(out.find(line), std::string::npos) << line << "\n" << out;
}

namespace
{

using OrvMetaAttributeValueTest = AsmTest;

TEST_F(OrvMetaAttributeValueTest, ValidateAcceptsWhatFitsTheTypeAndRefusesTheRest)
{
    struct Case
    {
        int type;
        const char* value;
        int encoding;
        int valid;
    };
    // Reals take a comma or a point and a leading plus, while integers refuse the plus: "+7"
    // passes as a real and "+12" fails as an integer. "-2.5E+3" passes but "1e5" does not.
    // Encoding 0 is refused for the text and time types whatever the value, and an empty string
    // with a known encoding is valid.
    const Case cases[] = {
        {ORV_VALUE_TYPE_INT, "-12", 1, 1},         {ORV_VALUE_TYPE_INT, "+12", 1, 0},
        {ORV_VALUE_TYPE_INT, "1.0", 1, 0},         {ORV_VALUE_TYPE_BOOLEAN, "yes", 1, 1},
        {ORV_VALUE_TYPE_BOOLEAN, "False", 1, 1},   {ORV_VALUE_TYPE_BOOLEAN, "maybe", 1, 0},
        {ORV_VALUE_TYPE_REAL, "1,5", 1, 1},        {ORV_VALUE_TYPE_REAL, "-2.5E+3", 1, 1},
        {ORV_VALUE_TYPE_REAL, "+7", 1, 1},         {ORV_VALUE_TYPE_REAL, "1.2.3", 1, 0},
        {ORV_VALUE_TYPE_REAL, "1e5", 1, 0},        {ORV_VALUE_TYPE_REAL, "1e+5e-3", 1, 0},
        {ORV_VALUE_TYPE_DATE, "2020-01-01", 1, 0}, {9, "x", 1, 0},
        {ORV_VALUE_TYPE_STRING, "x", 0, 0},        {ORV_VALUE_TYPE_STRING_SPECIAL, "x", 0, 0},
        {ORV_VALUE_TYPE_TIME, "x", 0, 0},          {ORV_VALUE_TYPE_STRING, "", 2, 1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.value) + " as " + OrvMetaAttribute::ValueTypeAsString(c.type));
        // Cleared before the constructor runs, so a warning from construction would also fail a
        // valid row.
        ClearLogs();
        OrvMetaAttribute attribute("A", c.value, c.encoding, c.type, ORV_META_TYPE_UNDEFINED);
        EXPECT_EQ(attribute.Validate(), c.valid);
        // A refusal is a severe warning followed by the dump.
        EXPECT_EQ(Log().find("@@ WARNING!: ") != std::string::npos, c.valid == 0);
        // Both sides are truth values: the dump must be there for a refused row and must be absent
        // for a valid one.
        EXPECT_EQ(Log().find("  Name        = >A<") != std::string::npos, c.valid == 0);
    }
}

TEST_F(OrvMetaAttributeValueTest, AnUndefinedTypeBecomesStringWithAWarningQuotingNameAndValue)
{
    OrvMetaAttribute attribute("Mass", "3,5", 1, ORV_VALUE_TYPE_UNDEFINED, ORV_META_TYPE_UNDEFINED);
    // The constructor already replaces the type, so no later call sees the undefined one.
    EXPECT_EQ(attribute.GetValueType(), ORV_VALUE_TYPE_STRING);
    EXPECT_NE(Log().find("Attribute >Mass< = >3,5< has an undefined value type, assume 'string type'"),
              std::string::npos);
    EXPECT_EQ(OrvMetaAttribute::AttrTypeNameAsType("double"), ORV_VALUE_TYPE_REAL);
    EXPECT_EQ(OrvMetaAttribute::AttrTypeNameAsType("<unknown>"), ORV_VALUE_TYPE_UNDEFINED);
    // An unsupported name such as "ref" falls back to string with a message, whereas "<unknown>"
    // stays undefined.
    EXPECT_EQ(OrvMetaAttribute::AttrTypeNameAsType("ref"), ORV_VALUE_TYPE_STRING);
    EXPECT_NE(Log().find("Unsupported attr type >ref<"), std::string::npos);
}

TEST_F(OrvMetaAttributeValueTest, RealValuesFollowTheExportLocaleAndEncodingsConvertOneWay)
{
    const OrvMetaAttribute real("Mass", "3,5", 1, ORV_VALUE_TYPE_REAL, ORV_META_TYPE_PRODUCT_PHYS_PROPERTY);
    const OrvMetaAttribute text("Label", "3,5", 1, ORV_VALUE_TYPE_STRING, ORV_META_TYPE_UNDEFINED);
    // The comma becomes a point only for the real; the string with the same characters is left
    // alone.
    EXPECT_EQ(real.GetStringValue(), "3.5");
    EXPECT_EQ(text.GetStringValue(), "3,5");
    EXPECT_DOUBLE_EQ(real.GetRealValue(), 3.5);
    SetOption("QuorelExportLocale", "PerEnv");
    // The same const object now answers differently, so the decimal mark is chosen on each read
    // and not stored at construction.
    EXPECT_EQ(real.GetStringValue(), "3,5");

    // The same letter in both encodings: one byte E4 in ISO 8859-1, two bytes C3 A4 in UTF-8.
    // Asking for the encoding a value already has must return its bytes unchanged.
    const OrvMetaAttribute latin("N", "\xE4", 1, ORV_VALUE_TYPE_STRING, ORV_META_TYPE_UNDEFINED);
    const OrvMetaAttribute utf8("N", "\xC3\xA4", 2, ORV_VALUE_TYPE_STRING, ORV_META_TYPE_UNDEFINED);
    EXPECT_EQ(latin.GetStringValueAsUTF8(), "\xC3\xA4");
    EXPECT_EQ(utf8.GetStringValueAsUTF8(), "\xC3\xA4");
    EXPECT_EQ(utf8.GetStringValueAsISO8859(), "\xE4");
    EXPECT_EQ(latin.GetStringValueAsISO8859(), "\xE4");
}

TEST_F(OrvMetaAttributeValueTest, NamesCarryKindPrefixDeletionRequestAndCategorySuffix)
{
    const std::string name = "Mass" + OrvMetaAttribute::CategoryAsNameSuffix("Physics");
    EXPECT_EQ(OrvMetaAttribute::GetCategoryFromName(name), "Physics");
    EXPECT_EQ(OrvMetaAttribute::StripCategoryFromName(name), "Mass");
    EXPECT_EQ(OrvMetaAttribute::CategoryAsNameSuffix("<No Category>"), "");
    const OrvMetaAttribute deletion("USERPROP_DELETE::Weight::USERCATEGORY::Phys", "", 2, ORV_VALUE_TYPE_STRING,
                                    ORV_META_TYPE_PRODUCT_USER_PROPERTY);
    // Both the deletion prefix and the category suffix are cut, which leaves "Weight". The
    // PHYSPROP prefix below is not cut by PlainName.
    EXPECT_EQ(deletion.GetPlainName(), "Weight");
    EXPECT_EQ(OrvMetaAttribute::PlainName("PHYSPROP::Weight"), "PHYSPROP::Weight");
    // Outside the customer modes that honour it the prefix is only a name.
    EXPECT_FALSE(deletion.IsDeletionRequest());
    EXPECT_FALSE(OrvMetaAttribute::IsDeletionRequest("userprop_delete::Weight"));
    OrvMetaAttribute plain("A", "v", 2, ORV_VALUE_TYPE_STRING, ORV_META_TYPE_UNDEFINED);
    plain.SetAttrTypeForStringSpecial("anyURI");
    // The special type is stored although the value type does not expect one; the log carries the
    // complaint.
    EXPECT_EQ(plain.GetAttrTypeForStringSpecial(), "anyURI");
    EXPECT_NE(Log().find("SetAttrTypeForStringSpecial - Setting valtype >anyURI< on OrvMetaAttribute with "
                         "unexpected ORV_VALUE_TYPE:"),
              std::string::npos);
}

} // namespace
