#pragma once

#include <string>

class OrvComparable;

// Compare types of comparator bags and lists.
enum ORV_COMPARE_TYPE : int
{
    ORV_COMPARE_UNDEFINED = -1,
    ORV_COMPARE_AND = 1,
    ORV_COMPARE_OR = 2
};

// Tests one comparable object: match or no match, optionally negated.
class OrvComparator
{
public:
    OrvComparator() = default;
    OrvComparator(const OrvComparator&) = default;
    OrvComparator& operator=(const OrvComparator&) = default;
    virtual ~OrvComparator() = default;

    // True when the object matches, the NOT flag applied.
    virtual bool IsFullMatch(OrvComparable* object) = 0;
    // compact 0: writes the comparator as INFO lines indented by indent blanks
    // and returns ""; otherwise writes nothing and returns one line.
    virtual std::string Dump(int indent, int compact) = 0;
    // Negation is sticky: a second call leaves one negation.
    virtual void Negate() { mNot = true; }

    bool IsNegated() const { return mNot; }

    static std::string CompareTypeToString(int code);

private:
    bool mNot = false;
};
