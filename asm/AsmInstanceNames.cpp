/*
 * Assembles instance names from a node, its link and the link's relation count, lists the part
 * numbers of nodes, and reads relation counts back out of instance names. The assembling rule
 * comes from an option and is cached until the option generation changes.
 * SetRelCountFromInstanceName undoes part of the assembling: it cuts off the product identifier
 * and lets ParseRelCountSuffix accept what is left. AssemblingWarns repeats the conditions of
 * AssembleInstanceName without building a name, so the two have to change together.
 */
#include "asm/AsmInstanceNames.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

#include "asm/AsmLink.h"
#include "asm/AsmNode.h"
#include "asm/AsmStruct.h"
#include "asm/AsmStructUtils.h"
#include "base/log/OrvQuorel.h"
#include "base/strings/OrvHooks.h"
#include "options/OrvOpt.h"
#include "base/strings/OrvOptionGeneration.h"
#include "base/strings/OrvStringTools.h"
#include "base/system/OrvFileTools.h"
#include "base/system/OrvSystemTools.h"
#include "options/OrvOptionValue.h"
#include "qln/OrvQLNRunModes.h"

namespace
{
enum class Rule
{
    Exchange, // PLMXML, XPDM: the exchange file's instance name first
    Kept,     // Catia, DontTouch
    Other
};

// Asked three times for every link: read again only after an option changed.
Rule CurrentRule()
{
    static unsigned generation = 0;
    static Rule rule = Rule::Other;
    if (generation != OrvOptionGeneration::Current())
    {
        using Logics = OrvOptEnum::QuorelAssembleInstanceName;
        const Logics logics = OrvOpt::QuorelAssembleInstanceName();
        rule = logics == Logics::PLMXML || logics == Logics::XPDM       ? Rule::Exchange
               : logics == Logics::Catia || logics == Logics::DontTouch ? Rule::Kept
                                                                        : Rule::Other;
        generation = OrvOptionGeneration::Current();
    }
    return rule;
}
} // namespace

// The checks run from the most specific source to the general pattern: exchange name, fixed
// "base.count" form, LU 4 form, then the customer modes. A missing link or node, or a node with LU
// 1, gives an empty name. The unnamed string parameter has no influence.
std::string AsmInstanceNames::AssembleInstanceName(int isProduct, AsmNode* node, AsmLink* link, const std::string&,
                                                   int variant)
{
    if (link == nullptr || node == nullptr || node->GetLU() == 1)
        return "";
    std::string base;
    if (variant == 1)
    {
        base = node->GetExternalNameNoSuffix();
    }
    else if (variant == 2)
    {
        base = node->GetOriginalProductIdentifier();
    }
    else
    {
        base = node->GetProductIdentifier();
    }
    const std::string external = link->GetExtInstanceName();
    std::string count = link->GetRelCountAsString();
    const Rule rule = CurrentRule();

    const bool fromExchange = rule == Rule::Exchange;
    if (fromExchange && !external.empty())
        return external;
    if (fromExchange || rule == Rule::Kept)
    {
        // A negative count comes back from GetRelCountAsString as an empty text, which would leave
        // a name ending in a bare dot. With base "Bolt" and count -1 the result is "Bolt.1", and
        // the link itself keeps its -1.
        if (link->GetRelCount() < 0)
        {
            OrvQuorel::Output("Uninitialized link count on instance to >" + node->GetExternalName() + "<", "",
                              ORV_OUT_WARNING);
            count = "1";
        }
        return base + "." + count;
    }
    // From here on the count is used as it stands, without the warning, which is why
    // AssemblingWarns answers false for the remaining rule.
    const std::string number = std::to_string(link->GetRelCount());
    if (node->GetLU() == 4)
        return node->GetProductIdentifierQuellin() + "_" + number;
    if (OrvHooks::GetCustMode() != 1)
        return OrvStringTools::Exportify(base) + "." + number;
    if (isProduct != 0)
    {
        if (OrvQLNRunModes::GetQLNVersion() > 441)
        {
            // Right-aligned in 24 and 10 columns, then trimmed; long names
            // are never cut. The blanks in front of the name go with the trim.
            std::string aligned;
            // Room for the base and at least ten columns of number: "ABC" and "12" become "ABC",
            // eight blanks and "12".
            aligned.reserve(base.size() + std::max<size_t>(number.size(), 10));
            aligned.append(base);
            if (number.size() < 10)
                aligned.append(10 - number.size(), ' ');
            aligned.append(number);
            // Trimmed in place: a name of 16 characters or more would be copied.
            const size_t first = aligned.find_first_not_of(' ');
            if (first == std::string::npos)
                return std::string();
            // The tail is cut before the front, so that the position in first still fits. A
            // character other than a blank is known to exist by now.
            aligned.erase(aligned.find_last_not_of(' ') + 1);
            aligned.erase(0, first);
            return aligned;
        }
        // The width stays between 1 and 9, so the unsigned 10 - width below cannot wrap and at
        // least one blank separates the number.
        const size_t width = number.size() > 9 ? 1 : number.size();
        AsmNode* father = link->GetFather();
        return base + std::string(11, ' ') + (father == nullptr ? std::string() : father->GetProductIdentifier()) +
               std::string(10 - width, ' ') + number;
    }
    return base + (OrvQLNRunModes::GetQLNVersion() > 441 ? "_" : ".") + number;
}

bool AsmInstanceNames::AssemblingWarns(AsmNode* node, AsmLink* link)
{
    if (link == nullptr || node == nullptr || node->GetLU() == 1 || link->GetRelCount() >= 0)
        return false;
    // The Exchange rule reaches the count only when the link has no external instance name; the
    // Kept rule always does.
    const Rule rule = CurrentRule();
    return rule == Rule::Kept || (rule == Rule::Exchange && link->GetExtInstanceName().empty());
}

namespace
{
void SortUnique(std::vector<std::string>& list)
{
    // Sorting comes first because std::unique drops only neighbouring repeats.
    std::sort(list.begin(), list.end());
    list.erase(std::unique(list.begin(), list.end()), list.end());
}
} // namespace

// A node of kind 21 gives its own product identifier, unless it is a component. Kinds 26 and 23
// give those of their fathers, one for each father link that has a father. Other kinds give a
// warning and an empty list.
std::vector<std::string> AsmInstanceNames::GetSNRList(AsmNode* node)
{
    std::vector<std::string> list;
    if (AsmStructUtils::NodeIsA(node, 21) != 0)
    {
        if (node->IsComponent() == 0)
            list.push_back(node->GetProductIdentifier());
    }
    else if (AsmStructUtils::NodeIsA(node, 26) != 0 || AsmStructUtils::NodeIsA(node, 23) != 0)
    {
        for (uint64_t i = 0; i < node->GetNumFathers(); ++i)
        {
            AsmNode* father = node->GetFatherLink(i)->GetFather();
            if (father != nullptr)
                list.push_back(father->GetProductIdentifier());
        }
    }
    else
    {
        OrvQuorel::Output("OrvQuorel::GetSNRList is NYI for filename = " + node->GetExternalName(), "",
                          ORV_OUT_WARNING);
    }
    SortUnique(list);
    return list;
}

std::vector<std::string> AsmInstanceNames::GetSNRListOfFile(const std::string& fileName)
{
    std::vector<std::string> list;
    for (int i = 0; i < g_MasterAsmStruct.GetNumNodes(); ++i)
    {
        AsmNode* node = g_MasterAsmStruct.GetNode(i);
        if (node->GetExternalName() != fileName)
            continue;
        const std::vector<std::string> numbers = GetSNRList(node);
        list.insert(list.end(), numbers.begin(), numbers.end());
    }
    // Each node's list is already free of repeats, but several nodes may carry the same external
    // name, so the joined list is sorted again.
    SortUnique(list);
    return list;
}

// ---------------------------------------------------------------------------
// Relation counts from instance names

std::string AsmInstanceNames::ParseRelCountSuffix(const std::string& text)
{
    // Walks back over the digits at the end. "_12" gives "12" and "  7" gives "7", while "A_12",
    // ".3" and a plain "12" give "-1".
    size_t digitsStart = text.size();
    while (digitsStart > 0 && std::isdigit(static_cast<unsigned char>(text[digitsStart - 1])) != 0)
        --digitsStart;
    // Either there are no digits at the end, or nothing but digits and so no separator; an empty
    // text falls under the first case.
    if (digitsStart == text.size() || digitsStart == 0)
        return "-1";
    const std::string digits = text.substr(digitsStart);
    const std::string head = text.substr(0, digitsStart);
    if (head == "_")
        return digits;
    if (head.find_first_not_of(' ') == std::string::npos)
        return digits;
    return "-1";
}

void AsmInstanceNames::SetRelCountFromInstanceName(AsmLink* link)
{
    if (link == nullptr)
        return;
    // Reset first, so that each early return below leaves the count unset and no old value
    // survives.
    link->SetRelCountFromString("-1");
    if (OrvHooks::GetCustMode() != 1 || link->GetChild() == nullptr)
        return;
    const std::string name = link->GetInstanceName();
    const std::string product = link->GetChild()->GetProductIdentifier();
    if (product.empty() || !OrvStringTools::StartsWith(name, product))
        return;
    std::string rest;
    if (OrvSystemTools::TestSwitchIsSetTo("OrvStringTools") != 0 ||
        OrvSystemTools::TestSwitchIsSetTo("ORVTOOLSDEBUG") != 0)
    {
        // The string tools' switches: the replacement traces its steps.
        int count = 0;
        rest = OrvStringTools::ReplaceSubString(name, product, "", &count);
        // The product text must occur once, or it is unclear which part of the name is the count.
        if (count != 1)
            return;
    }
    else
    {
        // Removing the product text finds a further one only from the second
        // character after the first: that is all the replacement would count.
        if (name.find(product, product.size() + 1) != std::string::npos)
            return;
        // The name is known to start with the product: "Bolt_3" for product "Bolt" leaves "_3" and
        // sets the count to 3, while "Bolt.3" leaves ".3" and the count stays -1.
        rest = name.substr(product.size());
    }
    const std::string number = ParseRelCountSuffix(rest);
    if (number != "-1")
        link->SetRelCountFromString(number);
}
