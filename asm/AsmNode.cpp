/*
 * Builds, copies and destroys the nodes of the product structure and keeps their links, flags and
 * markers. Nodes are joined by AsmLink objects: a node deletes its child links, while its father
 * links belong to the fathers, so removing a link concerns both ends. Adding or removing links
 * raises the link epoch, and setting the component flag or the classification raises the name
 * epoch, which tells caches over nodes that they are stale. Construction and CopyFrom draw serial
 * numbers from one process-wide counter. Markers and rarely used fields live in side records made
 * on demand.
 */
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
#include "asm/AsmNodeInternal.h"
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

using namespace AsmNodeInternal;

namespace
{

// The one counter behind all serial numbers; it starts at 0, so the first node made gets number 0.
AsmNode::Statics gAsmNodeStatics;

} // namespace

// ---------------------------------------------------------------------------
// Construction, copy, destruction

AsmNode::AsmNode(const std::string& name, const std::string& localName)
    : mSerialNo(gAsmNodeStatics.nextSerialNo++), mFilename(name), mLocalname(localName)
{
    // An empty local name falls back to the file name without its path, and the id starts out as
    // the local name, so this must come before the id is set.
    if (mLocalname.empty())
        mLocalname = OrvFileTools::StripPath(name);
    mId = mLocalname;
}

// The int only selects this overload and is not read. The path is split into name and folder, and
// the "new" pair starts equal to the current one.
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

// Here too the int is ignored. The folder goes into the current path only: the new name starts as
// the file name, but no new path is set.
AsmNode::AsmNode(const std::string& fileName, const std::string& folder, int)
    : mSerialNo(gAsmNodeStatics.nextSerialNo++), mFilename(fileName), mLocalname(fileName), mExternalName(fileName),
      mExternalPath(folder), mExternalNameNew(fileName)
{
    mId = mLocalname;
    RefreshUniqueFullPath();
    RefreshUniqueFullPathNew();
}

// The copy gets its own serial number and an uncomputed hash. The side records are duplicated, so
// a marker set on the copy does not show on the source, but the attribute objects inside the maps
// are shared pointers to the same objects. NX part, kinematics and archive are plain pointers
// shared with the source.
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
        // Only the lists are copied; the links are not told of the copy and still join the source
        // to its neighbours. The source must therefore keep these links alive for as long as the
        // copy uses them.
        mFatherLinks = source.mFatherLinks;
        mChildLinks = source.mChildLinks;
        mBorrowsChildLinks = true;
    }
}

AsmNode::~AsmNode()
{
    // A borrowing copy must skip this, or the source would later delete the same links a second
    // time. Father links are only dropped from the list, since the node at their other end deletes
    // them.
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

// Makes a copy whose C++ class fits the source's class id, which a plain copy constructor call
// could not do. The caller owns the result and has to expect null: an id without a case here, such
// as ASMNODE_JT, gives a warning and no node.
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

// Overwrites this node's data in place. Unlike the copy constructor it leaves the links, markers,
// meta attributes and archive pointer as they are, so the node keeps its place in the structure.
// The class id follows the source, though the C++ type of the object cannot change.
void AsmNode::CopyFrom(const AsmNode& source)
{
    // Without this, copying a node onto itself would still give it a new serial number.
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
    // Of this side record only the generic attributes are taken over. A source without a record
    // yields an empty map, which clears the ones here; when neither node has a record, none is
    // made.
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
        // The invalidations are moved out first because the assignment below replaces the whole
        // record, then moved back over those of the source. A node with two invalidations that
        // copies one with five still ends up with its own two.
        std::map<std::string, std::string> invalidations;
        if (mpRare != nullptr)
            invalidations.swap(mpRare->mInvalidations);
        // A source without a record resets the other fields to empty. MakeRare also guarantees
        // that mpRare is set for the next line.
        MakeRare() = source.mpRare != nullptr ? *source.mpRare : Rare();
        mpRare->mInvalidations.swap(invalidations);
    }
    // The node counts as a new one from here, and the cached hash is dropped because the
    // identifier, id and component flag it was built from have been replaced.
    mSerialNo = gAsmNodeStatics.nextSerialNo++;
    mHash = 0;
}

// Returned by reference so that a friend can reset the counter: assigning a fresh Statics makes
// the next node number 0 again.
AsmNode::Statics& AsmNode::State()
{
    return gAsmNodeStatics;
}

// ---------------------------------------------------------------------------
// Identity

std::string AsmNode::GetClassIdAsString(int classId)
{
    // Ids without a node class of their own have a name here too. The enum has gaps, so 1016, for
    // example, ends in the default.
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
    // Only NX and Creo kinds have a text; the other ids, the base ASMNODE included, give
    // "<undefined>".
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
    // Zero stands for "not computed yet", so a text that happens to hash to 0 is merely hashed
    // again on each call.
    if (mHash != 0)
        return mHash;
    // The parts are joined without a separator: identifier "A1", id "B2" and component flag 0 give
    // "A1B20".
    const std::string text = GetProductIdentifier() + GetId() + OrvSystemTools::Itoa(IsComponent());
    mHash = static_cast<uint32_t>(OrvSystemTools::GetHash(text));
    return mHash;
}

bool AsmNode::IsHashGreaterThan(AsmNode* other)
{
    // A strict comparison: two nodes with equal hashes are not greater than each other either way
    // round, and a null node gives false.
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
    // Capacity is tested rather than size, because a list emptied by removals keeps its room and
    // needs no new reservation.
    if (links.capacity() == 0)
        links.reserve(4);
    links.push_back(link);
}
} // namespace

// Enters the link at this end only; the father's child list is a separate call to AddChildLink.
void AsmNode::AddFatherLink(AsmLink* link)
{
    TouchLinks();
    AppendLink(mFatherLinks, link);
}

// The node becomes the owner: its destructor deletes the link, unless the node is a copy that
// borrows its links.
void AsmNode::AddChildLink(AsmLink* link)
{
    TouchLinks();
    AppendLink(mChildLinks, link);
}

void AsmNode::RemoveFather(int64_t index, int keep)
{
    if (AsmNodeSwitch("AsmNodeRemoveFather"))
    {
        OrvQuorel::DebugOutput("AsmNode::RemoveFather", "Removing link >" + std::to_string(index) + "< from node >" +
                                                            GetAddressText() + "<, numfathers = >" +
                                                            std::to_string(mFatherLinks.size()) + "<");
        OrvQuorel::DebugOutput("AsmNode::RemoveFather",
                               "Removing link >" + std::to_string(index) + "< from node >" + GetAddressText() + "<");
    }
    // The index is signed so that a negative one is caught here instead of turning into a huge
    // unsigned value. The return keeps a bad index away from the vector should Abort come back.
    if (index < 0 || index >= static_cast<int64_t>(mFatherLinks.size()))
    {
        OrvQuorel::Abort("Internal error in AsmNode::RemoveFather (Removing father link >" + std::to_string(index) +
                             "< from node >" + GetAddressText() + "<)",
                         1);
        return;
    }
    RemoveFatherLink(mFatherLinks[index], keep);
}

// Takes the first entry equal to the link out of this list; a second entry of the same link would
// stay. With keep 0 the link object is destroyed as well, so the father must no longer list it by
// then. A link that is not in the list is left alone, even with keep 0.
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
            // Leaving at once matters: the erase has made the iterator invalid.
            return;
        }
    }
}

// The index must be below GetNumChildren(). Later children move down by one, so a loop that
// removes several should run from the back.
void AsmNode::RemoveChild(uint64_t index, int keep)
{
    RemoveChildLink(mChildLinks[index], keep);
}

// Mirrors RemoveFatherLink for the child list. Keep 0 destroys the link, so the child must have
// dropped it from its father list before; a non-zero keep hands the link back to the caller, who
// then has to delete it or attach it again.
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
    // Depth first with an explicit stack, so a deep structure does not use up the call stack. A
    // father comes before its children.
    std::set<const AsmNode*> visited;
    std::vector<AsmNode*> pending{this};
    while (!pending.empty())
    {
        AsmNode* node = pending.back();
        pending.pop_back();
        // A shared child can be on the stack more than once. If the root has children A and B, and
        // A also has B, then B is pushed twice: the first pop handles it and the second ends here.
        if (!visited.insert(node).second)
            continue;
        // The action runs before the child links are read, so links it changes affect the rest of
        // the walk, and it must not delete the node.
        action(node);
        // Pushed in reverse so that the first child is popped first and siblings are visited in
        // list order.
        for (auto it = node->mChildLinks.rbegin(); it != node->mChildLinks.rend(); ++it)
        {
            AsmNode* child = (*it) == nullptr ? nullptr : (*it)->GetChild();
            if (child != nullptr && visited.count(child) == 0)
                pending.push_back(child);
        }
    }
}

// With subTree 0 only this node changes; otherwise the walk covers this node and all nodes below
// it.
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

// Any non-zero value also marks the master structure as having such nodes. Going back to 0 does
// not take that mark away.
void AsmNode::SetLU(int lu)
{
    mLU = lu;
    if (lu != 0)
        g_MasterAsmStruct.SetHasLUNodes(1);
}

// Empty text keeps the current value, and so does text that is no integer, which also gives a
// warning. The range is not checked: "7" is stored and GetLUAsString then shows "<unknown LU>".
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
    // Clearing the flag is allowed in every mode; only setting it needs an active reverse run or
    // QLN mode 3.
    if (value != 0 && !OrvHooks::IsReverseActive() && OrvQLNRunModes::GetQlnMode() != 3)
    {
        OrvQuorel::Abort("Internal error, components are not supported for NX repair", 1);
    }
    TouchNames();
    mIsComponent = value;
}

void AsmNode::SetOrigRoot(int value)
{
    // The mark sticks: once set, a call with 0 does not remove it.
    if (mIsOrigRoot != 0 && value == 0)
        return;
    // A node that passes this test is not marked itself. The mark goes to its single child
    // instead, and only if that child has no other father; with several children there is a
    // warning and nobody is marked.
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
    // New nodes start as CLASSIF_NOT_DEFINED, which counts as unclassified just like
    // CLASSIF_ERROR.
    return mClassification == CLASSIF_BY_TYPE || mClassification == CLASSIF_BY_SIZE ? 1 : 0;
}

void AsmNode::SetClassification(int value)
{
    // The node sizes are cleared only when the value really changes, whereas the name epoch goes
    // up on every call.
    if (value != mClassification)
        AsmStructUtils::ClearNodeSizes();
    TouchNames();
    mClassification = value;
}

int64_t AsmNode::GetFileSize(int current, int refresh)
{
    // The reference picks the cache field once, so the code below reads and writes the size of the
    // current or of the new file without further tests.
    int64_t& cached = current != 0 ? mFileSize : mFileSizeNew;
    // A cached 0 counts as unknown, so a missing or empty file is looked up again on each call,
    // and a file written later is noticed without a refresh.
    if (refresh == 0 && cached != 0)
        return cached;
    const std::string path = current != 0 ? GetExternalFullPath() : GetExternalFullPathNew();
    // A missing file has size 0 either way, so a plain path needs one look at the disk.
    const bool plain = !path.empty() && path.back() != '/' && path.back() != '\\';
    // Only an empty path or one ending in a slash, such as "parts/", is tested for existence
    // first.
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
    // An existing entry is left untouched by try_emplace, so its old value is still there to
    // compare and report below.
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
    // Emptied before the search, so the caller never sees a stale text when the result is 0. For
    // the same reason name and value must not be the same string. A marker may hold an empty text,
    // so only the return value tells whether it exists.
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
    // A node without the side record has no markers, and the lookup does not make a record for it.
    if (mpAttrs == nullptr)
        return;
    auto found = mpAttrs->mMarkers.find(name);
    if (found == mpAttrs->mMarkers.end())
        return;
    OrvQuorel::DebugOutput("", "Deleting marker >" + name + "< on >" + mExternalName + "<");
    mpAttrs->mMarkers.erase(found);
}

// Merges rather than replaces: markers that only this node has stay, and those of the same name
// take the other node's value, with SetMarker reporting each change. If the other node has none,
// no side record is made here.
void AsmNode::CopyMarkers(const AsmNode& other)
{
    if (&other == this)
        return;
    for (const auto& [name, value] : other.AttrsOrEmpty().mMarkers)
        SetMarker(name, value);
}
