#pragma once

#include <span>
#include <string>

// Which options data from input files may set. Input files (a QLN file's
// j0Note entity, option hooks in product labels) are not trusted: an option
// may be set from them only when it is on the list of harmless ones, whatever
// the value; every other option, and any name the list does not know, is
// refused. Every option of the table has a verdict with its reason, so a new
// option is refused until someone judges it.
class OrvOptionInputPolicy
{
public:
    struct Verdict
    {
        const char* name;   // as in the option table
        bool allowed;       // input data may set it
        const char* reason; // why it is harmless, or why it is refused
    };

    // Every verdict, allowed and refused, in no particular order.
    static std::span<const Verdict> GetVerdicts();

    // The verdict on an option, by its name as the option list takes it:
    // the table's name, or the name without the "Quorel" prefix (exact case).
    // Null for a name the list does not know.
    static const Verdict* FindVerdict(const std::string& name);

    // Whether input data may give the option this value: the option is on the
    // list of harmless ones, and the value reads the same in every process
    // that takes it: no line break or NUL (a sub-process's option file holds
    // one setting a line) and no %VARIABLE% reference (its reader expands them).
    static bool Allows(const std::string& name, const std::string& value);

    // Allows(); a refusal writes a severe warning that names the option and
    // the source. Callers skip the setting when it returns false.
    static bool CheckFromInput(const std::string& name, const std::string& value, const std::string& source);
};
