#pragma once

#include <string>

// The seam through which a test makes one of the run's file or process calls
// fail, the way a full disk, a lost folder or a refused process start would:
// each call that can fail on a real machine asks Fails() first and, when it is
// the chosen one, fails with EIO. The environment variable
// ORV_FAIL_SYSTEM_CALL=<n> chooses the n-th call of a whole run, so a test can
// sweep n over a run of the program from outside; ORV_FAIL_SYSTEM_CALL=<call>:<n>
// chooses the n-th call of that name ("place-move:2"), which stays the same
// call when other calls come or go. ORV_HANG_SYSTEM_CALL=<call>:<n> makes that
// call wait for a signal instead, so that a test can end the run right there;
// ORV_TRACE_SYSTEM_CALLS=1 lists every call and step as "<call>:<n>" on stderr.
class OrvSystemFault
{
public:
    // Counts the call; true (errno set to EIO) when it is the one to fail.
    static bool Fails(const char* call);
    // A step that cannot fail but where a test may want the run to wait for
    // its signal (ORV_HANG_SYSTEM_CALL=<step>:<n>); not counted among the calls.
    static void Reached(const char* step);
    // Makes the n-th counted call from now on fail (0: none) and restarts the count.
    static void FailCall(long n);
    // The same for the n-th call of that name only.
    static void FailNamedCall(const std::string& call, long n);
    // Calls counted so far.
    static long Calls();
    // The name of the call that was made to fail, empty while none was.
    static std::string FailedCall();
};
