#pragma once

#include <string>

#include "options/OrvOpt.h"

class OrvOption;

// The one way to read an option of the installed option list by name.
// Every accessor copes with a missing list or a missing option (unit tests
// and the start of a run have none): the option then counts as unset, with
// the default of the option table.
class OrvOptionValue
{
public:
    // The option, or null; "Quorel" in front of the program's own option
    // names may be left out.
    static OrvOption* Find(const std::string& name);
    static OrvOption* Find(OrvOptId id) { return Find(OrvOptName(id)); }
    // The value as text: the chosen value of an enumeration, "1" or "0" for a
    // switch, the number of a whole-number option, else the option's value.
    static std::string Text(const std::string& name);
    static bool Bool(const std::string& name);
    // The value of a whole-number option, or the fallback for any other text.
    static int Int(const std::string& name, int fallback = 0);
    static bool IsSet(const std::string& name);
    // False when there is no such option or it refuses the value.
    static bool Set(const std::string& name, const std::string& value);

    // A label may carry option settings ("-Quorel<Name>=<value>" words):
    // each allowed one is switched to; the result is the label's first word,
    // or empty when the label holds no such setting.
    static std::string SwitchFromLabel(const std::string& text);

    // Points the option entries of OrvHooks at the installed option list.
    static void InstallHooks();
};
