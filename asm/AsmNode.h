#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "qln/OrvQLNEntity.h"

class AsmLink;
class AsmMetaRouting;
class OrvMetaAttribute;
class OrvKTVArchive;
class OrvNXKinematics;
class ORVNXPart;

// Class ids of the node classes; only twelve have a class of their own.
enum asmnode_classid
{
    ASMNODE = 1000,
    ASMNODE_CGR = 1001,
    ASMNODE_VRML = 1002,
    ASMNODE_LEAFV4 = 1003,
    ASMNODE_LEAFV5 = 1004,
    ASMNODE_PRODV5 = 1005,
    ASMNODE_DRAWV5 = 1006,
    ASMNODE_JT = 1007,
    ASMNODE_MSTN = 1008,
    ASMNODE_OTHER = 1009,
    ASMNODE_NX = 1010,
    ASMNODE_LEAF_NXPART = 1011,
    ASMNODE_LEAF_NXDRW = 1012,
    ASMNODE_NXPROD = 1013,
    ASMNODE_LEAF_NX_JT = 1014,
    ASMNODE_LEAF_NX_KIN_ARC = 1015,
    ASMNODE_CREO = 1020,
    ASMNODE_LEAF_CREOPART = 1021,
    ASMNODE_LEAF_CREODRW = 1022,
    ASMNODE_CREOPROD = 1023,
    ASMNODE_SW = 1030,
    ASMNODE_SWPROD = 1031,
    ASMNODE_LEAF_SWDRW = 1032,
    ASMNODE_LEAF_SWPART = 1033
};

// Sub-assembly classification of a node.
enum asmnode_classification
{
    CLASSIF_ERROR = 0,
    CLASSIF_NOT_DEFINED = 1,
    CLASSIF_BY_TYPE = 2,
    CLASSIF_BY_SIZE = 3
};

// The eleven QLN entity slots of a node, in declaration order.
enum asmnode_qln_slot
{
    ASMNODE_QLN_MASTER = 0,
    ASMNODE_QLN_ITEMREV,
    ASMNODE_QLN_VERSION,
    ASMNODE_QLN_TO_PRIM_FOLDER,
    ASMNODE_QLN_PRIM_FOLDER,
    ASMNODE_QLN_TO_SEC_FOLDER,
    ASMNODE_QLN_SEC_FOLDER,
    ASMNODE_QLN_FOLDER_TO_FILE,
    ASMNODE_QLN_VERSION_TO_FILE,
    ASMNODE_QLN_FILE,
    ASMNODE_QLN_V5_FILE,
    ASMNODE_QLN_SLOT_COUNT
};

using OrvMetaAttributeMap = std::map<std::string, std::shared_ptr<OrvMetaAttribute>>;

// One document of the in-memory product structure. Child links are owned by
// the node; father links are the same objects, owned by the father.
class AsmNode
{
public:
    AsmNode(const std::string& name, const std::string& localName);
    AsmNode(const std::string& path, int unused);
    // The node of a plain file name (no folder in it) in that folder, the
    // same as the one above for the name followed by SetExternalPath(folder)
    // when the folder is not empty, but without asking the file system
    // whether the name is a folder.
    AsmNode(const std::string& fileName, const std::string& folder, int unused);
    AsmNode(const AsmNode& source, bool copyLinks);
    AsmNode& operator=(const AsmNode&) = delete;
    virtual ~AsmNode();

    static AsmNode* Create(const AsmNode& source, bool copyLinks);
    void CopyFrom(const AsmNode& source);
    // Counts every change of links, names, ids, component flags and
    // classifications of any node, so that indexes and cached answers over
    // nodes know when they are stale.
    static uint64_t GetNameEpoch() { return sNameEpoch; }
    static uint64_t GetLinkEpoch() { return sLinkEpoch; }
    static void TouchNames() { ++sNameEpoch; }
    static void TouchLinks() { ++sLinkEpoch; }

    // 1 when the file name has an openable extension ("prt", "jt", "sim")
    // and, if asked, the file exists; a bare name lies in the working
    // directory. A node opens its part on first use only when this holds.
    static int CanBeOpened(const std::string& path, int checkExists);

    // Identity.
    static std::string GetClassIdAsString(int classId);
    int GetClassId() const { return mClassId; }
    int HasClassId(int classId) const { return mClassId == classId ? 1 : 0; }
    std::string GetNodeTypeText() const;
    int GetSerialNo() const { return mSerialNo; }
    uint32_t GetHash();
    bool IsHashGreaterThan(AsmNode* other);
    bool IsHashGreaterThan(AsmNode& other) { return IsHashGreaterThan(&other); }

    // Links.
    void AddFatherLink(AsmLink* link);
    AsmLink* GetFatherLink(uint64_t index) const { return mFatherLinks[index]; }
    uint64_t GetNumFathers() const { return mFatherLinks.size(); }
    void SetFatherLink(uint64_t index, AsmLink* link)
    {
        mFatherLinks[index] = link;
        TouchLinks();
    }
    void RemoveFather(int64_t index, int keep);
    void RemoveFatherLink(AsmLink* link, int keep);
    void AddChildLink(AsmLink* link);
    AsmLink* GetChildLink(uint64_t index) const { return mChildLinks[index]; }
    uint64_t GetNumChildren() const { return mChildLinks.size(); }
    void RemoveChild(uint64_t index, int keep);
    void RemoveChildLink(AsmLink* link, int keep);
    int IsRoot() const { return mFatherLinks.empty() ? 1 : 0; }
    int IsIsolated() const { return mFatherLinks.empty() && mChildLinks.empty() ? 1 : 0; }

    // Document flags.
    void SetIsAdditionalRep(int value) { mIsAdditionalRep = value; }
    int IsAdditionalRep() const { return mIsAdditionalRep; }
    void SetCreateFile(int value) { mCreateFile = value; }
    int GetCreateFile() const { return mCreateFile; }
    void SetIsExternal(int value, int subTree);
    int IsExternal() const { return mIsExternal; }
    void SetIsExternalImported(int value, int subTree);
    int IsExternalImported() const { return mIsExternalImported; }

    // Names and paths.
    std::string GetFilename() const { return mFilename; }
    void SetFilename(const std::string& name) { mFilename = name; }
    std::string GetLocalname() const { return mLocalname; }
    void SetLocalname(const std::string& name) { mLocalname = name; }
    std::string GetExternalName(int unused = 0) const;
    void SetExternalName(const std::string& name, int subTree);
    std::string GetExternalPath() const { return mExternalPath; }
    void SetExternalPath(const std::string& path, int subTree);
    // Kept with the name and folder: asked several times for each link placed.
    const std::string& GetExternalFullPath() const { return mExternalFullPath; }
    std::string GetUniqueExternalFullPath() const { return mUniqueExternalFullPath; }
    std::string GetExternalNameNew(int unused = 0) const;
    void SetExternalNameNew(const std::string& name, int subTree);
    std::string GetExternalPathNew() const { return mExternalPathNew; }
    void SetExternalPathNew(const std::string& path, int subTree);
    std::string GetExternalFullPathNew() const;
    std::string GetUniqueExternalFullPathNew() const { return mUniqueExternalFullPathNew; }
    std::string GetExternalNameRefd() const { return mpRare ? mpRare->mExternalNameRefd : std::string(); }
    void SetExternalNameRefd(const std::string& name) { SetRareText(&Rare::mExternalNameRefd, name); }
    std::string GetExternalNameIt() const { return mpRare ? mpRare->mExternalNameIt : std::string(); }
    void SetExternalNameIt(const std::string& name) { SetRareText(&Rare::mExternalNameIt, name); }
    std::string GetExternalNameNewIt() const { return mpRare ? mpRare->mExternalNameNewIt : std::string(); }
    void SetExternalNameNewIt(const std::string& name) { SetRareText(&Rare::mExternalNameNewIt, name); }
    std::string GetExternalNameNoSuffix() const;
    std::string GetExternalFullPathNoSuffix() const;
    std::string GetExternalFullPathOrDefault() const;
    std::string GetExternalFullPathOrInFileDir() const;
    void AdjustFileNames(int stripExtension);
    // "_" + number before the extension of the file or local name, or after the node id.
    void AddFilenamePostfix(int number);
    void AddLocalnamePostfix(int number);
    void AddIdPostfix(int number);
    // Names of the nearest physical ancestor along the first father links;
    // the depth counts the component levels plus one.
    void GetPhysicalFatherNames(std::string& fileName, std::string& externalName, std::string& externalPath,
                                std::string& externalNameNew, std::string& externalPathNew, int& depth);
    void SynchExtNamesWProdId();

    // Characteristic names.
    std::string GetCharacteristicName();
    void SetCharacteristicName(const std::string& name);
    std::string GetShortCharacteristicName() const;
    void SetShortCharacteristicName(const std::string& name);

    // Product data.
    std::string GetProductIdentifier() const { return mProductIdentifier; }
    void SetProductIdentifier(const std::string& id);
    std::string GetInitialProductIdentifier() const { return mInitialProductIdentifier; }
    std::string GetProductIdentifierQuellin() const;
    void SetProductIdentifierQuellin(const std::string& id) { SetRareText(&Rare::mProductIdentifierQuellin, id); }
    void SetOriginalSNR(const std::string& snr);
    std::string GetOriginalProductIdentifier() const;
    std::string GetProductLabel() const { return mProductLabel; }
    void SetProductLabel(const std::string& label);
    std::string GetProductLabelEn() const;
    void SetProductLabelEn(const std::string& label);
    std::string GetProductRevision() const { return mProductRevision; }
    void SetProductRevision(const std::string& revision);
    std::string GetProductDefinition() const { return mpRare ? mpRare->mProductDefinition : std::string(); }
    void SetProductDefinition(const std::string& definition);
    std::string GetProductDescription() const { return mpRare ? mpRare->mProductDescription : std::string(); }
    void SetProductDescription(const std::string& description);
    std::string GetDocUUID() const { return mpRare ? mpRare->mDocUUID : std::string(); }
    void SetDocUUID(const std::string& uuid) { SetRareText(&Rare::mDocUUID, uuid); }
    int IsProductIdentifierSet() const { return mProductIdentifierSet; }
    int IsProductLabelSet() const { return mProductLabelSet; }
    int IsProductRevisionSet() const { return mProductRevisionSet; }
    std::string GetProductLabelInEncoding(int encoding) const;
    std::string GetProductIdentifierInEncoding(int encoding) const;
    std::string GetRevisionTag() const;
    std::string GetLongProductIdentifier(const char* separator) const;
    std::string GetTorque() const;
    int HasTorque() const;

    // Encodings.
    void SetMetaDataEncoding(int encoding);
    void SetMetaDataEncodingPerOption();
    int GetMetaDataEncoding() const { return mMetaDataEncoding; }
    std::string GetMetaDataEncodingAsString() const;
    void SetFilenameEncoding(int encoding);
    void SetFilenameEncodingPerOption();
    int GetFilenameEncoding() const { return mFilenameEncoding; }
    std::string GetFilenameEncodingAsString() const;

    // Design-table documents.
    void AddDTDoc(const std::string& path, int active);
    std::map<std::string, int> GetDTDocs() const { return mpRare ? mpRare->mDTDocs : std::map<std::string, int>(); }
    int HasActiveDTDoc() const;

    // State.
    void SetVisited(int value) { mVisited = value; }
    int IsVisited() const { return mVisited; }
    void SetEmitted(int value) { mIsEmitted = value; }
    int IsEmitted() const { return mIsEmitted; }
    void SetConverted(int value) { mConverted = value; }
    int IsConverted() const { return mConverted; }
    void SetId(const std::string& id)
    {
        mId = id;
        TouchNames();
    }
    std::string GetId() const { return mId; }
    std::string GetAddressText() const;
    int GetLU() const { return mLU; }
    std::string GetLUAsString() const;
    void SetLU(int lu);
    void SetLUFromString(const std::string& text);
    int IsKTV() const { return mIsKTV; }
    void SetKTV(int value) { mIsKTV = value; }
    int IsSuppressed() const { return mIsSuppressed; }
    void SetSuppressed(int value) { mIsSuppressed = value; }
    int IsComponent() const { return mIsComponent; }
    void SetIsComponent(int value);
    int IsOrigRoot() const { return mIsOrigRoot; }
    void SetOrigRoot(int value);
    int IsClassified() const;
    int GetClassification() const { return mClassification; }
    void SetClassification(int value);
    int IsNewFile() const { return mIsNewFile; }
    void SetIsNewFile(int value) { mIsNewFile = value; }
    int IsArtificial() const { return mIsArtificial; }
    void SetIsArtificial(int value) { mIsArtificial = value; }
    int GetSubProcessStatus() const { return mSubProcessStatus; }
    void SetSubProcessStatus(int value) { mSubProcessStatus = value; }
    int64_t GetFileSize(int current, int refresh);
    int IsInRoof() const { return mInRoof; }
    void SetInRoof(int value) { mInRoof = value; }
    int IsPostFixed() const { return mPostFixed; }

    // Markers.
    void SetMarker(const std::string& name, const std::string& value);
    int GetMarker(const std::string& name, std::string& value) const;
    int HasMarker(const std::string& name) const;
    void DeleteMarker(const std::string& name);
    void CopyMarkers(const AsmNode& other);
    // The node's own meta attributes replaced by those of the other node.
    void CopyMetaAttributes(const AsmNode& other);
    std::map<std::string, std::string> GetMarkers() const { return AttrsOrEmpty().mMarkers; }

    // Generic attributes.
    void SetGenAttr(const std::string& name, const std::string& value);
    std::string GetGenAttr(const std::string& name) const;
    void CopyGenAttrs(const AsmNode& other);
    OrvMetaAttributeMap GetGenAttrs() const { return AttrsOrEmpty().mGenAttributes; }
    void ClearGenAttrs()
    {
        if (mpAttrs != nullptr)
            mpAttrs->mGenAttributes.clear();
    }
    void StoreGenAttr(const std::string& name, const std::shared_ptr<OrvMetaAttribute>& attribute);
    void SetGenAttrs(const OrvMetaAttributeMap& attributes);

    // Meta attributes.
    OrvMetaAttributeMap GetMetaAttributes() const { return AttrsOrEmpty().mMetaAttributes; }
    OrvMetaAttributeMap GetPhysMetaAttributes() const { return AttrsOrEmpty().mPhysicalMetaAttributes; }
    std::shared_ptr<OrvMetaAttribute> GetMetaAttribute(const std::string& name) const;
    // 1 and the attribute's text when the node has the meta attribute.
    int GetMetaAttributeText(const std::string& name, std::string& text) const;
    std::shared_ptr<OrvMetaAttribute> GetPhysMetaAttribute(const std::string& name) const;
    void AddMetaAttribute(const std::shared_ptr<OrvMetaAttribute>& attribute);
    void AddPhysMetaAttribute(const std::shared_ptr<OrvMetaAttribute>& attribute);
    void AddMetaAttributes(const OrvMetaAttributeMap& attributes);
    void AddPhysMetaAttributes(const OrvMetaAttributeMap& attributes);
    // Routes an XPDM product property by the option QuorelMetaDataAddtlPropsProduct,
    // or by rules read from it once for many properties.
    void AddMetaAttributePerOption(const std::shared_ptr<OrvMetaAttribute>& attribute);
    void AddMetaAttributePerOption(const std::shared_ptr<OrvMetaAttribute>& attribute, const AsmMetaRouting& routing);
    const std::string& GetPLMXMLNodeType() const { return mpAttrs != nullptr ? mpAttrs->mPLMXMLNodeType : sNoText; }
    void SetPLMXMLNodeType(const std::string& type);

    // QLN entities. A slot is filled by its first non-forced set; a forced set
    // replaces or empties it. The node deletes only the entities it copied for
    // itself (CopyQlnEntities), each exactly once.
    OrvQLNEntity* GetQlnEntity(asmnode_qln_slot slot) const { return mQlnEntities[slot]; }
    void SetQlnEntity(asmnode_qln_slot slot, OrvQLNEntity* entity, int force);
    bool OwnsQlnEntity(asmnode_qln_slot slot) const;
    int OwnsQlnEntities() const { return mOwnsQlnEntities; }
#define ASMNODE_SLOT(Name, Slot)                                                                                       \
    void SetQln##Name##Entity(OrvQLNEntity* entity, int force)                                                         \
    {                                                                                                                  \
        SetQlnEntity(Slot, entity, force);                                                                             \
    }                                                                                                                  \
    OrvQLNEntity* GetQln##Name##Entity() const                                                                         \
    {                                                                                                                  \
        return mQlnEntities[Slot];                                                                                     \
    }
    ASMNODE_SLOT(Master, ASMNODE_QLN_MASTER)
    ASMNODE_SLOT(Itemrev, ASMNODE_QLN_ITEMREV)
    ASMNODE_SLOT(Version, ASMNODE_QLN_VERSION)
    ASMNODE_SLOT(ToPrimFolder, ASMNODE_QLN_TO_PRIM_FOLDER)
    ASMNODE_SLOT(PrimFolder, ASMNODE_QLN_PRIM_FOLDER)
    ASMNODE_SLOT(ToSecFolder, ASMNODE_QLN_TO_SEC_FOLDER)
    ASMNODE_SLOT(SecFolder, ASMNODE_QLN_SEC_FOLDER)
    ASMNODE_SLOT(FolderToFile, ASMNODE_QLN_FOLDER_TO_FILE)
    ASMNODE_SLOT(VersionToFile, ASMNODE_QLN_VERSION_TO_FILE)
    ASMNODE_SLOT(File, ASMNODE_QLN_FILE)
    ASMNODE_SLOT(V5File, ASMNODE_QLN_V5_FILE)
#undef ASMNODE_SLOT
    void ResetQlnEntities();
    void ResetQlnFileEntity()
    {
        mQlnEntities[ASMNODE_QLN_FILE] = nullptr;
    }
    void CopyQlnEntities(const AsmNode& other);
    std::string GetQlnClass();
#define ASMNODE_SLOT_ATTR(Name)                                                                                        \
    std::string GetQln##Name##EntityAttr(const std::string& name) const;                                               \
    void SetQln##Name##EntityAttr(const std::string& name, const std::string& value);
    ASMNODE_SLOT_ATTR(Master)
    ASMNODE_SLOT_ATTR(Itemrev)
    ASMNODE_SLOT_ATTR(Version)
    ASMNODE_SLOT_ATTR(ToPrimFolder)
    ASMNODE_SLOT_ATTR(PrimFolder)
    ASMNODE_SLOT_ATTR(ToSecFolder)
    ASMNODE_SLOT_ATTR(SecFolder)
    ASMNODE_SLOT_ATTR(FolderToFile)
    ASMNODE_SLOT_ATTR(File)
    ASMNODE_SLOT_ATTR(V5File)
#undef ASMNODE_SLOT_ATTR
    std::string GetQlnFileEntityOptAttr(const std::string& name) const;
    void ReplaceQlnAttrVals(const std::string& oldValue, const std::string& newValue,
                            const std::map<std::string, int>& excluded);
    void Rename(const std::string& productId, const std::string& externalName, const std::string& externalNameNew,
                const std::map<std::string, int>& excluded);
    void AddInvalidation(const std::string& text);
    std::map<std::string, std::string> GetInvalidations() const
    {
        return mpRare ? mpRare->mInvalidations : std::map<std::string, std::string>();
    }
    int GetNumInvalidations() const
    {
        return mpRare ? static_cast<int>(mpRare->mInvalidations.size()) : 0;
    }
    OrvKTVArchive* GetKTVArchive() const
    {
        return mpOrvKTVArchive;
    }
    void SetKTVArchive(OrvKTVArchive* archive);

    // Product identifier rules.
    std::string ExportifyProdId();
    void PostFix();

    // Document kinds (virtual slots 0 to 4).
    virtual int IsV5Document() const
    {
        return 0;
    }
    virtual int IsV4Document() const
    {
        return 0;
    }
    // No node kind of this program is fileless or of the reserved kind; the slots keep the layout.
    virtual int IsFilelessDocument() const
    {
        return 0;
    }
    virtual int IsCGR() const
    {
        return 0;
    }
    virtual int IsReservedDocumentKind() const
    {
        return 0;
    }

    // NX binding (virtual slots 5 to 12). Part and kinematics are never owned.
    virtual int GetExpectedNXPartType();
    virtual ORVNXPart* GetNXPart();
    virtual void SetNXPart(ORVNXPart* part);
    virtual void RefreshNXPart(int useNewPath);
    virtual int GetNXPartType();
    virtual std::string GetNXPartTypeAsString();
    virtual void SetKinematics(OrvNXKinematics* kinematics);
    virtual OrvNXKinematics* GetKinematics() const
    {
        return mpKinematics;
    }

    // Diagnostic dumps (log file only).
    void DumpInfo();
    void DumpTree();
    static void DumpIndent();
    static int GetDumpDepth();
    void DumpGenAttrs();
    void DumpQlnEntities(int indentation, int longDump);
    void DumpQlnEntity(int indentation, int longDump, OrvQLNEntity* entity, const std::string& label);
    void DumpDTDocs(int unused);
    void DumpKinematics(int indentation);
    void DumpMarkers(int indentation);
    void DumpMetaAttributes(int indentation);

protected:
    // The CATIA and other document classes take the name as it is given.
    void SetExternalNameDirect(const std::string& name)
    {
        mExternalName = name;
        RefreshExternalFullPath();
        TouchNames();
    }

    int mClassId = ASMNODE;

private:
    void RefreshExternalFullPath();
    void RefreshUniqueFullPath();
    void RefreshUniqueFullPathNew();
    void ForEachInSubTree(const std::function<void(AsmNode*)>& action);
    std::string RevisionTag(std::set<const AsmNode*>& visited) const;
    void DumpTree(std::set<const AsmNode*>& path);
    void ReportNoEntity(const char* accessor) const;
    std::string GetSlotAttr(asmnode_qln_slot slot, const std::string& name, const char* accessor, bool optional,
                            bool reportAlways) const;
    void SetSlotAttr(asmnode_qln_slot slot, const std::string& name, const std::string& value, const char* accessor,
                     bool reportAlways);

    // Fields most nodes leave empty, kept in a record made when one of them
    // is set, so that a node is that much smaller.
    struct Rare
    {
        std::string mProductIdentifierQuellin;
        std::string mOriginalSNR;
        std::string mProductLabelEn;
        int mProductLabelEnSet = 0;
        std::string mDocUUID;
        std::map<std::string, int> mDTDocs;
        std::string mExternalNameIt;
        std::string mExternalNameNewIt;
        std::map<std::string, std::string> mInvalidations;
        std::string mExternalNameRefd;
        std::string mCharacteristicName;
        std::string mShortCharacteristicName;
        std::string mProductDefinition;
        std::string mProductDescription;
        std::string mPendingExtNamePostfix;
        std::string mPendingExtNameNewPostfix;
    };
    // Markers and attribute maps: only some formats and runs set any, so a
    // node without them spends a pointer on them. Copied with the node, apart
    // from the rare-field record (CopyFrom treats them one by one).
    struct Attrs
    {
        std::map<std::string, std::string> mMarkers;
        OrvMetaAttributeMap mMetaAttributes;
        OrvMetaAttributeMap mGenAttributes;
        OrvMetaAttributeMap mPhysicalMetaAttributes;
        std::string mPLMXMLNodeType;
    };
    Attrs& MakeAttrs();
    // The record, or an empty one when none is made.
    const Attrs& AttrsOrEmpty() const;

    std::string StoreExternalName(const std::string& name, std::string Rare::*pendingPostfix);
    Rare& MakeRare();
    // The record, or an empty one when none is made.
    const Rare& RareOrEmpty() const;
    // An empty text set where there is no record leaves it unmade.
    void SetRareText(std::string Rare::*field, const std::string& value);

    int mSerialNo = 0;
    std::vector<AsmLink*> mFatherLinks;
    std::vector<AsmLink*> mChildLinks;
    std::string mFilename;
    std::string mLocalname;
    std::string mExternalName;
    std::string mExternalPath;
    std::string mExternalNameNew;
    std::string mExternalPathNew;
    int mMetaDataEncoding = 0;
    int mFilenameEncoding = 0;
    std::string mProductIdentifier;
    std::string mProductLabel;
    std::string mProductRevision;
    int mProductIdentifierSet = 0;
    int mProductLabelSet = 0;
    int mProductRevisionSet = 0;
    int mProductDefinitionSet = 0;
    int mProductDescriptionSet = 0;
    int mIsAdditionalRep = 0;
    int mCreateFile = -1;
    int mIsExternal = 0;
    int mIsExternalImported = 0;
    int mVisited = 0;
    int mSubProcessStatus = 0;
    int mIsNewFile = 0;
    int mIsArtificial = 0;
    std::string mId;
    int mIsEmitted = 0;
    int mConverted = 0;
    int mLU = 0;
    int mIsKTV = 0;
    int mIsSuppressed = 0;
    int mIsComponent = 0;
    int mIsOrigRoot = 0;
    int mClassification = CLASSIF_NOT_DEFINED;
    int64_t mFileSize = 0;
    int64_t mFileSizeNew = 0;
    int mPostFixed = 0;
    std::string mInitialProductIdentifier;
    int mInRoof = 1;
    std::string mExternalFullPath;
    std::string mUniqueExternalFullPath;
    std::string mUniqueExternalFullPathNew;
    OrvQLNEntity* mQlnEntities[ASMNODE_QLN_SLOT_COUNT] = {};
    int mOwnsQlnEntities = 0;
    std::vector<std::unique_ptr<OrvQLNEntity>> mOwnedQlnEntities;
    // Set on a copy made with the copy-links flag: it lists the source's links
    // without owning them.
    bool mBorrowsChildLinks = false;
    OrvKTVArchive* mpOrvKTVArchive = nullptr;
    uint32_t mHash = 0;
    ORVNXPart* mpNXPart = nullptr;
    OrvNXKinematics* mpKinematics = nullptr;
    std::unique_ptr<Rare> mpRare;
    std::unique_ptr<Attrs> mpAttrs;

    friend class AsmNodeSerialize;
    // Asked of every node by the type tests: no guarded local static.
    static inline const std::string sNoText;
    static inline uint64_t sNameEpoch = 0;
    static inline uint64_t sLinkEpoch = 0;

public:
    // Process-wide state; a fresh one is the state at process start.
    struct Statics
    {
        int nextSerialNo = 0;
    };

private:
    friend class OrvAsmTestState;
    static Statics& State();
};
