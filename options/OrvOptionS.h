#pragma once

#include "options/OrvOption.h"

// String option: every text is accepted as it stands.
class OrvOptionS : public OrvOption
{
public:
    OrvOptionS(std::string name, std::string shortName, std::string description, bool optional, bool quiet,
               uint32_t mask, std::string defaultValue, int32_t group, int32_t position);

    std::ostream& Print(std::ostream& os) const override;
    using OrvOption::Print;
    std::string GetValidValuesText() const override;
    bool SetValue(const std::string& value) override;

    virtual std::string GetStringValue() const { return mValue; }
    // Convenience form for callers that fill a text they hold.
    void GetStringValue(std::string& value) const { value = GetStringValue(); }
};
