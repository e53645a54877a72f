#pragma once

#include "options/OrvOption.h"

// Bool option: its value text is always the true text or the false text of its table record.
class OrvOptionB : public OrvOption
{
public:
    OrvOptionB(std::string name, std::string shortName, std::string description, bool optional, bool quiet,
               uint32_t mask, bool defaultValue, std::string trueText, std::string falseText, int32_t group,
               int32_t position);

    std::string GetValidValuesText() const override;
    bool SetValue(const std::string& value) override;
    using OrvOption::SetValue;
    void SetValue(bool value);

    bool GetBoolValue() const { return mBoolValue; }

protected:
    bool mDefault;
    bool mBoolValue;
    std::string mTrueText;
    std::string mFalseText;
};
