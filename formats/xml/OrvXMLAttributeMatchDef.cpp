/*
 * Turns a parsed XML rule of nested match groups into a tree of comparator bags. GetComparatorBag
 * starts at the single root; GetBagForEntity validates each element, recurses through groups and
 * passes operator and case settings down, while GetBagForAttributeMatch and GetBagForValue make
 * the leaves. Every bag and comparator is noted in mBuiltBags or mBuiltComparators as it is made,
 * so that a failed build can be freed as a whole. After a successful build the lists are emptied
 * and the tree belongs to the caller.
 */
#include "formats/xml/OrvXMLAttributeMatchDef.h"

#include <vector>

#include "base/log/OrvQuorel.h"
#include "base/strings/OrvStringTools.h"
#include "base/system/OrvClassTrace.h"
#include "formats/xml/OrvComparator.h"
#include "formats/xml/OrvComparatorBag.h"
#include "formats/xml/OrvXMLAttributeComparator.h"
#include "formats/xml/OrvXMLEntity.h"
#include "formats/xml/OrvXMLFileGeneric.h"

namespace
{
const char* const kGroup = "AttributeMatchGroup";
const char* const kMatch = "AttributeMatch";
const char* const kValueList = "ValueList";
const char* const kValueListEntry = "ValueListEntry";
const char* const kMatchOperator = "MatchOperator";
const char* const kValue = "Value";
const char* const kValuePattern = "ValuePattern";
// A setting of 0, with which GetComparatorBag starts, means that nothing was specified;
// GetBagForValue treats it as case sensitive, because it tests only for kNotCaseSensitive.
const int kCaseSensitive = 1;
const int kNotCaseSensitive = 2;

// One state shared by all instances: State hands out a reference to it, and GetComparatorBag reads
// its trace switch.
OrvXMLAttributeMatchDef::Statics gState;

} // namespace

// Every bag of a build has to be made through here, or ReleaseBuilt would miss it after a failure.
OrvComparatorBag* OrvXMLAttributeMatchDef::NewBag(OrvComparatorBag* bag)
{
    mBuiltBags.push_back(bag);
    return bag;
}

// Deletes bag by bag from the flat lists, so half-joined trees are covered too. This frees nothing
// twice because a bag deletes neither its sub-bags nor its comparator.
void OrvXMLAttributeMatchDef::ReleaseBuilt()
{
    for (OrvComparatorBag* bag : mBuiltBags)
        delete bag;
    for (OrvComparator* comparator : mBuiltComparators)
        delete comparator;
    mBuiltBags.clear();
    mBuiltComparators.clear();
}

OrvXMLAttributeMatchDef::Statics& OrvXMLAttributeMatchDef::State()
{
    return gState;
}

// Returns the finished tree, which the caller must free, for instance with
// OrvComparatorBag::DeleteTree, or null when no tree could be built.
OrvComparatorBag* OrvXMLAttributeMatchDef::GetComparatorBag()
{
    static const char kName[] = "OrvXMLAttributeMatchDef::GetComparatorBag";
    const bool trace = gState.trace.On();
    if (mpXmlResult == nullptr)
    {
        OrvQuorel::Abort(OrvStringTools::InternalError(kName, __LINE__, __FILE__, "NULL mpXmlResult"));
        return nullptr;
    }
    if (mpXmlResult->GetRootEntities().size() != 1)
    {
        mpXmlResult->Dump(0);
        OrvQuorel::AbortWithCode(211, OrvStringTools::InternalError(kName, __LINE__, __FILE__,
                                                                    "Unexpected XML result, #roots != 1; expecting "
                                                                    "exactly one top <AttributeMatchGroup>"));
        return nullptr;
    }
    // A malformed file ends the run: nothing built for it stays behind.
    mBuiltBags.clear();
    // Emptying the lists deletes nothing; it only makes them start with this build.
    mBuiltComparators.clear();
    OrvComparatorBag* bag = nullptr;
    try
    {
        bag = GetBagForEntity(mpXmlResult->GetRootEntities().front(), ORV_COMPARE_UNDEFINED, 0, 0);
    }
    catch (...)
    {
        ReleaseBuilt();
        throw;
    }
    if (bag == nullptr)
        ReleaseBuilt();
    // The lists let go of the tree without deleting it. Entries left behind would let a later
    // ReleaseBuilt free bags the caller owns.
    mBuiltBags.clear();
    mBuiltComparators.clear();
    // The trace shows the tree twice: as indented lines and as one compact line.
    if (trace && bag != nullptr)
    {
        OrvQuorel::PrintInfoForced(std::string(kName) + " - result:");
        bag->Dump(0, 0);
        bag->DumpToLog(0);
    }
    return bag;
}

// Always returns false, so that a check can report and leave in one statement. The caller passes
// its own line, which makes the message point at the check that failed.
bool OrvXMLAttributeMatchDef::Fail(OrvXMLEntity* element, int line, const std::string& reason)
{
    if (element != nullptr)
        element->Dump(0, 1);
    OrvQuorel::Abort(OrvStringTools::InternalError("OrvXMLAttributeMatchDef::Validate", line, __FILE__, reason));
    return false;
}

// Checks one element and, for a match, its value list. Members of a group are not visited:
// GetBagForEntity validates each of them when it gets there.
bool OrvXMLAttributeMatchDef::Validate(OrvXMLEntity* element)
{
    if (element == nullptr)
        return Fail(nullptr, __LINE__, "NULL XML entity");
    const std::string name = element->GetName();
    // Optional on a match but checked wherever it is present; a group must have it.
    if (element->HasAttr(kMatchOperator))
    {
        const std::string op = element->GetAttrValIfPresent(kMatchOperator);
        if (op != "AND" && op != "OR")
            return Fail(element, __LINE__, std::string("Unexpected XML entity, ") + kMatchOperator + " = >" + op + "<");
    }
    if (name == kGroup)
    {
        if (!element->HasAttr(kMatchOperator))
            return Fail(element, __LINE__, std::string("Unexpected XML entity, ") + kMatchOperator + " is not present");
        return true;
    }
    if (name != kMatch)
        return Fail(element, __LINE__, "Unexpected XML syntax in above XML entity, entity name = >" + name + "<");
    if (!element->HasAttr("Name"))
        return Fail(element, __LINE__, "Unexpected XML entity, attribute Name not present");
    const std::vector<OrvXMLEntity*>& children = element->GetChildren();
    // With a value list the values come from its entries, so Value and ValuePattern on the element
    // itself are not looked at.
    if (children.size() == 1)
    {
        const OrvXMLEntity* list = children.front();
        if (list == nullptr || list->GetName() != kValueList)
            return Fail(element, __LINE__, std::string("Unexpected XML entity, child is not a ") + kValueList);
        for (const OrvXMLEntity* entry : list->GetChildren())
            if (entry == nullptr || entry->GetName() != kValueListEntry)
                return Fail(element, __LINE__,
                            std::string("Unexpected XML entity, child is not a valid ") + kValueList);
        return true;
    }
    if (children.size() > 1)
        return Fail(element, __LINE__, "Unexpected XML entity, more than one children");
    // Without a list exactly one of the two attributes must be there: neither gives nothing to
    // compare with, and both would be ambiguous.
    const bool hasValue = element->HasAttr(kValue);
    const bool hasPattern = element->HasAttr(kValuePattern);
    if (!hasValue && !hasPattern)
        return Fail(element, __LINE__,
                    std::string("Unexpected XML entity, attributes ") + kValue + " and " + kValuePattern + " and " +
                        kValueList + " not present");
    if (hasValue && hasPattern)
        return Fail(element, __LINE__,
                    std::string("Unexpected XML entity, both attributes ") + kValue + "/" + kValuePattern +
                        " are present");
    return true;
}

// The three settings arrive by value from the enclosing group. An element's own attributes
// override them for itself and everything below it, without touching its siblings.
OrvComparatorBag* OrvXMLAttributeMatchDef::GetBagForEntity(OrvXMLEntity* element, int compareType, int nameSetting,
                                                           int valueSetting)
{
    static const char kName[] = "OrvXMLAttributeMatchDef::GetBagForEntity";
    if (!Validate(element))
        return nullptr;
    // Only the exact text YES negates.
    const bool negate = element->GetAttrValIfPresent("Negate") == "YES";
    const std::string op = element->GetAttrValIfPresent(kMatchOperator);
    if (op == "AND")
        compareType = ORV_COMPARE_AND;
    else if (op == "OR")
        compareType = ORV_COMPARE_OR;
    // Validate demands an operator on groups, so this concerns a match at the root without one.
    // Building goes on after the warning, because a match does not use compareType.
    if (compareType == ORV_COMPARE_UNDEFINED)
    {
        OrvQuorel::PrintSevereWarning(OrvStringTools::InternalError(
            kName, __LINE__, __FILE__, std::string("Missing definition of ") + kMatchOperator + " for entity:"));
        element->Dump(0, 1);
    }
    nameSetting = GetCaseSensitivity(element, "NameCaseSensitivity", nameSetting);
    valueSetting = GetCaseSensitivity(element, "ValueCaseSensitivity", valueSetting);

    OrvComparatorBag* result = nullptr;
    if (element->GetName() == kGroup)
    {
        // The first member is taken as it is and each further one adds a bag with the result so
        // far on its left. OrvComparatorBag::IsFullMatch walks that left chain in a loop, so a
        // long group does not deepen its recursion. On a null member the bags already made stay in
        // the lists and are freed by GetComparatorBag.
        for (OrvXMLEntity* child : element->GetChildren())
        {
            OrvComparatorBag* member = GetBagForEntity(child, compareType, nameSetting, valueSetting);
            if (member == nullptr)
                return nullptr;
            // (((m1 op m2) op m3) ...)
            result = result == nullptr ? member : NewBag(new OrvComparatorBag(result, member, compareType));
        }
    }
    else if (element->GetName() == kMatch)
    {
        result = GetBagForAttributeMatch(element, nameSetting, valueSetting);
    }
    else
    {
        OrvQuorel::Abort(OrvStringTools::InternalError(kName, __LINE__, __FILE__, "Should not be here"));
        return nullptr;
    }
    // Reached for a group without members or a value list without entries: Validate accepts both,
    // but there is nothing to build a bag from.
    if (result == nullptr)
    {
        OrvQuorel::Abort(OrvStringTools::InternalError(kName, __LINE__, __FILE__, "pRet = NULL"));
        return nullptr;
    }
    // A group of one member hands on the member's own bag: inverting (not
    // merely negating) it keeps a negation on both levels a double negation.
    if (negate)
        result->Invert();
    return result;
}

OrvComparatorBag* OrvXMLAttributeMatchDef::GetBagForAttributeMatch(OrvXMLEntity* element, int nameSetting,
                                                                   int valueSetting)
{
    const std::string attributeName = element->GetAttrVal("Name");
    const std::vector<OrvXMLEntity*>& children = element->GetChildren();
    // Validate has allowed no child or one value list, so anything but one child means that the
    // value is on the element itself.
    if (children.size() != 1)
        return GetBagForValue(attributeName, element, nameSetting, valueSetting);
    OrvXMLEntity* list = children.front();
    // Settings on the list override those of the match, and GetBagForValue lets each entry
    // override them once more.
    nameSetting = GetCaseSensitivity(list, "NameCaseSensitivity", nameSetting);
    valueSetting = GetCaseSensitivity(list, "ValueCaseSensitivity", valueSetting);
    OrvComparatorBag* result = nullptr;
    // Entries are alternatives, joined by OR whatever operator the surrounding group has: A, B, C
    // give ((A OR B) OR C). An empty list leaves result null.
    for (OrvXMLEntity* entry : list->GetChildren())
    {
        OrvComparatorBag* alternative = GetBagForValue(attributeName, entry, nameSetting, valueSetting);
        result = result == nullptr ? alternative : NewBag(new OrvComparatorBag(result, alternative, ORV_COMPARE_OR));
    }
    return result;
}

OrvComparatorBag* OrvXMLAttributeMatchDef::GetBagForValue(const std::string& attributeName, OrvXMLEntity* element,
                                                          int nameSetting, int valueSetting)
{
    // ValuePattern takes precedence when an entry carries both attributes.
    const bool patternMode = element->HasAttr(kValuePattern);
    const std::string compared =
        patternMode ? element->GetAttrValIfPresent(kValuePattern) : element->GetAttrValIfPresent(kValue);
    nameSetting = GetCaseSensitivity(element, "NameCaseSensitivity", nameSetting);
    valueSetting = GetCaseSensitivity(element, "ValueCaseSensitivity", valueSetting);
    // The name is matched in full even when the value is a pattern; the mode changes valueType
    // only.
    const string_match_type nameType = nameSetting == kNotCaseSensitive ? FULL_MATCH_NON_CASE_SENSITIVE : FULL_MATCH;
    string_match_type valueType = valueSetting == kNotCaseSensitive ? FULL_MATCH_NON_CASE_SENSITIVE : FULL_MATCH;
    if (patternMode)
        valueType = valueSetting == kNotCaseSensitive ? PATTERN_MATCH_NON_CASE_SENSITIVE : PATTERN_MATCH;
    // Rule texts are attributes of the file: UTF-8 like the texts they are compared with.
    auto* comparator = new OrvXMLAttributeComparator(attributeName, compared, nameType, valueType);
    // Noted before the bag is made, so the comparator is still freed if making the bag throws.
    mBuiltComparators.push_back(comparator);
    // Collects the attribute names the rules ask for; a name used by several rules keeps a single
    // entry.
    mAttributeNames.insert_or_assign(attributeName, std::string(1, '1'));
    return NewBag(new OrvComparatorBag(comparator));
}

// Resolves one level of the inheritance: the element's own setting if it has a valid one, else the
// inherited value.
int OrvXMLAttributeMatchDef::GetCaseSensitivity(OrvXMLEntity* element, const std::string& attributeName, int inherited)
{
    if (!element->HasAttr(attributeName))
        return inherited;
    const std::string value = element->GetAttrValIfPresent(attributeName);
    // The comparison is exact: "FALSE" is neither of the two texts, so it is warned about and the
    // inherited setting stays.
    if (value == "false")
        return kNotCaseSensitive;
    if (value == "true")
        return kCaseSensitive;
    OrvQuorel::PrintSevereWarning("Value >" + value + "< of >" + attributeName + "< gets ignored");
    return inherited;
}
