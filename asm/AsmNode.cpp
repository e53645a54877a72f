#include "asm/AsmNode.h"

#include <set>
#include <string_view>

#include "asm/AsmLeafCGR.h"
#include "asm/AsmLeafNXDrw.h"
#include "asm/AsmLeafNXJT.h"
#include "asm/AsmLeafNXKinArc.h"
#include "asm/AsmLeafNXPart.h"
#include "asm/AsmLeafOther.h"
#include "asm/AsmLeafV4.h"
#include "asm/AsmLeafV5.h"
#include "asm/AsmLink.h"
#include "asm/AsmMetaRouting.h"
#include "asm/AsmNodeDrawV5.h"
#include "asm/AsmNodeNXProd.h"
#include "asm/AsmNodeProdV5.h"
#include "asm/AsmStruct.h"
#include "asm/AsmStructUtils.h"
#include "base/log/OrvLog.h"
#include "base/log/OrvQuorel.h"
#include "options/OrvOpt.h"
#include "base/strings/OrvOptionGeneration.h"
#include "base/strings/OrvStringTools.h"
#include "base/system/OrvFileTools.h"
#include "base/system/OrvFolderTools.h"
#include "base/system/OrvSystemTools.h"
#include "qln/OrvQLNRunModes.h"
#include "asm/OrvMetaAttribute.h"
#include "asm/OrvNXKinematics.h"
#include "nxwrapper/ORVNXObjectManager.h"
#include "nxwrapper/ORVNXPart.h"
#include "nxwrapper/ORVNXPartClassificator.h"
#include "options/OrvOptionValue.h"
#include "options/OrvRunInputs.h"
#include "qln/OrvQLNEntity.h"

namespace
{

AsmNode::Statics gAsmNodeStatics;
int g_DumpDepth = 0;

const char* const kNullName = "/NULL";

bool IsNoFileName(const std::string& name)
{
    return name.empty() || name == kNullName;
}

bool EndsWith(const std::string& text, const std::string& suffix)
{
    return text.size() >= suffix.size() && text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

std::string AsmNodeError(const std::string& function, int line, const std::string& reason)
{
    return OrvStringTools::InternalError(function, line, "AsmNode", reason);
}

bool AsmNodeSwitch(std::string_view name)
{
    return OrvSystemTools::TestSwitchIsSetTo(name) != 0;
}

bool HasDelimiter(const std::string& name)
{
    for (char c : name)
        if (c == '/' || c == '\\')
            return true;
    return false;
}

// The unique form of folder + delimiter + name. For a name of one plain
// component the unique form ends with the name as it stands and what comes
// before it depends on the folder alone, so that head is worked out once per
// folder (and again after an option change, which may switch the
// normalisation off) and every node of the folder only appends its name.
std::string UniqueJoin(std::string_view folder, const std::string& name)
{
    const std::string& delimiter = OrvSystemTools::PathDelimStr();
    if (name.empty() || name == "." || name == ".." || HasDelimiter(name))
    {
        std::string path;
        path.reserve(folder.size() + delimiter.size() + name.size());
        path.append(folder).append(delimiter).append(name);
        return OrvSystemTools::GetUniquePath(path, 0);
    }
    struct Head
    {
        bool known = false;
        unsigned generation = 0;
        std::string folder;
        std::string head;
    };
    // Two folders: a node is made in one and its new path is often set to
    // the same folder with a trailing delimiter. Never destroyed, as a node
    // may still be made while the process ends.
    static Head* const heads = new Head[2];
    static int older = 0;
    const unsigned generation = OrvOptionGeneration::Current();
    auto fits = [&](const Head& head) { return head.known && head.generation == generation && head.folder == folder; };
    int at = fits(heads[0]) ? 0 : fits(heads[1]) ? 1 : -1;
    if (at < 0)
    {
        at = older;
        std::string probe;
        probe.reserve(folder.size() + delimiter.size() + 1);
        probe.append(folder).append(delimiter).push_back('x');
        std::string head = OrvSystemTools::GetUniquePath(probe, 0);
        head.pop_back();
        heads[at].known = true;
        heads[at].generation = generation;
        heads[at].folder.assign(folder);
        heads[at].head = std::move(head);
    }
    older = 1 - at;
    const Head& cached = heads[at];
    std::string unique;
    unique.reserve(cached.head.size() + name.size());
    unique.append(cached.head).append(name);
    return unique;
}

// The unique form of a path without a folder: a name without a delimiter is
// its own unique form.
std::string UniqueOfName(const std::string& name)
{
    return HasDelimiter(name) ? OrvSystemTools::GetUniquePath(name, 0) : name;
}

std::string EncodingAsString(int encoding)
{
    switch (encoding)
    {
    case 0: return "[UNDEF]";
    case 1: return "[ISO-8859]";
    case 2: return "[UTF-8]";
    default: return "undef encoding";
    }
}

} // namespace

// ---------------------------------------------------------------------------
// Construction, copy, destruction

AsmNode::AsmNode(const std::string& name, const std::string& localName)
    : mSerialNo(gAsmNodeStatics.nextSerialNo++), mFilename(name), mLocalname(localName)
{
    if (mLocalname.empty())
        mLocalname = OrvFileTools::StripPath(name);
    mId = mLocalname;
}

AsmNode::AsmNode(const std::string& path, int)
    : mSerialNo(gAsmNodeStatics.nextSerialNo++), mFilename(path), mLocalname(OrvFileTools::StripPath(path)),
      mExternalName(OrvFileTools::GetFileName(path)), mExternalPath(OrvFileTools::GetDirPath(path))
{
    mExternalNameNew = mExternalName;
    mExternalPathNew = mExternalPath;
    mId = mLocalname;
    RefreshUniqueFullPath();
    RefreshUniqueFullPathNew();
}

AsmNode::AsmNode(const std::string& fileName, const std::string& folder, int)
    : mSerialNo(gAsmNodeStatics.nextSerialNo++), mFilename(fileName), mLocalname(fileName), mExternalName(fileName),
      mExternalPath(folder), mExternalNameNew(fileName)
{
    mId = mLocalname;
    RefreshUniqueFullPath();
    RefreshUniqueFullPathNew();
}

AsmNode::AsmNode(const AsmNode& source, bool copyLinks)
    : mClassId(source.mClassId), mSerialNo(gAsmNodeStatics.nextSerialNo++), mFilename(source.mFilename),
      mLocalname(source.mLocalname), mExternalName(source.mExternalName), mExternalPath(source.mExternalPath),
      mExternalNameNew(source.mExternalNameNew), mExternalPathNew(source.mExternalPathNew),
      mMetaDataEncoding(source.mMetaDataEncoding), mFilenameEncoding(source.mFilenameEncoding),
      mProductIdentifier(source.mProductIdentifier), mProductLabel(source.mProductLabel),
      mProductRevision(source.mProductRevision), mProductIdentifierSet(source.mProductIdentifierSet),
      mProductLabelSet(source.mProductLabelSet), mProductRevisionSet(source.mProductRevisionSet),
      mProductDefinitionSet(source.mProductDefinitionSet), mProductDescriptionSet(source.mProductDescriptionSet),
      mIsAdditionalRep(source.mIsAdditionalRep), mCreateFile(source.mCreateFile), mIsExternal(source.mIsExternal),
      mIsExternalImported(source.mIsExternalImported), mVisited(source.mVisited),
      mSubProcessStatus(source.mSubProcessStatus), mIsNewFile(source.mIsNewFile), mIsArtificial(source.mIsArtificial),
      mId(source.mId), mIsEmitted(source.mIsEmitted), mConverted(source.mConverted), mLU(source.mLU),
      mIsKTV(source.mIsKTV), mIsSuppressed(source.mIsSuppressed), mIsComponent(source.mIsComponent),
      mIsOrigRoot(source.mIsOrigRoot), mClassification(source.mClassification), mFileSize(source.mFileSize),
      mFileSizeNew(source.mFileSizeNew), mPostFixed(source.mPostFixed),
      mInitialProductIdentifier(source.mInitialProductIdentifier), mInRoof(source.mInRoof),
      mExternalFullPath(source.mExternalFullPath), mUniqueExternalFullPath(source.mUniqueExternalFullPath),
      mUniqueExternalFullPathNew(source.mUniqueExternalFullPathNew), mpOrvKTVArchive(source.mpOrvKTVArchive), mHash(0),
      mpNXPart(source.mpNXPart), mpKinematics(source.mpKinematics),
      mpRare(source.mpRare ? std::make_unique<Rare>(*source.mpRare) : nullptr),
      mpAttrs(source.mpAttrs ? std::make_unique<Attrs>(*source.mpAttrs) : nullptr)
{
    // A copy shares the entities but never owns them.
    for (int slot = 0; slot < ASMNODE_QLN_SLOT_COUNT; ++slot)
        mQlnEntities[slot] = source.mQlnEntities[slot];
    // Link copies would leave two nodes deleting the same child links, so a copy
    // made with the flag refers to the links without owning them (see the destructor).
    if (copyLinks)
    {
        mFatherLinks = source.mFatherLinks;
        mChildLinks = source.mChildLinks;
        mBorrowsChildLinks = true;
    }
}

AsmNode::~AsmNode()
{
    if (!mBorrowsChildLinks)
    {
        for (AsmLink* link : mChildLinks)
            delete link;
    }
    mChildLinks.clear();
    mFatherLinks.clear();
    // Only entities this node copied for itself are deleted, each once.
    mOwnedQlnEntities.clear();
    for (OrvQLNEntity*& entity : mQlnEntities)
        entity = nullptr;
}

AsmNode* AsmNode::Create(const AsmNode& source, bool copyLinks)
{
    switch (source.mClassId)
    {
    case ASMNODE: return new AsmNode(source, copyLinks);
    case ASMNODE_CGR: return new AsmLeafCGR(source, copyLinks);
    case ASMNODE_LEAFV4: return new AsmLeafV4(source, copyLinks);
    case ASMNODE_LEAFV5: return new AsmLeafV5(source, copyLinks);
    case ASMNODE_PRODV5: return new AsmNodeProdV5(source, copyLinks);
    case ASMNODE_DRAWV5: return new AsmNodeDrawV5(source, copyLinks);
    case ASMNODE_OTHER: return new AsmLeafOther(source, copyLinks);
    case ASMNODE_LEAF_NXPART: return new AsmLeafNXPart(source, copyLinks);
    case ASMNODE_LEAF_NXDRW: return new AsmLeafNXDrw(source, copyLinks);
    case ASMNODE_NXPROD: return new AsmNodeNXProd(source, copyLinks);
    case ASMNODE_LEAF_NX_JT: return new AsmLeafNXJT(source, copyLinks);
    case ASMNODE_LEAF_NX_KIN_ARC: return new AsmLeafNXKinArc(source, copyLinks);
    default: OrvQuorel::PrintSevereWarning("AsmNode::Create - returning NULL", ""); return nullptr;
    }
}

void AsmNode::CopyFrom(const AsmNode& source)
{
    if (&source == this)
        return;
    mClassId = source.mClassId;
    mFilename = source.mFilename;
    mLocalname = source.mLocalname;
    mExternalName = source.mExternalName;
    mExternalPath = source.mExternalPath;
    mExternalNameNew = source.mExternalNameNew;
    mExternalPathNew = source.mExternalPathNew;
    mMetaDataEncoding = source.mMetaDataEncoding;
    mFilenameEncoding = source.mFilenameEncoding;
    mProductIdentifier = source.mProductIdentifier;
    mProductLabel = source.mProductLabel;
    mProductRevision = source.mProductRevision;
    mProductIdentifierSet = source.mProductIdentifierSet;
    mProductLabelSet = source.mProductLabelSet;
    mProductRevisionSet = source.mProductRevisionSet;
    mProductDefinitionSet = source.mProductDefinitionSet;
    mProductDescriptionSet = source.mProductDescriptionSet;
    mIsAdditionalRep = source.mIsAdditionalRep;
    mCreateFile = source.mCreateFile;
    mIsExternal = source.mIsExternal;
    mIsExternalImported = source.mIsExternalImported;
    mVisited = source.mVisited;
    mSubProcessStatus = source.mSubProcessStatus;
    mIsNewFile = source.mIsNewFile;
    mIsArtificial = source.mIsArtificial;
    mId = source.mId;
    mIsEmitted = source.mIsEmitted;
    mConverted = source.mConverted;
    mLU = source.mLU;
    mIsKTV = source.mIsKTV;
    mIsSuppressed = source.mIsSuppressed;
    mIsComponent = source.mIsComponent;
    mIsOrigRoot = source.mIsOrigRoot;
    mClassification = source.mClassification;
    if (mpAttrs != nullptr || source.mpAttrs != nullptr)
        MakeAttrs().mGenAttributes = source.AttrsOrEmpty().mGenAttributes;
    // The entity pointers are shared; entities this node owned stay alive until
    // it is destroyed, since callers may still hold them.
    for (int slot = 0; slot < ASMNODE_QLN_SLOT_COUNT; ++slot)
        mQlnEntities[slot] = source.mQlnEntities[slot];
    mFileSize = source.mFileSize;
    mFileSizeNew = source.mFileSizeNew;
    mPostFixed = source.mPostFixed;
    mInitialProductIdentifier = source.mInitialProductIdentifier;
    mInRoof = source.mInRoof;
    mExternalFullPath = source.mExternalFullPath;
    mUniqueExternalFullPath = source.mUniqueExternalFullPath;
    mUniqueExternalFullPathNew = source.mUniqueExternalFullPathNew;
    mpNXPart = source.mpNXPart;
    mpKinematics = source.mpKinematics;
    // Everything of the side record but the invalidations, which stay the
    // node's own.
    if (mpRare != nullptr || source.mpRare != nullptr)
    {
        std::map<std::string, std::string> invalidations;
        if (mpRare != nullptr)
            invalidations.swap(mpRare->mInvalidations);
        MakeRare() = source.mpRare != nullptr ? *source.mpRare : Rare();
        mpRare->mInvalidations.swap(invalidations);
    }
    mSerialNo = gAsmNodeStatics.nextSerialNo++;
    mHash = 0;
}

AsmNode::Statics& AsmNode::State()
{
    return gAsmNodeStatics;
}

// ---------------------------------------------------------------------------
// Identity

std::string AsmNode::GetClassIdAsString(int classId)
{
    switch (classId)
    {
    case ASMNODE: return "ASMNODE";
    case ASMNODE_CGR: return "ASMNODE_CGR";
    case ASMNODE_VRML: return "ASMNODE_VRML";
    case ASMNODE_LEAFV4: return "ASMNODE_LEAFV4";
    case ASMNODE_LEAFV5: return "ASMNODE_LEAFV5";
    case ASMNODE_PRODV5: return "ASMNODE_PRODV5";
    case ASMNODE_DRAWV5: return "ASMNODE_DRAWV5";
    case ASMNODE_JT: return "ASMNODE_JT";
    case ASMNODE_MSTN: return "ASMNODE_MSTN";
    case ASMNODE_OTHER: return "ASMNODE_OTHER";
    case ASMNODE_NX: return "ASMNODE_NX";
    case ASMNODE_LEAF_NXPART: return "ASMNODE_LEAF_NXPART";
    case ASMNODE_LEAF_NXDRW: return "ASMNODE_LEAF_NXDRW";
    case ASMNODE_NXPROD: return "ASMNODE_NXPROD";
    case ASMNODE_LEAF_NX_JT: return "ASMNODE_LEAF_NX_JT";
    case ASMNODE_LEAF_NX_KIN_ARC: return "ASMNODE_LEAF_NX_KIN_ARC";
    case ASMNODE_CREO: return "ASMNODE_CREO";
    case ASMNODE_LEAF_CREOPART: return "ASMNODE_LEAF_CREOPART";
    case ASMNODE_LEAF_CREODRW: return "ASMNODE_LEAF_CREODRW";
    case ASMNODE_CREOPROD: return "ASMNODE_CREOPROD";
    case ASMNODE_SW: return "ASMNODE_SW";
    case ASMNODE_SWPROD: return "ASMNODE_SWPROD";
    case ASMNODE_LEAF_SWDRW: return "ASMNODE_LEAF_SWDRW";
    case ASMNODE_LEAF_SWPART: return "ASMNODE_LEAF_SWPART";
    default: return "<unknown classid>";
    }
}

std::string AsmNode::GetNodeTypeText() const
{
    switch (mClassId)
    {
    case ASMNODE_LEAF_NXPART: return "GEO-PRT";
    case ASMNODE_LEAF_NXDRW: return "DRW-PRT";
    case ASMNODE_NXPROD: return "ASM-PRT";
    case ASMNODE_LEAF_NX_JT: return "JT";
    case ASMNODE_LEAF_NX_KIN_ARC: return "KIN-ZIP";
    case ASMNODE_LEAF_CREOPART: return "GEO";
    case ASMNODE_LEAF_CREODRW: return "DRW";
    case ASMNODE_CREOPROD: return "ASM";
    default: return "<undefined>";
    }
}

uint32_t AsmNode::GetHash()
{
    if (mHash != 0)
        return mHash;
    const std::string text = GetProductIdentifier() + GetId() + OrvSystemTools::Itoa(IsComponent());
    mHash = static_cast<uint32_t>(OrvSystemTools::GetHash(text));
    return mHash;
}

bool AsmNode::IsHashGreaterThan(AsmNode* other)
{
    return other != nullptr && GetHash() > other->GetHash();
}

std::string AsmNode::GetAddressText() const
{
    return OrvSystemTools::GetAddr(this);
}

// ---------------------------------------------------------------------------
// Links

namespace
{
// A list's first link makes room for four: most lists stay that short, and
// growing one by one from a single link copies the list three times.
void AppendLink(std::vector<AsmLink*>& links, AsmLink* link)
{
    if (links.capacity() == 0)
        links.reserve(4);
    links.push_back(link);
}
} // namespace

void AsmNode::AddFatherLink(AsmLink* link)
{
    TouchLinks();
    AppendLink(mFatherLinks, link);
}

void AsmNode::AddChildLink(AsmLink* link)
{
    TouchLinks();
    AppendLink(mChildLinks, link);
}

void AsmNode::RemoveFather(int64_t index, int keep)
{
    if (AsmNodeSwitch("AsmNode::RemoveFather"))
    {
        OrvQuorel::DebugOutput("AsmNode::RemoveFather", "Removing link >" + std::to_string(index) + "< from node >" +
                                                            GetAddressText() + "<, numfathers = >" +
                                                            std::to_string(mFatherLinks.size()) + "<");
        OrvQuorel::DebugOutput("AsmNode::RemoveFather",
                               "Removing link >" + std::to_string(index) + "< from node >" + GetAddressText() + "<");
    }
    if (index < 0 || index >= static_cast<int64_t>(mFatherLinks.size()))
    {
        OrvQuorel::Abort("Internal error in AsmNode::RemoveFather (Removing father link >" + std::to_string(index) +
                             "< from node >" + GetAddressText() + "<)",
                         1);
        return;
    }
    RemoveFatherLink(mFatherLinks[index], keep);
}

void AsmNode::RemoveFatherLink(AsmLink* link, int keep)
{
    TouchLinks();
    for (auto it = mFatherLinks.begin(); it != mFatherLinks.end(); ++it)
    {
        if (*it == link)
        {
            mFatherLinks.erase(it);
            if (keep == 0)
                delete link;
            return;
        }
    }
}

void AsmNode::RemoveChild(uint64_t index, int keep)
{
    RemoveChildLink(mChildLinks[index], keep);
}

void AsmNode::RemoveChildLink(AsmLink* link, int keep)
{
    TouchLinks();
    for (auto it = mChildLinks.begin(); it != mChildLinks.end(); ++it)
    {
        if (*it == link)
        {
            mChildLinks.erase(it);
            if (keep == 0)
                delete link;
            return;
        }
    }
}

// ---------------------------------------------------------------------------
// Walks over the sub-tree visit each node once, so a cycle in the input ends.

void AsmNode::ForEachInSubTree(const std::function<void(AsmNode*)>& action)
{
    std::set<const AsmNode*> visited;
    std::vector<AsmNode*> pending{this};
    while (!pending.empty())
    {
        AsmNode* node = pending.back();
        pending.pop_back();
        if (!visited.insert(node).second)
            continue;
        action(node);
        for (auto it = node->mChildLinks.rbegin(); it != node->mChildLinks.rend(); ++it)
        {
            AsmNode* child = (*it) == nullptr ? nullptr : (*it)->GetChild();
            if (child != nullptr && visited.count(child) == 0)
                pending.push_back(child);
        }
    }
}

void AsmNode::SetIsExternal(int value, int subTree)
{
    if (subTree == 0)
    {
        mIsExternal = value;
        return;
    }
    ForEachInSubTree([value](AsmNode* node) { node->mIsExternal = value; });
}

void AsmNode::SetIsExternalImported(int value, int subTree)
{
    if (subTree == 0)
    {
        mIsExternalImported = value;
        return;
    }
    ForEachInSubTree([value](AsmNode* node) { node->mIsExternalImported = value; });
}

// ---------------------------------------------------------------------------
// Names and paths

std::string AsmNode::GetExternalName(int) const
{
    return mExternalName;
}

std::string AsmNode::GetExternalNameNew(int) const
{
    return mExternalNameNew;
}

// Trailing delimiters of the folder are cut, so that exactly one delimiter
// joins it to the file name.
void AsmNode::RefreshExternalFullPath()
{
    if (mExternalPath.empty())
    {
        mExternalFullPath = mExternalName;
        return;
    }
    const char delimiter = OrvSystemTools::PathDelimChar();
    size_t end = mExternalPath.size();
    while (end > 0 && mExternalPath[end - 1] == delimiter)
        --end;
    const std::string& separator = OrvSystemTools::PathDelimStr();
    mExternalFullPath.clear();
    mExternalFullPath.reserve(end + separator.size() + mExternalName.size());
    mExternalFullPath.append(mExternalPath, 0, end).append(separator).append(mExternalName);
}

std::string AsmNode::GetExternalFullPathNew() const
{
    if (mExternalPathNew.empty())
        return mExternalNameNew;
    return mExternalPathNew + OrvSystemTools::PathDelimStr() + mExternalNameNew;
}

// Both are asked for every node made: the unique forms are joined from the
// parts without building the full path first.
void AsmNode::RefreshUniqueFullPath()
{
    RefreshExternalFullPath();
    if (mExternalPath.empty())
    {
        mUniqueExternalFullPath = UniqueOfName(mExternalName);
        return;
    }
    const char delimiter = OrvSystemTools::PathDelimChar();
    size_t end = mExternalPath.size();
    while (end > 0 && mExternalPath[end - 1] == delimiter)
        --end;
    mUniqueExternalFullPath = UniqueJoin(std::string_view(mExternalPath).substr(0, end), mExternalName);
}

void AsmNode::RefreshUniqueFullPathNew()
{
    if (mExternalPathNew.empty())
        mUniqueExternalFullPathNew = UniqueOfName(mExternalNameNew);
    else
        mUniqueExternalFullPathNew = UniqueJoin(mExternalPathNew, mExternalNameNew);
}

std::string AsmNode::StoreExternalName(const std::string& name, std::string Rare::*pendingPostfix)
{
    if (IsNoFileName(name))
        return name;
    std::string stored = OrvSystemTools::GetUniquePath(name, 0);
    if (mpRare != nullptr && !(mpRare.get()->*pendingPostfix).empty())
    {
        stored = OrvFileTools::AddPostfix(stored, mpRare.get()->*pendingPostfix);
        (mpRare.get()->*pendingPostfix).clear();
    }
    return stored;
}

void AsmNode::SetExternalName(const std::string& name, int subTree)
{
    const bool trace = AsmNodeSwitch("AsmNode::SetExternalName");
    const std::string oldName = mExternalName;
    TouchNames();
    mExternalName = StoreExternalName(name, &Rare::mPendingExtNamePostfix);
    if (subTree != 0)
    {
        OrvQuorel::Abort("Obsolete usage of AsmNode::SetExternalName", 1);
        return;
    }
    RefreshUniqueFullPath();
    if (trace)
    {
        OrvQuorel::DebugOutput("AsmNode::SetExternalName", "Changing extname[" + GetAddressText() + "] from >" +
                                                               oldName + "< to >" + mExternalName + "<");
    }
}

void AsmNode::SetExternalNameNew(const std::string& name, int subTree)
{
    if (name.empty())
        OrvQuorel::PrintSevereWarning("Setting empty new extname", "");
    TouchNames();
    mExternalNameNew = StoreExternalName(name, &Rare::mPendingExtNameNewPostfix);
    if (subTree != 0)
    {
        OrvQuorel::Abort("Obsolete usage of AsmNode::SetExternalName", 1);
        return;
    }
    RefreshUniqueFullPathNew();
}

void AsmNode::SetExternalPath(const std::string& path, int subTree)
{
    if (subTree == 0)
    {
        mExternalPath = path;
        RefreshUniqueFullPath();
        return;
    }
    ForEachInSubTree(
        [&path](AsmNode* node)
        {
            node->mExternalPath = path;
            node->RefreshUniqueFullPath();
        });
}

void AsmNode::SetExternalPathNew(const std::string& path, int subTree)
{
    if (subTree == 0)
    {
        mExternalPathNew = path;
        RefreshUniqueFullPathNew();
        return;
    }
    ForEachInSubTree(
        [&path](AsmNode* node)
        {
            node->mExternalPathNew = path;
            node->RefreshUniqueFullPathNew();
        });
}

std::string AsmNode::GetExternalNameNoSuffix() const
{
    // Cut in place: the copy the tool returns is not needed.
    std::string name = mExternalName;
    OrvFileTools::RemoveExtension(name);
    return name;
}

std::string AsmNode::GetExternalFullPathNoSuffix() const
{
    if (IsNoFileName(mExternalName))
    {
        OrvQuorel::PrintSevereWarning("Internal error in GetExternalFullPathNoSuffix", "");
    }
    std::string path = GetExternalFullPath();
    OrvFileTools::RemoveExtension(path);
    return path;
}

std::string AsmNode::GetExternalFullPathOrDefault() const
{
    if (IsNoFileName(mExternalName))
    {
        return mExternalPath + OrvSystemTools::PathDelimStr() + mProductIdentifier +
               RareOrEmpty().mPendingExtNamePostfix + ".prt";
    }
    return GetExternalFullPath();
}

std::string AsmNode::GetExternalFullPathOrInFileDir() const
{
    if (mExternalPath.empty())
        return OrvRunInputs::InFileDir() + mExternalName;
    return mExternalPath + mExternalName;
}

void AsmNode::AddFilenamePostfix(int number)
{
    mFilename = OrvFileTools::AddPostfix(mFilename, std::string("_") + OrvSystemTools::Itoa(number));
    TouchNames();
}

void AsmNode::AddLocalnamePostfix(int number)
{
    mLocalname = OrvFileTools::AddPostfix(mLocalname, std::string("_") + OrvSystemTools::Itoa(number));
    TouchNames();
}

void AsmNode::AddIdPostfix(int number)
{
    SetId(mId + std::string("_") + OrvSystemTools::Itoa(number));
}

int AsmNode::GetMetaAttributeText(const std::string& name, std::string& text) const
{
    auto attribute = GetMetaAttribute(name);
    if (attribute == nullptr)
        return 0;
    text = attribute->GetStringValue();
    return 1;
}

void AsmNode::GetPhysicalFatherNames(std::string& fileName, std::string& externalName, std::string& externalPath,
                                     std::string& externalNameNew, std::string& externalPathNew, int& depth)
{
    // Iterative along the first father links; a cycle of components ends at
    // a node met before.
    std::set<const AsmNode*> seen;
    AsmNode* node = this;
    while (true)
    {
        ++depth;
        if (node->mFatherLinks.empty())
        {
            OrvQuorel::AbortWithCode(300, "Root node cannot be a component", 1);
            return;
        }
        const std::string firstId = node->mFatherLinks[0]->GetFather()->GetId();
        for (AsmLink* link : node->mFatherLinks)
        {
            if (link->GetFather()->GetId() != firstId)
            {
                OrvQuorel::AbortWithCode(
                    301,
                    "Cannot handle component nodes with different father nodes - this is also not supported by Catia",
                    1);
                return;
            }
        }
        AsmNode* father = node->mFatherLinks[0]->GetFather();
        if (father->IsComponent() != 0 && seen.insert(father).second)
        {
            node = father;
            continue;
        }
        fileName = father->GetFilename();
        externalName = father->GetExternalName();
        externalPath = father->GetExternalPath();
        externalNameNew = father->GetExternalNameNew();
        externalPathNew = father->GetExternalPathNew();
        return;
    }
}

void AsmNode::CopyMetaAttributes(const AsmNode& other)
{
    if (mpAttrs != nullptr || other.mpAttrs != nullptr)
        MakeAttrs().mMetaAttributes = other.AttrsOrEmpty().mMetaAttributes;
}

void AsmNode::AdjustFileNames(int stripExtension)
{
    const std::string inFileName = OrvRunInputs::InFile();
    if (!AsmNodeSwitch("AdjustFileNames") && EndsWith(inFileName, "qln"))
        return;
    if (!IsNoFileName(mExternalName))
    {
        std::string directory = OrvFileTools::GetDirPath(mFilename);
        if (directory.empty())
            directory = mExternalPath;
        if (directory.empty())
            directory = OrvRunInputs::InFileDir();
        std::string name = mExternalName;
        if (stripExtension != 0)
            OrvFileTools::RemoveExtension(name);
        mFilename = directory + name;
    }
    mLocalname = OrvFileTools::ExtractFileName(mFilename);
}

void AsmNode::SynchExtNamesWProdId()
{
    if (!OrvOpt::QuorelQlnExport())
        return;
    const char* context = "AsmNode::SynchExtNamesWProdId";
    const bool trace = AsmNodeSwitch(context);
    if (trace)
    {
        OrvQuorel::DebugOutput(context, "Entering with");
        DumpInfo();
    }
    if (!mInitialProductIdentifier.empty() && mInitialProductIdentifier != mProductIdentifier)
    {
        if (mExternalNameNew != mExternalName)
        {
            OrvQuorel::Abort(std::string("Internal error in ") + context, 1);
            return;
        }
        if (mExternalName == mInitialProductIdentifier + ".prt")
        {
            const std::string oldName = mExternalName;
            const std::string newName = mProductIdentifier + ".prt";
            OrvQuorel::DebugOutput(context, "Now replacing all extnames from >" + oldName + "< to >" + newName + "<");
            SetExternalName(newName, 0);
            SetExternalNameNew(newName, 0);
            const std::map<std::string, int> noExclusions;
            for (OrvQLNEntity* entity : {GetQlnVersionEntity(), GetQlnFileEntity()})
            {
                if (entity == nullptr)
                    continue;
                entity->ReplaceAttrVals(mInitialProductIdentifier, mProductIdentifier, noExclusions);
                entity->ReplaceAttrVals(oldName, newName, noExclusions);
            }
        }
    }
    AdjustFileNames(1);
    if (trace)
    {
        OrvQuorel::DebugOutput(context, "Exiting with");
        DumpInfo();
    }
}

// ---------------------------------------------------------------------------
// Characteristic names

std::string AsmNode::GetCharacteristicName()
{
    if (OrvFileTools::FileExistsInDir(OrvFileTools::GetFileName(mExternalName), OrvHooks::GetWorkingDir(0)) == 0)
    {
        SetRareText(&Rare::mCharacteristicName, mExternalName);
        return RareOrEmpty().mCharacteristicName;
    }
    const std::string& characteristicName = RareOrEmpty().mCharacteristicName;
    if (characteristicName.empty())
    {
        OrvQuorel::Output("Try to access empty characteristic name for existing " + mExternalName, "", ORV_OUT_WARNING);
    }
    return characteristicName;
}

void AsmNode::SetCharacteristicName(const std::string& name)
{
    const std::string& characteristicName = RareOrEmpty().mCharacteristicName;
    if (!characteristicName.empty() && characteristicName != name)
    {
        OrvQuorel::DebugOutput("", "Resetting characteristic name >" + characteristicName + "< => >" + name +
                                       "< for >" + mExternalName + "<");
    }
    SetRareText(&Rare::mCharacteristicName, name);
}

std::string AsmNode::GetShortCharacteristicName() const
{
    const std::string& shortName = RareOrEmpty().mShortCharacteristicName;
    if (shortName.empty())
    {
        OrvQuorel::Abort(AsmNodeError("AsmNode::GetShortCharacteristicName", __LINE__,
                                      "Try to access empty ShortCharacteristic name for node " + mExternalName),
                         1);
    }
    return shortName;
}

void AsmNode::SetShortCharacteristicName(const std::string& name)
{
    const std::string& shortName = RareOrEmpty().mShortCharacteristicName;
    if (!shortName.empty() && shortName != name)
    {
        OrvQuorel::DebugOutput("", "Resetting short characteristic name >" + shortName + "< => >" + name + "< for >" +
                                       mExternalName + "<");
    }
    SetRareText(&Rare::mShortCharacteristicName, name);
}

// ---------------------------------------------------------------------------
// Product data

void AsmNode::SetProductIdentifier(const std::string& id)
{
    TouchNames();
    mProductIdentifier = id;
    if (mInitialProductIdentifier.empty())
        mInitialProductIdentifier = id;
    mProductIdentifierSet = 1;
}

std::string AsmNode::GetProductIdentifierQuellin() const
{
    const std::string& quellin = RareOrEmpty().mProductIdentifierQuellin;
    return quellin.empty() ? mProductIdentifier : quellin;
}

void AsmNode::SetOriginalSNR(const std::string& snr)
{
    OrvQuorel::DebugOutput("", "Setting original SNR >" + snr + "< on >" + mExternalName + "<");
    SetRareText(&Rare::mOriginalSNR, snr);
}

std::string AsmNode::GetOriginalProductIdentifier() const
{
    const std::string& original = RareOrEmpty().mOriginalSNR;
    return original.empty() ? mProductIdentifier : original;
}

void AsmNode::SetProductLabel(const std::string& label)
{
    if (mMetaDataEncoding == 0)
    {
        std::string reason = "Internal error in AsmNode::SetProductLabel";
        if (!mProductIdentifier.empty())
            reason += ", productId = >" + mProductIdentifier + "<";
        OrvQuorel::Abort(reason, 1);
    }
    // Labels may carry option settings ("-Quorel<Name>=<value>"); the first word is the label.
    const std::string hooked = OrvOptionValue::SwitchFromLabel(label);
    mProductLabel = hooked.empty() ? label : hooked;
    mProductLabelSet = 1;
}

std::string AsmNode::GetProductLabelEn() const
{
    if (RareOrEmpty().mProductLabelEnSet == 1)
        return mpRare->mProductLabelEn;
    if (GetQlnVersionEntity() != nullptr)
        return GetQlnVersionEntityAttr("J0nomenclature_en_us");
    return "";
}

void AsmNode::SetProductLabelEn(const std::string& label)
{
    if (mMetaDataEncoding == 0)
    {
        std::string reason = "Internal error in AsmNode::SetProductLabelEn";
        if (!mProductIdentifier.empty())
            reason += ", productId = >" + mProductIdentifier + "<";
        OrvQuorel::Abort(reason, 1);
    }
    Rare& rare = MakeRare();
    rare.mProductLabelEn = label;
    rare.mProductLabelEnSet = 1;
}

void AsmNode::SetProductRevision(const std::string& revision)
{
    mProductRevision = revision;
    mProductRevisionSet = 1;
}

void AsmNode::SetProductDefinition(const std::string& definition)
{
    SetRareText(&Rare::mProductDefinition, definition);
    mProductDefinitionSet = 1;
}

void AsmNode::SetProductDescription(const std::string& description)
{
    SetRareText(&Rare::mProductDescription, description);
    mProductDescriptionSet = 1;
}

namespace
{

std::string InEncoding(const std::string& text, int wanted, int stored)
{
    if (wanted == stored)
        return text;
    if (wanted == 2)
        return OrvStringTools::ConvertToUTF8(text);
    if (wanted == 1)
        return OrvStringTools::ConvertFromUTF8(text);
    return text;
}

} // namespace

std::string AsmNode::GetProductLabelInEncoding(int encoding) const
{
    return InEncoding(mProductLabel, encoding, mMetaDataEncoding);
}

std::string AsmNode::GetProductIdentifierInEncoding(int encoding) const
{
    return InEncoding(mProductIdentifier, encoding, mMetaDataEncoding);
}

// The tag goes at most one step down (drawing to its model) and one step up
// (part to its father): a drawing's part whose first father is that drawing
// would otherwise bounce between the two for ever.
std::string AsmNode::GetRevisionTag() const
{
    // Asked for every part opened: a node of neither kind that follows a link
    // needs no record of the nodes visited.
    AsmNode* self = const_cast<AsmNode*>(this);
    if (mProductRevision.empty())
        return "";
    if (AsmStructUtils::NodeIsA(self, 23) == 0 && AsmStructUtils::NodeIsA(self, 26) == 0)
        return "[" + mProductRevision + "]";
    std::set<const AsmNode*> visited;
    return RevisionTag(visited);
}

std::string AsmNode::RevisionTag(std::set<const AsmNode*>& visited) const
{
    if (mProductRevision.empty() || !visited.insert(this).second)
        return "";
    std::string tag = "[" + mProductRevision + "]";
    AsmNode* self = const_cast<AsmNode*>(this);
    if (AsmStructUtils::NodeIsA(self, 23) != 0 && mChildLinks.size() == 1 && mChildLinks[0] != nullptr &&
        mChildLinks[0]->GetChild() != nullptr)
    {
        tag += mChildLinks[0]->GetChild()->RevisionTag(visited);
    }
    if (AsmStructUtils::NodeIsA(self, 26) != 0 && !mFatherLinks.empty() && mFatherLinks[0] != nullptr &&
        mFatherLinks[0]->GetFather() != nullptr)
    {
        tag += mFatherLinks[0]->GetFather()->RevisionTag(visited);
    }
    return tag;
}

std::string AsmNode::GetLongProductIdentifier(const char* separator) const
{
    const char sep = separator == nullptr ? '_' : *separator;
    const std::string pattern = OrvOpt::CatiaNodeProductIdentifierLong();
    if (pattern.empty())
        return mProductIdentifier;
    const std::pair<const char*, const std::string*> placeholders[] = {{"#PN#", &mProductIdentifier},
                                                                       {"#RE#", &mProductRevision},
                                                                       {"#DF#", &RareOrEmpty().mProductDefinition},
                                                                       {"#NO#", &mProductLabel}};
    std::map<size_t, const std::string*> byPosition;
    for (const auto& [key, value] : placeholders)
    {
        const size_t position = pattern.find(key);
        if (position != std::string::npos)
            byPosition[position] = value;
    }
    std::string result;
    for (const auto& [position, value] : byPosition)
    {
        (void)position;
        if (!value->empty())
            result += *value + sep;
    }
    if (!result.empty())
        result.pop_back();
    return result.empty() ? mProductIdentifier : result;
}

std::string AsmNode::GetTorque() const
{
    return GetQlnVersionEntityAttr("I4torque");
}

int AsmNode::HasTorque() const
{
    return GetQlnVersionEntity() != nullptr && !GetTorque().empty() ? 1 : 0;
}

// ---------------------------------------------------------------------------
// Encodings

void AsmNode::SetMetaDataEncoding(int encoding)
{
    if (mMetaDataEncoding != 0 && mMetaDataEncoding != encoding)
    {
        OrvQuorel::Abort("Internal error in AsmNode::SetMetaDataEncoding, resetting the value", 1);
        return;
    }
    mMetaDataEncoding = encoding;
}

void AsmNode::SetMetaDataEncodingPerOption()
{
    SetMetaDataEncoding(OrvOpt::QuorelEnableUTF8() ? 2 : 1);
}

std::string AsmNode::GetMetaDataEncodingAsString() const
{
    return EncodingAsString(mMetaDataEncoding);
}

void AsmNode::SetFilenameEncoding(int encoding)
{
    if (mFilenameEncoding != 0 && mFilenameEncoding != encoding)
    {
        OrvQuorel::Abort("Internal error in AsmNode::SetFilenameEncoding, resetting the value", 1);
        return;
    }
    mFilenameEncoding = encoding;
}

void AsmNode::SetFilenameEncodingPerOption()
{
    SetFilenameEncoding(OrvOpt::QuorelEnableUTF8() ? 2 : 1);
}

std::string AsmNode::GetFilenameEncodingAsString() const
{
    return EncodingAsString(mFilenameEncoding);
}

// ---------------------------------------------------------------------------
// Design-table documents

void AsmNode::AddDTDoc(const std::string& path, int active)
{
    const std::string normalized = OrvSystemTools::GetUniquePath(path, 0);
    const std::string fileName = OrvFileTools::ExtractFileName(normalized);
    for (const auto& [key, flag] : RareOrEmpty().mDTDocs)
    {
        if (key != normalized && OrvFileTools::ExtractFileName(key) == fileName && flag == active)
        {
            OrvQuorel::Output(std::string(active != 0 ? "Active" : "Inactive") +
                                  " DT doc has already been added with another path, do not add it a 2nd time:",
                              "1st: >" + key + "< / 2nd: >" + path + "<", ORV_OUT_WARNING);
            return;
        }
    }
    MakeRare().mDTDocs[normalized] = active;
}

int AsmNode::HasActiveDTDoc() const
{
    for (const auto& [key, flag] : RareOrEmpty().mDTDocs)
    {
        (void)key;
        if (flag != 0)
            return 1;
    }
    return 0;
}

// ---------------------------------------------------------------------------
// State

std::string AsmNode::GetLUAsString() const
{
    switch (mLU)
    {
    case 0: return "<No LU>";
    case 1: return "<Old 45 LU>";
    case 2: return "<Import 46 LU>";
    case 3: return "<Export 46 LU>";
    case 4: return "<Extracted LU root (102)>";
    case 5: return "<Extracted LU sub  (102)>";
    default: return "<unknown LU>";
    }
}

void AsmNode::SetLU(int lu)
{
    mLU = lu;
    if (lu != 0)
        g_MasterAsmStruct.SetHasLUNodes(1);
}

void AsmNode::SetLUFromString(const std::string& text)
{
    if (text.empty())
        return;
    if (OrvSystemTools::IsInteger(text) != 0)
    {
        mLU = std::atoi(text.c_str());
        return;
    }
    OrvQuorel::PrintSevereWarning("AsmNode::SetLUFromString: Trying to set non-integer value >" + text + "<", "");
}

void AsmNode::SetIsComponent(int value)
{
    if (value != 0 && !OrvHooks::IsReverseActive() && OrvQLNRunModes::GetQlnMode() != 3)
    {
        OrvQuorel::Abort("Internal error, components are not supported for NX repair", 1);
    }
    TouchNames();
    mIsComponent = value;
}

void AsmNode::SetOrigRoot(int value)
{
    if (mIsOrigRoot != 0 && value == 0)
        return;
    if (AsmStructUtils::NodeIsA(this, 23) != 0)
    {
        if (mChildLinks.size() > 1)
        {
            OrvQuorel::PrintSevereWarning("Internal error in AsmNode::SetOrigRoot", "");
        }
        else if (mChildLinks.size() == 1 && mChildLinks[0] != nullptr)
        {
            AsmNode* model = mChildLinks[0]->GetChild();
            // A model that is itself a drawing would hand the mark back and forth.
            if (model != nullptr && model != this && model->GetNumFathers() == 1 &&
                AsmStructUtils::NodeIsA(model, 23) == 0)
            {
                model->SetOrigRoot(1);
            }
        }
        return;
    }
    if (AsmNodeSwitch("AsmNode::SetOrigRoot"))
    {
        OrvQuorel::Print(std::string("SetOrigRoot == ") + OrvSystemTools::Itoa(value) + " on >" + mExternalName + "< ",
                         "", ORV_OUT_INFO);
    }
    mIsOrigRoot = value;
}

int AsmNode::IsClassified() const
{
    return mClassification == CLASSIF_BY_TYPE || mClassification == CLASSIF_BY_SIZE ? 1 : 0;
}

void AsmNode::SetClassification(int value)
{
    if (value != mClassification)
        AsmStructUtils::ClearNodeSizes();
    TouchNames();
    mClassification = value;
}

int64_t AsmNode::GetFileSize(int current, int refresh)
{
    int64_t& cached = current != 0 ? mFileSize : mFileSizeNew;
    if (refresh == 0 && cached != 0)
        return cached;
    const std::string path = current != 0 ? GetExternalFullPath() : GetExternalFullPathNew();
    // A missing file has size 0 either way, so a plain path needs one look at the disk.
    const bool plain = !path.empty() && path.back() != '/' && path.back() != '\\';
    if (plain || OrvFileTools::FileExists(path) != 0)
        cached = static_cast<int64_t>(OrvFileTools::GetFileSize(path));
    else
        cached = 0;
    return cached;
}

// ---------------------------------------------------------------------------
// Markers

void AsmNode::SetMarker(const std::string& name, const std::string& value)
{
    // One search: a new marker is made in place.
    auto [found, made] = MakeAttrs().mMarkers.try_emplace(name, value);
    if (made)
        return;
    if (found->second != value)
    {
        OrvQuorel::Print("Resetting marker on >" + mExternalName + "< from >" + found->second + "< to >" + value + "<",
                         "", ORV_OUT_INFO);
    }
    found->second = value;
}

int AsmNode::GetMarker(const std::string& name, std::string& value) const
{
    value.clear();
    if (mpAttrs == nullptr)
        return 0;
    auto found = mpAttrs->mMarkers.find(name);
    if (found == mpAttrs->mMarkers.end())
        return 0;
    value = found->second;
    return 1;
}

int AsmNode::HasMarker(const std::string& name) const
{
    return mpAttrs != nullptr && mpAttrs->mMarkers.count(name) != 0 ? 1 : 0;
}

void AsmNode::DeleteMarker(const std::string& name)
{
    if (mpAttrs == nullptr)
        return;
    auto found = mpAttrs->mMarkers.find(name);
    if (found == mpAttrs->mMarkers.end())
        return;
    OrvQuorel::DebugOutput("", "Deleting marker >" + name + "< on >" + mExternalName + "<");
    mpAttrs->mMarkers.erase(found);
}

void AsmNode::CopyMarkers(const AsmNode& other)
{
    if (&other == this)
        return;
    for (const auto& [name, value] : other.AttrsOrEmpty().mMarkers)
        SetMarker(name, value);
}

// ---------------------------------------------------------------------------
// Generic and meta attributes

void AsmNode::SetGenAttr(const std::string& name, const std::string& value)
{
    const std::string current = GetGenAttr(name);
    if (!current.empty() && current != value)
    {
        OrvQuorel::Output("Resetting attribute >" + name + "< on >" + mExternalName + "< from >" +
                              OrvStringTools::Abbreviate(current, 100, 30) + "< to >" +
                              OrvStringTools::Abbreviate(value, 100, 30) + "<",
                          "", ORV_OUT_WARNING);
    }
    const int encoding = OrvOpt::QuorelEnableUTF8() ? 2 : 1;
    StoreGenAttr(name, std::make_shared<OrvMetaAttribute>(name, value, encoding, ORV_VALUE_TYPE_STRING,
                                                          ORV_META_TYPE_UNDEFINED));
}

std::string AsmNode::GetGenAttr(const std::string& name) const
{
    if (mpAttrs == nullptr)
        return std::string();
    const auto& attributes = mpAttrs->mGenAttributes;
    auto found = attributes.find(name);
    return found == attributes.end() || found->second == nullptr ? std::string() : found->second->GetStringValue();
}

void AsmNode::CopyGenAttrs(const AsmNode& other)
{
    OrvMetaAttributeMap copy = other.GetGenAttrs();
    ClearGenAttrs();
    if (!copy.empty())
        MakeAttrs().mGenAttributes = copy;
}

void AsmNode::StoreGenAttr(const std::string& name, const std::shared_ptr<OrvMetaAttribute>& attribute)
{
    MakeAttrs().mGenAttributes[name] = attribute;
}

void AsmNode::SetGenAttrs(const OrvMetaAttributeMap& attributes)
{
    OrvMetaAttributeMap copy = attributes;
    ClearGenAttrs();
    if (!copy.empty())
        MakeAttrs().mGenAttributes = copy;
}

std::shared_ptr<OrvMetaAttribute> AsmNode::GetMetaAttribute(const std::string& name) const
{
    if (mpAttrs == nullptr)
        return nullptr;
    const auto& attributes = mpAttrs->mMetaAttributes;
    auto found = attributes.find(name);
    return found == attributes.end() ? nullptr : found->second;
}

std::shared_ptr<OrvMetaAttribute> AsmNode::GetPhysMetaAttribute(const std::string& name) const
{
    if (mpAttrs == nullptr)
        return nullptr;
    const auto& attributes = mpAttrs->mPhysicalMetaAttributes;
    auto found = attributes.find(name);
    return found == attributes.end() ? nullptr : found->second;
}

void AsmNode::AddMetaAttribute(const std::shared_ptr<OrvMetaAttribute>& attribute)
{
    if (attribute == nullptr)
        return;
    if (AsmNodeSwitch("AsmNode::AddMetaAttribute"))
    {
        OrvQuorel::PrintInfoForced("Adding meta attribute", "");
        attribute->Dump(2);
    }
    const std::string name = attribute->GetName();
    std::shared_ptr<OrvMetaAttribute> present = GetMetaAttribute(name);
    if (present != nullptr)
    {
        OrvQuorel::Output("Attribute with name >" + name + "< is already present", "", ORV_OUT_WARNING);
        present->Dump(0);
        return;
    }
    if (name == "ORV_NODETYPE")
        SetPLMXMLNodeType(attribute->GetStringValue());
    MakeAttrs().mMetaAttributes[name] = attribute;
}

void AsmNode::AddMetaAttributes(const OrvMetaAttributeMap& attributes)
{
    for (const auto& [name, attribute] : attributes)
    {
        (void)name;
        AddMetaAttribute(attribute);
    }
}

void AsmNode::AddPhysMetaAttribute(const std::shared_ptr<OrvMetaAttribute>& attribute)
{
    if (attribute == nullptr)
        return;
    const std::string name = attribute->GetName();
    if (AsmNodeSwitch("AsmNode::AddPhysMetaAttribute"))
    {
        OrvQuorel::PrintInfoForced(
            "Adding physical meta attribute >" + name + "< to " + mExternalName + " - " + GetAddressText(), "");
        attribute->Dump(2);
    }
    std::shared_ptr<OrvMetaAttribute> present = GetPhysMetaAttribute(name);
    if (present != nullptr)
    {
        OrvQuorel::Output("Phys.attribute with name >" + name + "< is already present", "", ORV_OUT_WARNING);
        present->Dump(0);
        return;
    }
    MakeAttrs().mPhysicalMetaAttributes[name] = attribute;
}

void AsmNode::AddPhysMetaAttributes(const OrvMetaAttributeMap& attributes)
{
    for (const auto& [name, attribute] : attributes)
    {
        (void)name;
        AddPhysMetaAttribute(attribute);
    }
}

void AsmNode::AddMetaAttributePerOption(const std::shared_ptr<OrvMetaAttribute>& attribute)
{
    AddMetaAttributePerOption(attribute, AsmMetaRouting::FromOption());
}

void AsmNode::AddMetaAttributePerOption(const std::shared_ptr<OrvMetaAttribute>& attribute,
                                        const AsmMetaRouting& routing)
{
    if (attribute == nullptr)
        return;
    const std::string name = attribute->GetName();
    const std::string* found = routing.Target(name, attribute->GetPropertyOrigin());
    if (found == nullptr)
        return;
    const std::string& target = *found;
    const std::string paddedName = OrvStringTools::FillUp("[" + name + "]", 20, true, ' ');
    if (target == "<Omit>")
    {
        OrvQuorel::DebugOutput("", mExternalName + ": SKIP pending attribute propagation " + paddedName +
                                       " (due to ::<Omit>)");
        return;
    }
    const std::string value = attribute->GetStringValue();
    OrvQuorel::DebugOutput("", mExternalName + ": Add pending attribute propagation " + paddedName + " = " +
                                   OrvStringTools::FillUp(">" + value + "<", 20, false, ' ') + " (as " + target + ")");
    if (target == "<Added Properties>")
    {
        AddMetaAttribute(attribute);
    }
    else if (target == "<Part Number>")
    {
        if (value.empty())
        {
            OrvQuorel::PrintSevereWarning("Setting the product identifier to an empty string is not allowed", "");
        }
        else
        {
            SetProductIdentifier(value);
        }
    }
    else if (target == "<Nomenclature>")
    {
        SetProductLabel(value);
    }
    else if (target == "<Revision>")
    {
        SetProductRevision(value);
    }
    else if (target == "<Definition>")
    {
        SetProductDefinition(value);
    }
    else if (target == "<Description>")
    {
        SetProductDescription(value);
    }
    else if (target == "<DescriptionInst>")
    {
        OrvQuorel::Output("Cannot set this INSTANCE attribute on a REFERENCE", "", ORV_OUT_WARNING);
    }
    else
    {
        OrvQuorel::PrintSevereWarning(
            "Internal error in AsmNode::AddMetaAttributePerOption --- Should not be here, attrTarget = >" + target +
                "<",
            "");
    }
}

// ---------------------------------------------------------------------------
// QLN entities

void AsmNode::SetQlnEntity(asmnode_qln_slot slot, OrvQLNEntity* entity, int force)
{
    if (mQlnEntities[slot] == nullptr || force != 0)
    {
        mQlnEntities[slot] = entity;
        TouchNames();
    }
}

bool AsmNode::OwnsQlnEntity(asmnode_qln_slot slot) const
{
    for (const auto& owned : mOwnedQlnEntities)
    {
        if (owned.get() == mQlnEntities[slot] && owned != nullptr)
            return true;
    }
    return false;
}

void AsmNode::ResetQlnEntities()
{
    for (OrvQLNEntity*& entity : mQlnEntities)
        entity = nullptr;
}

void AsmNode::CopyQlnEntities(const AsmNode& other)
{
    ResetQlnEntities();
    static const asmnode_qln_slot kOrder[] = {
        ASMNODE_QLN_MASTER,        ASMNODE_QLN_VERSION,    ASMNODE_QLN_FOLDER_TO_FILE, ASMNODE_QLN_VERSION_TO_FILE,
        ASMNODE_QLN_FILE,          ASMNODE_QLN_V5_FILE,    ASMNODE_QLN_TO_PRIM_FOLDER, ASMNODE_QLN_PRIM_FOLDER,
        ASMNODE_QLN_TO_SEC_FOLDER, ASMNODE_QLN_SEC_FOLDER, ASMNODE_QLN_ITEMREV};
    for (asmnode_qln_slot slot : kOrder)
    {
        const OrvQLNEntity* source = other.mQlnEntities[slot];
        if (source == nullptr)
            continue;
        auto copy = std::make_unique<OrvQLNEntity>(*source);
        copy->SetSource(ORV_QLN_SOURCE_INTERNAL);
        mQlnEntities[slot] = copy.get();
        mOwnedQlnEntities.push_back(std::move(copy));
    }
    mOwnsQlnEntities = 1;
}

std::string AsmNode::GetQlnClass()
{
    if (GetQlnVersionEntity() != nullptr)
        return GetQlnVersionEntity()->GetClass();
    if (GetQlnFileEntity() != nullptr)
        return GetQlnFileEntity()->GetClass();
    return "<Unknown qln class for node " + GetAddressText() + ">";
}

void AsmNode::ReportNoEntity(const char* accessor) const
{
    OrvQuorel::DebugOutput("", std::string("[DBGWARNING] ") + accessor + ": AsmNode " + GetAddressText() + " / " +
                                   mExternalName + " does not have a qln entity attached");
}

std::string AsmNode::GetSlotAttr(asmnode_qln_slot slot, const std::string& name, const char* accessor, bool optional,
                                 bool reportAlways) const
{
    const OrvQLNEntity* entity = mQlnEntities[slot];
    if (entity == nullptr)
    {
        if (reportAlways || OrvHooks::GetCustMode() == 1)
            ReportNoEntity(accessor);
        return "";
    }
    return optional ? entity->GetOptAttrVal(name) : entity->GetAttrVal(name);
}

void AsmNode::SetSlotAttr(asmnode_qln_slot slot, const std::string& name, const std::string& value,
                          const char* accessor, bool reportAlways)
{
    OrvQLNEntity* entity = mQlnEntities[slot];
    if (entity == nullptr)
    {
        if (reportAlways || OrvHooks::GetCustMode() == 1)
            ReportNoEntity(accessor);
        return;
    }
    entity->SetAttrVal(name, value, ORV_QLN_ATTR_ENCODING_UTF8);
}

#define ASMNODE_SLOT_ACCESSORS(Name, Slot, Optional)                                                                   \
    std::string AsmNode::GetQln##Name##EntityAttr(const std::string& name) const                                       \
    {                                                                                                                  \
        return GetSlotAttr(Slot, name, "GetQln" #Name "EntityAttr", Optional, true);                                   \
    }                                                                                                                  \
    void AsmNode::SetQln##Name##EntityAttr(const std::string& name, const std::string& value)                          \
    {                                                                                                                  \
        SetSlotAttr(Slot, name, value, "SetQln" #Name "EntityAttr", true);                                             \
    }
ASMNODE_SLOT_ACCESSORS(Master, ASMNODE_QLN_MASTER, false)
ASMNODE_SLOT_ACCESSORS(Itemrev, ASMNODE_QLN_ITEMREV, false)
ASMNODE_SLOT_ACCESSORS(Version, ASMNODE_QLN_VERSION, true)
ASMNODE_SLOT_ACCESSORS(ToPrimFolder, ASMNODE_QLN_TO_PRIM_FOLDER, false)
ASMNODE_SLOT_ACCESSORS(PrimFolder, ASMNODE_QLN_PRIM_FOLDER, false)
ASMNODE_SLOT_ACCESSORS(ToSecFolder, ASMNODE_QLN_TO_SEC_FOLDER, false)
ASMNODE_SLOT_ACCESSORS(SecFolder, ASMNODE_QLN_SEC_FOLDER, false)
ASMNODE_SLOT_ACCESSORS(FolderToFile, ASMNODE_QLN_FOLDER_TO_FILE, false)
ASMNODE_SLOT_ACCESSORS(V5File, ASMNODE_QLN_V5_FILE, false)
#undef ASMNODE_SLOT_ACCESSORS

std::string AsmNode::GetQlnFileEntityAttr(const std::string& name) const
{
    return GetSlotAttr(ASMNODE_QLN_FILE, name, "GetQlnFileEntityAttr", false, false);
}

std::string AsmNode::GetQlnFileEntityOptAttr(const std::string& name) const
{
    return GetSlotAttr(ASMNODE_QLN_FILE, name, "GetQlnFileEntityOptAttr", true, false);
}

void AsmNode::SetQlnFileEntityAttr(const std::string& name, const std::string& value)
{
    SetSlotAttr(ASMNODE_QLN_FILE, name, value, "SetQlnFileEntityAttr", false);
}

void AsmNode::ReplaceQlnAttrVals(const std::string& oldValue, const std::string& newValue,
                                 const std::map<std::string, int>& excluded)
{
    static const asmnode_qln_slot kOrder[] = {
        ASMNODE_QLN_MASTER,        ASMNODE_QLN_VERSION,    ASMNODE_QLN_FOLDER_TO_FILE, ASMNODE_QLN_VERSION_TO_FILE,
        ASMNODE_QLN_FILE,          ASMNODE_QLN_V5_FILE,    ASMNODE_QLN_TO_PRIM_FOLDER, ASMNODE_QLN_PRIM_FOLDER,
        ASMNODE_QLN_TO_SEC_FOLDER, ASMNODE_QLN_SEC_FOLDER, ASMNODE_QLN_ITEMREV};
    std::set<OrvQLNEntity*> done;
    for (asmnode_qln_slot slot : kOrder)
    {
        OrvQLNEntity* entity = mQlnEntities[slot];
        if (entity != nullptr && done.insert(entity).second)
            entity->ReplaceAttrVals(oldValue, newValue, excluded);
    }
}

void AsmNode::Rename(const std::string& productId, const std::string& externalName, const std::string& externalNameNew,
                     const std::map<std::string, int>& excluded)
{
    const std::string oldName = mExternalName;
    SetProductIdentifier(productId);
    SetExternalName(externalName, 0);
    SetExternalNameNew(externalNameNew, 0);
    ReplaceQlnAttrVals(oldName, externalName, excluded);
    ReplaceQlnAttrVals(externalName, externalNameNew, excluded);
    if (OrvQLNEntity* file = GetQlnFileEntity())
    {
        const std::pair<const char*, const std::string*> attributes[] = {{"J0originalfilename", &externalName},
                                                                         {"Workingrelativepath", &externalNameNew},
                                                                         {"Relativepath", &externalNameNew}};
        for (const auto& [name, value] : attributes)
        {
            if (excluded.count(name) == 0)
                file->SetAttrVal(name, *value, ORV_QLN_ATTR_ENCODING_UTF8);
        }
    }
    if (!oldName.empty())
    {
        SetFilename(OrvStringTools::ReplaceSubString(mFilename, oldName, externalName));
        SetLocalname(OrvStringTools::ReplaceSubString(mLocalname, oldName, externalName));
    }
}

AsmNode::Rare& AsmNode::MakeRare()
{
    if (mpRare == nullptr)
        mpRare = std::make_unique<Rare>();
    return *mpRare;
}

AsmNode::Attrs& AsmNode::MakeAttrs()
{
    if (mpAttrs == nullptr)
        mpAttrs = std::make_unique<Attrs>();
    return *mpAttrs;
}

const AsmNode::Attrs& AsmNode::AttrsOrEmpty() const
{
    static const Attrs kEmpty;
    return mpAttrs != nullptr ? *mpAttrs : kEmpty;
}

void AsmNode::SetPLMXMLNodeType(const std::string& type)
{
    if (mpAttrs != nullptr || !type.empty())
        MakeAttrs().mPLMXMLNodeType = type;
}

const AsmNode::Rare& AsmNode::RareOrEmpty() const
{
    static const Rare kEmpty;
    return mpRare != nullptr ? *mpRare : kEmpty;
}

void AsmNode::SetRareText(std::string Rare::*field, const std::string& value)
{
    if (mpRare == nullptr && value.empty())
        return;
    MakeRare().*field = value;
}

void AsmNode::AddInvalidation(const std::string& text)
{
    MakeRare().mInvalidations[text] = "1";
}

void AsmNode::SetKTVArchive(OrvKTVArchive* archive)
{
    if (archive != nullptr)
        mpOrvKTVArchive = archive;
}

// ---------------------------------------------------------------------------
// Product identifier rules

std::string AsmNode::ExportifyProdId()
{
    const char* context = "AsmNode::ExportifyProdId";
    const bool trace = AsmNodeSwitch(context);
    if (trace)
    {
        OrvQuorel::DebugOutput(context, "Entering for >" + GetAddressText() + "<");
        DumpInfo();
    }
    std::string working = mProductIdentifier;
    const std::string invalid = OrvOpt::QuorelInvalidPNChars();
    for (char c : invalid)
    {
        const std::string character(1, c);
        if (trace)
        {
            OrvQuorel::DebugOutput(context, "Processing replchar >" + character + "<");
            OrvQuorel::DebugOutput(context, "prodid (before replacing >" + character + "<)  >" + working + "<");
        }
        working = OrvStringTools::ReplaceSubString(working, character, "_");
        if (trace)
            OrvQuorel::DebugOutput(context, "prodid (after  replacing >" + character + "<)  >" + working + "<");
    }
    if (working != mProductIdentifier)
    {
        OrvQuorel::Output("Changing product identifier from >" + mProductIdentifier + "<",
                          "                              to >" + working + "<", ORV_OUT_WARNING);
        SetProductIdentifier(working);
    }
    if (trace)
    {
        OrvQuorel::DebugOutput(context, "Exiting  for >" + GetAddressText() + "<");
        DumpInfo();
    }
    return mProductIdentifier;
}

void AsmNode::PostFix()
{
    const char* context = "AsmNode::PostFix";
    const bool trace = AsmNodeSwitch(context);
    if (trace)
    {
        OrvQuorel::DebugOutput(context, "Entering for >" + GetAddressText() + "<");
        DumpInfo();
    }
    if (mPostFixed != 0)
        return;
    mPostFixed = 1;
    if (!OrvOpt::QuorelQlnExport())
        return;
    if (OrvOpt::QuorelCPPostfixing() != OrvOptEnum::QuorelCPPostfixing::Yes)
        return;
    const std::string postfix = OrvOpt::QuorelCPPostfix();
    if (postfix.empty())
        return;

    if (mExternalName != kNullName && OrvFileTools::FileExists(GetExternalFullPath()) != 0)
    {
        OrvQuorel::Abort("Internal error in AsmNode::PostFix, >" + GetExternalFullPath() + "< exists", 1);
        return;
    }
    if (IsComponent() != 0)
    {
        OrvQuorel::Abort("Internal error in AsmNode::PostFix, >" + mExternalName + "|" + mProductIdentifier + "|" +
                             GetAddressText() + "< is a component node",
                         1);
        return;
    }
    // An NX product (P1.prt) is as much a product as a CATProduct file.
    if (!IsNoFileName(mExternalName) && AsmStructUtils::NodeIsA(this, "CATProduct", false) == 0 &&
        AsmStructUtils::NodeIsA(this, 21) == 0)
    {
        OrvQuorel::Abort("Internal error in AsmNode::PostFix, >" + mExternalName + "||" + GetAddressText() +
                             "< is a non-product node",
                         1);
        return;
    }
    const std::string oldId = mProductIdentifier;
    SetProductIdentifier(oldId + postfix);
    OrvQuorel::DebugOutput(context, "Changing product identifier from >" + oldId + "< to >" + mProductIdentifier + "<");
    mInitialProductIdentifier = oldId;
    if (mpRare != nullptr)
    {
        mpRare->mPendingExtNamePostfix.clear();
        mpRare->mPendingExtNameNewPostfix.clear();
    }
    const std::string oldName = mExternalName;
    const std::string newName = OrvFileTools::AddPostfix(oldName, postfix);
    if (!IsNoFileName(oldName))
    {
        SetExternalName(newName, 0);
        SetExternalNameNew(mExternalName, 0);
        OrvQuorel::DebugOutput(context,
                               "Changing product file name  from >" + oldName + "< to >" + newName + " (effectively)<");
    }
    else
    {
        OrvQuorel::DebugOutput(context, "NOT Changing product file name  from >" + oldName + "< to >" + newName + "<");
    }
    if (trace)
    {
        OrvQuorel::DebugOutput(context, "Exiting for >" + GetAddressText() + "<");
        DumpInfo();
    }
}

// ---------------------------------------------------------------------------
// NX binding

int AsmNode::GetExpectedNXPartType()
{
    if (AsmStructUtils::NodeIsA(this, 21) != 0)
        return 2;
    if (AsmStructUtils::NodeIsA(this, 22) != 0)
        return 1;
    if (AsmStructUtils::NodeIsA(this, 23) != 0)
        return 4;
    if (AsmStructUtils::NodeIsA(this, 24) != 0 || AsmStructUtils::NodeIsA(this, 25) != 0)
        return 8;
    return 0;
}

namespace
{

ORVNXPart* FindManagedPart(const std::string& path)
{
    return dynamic_cast<ORVNXPart*>(ORVNXObjectManager::GetInstance().GetC(path.c_str(), ORV_NXOBJECT_CLASSID_NXPART));
}

} // namespace

int AsmNode::CanBeOpened(const std::string& path, int checkExists)
{
    if (checkExists != 0)
    {
        std::string fullPath = path;
        if (path.find_first_of("/\\", 1) == std::string::npos && path.find_first_of("/\\") != 0)
            fullPath = OrvSystemTools::GetUniquePath(OrvRunInputs::WorkingDir() + "/" + path, 0);
        if (OrvFileTools::FileExists(fullPath) == 0)
        {
            OrvQuorel::DebugOutput("OrvNXPDMTools::CanBeOpened", ">" + path + "< does not exist");
            return 0;
        }
    }
    // Asked for every link placed: the extension is looked at in place.
    const std::size_t dot = path.rfind('.');
    const std::size_t delimiter = path.find_last_of("/\\");
    if (dot == std::string::npos || (delimiter != std::string::npos && dot < delimiter))
        return 0;
    const std::string_view extension = std::string_view(path).substr(dot + 1);
    return extension == "prt" || extension == "jt" || extension == "sim" ? 1 : 0;
}

// A failed lookup or open is not remembered: the next call tries again.
ORVNXPart* AsmNode::GetNXPart()
{
    if (mpNXPart != nullptr)
        return mpNXPart;
    const std::string path = GetExternalFullPath();
    mpNXPart = FindManagedPart(path);
    if (mpNXPart == nullptr && CanBeOpened(path, 1) != 0)
    {
        mpNXPart =
            ORVNXPart::Open(path.c_str(), nullptr, 0, 0,
                            static_cast<ORV_CLASSIFY_VALIDATE_MODE>(AsmStructServices::Get().getClassificationMode()),
                            nullptr, static_cast<ORV_NXPART_TYPE>(GetExpectedNXPartType()));
    }
    return mpNXPart;
}

void AsmNode::RefreshNXPart(int useNewPath)
{
    // Two calls, not one conditional: the kept path is looked up without a copy.
    if (useNewPath != 0)
        SetNXPart(FindManagedPart(GetExternalFullPathNew()));
    else
        SetNXPart(FindManagedPart(GetExternalFullPath()));
}

void AsmNode::SetNXPart(ORVNXPart* part)
{
    if (part == nullptr)
        OrvQuorel::PrintSevereWarning("Setting NULL NX part on AsmNode >" + mExternalName + "<", "");
    mpNXPart = part;
}

int AsmNode::GetNXPartType()
{
    if (mpNXPart != nullptr)
        return mpNXPart->GetBestType();
    if (AsmStructUtils::NodeIsA(this, 21) != 0)
        return 2;
    if (AsmStructUtils::NodeIsA(this, 22) != 0)
        return 1;
    if (AsmStructUtils::NodeIsA(this, 23) != 0)
        return 4;
    if (AsmStructUtils::NodeIsA(this, 24) != 0)
        return 8;
    if (AsmStructUtils::NodeIsA(this, 25) != 0)
        return 8;
    if (AsmStructUtils::NodeIsA(this, 29) != 0)
        return 0;
    OrvQuorel::PrintSevereWarning("Internal error in AsmNode::GetNXPartType() for node >" + mExternalName + "<", "");
    return 0;
}

std::string AsmNode::GetNXPartTypeAsString()
{
    char buffer[256] = {};
    ORVNXPartClassificator::GetPartTypeAsStringC(static_cast<ORV_NXPART_TYPE>(GetNXPartType()), buffer);
    return buffer;
}

void AsmNode::SetKinematics(OrvNXKinematics* kinematics)
{
    if (AsmStructUtils::NodeIsA(this, 28) != 0 || AsmStructUtils::NodeIsA(this, 27) != 0)
    {
        mpKinematics = kinematics;
        return;
    }
    OrvQuorel::PrintSevereWarning("Cannot assign the kinematic >" +
                                      (kinematics == nullptr ? std::string() : kinematics->GetKinDirName()) +
                                      "< to the node >" + mExternalName + "<",
                                  "because this is NOT an allowed NX kinematics root node");
}

// ---------------------------------------------------------------------------
// Dumps (log file only)

namespace
{

bool DumpGateOpen()
{
    using Verbosity = OrvOptEnum::QuorelVerbosity;
    const Verbosity verbosity = OrvOpt::QuorelVerbosity();
    return verbosity == Verbosity::Trace || verbosity == Verbosity::Info || AsmNodeSwitch("EnforceDumpAsm");
}

// Lines of kind A-: written unless "A-" + key is set.
bool LineAMinus(const std::string& key)
{
    return !AsmNodeSwitch("A-" + key);
}
// Lines of kind A+: in a long dump, or with "A+" + key.
bool LineAPlus(const std::string& key, bool longDump)
{
    return longDump || AsmNodeSwitch("A+" + key);
}
// Lines of kind long: only in a long dump, unless "A-" + key.
bool LineLong(const std::string& key, bool longDump)
{
    return longDump && !AsmNodeSwitch("A-" + key);
}

const char* const kDumpSeparator = "+--------------------------------+";

} // namespace

int AsmNode::GetDumpDepth()
{
    return g_DumpDepth;
}

void AsmNode::DumpIndent()
{
    OrvLog& log = *smpFileLog;
    log << OrvLogAlways << " ";
    for (int level = 0; level <= g_DumpDepth; ++level)
        log << "    ";
}

void AsmNode::DumpInfo()
{
    if (!DumpGateOpen())
        return;
    OrvLog& log = *smpFileLog;
    log << OrvLogAlways;
    const bool longDump =
        AsmNodeSwitch("LongAsmDump") || AsmNodeSwitch("LongAsmNodeDump") || AsmNodeSwitch("ORVQLNDEBUG");
    const int indentation = 4 * g_DumpDepth + 5;
    if (longDump)
    {
        log << " AsmNode::DumpInfo:   " << std::endl;
        log << OrvLogAlways << kDumpSeparator << std::endl;
    }
    auto line = [&log](const std::string& text)
    {
        DumpIndent();
        log << text << std::endl;
    };
    if (LineLong("NClid", longDump))
    {
        line("AsmNode clsid= " + std::to_string(mClassId) + " [" + GetClassIdAsString(mClassId) + "]");
    }
    const std::string& nodeType = AttrsOrEmpty().mPLMXMLNodeType;
    if (!nodeType.empty() && LineAMinus("Ncxpn"))
    {
        line("ORV_NODETYPE = [" + nodeType + "] (as per master PLMXML) ");
    }
    if (LineAMinus("NFths"))
    {
        line("#fthr/#chld  = " + std::to_string(mFatherLinks.size()) + "/" + std::to_string(mChildLinks.size()));
    }
    if (LineAMinus("Nencd"))
    {
        line("mainmeta enc = " + GetMetaDataEncodingAsString());
        line("filename enc = " + GetFilenameEncodingAsString());
    }
    if (mIsOrigRoot != 0 && LineAMinus("Nmark"))
        line("Node is marked as an original product root node");
    if (LineAPlus("NFnam", longDump))
        line("filename     = " + mFilename);
    if (LineAPlus("NLnam", longDump))
        line("localname    = " + mLocalname);
    if (LineAPlus("NId", longDump))
        line("id           = " + mId);
    if (LineAMinus("NPrid"))
    {
        std::string text = "prod ident   = " + mProductIdentifier;
        if (mInitialProductIdentifier != mProductIdentifier)
            text += " [" + mInitialProductIdentifier + "]";
        line(text);
    }
    const Rare& rare = RareOrEmpty();
    if (!rare.mProductIdentifierQuellin.empty() && rare.mProductIdentifierQuellin != mProductIdentifier &&
        LineAMinus("NPridS"))
    {
        line("prod identqln= " + rare.mProductIdentifierQuellin);
    }
    if (!rare.mOriginalSNR.empty() && rare.mOriginalSNR != mProductIdentifier && LineAMinus("NPridF"))
    {
        line("prod id old  = " + rare.mOriginalSNR);
    }
    if (LineAMinus("NPlbl"))
        line("prod lbl|rev = " + mProductLabel + "|" + mProductRevision);
    if (!rare.mProductDefinition.empty() && LineAMinus("NPdef"))
        line("prod def     = " + rare.mProductDefinition);
    if (!rare.mProductDescription.empty() && LineAMinus("NPdes"))
        line("prod desc    = " + rare.mProductDescription);
    if (!rare.mDocUUID.empty() && LineAMinus("NUuid"))
        line("doc UUID     = " + rare.mDocUUID);
    if (LineAPlus("NIKtv", longDump))
        line("is_ktv       = " + std::to_string(mIsKTV));
    if (mLU != 0 ? LineAMinus("NIslu") : LineAPlus("NIslu", longDump))
        line("is_lu        = " + GetLUAsString());
    if (LineAPlus("NSupp", longDump))
        line("is_suppr     = " + std::to_string(mIsSuppressed));
    if (mIsComponent != 0 && LineAMinus("NComp"))
        line("is_comp      = " + std::to_string(mIsComponent));
    if (mIsNewFile != 0 && LineAMinus("NIsnew"))
        line("is_new_file  = " + std::to_string(mIsNewFile));
    if (LineAMinus("NExto"))
    {
        std::string text = "ext_name     = " + mExternalName;
        if (!rare.mPendingExtNamePostfix.empty())
            text += " [" + rare.mPendingExtNamePostfix + "]";
        line(text);
    }
    if (!rare.mExternalNameIt.empty() && LineAMinus("NExtoi"))
        line("ext_name_it  = " + rare.mExternalNameIt);
    if (!rare.mExternalNameRefd.empty() && rare.mExternalNameRefd != mExternalName && LineAMinus("NExnrfd"))
    {
        line("ext_name_refd= " + rare.mExternalNameRefd);
    }
    if (LineAPlus("NExpo", longDump))
        line("ext_path     = " + mExternalPath);
    const bool uniquePaths = AsmNodeSwitch("DumpUniquePaths");
    if (uniquePaths && LineAMinus("NExpou"))
        line("ext_path_u   =" + mUniqueExternalFullPath);
    if (mExternalNameNew != mExternalName)
    {
        if (LineAMinus("NExtn"))
        {
            std::string text = "ext_name_new = " + mExternalNameNew;
            if (!rare.mPendingExtNameNewPostfix.empty())
                text += " [" + rare.mPendingExtNameNewPostfix + "]";
            line(text);
        }
        if (!rare.mExternalNameNewIt.empty() && LineAMinus("NExtni"))
            line("ext_name_newi= " + rare.mExternalNameNewIt);
    }
    if (mExternalPathNew != mExternalPath && LineAPlus("NExpn", longDump))
    {
        line("ext_path_new = " + mExternalPathNew);
    }
    if (uniquePaths && LineAMinus("NExpnu"))
        line("ext_path_new_u=" + mUniqueExternalFullPathNew);
    if (mpOrvKTVArchive != nullptr && LineAMinus("NKTV"))
    {
        DumpIndent();
        log << "mpOrvKTVArchive = " << static_cast<const void*>(mpOrvKTVArchive) << std::endl;
    }
    if (LineAPlus("NGena", longDump))
        DumpGenAttrs();
    if (LineAPlus("NQlne", longDump))
        DumpQlnEntities(indentation, longDump ? 1 : 0);
    if (LineAPlus("NDest", longDump))
        DumpDTDocs(0);
    if (LineAMinus("NNxSim"))
        DumpKinematics(indentation);
    if (LineAMinus("NMarkers"))
        DumpMarkers(indentation);
    if (LineAMinus("NMetaAttr"))
        DumpMetaAttributes(indentation);
    log << OrvLogAlways << kDumpSeparator << std::endl;
}

void AsmNode::DumpTree()
{
    std::set<const AsmNode*> path;
    DumpTree(path);
}

void AsmNode::DumpTree(std::set<const AsmNode*>& path)
{
    if (!DumpGateOpen())
        return;
    OrvLog& log = *smpFileLog;
    log << OrvLogAlways;
    const bool longLinks =
        AsmNodeSwitch("LongAsmDump") || AsmNodeSwitch("LongAsmLinkDump") || AsmNodeSwitch("ORVQLNDEBUG");
    log << kDumpSeparator << std::endl;
    DumpInfo();
    // Nodes on the current path: a cycle in the input stops the descent.
    path.insert(this);
    ++g_DumpDepth;
    const int indentation = 4 * g_DumpDepth + 5;
    for (AsmLink* link : mChildLinks)
    {
        if (link == nullptr)
            continue;
        const std::string mirror = link->IsMirror() != 0 ? " [MIRROR]" : "";
        if (link->GetInstPID() != -1 && LineAMinus("LPerID"))
        {
            DumpIndent();
            log << "persistent ID = " << link->GetInstPID() << std::endl;
        }
        if (LineAMinus("LInst"))
        {
            DumpIndent();
            log << "iname|relct  = " << link->GetInstanceName() << " | " << link->GetRelCount() << mirror << std::endl;
        }
        if (!link->GetExtInstanceName().empty() && link->GetExtInstanceName() != link->GetInstanceName() &&
            LineAMinus("LEInst"))
        {
            DumpIndent();
            log << "ext_iname    = " << link->GetExtInstanceName() << std::endl;
        }
        if (longLinks && LineAMinus("LPdes"))
        {
            DumpIndent();
            log << "prod desc    = " << link->GetProductDescription() << std::endl;
        }
        double rotation[3][3];
        double translation[3];
        double scale = 1.0;
        link->GetTransformation(rotation, translation, scale);
        DumpIndent();
        log << "transpose trafo with scale = " << scale << std::endl;
        for (int row = 0; row < 3; ++row)
        {
            DumpIndent();
            log.Fill(' ');
            for (int column = 0; column < 3; ++column)
            {
                log << OrvLogSetw(10) << OrvLogSetprecision(4) << rotation[row][column];
            }
            log << OrvLogSetw(10) << OrvLogSetprecision(4) << translation[row] << std::endl;
        }
        if (link->HasAxisRotation() != 0)
        {
            double angle = 0.0;
            double axis[3];
            link->GetAxisRotation(angle, axis);
            DumpIndent();
            log << "AsmLink's rotation axis              = ";
            for (double component : axis)
                log << OrvLogSetw(10) << OrvLogSetprecision(4) << component;
            log << std::endl;
            DumpIndent();
            log << "AsmLink's rotation angle             = " << OrvLogSetw(10) << OrvLogSetprecision(4) << angle
                << std::endl;
        }
        if (LineAMinus("LSSim"))
            link->DumpMarkers(indentation);
        AsmNode* child = link->GetChild();
        if (child == nullptr)
            continue;
        if (path.count(child) != 0)
        {
            DumpIndent();
            log << "cycle: >" << child->GetExternalName() << "< is its own ancestor, not descending" << std::endl;
            continue;
        }
        child->DumpTree(path);
    }
    --g_DumpDepth;
    path.erase(this);
}

void AsmNode::DumpGenAttrs()
{
    using Verbosity = OrvOptEnum::QuorelVerbosity;
    const Verbosity verbosity = OrvOpt::QuorelVerbosity();
    if (verbosity != Verbosity::Trace && verbosity != Verbosity::Info)
        return;
    OrvLog& log = *smpFileLog;
    for (const auto& [name, attribute] : AttrsOrEmpty().mGenAttributes)
    {
        DumpIndent();
        log << "GenAttr name = " << name << std::endl;
        DumpIndent();
        log << "        val  = " << (attribute == nullptr ? std::string() : attribute->GetStringValue()) << std::endl;
    }
}

void AsmNode::DumpQlnEntities(int indentation, int longDump)
{
    const int mode = OrvQLNRunModes::GetQlnMode();
    if (mode < 1 || mode > 5)
        return;
    const std::pair<asmnode_qln_slot, const char*> sections[] = {
        {ASMNODE_QLN_MASTER, "Master     entity"},      {ASMNODE_QLN_ITEMREV, "Itemrev    entity"},
        {ASMNODE_QLN_VERSION, "Version    entity"},     {ASMNODE_QLN_TO_PRIM_FOLDER, "PrimFldFthr entity"},
        {ASMNODE_QLN_PRIM_FOLDER, "PrimFolder entity"}, {ASMNODE_QLN_TO_SEC_FOLDER, "SecFldFthr entity"},
        {ASMNODE_QLN_SEC_FOLDER, "SecFolder  entity"},  {ASMNODE_QLN_FOLDER_TO_FILE, "FileFthr   entity"},
        {ASMNODE_QLN_FILE, "File       entity"},        {ASMNODE_QLN_V5_FILE, "V5 File    entity"}};
    for (const auto& [slot, label] : sections)
        DumpQlnEntity(indentation, longDump, mQlnEntities[slot], label);
}

void AsmNode::DumpQlnEntity(int indentation, int longDump, OrvQLNEntity* entity, const std::string& label)
{
    OrvLog& log = *smpFileLog;
    if (longDump != 0)
    {
        DumpIndent();
        log << "---------" << std::endl;
    }
    if (entity == nullptr)
    {
        DumpIndent();
        log << label << " = NULL" << std::endl;
        return;
    }
    if (longDump != 0)
    {
        DumpIndent();
        log << label << std::endl;
        entity->Dump(&indentation, "");
        return;
    }
    DumpIndent();
    log << label << " = " << entity->GetAddressAsStr() << "|"
        << OrvStringTools::FillUp(entity->GetPrefixedId(), 8, true, ' ') << "|" << entity->GetType() << std::endl;
}

void AsmNode::DumpDTDocs(int)
{
    if (RareOrEmpty().mDTDocs.empty())
        return;
    OrvLog& log = *smpFileLog;
    DumpIndent();
    log << "---------" << std::endl;
    DumpIndent();
    log << (HasActiveDTDoc() != 0 ? "At least one active DT" : "Only inactive DTs") << std::endl;
    for (const auto& [path, active] : mpRare->mDTDocs)
    {
        DumpIndent();
        log << (active != 0 ? "+" : "-") << " : " << path << std::endl;
    }
}

void AsmNode::DumpKinematics(int)
{
    if (mpKinematics == nullptr)
        return;
    OrvLog& log = *smpFileLog;
    const int count = mpKinematics->GetNumSimFiles();
    for (int index = 0; index < count; ++index)
    {
        DumpIndent();
        log << "simdoc       = " << mpKinematics->GetRelSimFileName(index) << std::endl;
    }
}

void AsmNode::DumpMarkers(int)
{
    OrvLog& log = *smpFileLog;
    for (const auto& [name, value] : AttrsOrEmpty().mMarkers)
    {
        DumpIndent();
        log << "marker       = " << name;
        if (!value.empty())
            log << " | " << value;
        log << std::endl;
    }
}

void AsmNode::DumpMetaAttributes(int indentation)
{
    for (const auto& [name, attribute] : AttrsOrEmpty().mMetaAttributes)
    {
        (void)name;
        if (attribute != nullptr)
            attribute->DumpOneLine(indentation);
    }
    for (const auto& [name, attribute] : AttrsOrEmpty().mPhysicalMetaAttributes)
    {
        (void)name;
        if (attribute != nullptr)
            attribute->DumpOneLine(indentation);
    }
}
