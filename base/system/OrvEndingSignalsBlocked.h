#pragma once

#include <csignal>

// Blocks the signals that end a run (SIGTERM, SIGINT, SIGHUP) on this thread
// while a list that a signal handler reads changes, so the handler never sees
// it half changed. The flag given is set for as long, for a handler running on
// another thread, which then leaves the list alone.
class OrvEndingSignalsBlocked
{
public:
    explicit OrvEndingSignalsBlocked(volatile sig_atomic_t* changing = nullptr);
    ~OrvEndingSignalsBlocked();
    OrvEndingSignalsBlocked(const OrvEndingSignalsBlocked&) = delete;
    OrvEndingSignalsBlocked& operator=(const OrvEndingSignalsBlocked&) = delete;

private:
    sigset_t mBefore;
    volatile sig_atomic_t* mChanging;
};
