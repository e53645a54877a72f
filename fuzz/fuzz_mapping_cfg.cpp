// The mapping configuration file on any text, and the lookups into what it
// gave. Properties: reading ends whatever the nesting (no stack overflow, no
// work beyond the text's size), every item sits at the position and level it
// is listed at, and each listed item is found again by its access code.
#include <string>

#include "base/strings/OrvError.h"
#include "fuzz/FuzzSupport.h"
#include "fuzz/FuzzQln.h"
#include "options/OrvOptionList.h"
#include "options/OrvOptionListImpl.h"
#include "qln/OrvQLNMappingUtils.h"
#include "tests/support/OrvQLNTestState.h"

namespace
{
void CheckItems(const std::string& hash, const OrvQLNMapItemList& items, int level, const std::string& code)
{
    for (size_t i = 0; i < items.size(); ++i)
    {
        const OrvQLNMapItem& item = items[i];
        FUZZ_CHECK(item.position == static_cast<int>(i) + 1);
        FUZZ_CHECK(item.level == level);
        const std::string own = code + std::to_string(i + 1) + "p";
        if (item.nested != nullptr)
        {
            int isAggregate = -1;
            (void)OrvQLNMappingUtils::GetQlnMapItem(hash, own, isAggregate);
            FUZZ_CHECK(isAggregate == static_cast<int>(item.nested->size()));
            CheckItems(hash, *item.nested, level + 1, own);
        }
        else
        {
            FUZZ_CHECK(OrvQLNMappingUtils::GetQlnMapItem(hash, own) == item.text);
        }
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const std::string path = []
    {
        FuzzQuietLogs();
        auto* list = new OrvOptionListImpl();
        OrvOptionList::Set(list);
        const std::string name = FuzzFolder() + "/mapping.cfg";
        list->ProcessWord(("-QuorelMappingCfg=" + name).c_str(), 0);
        return name;
    }();
    FuzzWrite("mapping.cfg", data, size);
    OrvQLNTestState::ResetMappingUtils();
    try
    {
        OrvQLNMappingUtils::ScanMappingFile();
    }
    catch (const OrvError&)
    {
        OrvQLNTestState::ResetMappingUtils();
        return 0;
    }
    for (const auto& [hash, entity] : OrvQLNMappingUtils::GetMap())
        CheckItems(hash, entity.items, 1, "");
    // Nothing of the run is kept: a run that frees what it made is no leak suspect.
    OrvQLNTestState::ResetMappingUtils();
    return 0;
}
