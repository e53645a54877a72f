#pragma once

#include <vector>

class OrvComparatorBag;
class OrvComparatorList;
class OrvXMLEntity;
class OrvXMLFileGeneric;

// Finds the entities of a read document that satisfy a comparator list or
// bag: one test per entity, matches in document order. The entities stay
// the document's.
class OrvXMLQuery
{
public:
    explicit OrvXMLQuery(OrvXMLFileGeneric* file) : mpXMLFile(file) {}
    ~OrvXMLQuery() = default;

    std::vector<OrvXMLEntity*> GetEntities(OrvComparatorList* list);
    std::vector<OrvXMLEntity*> GetEntities(OrvComparatorBag* bag);
    // The one match; null with a warning and the condition's dump when there
    // is none or more than one.
    OrvXMLEntity* GetEntity(OrvComparatorList* list);
    OrvXMLEntity* GetEntity(OrvComparatorBag* bag);

private:
    template <typename Condition> std::vector<OrvXMLEntity*> Select(Condition* condition);
    template <typename Condition> OrvXMLEntity* SelectOne(Condition* condition);

    OrvXMLFileGeneric* mpXMLFile;
};
