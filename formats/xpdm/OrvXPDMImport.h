#pragma once

#include <initializer_list>
#include <list>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "asm/OrvSpecImport.h"
#include "formats/xpdm/OrvXPDMDocument.h"

class AsmLink;
class AsmMetaRouting;
class AsmNode;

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
    // Elements of the document; kNone when there is none.
    using Element = OrvXPDMDocument::Element;
    static constexpr Element kNone = OrvXPDMDocument::kNone;
    Element FindFileEntity(const std::string& id);
    Element FindProductEntity(const std::string& id);
    std::string GetIdAttribute(Element element) const;
    std::string GetIDChild(Element element) const;
    // The same as views into the document, with the same warnings and lines.
    std::string_view IdOf(Element element) const;
    std::string_view IDChildOf(Element element) const;
    std::string GetNewProductFileName(const std::string& identifier, Element product);
    // The node of that id, made when there is none yet (never null).
    AsmNode* CreateNode(const std::string& fileName, const std::string& refId, const std::string& identifier);
    AsmLink* CreateLink(AsmNode* father, AsmNode* child);
    void CreateDirectLinks();
    std::set<std::string> GetInstanceNames(const std::string& fileName);
    void AddMetaAttributes(AsmNode* node, Element product);

    // ---- Products and instances
    // The product, then each of its instances: the child product with its
    // own sub-structure first, then the link to it.
    void ReadProduct(Element product);
    int ReadProductType(Element product);

    // ---- Files and representations
    AsmNode* ReadFileEntity(const std::string& fileId, const std::string& productId, const std::string& identifier);
    AsmNode* ReadFileEntity(Element file, const std::string& productId, const std::string& identifier);
    std::vector<AsmNode*> ReadRep3DAggr(const std::string& productId, const std::string& identifier, int& ignored);
    AsmNode* ReadRep3DAggr(Element aggregate, const std::string& identifier, int& ignored);
    AsmNode* CreateDummyNode(const std::string& ownerId, const std::string& identifier);
    AsmNode* ReadRep3DInst(const std::string& productId, const std::string& identifier);
    AsmNode* ReadRep3DInst(Element instance, const std::string& identifier);
    AsmNode* ReadRep3D(const std::string& id, const std::string& ownerId, const std::string& identifier);
    AsmNode* ReadRep3D(Element representation, const std::string& ownerId, const std::string& identifier);

    // ---- New products
    static void HandleNewFiles();
    static void WriteNewFileInfo(const std::list<std::string>& fileNames);

    // The node that stands for the product of that id, null before it is read.
    AsmNode* GetProductNode(const std::string& productId) const;
    // The document to read, which holds which products are read.
    void SetTree(OrvXPDMDocument* document) { mpDocument = document; }

    // The process-wide state of the readers (dummy counters, trace
    // indentation, the input file) back to its start (tests).
    static void ResetForTests();

private:
    // The index of one element list of the document, made on first use.
    struct ElementIndex
    {
        bool indexed = false;
        // Elements by the text of their <Owned> child, or by their "id"
        // attribute, each in document order. The keys are views into the
        // document, which outlives the importer's lookups.
        std::unordered_map<std::string_view, std::vector<Element>> byKey;
    };
    // The list's elements with that <Owned> text (key "Owned") or attribute
    // "id" (key "id").
    const std::vector<Element>& Matches(ElementIndex& index, OrvXPDMDocument::List list, const char* key,
                                        const std::string& text);
    Element FindById(std::unordered_map<std::string_view, Element>& byId, bool& indexed, OrvXPDMDocument::List list,
                     const std::string& id);
    // Warns of a <Property> without "name" with its dump.
    void WarnPropertyWithoutName(Element property) const;

    // Texts of the document in the program's UTF-8: an ISO 8859-1 document's
    // texts are converted where they become names.
    std::string ToProgram(std::string_view text) const;
    // A file name taken from the document must name a file of the run's
    // folder; anything else ends the run.
    // what: the text naming what the file is for, made only for the error.
    template <class What> void CheckPlainFileName(const std::string& name, const What& what) const
    {
        if (!IsPlainFileName(name))
            RefuseFileName(name, what());
    }
    static bool IsPlainFileName(const std::string& name);
    static void RefuseFileName(const std::string& name, const std::string& what);
    void SetProductNode(const std::string& productId, AsmNode* node);
    // The product up to its instances; true when they are to be read, with
    // the product's id.
    bool ReadProductHead(Element product, std::string& id);
    // The <ProductInst> elements of a father product, in document order;
    // the index they come from is complete and stays unchanged.
    const std::vector<Element>& ReadProductInsts(const std::string& fatherId);
    // An instance before its child product is read (false: not to go on),
    // and after.
    bool ReadProductInstHead(Element instance, std::string& owned, std::string& instancing);
    void ReadProductInstTail(Element instance, const std::string& owned, const std::string& instancing);
    void PostProcess();
    // Settings read once while the structure is built (each option read is
    // a search by name, each working-folder read a copy), else each time.
    bool IgnoreMissingFiles();
    const std::string& NewFileNameConfig();
    const std::string& WorkingDir();
    // The routing of product properties to node attributes.
    const AsmMetaRouting& Routing();

    // The trace indentation that all readers share, and the internal-error
    // abort of the importer.
    static std::string Indent();
    static void IndentMore();
    static void IndentLess();
    // A DEBUG line of the pieces behind the indentation, which is only made
    // for a line that is written: it grows with the depth of the structure.
    static void DebugIndented(std::initializer_list<std::string_view> pieces);
    // The same for a line whose pieces cost to make: make() gives the text
    // behind the indentation and is only called for a line that is written.
    template <class Make> static void DebugIndentedMade(const Make& make)
    {
        if (DebugIsWritten())
            DebugIndented({make()});
        else
            DropDebugLine();
    }
    static bool DebugIsWritten();
    // A DEBUG line that is not written still counts.
    static void DropDebugLine();
    static void InternalError(const char* method, int line, const std::string& text);

    int mProductType = 0;
    bool mHoldSettings = false;
    int mIgnoreMissingFiles = -1;
    bool mHasNewFileNameConfig = false;
    std::string mNewFileNameConfig;
    bool mHasWorkingDir = false;
    std::string mWorkingDir;
    std::unique_ptr<AsmMetaRouting> mRouting;
    std::unordered_map<std::string_view, Element> mFileById;
    std::unordered_map<std::string_view, Element> mProductById;
    bool mFilesIndexed = false;
    bool mProductsIndexed = false;
    ElementIndex mProductInsts;
    ElementIndex mRep3DAggrs;
    ElementIndex mRep3DInsts;
    ElementIndex mRep3Ds;
    OrvXPDMDocument* mpDocument = nullptr;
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

    // Process-wide: the dummy counters and the trace indentation.
    static int smDummyPartNumber;
    static int smDummyNodeCount;
    static int smTraceIndent;
};
