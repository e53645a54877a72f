#include <string>

#include <gtest/gtest.h>

#include "asm/OrvMetaAttribute.h"
#include "tests/common/LogCapture.h"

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
