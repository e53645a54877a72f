#pragma once

#include <utility>
#include <vector>

class OrvComparable;
class OrvComparator;

// A flat combination of comparators under one compare type, each with a
// mandatory flag (1 mandatory). It frees none of its comparators.
class OrvComparatorList
{
public:
    OrvComparatorList(OrvComparator* first, int mandatory, int compareType);
    OrvComparatorList();
    OrvComparatorList(const OrvComparatorList&) = delete;
    OrvComparatorList& operator=(const OrvComparatorList&) = delete;
    virtual ~OrvComparatorList() = default;

    // A comparator is held once: adding it again only sets its flag.
    void AddComparator(OrvComparator* comparator, int mandatory);
    void Clear() { mComparators.clear(); }
    // Negation is sticky: a second call leaves one negation.
    virtual void Negate() { mNot = true; }
    bool IsNegated() const { return mNot; }

    // AND: every comparator must match. OR: the mandatory ones decide; the
    // others never do. A list without compare type matches nothing.
    bool IsFullMatch(OrvComparable* object);
    void Dump(int indent);

    int GetCompareType() const { return mCompareType; }
    int GetSize() const { return static_cast<int>(mComparators.size()); }

private:
    void Init();

    bool mNot = false;
    // In the order the comparators were added, so that evaluation and dumps
    // are the same in every run.
    std::vector<std::pair<OrvComparator*, int>> mComparators;
    int mCompareType = -1;
};
