#pragma once

#include <string>

// One recorded severe warning of the run.
struct OrvSevereWarning
{
    std::string mTimeStamp;     // "[hh:mm:ss]" at the moment of recording
    std::string mText;          // without "[OMIT-IN-DIFF]"
    std::string mDetail;        // without "[OMIT-IN-DIFF]"
    std::string mConsolePrefix; // console prefix of the recording process
};
