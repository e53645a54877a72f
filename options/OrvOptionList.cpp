/*
 * Holds the process-wide pointer to the option list and works out which cheat sheet a run reads.
 * AsksForReverse takes the direction from the options, ReadsReverseCheatSheet narrows it to the
 * sheet to use, and GetCheatSheetFile turns that into a path from the environment.
 */
#include "options/OrvOptionList.h"

#include <cassert>

#include "base/strings/OrvHooks.h"
#include "base/strings/OrvOptionGeneration.h"
#include "base/system/OrvSystemTools.h"
#include "options/OrvBaseSettingsPush.h"
#include "options/OrvOpt.h"
#include "options/OrvOptionValue.h"

OrvOptionListItf* OrvOptionList::smpOptionList = nullptr;

OrvOptionListItf* OrvOptionList::Get()
{
    assert(smpOptionList != NULL);
    return smpOptionList;
}

void OrvOptionList::Set(OrvOptionListItf* list)
{
    // Stored before the calls below, so that code they run finds the new list through Get or Peek.
    smpOptionList = list;
    OrvOptionGeneration::Note();
    // An installed list answers the typed accessors, also where nothing
    // else has filled the option entries of the hooks.
    if (list != nullptr && !OrvHooks::Installed().optionText)
        OrvOptionValue::InstallHooks();
    OrvBaseSettingsPush::Push();
}

std::string OrvOptionList::GetCheatSheetFile(bool reverse)
{
    return OrvSystemTools::GetEnvVar(GetCheatSheetVariable(reverse));
}

std::string OrvOptionList::GetCheatSheetVariable(bool reverse)
{
    const std::string suffix = reverse ? "_CHEAT_SHEET_REVERSE" : "_CHEAT_SHEET";
    // A variable set to the empty text counts as unnamed here: with QUOREL_CHEAT_SHEET empty, the
    // DRAVONEL_ name is returned, even if that one names nothing either.
    if (!OrvSystemTools::GetEnvVar("QUOREL" + suffix).empty())
        return "QUOREL" + suffix;
    return "DRAVONEL" + suffix;
}

bool OrvOptionList::CheatSheetIsNamed(bool reverse)
{
    const std::string suffix = reverse ? "_CHEAT_SHEET_REVERSE" : "_CHEAT_SHEET";
    return OrvSystemTools::IsEnvVarDefined("QUOREL" + suffix) || OrvSystemTools::IsEnvVarDefined("DRAVONEL" + suffix);
}

bool OrvOptionList::ReadsReverseCheatSheet(bool reverseRun)
{
    return reverseRun && CheatSheetIsNamed(true);
}

bool OrvOptionList::AsksForReverse()
{
    return OrvOpt::QuorelReverse() || OrvOpt::QuorelScanDisallowed() == OrvOptEnum::QuorelScanDisallowed::Only;
}
