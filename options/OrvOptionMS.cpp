/*
 * Splits a semicolon-separated text into items and answers lookups on them. SetValue rebuilds the
 * item list from scratch and stores the unsplit text beside it; HasValue and GetValueAt read that
 * list alone.
 */
#include "options/OrvOptionMS.h"

#include <algorithm>
#include <ostream>
#include <utility>

OrvOptionMS::OrvOptionMS(std::string name, std::string shortName, std::string description, bool optional, bool quiet,
                         uint32_t mask, std::string defaultValue, int32_t group, int32_t position)
    : OrvOptionS(std::move(name), std::move(shortName), std::move(description), optional, quiet, mask, defaultValue,
                 group, position)
{
    mType = TYPE_MULTISTRING;
    mValue = defaultValue;
    mBaseValue = defaultValue;
}

std::ostream& OrvOptionMS::Print(std::ostream& os) const
{
    return OrvOptionS::Print(os);
}

std::string OrvOptionMS::GetValidValuesText() const
{
    return ">Any multi-string a;b;c, separated by semicolons<";
}

bool OrvOptionMS::SetValue(const std::string& value)
{
    if (RefuseLocked(value))
        return true;
    mValues.clear();
    size_t pos = 0;
    for (size_t hit; (hit = value.find(';', pos)) != std::string::npos; pos = hit + 1)
        mValues.push_back(value.substr(pos, hit - pos));
    // Runs even when no semicolon is left: "a;;b" gives "a", "" and "b", and an empty text gives
    // one empty item, not none.
    mValues.push_back(value.substr(pos));
    mValue = value;
    MarkSet();
    Mirror();
    return true;
}

bool OrvOptionMS::HasValue(const std::string& value) const
{
    return std::find(mValues.begin(), mValues.end(), value) != mValues.end();
}

std::string OrvOptionMS::GetValueAt(int index) const
{
    // An index out of range gives the same empty string as an empty item; only GetValueCount tells
    // the two apart.
    if (index < 0 || index >= GetValueCount())
        return "";
    return mValues[static_cast<size_t>(index)];
}
