#pragma once

#include <cstdint>
#include <list>
#include <map>
#include <set>
#include <string>
#include <tuple>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "nxwrapper/ORVNXTagTable.h"

class AsmNode;
class AsmLink;
class AsmStruct;
class AsmConnector;
class ORVNXPart;

// Orders nodes by their serial number, so that node sets come out in the same
// order in every run (addresses differ from run to run).
struct AsmNodeSerialLess
{
    bool operator()(const AsmNode* a, const AsmNode* b) const;
};
using AsmNodeSet = std::map<AsmNode*, int, AsmNodeSerialLess>;

// Static queries and caches over nodes and structures.
class AsmStructUtils
{
public:
    AsmStructUtils() = delete;

    // Node kinds (asmnode_type); an undefined kind aborts the run.
    static int NodeIsA(AsmNode* node, int nodeType);
    static int NodeIsA(AsmNode* node, const std::string& typeName, bool caseSensitive);
    static int NodeIsA(AsmNode* node, const std::vector<int>& nodeTypes);
    static int NodeIsA(const std::string& fileName, int nodeType);
    static int CompareOrvNodeType(int nodeType, const std::string& nodeTypeText);
    // Children (counted per link) of the type; recursive adds the descendants.
    static int HasChildOfType(AsmNode* node, const std::string& typeName, int recursive);
    static int HasChildOfType(AsmNode* node, int nodeType, int recursive);
    static int HasOnlyChildrenOfTypes(AsmNode* node, const std::vector<int>& nodeTypes);
    // The nodes of the kind by descending node hash, ties in serial order.
    static std::vector<AsmNode*> GetNodesOfTypeSorted(AsmStruct& structure, int nodeType);
    static AsmNodeSet GetNodesByPrefixedQLNId(const std::string& prefixedId, const std::string& qlnType);
    static AsmNode* GetNodeByNXPart(ORVNXPart* part);
    // Every node that is no component by its external name (the new one
    // when asked), the first of a name winning as in
    // AsmStruct::FindPhysicalNodeByExtName: one walk for a pass that looks
    // up many names.
    static std::unordered_map<std::string, AsmNode*> GetPhysicalNodesByExtName(const AsmStruct& structure,
                                                                               int useNewName);

    // The deepest structure the program walks: every walk over fathers and
    // children stays within the stack at this many levels.
    static constexpr int kMaxDepth = 500;
    // Levels of the deepest path from a node down (a node without children is
    // one level), found without recursion; a link back into the path counts once.
    static int GetDepth(AsmStruct& structure);
    // Ends the run (code 299) when the structure read from that input file is
    // deeper than kMaxDepth: before anything is written for it.
    static void EndRunWhenTooDeep(AsmStruct& structure, const std::string& inputFile);

    // Occurrences below a node (its child links, each with the count of its
    // child) and below all roots of a structure; saturates instead of
    // overflowing and ends on a cycle.
    static int64_t GetLinkCount(AsmNode* node);
    static int64_t GetLinkCount(AsmStruct* structure);

    // File names of the nodes by name suffix or by kind.
    static std::list<std::string> GetAllFiles(AsmStruct& structure, const std::string& suffix, int oldNames,
                                              int onlyExisting);
    static std::list<std::string> GetAllFiles(AsmStruct& structure, int nodeType, int oldNames, int onlyExisting);

    // Send-to registry: old file name <-> new file name.
    static void AddSendtoMapping(const std::string& oldName, const std::string& newName, int allowAmbiguity);
    static std::string GetNewSendtoName(const std::string& oldName);
    static std::string GetOldSendtoName(const std::string& newName);
    static int IsOldSendtoName(const std::string& name, int ignoreCase);
    static int IsNewSendtoName(const std::string& name, int ignoreCase);
    static int IsSendtoName(const std::string& name, int ignoreCase);
    // Files must really be renamed in this run (send-to with renames).
    static void SetSendToRequired(int required);
    static int IsSendToRequired();
    static std::string GetOtherName(const std::string& name, int toNew);
    static int IsOrigRoot(const std::string& name);

    // 0 when both nodes have the same children placed alike, else 1 and the reason.
    static int CompareChildren(AsmNode* first, AsmNode* second, std::string& reason);
    static void AddAsLeaf(AsmNode& leaf, AsmNode& node);

    // Node removal.
    static int RemoveAllChildren(AsmStruct* structure, AsmNode* node, const std::string& label, AsmNode* keep);
    static void PruneSubTree();
    static void DeleteMarkedNodes(AsmStruct* structure, const std::string& marker);

    // Shortens the names of CATIA parts, V4 models and cgr files to their
    // meaningful tokens; with moveFiles the files follow. A file whose short
    // name is taken keeps its name and is reported; no file is deleted or
    // overwritten.
    static void ShrinkFileNames(AsmStruct& structure, int moveFiles);

    // File and local names of every node from its external name.
    static void AdjustFileNames(AsmStruct* structure);
    // After a QLN import: catalog parts get their PDM handle; V4 drawings leave
    // the structure and their files take the new names.
    static void ProcessVisuFiles(AsmStruct* structure);
    static void ProcessCatalogs(AsmStruct* structure);
    static void ProcessV4Drawings(AsmStruct* structure);

    // V4 model children of products that also hold V5 parts are removed.
    static void DeleteInhomV4Children(AsmStruct* structure);
    static void DeleteInhomV4Children(AsmStruct* structure, AsmNode* product);

    static AsmNodeSet GetNodesOfType(AsmStruct& structure, int nodeType);
    static int HasNodesOfType(AsmStruct& structure, int nodeType);
    static AsmNodeSet GetNodesWithMarker(AsmStruct& structure, const std::string& marker);
    static int GetNumNodesWithMarker(AsmStruct& structure, const std::string& marker);

    // Connectors of a structure by end, type, subtype and reference type (0 = any).
    static std::vector<AsmConnector*> GetConnectors(AsmStruct* structure, const void* element, int fromTo, int type,
                                                    int subType, int refType);
    static std::vector<AsmConnector*> GetConnectors(AsmStruct* structure, const void* from, const void* to, int type,
                                                    int subType, int refType);

    // Old file path -> new name (names only) or new unique full path of every
    // node of the kind whose file exists and gets a new name.
    static std::map<std::string, std::string> GetNameMapping(AsmStruct& structure, int namesOnly,
                                                             int skipKinematicsArchives, int nodeType);
    // A new name of the map (old path -> new name) that would replace a file
    // of the working directory which the renames do not give a new name
    // themselves: that file would be lost. The refusal's text, empty when
    // there is none.
    static std::string FindRenameCollision(const std::map<std::string, std::string>& renames,
                                           const std::string& workingDir);
    // A file that gets a new name beside it: old and new full path.
    struct FileRename
    {
        std::string from;
        std::string to;
    };
    // Files renamed together go in the way renamed parts do. Before anything
    // is written: a new name that is an existing file or folder no rename of
    // the set takes away ends the run (210), as does a place this user may
    // not write, or one that two renames would take (240), each named; the
    // text says what the files are ("the renamed drawings").
    static void CheckRenames(const std::vector<FileRename>& renames, const std::string& what);
    // Checks, then puts the files in their new places together: every new
    // file is whole beside its place before the first goes in, so names that
    // swap or chain keep each content under its new name; a replaced file
    // keeps its mode and group, a new one takes those of the file it was; the
    // old files go once every new file is in. A failure ends the run (240),
    // saying which file is new or old.
    static void PutRenamesInPlace(const std::vector<FileRename>& renames, const std::string& what);
    // The renames the structure asks for (old path -> new name), found before
    // anything is written, without the mapping's own adjustments and messages:
    // nodes other than kinematics archives whose file exists and gets a new name.
    static std::map<std::string, std::string> GetPlannedRenames(AsmStruct& structure);
    // Whether the class "AsmStructUtils" is traced; settled at the first question.
    static bool IsTraced();

    // 1 when a child (recursive: a descendant) of the node has the external name.
    // Answers are cached per node serial number, name and flags, one cache for
    // searches that stop at classified nodes and one for the others; both
    // are emptied by any change of links, names or flags of any node.
    static int HasChildWithName(AsmNode& node, const std::string& name, int includeComponents, int recursive,
                                int stopAtClassified);
    // Empties both child-name caches (a link was made or re-pointed).
    static void ClearHasChildWithNameCaches();
    // Empties the node-size cache and the child-name cache of the searches that
    // stop at classified nodes (a classification changed or a node was removed).
    static void ClearNodeSizes();
    // The node-size cache of the sub-process decisions: key text -> size.
    static std::map<std::string, int64_t>& NodeSizeCache();

    // Sizes in bytes of the files of one node kind, each node counted once
    // (current 1: the current files, 0: the new files).
    static int64_t GetAsmSize(AsmStruct& structure, int current, int nodeType);
    // The node's own file and those of every master node whose external name
    // occurs below it (not below classified nodes when stopAtClassified is set).
    static int64_t GetAssemblySize(AsmNode& node, int current, int nodeType, int stopAtClassified,
                                   const std::string& prefix);
    static int64_t GetMaximumPhysicalFatherSubAssSize(AsmNode& node, int current, int nodeType, int stopAtClassified);
    static int64_t GetAverageChildSubAssSize(AsmNode& node, int current, int nodeType, int stopAtClassified);
    // The nearest non-component at or above the node (through the link's father
    // when a link is given, else through the first father).
    static AsmNode* GetFirstPhysicalFather(AsmNode& node, AsmLink* link);
    // Adds every ancestor (carrying the marker, when one is named) to the set.
    static void GetAllFathers(AsmNode* node, AsmNodeSet& fathers, const std::string& marker);

    // NX component tags to the links read from them.
    static void SetLinkFromLocalOccComponent(int tag, AsmLink* link);
    static void SetLinkFromLocalInstComponent(int tag, AsmLink* link);
    static AsmLink* GetLinkFromLocalOccComponent(int tag);
    static AsmLink* GetLinkFromLocalInstComponent(int tag);
    // A link that ends is taken out of both tag maps.
    static void ForgetLink(AsmLink* link, int occurrenceTag, int instanceTag);
    // Lists the occurrence tag map.
    static void DumpLocalComponentTagMap();

    // A design table: the class of the node's QLN file entity, else the file extension.
    static int IsXLSNode(AsmNode* node);
    // The path below the folder of the master structure's root part.
    static std::string AddRootPath(const std::string& path);

    // Process-wide state, in three parts: fresh ones are the state at process
    // start. The tag maps of the local components:
    struct TagMaps
    {
        // A link of each placed component.
        ORVNXTagTable<AsmLink> occurrences;
        ORVNXTagTable<AsmLink> instances;
    };

    // Node serial number, searched name, include-components and recursive flag.
    using ChildNameKey = std::tuple<int, std::string, int, int>;

    // Caches of the child-name queries and the node sizes: process-wide, emptied
    // by the clear operations and whenever links or names changed since they
    // were filled.
    struct QueryCaches
    {
        std::map<ChildNameKey, int> hasChildWithNameI;  // searches that stop at classified nodes
        std::map<ChildNameKey, int> hasChildWithNameII; // all other searches
        std::map<std::string, int64_t> nodeSizesI;      // sizes that stop at classified nodes
        std::map<std::string, int64_t> nodeSizesII;     // sizes over the whole sub-tree
        // What the size caches and the name index were filled from.
        uint64_t sizeNameEpoch = UINT64_MAX;
        uint64_t sizeLinkEpoch = UINT64_MAX;
        uint64_t sizeMasterVersion = UINT64_MAX;
        // Master nodes by external name, for the sub-assembly sizes.
        std::unordered_map<std::string, std::vector<AsmNode*>> masterByExtName;
        uint64_t nameEpoch = 0;
        uint64_t linkEpoch = 0;
        int traceSettled = 0;
        int traceOn = 0;
    };

    // Send-to registry: exact maps, and the upper-case names of each side
    // (only asked whether a name is known, so they hold no partner).
    struct SendtoMaps
    {
        std::map<std::string, std::string> oldToNew;
        std::map<std::string, std::string> newToOld;
        std::set<std::string> oldUpper;
        std::set<std::string> newUpper;
        int required = 0;
    };

private:
    friend class OrvAsmTestState;
    static int64_t GetNodeSize(AsmNode& node, int current, int nodeType);
    static TagMaps& TagsOf();
    static QueryCaches& CachesOf();
    static SendtoMaps& SendtoOf();
};
