#pragma once
// Puts the process-wide state of one class of asm back to its state at
// program start, so that tests do not depend on their order. Only tests,
// benchmarks and fuzz targets link it; the program never goes back.

class AsmStruct;

class OrvAsmTestState
{
public:
    // Clear plus the flags and connectors back to their start; for the master
    // structure also the artificial root and the counters of its passes.
    static void ResetStruct(AsmStruct& structure);
    // Link ids start at 400000 again.
    static void ResetLinkIds();
    // Model ids count from 1 again.
    static void ResetModelIds();
    // Node serial numbers start at 0 again.
    static void ResetNodeSerials();
    // The tag maps, the query caches and the send-to registry.
    static void ResetStructUtils();
    // The service table back to its defaults: a service without a default
    // does not keep what an earlier start-up installed.
    static void ResetStructServices();
    // Deletes the model list with its models.
    static void ResetModelList();
};
