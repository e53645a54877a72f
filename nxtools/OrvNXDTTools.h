#pragma once

#include <string>
#include <vector>

class AsmNode;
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
    // The design-table documents the expressions of the node's NX part
    // reference, with their aliases and activations (1 active); false when
    // the part could not be read completely.
    static bool GetDesignTables(AsmNode* node, int useNewNames, std::vector<std::string>& documents,
                                std::vector<std::string>& aliases, std::vector<int>& activations);
    // Copies a design table of the working folder to its send-to name; the
    // new name, or empty when it keeps its name or lies elsewhere.
    static std::string ProcessDTFileRename(const std::string& fileName);
    // Rewrites the expressions of the node's part to the environment-variable
    // form and reroutes them to design tables that got a new name.
    static void ProcessDTRepair(AsmNode* node);

    // Nodes analysed once stay analysed for the process (tests).
    static void ResetForTests();
};
