#pragma once

#include <cstdint>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "asm/AsmNodeKeys.h"

class AsmNode;
class AsmLink;
class AsmConnector;
class AsmStruct;
class ORVNXPart;
class OrvQLNEntity;

// What the structure needs from the NX tools above it; the NX scan installs
// it, the default is the plain mode of a run without an NX session.
struct AsmStructServices
{
    // The classification mode of the NX session (ORV_CLASSIFY_VALIDATE_MODE),
    // which a node needs to open its part.
    std::function<int()> getClassificationMode;

    static AsmStructServices& Get();

private:
    friend class OrvAsmTestState;
    // The defaults of the lower layers' stand-ins.
    static void InstallDefaults(AsmStructServices& services);
};

// One product structure: the nodes (owned unless the structure is a view) and
// the connectors between nodes or links.
class AsmStruct
{
public:
    AsmStruct();
    AsmStruct(const AsmStruct&) = delete;
    AsmStruct& operator=(const AsmStruct&) = delete;
    ~AsmStruct();

    int GetNumNodes() const { return static_cast<int>(mNodes.size()); }
    AsmNode* GetNode(int index) const { return mNodes[index]; }
    int GetNumConnectors() const { return static_cast<int>(mConnectors.size()); }
    AsmConnector* GetConnector(int index) const { return mConnectors[index]; }
    void AppendNode(AsmNode* node);
    // Room for that many nodes in all, so that appending them grows nothing.
    void ReserveNodes(size_t count);
    // At the end of the process: nodes, links and connectors stay in memory,
    // reachable, instead of being freed one by one; the structure is empty.
    void ReleaseAtExit();
    void AddConnector(AsmConnector* connector);
    bool HasRootNode();
    // Called by the QLN importer's post-processing; the master structure needs no preparation.
    void PrepareNodesHook() {}

    // Root queries; the answers follow every change of the structure.
    std::vector<AsmNode*>& GetRootNodes(std::vector<AsmNode*>& roots) const;
    int GetNumRootNodes() const;
    AsmNode* GetRootNode();
    AsmNode* GetRootNode(int index);
    AsmNode* GetFirstRootNode();
    std::vector<AsmNode*>& GetRootNodesWithMarker(std::vector<AsmNode*>& roots, const std::string& marker) const;
    int GetNumRootNodesWithMarker(const std::string& marker) const;
    std::vector<AsmNode*>& GetFlaggedOrigRootNodes(std::vector<AsmNode*>& roots) const;
    int GetNumFlaggedOrigRootNodes() const;
    static std::vector<AsmNode*>& GetChildNodes(std::vector<AsmNode*>& children, const AsmNode* node);

    // Roots seen through an artificial root.
    std::vector<AsmNode*>& GetHiddenSecondLevelRootNodes(std::vector<AsmNode*>& roots);
    int GetNumHiddenSecondLevelRootNodes();
    std::vector<AsmNode*>& GetOrigRootNodes(std::vector<AsmNode*>& roots);
    int GetNumOrigRootNodes();
    std::vector<AsmNode*>& GetRealRootNodes(std::vector<AsmNode*>& roots);
    int GetNumRealRootNodes();

    // Finders: the first node in node order that matches, or null.
    AsmNode* FindNodeByUniquePath(const std::string& path) const;
    AsmNode* FindNodeByExtName(const std::string& name, int useNewName, int exact) const;
    AsmNode* FindNodeById(const std::string& id) const;
    AsmNode* FindNodeByProductId(const std::string& productId, int nodeType, int moduloBlanks) const;
    AsmNode* FindNodeByCharacteristicName(const std::string& name, int nodeType) const;
    AsmNode* FindPhysicalNodeByPath(const std::string& path, int useNewName) const;
    AsmNode* FindPhysicalNodeByExtName(const std::string& name, int useNewName) const;
    AsmNode* FindNodeByFileIdAndPath(const std::string& fileName, const std::string& id, const std::string& path) const;
    AsmNode* FindNodeByPathAndAttributes(const std::string& path, const std::map<std::string, std::string>& attributes,
                                         int useNewName) const;
    // Nodes whose QLN version entity has the prefixed id, in node order.
    std::vector<AsmNode*> FindNodesByQlnVersionId(const std::string& prefixedId) const;

    std::map<AsmLink*, int> GetLinksByExtInstanceName(const std::string& name) const;
    // Takes the node out (the caller owns it from then on). The passes of
    // this class keep the nodes they take out (DiscardNode) until the
    // structure is cleared or destroyed.
    void RemoveNode(AsmNode* node, int keepLinks);
    int RemoveLink(AsmLink* link);

    int GetTag() const { return mTag; }
    void SetTag(int tag) { mTag = tag; }
    void SetIsView(bool isView) { mIsView = isView; }
    bool IsView() const { return mIsView; }
    void SetName(const std::string& name) { mName = name; }
    int HasLUNodes() const { return mHasLUNodes; }
    void SetHasLUNodes(int value) { mHasLUNodes = value; }
    int GetNXDrawingNodesStatus() const { return mNXDrawingNodesStatus; }
    bool IsCycleFound() const { return mCycleFound; }
    // Grows with every change of the node list (caches of other classes follow it).
    uint64_t GetVersion() const { return mVersion; }

    // Deletes the nodes that the structure owns, the connectors that touch
    // them and the removed nodes it keeps, and starts afresh.
    void Clear();

    // The passes that follow the component scan.
    void PropagateComponentNames();
    static void PropagateComponentNamesFrom(AsmNode* node);
    void ChangeSendtoName();
    void CheckBlankOnlyPartNumbers();

    // Isolated files and clean-up: copies the node files into the folder
    // "IsolatedFiles" of the working directory; removes nodes without a file;
    // replaces special characters in names as the options ask.
    void CopyToIsolatedFilesDir();
    void ShrinkToExistingFiles();
    void ExportifyNames(bool secondExportIsPlmxml);

    // Puts a layer node between NX parts and the assemblies that hold them.
    void AddCompLayer();

    // JT nodes of a QLN export become NX wrapper parts.
    void ScanForJTWrapper();

    // The cycle check before the post-processing: true when a cycle is
    // reachable from the start (null: from any node).
    bool CheckForCycles(AsmNode* start);

    // Rename conflicts and the checks of the final pass.
    void CheckForRenameConflicts();
    void PrepareForModelsWithUnicodeConflict();
    // Moves a model file to its new name. A new name that is no leaf name, or
    // whose file exists and is another file, is refused: the move removes the
    // target first and would lose that file.
    static void MoveToNewName(AsmNode* node, const std::string& context);
    // That refusal alone, for every node of a set before the first of them
    // moves: a refused one ends the run with every file as it was.
    static void CheckMoveToNewName(AsmNode* node);
    void AdjustLowerCaseConflicts();
    void CheckForIdenticalPartNumbers();
    void UnsetQlnMirrorAttributes();

    // Dumps (written only at verbosities Trace and Info or when forced).
    void Dump(int unused = 1);
    void DumpNodeVec();

    // Ambiguity checks and their repairs.
    void ResolveAmbiguities();
    void ResolveExtNameAmbiguities();
    int ResolveExtModelNameAmbiguities(const std::string& name);
    void ResolveFilenameAmbiguities();
    void BreakupAmbiguities(int loop);
    int ComparePhysicalFatherLists(AsmNode* first, AsmNode* second);
    void CollectPhysicalFathers(AsmNode* node, std::set<AsmNode*>& fathers);
    void ResolveComponentAmbiguities();
    int ResolveComponentAmbiguities(AsmNode* node);

    // Node preparation for the update: the root LU product pass runs between
    // the two calls, which mark every node unvisited and forget the marks.
    void BeginRootLUScan();
    void EndRootLUScan();
    void RemoveDummyTbsvNodes();
    // The title-block files that node preparation kept for a Quellin export
    // leave the processing list once their text is on the product; returns
    // how many.
    int RemoveTitleBlockFileNodes();
    // A forward structure with nodes, all of them drawings.
    bool HoldsOnlyDrawings() const;

    // Drawing layouts: 1 drawings above their models (NX), 0 below (PDM).
    int ScanForDrawingNodes(int drawingsToTop);

    // Instances.
    void SingularizeFathers(AsmNode* node);
    void ScanForDuplInstances();
    void ProcessInstanceCounters(int renumber, int mode);
    void ScanForQuorelInstances(int order);

    // Rename method, leaf components, send-to and standalone nodes.
    void SelectRenameMethod();
    void OmitLeafComponents();
    void AddSendToMappings();
    void HandleStandaloneNodes();

    // Original and artificial roots.
    // The product identifier of the artificial root.
    static constexpr const char* kArtificialRootBase = "ARR00000000";
    void MarkOrigRoots();
    void DeleteArtificialRoot();
    void MarkArtificialRoot();
    int HasArtificialRoot();
    void HandleRootLUProducts(AsmNode* node, int flag);
    int RemoveUnsupportedChildren(AsmNode* node);

    // Morphing to products and component fathers.
    void MorphToProduct(AsmNode* node, int& remove);

    // Copies, replacement, pruning and filtering.
    AsmStruct* CopyStruct(AsmStruct* source);
    void CopyLinks(AsmNode* node, std::map<AsmNode*, AsmNode*>& clones);
    void CopySubTree(AsmNode* start, AsmStruct*& copy, std::map<AsmNode*, AsmNode*>*& clones);
    AsmNode* ReplaceSubTree(AsmNode* oldNode, AsmStruct* newStruct);
    AsmNode* ReplaceLeaf(AsmNode* oldNode, AsmNode* newNode);
    void ReplaceRoot(AsmNode* newRoot);
    int PruneSubTree(AsmNode* node, int depth, int keepRoof);
    void FilterNodes();

    // Takes the node out like RemoveNode and keeps it until the structure
    // ends, for passes that drop nodes nobody else holds.
    // false when the structure does not hold the node.
    bool DiscardNode(AsmNode* node);

private:
    struct Index;
    Index& GetIndex() const;
    const std::vector<AsmNode*>& Roots() const;
    void Touch();
    // Position of the node's first occurrence in the node list, or -1.
    std::ptrdiff_t PositionOf(const AsmNode* node) const;
    void KeyNewNodes() const;
    bool Holds(const AsmNode* node) const { return PositionOf(node) >= 0; }
    void EraseNodeAt(std::ptrdiff_t position);
    void ForgetNodeList();
    void PruneChildren(AsmNode* node, int depth, int keepRoof, std::set<AsmNode*>& path,
                       std::set<std::pair<AsmNode*, int>>& done);

    std::list<AsmNode*> mCyclePath;
    bool mCycleFound = false;
    std::vector<AsmNode*> mNodes;
    // Position index: every entry of mNodes has a key, strictly growing
    // along the list, so a node's position is a binary search for its key.
    // Keyed by address: serial numbers start afresh between runs of tests.
    // Nodes are entered in it when a position is first asked for, not while
    // a structure is being built: the entries before mKeyedUpTo are in.
    std::vector<uint64_t> mNodeKeys;
    mutable AsmNodeKeys mKeyOfNode;
    mutable size_t mKeyedUpTo = 0;
    uint64_t mNextNodeKey = 0;
    // Some node is listed twice (its key is that of its first occurrence);
    // known for the keyed entries.
    mutable bool mHasTwiceListed = false;
    std::vector<AsmConnector*> mConnectors;
    int mTag = 0;
    bool mIsView = false;
    std::string mName;
    int mHasLUNodes = 0;
    int mNXDrawingNodesStatus = -1;

    // Nodes that passes of this structure took out and nobody holds.
    std::vector<AsmNode*> mDiscarded;
    // Structure-local changes (node list) that the indexes follow.
    uint64_t mVersion = 0;
    mutable std::unique_ptr<Index> mIndex;

public:
    // Process-wide state; a fresh one is the state at process start.
    struct Statics
    {
        // Node ids of the root LU product pass: 0 before, 1 once entered.
        std::unordered_map<std::string, int> visitedNodeMap;
        // Number of the last product made by the model repair.
        int replaceCount = 0;
        // Copies made by the component split and part numbers given to ambiguous components, counted for names that do
        // not depend on addresses.
        int ambiguousCompCount = 0;
    };

private:
    friend class OrvAsmTestState;
    static Statics& State();
};

// The one process-wide master structure of the run.
extern AsmStruct g_MasterAsmStruct;
// The artificial root node of the master structure (not owned), or null.
extern AsmNode* s_ArtificialRoot;
