#pragma once

#include <string>
#include <string_view>
#include <vector>

// Where the additional properties of a product go: the rules of the option
// QuorelMetaDataAddtlPropsProduct, "(<name>::<target>)" each, in the order of
// their numbering. A rule takes a property of its name; a rule "*", "**" or
// "***" whose target is "<Added Properties>" takes every property of a child
// element, of a Property element, or of either. The first rule that takes a
// property decides.
class AsmMetaRouting
{
public:
    explicit AsmMetaRouting(const std::string& rulesText);

    // The routing of the option's current text; the rules are parsed again
    // only when that text changes.
    static const AsmMetaRouting& FromOption();

    // The target of the first rule that takes a property of that name and
    // origin (1 a child element, 2 a Property element), "<Omit>" included;
    // null when none does.
    const std::string* Target(std::string_view name, int origin) const;
    bool IsEmpty() const { return mRules.empty(); }

private:
    struct Rule
    {
        std::string pattern;
        std::string target;
        // The wildcard rule's origin test: 0 none, 1 "*", 2 "**", 3 "***".
        int wildcard = 0;
    };
    std::vector<Rule> mRules;
};
