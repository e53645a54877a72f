#pragma once

#include <string>

#include "options/OrvOptionListItf.h"

// The access point of the global option list.
class OrvOptionList
{
public:
    static constexpr int CONSOLE = 1;
    static constexpr int LOGFILE = 2;

    // The installed list; calling it before Set is a programming error.
    static OrvOptionListItf* Get();
    // The installed list or null, without the check of Get: for code that
    // also runs before the driver installs the list (and in other tests).
    static OrvOptionListItf* Peek() { return smpOptionList; }
    // Installs a list (no ownership); null uninstalls it. The option entries
    // of OrvHooks read the list from then on unless something else fills them.
    static void Set(OrvOptionListItf* list);

    // The cheat sheet of the run: the file named by QUOREL_CHEAT_SHEET
    // (QUOREL_CHEAT_SHEET_REVERSE in the reverse direction), else by the
    // DRAVONEL_ variant; empty when none is named. A fixed file in a shared
    // folder would let any local user lock the options of every run.
    static std::string GetCheatSheetFile(bool reverse);
    // The variable whose file GetCheatSheetFile gives.
    static std::string GetCheatSheetVariable(bool reverse);
    // Whether one of the two variables is set, also to the empty text: a
    // reverse run whose variable names no file reads no cheat sheet.
    static bool CheatSheetIsNamed(bool reverse);
    // Whether a run of that direction reads the reverse cheat sheet: a
    // reverse run without a reverse variable reads the forward one.
    static bool ReadsReverseCheatSheet(bool reverseRun);
    // The direction the options give the run, decided before its cheat sheet
    // is read: reverse for QuorelReverse and for a scan only.
    static bool AsksForReverse();

private:
    static OrvOptionListItf* smpOptionList;
};
