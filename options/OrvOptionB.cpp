/*
 * Keeps a truth value and its display text in step. Both setters check the lock, change mBoolValue
 * and mValue together, and finish with MarkSet and Mirror; the text setter first has to recognise
 * the word.
 */
#include "options/OrvOptionB.h"

#include <utility>

#include "base/strings/OrvStrUtils.h"

OrvOptionB::OrvOptionB(std::string name, std::string shortName, std::string description, bool optional, bool quiet,
                       uint32_t mask, bool defaultValue, std::string trueText, std::string falseText, int32_t group,
                       int32_t position)
    : OrvOption(std::move(name), std::move(shortName), std::move(description), optional, quiet, mask, group, position),
      mDefault(defaultValue), mBoolValue(defaultValue), mTrueText(std::move(trueText)), mFalseText(std::move(falseText))
{
    mType = TYPE_BOOL;
    // Stored directly and not through SetValue, so the default leaves the option unset in state 1;
    // the wrapper's store still receives it.
    mValue = mBoolValue ? mTrueText : mFalseText;
    mBaseValue = mValue;
    Mirror();
}

std::string OrvOptionB::GetValidValuesText() const
{
    return ">Yes< >No<";
}

bool OrvOptionB::SetValue(const std::string& value)
{
    if (RefuseLocked(value))
        return true;
    // The accepted words are fixed and do not depend on the table texts. With the true text "Yes",
    // an offered "TRUE" is stored as "Yes".
    if ((OrvStrMatchNoCase(value, "true") != 0) || (OrvStrMatchNoCase(value, "Yes") != 0))
    {
        mBoolValue = true;
        mValue = mTrueText;
    }
    else if ((OrvStrMatchNoCase(value, "false") != 0) || (OrvStrMatchNoCase(value, "No") != 0))
    {
        mBoolValue = false;
        mValue = mFalseText;
    }
    else
    {
        // An unknown word changes nothing: value, set flag and mirrored text stay as they were.
        return false;
    }
    MarkSet();
    Mirror();
    return true;
}

void OrvOptionB::SetValue(bool value)
{
    if (RefuseLockedTyped())
        return;
    mBoolValue = value;
    mValue = value ? mTrueText : mFalseText;
    MarkSet();
    Mirror();
}
