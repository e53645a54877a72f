/*
 * Tests an entity's path against a stored one and can describe that test as text. The match type
 * and the name-only flag are fixed at construction, while the path can be exchanged later.
 * Negation comes from the base class and is applied to the finished result.
 */
#include "formats/xml/OrvXMLPathComparator.h"

#include "base/log/OrvQuorel.h"
#include "base/strings/OrvStringTools.h"
#include "formats/xml/OrvXMLEntity.h"

namespace
{

void PathInfoLine(const std::string& text)
{
    OrvQuorel::Print(text, "", ORV_OUT_INFO, 1, 0, 0, 0);
}
} // namespace

OrvXMLPathComparator::OrvXMLPathComparator(const std::string& path, int matchType, bool nameOnly)
    : mPath(path), mMatchType(matchType), mNameOnly(nameOnly)
{
}

// A null pointer or an object of another class is a program error, not a mismatch: it aborts, and
// the false behind it is not turned round by negation.
bool OrvXMLPathComparator::IsFullMatch(OrvComparable* object)
{
    if (object == nullptr)
    {
        OrvQuorel::Abort(
            OrvStringTools::InternalError("OrvXMLPathComparator::IsFullMatch", __LINE__, __FILE__, "NULL ptr"));
        return false;
    }
    auto* entity = dynamic_cast<OrvXMLEntity*>(object);
    if (entity == nullptr)
    {
        OrvQuorel::Abort(OrvStringTools::InternalError("OrvXMLPathComparator::IsFullMatch", __LINE__, __FILE__,
                                                       "object is not a OrvXMLEntity"));
        return false;
    }
    const bool result = mPath.Matches(entity->GetPath(), mMatchType, mNameOnly, 0, -1);
    return IsNegated() ? !result : result;
}

// The compact form prints nothing and returns the condition: a negated full match on the name Part
// gives "!(Name == >Part<)". The long form prints its lines and returns an empty string.
std::string OrvXMLPathComparator::Dump(int indent, int compact)
{
    const std::string compared = mNameOnly ? mPath.GetLastElement() : mPath.ToString();
    if (compact != 0)
    {
        std::string text = IsNegated() ? "!(" : "(";
        text += (mNameOnly ? "Name == >" : "Path == >") + compared + "<";
        if (mMatchType != FULL_MATCH)
            text += " [" + OrvStringTools::MatchTypeToString(mMatchType) + "]";
        return text + ")";
    }
    const std::string prefix = OrvStringTools::FillUp("", indent, true, ' ');
    PathInfoLine(prefix + "|-- OrvXMLPathComparator");
    if (IsNegated())
        PathInfoLine(prefix + "NOT");
    PathInfoLine(prefix + (mNameOnly ? "| Name to compare : >" : "| Path to compare : >") + compared + "<");
    PathInfoLine(prefix + "| Match type      : >" + OrvStringTools::MatchTypeToString(mMatchType) + "<");
    PathInfoLine(prefix + "|--");
    return std::string();
}
