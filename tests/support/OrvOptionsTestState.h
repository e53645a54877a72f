#pragma once
// Puts the state of an option of the program back, so that tests can set it
// again. Only tests, benchmarks and fuzz targets link it.

class OrvOption;

class OrvOptionsTestState
{
public:
    // The option counts as not set again.
    static void ResetIsSet(OrvOption& option);
    // The run's inputs as at process start, not settled.
    static void ResetRunInputs();
    // The run's inputs may be edited again; their values stay.
    static void UnsettleRunInputs();
};
