/*
 * Blocks first and raises the flag second; the destructor undoes both in reverse, so the flag
 * never changes while this thread can be interrupted by these signals.
 */
#include "base/system/OrvEndingSignalsBlocked.h"

#include <atomic>
#include <pthread.h>
#include <signal.h>

OrvEndingSignalsBlocked::OrvEndingSignalsBlocked(volatile sig_atomic_t* changing) : mChanging(changing)
{
    sigset_t ending;
    sigemptyset(&ending);
    sigaddset(&ending, SIGTERM);
    sigaddset(&ending, SIGINT);
    sigaddset(&ending, SIGHUP);
    ::pthread_sigmask(SIG_BLOCK, &ending, &mBefore);
    if (mChanging != nullptr)
        *mChanging = 1;
    // Keeps the compiler from moving list changes ahead of the flag.
    std::atomic_signal_fence(std::memory_order_seq_cst);
}

OrvEndingSignalsBlocked::~OrvEndingSignalsBlocked()
{
    std::atomic_signal_fence(std::memory_order_seq_cst);
    if (mChanging != nullptr)
        *mChanging = 0;
    ::pthread_sigmask(SIG_SETMASK, &mBefore, nullptr);
}
