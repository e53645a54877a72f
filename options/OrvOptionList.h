#pragma once

#include "options/OrvOptionListItf.h"

// The access point of the global option list.
class OrvOptionList {
public:
    static constexpr int CONSOLE = 1;
    static constexpr int LOGFILE = 2;

    // The installed list; calling it before Set is a programming error.
    static OrvOptionListItf* Get();
    // The installed list or null, without the check of Get: for code that
    // also runs before the driver installs the list (and in other tests).
    static OrvOptionListItf* Peek() { return smpOptionList; }
    // Installs a list (no ownership); null uninstalls it.
    static void Set(OrvOptionListItf* list);

private:
    static OrvOptionListItf* smpOptionList;
};
