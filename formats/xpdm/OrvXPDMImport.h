#pragma once

#include <initializer_list>
#include <list>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "asm/OrvSpecImport.h"

class AsmLink;
class AsmNode;
class OrvXMLEntity;
class OrvXMLFileGeneric;

// The importer of XPDM files: products, product instances, 3D
// representations and files of an XML document become the nodes and links
// of the master structure, which is then checked and post-processed for the
// forward direction.
class OrvXPDMImport : public OrvSpecImport
{
public:
    OrvXPDMImport();
    ~OrvXPDMImport() override;

    void ReadFile(const std::string& fileName) override;
    OrvImportType GetType() override { return ORV_IMPORT_TYPE_XPDM; }
    OrvImportType GetImportType() { return GetType(); }
    // Leaves a given QuorelAssembleInstanceName alone, else switches it to "XPDM".
    void SwitchOptions() override;
    bool CanRead(const char* fileName) const { return fileName != nullptr && IsXPDMFileName(fileName); }

    // The factory row of the import registry: {ORV_IMPORT_TYPE_XPDM, Create, IsXPDMFileName}.
    static OrvSpecImport* Create();
    // The name ends with "xpdm" (case-sensitive).
    static bool IsXPDMFileName(const std::string& fileName);

    int GetProductType() const { return mProductType; }
    void SetProductType(int type) { mProductType = type; }
    // "<standard>" (0), "<3DPart>" (1), else "<undefined>": the node marker of
    // the product type.
    static std::string ProductTypeAsString(int type);

    // ---- Structure building
    int CreateAsmStruct();
    void ReadProductStructure();
    // The <Product> of that id; the run ends when there is none.
    void ReadProduct(const std::string& id);
    OrvXMLEntity* FindFileEntity(const std::string& id);
    OrvXMLEntity* FindProductEntity(const std::string& id);
    static std::string GetIdAttribute(OrvXMLEntity* element);
    static std::string GetIDChild(OrvXMLEntity* element);
    std::string GetNewProductFileName(const std::string& identifier, OrvXMLEntity* product);
    // The node of that id, made when there is none yet (never null).
    AsmNode* CreateNode(const std::string& fileName, const std::string& refId, const std::string& identifier);
    AsmLink* CreateLink(AsmNode* father, AsmNode* child);
    void CreateDirectLinks();
    std::set<std::string> GetInstanceNames(const std::string& fileName);
    void AddMetaAttributes(AsmNode* node, OrvXMLEntity* product);

    // ---- Products and instances
    // The product, then each of its instances: the child product with its
    // own sub-structure first, then the link to it.
    void ReadProduct(OrvXMLEntity* product);
    int ReadProductType(OrvXMLEntity* product);

    // ---- Files and representations
    AsmNode* ReadFileEntity(const std::string& fileId, const std::string& productId, const std::string& identifier);
    AsmNode* ReadFileEntity(OrvXMLEntity* file, const std::string& productId, const std::string& identifier);
    std::vector<AsmNode*> ReadRep3DAggr(const std::string& productId, const std::string& identifier, int& ignored);
    AsmNode* ReadRep3DAggr(OrvXMLEntity* aggregate, const std::string& identifier, int& ignored);
    AsmNode* CreateDummyNode(const std::string& ownerId, const std::string& identifier);
    AsmNode* ReadRep3DInst(const std::string& productId, const std::string& identifier);
    AsmNode* ReadRep3DInst(OrvXMLEntity* instance, const std::string& identifier);
    AsmNode* ReadRep3D(const std::string& id, const std::string& ownerId, const std::string& identifier);
    AsmNode* ReadRep3D(OrvXMLEntity* representation, const std::string& ownerId, const std::string& identifier);

    // ---- New products
    static void HandleNewFiles();
    static void WriteNewFileInfo(const std::list<std::string>& fileNames);

    // The node that stands for the product of that id, null before it is read.
    AsmNode* GetProductNode(const std::string& productId) const;
    void SetTree(OrvXMLFileGeneric* tree) { mpTree = tree; }

    // The process-wide state of the readers (processed products, dummy
    // counters, trace indentation) back to its start (tests).
    static void ResetForTests();

private:
    // One element kind of the document: all its elements in document order,
    // filled on first use, with the index a lookup needs.
    struct ElementList
    {
        std::vector<OrvXMLEntity*> elements;
        int loaded = 0;
        bool indexed = false;
        // Elements by the text of their <Owned> child, or by their "id"
        // attribute, each in document order.
        std::unordered_map<std::string, std::vector<OrvXMLEntity*>> byKey;
    };
    void Fill(ElementList& list, const char* path);
    // Fills the list and indexes its elements by <Owned> (key "Owned") or by
    // the attribute "id" (key "id").
    const std::vector<OrvXMLEntity*>& Matches(ElementList& list, const char* path, const char* key,
                                              const std::string& text);
    OrvXMLEntity* FindById(ElementList& list, std::unordered_map<std::string, OrvXMLEntity*>& byId, const char* path,
                           const std::string& id);

    // Texts of the tree in the program's UTF-8: an ISO 8859-1 document's
    // texts are converted where they become names.
    std::string ToProgram(const std::string& text) const;
    // A file name taken from the document must name a file of the run's
    // folder; anything else ends the run.
    void CheckPlainFileName(const std::string& name, const std::string& what) const;
    void SetProductNode(const std::string& productId, AsmNode* node);
    // The product up to its instances; true when they are to be read, with
    // the product's id.
    bool ReadProductHead(OrvXMLEntity* product, std::string& id);
    // The <ProductInst> elements of a father product, in document order.
    std::vector<OrvXMLEntity*> ReadProductInsts(const std::string& fatherId);
    // An instance before its child product is read (false: not to go on),
    // and after.
    bool ReadProductInstHead(OrvXMLEntity* instance, std::string& owned, std::string& instancing);
    void ReadProductInstTail(OrvXMLEntity* instance, const std::string& owned, const std::string& instancing);
    void PostProcess();
    // Settings read once while the structure is built (each option read is
    // a search by name, each working-folder read a copy), else each time.
    bool IgnoreMissingFiles();
    const std::string& NewFileNameConfig();
    const std::string& WorkingDir();

    // The trace indentation that all readers share, and the internal-error
    // abort of the importer.
    static std::string Indent();
    static void IndentMore();
    static void IndentLess();
    // A DEBUG line of the pieces behind the indentation, which is only made
    // for a line that is written: it grows with the depth of the structure.
    static void DebugIndented(std::initializer_list<std::string_view> pieces);
    static void InternalError(const char* method, int line, const std::string& text);

    int mProductType = 0;
    bool mHoldSettings = false;
    int mIgnoreMissingFiles = -1;
    bool mHasNewFileNameConfig = false;
    std::string mNewFileNameConfig;
    bool mHasWorkingDir = false;
    std::string mWorkingDir;
    std::unordered_map<std::string, OrvXMLEntity*> mFileById;
    std::unordered_map<std::string, OrvXMLEntity*> mProductById;
    ElementList mFiles;
    ElementList mProducts;
    ElementList mProductInsts;
    ElementList mRep3DAggrs;
    ElementList mRep3DInsts;
    ElementList mRep3Ds;
    OrvXMLFileGeneric* mpTree = nullptr;
    std::string mRepInstanceId;
    // Representation-instance ID -> file name, and the IDs by file name.
    std::unordered_map<std::string, std::string> mInstanceNames;
    std::unordered_map<std::string, std::set<std::string>> mInstanceNamesByFile;
    // The nodes made here by node id and by lower-case external name (the
    // first one), so that building stays linear.
    std::unordered_map<std::string, AsmNode*> mNodeById;
    std::unordered_map<std::string, AsmNode*> mNodeByName;
    // Product id -> the node that stands for the product.
    std::unordered_map<std::string, AsmNode*> mProductNodes;

    // Process-wide: the <Product> elements read, the dummy counters and the
    // trace indentation.
    static std::unordered_set<const OrvXMLEntity*> smProcessed;
    static int smDummyPartNumber;
    static int smDummyNodeCount;
    static int smTraceIndent;
};
