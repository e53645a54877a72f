#pragma once

#include "base/system/OrvClassTrace.h"
#include <map>
#include <string>
#include <vector>

class OrvComparator;
class OrvComparatorBag;
class OrvXMLEntity;
class OrvXMLFileGeneric;

// Turns the tree of an attribute match rule file into one comparator bag:
// AttributeMatchGroup elements join their members with their MatchOperator
// (AND, OR), AttributeMatch elements test one named attribute against a
// Value, a ValuePattern or a ValueList of alternatives, and Negate="YES"
// inverts an element. The bags and comparators built are the caller's and
// are never freed here; a malformed file ends the run.
class OrvXMLAttributeMatchDef
{
public:
    OrvXMLAttributeMatchDef() = default;
    explicit OrvXMLAttributeMatchDef(OrvXMLFileGeneric* xmlResult) : mpXmlResult(xmlResult) {}
    OrvXMLAttributeMatchDef(const OrvXMLAttributeMatchDef&) = delete;
    OrvXMLAttributeMatchDef& operator=(const OrvXMLAttributeMatchDef&) = delete;
    ~OrvXMLAttributeMatchDef() = default;

    // The bag of the file's one top element.
    OrvComparatorBag* GetComparatorBag();
    // The bag of an AttributeMatchGroup or AttributeMatch element under the
    // inherited operator and case settings (0 none, 1 case-sensitive, 2 not).
    OrvComparatorBag* GetBagForEntity(OrvXMLEntity* element, int compareType, int nameSetting, int valueSetting);
    // The structural checks of one element; false only when the run was let
    // go on after the failure.
    bool Validate(OrvXMLEntity* element);
    OrvComparatorBag* GetBagForAttributeMatch(OrvXMLEntity* element, int nameSetting, int valueSetting);
    OrvComparatorBag* GetBagForValue(const std::string& attributeName, OrvXMLEntity* element, int nameSetting,
                                     int valueSetting);
    // "true" 1, "false" 2, otherwise (with a severe warning for another
    // value) the inherited setting.
    static int GetCaseSensitivity(OrvXMLEntity* element, const std::string& attributeName, int inherited);

    // Every attribute name a comparator tests, each mapped to "1".
    std::map<std::string, std::string> GetAttributeNames() const { return mAttributeNames; }
    void GetAttributeNames(std::map<std::string, std::string>& out) const { out = mAttributeNames; }

private:
    bool Fail(OrvXMLEntity* element, int line, const std::string& reason);
    OrvComparatorBag* NewBag(OrvComparatorBag* bag);
    // Frees what the current build made, when the run ends in its middle.
    void ReleaseBuilt();

    OrvXMLFileGeneric* mpXmlResult = nullptr;
    std::map<std::string, std::string> mAttributeNames;
    // What the current GetComparatorBag has made so far; handed over to the
    // caller when the build completes.
    std::vector<OrvComparatorBag*> mBuiltBags;
    std::vector<OrvComparator*> mBuiltComparators;

public:
    // Process-wide state; a fresh one is the state at process start.
    struct Statics
    {
        OrvClassTrace trace{"OrvXMLAttributeMatchDef"};
    };

private:
    friend class OrvXMLTestState;
    static Statics& State();
};
