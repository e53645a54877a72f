/*
 * Declares an option that keeps its value as a double and takes it as text or directly as a
 * number.
 */
#pragma once

#include "options/OrvOption.h"

// Real option; a decimal comma is read as a point.
class OrvOptionR : public OrvOption
{
public:
    OrvOptionR(std::string name, std::string shortName, std::string description, bool optional, bool quiet,
               uint32_t mask, double defaultValue, int32_t group, int32_t position);

    std::string GetValidValuesText() const override;
    // Declaring SetValue here hides the base overloads, which the using-declaration brings back.
    bool SetValue(const std::string& value) override;
    using OrvOption::SetValue;
    bool SetValue(double value);

    double GetRealValue() const { return mRealValue; }

protected:
    double mRealValue;
};
