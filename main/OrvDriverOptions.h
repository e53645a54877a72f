#pragma once

#include <string>

class OrvOption;

// How the driver reads and switches options: the one place that knows the
// option list's types, so that the driver's rules read as plain values.
class OrvDriverOptions
{
public:
    OrvDriverOptions() = delete;

    // The installed option of that name, or null (no list, unknown name).
    static OrvOption* Find(const std::string& name);
    // The value as text: the enum or string value, an int in decimal, a bool
    // as "Yes" or "No"; empty for an unknown option.
    static std::string Text(const std::string& name);
    static bool IsYes(const std::string& name);
    static int Int(const std::string& name);
    static bool IsSet(const std::string& name);

    // A default rule: switches the option only while nobody has set it.
    static void Default(const std::string& name, const std::string& value);
    // A forced rule: switches the option whatever its state. A locked option
    // refuses both kinds.
    static void Force(const std::string& name, const std::string& value);
    static void Lock(const std::string& name);
};
