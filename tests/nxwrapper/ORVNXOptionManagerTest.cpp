/*
 * Runs the option store through its one shared instance: unset, overwritten and empty options,
 * names differing in case, null arguments, then the dump. The steps depend on each other, as the
 * dump at the end lists whatever was stored before it, so a new option also changes the expected
 * text.
 */
#include "nxwrapper/ORVNXOptionManager.h"

#include "ObjectModelTestSupport.h"

class ORVNXOptionManagerTest : public WrapperLogTest
{
};

TEST_F(ORVNXOptionManagerTest, StoreReadAndDump)
{
    ORVNXOptionManager& options = ORVNXOptionManager::GetInstance();
    EXPECT_EQ(options.Get("QuorelPrtUpdateLocking"), "");
    options.SetC("QuorelPrtUpdateLocking", "Never");
    options.SetC("QuorelPrtUpdateLocking", "Smart");
    options.SetC("quorelprtupdatelocking", "other");
    options.SetC("Empty", "");
    options.SetC(std::string(25, 'N').c_str(), "long");
    EXPECT_EQ(options.Get("QuorelPrtUpdateLocking"), "Smart");
    EXPECT_EQ(options.Get("quorelprtupdatelocking"), "other");
    EXPECT_EQ(options.Get("Empty"), "");
    EXPECT_EQ(Log(), "");

    options.SetC("QuorelPrtUpdateLocking", nullptr);
    options.SetC(nullptr, "x");
    EXPECT_EQ(options.Get("QuorelPrtUpdateLocking"), "Smart");
    EXPECT_TRUE(LogHas("@@ WARNING!: Internal error in ORVNXOptionManager::SetC, line "));
    EXPECT_TRUE(LogHas("< --- NULL option"));

    ClearLog();
    options.Set(std::string(24, 'M'), "v");
    options.Dump(0);
    // Names are padded to 25 columns: 24 M's get one blank, 25 N's none. Entries are sorted by
    // character code, so 'Q' comes before 'q', whatever the order of setting.
    EXPECT_EQ(Log(), "@@ INFO    : ORVNXOptionManager::Dump:\n"
                     "@@ INFO    : Empty                    = ><\n"
                     "@@ INFO    : " +
                         std::string(24, 'M') +
                         " = >v<\n"
                         "@@ INFO    : " +
                         std::string(25, 'N') +
                         "= >long<\n"
                         "@@ INFO    : QuorelPrtUpdateLocking   = >Smart<\n"
                         "@@ INFO    : quorelprtupdatelocking   = >other<\n");
}
