/*
 * Turns a colour text into three components and back into a display text. SetValue looks the
 * stripped text up among the named colours first and otherwise reads it as "r,g,b"; both ways end
 * in the overload for three numbers, which stores the components. A text that is neither gives
 * white and the answer false. GetColor narrows the stored doubles to float for its callers.
 */
#include "options/OrvOptionC.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <utility>

#include "base/system/OrvSystemTools.h"
#include "base/strings/OrvStrUtils.h"

namespace
{

struct NamedColor
{
    const char* name;
    double red;
    double green;
    double blue;
};

constexpr NamedColor kNamedColors[] = {
    {"black", 0, 0, 0},  {"green", 0, 1, 0},   {"blue", 0, 0, 1},
    {"yellow", 1, 1, 0}, {"red", 1, 0, 0},     {"white", 1, 1, 1},
    {"cyan", 0, 1, 1},   {"magenta", 1, 0, 1}, {"Nordane Default", 0.498, 0, 0.8862},
};

// One field of "r,g,b": a number, clamped to 0..1; false when nothing converts.
bool ScanComponent(const std::string& field, double& component)
{
    char* end = nullptr;
    // strtod takes its decimal sign from the locale, so under a locale with a decimal comma "0.5"
    // would stop after the 0. The locale is reset before the first return, so neither outcome
    // leaves it changed.
    OrvSystemTools::SetLocaleToEnglish();
    double number = std::strtod(field.c_str(), &end);
    OrvSystemTools::ResetLocale();
    if (end == field.c_str())
        return false;
    // "1.7" becomes 1 and "-2" becomes 0. Text after the number is ignored, so "0.5x" counts as
    // 0.5.
    component = std::clamp(number, 0.0, 1.0);
    return true;
}

// to_chars writes a point in every locale. 0.8862 gives "0.89".
std::string Fixed2(double value)
{
    char buffer[64];
    auto result = std::to_chars(buffer, buffer + sizeof(buffer), value, std::chars_format::fixed, 2);
    return std::string(buffer, result.ptr);
}

} // namespace

OrvOptionC::OrvOptionC(std::string name, std::string shortName, std::string description, bool optional, bool quiet,
                       uint32_t mask, std::string defaultValue, int32_t group, int32_t position)
    : OrvOption(std::move(name), std::move(shortName), std::move(description), optional, quiet, mask, group, position)
{
    mType = TYPE_COLOR;
    mNamedColor = false;
    SetBaseValue(defaultValue);
    // Parsing the default went through SetValue and MarkSet, which raised the flag and moved the
    // state to 2; a default must not count as a set value.
    mIsSet = false;
    mState = 1;
}

std::string OrvOptionC::GetValue() const
{
    // A named colour reads back under the name it was given; numbers read back in display form, so
    // "1,0,0" gives "Red: 1.00 Green: 0.00 Blue: 0.00".
    if (mNamedColor)
        return mValue;
    return "Red: " + Fixed2(mRed) + " Green: " + Fixed2(mGreen) + " Blue: " + Fixed2(mBlue);
}

std::string OrvOptionC::GetValidValuesText() const
{
    return ">N/A<";
}

// Strips spaces only, not tabs; a text of nothing but spaces becomes empty.
std::string OrvOptionC::StripBlanks(const std::string& text)
{
    size_t begin = text.find_first_not_of(' ');
    if (begin == std::string::npos)
        return "";
    size_t end = text.find_last_not_of(' ');
    return text.substr(begin, end - begin + 1);
}

bool OrvOptionC::IsZeroText(const std::string& text)
{
    // Tests characters without parsing a number: "0.00" passes, "-0" and the empty text do not.
    return !text.empty() && text.find_first_not_of("0.") == std::string::npos;
}

bool OrvOptionC::SetValue(const std::string& value)
{
    if (RefuseLocked(value))
        return true;
    std::string text = StripBlanks(value);
    mValue = text;
    MarkSet();
    // Cleared before the search, so that numbers given after a name make GetValue show the
    // components again.
    mNamedColor = false;
    for (const NamedColor& color : kNamedColors)
    {
        if ((OrvStrMatchNoCase(text, color.name) != 0))
        {
            SetValue(color.red, color.green, color.blue);
            mNamedColor = true;
            return true;
        }
    }
    // Three fields "r,g,b"; an empty field converts nothing and counts as bad.
    double components[3] = {0, 0, 0};
    size_t pos = 0;
    // For "0.2,0.5,1" the fields start at 0, 4 and 8. The first two need a comma after them; the
    // third ends at the next comma or the end of the text, and whatever follows a third comma is
    // ignored.
    for (int i = 0; i < 3; ++i)
    {
        size_t comma = text.find(',', pos);
        if (comma == std::string::npos && i < 2)
        {
            SetValue(1.0, 1.0, 1.0);
            return false;
        }
        std::string field = text.substr(pos, comma == std::string::npos ? std::string::npos : comma - pos);
        if (!ScanComponent(field, components[i]))
        {
            // Fields already read are dropped: "0.2,x,1" gives white, not a mixture.
            SetValue(1.0, 1.0, 1.0);
            return false;
        }
        pos = comma == std::string::npos ? text.size() : comma + 1;
    }
    SetValue(components[0], components[1], components[2]);
    return true;
}

// Stores the numbers as given; the clamping to 0..1 happens in ScanComponent, for texts only.
bool OrvOptionC::SetValue(double red, double green, double blue)
{
    if (RefuseLockedTyped())
        return true;
    mRed = red;
    mGreen = green;
    mBlue = blue;
    MarkSet();
    return true;
}

bool OrvOptionC::SetValue(const OrvOptionColor& color)
{
    return SetValue(color.red, color.green, color.blue);
}

void OrvOptionC::GetColor(float& red, float& green, float& blue) const
{
    red = static_cast<float>(mRed);
    green = static_cast<float>(mGreen);
    blue = static_cast<float>(mBlue);
}
