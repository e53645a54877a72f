/*
 * Declares an option that holds a whole number beside its text.
 */
#pragma once

#include "options/OrvOption.h"

// Integer option.
class OrvOptionI : public OrvOption
{
public:
    OrvOptionI(std::string name, std::string shortName, std::string description, bool optional, bool quiet,
               uint32_t mask, int32_t defaultValue, int32_t group, int32_t position);

    std::string GetValidValuesText() const override;
    bool SetValue(const std::string& value) override;
    using OrvOption::SetValue;
    // Answers true in every case, also when a lock kept the old number.
    bool SetValue(int value);

    int32_t GetIntValue() const { return mIntValue; }

protected:
    // Changes only together with mValue; a refused text leaves both alone.
    int32_t mIntValue;
};
