#pragma once
// Helpers over node names and switches, shared by AsmNode's source files only.

#include <string>
#include <string_view>

#include "base/system/OrvSystemTools.h"

namespace AsmNodeInternal
{

const char* const kNullName = "/NULL";

inline bool IsNoFileName(const std::string& name)
{
    return name.empty() || name == kNullName;
}

inline bool AsmNodeSwitch(std::string_view name)
{
    return OrvSystemTools::TestSwitchIsSetTo(name) != 0;
}

} // namespace AsmNodeInternal
