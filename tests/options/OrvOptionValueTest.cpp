#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "OrvOptionTestSupport.h"
#include "base/strings/OrvError.h"
#include "base/strings/OrvHooks.h"
#include "options/OrvOpt.h"
#include "options/OrvOptionList.h"
#include "options/OrvOptionS.h"
#include "options/OrvOptionValue.h"

namespace
{

using OptionValueTest = OptionListFixture;

TEST_F(OptionValueTest, TextInTheSpellingOfEachType)
{
    Run({"-QuorelVerbosity=Trace", "-QuorelSubProcLevel=2", "-KeepBatchConversionTmpDir=Yes",
         "-QuorelZipTool=/usr/bin/zip"});
    struct Case
    {
        const char* name;
        const char* text;
    } cases[] = {
        {"QuorelVerbosity", "Trace"},       // enumeration: the chosen value
        {"QuorelSubProcLevel", "2"},        // whole number
        {"KeepBatchConversionTmpDir", "1"}, // switch
        {"QuorelZipTool", "/usr/bin/zip"},  // text
        {"ZipTool", "/usr/bin/zip"},        // the program's prefix left out
        {"QuorelNoSuchOption", ""},         // unknown
    };
    for (const Case& c : cases)
        EXPECT_EQ(OrvOptionValue::Text(c.name), c.text) << c.name;
    EXPECT_TRUE(OrvOptionValue::Bool("KeepBatchConversionTmpDir"));
    EXPECT_EQ(OrvOptionValue::Int("QuorelSubProcLevel", -1), 2);
    EXPECT_EQ(OrvOptionValue::Int("QuorelZipTool", -1), -1);
    EXPECT_TRUE(OrvOptionValue::IsSet("QuorelSubProcLevel"));
    EXPECT_FALSE(OrvOptionValue::IsSet("QuorelRespDomain"));
    EXPECT_EQ(OrvOptionValue::Find("QuorelNoSuchOption"), nullptr);
}

TEST_F(OptionValueTest, SetRefusesUnknownOptions)
{
    EXPECT_TRUE(OrvOptionValue::Set("QuorelVerbosity", "Info"));
    EXPECT_EQ(OrvOptionValue::Text("QuorelVerbosity"), "Info");
    EXPECT_FALSE(OrvOptionValue::Set("QuorelNoSuchOption", "1"));
}

TEST_F(OptionValueTest, WithoutAListEveryOptionHasItsTableDefault)
{
    OrvOptionList::Set(nullptr);
    EXPECT_EQ(OrvOptionValue::Text("QuorelVerbosity"), "Warning");
    EXPECT_EQ(OrvOptionValue::Text("QuorelRespDomain"), "j0Tallon");
    EXPECT_FALSE(OrvOptionValue::Bool("KeepBatchConversionTmpDir"));
    EXPECT_FALSE(OrvOptionValue::IsSet("QuorelVerbosity"));
    EXPECT_FALSE(OrvOptionValue::Set("QuorelVerbosity", "Info"));
}

TEST_F(OptionValueTest, HooksReadTheInstalledList)
{
    Run({"-QuorelSubProcLevel=3", "-QuorelGenericTestSwitch=KeepEverything"});
    OrvHooks::ResetTestSwitchCache();
    EXPECT_EQ(OrvHooks::OptionInt("QuorelSubProcLevel"), 3);
    EXPECT_TRUE(OrvHooks::OptionIsSet("QuorelSubProcLevel"));
    EXPECT_TRUE(OrvHooks::TestSwitchIsSetTo("KeepEverything"));
    EXPECT_TRUE(OrvHooks::SetOption("QuorelRespDomain", "j0Other"));
    EXPECT_EQ(Value("QuorelRespDomain"), "j0Other");
    OrvHooks::ReplaceOptionValues("j0Other", "j0Third");
    EXPECT_EQ(Value("QuorelRespDomain"), "j0Third");
}

// The line writer keeps the after-line option between lines; a value that
// a product label switches in must still apply from the next line on.
TEST_F(OptionValueTest, SwitchedAfterLineOptionAppliesAtOnce)
{
    OrvOption* option = mList.GetOption("QuorelProcessAfterLineDump");
    ASSERT_NE(option, nullptr);
    OrvQuorel::Print("before");
    option->SwitchValue("(ABORT::*)");
    EXPECT_THROW(OrvQuorel::Print("hooked"), OrvError);
    option->SwitchBack();
    EXPECT_NO_THROW(OrvQuorel::Print("after"));
}

// The list holds an enumeration option in the spelling of its row whatever
// case it was given in, taking the first value that matches: "no" becomes
// "No" although the row lists "no" too, so the enum is never the row's "no".
TEST_F(OptionValueTest, EnumIsTheValueTheListKeeps)
{
    Run({"-QuorelSendDrawings=no", "-SubordinateOutFormat=not_SPECIFIED", "-QuorelJTInstantiation=JTASJT"});
    EXPECT_EQ(OrvOpt::QuorelSendDrawings(), OrvOptEnum::QuorelSendDrawings::No);
    EXPECT_EQ(OrvOpt::Text(OrvOptId::QuorelSendDrawings), "No");
    EXPECT_EQ(OrvOpt::SubordinateOutFormat(), OrvOptEnum::SubordinateOutFormat::Not_specified);
    EXPECT_EQ(OrvOpt::QuorelJTInstantiation(), OrvOptEnum::QuorelJTInstantiation::JtAsJt);
    EXPECT_TRUE(OrvOptionValue::Set("QuorelSendDrawings", "yes"));
    EXPECT_EQ(OrvOpt::QuorelSendDrawings(), OrvOptEnum::QuorelSendDrawings::Yes);
}

// The typed reads keep a value between calls; every way the run changes an
// option, or the list that answers, must show at the next read.
TEST_F(OptionValueTest, TypedReadsFollowEveryChange)
{
    OrvOption* domain = mList.GetOption("QuorelRespDomain");
    OrvOption* keep = mList.GetOption("KeepBatchConversionTmpDir");
    OrvOption* jt = mList.GetOption("QuorelJTInstantiation");
    ASSERT_NE(domain, nullptr);
    ASSERT_NE(keep, nullptr);
    ASSERT_NE(jt, nullptr);
    OrvOptionValue::InstallHooks();
    using Jt = OrvOptEnum::QuorelJTInstantiation;
    struct Case
    {
        const char* what;
        std::function<void()> change;
        const char* domain;
        bool keep;
        Jt jt;
    } cases[] = {
        {"set",
         [&]
         {
             domain->SetBaseValue("j0Set");
             keep->SetBaseValue("Yes");
             jt->SetBaseValue("JtAsWrapperOnly");
         },
         "j0Set", true, Jt::JtAsWrapperOnly},
        {"switched",
         [&]
         {
             domain->SwitchValue("j0Switched");
             keep->SwitchValue("No");
             jt->SwitchValue("JtAsJt");
         },
         "j0Switched", false, Jt::JtAsJt},
        {"switched back",
         [&]
         {
             domain->SwitchBack();
             keep->SwitchBack();
             jt->SwitchBack();
         },
         "j0Set", true, Jt::JtAsWrapperOnly},
        {"set by hook", [] { OrvHooks::SetOption("QuorelRespDomain", "j0Hook"); }, "j0Hook", true, Jt::JtAsWrapperOnly},
        {"rewritten", [] { OrvHooks::ReplaceOptionValues("Hook", "Rewritten"); }, "j0Rewritten", true,
         Jt::JtAsWrapperOnly},
        {"list gone", [] { OrvOptionList::Set(nullptr); }, "j0Tallon", false, Jt::JtAsWrapper},
        {"list back", [&] { OrvOptionList::Set(&mList); }, "j0Rewritten", true, Jt::JtAsWrapperOnly},
        {"option replaced",
         [&]
         {
             mList.InsertOption("QuorelRespDomain",
                                new OrvOptionS("QuorelRespDomain", "qurd", "", true, true, 0xFFFFFFFF, "j0New", 9, 26));
         },
         "j0New", true, Jt::JtAsWrapperOnly},
    };
    for (const Case& c : cases)
    {
        // Read once before the change, so that a kept value exists.
        (void)OrvOpt::QuorelRespDomain();
        (void)OrvOpt::KeepBatchConversionTmpDir();
        (void)OrvOpt::QuorelJTInstantiation();
        c.change();
        EXPECT_EQ(OrvOpt::QuorelRespDomain(), c.domain) << c.what;
        EXPECT_EQ(OrvOpt::KeepBatchConversionTmpDir(), c.keep) << c.what;
        EXPECT_EQ(OrvOpt::QuorelJTInstantiation(), c.jt) << c.what;
        EXPECT_EQ(OrvOpt::Text(OrvOptId::KeepBatchConversionTmpDir), c.keep ? "1" : "0") << c.what;
    }
    // The list owns the new option now; the one it replaced is ours to drop.
    delete domain;
}

} // namespace
