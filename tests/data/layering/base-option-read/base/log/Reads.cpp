// A base source that reads options, and one line that only looks alike.
#include "base/strings/OrvOpt.h"

int Level()
{
    // OrvBaseSettings::Current().subProcLevel is what it should read.
    return OrvOpt::QuorelSubProcLevel() + OrvHooks::OptionInt(name);
}
