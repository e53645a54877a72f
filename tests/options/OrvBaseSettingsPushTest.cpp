#include "options/OrvBaseSettingsPush.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "OrvOptionTestSupport.h"
#include "base/strings/OrvBaseSettings.h"
#include "base/strings/OrvHooks.h"
#include "options/OrvOption.h"
#include "options/OrvOptionE.h"
#include "tests/common/BaseSettingsFromHooks.h"
#include "tests/support/OrvStringsTestState.h"

namespace
{

using BaseSettingsPushTest = OptionListFixture;

// A value the option does not read as now (the log capture holds some
// options apart from the list), in a form its type takes.
std::string OtherValue(const OrvOption& option)
{
    const std::string now = OrvHooks::OptionText(option.GetName());
    switch (option.GetType())
    {
    case OrvOption::TYPE_BOOL: return OrvHooks::IsTrueText(now) ? "No" : "Yes";
    case OrvOption::TYPE_ENUM:
        for (const std::string& value : static_cast<const OrvOptionE&>(option).GetValidValues())
            if (value != now)
                return value;
        return now;
    case OrvOption::TYPE_INT: return now == "7" ? "8" : "7";
    case OrvOption::TYPE_REAL: return now == "2.5" ? "3.5" : "2.5";
    default: return now + "x";
    }
}

// The base layer starts with the option table's defaults, before any list
// or option entry of the hooks is there.
TEST(BaseSettingsDefaults, AreTheOptionTableDefaults)
{
    OrvOptionList::Set(nullptr);
    OrvStringsTestState::ResetHooks();
    EXPECT_TRUE(OrvBaseSettingsPush::FromOptions() == OrvBaseSettings());
    EXPECT_TRUE(BaseSettingsFromHooks() == OrvBaseSettings());
    EXPECT_TRUE(OrvBaseSettings::Current() == OrvBaseSettings());
}

// Whichever option changes, and however (set, switched by a label, switched
// back), the base settings are what the options say right after, and the
// tests' own mapping agrees with the program's.
TEST_F(BaseSettingsPushTest, EveryOptionChangeReachesTheBaseSettings)
{
    std::vector<OrvOption*> options;
    for (OrvOption* option = mList.GetFirstOption(); option != nullptr; option = mList.GetNextOption())
        options.push_back(option);
    ASSERT_GT(options.size(), 100u);
    int changed = 0;
    for (OrvOption* option : options)
    {
        SCOPED_TRACE(option->GetName());
        const OrvBaseSettings before = OrvBaseSettings::Current();
        option->SwitchValue(OtherValue(*option));
        const OrvBaseSettings now = OrvBaseSettingsPush::FromOptions();
        EXPECT_TRUE(OrvBaseSettings::Current() == now);
        EXPECT_TRUE(BaseSettingsFromHooks() == now);
        changed += before == now ? 0 : 1;
        option->SwitchBack();
        EXPECT_TRUE(OrvBaseSettings::Current() == OrvBaseSettingsPush::FromOptions());
    }
    // Each option the settings hold moved them once.
    EXPECT_EQ(changed, 30);
}

TEST_F(BaseSettingsPushTest, ListInstalledAndRemoved)
{
    Run({"-QuorelVerbosity=Trace", "-QuorelZipTool=/usr/bin/zip", "-SubProcessTimeoutInSeconds=9"});
    EXPECT_EQ(OrvBaseSettings::Current().verbosity, "Trace");
    EXPECT_EQ(OrvBaseSettings::Current().zipTool.value_or("-"), "/usr/bin/zip");
    EXPECT_EQ(OrvBaseSettings::Current().subProcessTimeout.value_or(-1), 9);
    EXPECT_FALSE(OrvBaseSettings::Current().unzipTool.has_value());
    // Without the list, the values the log capture holds apart from it.
    OrvOptionList::Set(nullptr);
    EXPECT_TRUE(OrvBaseSettings::Current() == BaseSettingsFromHooks());
    EXPECT_EQ(OrvBaseSettings::Current().verbosity, "Trace");
    EXPECT_FALSE(OrvBaseSettings::Current().zipTool.has_value());
}

} // namespace
