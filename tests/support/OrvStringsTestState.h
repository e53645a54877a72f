#pragma once
// Puts the process-wide state of one class of base/strings back to its state at
// program start, so that tests do not depend on their order. Only tests,
// benchmarks and fuzz targets link it; the program never goes back.

class OrvStringsTestState
{
public:
    static void ResetStringTools();
    // The hook table back to its defaults, the test-switch cache emptied.
    static void ResetHooks();
    // Drops the scratch buffers; the next use builds a fresh pool.
    static void ResetScratchBufferPool();
};
