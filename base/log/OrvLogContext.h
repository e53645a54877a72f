#pragma once

#include <cstdint>
#include <functional>
#include <string>

// What the reporting side reads of the wrapper library (the line counter
// and its error flags) and the clock. Kept in one place so the reporting
// code can be exercised with a clock that a test controls. Options and test
// switches are read through OrvHooks.
class OrvLogContext
{
public:
    // The running number of log lines of both deliverables.
    static int GetLineCount();
    static void SetLineCount(int count);
    // Counts one more line and returns its number: one call for every line.
    static int CountLine();

    // Sticky flags of the wrapper library's error and warning loggers.
    static bool WrapperErrorOccurred();
    static bool WrapperWarningOccurred();

    // Seconds since the epoch, a steady millisecond count and its low 32
    // bits (a tick that wraps like the system's millisecond counter). A
    // replacement clock gives milliseconds since the epoch and drives all three.
    static int64_t Now();
    // Seconds since the epoch from the clock the kernel keeps per tick: it
    // may be a few milliseconds behind Now(), and reading it costs next to
    // nothing, so a check made for every log line can afford it. A
    // replacement clock drives it like the others.
    static int64_t NowCoarse();
    static int64_t Milliseconds();
    static uint32_t TickMSecs();
    static void SetClock(std::function<int64_t()> milliseconds);
};
