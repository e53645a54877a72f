#pragma once

#include <string>

// The seam through which a test ends or fails the run at one of its file,
// folder or process calls, the way a kill, a full disk, a lost folder or a
// refused process start would. Every call that can change something or fail
// on a real machine goes through it (OrvSystemCall makes the common ones):
// Fails() before the call counts it and says whether it is to fail, Done()
// after it marks the point where the call has done its work. Questions that
// change nothing (stat, a folder's listing), the log's own writes and the
// calls of the signal handler are not counted.
//
// ORV_BREAK_SYSTEM_CALL=<point>:<how> chooses one call: <point> is <n>, the
// n-th call of any kind in the process, or <call>:<n>, the n-th call of that
// name ("place-move:2", "mkdir:3"), which stays the same call when other calls
// come or go. <how> is KILL or TERM (that signal reaches the run just before
// the call), KILL-AFTER or TERM-AFTER (just after the call did its work, before
// the run goes on), or the name of an error (EIO, ENOSPC, EDQUOT, EACCES,
// EPERM, EROFS, ENOENT, EXDEV, EBUSY: the call fails with it, changing
// nothing). The choice holds for the program it is given to, not for the
// programs it starts; a leading "child:" passes the rest on to them instead.
// ORV_FAIL_SYSTEM_CALL=<point> is the same as <point>:EIO, and holds in the
// started programs too. ORV_HANG_SYSTEM_CALL=<call>:<n> makes that call (or
// step) wait for a signal instead; ORV_TRACE_SYSTEM_CALLS=1 lists every call
// as "<call>:<n> (call <N>)" and every step as "<step>:<n>" on stderr.
class OrvSystemFault
{
public:
    // Counts the call; true (errno set) when it is the one to fail. A signal
    // chosen to come before the call comes here.
    static bool Fails(const char* call);
    // The call counted last has done its work: a signal chosen to come after
    // it comes here. errno is kept.
    static void Done();
    // A step that cannot fail but where a test may want the run to wait for
    // its signal (ORV_HANG_SYSTEM_CALL=<step>:<n>); not counted among the calls.
    static void Reached(const char* step);
    // Makes the n-th counted call from now on fail (0: none) and restarts the count.
    static void FailCall(long n);
    // The same for the n-th call of that name only.
    static void FailNamedCall(const std::string& call, long n);
    // Chooses as ORV_BREAK_SYSTEM_CALL does and restarts the count; false,
    // choosing nothing, for a text that is no such choice.
    static bool Break(const std::string& choice);
    // Calls counted so far.
    static long Calls();
    // The name of the call that was made to fail, empty while none was.
    static std::string FailedCall();
};
