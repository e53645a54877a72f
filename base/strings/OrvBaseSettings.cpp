#include "base/strings/OrvBaseSettings.h"

namespace
{
// Made at its first use: lines are written during static initialisation.
OrvBaseSettings& Stored()
{
    static OrvBaseSettings settings;
    return settings;
}
} // namespace

const OrvBaseSettings& OrvBaseSettings::Current()
{
    return Stored();
}

void OrvBaseSettings::Set(const OrvBaseSettings& settings)
{
    Stored() = settings;
}
