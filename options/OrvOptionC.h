/*
 * Declares the colour option, which keeps its components as numbers beside the inherited value
 * text.
 */
#pragma once

#include "options/OrvOption.h"
#include "options/OrvOptionColor.h"

// Colour option: a colour name or three numbers "r,g,b" between 0 and 1.
class OrvOptionC : public OrvOption
{
public:
    OrvOptionC(std::string name, std::string shortName, std::string description, bool optional, bool quiet,
               uint32_t mask, std::string defaultValue, int32_t group, int32_t position);

    std::string GetValue() const override;
    std::string GetValidValuesText() const override;
    bool SetValue(const std::string& value) override;
    using OrvOption::SetValue;
    bool SetValue(double red, double green, double blue);
    bool SetValue(const OrvOptionColor& color);

    void GetColor(float& red, float& green, float& blue) const;
    static bool IsZeroText(const std::string& text);
    static std::string StripBlanks(const std::string& text);

protected:
    // White until a value is parsed, the same colour a text that cannot be read gives.
    double mRed = 1.0;
    double mGreen = 1.0;
    double mBlue = 1.0;
    // True when the last text named a colour of the table; GetValue then returns that text instead
    // of the components.
    bool mNamedColor = false;
};
