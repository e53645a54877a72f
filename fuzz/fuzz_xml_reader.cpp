// The generic XML reader and the attribute match rule files on any text.
// The first byte picks the document's encoding (ISO 8859-1 or UTF-8), the
// rest is the document. Properties: the tree holds every entity once, each
// after its father; numbering the lines gives each entity the line the
// written tree puts it on; a rule bag built from the tree evaluates and dumps on every entity;
// a malformed rule ends in the run's own error, never elsewhere.
#include <cstdint>
#include <sstream>
#include <string>
#include <unordered_set>
#include <vector>

#include "base/log/OrvProcessStatus.h"
#include "base/strings/OrvError.h"
#include "formats/xml/OrvComparator.h"
#include "formats/xml/OrvComparatorBag.h"
#include "formats/xml/OrvXMLAttributeMatchDef.h"
#include "formats/xml/OrvXMLEntity.h"
#include "formats/xml/OrvXMLReaderGeneric.h"
#include "fuzz/FuzzSupport.h"
#include "tests/support/OrvLogTestState.h"

namespace
{

void CheckTree(OrvXMLFileGeneric& tree)
{
    std::unordered_set<OrvXMLEntity*> seen;
    for (OrvXMLEntity* entity : tree.GetAllEntities())
    {
        FUZZ_CHECK(seen.insert(entity).second);
        FUZZ_CHECK(entity->GetFather() == nullptr || seen.count(entity->GetFather()) == 1);
        FUZZ_CHECK(static_cast<int>(entity->GetAttributes().size()) == entity->GetAttrCount());
        FUZZ_CHECK(entity->GetPath().GetDepth() >= 1);
    }
    // Numbering writes nothing but gives every entity the line that writing
    // the tree puts it on.
    OrvXMLEntity::ResetLineCount();
    std::ostringstream written;
    for (OrvXMLEntity* root : tree.GetRootEntities())
        root->Serialize(&written, 0, 0);
    std::vector<int> lines;
    for (OrvXMLEntity* entity : tree.GetAllEntities())
        lines.push_back(entity->GetLineNumber());
    tree.AssignLineNumbers();
    for (size_t i = 0; i < lines.size(); ++i)
        FUZZ_CHECK(tree.GetAllEntities()[i]->GetLineNumber() == lines[i]);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    OrvLogTestState::ResetQuorel();
    OrvProcessStatus::GetInstance()->Reset();
    FuzzQuietLogs();
    const std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
    OrvXMLReaderGeneric reader;
    reader.SetEncoding((data[0] & 1) != 0 ? 2 : 1);
    const int result = reader.ParseString(text);
    FUZZ_CHECK(result == 0 || OrvProcessStatus::GetInstance()->GetCurrent() == 11);
    OrvXMLFileGeneric& tree = *reader.GetXMLFile();
    CheckTree(tree);
    if (result != 0)
        return 0;
    OrvXMLAttributeMatchDef definition(&tree);
    OrvComparatorBag* bag = nullptr;
    try
    {
        bag = definition.GetComparatorBag();
    }
    catch (const OrvError&)
    {
        return 0;
    }
    FUZZ_CHECK(bag != nullptr);
    for (OrvXMLEntity* entity : tree.GetAllEntities())
        bag->IsFullMatch(entity);
    FUZZ_CHECK(!bag->Dump(0, 1).empty());
    OrvComparatorBag::DeleteTree(bag);
    return 0;
}
