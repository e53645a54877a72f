#pragma once

#include <string>

#include "options/OrvOpt.h"

// The driver's rules that switch options.
class OrvDriverOptions
{
public:
    OrvDriverOptions() = delete;

    // A default rule: switches the option only while nobody has set it.
    static void Default(OrvOptId id, const std::string& value);
    // A forced rule: switches the option whatever its state. A locked option
    // refuses both kinds.
    static void Force(OrvOptId id, const std::string& value);
    static void Lock(OrvOptId id);
};
