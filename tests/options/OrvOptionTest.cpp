/*
 * Exercises the option types one by one: which texts they accept, what they store and hand back,
 * and how locking, switching and switching back affect value, set flag and state. Most tests build
 * options by hand without a list. The last two build a full list and follow values into
 * ORVNXOptionManager, a shared instance that outlives the list and is therefore reset before and
 * after. Refusal takes two forms: bool, integer, real and colour options return false, while an
 * enumeration throws OrvError.
 */
#include <memory>

#include <gtest/gtest.h>

#include "OrvOptionTestSupport.h"
#include "base/strings/OrvError.h"
#include "options/OrvOpt.h"
#include "options/OrvOptError.h"
#include "options/OrvOptionB.h"
#include "options/OrvOptionC.h"
#include "options/OrvOptionE.h"
#include "options/OrvOptionI.h"
#include "options/OrvOptionMS.h"
#include "options/OrvOptionR.h"
#include "options/OrvOptionS.h"
#include "nxwrapper/ORVNXOptionManager.h"
#include "nxwrapper/ORVNXSysUtils.h"
#include "tests/support/ORVNXTestState.h"
#include "tests/support/OrvOptionsTestState.h"

namespace
{

// Starts out false and unset, with Yes and No as the texts for its two values.
OrvOptionB MakeBool()
{
    return OrvOptionB("B", "b", "bool", true, true, 0xFFFFFFFF, false, "Yes", "No", 1, 0);
}

std::unique_ptr<OrvOptionE> MakeEnum()
{
    auto option = std::make_unique<OrvOptionE>("QuorelPrtUpdateLocking", "qupal", "Update locking", true, true,
                                               0xFFFFFFFF, "Never", 9, 1);
    // Allowed values are added after construction, and their order here is the order in which
    // GetValidValuesText and the error message list them.
    for (const char* value : {"Never", "Smart", "Always"})
        option->AddValidValue(value);
    return option;
}

} // namespace

TEST(OrvOptionTest, BoolAcceptsWordsInAnyCaseAndStoresTableText)
{
    // An accepted word comes back as the option's own text, so YES reads as Yes. Even y_s counts
    // as true, while the digits 1 and 0, empty text and Yess are refused and leave value and set
    // flag untouched.
    struct Case
    {
        const char* text;
        bool accepted;
        bool value;
        const char* valueText;
    } cases[] = {
        {"YES", true, true, "Yes"},   {"no", true, false, "No"},  {"True", true, true, "Yes"},
        {"FALSE", true, false, "No"}, {"y_s", true, true, "Yes"}, {"1", false, false, "No"},
        {"0", false, false, "No"},    {"", false, false, "No"},   {"Yess", false, false, "No"},
    };
    for (const Case& c : cases)
    {
        // An accepted word changes value and set flag, so an option shared between cases would
        // carry them into the next one.
        OrvOptionB option = MakeBool();
        EXPECT_EQ(option.SetValue(std::string(c.text)), c.accepted) << c.text;
        EXPECT_EQ(option.GetBoolValue(), c.value) << c.text;
        EXPECT_EQ(option.GetValue(), c.valueText) << c.text;
        EXPECT_EQ(option.IsSet(), c.accepted) << c.text;
    }
}

TEST(OrvOptionTest, EnumMatchesAllowedSpellingAndAbortsOnUnknownValue)
{
    LogCapture log;
    std::unique_ptr<OrvOptionE> made = MakeEnum();
    OrvOptionE& option = *made;
    EXPECT_TRUE(option.SetValue(std::string("smart")));
    EXPECT_EQ(option.GetEnumValue(), "Smart");
    EXPECT_EQ(option.GetValue(), "Smart");
    EXPECT_EQ(option.GetValidValuesText(), ">Never< >Smart< >Always<");

    try
    {
        // Must throw: FAIL on the next line ends the test if control gets past this call.
        option.SetValue(std::string("Sometimes"));
        FAIL() << "no abort";
    }
    catch (const OrvError& error)
    {
        EXPECT_NE(error.GetMessage().find("Trying to set unknown parameter >Sometimes< for option "
                                          ">QuorelPrtUpdateLocking<\nvalid values are:  >Never< >Smart< >Always<"),
                  std::string::npos);
    }
    // The refused value must not disturb the one set before.
    EXPECT_EQ(option.GetEnumValue(), "Smart");

    OrvOptionE custMode("QuorelCustMode", "qupm", "Customer mode", true, true, 0xFFFFFFFF, "Velmora", 9, 237);
    custMode.AddValidValue("Velmora");
    try
    {
        custMode.SetValue(std::string("Other"));
        FAIL() << "no abort";
    }
    catch (const OrvError& error)
    {
        std::string message = error.GetMessage();
        EXPECT_NE(message.find("Trying to set unknown parameter >Other< for option >QuorelCustMode<"),
                  std::string::npos);
        // For this option the message still names the value and the option but leaves out the list
        // of allowed values.
        EXPECT_EQ(message.find("valid values"), std::string::npos);
    }
}

TEST(OrvOptionTest, EnumRefusesTwentyFirstAllowedValue)
{
    OrvOptionE option("E", "e", "enum", true, true, 0xFFFFFFFF, "v0", 1, 0);
    // v0 to v19 fill the twenty places. The loop stands outside the try block so that an error
    // raised too early fails the test instead of passing for the expected one.
    for (int i = 0; i < 20; ++i)
        option.AddValidValue("v" + std::to_string(i));
    try
    {
        option.AddValidValue("v20");
        FAIL() << "no error";
    }
    catch (const OrvOptError& error)
    {
        EXPECT_EQ(error.GetMessage(), "Error while trying to setup OrvOptionE \nReason: parameter list is full.");
    }
    EXPECT_EQ(option.GetValidValues().size(), 20u);
}

TEST(OrvOptionTest, IntegerAndRealParseWholeNumbersOnly)
{
    struct Case
    {
        const char* text;
        bool accepted;
        int value;
        const char* valueText;
    } ints[] = {
        {"12", true, 12, "12"}, {"-1", true, -1, "-1"}, {" 7", true, 7, " 7"},          {"12abc", false, 5, "5"},
        {"abc", false, 5, "5"}, {"", false, 5, "5"},    {"99999999999", false, 5, "5"},
    };
    // The whole text has to be a number that fits an int: 12abc and 99999999999 are refused and
    // the default 5 stays. A leading blank is allowed and kept in the text, so " 7" gives the
    // number 7 but the text " 7".
    for (const Case& c : ints)
    {
        OrvOptionI option("I", "i", "int", true, true, 0xFFFFFFFF, 5, 1, 0);
        EXPECT_EQ(option.SetValue(std::string(c.text)), c.accepted) << c.text;
        EXPECT_EQ(option.GetIntValue(), c.value) << c.text;
        EXPECT_EQ(option.GetValue(), c.valueText) << c.text;
    }

    OrvOptionR real("Transparency", "alp", "Transparency", true, false, 0x00080008, 1.0, 2, 19);
    EXPECT_EQ(real.GetValue(), "1.000000");
    // A decimal comma is accepted and stored as a point, so number and text agree on 0.75.
    EXPECT_TRUE(real.SetValue(std::string("0,75")));
    EXPECT_DOUBLE_EQ(real.GetRealValue(), 0.75);
    EXPECT_EQ(real.GetValue(), "0.75");
    EXPECT_FALSE(real.SetValue(std::string("x")));
    EXPECT_FALSE(real.SetValue(std::string("0.5x")));
    EXPECT_EQ(real.GetValue(), "0.75");
    // Empty text is accepted but only clears the text; the number keeps its last value, so the two
    // differ from here on.
    EXPECT_TRUE(real.SetValue(std::string("")));
    EXPECT_EQ(real.GetValue(), "");
    EXPECT_DOUBLE_EQ(real.GetRealValue(), 0.75);
    // Setting a number formats it with six decimals, whereas setting text keeps the digits as
    // given.
    real.SetValue(0.5);
    EXPECT_EQ(real.GetValue(), "0.500000");
}

TEST(OrvOptionTest, MultiStringSplitsAtSemicolons)
{
    OrvOptionMS option("JtPartParameters", "jtpp", "Parameters", true, false, 0xFFFF0080, "", 6, 0);
    // An empty default gives no values at all, but setting empty text later gives one empty value,
    // as the end of this test shows.
    EXPECT_EQ(option.GetValueCount(), 0);
    option.SetValue(std::string("a;;b"));
    EXPECT_EQ(option.GetValues(), (std::vector<std::string>{"a", "", "b"}));
    EXPECT_EQ(option.GetValue(), "a;;b");
    EXPECT_TRUE(option.HasValue("b"));
    EXPECT_FALSE(option.HasValue("B"));
    EXPECT_EQ(option.GetValueAt(2), "b");
    // Valid indexes are 0 to 2 here. One past the end and -1 both yield empty text, which a caller
    // cannot tell from a value that is really empty.
    EXPECT_EQ(option.GetValueAt(3), "");
    EXPECT_EQ(option.GetValueAt(-1), "");
    option.SetValue(std::string("x;"));
    EXPECT_EQ(option.GetValues(), (std::vector<std::string>{"x", ""}));
    option.SetValue(std::string(""));
    EXPECT_EQ(option.GetValueCount(), 1);
}

TEST(OrvOptionTest, ColourByNameOrComponents)
{
    OrvOptionC option("C", "c", "colour", true, true, 0xFFFFFFFF, "black", 1, 0);
    EXPECT_FALSE(option.IsSet());
    // Blanks around a colour name are dropped before it is matched and stored.
    EXPECT_TRUE(option.SetValue(std::string(" red ")));
    EXPECT_EQ(option.GetValue(), "red");
    float r, g, b;
    option.GetColor(r, g, b);
    EXPECT_EQ((std::vector<float>{r, g, b}), (std::vector<float>{1, 0, 0}));

    // Components are limited to the range 0 to 1, so 2 becomes 1.00 and -1 becomes 0.00 without
    // the text being refused.
    EXPECT_TRUE(option.SetValue(std::string("0.5,2,-1")));
    EXPECT_EQ(option.GetValue(), "Red: 0.50 Green: 1.00 Blue: 0.00");
    // Too few components are refused, yet the former colour is lost and white takes its place,
    // unlike a refused integer, which keeps its value.
    EXPECT_FALSE(option.SetValue(std::string("0.5")));
    EXPECT_EQ(option.GetValue(), "Red: 1.00 Green: 1.00 Blue: 1.00");
    EXPECT_FALSE(option.SetValue(std::string("0.5,,1")));
    EXPECT_TRUE(OrvOptionC::IsZeroText("0.0"));
    EXPECT_FALSE(OrvOptionC::IsZeroText(""));
}

TEST(OrvOptionTest, LockRefusesEverySetterButKeepsBaseValue)
{
    LogCapture log;
    OrvOptionS option("OutFile", "of", "Output File", true, false, 0xFFFFFFFF, "a", 1, 2);
    // From here on the setters still return true although the value stays a, so a caller cannot
    // detect the lock from the result; the log line tells.
    option.Lock();
    EXPECT_TRUE(option.SetValue(std::string("b")));
    EXPECT_TRUE(option.SwitchValue("c"));
    EXPECT_TRUE(option.SetBaseValue("d"));
    EXPECT_EQ(option.GetValue(), "a");
    // The base value is recorded in spite of the lock, while the current value and the set flag
    // stay as they were.
    EXPECT_EQ(option.GetBaseValue(), "d");
    EXPECT_FALSE(option.IsSet());
    EXPECT_NE(log.All().find("Cannot set locked option >OutFile< from >a< to >b<"), std::string::npos);

    OrvOptionI number("I", "i", "int", true, true, 0xFFFFFFFF, 5, 1, 0);
    number.Lock();
    // The setter taking an int logs a shorter line, without the old and new value.
    number.SetValue(6);
    EXPECT_EQ(number.GetIntValue(), 5);
    EXPECT_NE(log.All().find("Cannot set locked option >I<\n"), std::string::npos);
}

TEST(OrvOptionTest, SwitchAndSwitchBackFollowTheStateCodes)
{
    LogCapture log;
    OrvOptionS option("QuorelPruneSubTree", "qupst", "Prune asm at", true, true, 0xFFFFFFFF, "base", 9, 4);
    option.SwitchBack(); // without a switch: nothing
    EXPECT_EQ(option.GetState(), 1);
    EXPECT_FALSE(option.IsSet());

    // The widths in the log line checked below include the angle brackets: the name takes 18 + 2
    // characters and 15 blanks, making 35, and the old value 4 + 2 and 4 blanks, making 10.
    option.SwitchValue("temp");
    EXPECT_EQ(option.GetValue(), "temp");
    EXPECT_TRUE(option.IsSet());
    // Name padded to 35 characters, old value to 10.
    EXPECT_NE(log.All().find("Switching >QuorelPruneSubTree<" + std::string(15, ' ') + " from >base<" +
                             std::string(4, ' ') + " to >temp<"),
              std::string::npos);
    // Restores the value but not the set flag: the option goes to state 2, not back to state 1,
    // which it had before the switch.
    option.SwitchBack();
    EXPECT_EQ(option.GetValue(), "base");
    EXPECT_TRUE(option.IsSet());
    EXPECT_EQ(option.GetState(), 2);
    OrvOptionsTestState::ResetIsSet(option);
    EXPECT_FALSE(option.IsSet());
    EXPECT_EQ(option.GetState(), 1);

    // The earlier switch has already logged a Switching line, which would spoil the next check.
    log.Clear();
    option.SwitchValue("base"); // same text: no line, but switched and set
    EXPECT_EQ(log.All().find("Switching"), std::string::npos);
    EXPECT_TRUE(option.IsSet());

    // A value given on the command line is what a switch-back restores.
    OrvOptionS given("OutFile", "of", "Output File", true, false, 0xFFFFFFFF, "default", 1, 2);
    given.SetBaseValue("given");
    given.SwitchValue("switched");
    given.SwitchBack();
    EXPECT_EQ(given.GetValue(), "given");
}

TEST(OrvOptionTest, ValidValuesTextPerType)
{
    OrvOptionS s("S", "s", "d", true, true, 0, "", 1, 0);
    OrvOptionMS ms("M", "m", "d", true, true, 0, "", 1, 0);
    OrvOptionI i("I", "i", "d", true, true, 0, 0, 1, 0);
    OrvOptionR r("R", "r", "d", true, true, 0, 0, 1, 0);
    OrvOptionC c("C", "c", "d", true, true, 0, "red", 1, 0);
    OrvOptionB b = MakeBool();
    EXPECT_EQ(s.GetValidValuesText(), ">Any string<");
    EXPECT_EQ(ms.GetValidValuesText(), ">Any multi-string a;b;c, separated by semicolons<");
    EXPECT_EQ(i.GetValidValuesText(), ">Any integer<");
    EXPECT_EQ(r.GetValidValuesText(), ">Any C-interpretable real number in correct locale<");
    EXPECT_EQ(c.GetValidValuesText(), ">N/A<");
    EXPECT_EQ(b.GetValidValuesText(), ">Yes< >No<");
    // These codes are also the keys by which the table test counts options, so renumbering a type
    // breaks both.
    EXPECT_EQ(s.GetType(), 6);
    EXPECT_EQ(ms.GetType(), 4);
    EXPECT_EQ(c.GetType(), 7);
}

TEST(OrvOptionTest, ValuesReachTheWrapperLibrary)
{
    LogCapture log;
    // Clears copies that earlier tests may have left in the shared store.
    ORVNXTestState::ResetOptions();
    {
        OrvOptionListImpl list;
        ORVNXOptionManager& store = ORVNXOptionManager::GetInstance();
        // No option has been set yet, so the constructor of the list must have copied the defaults
        // into the store.
        EXPECT_EQ(store.Get("QuorelCaseSensitivityToleration"), "Warning"); // defaults at construction
        EXPECT_EQ(store.Get("QuorelSubProcMTRangeMax"), "100");
        // The word leaves out the Quorel prefix and uses lower case, yet the store receives the
        // full name and the allowed spelling.
        list.ProcessWord("-PrtUpdateLocking=smart", 0);
        EXPECT_EQ(store.Get("QuorelPrtUpdateLocking"), "Smart");
        // The store holds text only, so a number set through the typed setter arrives as "4".
        static_cast<OrvOptionI*>(list.GetOption("StopAt"))->SetValue(4);
        EXPECT_EQ(store.Get("StopAt"), "4");
        list.GetOption("QuorelDrawingClassification")->SwitchValue("AsGEO");
        EXPECT_EQ(store.Get("QuorelDrawingClassification"), "AsGEO");

        list.ProcessWord("-QuorelGenericTestSwitch=KeepEverything", 0);
        EXPECT_EQ(ORVNXSysUtils_GetGenericTestSwitch(), "KeepEverything");
        list.GetOption("QuorelGenericTestSwitch")->SwitchBack();
    }
    // The wrapper keeps this switch outside the list, so it has to be put back to the table's
    // default for later tests.
    ORVNXSysUtils_InitGenericTestSwitch(">void<");
    ORVNXTestState::ResetOptions();
}

// The wrapper reads its copy of the options by one accessor per option: the
// table's default before the program mirrored the option, its value after.
TEST(OrvOptionTest, TheWrapperReadsItsOptionsWithTheTableDefaults)
{
    LogCapture log;
    const struct
    {
        OrvOptId id;
        std::string (ORVNXOptionManager::*read)() const;
        // Must differ from the table default, or the check after the switch would pass even if the
        // new value never arrived.
        const char* other;
    } cases[] = {
        {OrvOptId::QuorelCaseSensitivityToleration, &ORVNXOptionManager::QuorelCaseSensitivityToleration, "Abort"},
        {OrvOptId::QuorelPrtUpdateLocking, &ORVNXOptionManager::QuorelPrtUpdateLocking, "Always"},
        {OrvOptId::QuorelDrawingClassification, &ORVNXOptionManager::QuorelDrawingClassification, "Standard"},
    };
    ORVNXTestState::ResetOptions();
    // The reference is used again after further resets, so ResetOptions has to empty this instance
    // rather than replace it.
    ORVNXOptionManager& store = ORVNXOptionManager::GetInstance();
    {
        OrvOptionListImpl list;
        for (const auto& c : cases)
        {
            const std::string name = OrvOpt::Name(c.id);
            const std::string byDefault = list.GetOption(name)->GetValue();
            // Building the list has already mirrored its values into the store. Emptying it again
            // makes the accessor fall back on its own default, which must equal the one just read
            // from the list.
            ORVNXTestState::ResetOptions();
            EXPECT_EQ((store.*c.read)(), byDefault) << name;
            list.GetOption(name)->SwitchValue(c.other);
            EXPECT_EQ((store.*c.read)(), c.other) << name;
        }
    }
    ORVNXTestState::ResetOptions();
}
