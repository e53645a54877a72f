/*
 * Reads, sets and switches options by name in the installed option list. The accessors start from
 * Find, which gives null when the list or the option is missing; Text then takes the default from
 * OrvHooks, and Bool and Int fall back on Text when the option is not of their own class.
 * SwitchFromLabel applies settings found in a label once the input policy agrees. InstallHooks
 * puts Text, IsSet and Set into the OrvHooks table, so code that knows only the hooks reaches the
 * same options.
 */
#include "options/OrvOptionValue.h"

#include <cstdlib>

#include "base/log/OrvQuorel.h"
#include "base/strings/OrvHooks.h"
#include "base/strings/OrvStringTools.h"
#include "options/OrvBaseSettingsPush.h"
#include "options/OrvOptionB.h"
#include "options/OrvOptionE.h"
#include "options/OrvOptionI.h"
#include "options/OrvOptionInputPolicy.h"
#include "options/OrvOptionList.h"
#include "options/OrvOptionS.h"

OrvOption* OrvOptionValue::Find(const std::string& name)
{
    OrvOptionListItf* list = OrvOptionList::Peek();
    if (list == nullptr)
        return nullptr;
    // The exact name wins: "WriteQlnFile" leads to "QuorelWriteQlnFile" only if no option has the
    // shorter name.
    if (OrvOption* option = list->FindOption(name))
        return option;
    // The program's own options may be named without their prefix.
    return list->FindOption("Quorel" + name);
}

std::string OrvOptionValue::Text(const std::string& name)
{
    const OrvOption* option = Find(name);
    if (option == nullptr)
        return OrvHooks::DefaultOptionText(name);
    // By the type each option class sets, not by trying casts: options are
    // read for every log line.
    switch (option->GetType())
    {
    // These static casts are valid only while each type value is set by the class cast to or one
    // derived from it; a new class that reuses a type must keep to that.
    case OrvOption::TYPE_ENUM: return static_cast<const OrvOptionE*>(option)->GetEnumValue();
    case OrvOption::TYPE_STRING:
    case OrvOption::TYPE_MULTISTRING: return static_cast<const OrvOptionS*>(option)->GetStringValue();
    case OrvOption::TYPE_INT: return std::to_string(static_cast<const OrvOptionI*>(option)->GetIntValue());
    case OrvOption::TYPE_BOOL: return static_cast<const OrvOptionB*>(option)->GetBoolValue() ? "1" : "0";
    default: return option->GetValue();
    }
}

bool OrvOptionValue::Bool(const std::string& name)
{
    // A null from Find stays null through the cast, so a missing option takes the text route and
    // gets its default there.
    if (const auto* b = dynamic_cast<const OrvOptionB*>(Find(name)))
        return b->GetBoolValue();
    return OrvHooks::IsTrueText(Text(name));
}

int OrvOptionValue::Int(const std::string& name, int fallback)
{
    if (const auto* i = dynamic_cast<const OrvOptionI*>(Find(name)))
        return i->GetIntValue();
    const std::string text = Text(name);
    char* end = nullptr;
    const long value = std::strtol(text.c_str(), &end, 10);
    // The whole text must be a number: "12" gives 12, while "12 mm" stops at the blank and gives
    // the fallback. Empty text needs its own test, because strtol stops at its terminator and
    // returns 0.
    if (text.empty() || end == nullptr || *end != '\0')
        return fallback;
    return static_cast<int>(value);
}

bool OrvOptionValue::IsSet(const std::string& name)
{
    const OrvOption* option = Find(name);
    return option != nullptr && option->IsSet();
}

bool OrvOptionValue::Set(const std::string& name, const std::string& value)
{
    OrvOption* option = Find(name);
    return option != nullptr && option->SetValue(value);
}

std::string OrvOptionValue::SwitchFromLabel(const std::string& text)
{
    // Asked for every label: most carry no option, and cost no text then.
    if (!OrvStringTools::Contains(text, "-Quorel"))
        return std::string();
    const std::string context = "OrvQuorelUtils::OptionHook";
    const std::vector<std::string> words = OrvStringTools::TokenizeToVector(text, " ", 1);
    for (const std::string& word : words)
    {
        if (!OrvStringTools::StartsWith(word, "-Quorel", true))
            continue;
        const std::vector<std::string> pieces = OrvStringTools::TokenizeToVector(word, "=", 0);
        // Only a name with one value counts: "-QuorelA=1" makes two pieces, "-QuorelA" one and
        // "-QuorelA=1=2" three.
        if (pieces.size() != 2)
            continue;
        const std::string& name = pieces[0];
        const std::string& value = pieces[1];
        // Logged before the lookup and the policy check, so this line alone does not show that the
        // option was switched.
        OrvQuorel::Output(context + ": Switching option " + OrvStringTools::FillUp(">" + name + "<", 35, false, ' ') +
                              " to >" + value + "<",
                          "", ORV_OUT_WARNING, 1, 0, 0, 0);
        // Drops only the dash: "-QuorelReverse" becomes "QuorelReverse".
        const std::string optionName = name.substr(1);
        OrvOptionListItf* list = OrvOptionList::Peek();
        OrvOption* option = list != nullptr ? list->GetOption(optionName) : nullptr;
        if (option == nullptr)
        {
            OrvQuorel::Output(context + ": Option " + optionName + " does not exist, cannot switch to >" + value + "<",
                              "", ORV_OUT_WARNING, 1, 0, 0, 0);
            continue;
        }
        // A label is input data: it sets only the options known to be harmless.
        if (!OrvOptionInputPolicy::CheckFromInput(option->GetName(), value, "a product label"))
            continue;
        option->SwitchValue(value);
    }
    return words.empty() ? std::string() : words.front();
}

void OrvOptionValue::InstallHooks()
{
    OrvHooks::Table& table = OrvHooks::Installed();
    table.optionText = &OrvOptionValue::Text;
    table.optionIsSet = &OrvOptionValue::IsSet;
    table.setOption = &OrvOptionValue::Set;
    table.replaceOptionValues = [](const std::string& text, const std::string& replacement)
    {
        // The list is fetched at each call, so the hook follows the list installed at that time
        // and does nothing without one.
        if (OrvOptionListItf* list = OrvOptionList::Peek())
            list->ReplaceOptionValues(text, replacement);
    };
    OrvBaseSettingsPush::Push();
    // Comes after the entries are set, since anything cached earlier could stem from the former
    // ones.
    OrvHooks::ResetTestSwitchCache();
}
