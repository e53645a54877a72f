#pragma once
// Puts the process-wide state of one class of the driver layer back to its
// state at program start, so that tests do not depend on their order. Only
// tests, benchmarks and fuzz targets link it; the program never goes back.

class OrvMainTestState
{
public:
    // The driver back to the state after construction.
    static void ResetDriver();
    // The trace flag and the internal node counter.
    static void ResetQLNExport();
    // The trace flag undecided and the node index dropped.
    static void ResetQLNImport();
    // Destroys the registry (and the exporters it kept), keeps the NX row
    // only and forgets the current and second export.
    static void ResetExportRegistry();
    // Forgets the second export only.
    static void ResetSecondExport();
    // No rows, and no current import type.
    static void ResetImportRegistry();
};
