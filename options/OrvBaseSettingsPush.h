#pragma once

#include <string>

#include "base/strings/OrvBaseSettings.h"

// Keeps the base layer's settings what the options say: every place where
// an option value, the installed option list or the option entries of the
// hooks change calls it, and it sets OrvBaseSettings from the options.
class OrvBaseSettingsPush
{
public:
    // The base settings the options give now.
    static OrvBaseSettings FromOptions();
    // Sets the base settings from the options.
    static void Push();
    // After the option of that name changed: pushes when the base settings
    // hold it (most options they do not).
    static void OptionChanged(const std::string& name);
};
