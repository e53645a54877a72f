#pragma once
// Puts the process-wide state of one class of formats/plmxml back to its state at
// program start, so that tests do not depend on their order. Only tests,
// benchmarks and fuzz targets link it; the program never goes back.

class OrvPLMXMLTestState
{
public:
    // The trace switch and indentation.
    static void ResetPLMXMLReader();
    // The id counter.
    static void ResetPLMXMLExport();
};
