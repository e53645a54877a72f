/*
 * Restricts an option to a list of allowed texts that AddValidValue fills after construction.
 * SetValue searches the list without regard to case and stores the entry it finds, so readers can
 * compare with the list spelling. A text without a match goes to OrvQuorel::AbortWithCode with the
 * message of UnknownValueText.
 */
#include "options/OrvOptionE.h"

#include <algorithm>
#include <utility>

#include "options/OrvOptError.h"
#include "base/log/OrvQuorel.h"
#include "base/strings/OrvStrUtils.h"
#include "base/strings/OrvStringTools.h"

OrvOptionE::OrvOptionE(std::string name, std::string shortName, std::string description, bool optional, bool quiet,
                       uint32_t mask, std::string defaultValue, int32_t group, int32_t position)
    : OrvOption(std::move(name), std::move(shortName), std::move(description), optional, quiet, mask, group, position),
      mEnumValue(std::move(defaultValue))
{
    mType = TYPE_ENUM;
    // The default is stored unchecked, because the list of allowed values is still empty at this
    // point.
    mValue = mEnumValue;
    mBaseValue = mEnumValue;
    Mirror();
}

std::string OrvOptionE::GetValidValuesText() const
{
    std::string text;
    for (const std::string& value : mValidValues)
        text += (text.empty() ? ">" : " >") + value + "<";
    return text;
}

void OrvOptionE::AddValidValue(const std::string& value)
{
    // The check runs before the insertion, so the twentieth value still fits and the next one
    // throws, leaving the list unchanged.
    if (mValidValues.size() >= MAX_VALID_VALUES)
        throw OrvOptError("Error while trying to setup OrvOptionE \nReason: parameter list is full.");
    mValidValues.push_back(value);
}

bool OrvOptionE::IsValidValue(const std::string& value) const
{
    return std::any_of(mValidValues.begin(), mValidValues.end(),
                       [&value](const std::string& valid) { return OrvStrMatchNoCase(value, valid) != 0; });
}

std::string OrvOptionE::UnknownValueText(const std::string& value) const
{
    std::string message =
        "Trying to set unknown parameter >" + OrvStringTools::Visible(value) + "< for option >" + mName + "<";
    // For this one option the message leaves out the allowed values.
    if (mName != "QuorelCustMode")
    {
        message += "\nvalid values are: ";
        for (const std::string& valid : mValidValues)
            message += " >" + valid + "<";
    }
    return message;
}

bool OrvOptionE::SetValue(const std::string& value)
{
    if (RefuseLocked(value))
        return true;
    for (const std::string& valid : mValidValues)
    {
        if ((OrvStrMatchNoCase(value, valid) != 0))
        {
            // Takes the list's spelling, not the caller's: "strict" offered against the entry
            // "Strict" stores "Strict".
            mEnumValue = valid;
            mValue = valid;
            MarkSet();
            Mirror();
            return true;
        }
    }
    OrvQuorel::AbortWithCode(280, UnknownValueText(value), 1);
    // Reached only if the abort call returns; the former value is then still in place.
    return false;
}
