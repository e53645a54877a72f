#pragma once

#include <list>
#include <map>
#include <string>
#include <vector>

class AsmNode;
class AsmLink;
class AsmConnector;

// One product structure: the nodes (owned unless the structure is a view) and
// the connectors between nodes or links.
class AsmStruct
{
public:
    AsmStruct() = default;
    AsmStruct(const AsmStruct&) = delete;
    AsmStruct& operator=(const AsmStruct&) = delete;
    ~AsmStruct();

    int GetNumNodes() const { return static_cast<int>(mNodes.size()); }
    AsmNode* GetNode(int index) const { return mNodes[index]; }
    int GetNumConnectors() const { return static_cast<int>(mConnectors.size()); }
    AsmConnector* GetConnector(int index) const { return mConnectors[index]; }
    void AppendNode(AsmNode* node) { mNodes.push_back(node); }
    void AddConnector(AsmConnector* connector);
    bool HasRootNode();
    // Called by the QLN importer's post-processing; the master structure needs no preparation.
    void PrepareNodesHook() {}

    // Root queries; each builds its answer afresh.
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

    // Finders: the first node in node order that matches, or null.
    AsmNode* FindNodeByUniquePath(const std::string& path) const;
    AsmNode* FindNodeByExtName(const std::string& name, int useNewName, int exact) const;
    AsmNode* FindNodeById(const std::string& id) const;
    AsmNode* FindNodeByProductId(const std::string& productId, int nodeType, int moduloBlanks) const;
    AsmNode* FindPhysicalNodeByPath(const std::string& path, int useNewName) const;
    AsmNode* FindPhysicalNodeByExtName(const std::string& name, int useNewName) const;
    AsmNode* FindNodeByFileIdAndPath(const std::string& fileName, const std::string& id, const std::string& path) const;

    std::map<AsmLink*, int> GetLinksByExtInstanceName(const std::string& name) const;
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

    // Deletes the nodes (unless a view) and the connectors and starts afresh;
    // tests use it on the master structure.
    void Reset();

    void Dump();

private:
    std::list<AsmNode*> mCyclePath;
    bool mCycleFound = false;
    std::vector<AsmNode*> mNodes;
    std::vector<AsmConnector*> mConnectors;
    int mTag = 0;
    bool mIsView = false;
    std::string mName;
    int mHasLUNodes = 0;
    int mNXDrawingNodesStatus = -1;
};

// The one process-wide master structure of the run.
extern AsmStruct g_MasterAsmStruct;
