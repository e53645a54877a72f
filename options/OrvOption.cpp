/*
 * Carries the state that options of every kind share and the sequence a new value goes through. A
 * setter first asks RefuseLocked, then stores the text, then calls MarkSet, which notes a new
 * generation, raises the set flag and lets the base settings follow, and last calls Mirror to copy
 * the text to the wrapper's option store. SwitchValue lays a temporary value over this, and
 * SwitchBack returns to the base value. Derived classes override SetValue, so the base, switch and
 * restore methods here run their parsing too.
 */
#include "options/OrvOption.h"

#include <iostream>
#include <utility>

#include "base/log/OrvQuorel.h"
#include "base/strings/OrvOptionGeneration.h"
#include "base/strings/OrvStringTools.h"
#include "nxwrapper/ORVNXOptionManager.h"
#include "options/OrvBaseSettingsPush.h"

OrvOption::OrvOption() : mName("none"), mShortName("none"), mDescription("none") {}

OrvOption::OrvOption(std::string name, std::string shortName, std::string description, bool optional)
    : mName(std::move(name)), mShortName(std::move(shortName)), mDescription(std::move(description)),
      mOptional(optional)
{
}

OrvOption::OrvOption(std::string name, std::string shortName, std::string description, bool optional, bool quiet,
                     uint32_t mask, int32_t group, int32_t position)
    : mName(std::move(name)), mShortName(std::move(shortName)), mDescription(std::move(description)),
      mOptional(optional), mQuiet(quiet), mMask(mask), mGroup(group), mPosition(position)
{
}

OrvOption::~OrvOption() = default;

std::ostream& OrvOption::Print(std::ostream& os) const
{
    return os << "OrvOption: " << mName << " (" << mShortName << ")" << std::endl;
}

std::ostream& OrvOption::Print() const
{
    return Print(std::cout);
}

std::string OrvOption::GetName() const
{
    return mName;
}
std::string OrvOption::GetShortName() const
{
    return mShortName;
}
std::string OrvOption::GetDescription() const
{
    return mDescription;
}
std::string OrvOption::GetValue() const
{
    return mValue;
}
std::string OrvOption::GetBaseValue() const
{
    return mBaseValue;
}
// An option of no particular kind names no accepted values in the full listing.
std::string OrvOption::GetValidValuesText() const
{
    return "";
}
bool OrvOption::IsOptional() const
{
    return mOptional;
}
bool OrvOption::IsQuiet() const
{
    return mQuiet;
}
bool OrvOption::IsSet() const
{
    return mIsSet;
}
int32_t OrvOption::GetState() const
{
    return mState;
}
uint32_t OrvOption::GetMask() const
{
    return mMask;
}
int32_t OrvOption::GetGroup() const
{
    return mGroup;
}
int32_t OrvOption::GetPosition() const
{
    return mPosition;
}
bool OrvOption::IsLocked() const
{
    return mLocked != 0;
}

OrvOption& OrvOption::Lock()
{
    mLocked = 1;
    return *this;
}

OrvOption& OrvOption::Unlock()
{
    mLocked = 0;
    return *this;
}

bool OrvOption::RefuseLocked(const std::string& offered) const
{
    if (!IsLocked())
        return false;
    OrvQuorel::DebugOutput("OrvOption::SetValue",
                           "Cannot set locked option >" + mName + "< from >" + mValue + "< to >" + offered + "<");
    return true;
}

bool OrvOption::RefuseLockedTyped() const
{
    if (!IsLocked())
        return false;
    OrvQuorel::DebugOutput("OrvOption::SetValue", "Cannot set locked option >" + mName + "<");
    return true;
}

void OrvOption::MarkSet()
{
    // Every setter passes here after storing the value.
    OrvOptionGeneration::Note();
    mIsSet = true;
    // A plain set moves 1 to 2 and, during a switch, 3 to 4; states 2 and 4 stay. A fresh option
    // thus goes from 1 to 2 on its first value and remains at 2 on the next.
    if (mState == 1)
        mState = 2;
    else if (mState == 3)
        mState = 4;
    // Comes last because a push reads the options again at once, so the value text and the set
    // flag must already be in place.
    OrvBaseSettingsPush::OptionChanged(mName);
}

void OrvOption::Mirror() const
{
    // Reads mValue itself, not GetValue, so a setter has to store the new text before it calls
    // this.
    ORVNXOptionManager::GetInstance().SetC(mName.c_str(), mValue.c_str());
}

bool OrvOption::SetValue(const std::string& value)
{
    // A refused set still answers true: to the caller a locked option is no error, and only the
    // debug output tells that the value stayed.
    if (RefuseLocked(value))
        return true;
    mValue = value;
    MarkSet();
    Mirror();
    return true;
}

bool OrvOption::SetBaseValue(const std::string& value)
{
    // The virtual call lets the derived class parse the text and store it in its own form, while
    // mBaseValue takes the text as offered.
    bool accepted = SetValue(value);
    mBaseValue = value;
    return accepted;
}

// Answers true whatever happened; a caller that needs the outcome uses SwitchValueAccepted.
bool OrvOption::SwitchValue(const std::string& value)
{
    SwitchValueAccepted(value);
    return true;
}

bool OrvOption::SwitchValueAccepted(const std::string& value)
{
    // Must precede SetValue, whose MarkSet moves 3 on to 4 once the value is taken. A refused
    // value leaves 3 standing.
    mState = mIsSet ? 4 : 3;
    // Only the debug output depends on a difference; an equal text still goes through SetValue
    // below.
    if (value != mValue)
    {
        OrvQuorel::DebugOutput("OrvOption::SwitchValue",
                               "Switching " + OrvStringTools::FillUp(">" + mName + "<", 35, false, ' ') + " from " +
                                   OrvStringTools::FillUp(">" + mValue + "<", 10, false, ' ') + " to >" + value + "<");
    }
    const bool accepted = SetValue(value);
    mSwitched = 1;
    return accepted;
}

// Returns to the base value, not to the value held before the switch: with base "A", a set to "B"
// and a switch to "C", this ends at "A". Without a preceding switch it does nothing.
OrvOption& OrvOption::SwitchBack()
{
    if (mSwitched == 0)
        return *this;
    // Kept aside because the SetValue below raises the flag through MarkSet.
    bool wasSet = mIsSet;
    SetValue(mBaseValue);
    mIsSet = wasSet;
    mSwitched = 0;
    if (mState == 3)
        mState = 1;
    else if (mState == 4)
        mState = 2;
    // Whether the option is set may have changed back.
    OrvBaseSettingsPush::OptionChanged(mName);
    return *this;
}

std::ostream& operator<<(std::ostream& os, const OrvOption& option)
{
    return os << option.GetValue();
}
