#pragma once

#include <vector>

#include "options/OrvOption.h"

// Enumeration option: the value is always one of the allowed values, in their list spelling.
class OrvOptionE : public OrvOption
{
public:
    static constexpr size_t MAX_VALID_VALUES = 20;

    OrvOptionE(std::string name, std::string shortName, std::string description, bool optional, bool quiet,
               uint32_t mask, std::string defaultValue, int32_t group, int32_t position);

    std::string GetValidValuesText() const override;
    bool SetValue(const std::string& value) override;

    std::string GetEnumValue() const { return mEnumValue; }
    // Throws OrvOptError when the list already holds MAX_VALID_VALUES entries.
    void AddValidValue(const std::string& value);
    const std::vector<std::string>& GetValidValues() const { return mValidValues; }
    // Whether the text names one of the allowed values (case and blanks as SetValue reads them).
    bool IsValidValue(const std::string& value) const;
    // The report on a text that names no allowed value.
    std::string UnknownValueText(const std::string& value) const;

protected:
    std::string mEnumValue;
    std::vector<std::string> mValidValues;
};
