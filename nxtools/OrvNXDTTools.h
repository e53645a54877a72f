#pragma once

#include <cstddef>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "asm/AsmStructUtils.h"

class AsmNode;
class AsmStruct;
class OrvStagedPlacement;

// Design tables: the spreadsheet documents that the expressions of NX parts
// reference. They are recorded in the structure (on the referencing node, and
// in the NX-to-QLN direction as document nodes of their own), handed between
// sub-processes as records of the sub-process info file, copied along with
// renamed parts, and repaired in the parts' formulas.
class OrvNXDTTools
{
public:
    OrvNXDTTools() = delete;

    // Analyses every root sub-tree of the structure. useNewNames 1 takes the
    // nodes' new names and paths; addOnlyDeps 1 records the documents only in
    // the nodes' document maps, 0 also makes design-table nodes.
    static void AddDesignTablesToGlobalAsm(AsmStruct* asmStruct, int useNewNames, int addOnlyDeps);
    // Children before their father; each node once per top-level call.
    static void AddDesignTablesToAsmStruct(AsmStruct* asmStruct, AsmNode* node, int useNewNames, int addOnlyDeps,
                                           std::ostream* infoStream);
    static void AddDesignTablesToAsmNode(AsmStruct* asmStruct, AsmNode* node, int useNewNames, int addOnlyDeps,
                                         std::ostream* infoStream);
    // Records one document on the node (and, with addOnlyDeps 0, hangs its
    // design-table node below it).
    static void AddDesignTableToAsmNode(AsmStruct* asmStruct, AsmNode* node, int useNewNames,
                                        const std::string& document, const std::string& alias, int activation,
                                        int addOnlyDeps);
    // The documents the node's NX part references, with aliases and
    // activations (1 active); the lists have equal length, empty when the part
    // is missing or could not be read completely.
    static void GetDesignTables(AsmNode* node, int useNewNames, std::vector<std::string>& documents,
                                std::vector<std::string>& aliases, std::vector<int>& activations);

    // The "<DT        INFO>" record of one document, without a line end.
    static std::string GetDTInfoLine(const std::string& nodePath, const std::string& document, const std::string& alias,
                                     int activation);
    // 0 for a valid record (outputs set), 1 otherwise (outputs untouched).
    static int ParseDTInfoLine(const std::string& line, std::string& nodePath, std::string& document,
                               std::string& alias, int& activation);
    // Records the documents of the info file's records on the matching nodes.
    static void GetDesignTablesFromFile(AsmStruct* asmStruct, int useNewNames, int addOnlyDeps);

    // The send-to name of a design table of the working folder, which the
    // table takes with MakeRenamedTables; empty when it keeps its name, lies
    // elsewhere or is no design table (a spreadsheet that is no file of the
    // structure).
    static std::string ProcessDTFileRename(const std::string& fileName);
    // Before the saves, once every part's tables are renamed: ends the run
    // when a new name is a file no rename takes away or a place cannot be
    // written; then each table whose new name is free is copied there.
    static void MakeRenamedTables();
    // After the saves: the copies whose names other tables left, and the old
    // files (deleted at the end of the run), go into the placement.
    static void AddTableRenamesTo(OrvStagedPlacement& placement);
    // The same, in a placement of their own, for a run without the global
    // rename.
    static void FinishTableRenames();
    // Rewrites the expressions of the node's part to the environment-variable
    // form and reroutes them to design tables that got a new name.
    static void ProcessDTRepair(AsmNode* node);

    // The class's process-wide state.
    struct Statics
    {
        // Taken at the first call of the process: -1 not yet, then 0 or 1.
        int trace = -1;
        // The serial numbers of the nodes analysed so far in this process:
        // each node is analysed once, whatever the number of calls.
        std::set<int> visited;
        // The tables renamed so far, those made (the first made of them) and
        // those whose new names other tables leave.
        std::vector<AsmStructUtils::FileRename> renames;
        std::size_t made = 0;
        std::vector<AsmStructUtils::FileRename> pending;
    };

private:
    friend class OrvNXToolsTestState;
    static Statics& State();
};
