/*
 * Parses the option text into an ordered rule list and finds the target of a property in it. The
 * first matching rule wins, so order decides. FromOption shares one routing across the process;
 * pointers got from its Target hold only until a call finds a changed text.
 */
#include "asm/AsmMetaRouting.h"

#include <map>
#include <utility>

#include "options/OrvOpt.h"
#include "base/strings/OrvStringTools.h"

AsmMetaRouting::AsmMetaRouting(const std::string& rulesText)
{
    // The keys carry a six-digit number in front that orders the rules.
    const std::map<std::string, std::string> rules = OrvStringTools::ParenthesizedToSet(rulesText, "::", true);
    mRules.reserve(rules.size());
    for (const auto& [key, target] : rules)
    {
        Rule rule;
        // Drops the six digits: "000012Mass" becomes "Mass".
        rule.pattern = key.size() > 6 ? key.substr(6) : key;
        rule.target = target;
        if (target == "<Added Properties>")
            rule.wildcard = rule.pattern == "*" ? 1 : rule.pattern == "**" ? 2 : rule.pattern == "***" ? 3 : 0;
        mRules.push_back(std::move(rule));
    }
}

const AsmMetaRouting& AsmMetaRouting::FromOption()
{
    static std::string text;
    static AsmMetaRouting routing{std::string()};
    static bool parsed = false;
    std::string current = OrvOpt::QuorelMetaDataAddtlPropsProduct();
    if (!parsed || current != text)
    {
        routing = AsmMetaRouting(current);
        text = std::move(current);
        parsed = true;
    }
    return routing;
}

const std::string* AsmMetaRouting::Target(std::string_view name, int origin) const
{
    for (const Rule& rule : mRules)
    {
        if (rule.pattern == name)
            return &rule.target;
        // A property of origin 2 passes over a "*" rule (1) and is taken by "**" (2) or "***" (3).
        if (rule.wildcard == 3 || (rule.wildcard != 0 && rule.wildcard == origin))
            return &rule.target;
    }
    return nullptr;
}
