/*
 * Evaluates, prints and frees boolean trees of comparators. A leaf passes the object to its
 * comparator, an inner node joins the results of its two sub-bags, and the node's mNot is applied
 * last, on top of any negation the comparator has applied itself. Evaluation follows left sub-bags
 * in a loop and recurses just into right ones, while Dump recurses into both. A node with neither
 * comparator nor operator makes either of them call OrvQuorel::Abort when it is reached.
 */
#include "formats/xml/OrvComparatorBag.h"

#include <vector>

#include "base/log/OrvQuorel.h"
#include "base/strings/OrvStringTools.h"
#include "formats/xml/OrvComparator.h"

namespace
{

void BagInfoLine(const std::string& text)
{
    OrvQuorel::Print(text, "", ORV_OUT_INFO, 1, 0, 0, 0);
}
} // namespace

OrvComparatorBag::OrvComparatorBag(OrvComparator* comparator)
{
    // Init resets every field, so it has to run before the members are set.
    Init();
    mpComparator = comparator;
    mLeaf = 1;
}

OrvComparatorBag::OrvComparatorBag(OrvComparatorBag* left, OrvComparatorBag* right, int compareType)
{
    Init();
    mpLeft = left;
    mpRight = right;
    mOperator = compareType;
    mLeaf = 0;
}

OrvComparatorBag::OrvComparatorBag()
{
    Init();
}

void OrvComparatorBag::Init()
{
    mNot = false;
    mOperator = ORV_COMPARE_UNDEFINED;
    mpLeft = nullptr;
    mpRight = nullptr;
    mpComparator = nullptr;
    mLeaf = -1;
}

// Leaves mNot out: IsFullMatch applies it to the value returned here.
bool OrvComparatorBag::Combine(bool leftMatches, OrvComparable* object) const
{
    if (mOperator == ORV_COMPARE_AND)
        return leftMatches && (mpRight == nullptr || mpRight->IsFullMatch(object));
    return leftMatches || mpRight == nullptr || mpRight->IsFullMatch(object);
}

bool OrvComparatorBag::IsFullMatch(OrvComparable* object)
{
    // Groups of many members make long chains of left sub-bags: they are
    // walked down in a loop and combined on the way back up, so that only
    // right sub-bags (the members) cost a nested call.
    std::vector<const OrvComparatorBag*> chain;
    const OrvComparatorBag* node = this;
    bool result = true;
    // For ((m1 AND m2) AND m3) the loop ends at leaf m1 with the outer and the inner node in
    // chain; on the way back the inner node adds m2, then the outer one m3.
    while (true)
    {
        if (node->mpComparator != nullptr)
        {
            result = node->mpComparator->IsFullMatch(object);
            break;
        }
        // Tested after the comparator, because a leaf keeps ORV_COMPARE_UNDEFINED as its operator.
        if (node->mOperator == ORV_COMPARE_UNDEFINED)
        {
            OrvQuorel::Abort(OrvStringTools::InternalError("OrvComparatorBag::IsFullMatch", __LINE__, __FILE__,
                                                           "Comparator bag is malformed"));
            return false;
        }
        // Any other operator value counts as a match without asking the sub-bags; mNot still
        // applies below.
        if (node->mOperator != ORV_COMPARE_AND && node->mOperator != ORV_COMPARE_OR)
        {
            result = true;
            break;
        }
        chain.push_back(node);
        if (node->mpLeft == nullptr)
        {
            // A missing left sub-bag counts as a match; the node still looks
            // at its right one.
            chain.pop_back();
            // Combined here and therefore taken off the chain, which would otherwise combine this
            // node a second time.
            result = node->Combine(true, object);
            break;
        }
        node = node->mpLeft;
    }
    // The node the loop stopped at is not in chain, so its own negation is applied here.
    if (node->mNot)
        result = !result;
    for (auto it = chain.rbegin(); it != chain.rend(); ++it)
    {
        result = (*it)->Combine(result, object);
        if ((*it)->mNot)
            result = !result;
    }
    return result;
}

// Compact text puts each bag in brackets: a negated AND of two leaves x and y reads !((x) && (y)).
std::string OrvComparatorBag::Dump(int indent, int compact)
{
    const std::string prefix = OrvStringTools::FillUp("", indent, true, ' ');
    const std::string header =
        mLeaf != 0 ? prefix + "|---- ComparatorBagLeaf "
                   : prefix + "|---- ComparatorBag [" + OrvComparator::CompareTypeToString(mOperator) + "]";
    const bool logMode = compact == 0;
    if (logMode)
    {
        BagInfoLine(header);
        if (mNot)
            BagInfoLine(prefix + "| NOT");
    }
    // In log mode the header and NOT lines are already written when a malformed bag is stopped
    // here.
    if (mpComparator == nullptr && mOperator == ORV_COMPARE_UNDEFINED)
    {
        OrvQuorel::Abort(OrvStringTools::InternalError("OrvComparatorBag::Dump", __LINE__, __FILE__,
                                                       "Comparator bag is malformed (II)"));
        return std::string();
    }
    if (logMode)
    {
        if (mpComparator != nullptr)
        {
            mpComparator->Dump(indent + 2, 0);
        }
        else
        {
            if (mpLeft != nullptr)
                mpLeft->Dump(indent + 2, 0);
            BagInfoLine(prefix + (mOperator == ORV_COMPARE_AND ? "| AND" : "| OR"));
            if (mpRight != nullptr)
                mpRight->Dump(indent + 2, 0);
        }
        BagInfoLine(header);
        return std::string();
    }
    std::string text = mNot ? "!(" : "(";
    if (mpComparator != nullptr)
    {
        text += mpComparator->Dump(indent + 2, 1);
    }
    else
    {
        text += mpLeft != nullptr ? mpLeft->Dump(indent + 2, 1) : "[NULLBAG]";
        text += mOperator == ORV_COMPARE_AND ? " && " : " || ";
        text += mpRight != nullptr ? mpRight->Dump(indent + 2, 1) : "[NULLBAG]";
    }
    return text + ")";
}

void OrvComparatorBag::DumpToLog(int indent)
{
    // The compact text carries no leading blanks of its own, so they are added here.
    BagInfoLine(OrvStringTools::FillUp("", indent, true, ' ') + Dump(0, 1));
}

void OrvComparatorBag::DeleteTree(OrvComparatorBag* root)
{
    std::vector<OrvComparatorBag*> pending;
    if (root != nullptr)
        pending.push_back(root);
    // Sub-bags are noted before their parent is deleted, since its pointers are gone afterwards.
    // Each bag and comparator may hang in the tree only once, or it would be deleted twice.
    while (!pending.empty())
    {
        OrvComparatorBag* bag = pending.back();
        pending.pop_back();
        if (bag->mpLeft != nullptr)
            pending.push_back(bag->mpLeft);
        if (bag->mpRight != nullptr)
            pending.push_back(bag->mpRight);
        delete bag->mpComparator;
        delete bag;
    }
}
