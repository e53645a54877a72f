#pragma once
// Puts the state of an option of the program back, so that tests can set it
// again. Only tests, benchmarks and fuzz targets link it.

class OrvOption;

class OrvOptionsTestState
{
public:
    // The option counts as not set again.
    static void ResetIsSet(OrvOption& option);
    // No working base folder.
    static void ResetRunInputs();
};
