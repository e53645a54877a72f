#pragma once

#include <string>

#include "formats/xml/OrvComparator.h"
#include "formats/xml/OrvPath.h"

// Matches an XML entity by its position in its tree: the whole path from the
// root, or with the name-only flag just the entity's name. The comparator's
// path elements are the texts, the entity's the patterns of the match type.
class OrvXMLPathComparator : public OrvComparator
{
public:
    OrvXMLPathComparator(const std::string& path, int matchType, bool nameOnly);

    void SetPath(const std::string& path) { mPath = OrvPath(path); }

    bool IsFullMatch(OrvComparable* object) override;
    std::string Dump(int indent, int compact) override;

private:
    OrvPath mPath;
    int mMatchType;
    bool mNameOnly;
};
