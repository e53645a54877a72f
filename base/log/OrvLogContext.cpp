/*
 * Supplies logging with a line counter, error and warning flags and the time. Counter and flags
 * are kept behind the NX wrapper's functions, to which the calls are forwarded. Time comes from
 * the system clocks unless SetClock has installed a source in milliseconds, which then serves all
 * the time methods.
 */
#include "base/log/OrvLogContext.h"

#include <time.h>

#include <chrono>

#include "nxwrapper/ORVNXSysUtils.h"

namespace
{
// A local static is built on first use, so code that runs during static initialization can already
// ask for the time.
std::function<int64_t()>& Clock()
{
    static std::function<int64_t()> clock;
    return clock;
}
} // namespace

int OrvLogContext::GetLineCount()
{
    return ORVNXSysUtils_GetConsoleWarningCount();
}

void OrvLogContext::SetLineCount(int count)
{
    ORVNXSysUtils_SetConsoleWarningCount(count);
}

int OrvLogContext::CountLine()
{
    return ORVNXSysUtils_CountConsoleLine();
}

bool OrvLogContext::WrapperErrorOccurred()
{
    return ORVNXSysUtils_ErrorOccurred() != 0;
}

bool OrvLogContext::WrapperWarningOccurred()
{
    return ORVNXSysUtils_WarningOccurred() != 0;
}

int64_t OrvLogContext::Now()
{
    auto& clock = Clock();
    if (clock)
        return clock() / 1000;
    using namespace std::chrono;
    return duration_cast<seconds>(system_clock::now().time_since_epoch()).count();
}

// The coarse clock is cheaper to read and precise enough for whole seconds; if it fails, Now
// answers.
int64_t OrvLogContext::NowCoarse()
{
    auto& clock = Clock();
    if (clock)
        return clock() / 1000;
    timespec now{};
    if (clock_gettime(CLOCK_REALTIME_COARSE, &now) != 0)
        return Now();
    return static_cast<int64_t>(now.tv_sec);
}

int64_t OrvLogContext::Milliseconds()
{
    auto& clock = Clock();
    if (clock)
        return clock();
    using namespace std::chrono;
    // The steady clock has no calendar meaning, so only differences between two results count.
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

uint32_t OrvLogContext::TickMSecs()
{
    // Wraps after 4294967296 ms, about 49.7 days; an unsigned difference stays right across one
    // wrap.
    return static_cast<uint32_t>(Milliseconds());
}

// An empty function brings the system clocks back.
void OrvLogContext::SetClock(std::function<int64_t()> milliseconds)
{
    Clock() = std::move(milliseconds);
}
