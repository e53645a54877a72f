#pragma once

#include <initializer_list>
#include <list>
#include <map>
#include <memory>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "asm/OrvSpecImport.h"
#include "formats/xpdm/OrvXPDMDocument.h"
#include "formats/xpdm/OrvXPDMTextIndex.h"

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
    // The name ends with "xpdm", in either case.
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
    Element FindFileEntity(std::string_view id);
    Element FindProductEntity(std::string_view id);
    std::string GetIdAttribute(Element element) const;
    std::string GetIDChild(Element element) const;
    // The same as views into the document, with the same warnings and lines.
    std::string_view IdOf(Element element) const;
    std::string_view IDChildOf(Element element) const;
    std::string GetNewProductFileName(const std::string& identifier, Element product);
    // The normalised path of a new CATProduct node's file in the working folder.
    std::string NewProductPath(const AsmNode* node);
    // Whether the file of that normalised path exists, as the file tools
    // answer it.
    bool NewProductFileExists(const std::string& path);
    // The node of that id, made when there is none yet (never null).
    AsmNode* CreateNode(const std::string& fileName, std::string_view refId, const std::string& identifier);
    AsmLink* CreateLink(AsmNode* father, AsmNode* child);
    void CreateDirectLinks();
    // Whether the structure lists exactly the nodes made here, in order.
    bool NodesMadeAreTheStructure() const;
    // The (CATProduct, geometry) positions of the direct links: over the
    // whole structure, or from the index of the ids made here.
    void PairDirectLinks(std::vector<std::pair<int, int>>& pairs) const;
    void PairDirectLinksByIdIndex(std::vector<std::pair<int, int>>& pairs) const;
    std::set<std::string> GetInstanceNames(const std::string& fileName);
    void AddMetaAttributes(AsmNode* node, Element product);

    // ---- Products and instances
    // The product, then each of its instances: the child product with its
    // own sub-structure first, then the link to it.
    void ReadProduct(Element product);
    int ReadProductType(Element product);

    // ---- Files and representations
    // productId: the id in the program's encoding.
    AsmNode* ReadFileEntity(std::string_view fileId, std::string_view productId, const std::string& identifier);
    AsmNode* ReadFileEntity(Element file, std::string_view productId, const std::string& identifier);
    // The product's representations by its id (a text of the document): the
    // node of every <Rep3DAggr> it owns, in document order (ignored set to 1
    // for one without <FileRef> made a dummy part), and the node of the last
    // <Rep3DInst> it owns (null when none).
    std::vector<AsmNode*> ReadRep3DAggr(std::string_view productId, const std::string& identifier, int& ignored);
    AsmNode* ReadRep3DInst(std::string_view productId, const std::string& identifier);
    AsmNode* ReadRep3DAggr(Element aggregate, const std::string& identifier, int& ignored);
    AsmNode* CreateDummyNode(std::string_view ownerId, const std::string& identifier);
    AsmNode* ReadRep3DInst(Element instance, const std::string& identifier);
    // id and ownerId: texts of the document.
    AsmNode* ReadRep3D(std::string_view id, std::string_view ownerId, const std::string& identifier);
    AsmNode* ReadRep3D(Element representation, std::string_view ownerId, const std::string& identifier);

    // ---- New products
    static void HandleNewFiles();
    static void WriteNewFileInfo(const std::list<std::string>& fileNames);

    // The document to read, which holds which products are read.
    void SetTree(OrvXPDMDocument* document) { mpDocument = document; }

private:
    // The lists looked up by a key text: by their <Owned> child's text, or
    // (representations) by their "id" attribute.
    enum KeyedList : int
    {
        kInstsByOwner = 0,
        kAggrsByOwner,
        kRepInstsByOwner,
        kRepsById,
        kKeyedListCount
    };
    // Everything the import looks up under one key text (an id), so that a
    // product's own lookups find one record: the product and file of that
    // id, the node made for the product, and where each keyed list's
    // elements of that key lie in its table.
    struct Slot
    {
        Element product = kNone;
        Element file = kNone;
        AsmNode* productNode = nullptr;
        uint32_t begin[kKeyedListCount] = {};
        uint32_t count[kKeyedListCount] = {};
    };
    // A keyed list's elements grouped by key, each group in document order;
    // made on first use and unchanged after.
    struct KeyedTable
    {
        bool indexed = false;
        std::vector<Element> elements;
        // The representations without <Owned>, in document order: every
        // lookup by owner reads the owner of each, and so warns of each.
        std::vector<Element> withoutOwner;
    };
    // The list's elements with that key text, in document order.
    std::span<const Element> Matches(KeyedList list, std::string_view text);
    // The same for the key of that slot.
    std::span<const Element> MatchesOf(KeyedList list, uint32_t slot);
    void IndexKeyedList(KeyedList list);
    // The slot of that key (hash: its hash in the index); the key must be a
    // text of the document.
    uint32_t SlotFor(std::string_view key, uint32_t hash);
    // The slot of that key text, kNone when there is none.
    uint32_t FindSlot(std::string_view key) const;
    // Warns of a <Property> without "name" with its dump.
    void WarnPropertyWithoutName(Element property) const;

    // Texts of the document in the program's UTF-8: an ISO 8859-1 document's
    // texts are converted where they become names.
    std::string ToProgram(std::string_view text) const;
    // The same without a copy for a UTF-8 document: the text itself, else
    // converted into scratch.
    std::string_view ToProgram(std::string_view text, std::string& scratch) const;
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
    // The node that stands for the product of that slot's id.
    void SetProductNode(uint32_t slot, AsmNode* node);
    // That node, else the structure's node of the id (a text of the
    // document); null when there is none.
    AsmNode* ProductNodeOf(uint32_t slot, std::string_view id) const;
    // The element of a list by its "id", the list indexed into its slot field
    // on the first look-up; slot tells the id's slot (kNone: none).
    Element FindById(std::string_view id, OrvXPDMDocument::List list, bool& indexed, Element Slot::*field,
                     uint32_t& slot);
    // The product up to its instances, slot being the slot of its id; true
    // when they are to be read.
    bool ReadProductHead(Element product, uint32_t slot);
    // The product's Rep3DAggr and Rep3DInst nodes (productId: its id as a
    // text of the document).
    std::vector<AsmNode*> ReadRep3DAggr(uint32_t slot, std::string_view productId, const std::string& identifier,
                                        int& ignored);
    AsmNode* ReadRep3DInst(uint32_t slot, std::string_view productId, const std::string& identifier);
    // The slot of the product id for a lookup by owner in that list.
    uint32_t OwnerSlot(KeyedList list, std::string_view productId);
    // Warns of the representations without <Owned> that stand before the
    // element (kNone: all), from the told-th on, as a walk of the list in
    // document order reaches them; told counts them.
    void WarnOfMissingOwners(KeyedList list, Element before, size_t& told);
    // An instance before its child product is read (false: not to go on),
    // and after; owned and instancing are texts of the document, the slots
    // those of the father's and the child's ids.
    bool ReadProductInstHead(Element instance, std::string_view& owned, std::string_view& instancing);
    // Asks for the records of a father's first instances ahead of the walk.
    void PrefetchInstances(std::span<const Element> instances) const;
    void ReadProductInstTail(Element instance, std::string_view owned, std::string_view instancing, uint32_t fatherSlot,
                             uint32_t childSlot);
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
    // The file ReadFile reads.
    std::string mInputFile;
    bool mHoldSettings = false;
    int mIgnoreMissingFiles = -1;
    bool mHasNewFileNameConfig = false;
    std::string mNewFileNameConfig;
    bool mHasWorkingDir = false;
    std::string mWorkingDir;
    std::unique_ptr<AsmMetaRouting> mRouting;
    // The slots by key text.
    OrvXPDMTextIndex mSlotByKey;
    std::vector<Slot> mSlots;
    // The last key looked up and its slot (kNone: none): a product's own
    // lookups come one after the other.
    mutable std::string mLastKey;
    mutable uint32_t mLastSlot = kNone;
    // The text IdOf gives for an element without "id".
    mutable std::string mMissingId;
    bool mFilesIndexed = false;
    bool mProductsIndexed = false;
    KeyedTable mKeyed[kKeyedListCount];
    OrvXPDMDocument* mpDocument = nullptr;
    std::string mRepInstanceId;
    // Each representation-instance ID with the file it was last given to,
    // and for each file name the IDs given to it (an ID given to another
    // file since stays listed but counts there only).
    struct InstanceName
    {
        std::string id;
        uint32_t file = kNone;
    };
    OrvXPDMTextIndex mInstanceNameIndex;
    std::vector<InstanceName> mInstanceNames;
    OrvXPDMTextIndex mInstanceFileIndex;
    std::vector<std::vector<uint32_t>> mInstancesOfFile;
    // The nodes made here by node id and by lower-case external name (the
    // first one), so that building stays linear.
    // (Each index gives the node's place in mNodesMade, kNone before the
    // node is made.)
    OrvXPDMTextIndex mNodeById;
    OrvXPDMTextIndex mNodeByName;
    std::vector<AsmNode*> mNodesMade;
    // The places in mNodesMade of the nodes whose id holds "___", in order:
    // the only ones that a direct link can lead to.
    std::vector<uint32_t> mMadeWithPrefix;
    // The folder that new CATProducts' files were last looked for in, how
    // often, and once that is more than a few, the names it holds: a name it
    // does not hold needs no look at the file system.
    std::string mProductFolder;
    int mProductFolderChecks = 0;
    bool mProductFolderListed = false;
    OrvXPDMTextIndex mProductFolderNames;
    // Scratch texts of the node being made.
    std::string mNodeIdScratch;
    std::string mNameScratch;

    friend class OrvXPDMTestState;
    // Process-wide: the dummy counters and the trace indentation; a fresh one
    // is the state at process start.
    struct Statics
    {
        int dummyPartNumber = 0;
        int dummyNodeCount = 0;
        int traceIndent = 0;
    };
    static Statics smState;
};
