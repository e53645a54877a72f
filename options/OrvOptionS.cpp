/*
 * Stores a text option's value unchecked: the constructor and SetValue both write mValue first and
 * call Mirror last.
 */
#include "options/OrvOptionS.h"

#include <ostream>
#include <utility>

#include "nxwrapper/ORVNXSysUtils.h"

OrvOptionS::OrvOptionS(std::string name, std::string shortName, std::string description, bool optional, bool quiet,
                       uint32_t mask, std::string defaultValue, int32_t group, int32_t position)
    : OrvOption(std::move(name), std::move(shortName), std::move(description), optional, quiet, mask, group, position)
{
    mType = TYPE_STRING;
    mValue = std::move(defaultValue);
    // Copied from mValue because defaultValue has already been moved from.
    mBaseValue = mValue;
    Mirror();
}

std::ostream& OrvOptionS::Print(std::ostream& os) const
{
    return os << "Stringoption: " << mName << " (" << mShortName << ")"
              << "  Wert: " << mValue << std::endl;
}

std::string OrvOptionS::GetValidValuesText() const
{
    return ">Any string<";
}

bool OrvOptionS::SetValue(const std::string& value)
{
    // A refused value still returns true, so the result does not tell the caller that mValue kept
    // its old text.
    if (RefuseLocked(value))
        return true;
    mValue = value;
    MarkSet();
    // Runs on each accepted change but not in the constructor.
    if (mName == "QuorelGenericTestSwitch")
        ORVNXSysUtils_InitGenericTestSwitch(value.c_str());
    Mirror();
    return true;
}
