#pragma once

class AsmNode;
class AsmStruct;

// The passes over a product structure that need the run's services: dummy
// products, delete candidates, statistics, master data and the sub-assembly
// manager. The importers and the driver run them in the order of the steps;
// their log lines keep the names of the steps ("AsmStruct::PostProcess").
class AsmStructPasses
{
public:
    AsmStructPasses() = delete;

    // Original and artificial roots: one root above the fatherless nodes (the
    // bundles first when the option asks for them), and a top node above a
    // node (uuidMode names it after the good-UUID twins, index >= 0 numbers it).
    static void CreateArtificialRoot(AsmStruct& structure);
    static void CreateArtificialRoots(AsmStruct& structure);
    static AsmNode* CreateArtificialTopNode(AsmNode* below, int uuidMode, int index);

    // Suppressed nodes below the node; 0.
    static int HandleSuppressedNodes(AsmStruct& structure, AsmNode* node);

    // Node preparation for the update; it starts with the clean-up of nodes
    // of one external name: of two such nodes, the one parked as a product goes.
    static void ScanForQuorelNodes(AsmStruct& structure, int lookForRootLU);
    static void ResolveIdenticalFiles(AsmStruct& structure);

    // Component scan and the passes it runs.
    static void ScanForQuorelComponents(AsmStruct& structure);
    static void ExternalizeRoofComps(AsmStruct& structure);
    static void ExternalizeRoofComp(AsmNode* node);
    // Twins of products whose files exist with the good-UUID prefix.
    static void CreateParallelTree(AsmStruct& structure);

    // Artificial product fathers for fatherless V4 models and cgr files.
    static void HandleStandaloneModels(AsmStruct* structure);

    // Post-processing after an import, with the save-as preparation and the
    // check of the placeholder files it runs.
    static void PostProcess(AsmStruct& structure);
    static void CheckPersistifiedFiles(AsmStruct& structure, int all);
    static void PrepareForSaveAs(AsmStruct& structure);

    // Process-wide state; a fresh one is the state at process start.
    struct Statics
    {
        // Suffixes of artificial top nodes made while an artificial root exists; a counter keeps the names the same
        // from run to run.
        int topNodeCount = 0;
    };

private:
    friend class OrvRunTestState;
    static Statics& State();
};
