#pragma once

#include <string>

class OrvComparable;
class OrvComparator;

// A node of a boolean tree of comparators: a leaf holds one comparator, an
// inner node two sub-bags joined by AND or OR; any node may be negated. A bag
// frees neither its comparator nor its sub-bags: their creator does.
class OrvComparatorBag
{
public:
    // A leaf.
    explicit OrvComparatorBag(OrvComparator* comparator);
    // An inner node; the operator is an ORV_COMPARE_TYPE.
    OrvComparatorBag(OrvComparatorBag* left, OrvComparatorBag* right, int compareType);
    // Every field unset: neither evaluated nor dumped until filled.
    OrvComparatorBag();
    OrvComparatorBag(const OrvComparatorBag&) = delete;
    OrvComparatorBag& operator=(const OrvComparatorBag&) = delete;
    virtual ~OrvComparatorBag() = default;

    // Negation is sticky: a second call leaves one negation.
    virtual void Negate() { mNot = true; }
    // Inverts the bag's result, so that applying it twice gives the plain
    // result again (a rule negated on two levels).
    void Invert() { mNot = !mNot; }
    bool IsNegated() const { return mNot; }

    // A missing sub-bag counts as a match; AND and OR stop at the first
    // sub-bag that decides.
    bool IsFullMatch(OrvComparable* object);
    // compact 0: INFO lines, returns ""; otherwise no lines and one text.
    std::string Dump(int indent, int compact);
    // One INFO line: indent blanks and the compact dump.
    void DumpToLog(int indent);

    int GetOperator() const { return mOperator; }
    OrvComparatorBag* GetLeft() const { return mpLeft; }
    OrvComparatorBag* GetRight() const { return mpRight; }
    OrvComparator* GetComparator() const { return mpComparator; }
    int GetLeafFlag() const { return mLeaf; }

    // Frees a whole tree a rule builder made: every bag and its comparator,
    // without recursion (a rule file may nest deeply).
    static void DeleteTree(OrvComparatorBag* root);

private:
    void Init();
    // The node's own result from its already known left result.
    bool Combine(bool leftMatches, OrvComparable* object) const;

    bool mNot = false;
    int mOperator = -1;
    OrvComparatorBag* mpLeft = nullptr;
    OrvComparatorBag* mpRight = nullptr;
    OrvComparator* mpComparator = nullptr;
    int mLeaf = -1;
};
