#include "base/system/OrvSystemFault.h"

#include <cctype>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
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
    bool Read(const std::string& text)
    {
        const std::size_t colon = text.rfind(':');
        const std::string number = colon != std::string::npos ? text.substr(colon + 1) : text;
        char* end = nullptr;
        const long n = std::strtol(number.c_str(), &end, 10);
        if (number.empty() || !std::isdigit(static_cast<unsigned char>(number[0])) || *end != '\0' || n <= 0)
            return false;
        name = colon != std::string::npos ? text.substr(0, colon) : std::string();
        at = n;
        seen = 0;
        return true;
    }
    // Counts the call when it is of the chosen name; true when it is the chosen one.
    bool Hit(const char* call)
    {
        if (at == 0 || (!name.empty() && name != call))
            return false;
        return ++seen == at;
    }
};

// What a chosen call does to the run: a signal before or after it, or an error instead of it.
struct Breaking
{
    int signal = 0;
    bool after = false;
    int error = 0;
};

struct NamedNumber
{
    const char* name;
    int value;
};

constexpr NamedNumber kErrors[] = {{"EIO", EIO},       {"ENOSPC", ENOSPC}, {"EDQUOT", EDQUOT},
                                   {"EACCES", EACCES}, {"EPERM", EPERM},   {"EROFS", EROFS},
                                   {"ENOENT", ENOENT}, {"EXDEV", EXDEV},   {"EBUSY", EBUSY}};

const char* ErrorName(int error)
{
    for (const NamedNumber& known : kErrors)
        if (known.value == error)
            return known.name;
    return "an error";
}

// Reads "KILL", "TERM", "KILL-AFTER", "TERM-AFTER" or an error's name.
bool ReadBreaking(const std::string& text, Breaking& breaking)
{
    breaking = Breaking();
    if (text == "KILL" || text == "KILL-AFTER")
        breaking.signal = SIGKILL;
    else if (text == "TERM" || text == "TERM-AFTER")
        breaking.signal = SIGTERM;
    breaking.after = text.size() > 6 && text.compare(text.size() - 6, 6, "-AFTER") == 0;
    if (breaking.signal != 0)
        return true;
    for (const NamedNumber& known : kErrors)
        if (text == known.name)
            breaking.error = known.value;
    return breaking.error != 0;
}

struct FaultState
{
    bool initialised = false;
    Choice fail;
    Choice hang;
    Choice broken;
    Breaking breaking;
    long calls = 0;
    std::string failed;
    // A signal chosen to come after a call, between the call and Done().
    int pendingSignal = 0;
    std::string pendingCall;
    // With ORV_TRACE_SYSTEM_CALLS set, each call and step is listed with its
    // number among those of its name: the points a sweep can choose.
    bool traced = false;
    std::map<std::string, long> seenByName;
};

// Calls may come from more than one thread (files given back in parallel).
std::recursive_mutex& Lock()
{
    static std::recursive_mutex lock;
    return lock;
}

// Reads "<point>:<how>" into the state; false when it is no such choice.
bool ReadBreak(FaultState& state, const std::string& text)
{
    const std::size_t colon = text.rfind(':');
    Breaking breaking;
    Choice choice;
    if (colon == std::string::npos || !ReadBreaking(text.substr(colon + 1), breaking) ||
        !choice.Read(text.substr(0, colon)))
        return false;
    state.broken = choice;
    state.breaking = breaking;
    return true;
}

FaultState& Faults()
{
    static FaultState state;
    if (!state.initialised)
    {
        state.initialised = true;
        if (const char* fail = std::getenv("ORV_FAIL_SYSTEM_CALL"))
            state.fail.Read(fail);
        if (const char* hang = std::getenv("ORV_HANG_SYSTEM_CALL"))
            state.hang.Read(hang);
        if (state.hang.name.empty())
            state.hang.at = 0;
        // The choice is this program's; the programs it starts see it only
        // when it was passed on to them.
        if (const char* chosen = std::getenv("ORV_BREAK_SYSTEM_CALL"))
        {
            const std::string text = chosen;
            static const std::string kChild = "child:";
            if (text.compare(0, kChild.size(), kChild) == 0)
                ::setenv("ORV_BREAK_SYSTEM_CALL", text.substr(kChild.size()).c_str(), 1);
            else
            {
                ReadBreak(state, text);
                ::unsetenv("ORV_BREAK_SYSTEM_CALL");
            }
        }
        const char* trace = std::getenv("ORV_TRACE_SYSTEM_CALLS");
        state.traced = trace != nullptr && *trace != '\0';
    }
    return state;
}

// The chosen signal reaches the run. Blocked, it waits as a signal from
// outside would; a handler that returns lets the run go on.
void Signal(int signalNumber, long number, const char* call, const char* when)
{
    std::fprintf(stderr, "ORV_BREAK_SYSTEM_CALL: call %ld (%s) %s: %s\n", number, call, when,
                 signalNumber == SIGKILL ? "SIGKILL" : "SIGTERM");
    std::fflush(stderr);
    const int savedErrno = errno;
    ::raise(signalNumber);
    errno = savedErrno;
}

void Step(FaultState& state, const char* step, long number)
{
    if (state.traced)
    {
        const long byName = ++state.seenByName[step];
        if (number > 0)
            std::fprintf(stderr, "ORV_TRACE_SYSTEM_CALLS: %s:%ld (call %ld)\n", step, byName, number);
        else
            std::fprintf(stderr, "ORV_TRACE_SYSTEM_CALLS: %s:%ld\n", step, byName);
    }
    if (state.hang.Hit(step))
    {
        std::fprintf(stderr, "ORV_HANG_SYSTEM_CALL: call %s:%ld waits for a signal\n", step, state.hang.seen);
        for (;;)
            ::pause();
    }
}

// A signal chosen to come after the last call comes at the latest here, where
// the run makes its next call or reaches its next step.
void SignalPending(FaultState& state)
{
    const int pending = state.pendingSignal;
    if (pending == 0)
        return;
    state.pendingSignal = 0;
    Signal(pending, state.broken.name.empty() ? state.broken.at : state.broken.seen, state.pendingCall.c_str(),
           "after it");
}
} // namespace

void OrvSystemFault::Reached(const char* step)
{
    std::lock_guard<std::recursive_mutex> guard(Lock());
    FaultState& state = Faults();
    SignalPending(state);
    Step(state, step, 0);
}

bool OrvSystemFault::Fails(const char* call)
{
    std::lock_guard<std::recursive_mutex> guard(Lock());
    FaultState& state = Faults();
    SignalPending(state);
    ++state.calls;
    Step(state, call, state.calls);
    if (state.fail.Hit(call))
    {
        state.failed = call;
        // Tells a sweep from outside that its call was reached.
        std::fprintf(stderr, "ORV_FAIL_SYSTEM_CALL: call %ld (%s) fails\n",
                     state.fail.name.empty() ? state.calls : state.fail.seen, call);
        errno = EIO;
        return true;
    }
    if (!state.broken.Hit(call))
        return false;
    const long number = state.broken.name.empty() ? state.calls : state.broken.seen;
    if (state.breaking.error != 0)
    {
        state.failed = call;
        std::fprintf(stderr, "ORV_BREAK_SYSTEM_CALL: call %ld (%s) fails with %s\n", number, call,
                     ErrorName(state.breaking.error));
        errno = state.breaking.error;
        return true;
    }
    if (state.breaking.after)
    {
        state.pendingSignal = state.breaking.signal;
        state.pendingCall = call;
    }
    else
        Signal(state.breaking.signal, number, call, "before it");
    return false;
}

void OrvSystemFault::Done()
{
    std::lock_guard<std::recursive_mutex> guard(Lock());
    FaultState& state = Faults();
    if (state.pendingSignal != 0)
        SignalPending(state);
}

void OrvSystemFault::FailCall(long n)
{
    FailNamedCall(std::string(), n);
}

void OrvSystemFault::FailNamedCall(const std::string& call, long n)
{
    std::lock_guard<std::recursive_mutex> guard(Lock());
    FaultState& state = Faults();
    state.fail = Choice{call, n > 0 ? n : 0, 0};
    state.broken = Choice();
    state.breaking = Breaking();
    state.pendingSignal = 0;
    state.calls = 0;
    state.failed.clear();
}

bool OrvSystemFault::Break(const std::string& choice)
{
    std::lock_guard<std::recursive_mutex> guard(Lock());
    FailCall(0);
    return ReadBreak(Faults(), choice);
}

long OrvSystemFault::Calls()
{
    std::lock_guard<std::recursive_mutex> guard(Lock());
    return Faults().calls;
}

std::string OrvSystemFault::FailedCall()
{
    std::lock_guard<std::recursive_mutex> guard(Lock());
    return Faults().failed;
}
