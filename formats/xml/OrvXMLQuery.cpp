/*
 * Runs a condition over all entities of a document. The public methods only forward to two
 * templates, so list and bag share the same search and the same check for a unique result.
 */
#include "formats/xml/OrvXMLQuery.h"

#include <string>

#include "base/log/OrvQuorel.h"
#include "formats/xml/OrvComparatorBag.h"
#include "formats/xml/OrvComparatorList.h"
#include "formats/xml/OrvXMLEntity.h"
#include "formats/xml/OrvXMLFileGeneric.h"

namespace
{
// The overloads hide that the two Dump methods take different arguments; SelectOne needs one for
// every condition type.
void DumpCondition(OrvComparatorList* list)
{
    list->Dump(0);
}

void DumpCondition(OrvComparatorBag* bag)
{
    bag->Dump(0, 0);
}
} // namespace

// Without a document the result is empty, which SelectOne then reports as 0 results.
template <typename Condition> std::vector<OrvXMLEntity*> OrvXMLQuery::Select(Condition* condition)
{
    std::vector<OrvXMLEntity*> found;
    if (mpXMLFile == nullptr)
        return found;
    for (OrvXMLEntity* entity : mpXMLFile->GetAllEntities())
        if (condition->IsFullMatch(entity))
            found.push_back(entity);
    return found;
}

// Searches the whole document even after a second match, because the warning states the full
// number.
template <typename Condition> OrvXMLEntity* OrvXMLQuery::SelectOne(Condition* condition)
{
    const std::vector<OrvXMLEntity*> found = Select(condition);
    if (found.size() == 1)
        return found.front();
    OrvQuorel::Output("Query does not give a unique result (#results = " + std::to_string(found.size()) + ")", "",
                      ORV_OUT_WARNING);
    DumpCondition(condition);
    return nullptr;
}

std::vector<OrvXMLEntity*> OrvXMLQuery::GetEntities(OrvComparatorList* list)
{
    return Select(list);
}

std::vector<OrvXMLEntity*> OrvXMLQuery::GetEntities(OrvComparatorBag* bag)
{
    return Select(bag);
}

OrvXMLEntity* OrvXMLQuery::GetEntity(OrvComparatorList* list)
{
    return SelectOne(list);
}

OrvXMLEntity* OrvXMLQuery::GetEntity(OrvComparatorBag* bag)
{
    return SelectOne(bag);
}
