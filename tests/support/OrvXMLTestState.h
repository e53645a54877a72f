#pragma once
// Puts the process-wide state of one class of formats/xml back to its state at
// program start, so that tests do not depend on their order. Only tests,
// benchmarks and fuzz targets link it; the program never goes back.

class OrvXMLTestState
{
public:
    // The trace switch and indentation.
    static void ResetXMLReaderGeneric();
    // The trace switch is decided again at the next use.
    static void ResetXMLAttributeMatchDef();
};
