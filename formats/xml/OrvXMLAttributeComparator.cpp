/*
 * Tests the attributes of an XML entity against a list of name and value patterns and describes
 * that list as text. Items are added by the constructor or AddAttributeMatch and joined by AND:
 * IsFullMatch goes through them in order and stops at the first one that no attribute satisfies.
 * The negation kept in the base class is applied to the joined result, not to single items.
 */
#include "formats/xml/OrvXMLAttributeComparator.h"

#include "base/log/OrvQuorel.h"
#include "formats/xml/OrvXMLEntity.h"

namespace
{

void AttributeInfoLine(const std::string& text)
{
    OrvQuorel::Print(text, "", ORV_OUT_INFO, 1, 0, 0, 0);
}
} // namespace

OrvXMLAttributeComparator::OrvXMLAttributeComparator(const std::string& namePattern, const std::string& valuePattern,
                                                     string_match_type nameMatchType, string_match_type valueMatchType)
{
    AddAttributeMatch(namePattern, valuePattern, nameMatchType, valueMatchType);
}

void OrvXMLAttributeComparator::AddAttributeMatch(const std::string& namePattern, const std::string& valuePattern,
                                                  string_match_type nameMatchType, string_match_type valueMatchType)
{
    OrvAttrMatch item;
    OrvStringTools::SetAttrMatch(item, namePattern, valuePattern, nameMatchType, valueMatchType);
    mItems.push_back(item);
}

bool OrvXMLAttributeComparator::IsFullMatch(OrvComparable* object)
{
    if (object == nullptr)
    {
        OrvQuorel::Abort(
            OrvStringTools::InternalError("OrvXMLAttributeComparator::IsFullMatch", __LINE__, __FILE__, "NULL ptr"));
        return false;
    }
    // The interface hands over the base type, so the concrete type is checked at run time; another
    // kind of object ends in Abort.
    auto* entity = dynamic_cast<OrvXMLEntity*>(object);
    if (entity == nullptr)
    {
        OrvQuorel::Abort(OrvStringTools::InternalError("OrvXMLAttributeComparator::IsFullMatch", __LINE__, __FILE__,
                                                       "object is not a OrvXMLEntity"));
        return false;
    }
    // Without items this stays true: every entity matches, or none when negated.
    bool result = true;
    for (auto item = mItems.begin(); result && item != mItems.end(); ++item)
    {
        // One and the same attribute must fit both patterns.
        bool satisfied = false;
        std::string name;
        std::string value;
        // The callback returns nothing and so cannot end the walk; satisfied is only ever set to
        // true, so that a later attribute cannot undo a hit. The two strings live outside it to be
        // reused for each attribute.
        entity->ForEachAttr(
            [&](std::string_view attrName, std::string_view attrValue)
            {
                name.assign(attrName);
                value.assign(attrValue);
                if (OrvStringTools::Matches(name, item->namePattern, item->nameMatchType) &&
                    OrvStringTools::Matches(value, item->valuePattern, item->valueMatchType))
                    satisfied = true;
            });
        result = satisfied;
    }
    // The early returns above do not pass here and give false even when negated.
    return IsNegated() ? !result : result;
}

std::string OrvXMLAttributeComparator::Dump(int indent, int compact)
{
    // The one-line form ignores indent; OrvComparatorBag::Dump puts the brackets around it.
    if (compact != 0)
    {
        std::string text = IsNegated() ? "!" : "";
        for (size_t i = 0; i < mItems.size(); ++i)
        {
            if (i != 0)
                text += " && ";
            text += OrvStringTools::AttrMatchToString(mItems[i], "", 0, true);
        }
        return text;
    }
    const std::string prefix = OrvStringTools::FillUp("", indent, true, ' ');
    AttributeInfoLine(prefix + "|-- OrvXMLAttributeComparator");
    if (IsNegated())
        AttributeInfoLine(prefix + "| NOT");
    for (size_t i = 0; i < mItems.size(); ++i)
    {
        if (i != 0)
            AttributeInfoLine(prefix + "| AND");
        // Unlike in the compact form, the returned text is not used here.
        OrvStringTools::AttrMatchToString(mItems[i], "| ", indent, false);
    }
    AttributeInfoLine(prefix + "|--");
    return std::string();
}
