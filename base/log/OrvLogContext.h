#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>

// What the reporting side reads of its surroundings: option values, test
// switches, the line counter and flags shared with the wrapper library, and
// the clock. Kept in one place so the reporting code can be exercised with
// settings and a clock that a test controls.
class OrvLogContext
{
public:
    // Option values by name; an option set with SetOption wins over the
    // option list.
    static std::string GetOptionText(const std::string& name);
    static int GetOptionInt(const std::string& name);
    static bool GetOptionBool(const std::string& name);
    static bool IsOptionSet(const std::string& name);
    static bool TestSwitchIsSetTo(const std::string& word);

    static void SetOption(const std::string& name, const std::string& value);
    static void ClearOptions();

    // The running number of log lines of both deliverables.
    static int GetLineCount();
    static void SetLineCount(int count);

    // Sticky flags of the wrapper library's error and warning loggers.
    static bool WrapperErrorOccurred();
    static bool WrapperWarningOccurred();

    // Seconds since the epoch, a steady millisecond count and its low 32
    // bits (a tick that wraps like the system's millisecond counter). A
    // replacement clock gives milliseconds since the epoch and drives all three.
    static int64_t Now();
    static int64_t Milliseconds();
    static uint32_t TickMSecs();
    static void SetClock(std::function<int64_t()> milliseconds);

    // Back to the state at process start (tests).
    static void Reset();
};
