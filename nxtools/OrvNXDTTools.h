#pragma once

class AsmStruct;

// Design tables: spreadsheet documents that the expressions of NX parts
// reference.
class OrvNXDTTools
{
public:
    OrvNXDTTools() = delete;

    // Records in the document map of every NX product and part node below the
    // roots of the structure the design tables its expressions reference (1
    // active, 0 not), by QuorelDTProcessing. useNewNames 1 reads the nodes'
    // new names and paths. Only the documents are recorded: no run asks for
    // design-table nodes (addOnlyDeps 0), which are not made here.
    static void AddDesignTablesToGlobalAsm(AsmStruct* asmStruct, int useNewNames, int addOnlyDeps);
    // Nodes analysed once stay analysed for the process (tests).
    static void ResetForTests();
};
