#include "options/OrvOptionI.h"

#include <cerrno>
#include <cstdlib>
#include <utility>

OrvOptionI::OrvOptionI(std::string name, std::string shortName, std::string description, bool optional, bool quiet,
                       uint32_t mask, int32_t defaultValue, int32_t group, int32_t position)
    : OrvOption(std::move(name), std::move(shortName), std::move(description), optional, quiet, mask, group, position),
      mIntValue(defaultValue)
{
    mType = TYPE_INT;
    mValue = std::to_string(defaultValue);
    mBaseValue = mValue;
    Mirror();
}

std::string OrvOptionI::GetValidValuesText() const
{
    return ">Any integer<";
}

bool OrvOptionI::SetValue(const std::string& value)
{
    if (RefuseLocked(value))
        return true;
    // A number that is not a whole integer ("12abc", "abc", "", out of range) is
    // refused rather than read as its leading digits, so a typo never turns
    // into a silent different setting.
    const char* begin = value.c_str();
    char* end = nullptr;
    errno = 0;
    long number = std::strtol(begin, &end, 10);
    while (end != nullptr && *end == ' ')
        ++end;
    if (end == begin || *end != '\0' || errno == ERANGE || number < INT32_MIN || number > INT32_MAX)
        return false;
    mIntValue = static_cast<int32_t>(number);
    mValue = value;
    MarkSet();
    Mirror();
    return true;
}

bool OrvOptionI::SetValue(int value)
{
    if (RefuseLockedTyped())
        return true;
    mIntValue = value;
    mValue = std::to_string(value);
    MarkSet();
    Mirror();
    return true;
}
