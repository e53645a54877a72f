#pragma once

#include <map>
#include <string>
#include <unordered_set>

class AsmNode;
class AsmStruct;
class ORVNXComponent;
class ORVNXPart;

// The structure passes that need the NX session and the NX tools: loading
// sub-trees, the closed-file preparation, the transientification and
// kinematics questions, orphans, JT mirrors, standalone drawings and a
// node's data from its part. They work on the master structure unless a
// structure is given.
class AsmStructNXPasses
{
public:
    AsmStructNXPasses() = delete;

    // Opens the NX part of every node below the node (or the node of the file
    // name) once per outermost call; with a marker only marked nodes are
    // opened. jtFlag 0 leaves ".jt" files closed. Always 0.
    static int LoadSubTree(const std::string& fileName, int mode, int jtFlag);
    static int LoadSubTree(AsmNode* node, int mode, int jtFlag, const std::string& marker);
    static void LoadComplete(AsmStruct& structure);
    // Runs the closed-file preparation on every node below, children first.
    static int PreProcessClosedSubTree(const std::string& fileName);
    static int PreProcessClosedSubTree(AsmNode* node);

    // Number of master-structure nodes marked to turn transient; worked out once.
    static int NeedsTransientifications();
    // Non-zero when kinematics data must be pre-loaded and saved; worked out once.
    static int NeedsKinematicLoadAndSave();

    // Adds orphan geometry parts and drawings (file path keys) to the master
    // structure as marked nodes, below collector products where asked.
    static void CreateOrphansAsm(std::map<std::string, std::string>& geometry,
                                 std::map<std::string, std::string>& drawings);
    // The assembly part number an orphan belongs to.
    static std::string GetOrphanPartNumber(AsmNode* node);

    // Mirrored JT instances are removed (update) or point to a mirrored copy (export).
    static void ScanForJTMirrorParts(AsmStruct& structure);
    // A forward structure of drawings only: their metadata is written and
    // their files take the new names; 1 when the structure holds only
    // drawings, else 0 and nothing is done.
    static int HandleStandaloneDrawings(AsmStruct& structure);

    // Fills an NX node from an opened NX part or, without one, from a broken
    // component; any other node ends the run.
    static void SynchFrom(AsmNode* node, ORVNXPart* part, ORVNXComponent* component);

    // Process-wide state; fresh it is the state at process start.
    struct Statics
    {
        int transientifications = -1;
        int kinematicLoadAndSave = -1;
        // Nodes handled during the current outermost loading call: asked once
        // per link, and only ever for membership.
        std::unordered_set<AsmNode*> loadVisited;
        std::unordered_set<AsmNode*> preProcessVisited;
    };

private:
    friend class OrvNXToolsTestState;
    static Statics& State();
};
