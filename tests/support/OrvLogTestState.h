#pragma once
// Puts the process-wide state of one class of base/log back to its state at
// program start, so that tests do not depend on their order. Only tests,
// benchmarks and fuzz targets link it; the program never goes back.

class OrvLogTestState
{
public:
    // The status, the warnings and every cache and list of the line writer.
    static void ResetQuorel();
    // The clock back to the system's, the wrapper's warning count to 0.
    static void ResetLogContext();
    // The estimates, the followed file and the time of the last display.
    static void ResetTachometer();
    static void ResetMeasuredTaskMgr();
};
