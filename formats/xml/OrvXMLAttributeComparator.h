#pragma once

#include <string>
#include <vector>

#include "base/strings/OrvStringTools.h"
#include "formats/xml/OrvComparator.h"

// Matches an XML entity whose attributes satisfy every pattern item: for each
// item one and the same attribute must match both the name and the value pattern.
class OrvXMLAttributeComparator : public OrvComparator
{
public:
    OrvXMLAttributeComparator() = default;
    OrvXMLAttributeComparator(const std::string& namePattern, const std::string& valuePattern,
                              string_match_type nameMatchType, string_match_type valueMatchType);

    void AddAttributeMatch(const std::string& namePattern, const std::string& valuePattern,
                           string_match_type nameMatchType, string_match_type valueMatchType);
    const std::vector<OrvAttrMatch>& GetAttributeMatches() const { return mItems; }

    bool IsFullMatch(OrvComparable* object) override;
    std::string Dump(int indent, int compact) override;

private:
    std::vector<OrvAttrMatch> mItems;
};
