#pragma once

// Everything a comparator can test. Comparators reach the concrete class by a
// checked down-cast, so the class only needs to be polymorphic.
class OrvComparable
{
public:
    OrvComparable() = default;
    OrvComparable(const OrvComparable&) = default;
    OrvComparable& operator=(const OrvComparable&) = default;
    virtual ~OrvComparable() = default;

    virtual void Dummy() = 0;
};
