#pragma once

#include <string>

// The driver's rules that switch options; options are read with
// OrvOptionValue.
class OrvDriverOptions
{
public:
    OrvDriverOptions() = delete;

    // A default rule: switches the option only while nobody has set it.
    static void Default(const std::string& name, const std::string& value);
    // A forced rule: switches the option whatever its state. A locked option
    // refuses both kinds.
    static void Force(const std::string& name, const std::string& value);
    static void Lock(const std::string& name);
};
