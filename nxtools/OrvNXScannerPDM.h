#pragma once

#include <list>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "base/system/OrvClassTrace.h"

class AsmNode;
class AsmStruct;
class OrvMetaAttribute;
class ORVNXComponent;
class ORVNXObject;
class ORVNXPart;

// Reads NX part files into a product structure: one node per part file, one
// link per used child component. Each file is expanded once (visited set);
// a file used again is only linked again.
class OrvNXScannerPDM
{
public:
    using UserProps = std::map<std::string, std::shared_ptr<OrvMetaAttribute>>;

    OrvNXScannerPDM() = default;
    OrvNXScannerPDM(const OrvNXScannerPDM&) = delete;
    OrvNXScannerPDM& operator=(const OrvNXScannerPDM&) = delete;

    // Scans the file (or directory) into the structure. Without father the
    // path is a top file whose node this call creates; with one, the caller
    // made the node. broken/suppressed: the path comes from such a link and
    // is only marked visited. The five flags choose the post-scan steps of a
    // top file; level is only reported.
    void CreateAsmStruct(const std::string& path, int broken, int suppressed, AsmStruct& structure, AsmNode* father,
                         int drawings, int designTables, int kinematics, int masterData, int disallowed, int level);
    // Directory input: the roots of the directory, scanned one by one.
    void CreateAsmStructFromDirectory(const std::string& path, AsmStruct& structure, int drawings, int designTables,
                                      int kinematics, int masterData, int disallowed);
    // The products of the directory that no other product uses; fills the
    // dependency, geometry and drawing maps and writes the list files.
    std::list<std::string> GetRootDocuments(const std::string& directory,
                                            std::map<std::string, std::string>& dependencies,
                                            std::map<std::string, std::string>& geometry,
                                            std::map<std::string, std::string>& drawings);
    std::list<std::string> GetRootDocumentsClassic(const std::string& directory,
                                                   std::map<std::string, std::string>& dependencies,
                                                   std::map<std::string, std::string>& geometry,
                                                   std::map<std::string, std::string>& drawings);
    // The part files that may be assemblies, by a byte search instead of NX.
    static std::list<std::string> GetPotentialProducts(const std::string& directory);
    static void WriteRootAndOrphanLists(const std::list<std::string>& roots,
                                        const std::map<std::string, std::string>& dependencies,
                                        const std::map<std::string, std::string>& geometry);

    // The flat scan run mode: the part names that the assemblies of InFile
    // use, written to OutFile ("DependentParts.txt" in a directory).
    static void FlatScan();
    // Names of all parts below a part (file names), or below a component.
    static std::map<std::string, std::string> GetAllPartChildren(const std::string& path);
    static std::map<std::string, std::string> GetAllPartChildren(ORVNXPart* part);
    static std::map<std::string, std::string> GetAllCompChildren(ORVNXComponent* component);

    // 1 when the file belongs to the scanned tree: in the root directory or
    // below it, or a file that does not exist. The file system is asked once
    // per path in the life of the scanner (one scan).
    int AcceptFile(const std::string& path);

    // The steps that run once after all parts of an input are in the structure.
    static void PostProcessScan(AsmStruct& structure, int drawings, int designTables, int kinematics, int masterData,
                                int disallowed);

    // The part files below a part, depth first; each file is expanded once
    // per call, so a shared sub-assembly is not listed again below itself
    // and a cyclic reference ends with an error line.
    void GetAllChildren(const std::string& path, int directOnly, int includeProducts, std::vector<std::string>& list);
    void GetAllChildren(ORVNXPart* part, int directOnly, int includeProducts, std::vector<std::string>& list);

    // User properties of a part, or of the component of a broken link
    // (isPart 0), become meta attributes of the node when the property
    // option of the node's kind is "*".
    static void AddUserPropsToNode(ORVNXObject* object, AsmNode* node, int isPart);
    // The user properties of an object, once per object and process.
    static UserProps ScanUserProps(ORVNXObject* object);
    // The NX version that saved the part last, as "LastSaveVersion".
    static void ScanAdditionalProps(ORVNXPart* part, AsmNode* node);
    // Values of the key attributes of QuorelTCKeys, from the component or
    // else the node.
    static void GetTCKeysFromOpt(ORVNXComponent* component, AsmNode* node, std::map<std::string, std::string>& keys);

    // Fills the structure services the node classes reach the NX scan through
    // (part attributes, user properties, openability, classification mode).
    static void InstallStructureServices();

    // The class's process-wide state.
    struct Statics
    {
        OrvClassTrace trace{"OrvNXScannerPDM"};
        // The objects whose user properties were read.
        std::set<ORVNXObject*> scannedObjects;
    };

private:
    friend class OrvNXToolsTestState;
    static Statics& State();

    struct ChildContext;
    void ProcessChild(ChildContext& context, int index, int count, ORVNXComponent* instance,
                      ORVNXComponent* occurrence);
    void FinishTopFile(ORVNXPart* part, AsmStruct& structure, int drawings, int designTables, int kinematics,
                       int masterData, int disallowed);
    void GetAllChildren(ORVNXPart* part, int directOnly, int includeProducts, std::vector<std::string>& list,
                        std::set<std::string>& open, std::set<std::string>& done);
    // The structure's non-component node of that normalised path, served by
    // an index that follows the nodes this scanner appends.
    AsmNode* FindNode(AsmStruct& structure, const std::string& uniquePath);
    void AppendNode(AsmStruct& structure, AsmNode* node);

    std::unordered_set<std::string> mVisited;
    std::set<std::string> mExpanding;
    std::string mRootDir;
    AsmStruct* mpIndexed = nullptr;
    int mIndexedCount = -1;
    std::unordered_map<std::string, AsmNode*> mNodeIndex;
    // What the scan learnt of a path the first time a component led to it
    // (its normalised folder and form, whether it exists), and the
    // normalised root directory AcceptFile compares with.
    struct FileFacts
    {
        std::string uniqueDirectory;
        std::string uniquePath;
        bool exists = false;
    };
    const FileFacts& FactsOf(const std::string& path);
    int AcceptFile(const std::string& path, const FileFacts& facts);
    std::unordered_map<std::string, FileFacts> mFileFacts;
    std::pair<std::string, std::string> mUniqueRootDir{"", ""};
};
