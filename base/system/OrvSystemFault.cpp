#include "base/system/OrvSystemFault.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <unistd.h>

namespace
{
// The n-th call of a name, or of any name when the name is empty.
struct Choice
{
    std::string name;
    long at = 0;
    long seen = 0;

    // Reads "<n>" or "<name>:<n>"; anything else chooses nothing.
    void Read(const char* text)
    {
        if (text == nullptr)
            return;
        const char* colon = std::strrchr(text, ':');
        const char* number = colon != nullptr ? colon + 1 : text;
        char* end = nullptr;
        const long n = std::strtol(number, &end, 10);
        if (end == number || *end != '\0' || n <= 0)
            return;
        name = colon != nullptr ? std::string(text, colon) : std::string();
        at = n;
    }
    // Counts the call when it is of the chosen name; true when it is the chosen one.
    bool Hit(const char* call)
    {
        if (at == 0 || (!name.empty() && name != call))
            return false;
        return ++seen == at;
    }
};

struct FaultState
{
    bool initialised = false;
    Choice fail;
    Choice hang;
    long calls = 0;
    std::string failed;
    // With ORV_TRACE_SYSTEM_CALLS set, each call and step is listed with its
    // number among those of its name: the hang steps a sweep can choose.
    bool traced = false;
    std::map<std::string, long> seenByName;
};

FaultState& Faults()
{
    static FaultState state;
    if (!state.initialised)
    {
        state.initialised = true;
        state.fail.Read(std::getenv("ORV_FAIL_SYSTEM_CALL"));
        state.hang.Read(std::getenv("ORV_HANG_SYSTEM_CALL"));
        if (state.hang.name.empty())
            state.hang.at = 0;
        const char* trace = std::getenv("ORV_TRACE_SYSTEM_CALLS");
        state.traced = trace != nullptr && *trace != '\0';
    }
    return state;
}
} // namespace

void OrvSystemFault::Reached(const char* step)
{
    FaultState& state = Faults();
    if (state.traced)
        std::fprintf(stderr, "ORV_TRACE_SYSTEM_CALLS: %s:%ld\n", step, ++state.seenByName[step]);
    if (state.hang.Hit(step))
    {
        std::fprintf(stderr, "ORV_HANG_SYSTEM_CALL: call %s:%ld waits for a signal\n", step, state.hang.seen);
        for (;;)
            ::pause();
    }
}

bool OrvSystemFault::Fails(const char* call)
{
    FaultState& state = Faults();
    ++state.calls;
    Reached(call);
    if (!state.fail.Hit(call))
        return false;
    state.failed = call;
    // Tells a sweep from outside that its call was reached.
    std::fprintf(stderr, "ORV_FAIL_SYSTEM_CALL: call %ld (%s) fails\n",
                 state.fail.name.empty() ? state.calls : state.fail.seen, call);
    errno = EIO;
    return true;
}

void OrvSystemFault::FailCall(long n)
{
    FailNamedCall(std::string(), n);
}

void OrvSystemFault::FailNamedCall(const std::string& call, long n)
{
    FaultState& state = Faults();
    state.fail = Choice{call, n > 0 ? n : 0, 0};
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
