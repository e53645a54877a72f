/*
 * Keeps a real number together with its text. A value given as text is parsed and its text stored;
 * a value given as a double is stored and its text formatted from it.
 */
#include "options/OrvOptionR.h"

#include <charconv>
#include <cstdlib>
#include <utility>

#include "base/system/OrvSystemTools.h"

namespace
{

// "%f" in the "C" locale, whatever the process locale says.
std::string FormatFixed(double value)
{
    // The largest double has 309 digits before the point, so with sign, point and six decimals it
    // fits.
    char buffer[400];
    auto result = std::to_chars(buffer, buffer + sizeof(buffer), value, std::chars_format::fixed, 6);
    return std::string(buffer, result.ptr);
}

} // namespace

OrvOptionR::OrvOptionR(std::string name, std::string shortName, std::string description, bool optional, bool quiet,
                       uint32_t mask, double defaultValue, int32_t group, int32_t position)
    : OrvOption(std::move(name), std::move(shortName), std::move(description), optional, quiet, mask, group, position),
      mRealValue(defaultValue)
{
    mType = TYPE_REAL;
    mValue = FormatFixed(defaultValue);
    mBaseValue = mValue;
}

std::string OrvOptionR::GetValidValuesText() const
{
    return ">Any C-interpretable real number in correct locale<";
}

bool OrvOptionR::SetValue(const std::string& value)
{
    if (RefuseLocked(value))
        return true;
    std::string text = value;
    // A comma counts as the decimal point, never as a thousands separator: "2,5" is 2.5 and
    // "1,000" is 1.
    for (char& c : text)
        if (c == ',')
            c = '.';
    if (text.find_first_not_of(" \t\n\v\f\r") == std::string::npos)
    {
        // Nothing to scan: the text is taken, the number stays.
        mValue = text;
        MarkSet();
        return true;
    }
    char* end = nullptr;
    // strtod takes its decimal point from the process locale, so the switch encloses the call and
    // is undone before any return.
    OrvSystemTools::SetLocaleToEnglish();
    double number = std::strtod(text.c_str(), &end);
    OrvSystemTools::ResetLocale();
    if (end == text.c_str())
        return false;
    // Trailing words would hide a typo behind a half-read number.
    while (*end == ' ')
        ++end;
    // "2.5 mm" is refused here, with the old number and text still in place.
    if (*end != '\0')
        return false;
    mRealValue = number;
    mValue = text;
    MarkSet();
    return true;
}

bool OrvOptionR::SetValue(double value)
{
    if (RefuseLockedTyped())
        return true;
    mRealValue = value;
    // The text is rounded to six decimals, the number is not: 0.1234567 reads "0.123457".
    mValue = FormatFixed(value);
    MarkSet();
    return true;
}
