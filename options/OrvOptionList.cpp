#include "options/OrvOptionList.h"

#include <cassert>

#include "base/system/OrvSystemTools.h"

OrvOptionListItf* OrvOptionList::smpOptionList = nullptr;

OrvOptionListItf* OrvOptionList::Get()
{
    assert(smpOptionList != NULL);
    return smpOptionList;
}

void OrvOptionList::Set(OrvOptionListItf* list)
{
    smpOptionList = list;
}

std::string OrvOptionList::GetCheatSheetFile(bool reverse)
{
    const std::string suffix = reverse ? "_CHEAT_SHEET_REVERSE" : "_CHEAT_SHEET";
    std::string file = OrvSystemTools::GetEnvVar("QUOREL" + suffix);
    if (file.empty())
        file = OrvSystemTools::GetEnvVar("DRAVONEL" + suffix);
    return file;
}
