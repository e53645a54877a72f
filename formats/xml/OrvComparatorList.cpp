/*
 * Evaluates and prints a flat list of comparators, each held with a mandatory flag. AddComparator
 * fills the list, IsFullMatch asks the comparators in that order until one of them fails, and mNot
 * inverts the outcome at the end. The list stores bare pointers, so the comparators must outlive
 * its use of them.
 */
#include "formats/xml/OrvComparatorList.h"

#include "base/log/OrvQuorel.h"
#include "base/strings/OrvStringTools.h"
#include "formats/xml/OrvComparator.h"

namespace
{
} // namespace

OrvComparatorList::OrvComparatorList(OrvComparator* first, int mandatory, int compareType)
{
    Init();
    mCompareType = compareType;
    AddComparator(first, mandatory);
}

OrvComparatorList::OrvComparatorList()
{
    Init();
}

void OrvComparatorList::Init()
{
    mComparators.clear();
    mNot = false;
    mCompareType = ORV_COMPARE_UNDEFINED;
}

void OrvComparatorList::AddComparator(OrvComparator* comparator, int mandatory)
{
    // Entries are told apart by pointer: two comparators with the same content are both kept.
    for (auto& entry : mComparators)
    {
        if (entry.first == comparator)
        {
            entry.second = mandatory;
            return;
        }
    }
    mComparators.emplace_back(comparator, mandatory);
}

bool OrvComparatorList::IsFullMatch(OrvComparable* object)
{
    // This returns before mNot is looked at, so a negated list without compare type gives false as
    // well.
    if (mCompareType == ORV_COMPARE_UNDEFINED)
    {
        OrvQuorel::PrintSevereWarning(OrvStringTools::InternalError(
            "OrvComparatorList::IsFullMatch", __LINE__, __FILE__, "Comparator list does not have a compare type"));
        return false;
    }
    // An empty list keeps this start value and matches, or fails when negated.
    bool result = true;
    for (auto entry = mComparators.begin(); result && entry != mComparators.end(); ++entry)
    {
        if (mCompareType == ORV_COMPARE_AND)
            result = entry->first->IsFullMatch(object);
        else if (mCompareType == ORV_COMPARE_OR && entry->second == 1)
            result = entry->first->IsFullMatch(object);
        else if (mCompareType != ORV_COMPARE_OR)
            break;
    }
    return mNot ? !result : result;
}

void OrvComparatorList::Dump(int indent)
{
    OrvQuorel::Print(" ----- Comparatorlist [" + OrvComparator::CompareTypeToString(mCompareType) +
                         "] with size = " + std::to_string(mComparators.size()) + " -----",
                     "", ORV_OUT_INFO, 1, 0, 0, 0);
    // Numbering starts at 0 and follows the order of adding.
    int n = 0;
    for (const auto& [comparator, mandatory] : mComparators)
    {
        OrvQuorel::Print(std::string(" ----- ") + (mandatory != 1 ? "non-" : "") + "mandatory comparator # " +
                             std::to_string(n++) + "-----",
                         "", ORV_OUT_INFO, 1, 0, 0, 0);
        comparator->Dump(indent, 0);
    }
}
