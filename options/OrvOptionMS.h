/*
 * Holds an option's value in two forms, the whole text and its separate items. SetValue replaces
 * both, so a subclass that writes mValues directly must keep mValue in step.
 */
#pragma once

#include <vector>

#include "options/OrvOptionS.h"

// Multi-string option: the value text split at ';' into items.
class OrvOptionMS : public OrvOptionS
{
public:
    OrvOptionMS(std::string name, std::string shortName, std::string description, bool optional, bool quiet,
                uint32_t mask, std::string defaultValue, int32_t group, int32_t position);

    std::ostream& Print(std::ostream& os) const override;
    using OrvOption::Print;
    std::string GetValidValuesText() const override;
    bool SetValue(const std::string& value) override;
    std::string GetStringValue() const override { return mValue; }
    using OrvOptionS::GetStringValue;

    // Refers to the live member: a later SetValue that gets past the lock invalidates iterators
    // and item references.
    const std::vector<std::string>& GetValues() const { return mValues; }
    bool HasValue(const std::string& value) const;
    std::string GetValueAt(int index) const;
    int GetValueCount() const { return static_cast<int>(mValues.size()); }

protected:
    std::vector<std::string> mValues;
};
