#pragma once
// Puts the process-wide state of one class of formats/xpdm back to its state at
// program start, so that tests do not depend on their order. Only tests,
// benchmarks and fuzz targets link it; the program never goes back.

class OrvXPDMTestState
{
public:
    // The dummy counters, the trace indentation and the input file.
    static void ResetXPDMImport();
};
