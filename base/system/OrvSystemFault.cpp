#include "base/system/OrvSystemFault.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>

namespace
{
struct FaultState
{
    bool initialised = false;
    long failAt = 0;
    long calls = 0;
    std::string failed;
};

FaultState& Faults()
{
    static FaultState state;
    if (!state.initialised)
    {
        state.initialised = true;
        if (const char* text = std::getenv("ORV_FAIL_SYSTEM_CALL"))
        {
            char* end = nullptr;
            long n = std::strtol(text, &end, 10);
            if (end != text && *end == '\0' && n > 0)
                state.failAt = n;
        }
    }
    return state;
}
} // namespace

bool OrvSystemFault::Fails(const char* call)
{
    FaultState& state = Faults();
    if (++state.calls != state.failAt || state.failAt == 0)
        return false;
    state.failed = call;
    // Tells a sweep from outside that its call was reached.
    std::fprintf(stderr, "ORV_FAIL_SYSTEM_CALL: call %ld (%s) fails\n", state.calls, call);
    errno = EIO;
    return true;
}

void OrvSystemFault::FailCall(long n)
{
    FaultState& state = Faults();
    state.failAt = n > 0 ? n : 0;
    state.calls = 0;
    state.failed.clear();
}

long OrvSystemFault::Calls()
{
    return Faults().calls;
}

std::string OrvSystemFault::FailedCall()
{
    return Faults().failed;
}
