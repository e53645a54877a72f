#include "run/OrvQuorelUtils.h"

#include <vector>

#include "base/log/OrvQuorel.h"
#include "base/strings/OrvStringTools.h"
#include "options/OrvOption.h"
#include "options/OrvOptionInputPolicy.h"
#include "options/OrvOptionList.h"

bool OrvQuorelUtils::IsAtHome()
{
    return false;
}

std::string OrvQuorelUtils::OptionHook(const std::string& text)
{
    const std::string context = "OrvQuorelUtils::OptionHook";
    if (!OrvStringTools::Contains(text, "-Quorel"))
        return std::string();
    const std::vector<std::string> words = OrvStringTools::TokenizeToVector(text, " ", 1);
    for (const std::string& word : words)
    {
        if (!OrvStringTools::StartsWith(word, "-Quorel", true))
            continue;
        const std::vector<std::string> pieces = OrvStringTools::TokenizeToVector(word, "=", 0);
        if (pieces.size() != 2)
            continue;
        const std::string& name = pieces[0];
        const std::string& value = pieces[1];
        OrvQuorel::Output(context + ": Switching option " + OrvStringTools::FillUp(">" + name + "<", 35, false, ' ') +
                              " to >" + value + "<",
                          "", ORV_OUT_WARNING, 1, 0, 0, 0);
        const std::string optionName = name.substr(1);
        OrvOptionListItf* list = OrvOptionList::Peek();
        OrvOption* option = list != nullptr ? list->GetOption(optionName) : nullptr;
        if (option == nullptr)
        {
            OrvQuorel::Output(context + ": Option " + optionName + " does not exist, cannot switch to >" + value + "<",
                              "", ORV_OUT_WARNING, 1, 0, 0, 0);
            continue;
        }
        // A label comes from input data, which may not choose programs, tool
        // arguments, test switches or places outside the working directory.
        if (!OrvOptionInputPolicy::CheckFromInput(optionName, value, "a product label"))
            continue;
        option->SwitchValue(value);
    }
    return words.empty() ? std::string() : words.front();
}
