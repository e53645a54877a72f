/*
 * Takes back the set mark of a single option, and either replaces the run's inputs or merely
 * reopens them for editing.
 */
#include "tests/support/OrvOptionsTestState.h"

#include "base/strings/OrvOptionGeneration.h"
#include "options/OrvOption.h"
#include "options/OrvRunInputs.h"

void OrvOptionsTestState::ResetIsSet(OrvOption& option)
{
    OrvOptionGeneration::Note();
    option.mIsSet = false;
    // State 4 falls back to 3 and 2 to 1. Other states stay, so a second call changes nothing more
    // here.
    if (option.mState == 4)
        option.mState = 3;
    else if (option.mState == 2)
        option.mState = 1;
}

void OrvOptionsTestState::ResetRunInputs()
{
    OrvRunInputs::State() = OrvRunInputs::Statics();
}

void OrvOptionsTestState::UnsettleRunInputs()
{
    OrvRunInputs::State().settled = false;
}
