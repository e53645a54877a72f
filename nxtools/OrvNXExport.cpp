/*
 * Brings NX assemblies into line with a structure of AsmNode and AsmLink objects. OutOpen loads
 * the tree and prepares the root; OutAddRefBegin then finds or adds the component for one link,
 * places it and marks it with HAS_MASTER_EQUIVALENCE. The parameterless RemoveInstanceLinks later
 * removes components that did not get that marker, so it must run after the last link, and
 * WriteAllFiles saves last. Markers on the NX wrappers carry decisions from one step to the next.
 * Alongside them, mPreProcessed records the parts already prepared, and mLastFather, mMatchIndex
 * and mChildLists are caches that must be dropped when the structure changes.
 */
#include "run/OrvRunState.h"
#include "nxtools/AsmStructNXPasses.h"
#include "nxtools/OrvNXExportChecks.h"
#include "nxtools/OrvNXExport.h"

#include <cctype>
#include <cstring>
#include <map>
#include <optional>
#include <set>
#include <unordered_map>
#include <vector>

#include "base/log/OrvMeasuredTask.h"
#include "base/log/OrvMeasuredTaskMgr.h"
#include "base/log/OrvQuorel.h"
#include "options/OrvOpt.h"
#include "base/strings/OrvOptionGeneration.h"
#include "base/strings/OrvStringTools.h"
#include "base/system/OrvClassTrace.h"
#include "base/system/OrvFileTools.h"
#include "base/system/OrvFolderTools.h"
#include "base/system/OrvRunMadeFiles.h"
#include "base/system/OrvSTLTools.h"
#include "base/system/OrvStatCache.h"
#include "base/system/OrvSystemTools.h"
#include "base/system/OrvTime.h"
#include "nxtools/OrvNXCSTTools.h"
#include "nxtools/OrvNXComponentMatchIndex.h"
#include "nxtools/OrvNXKinMgr.h"
#include "nxtools/OrvNXPDMTools.h"
#include "nxtools/OrvJtCloneMgr.h"
#include "nxtools/OrvNXRenameTools.h"
#include "nxtools/OrvNXScannerPDM.h"
#include "asm/AsmInstanceNames.h"
#include "asm/AsmLink.h"
#include "asm/AsmNode.h"
#include "asm/AsmStructUtils.h"
#include "nxtools/OrvNXSingleton.h"
#include "nxwrapper/ORVNXComparator.h"
#include "nxwrapper/ORVNXComponent.h"
#include "nxwrapper/ORVNXComponentAssembly.h"
#include "nxwrapper/ORVNXConstraint.h"
#include "nxwrapper/ORVNXLoadOptions.h"
#include "nxwrapper/ORVNXObjectList.h"
#include "nxwrapper/ORVNXObjectManager.h"
#include "nxwrapper/ORVNXPart.h"
#include "nxwrapper/ORVNXSession.h"
#include "nxwrapper/ORVNXSysUtilsFiles.h"
#include "asm/AsmStruct.h"
#include "asm/OrvMetaAttribute.h"
#include "run/OrvQuorelStats.h"
#include "run/OrvQuorelUtils.h"
#include "run/OrvSubAssManager.h"

namespace
{
// One instance for the whole process, also handed out by State(). Its handledTCLinks set is not
// cleared in this code, while replacedTags starts empty for each part whose TC-based links are
// replaced.
OrvNXExport::Statics gNXExportStatics;

// The caller passes its own line because __LINE__ would expand to the line of this helper;
// __FILE__ can stay here, as the callers are in the same source file.
std::string ExportInternalError(const std::string& function, int line, const std::string& reason)
{
    return OrvStringTools::InternalError(function, line, __FILE__, reason);
}

void DumpWorkingDir()
{
    OrvFolderTools::DumpDir(OrvRunState::GetWorkingDir(0), "*", 0, 1, 0, 0, 0);
}

// Whether two modification times read the same as local date and time:
// equal seconds always do, and different ones only where the clock was set
// back (the hour that repeats when summer time ends).
bool SameStampText(std::int64_t before, std::int64_t now)
{
    if (before == now)
        return true;
    // The smaller value is subtracted from the larger, so the distance is positive even when the
    // file now carries an older time than before.
    const std::int64_t apart = before < now ? now - before : before - now;
    // The distance test comes first and spares most calls the two text conversions. Stamps 3600
    // seconds apart, at 02:30 before and 02:30 after the clock goes back, are within 7200 and give
    // the same text, so they count as equal. Stamps 10000 seconds apart are refused without being
    // formatted.
    return apart <= 2 * 3600 && OrvTime(before).GetDateTimeString(true) == OrvTime(now).GetDateTimeString(true);
}

// Asked several times for every link: read again only after an option changed.
bool OnlyReplaceComponent()
{
    static unsigned generation = 0;
    static bool only = false;
    // The test is for a different generation, not a higher one, so a change of the counter in
    // either direction leads to a fresh read.
    if (generation != OrvOptionGeneration::Current())
    {
        only = OrvOpt::QuorelStructureProcessing() == OrvOptEnum::QuorelStructureProcessing::OnlyReplaceComponent;
        generation = OrvOptionGeneration::Current();
    }
    return only;
}

bool ExportSwitch(std::string_view name)
{
    return OrvSystemTools::TestSwitchIsSetTo(name) != 0;
}

// The task is held by a plain pointer, so leaving a scope does not end it: a return path that is
// to close the measurement has to call this itself. A null task is accepted.
void EndTask(OrvMeasuredTask* task, int finalize)
{
    if (task != nullptr)
        task->End(finalize);
}

bool IsWordChar(char c)
{
    // The cast is needed because isalnum is undefined for negative values, which a byte above 127
    // has where char is signed. Underscore, hyphen and dot are not alphanumeric and therefore
    // separate tokens.
    return std::isalnum(static_cast<unsigned char>(c)) != 0;
}

// True when the identifier stands in the name as a whole token: a short
// identifier must not pick every component whose name merely contains it.
bool HasToken(const std::string& name, const std::string& token)
{
    // The search goes on one character after a rejected hit, so a later whole token is still
    // found. For the token 123 in A123_123.prt the hit at 1 fails because of the A before it; the
    // hit at 5 stands between an underscore and a dot and succeeds. Callers have to keep an empty
    // token out, since it would be found at position 0.
    for (std::size_t at = name.find(token); at != std::string::npos; at = name.find(token, at + 1))
    {
        const bool startOk = at == 0 || !IsWordChar(name[at - 1]);
        const std::size_t end = at + token.size();
        if (startOk && (end == name.size() || !IsWordChar(name[end])))
            return true;
    }
    return false;
}

// Visits top and the occurrences below it, without recursion. Suppression, hiding and a
// transient owner belong to the instance all occurrences of it share: below an occurrence
// of a part whose instances were walked already (now or for an earlier part) nothing is
// new, so a deep structure costs each part's instances once, not once per path to them.
// childrenOf gives a component's direct children (null: none known). When below is
// given, it receives the occurrences under the top's own children (the top part's
// context sees every placement of its sub-assemblies again), and parents the
// components whose children the walk listed.
template <typename Visit, typename ChildrenOf>
void WalkComponents(ORVNXComponent* top, Visit& visit, ORVNXHandleTable<bool>& walked, ChildrenOf childrenOf,
                    std::vector<ORVNXComponent*>* below, std::vector<ORVNXComponent*>* parents)
{
    // Each entry carries its depth: 0 for the top, 1 for its own children, 2 and more for what
    // lies deeper. The depth decides which components go into the two output lists.
    std::vector<std::pair<ORVNXComponent*, int>> pending{{top, 0}};
    std::vector<ORVNXComponent*> own;
    while (!pending.empty())
    {
        // This has to be a copy, not a reference, because the next statement removes the entry
        // from the stack.
        const auto [component, depth] = pending.back();
        pending.pop_back();
        visit(component);
        // The top and its own children stay out of this list. ReleaseWalkedWrappers lets go of
        // wrappers named in it, while the direct children carry the markers that placing and
        // removing links depend on.
        if (below != nullptr && depth >= 2)
            below->push_back(component);
        ORVNXPart* part = component->GetPrototype();
        // A component without a loaded part counts as fresh, since there is no part to remember it
        // by. For the others try_emplace both asks and records, so the part is entered here even
        // when the component is the top.
        const bool fresh = part == nullptr || walked.try_emplace(part).second;
        // The component itself has been visited by now; only the descent is skipped. If a part
        // with 100 children is placed twice below the top, the first placement leads to 101 visits
        // and the second to one. The top is exempt, so a part met earlier as a sub-assembly is
        // still walked when its own turn comes.
        if (component != top && !fresh)
            continue;
        // The children are asked for after the visit, since a visit may change what lies below a
        // component and may drop the lists this pointer leads into. The pointer must not be kept
        // beyond this pass of the loop.
        const std::vector<ORVNXComponent*>* children = childrenOf(component, own);
        if (children == nullptr)
            continue;
        if (parents != nullptr && depth >= 1 && !children->empty())
            parents->push_back(component);
        // Reversed onto the stack, so the occurrences are visited in their file order.
        for (std::size_t i = children->size(); i-- > 0;)
            if ((*children)[i] != nullptr)
                pending.emplace_back((*children)[i], depth + 1);
    }
}

// Notes the wrappers the registry makes while it lives.
class NewWrappers
{
public:
    // The registry writes into mMade from here on; the list it wrote to before is remembered, so
    // objects of this class can be nested as long as they end in reverse order.
    NewWrappers() : mBefore(ORVNXObjectManager::GetInstance().NoteNewWrappers(&mMade)) {}
    // Puts the earlier list back even when Take was not called, so the registry is not left with a
    // pointer into a destroyed object. After Take this merely sets the same list again.
    ~NewWrappers() { ORVNXObjectManager::GetInstance().NoteNewWrappers(mBefore); }
    // A copy would hold a second mMade that the registry knows nothing of, and both destructors
    // would set the earlier list back.
    NewWrappers(const NewWrappers&) = delete;
    NewWrappers& operator=(const NewWrappers&) = delete;

    // The wrappers made so far; noting stops.
    std::vector<ORVNXObject*>& Take()
    {
        // Noting ends before the list is handed out, so it cannot grow while the caller goes
        // through it. The returned reference is valid as long as this object lives.
        ORVNXObjectManager::GetInstance().NoteNewWrappers(mBefore);
        return mMade;
    }

private:
    // Must stay declared before mBefore: members are built in this order, and the initializer of
    // mBefore already passes the address of this vector to the registry.
    std::vector<ORVNXObject*> mMade;
    std::vector<ORVNXObject*>* mBefore;
};

// The callers that want the parts without a marker filter pass marker 0 together with MUST_BE_SET.
ORVNXObjectList ExportManagedParts(ORV_NXOBJECT_MARKER marker, ORV_NXOBJECT_MARKER_FILTERING filtering)
{
    return ORVNXObjectManager::GetInstance().Get(ORV_NXOBJECT_CLASSID_NXPART, marker, filtering);
}

// The end of a line about a part NX gave no part for: why, where that is known.
std::string CannotBeOpened(const std::string& path)
{
    // With a known reason the message goes on after a colon with the file name and that reason.
    // Without one the result is empty, so callers can append it unconditionally and their text
    // simply ends earlier.
    const std::string why = OrvNXPDMTools::WhyNotOpened(path);
    return why.empty() ? std::string() : ": >" + OrvFileTools::GetFileName(path) + "< cannot be opened, " + why;
}
} // namespace

const char* OrvNXExport::CopyName(const char* name)
{
    // The buffer has ten bytes more than the name has characters: the terminator and nine spare
    // ones. For a name of three characters 13 bytes are allocated and 4 copied. The name must not
    // be null, and the caller owns the result, which needs delete[].
    const std::size_t length = std::strlen(name);
    char* copy = new char[length + 10];
    std::memcpy(copy, name, length + 1);
    return copy;
}

// Returns 1 once the root part is open, marked and prepared, and 0 otherwise. A tolerated load
// failure also gives 0, so a caller cannot tell it from a refused one by the result.
int OrvNXExport::OutOpen(AsmNode* root, const std::string&)
{
    static const std::string kMethod = "OrvNXExport::OutOpen";
    if (root == nullptr)
    {
        OrvQuorel::Abort("Internal error in " + kMethod);
        return 0;
    }
    const std::string path = root->GetExternalFullPath();
    // A missing file is only reported here. The open further down is tried regardless and decides
    // whether the run can go on.
    if (!OrvFileTools::FileExists(path))
        OrvQuorel::Print(">" + path + "< does not yet exist");
    const ORV_CLASSIFY_VALIDATE_MODE mode = OrvNXSingleton::GetInstance()->GetClassificationAndValidation();
    // Until the whole tree is loaded, the checks before each part and the
    // loading itself ask about every part file again and again; nothing is
    // saved before the tree is open.
    std::optional<OrvStatCache::Scope> loading(std::in_place);
    AsmStructNXPasses::PreProcessClosedSubTree(root);
    OrvMeasuredTask* task = OrvMeasuredTaskMgr::GetInstance()->GetOrCreateTask(kMethod, 1);
    // This condition covers only the loading of the subtree in advance; the kinematics and the
    // root part are loaded in either case.
    if (OrvSubAssManager::CurrentModeRequires(0) != 0)
    {
        // The switch works in the negative: when it is set, the flag becomes 0 and the JT files
        // are left out of both load passes.
        const int withJTs = ExportSwitch("dontLoadSubTreeWithJTs") ? 0 : 1;
        // Nodes to be created as transient assemblies first, then the whole tree.
        AsmStructNXPasses::LoadSubTree(root, mode, withJTs, "ORV_NXPART_CREATION_AS_TRANSIENT_ASM");
        AsmStructNXPasses::LoadSubTree(root, mode, withJTs, "");
    }
    OrvNXKinMgr::GetInstance().LoadKins(g_MasterAsmStruct);

    ORVNXPart* part = ORVNXPart::Open(path.c_str(), root->GetRevisionTag().c_str(), 0, 0, mode, "",
                                      static_cast<ORV_NXPART_TYPE>(root->GetExpectedNXPartType()));
    // Ended before anything below can change a file, so that later questions about files are
    // answered by the disk and not from the loading phase.
    loading.reset();
    if (part == nullptr)
    {
        const std::string text = "Failed to open >" + path + "<" + CannotBeOpened(path);
        // Where load failures are tolerated for this path, the run continues with a severe warning
        // and without a root part; otherwise it aborts with code 220. The returns also keep the
        // null part away from the code below.
        if (OrvNXPDMTools::CheckLoadFailureToleration(path) != 0)
        {
            OrvQuorel::PrintSevereWarning(text);
            EndTask(task, 0);
            return 0;
        }
        OrvQuorel::AbortWithCode(220, text);
        return 0;
    }
    if (ExportSwitch(kMethod))
    {
        OrvQuorel::Print(">" + path + "< in " + kMethod);
        part->Dump(0, dump_all_children);
    }
    EndTask(task, 1);
    if (ExportSwitch("DumpManagedNXObjects"))
    {
        OrvQuorel::Print(">" + path + "< in " + kMethod);
        OrvNXPDMTools::DumpMagicInfo(part);
    }
    // WriteAllFiles selects the root by this marker when the switch SaveAsmRootFirst asks for it
    // to be saved ahead of the rest.
    part->SetMarker(IS_ROOT_PART);
    if (OrvNXPDMTools::GetFileName(part) == "ARR00000000.prt")
        part->SetMarker(IS_ARTIFICIAL_ROOT_PART);
    OrvRunState::SetRootPart(part);
    // The node is refreshed before the preparation, which receives both the part and the node.
    root->RefreshNXPart(0);
    PreProcessOpen(part, root);
    return 1;
}

// Handles one link in a fixed order: rule out children NX cannot place, get the father's part,
// look for an existing component, add one if none fits, then place and mark it. GetBestMatch is
// asked first and GetBestReplaceMatch only when it found nothing. Several returns before the end
// leave the link without component tags.
void OrvNXExport::OutAddRefBegin(AsmLink* link)
{
    static const std::string kMethod = "OrvNXExport::OutAddRefBegin";
    if (link == nullptr)
    {
        OrvQuorel::Abort("Internal error in " + kMethod);
        return;
    }
    AsmNode* father = link->GetFather();
    // The three text helpers below run only when called, so a link that causes no message costs no
    // string building. They refer to locals and must not outlive this call.
    AsmNode* child = link->GetChild();
    // The names go into messages of rare paths and the trace only.
    const auto fatherName = [father] { return father->GetExternalName(); };
    const auto childName = [child] { return child->GetExternalName(); };
    const auto forText = [&] { return "for f/c = " + fatherName() + "/" + childName(); };
    const bool trace = ExportSwitch(kMethod);
    if (trace)
        OrvQuorel::DebugOutput(kMethod, "Entering " + forText());
    if (OrvSubAssManager::CurrentModeRequires(1) == 0)
        return;
    if (child->IsComponent() != 0)
    {
        OrvQuorel::Abort("NX 'components' are NYI, child = >" + childName() + "<");
        return;
    }
    // Read in place: placing a link renames no node.
    const std::string& fatherPath = father->GetExternalFullPath();
    const std::string& childPath = child->GetExternalFullPath();
    // Children of this kind are left out on purpose and without a warning, as are the Excel nodes
    // after it. DebugOutput returns nothing, which is why its call can stand in the return of a
    // void method.
    if (child->GetClassId() == ASMNODE_LEAF_NX_KIN_ARC)
        return OrvQuorel::DebugOutput(kMethod, "Do not add a child of type 'KIN'");
    if (AsmStructUtils::IsXLSNode(child) != 0)
        return OrvQuorel::DebugOutput(kMethod, "Do not add a child of type 'MS Excel'");
    // The user's structure loses the component (a CATProduct made for an XPDM
    // product, a CATPart representation): the run says so.
    if (OrvNXPDMTools::CanBeOpened(childPath, 0) == 0)
        return OrvQuorel::Output(">" + childName() + "< cannot be opened in NX (as per type), do not add as child",
                                 ">" + fatherName() + "< does not place it", ORV_OUT_WARNING);
    // An existing drawing is refused only below a father that is not artificial; an artificial
    // father may take drawings as children.
    if (father->IsArtificial() == 0 && child->GetClassId() == ASMNODE_LEAF_NXDRW &&
        OrvNXPDMTools::CanBeOpened(childPath, 1) != 0)
    {
        OrvQuorel::PrintSevereWarning("Do not add the (existing) child >" + childName() + "< of type 'DRW' to " +
                                      fatherName());
        return;
    }

    OrvMeasuredTask* task = OrvMeasuredTaskMgr::GetInstance()->GetOrCreateTask(kMethod, 1);
    const ORV_CLASSIFY_VALIDATE_MODE mode = OrvNXSingleton::GetInstance()->GetClassificationAndValidation();
    // A father's links come one after another: while no wrapper was made or
    // let go, its part is the one the last link opened and prepared. Opening
    // writes lines of its own under the dump switches.
    const bool sameFather =
        father == mLastFather.node && mLastFather.generation == ORVNXObjectManager::GetStructureGeneration() &&
        father->GetNXPart() == mLastFather.part && !ExportSwitch("DumpLoadedParts") && !ExportSwitch("DumpMotionData");
    // These two values mean something only if sameFather holds. Otherwise the block below replaces
    // both before they are used.
    ORVNXPart* part = mLastFather.part;
    ORVNXComponentAssembly* assembly = mLastFather.assembly;
    if (!sameFather)
    {
        // Reset before the open, so a failure on the way out leaves no entry from an earlier
        // father behind.
        mLastFather = LastFather();
        part = ORVNXPart::Open(fatherPath.c_str(), father->GetRevisionTag().c_str(), 0, 0, mode, "",
                               static_cast<ORV_NXPART_TYPE>(father->GetExpectedNXPartType()));
        if (part == nullptr)
        {
            const std::string text = "Failed to (re)open >" + fatherPath + "<" + CannotBeOpened(fatherPath);
            if (OrvNXPDMTools::CheckLoadFailureToleration(fatherPath) != 0)
            {
                OrvQuorel::PrintSevereWarning(text);
                EndTask(task, 0);
                return;
            }
            OrvQuorel::AbortWithCode(220, text);
            return;
        }
        // Preparing may itself remove components or exchange links, so it has to happen before the
        // first match is looked for. For a part prepared earlier PreProcessOpen returns at once.
        father->RefreshNXPart(0);
        PreProcessOpen(part, father);
    }
    if (trace)
    {
        OrvQuorel::Print(">" + fatherPath + "< in the beginning of " + kMethod);
        part->Dump(0, dump_only_direct_children);
    }
    if (!sameFather)
    {
        // The assembly may be null; then nothing can be added and only GetBestReplaceMatch can
        // supply a component. An existing one is noted for OutChildrenEnd, which has to drop its
        // index entries. The generation kept with the father is read after the preparation,
        // because that step can create and release wrappers and would otherwise make the entry
        // stale at once.
        assembly = part->GetComponentAssembly();
        if (assembly != nullptr)
            mIndexedFathers[father] = assembly;
        // Kept only where the refresh found the part: a node without one
        // would look it up, or open it, when asked for it.
        if (ORVNXObjectManager::GetInstance().GetC(fatherPath.c_str(), ORV_NXOBJECT_CLASSID_NXPART) == part)
            mLastFather = {father, part, assembly, ORVNXObjectManager::GetStructureGeneration()};
    }
    ORVNXTransform transform = link->GetAsTransform();
    // Two forms of the instance name are used for matching, one after the other; the third form,
    // requested further down, is the one used to insert. Both variables are views, so the text
    // behind them must outlive the matching and the label built later.
    const std::string_view oldName = link->GetAssembledInstanceName(0, 1);
    const std::string_view newName = link->GetAssembledInstanceName(0, 0);
    // The name to insert with is made only when a component is added, unless
    // making it writes a warning of its own here.
    std::optional<std::string> insertName;
    // The name is made on first use and kept. A first attempt to add and its retry therefore use
    // the same text, and a warning that goes with making it appears once.
    const auto nameToInsert = [link, &insertName]() -> const std::string&
    {
        if (!insertName)
            insertName.emplace(link->GetAssembledInstanceName(0, 2));
        return *insertName;
    };
    // Forces the name now, so that its warning is written even if an existing component matches
    // and no insertion follows.
    if (AsmInstanceNames::AssemblingWarns(child, link))
        nameToInsert();
    static const std::string kTransientMarker = "ORV_NXPART_CREATION_AS_TRANSIENT_ASM";
    const bool transient = child->HasMarker(kTransientMarker) != 0;

    // GetBestMatch sets this only when the new name led to the hit and does not clear it, so it
    // must start at 0.
    int byNewName = 0;
    ORVNXComponent* component = nullptr;
    if (assembly != nullptr)
        component =
            GetBestMatch(*assembly, oldName, newName, childPath, transient, transform, &byNewName, &mMatchIndex);
    if (component == nullptr)
        component = GetBestReplaceMatch(part, child);

    // Nothing is inserted if the options allow replacing components only. The link then stays
    // without a component unless one of the two searches found it.
    if (component == nullptr && assembly != nullptr && !OnlyReplaceComponent())
    {
        const std::string action = "add child component >" + OrvFileTools::GetFileName(childPath) + "< to >" +
                                   OrvFileTools::GetFileName(fatherPath) + "<";
        const bool isProduct = AsmStructUtils::NodeIsA(child, 21) != 0 || AsmStructUtils::NodeIsA(child, 23) != 0;
        const std::string refset =
            isProduct ? OrvOpt::QuorelInsertionRefsetNameProduct() : OrvOpt::QuorelInsertionRefsetNameLeaf();
        // The reference set name is a setting of the assembly and not an argument of AddComponent.
        // It has to be set again for each child, because products and leaves of the same father
        // can need different names.
        assembly->SetInsertionRefsetName(refset);
        const std::string productId = child->GetProductIdentifier();
        if (OrvFileTools::FileExists(childPath))
        {
            OrvQuorel::Print("Start    to " + action);
            bool mirror = false;
            // Mirrored transforms are accepted only with the RefSet method; otherwise the run
            // aborts with code 270. The mirror part has to be prepared before the component is
            // added, while the IS_MIRROR marker can only be set afterwards, when the component
            // exists.
            if (transform.IsMirror() != 0)
            {
                if (OrvOpt::QuorelJTMirrorMethod() != OrvOptEnum::QuorelJTMirrorMethod::RefSet)
                {
                    OrvQuorel::AbortWithCode(
                        270,
                        ExportInternalError(kMethod, __LINE__,
                                            "A mirror trafo should no longer be present in the AsmStruct, father = >" +
                                                fatherName() + "<, child = >" + childName() + "<"));
                    EndTask(task, 0);
                    return;
                }
                OrvNXPDMTools::PrepareMirrorPart(childPath, transform, refset);
                mirror = true;
            }
            component = assembly->AddComponent(childPath.c_str(), transform, productId.c_str(), nameToInsert().c_str());
            if (component == nullptr && !ExportSwitch("OmitAddComponentRetryWithAcceptAll"))
            {
                OrvQuorel::PrintSevereWarning("Cannot " + action + ", retry with 'UPDATE_ACCEPT_ALL'");
                // Loosened for this one retry and reset straight after it, so later loads follow
                // the usual rule again. Nothing may return between the two calls.
                ORVNXLoadOptions::SetUpdateFailOptionAcceptAll();
                component =
                    assembly->AddComponent(childPath.c_str(), transform, productId.c_str(), nameToInsert().c_str());
                ORVNXLoadOptions::ResetUpdateFailOption();
            }
            if (component == nullptr)
            {
                // If the failure is not tolerated, the run aborts here. If it is, the component
                // stays null and the placing, marking and tagging below are passed over for this
                // link.
                if (OrvNXPDMTools::CheckLoadFailureToleration(childPath) == 0)
                {
                    OrvQuorel::Abort("Cannot " + action + CannotBeOpened(childPath));
                    EndTask(task, 0);
                    return;
                }
                // Nothing was added: the father stays as it was and is not
                // counted as changed.
                OrvQuorel::PrintSevereWarning("Cannot " + action);
            }
            else
            {
                // The index is told about the new component at once, so its view of the children
                // keeps step with the assembly.
                mMatchIndex.Add(*assembly, component);
                if (mirror)
                    component->SetMarker(IS_MIRROR);
                OrvQuorel::Print("Finished to " + action);
                OrvQuorelStats::AddStats(fatherPath, QUOR_STATS_C_STRUCT_CHANGED_ADD);
            }
        }
        else
        {
            // Without a file on disk only a child marked as transient is inserted. Any other child
            // is just reported, and its link ends without a component.
            OrvQuorel::Print("File (for insertion) does not exist : >" + OrvFileTools::GetFileName(childPath) + "<");
            if (transient)
            {
                OrvQuorel::Print("Insert the transient part for >" + OrvFileTools::GetFileName(childPath) + "<");
                // There is no file to add by path, so the part is opened as a product first and
                // then handed to the AddComponent overload that takes a part.
                ORVNXPart* childPart = ORVNXPart::Open(childPath.c_str(), child->GetRevisionTag().c_str(), 0, 0, mode,
                                                       "", ORV_NXPART_TYPE_PRODUCT);
                if (childPart == nullptr)
                {
                    OrvQuorel::Abort("Cannot " + action + " (transient child) (I)");
                    EndTask(task, 0);
                    return;
                }
                component = assembly->AddComponent(*childPart, transform, productId, nameToInsert());
                if (component == nullptr)
                {
                    OrvQuorel::Abort("Cannot " + action + " (transient child) (II)");
                    EndTask(task, 0);
                    return;
                }
                mMatchIndex.Add(*assembly, component);
                OrvQuorel::Print("Finished to " + action + " (transient child)");
                OrvQuorelStats::AddStats(fatherPath, QUOR_STATS_C_STRUCT_CHANGED_ADD);
            }
        }
    }

    if (component != nullptr && !OnlyReplaceComponent())
    {
        // Names the component by the instance name that led to the match. A component added above
        // leaves byNewName at 0 and is shown with the old name.
        const auto label = [&]
        {
            return ">" + std::string(byNewName != 0 ? newName : oldName) + "< within >" +
                   OrvFileTools::GetFileName(fatherPath) + "<";
        };
        // Handed on by one reference, which the function keeps in place: no
        // allocation for every link.
        TransformComponent(
            part, component, transform, [&label] { return label(); }, 1);
    }
    if (component != nullptr)
    {
        // This marker ties the component to its link. GetBestMatch passes over marked components,
        // and the later removal of obsolete links spares them. With two bolt.prt components in NX
        // and three links to bolt.prt, the first two links take one component each and the third
        // has to add its own.
        component->SetMarker(HAS_MASTER_EQUIVALENCE);
        if (component->IsBroken(1) != LOAD_OK)
            component->SetMarker(IS_BROKEN);
        // The link keeps tags instead of pointers to wrappers: one for the occurrence and, if NX
        // gives it, one for the instance behind it.
        link->SetLocalOccComponentTag(component->GetTag());
        if (ORVNXComponent* instance = component->GetOccurrenceAsInstance())
            link->SetLocalInstComponentTag(instance->GetTag());
    }
    // Ended before the child is prepared, so that time is counted by the task of PreProcessOpen
    // and not by this one as well.
    EndTask(task, 0);
    // A component whose part is not loaded has no prototype, so there is nothing to prepare. For a
    // loaded one the child is prepared here, before its own links are handled.
    if (component != nullptr && component->GetPrototype() != nullptr)
    {
        child->RefreshNXPart(0);
        PreProcessOpen(child->GetNXPart(), child);
    }
    if (trace)
    {
        OrvQuorel::Print(">" + fatherPath + "< in the end of " + kMethod);
        part->Dump(0, dump_only_direct_children);
        OrvNXExportChecks::CheckLinkStatus("When exiting " + forText());
        OrvQuorel::DebugOutput(kMethod, "Exiting  " + forText());
    }
}

// To be called after the last link of a father. It may be called for a node that was never
// indexed, such as one without an assembly, and then does no more than clear a matching
// mLastFather.
void OrvNXExport::OutChildrenEnd(AsmNode* node)
{
    if (node == mLastFather.node)
        mLastFather = LastFather();
    const auto indexed = mIndexedFathers.find(node);
    if (indexed == mIndexedFathers.end())
        return;
    // The entry supplies the assembly to forget, so the index is cleaned before the entry is
    // erased.
    mMatchIndex.Forget(*indexed->second);
    mIndexedFathers.erase(indexed);
}

// Tries four comparisons from strict to loose and returns the first hit: old instance name with
// file name, new instance name with file name, file name with placement, file name alone. A
// component renamed and moved in NX is thus still found by its file if nothing closer exists.
// Components already taken by another link are excluded from all four. Null means that none fits.
ORVNXComponent* OrvNXExport::GetBestMatch(ORVNXComponentAssembly& assembly, std::string_view oldInstanceName,
                                          std::string_view newInstanceName, const std::string& childPath,
                                          bool transient, ORVNXTransform& transform, int* matchedByNewName,
                                          OrvNXComponentMatchIndex* index)
{
    static const std::string kMethod = "OrvNXExport::GetBestMatch";
    const bool trace = ExportSwitch(kMethod);
    const std::string fileName = OrvFileTools::GetFileName(childPath);
    // A child without a file can only stand for a component whose part
    // could not be loaded, and one with a file only for a loaded one.
    const bool fileExists = index != nullptr ? index->FileExists(childPath) : OrvFileTools::FileExists(childPath) != 0;
    // A transient child counts like one with a file, although none exists on disk yet: it must
    // match a loaded component. Only a child with neither is compared with broken components.
    const ORV_NXOBJECT_MARKER_FILTERING brokenFilter = fileExists || transient
                                                           ? ORV_NXOBJECT_MARKER_FILTERING_MUST_NOT_BE_SET
                                                           : ORV_NXOBJECT_MARKER_FILTERING_MUST_BE_SET;
    const auto pad = [](const std::string& text) { return OrvStringTools::FillUp(">" + text + "<", 20, false, ' '); };
    struct Comparator
    {
        const char* omitSwitch;
        const std::string_view* instanceName; // null: not compared
        bool transform;
        const char* traceText;
    };
    // The table points at the two name parameters and so is valid for this call only. The order of
    // its rows is the order of preference, and the row with index 1 has a special meaning for
    // matchedByNewName.
    const Comparator kComparators[] = {
        {"OmitComparator0", &oldInstanceName, false, "oldinstname+filename matching"},
        {"OmitComparator1", &newInstanceName, false, "newinstname+filename matching"},
        {"OmitComparator2", nullptr, true, "filename matching"},
        {"OmitComparator3", nullptr, false, "filename matching"},
    };
    for (int i = 0; i < 4; ++i)
    {
        const Comparator& c = kComparators[i];
        if (ExportSwitch(c.omitSwitch))
            continue;
        // Made anew in each pass, so that an instance name or transform set for one comparison
        // does not narrow the next.
        ORVNXComparator comparator;
        if (c.instanceName != nullptr)
            comparator.SetLeftInstName(*c.instanceName);
        comparator.SetLeftPartName(fileName);
        if (c.transform)
            comparator.SetLeftTrafo(&transform);
        comparator.SetLeftMarker(HAS_MASTER_EQUIVALENCE, ORV_NXOBJECT_MARKER_FILTERING_MUST_NOT_BE_SET);
        comparator.SetLeftMarker(IS_BROKEN, brokenFilter);
        // Built for the trace only: this runs for every link.
        if (trace)
            OrvQuorel::DebugOutput(
                kMethod, std::string("Call GetMatchingChildComponent with ") + c.traceText + ", " +
                             (c.instanceName != nullptr ? "instName = " + pad(std::string(*c.instanceName)) + ", "
                                                        : std::string()) +
                             "fileName = " + pad(fileName) + (c.transform ? ", DO trafo match" : ", NO trafo match"));
        // With an index the search stays in its own tables and the file name and instance name are
        // given as keys; without one the assembly is asked directly. Both get the same comparator.
        ORVNXComponent* found = index != nullptr ? index->FindFirst(assembly, comparator, fileName, c.instanceName)
                                                 : assembly.GetMatchingChildComponent(comparator, 0);
        if (found != nullptr)
        {
            // Only the second comparison reports itself this way. The target is not written in the
            // other cases, so the caller has to set it to 0 first.
            if (i == 1 && matchedByNewName != nullptr)
                *matchedByNewName = 1;
            if (trace)
                OrvQuorel::DebugOutput(kMethod, "Match of Comparator" + std::to_string(i) + " !");
            return found;
        }
    }
    return nullptr;
}

// Returns 1 if the placement was changed, 0 if it already fitted or nothing is to be moved, and -1
// if NX refused. After a refusal the constraints on the component are suppressed and the method
// calls itself once with allowSuppression 0, which rules out a third attempt. That argument also
// keeps the final warning and the dump to the outer call.
int OrvNXExport::TransformComponent(ORVNXPart* part, ORVNXComponent* component, ORVNXTransform& target,
                                    const std::function<std::string()>& makeLabel, int allowSuppression)
{
    if (ExportSwitch("OmitSetTrafo") || OnlyReplaceComponent())
        return 0;
    // Copied before SetTransform overwrites it; the old values are needed for the dump at the end.
    const ORVNXTransform before = component->GetTransform();
    const int changed = component->SetTransform(target);
    int result = changed;
    // Most placements stay as they are: their label is never written.
    const std::string label = changed != 0 ? makeLabel() : std::string();
    if (changed == 1)
        OrvQuorel::Print("Successfully changed child trafo on " + label);
    else if (changed == -1)
    {
        OrvQuorel::Output("Cannot change child trafo on " + label, "", ORV_OUT_WARNING);
        if (part != nullptr)
            part->DumpConstraints(0);
        // The list also covers constraints of the father parts, since one set further up can hold
        // the component in place too. It has to be given back with Tidy once it has been read.
        ORVNXObjectList* constraints = OrvNXCSTTools::GetAllFatherConstraints(part, component->GetTag());
        const int count = static_cast<int>(constraints->Size());
        OrvQuorel::Output("Detected >" + std::to_string(count) + "< assembly constraint(s) referencing " + label +
                              " (including all father parts)",
                          "", ORV_OUT_WARNING);
        if (allowSuppression == 1 && count > 0)
        {
            // Only what this retry suppresses may be given back afterwards.
            std::vector<ORVNXConstraint*> active;
            for (std::uint64_t i = 0; i < constraints->Size(); ++i)
            {
                auto* constraint = static_cast<ORVNXConstraint*>(constraints->Get(i));
                // Constraints that were off before this call are not collected, so they stay off
                // whatever the outcome.
                if (constraint->GetSuppression() == ORV_CST_SUPPRESSION_OFF)
                    active.push_back(constraint);
            }
            // If nothing could be suppressed, a retry would meet the same refusal and is left out.
            // After a successful retry the constraints remain suppressed. If the placement still
            // fails, those collected in active and now suppressed are switched on again.
            const int suppressed = OrvNXCSTTools::SuppressAllFatherConstraints(part, component->GetTag());
            if (suppressed > 0)
            {
                OrvQuorel::Print("After suppression of " + std::to_string(suppressed) +
                                 " constraint(s), retry to change child trafo on " + label);
                // The retry refers to the local label, which is fine because the call returns
                // before label goes out of scope. Its result replaces the -1 of the first attempt,
                // so everything after this judges the final outcome.
                result = TransformComponent(
                    part, component, target, [&label] { return label; }, 0);
            }
            // Without the new place the model keeps its constraints.
            if (result != 1)
                for (ORVNXConstraint* constraint : active)
                    if (constraint->GetSuppression() == ORV_CST_SUPPRESSION_ON)
                        constraint->SetSuppression(false);
        }
        // Freed only here, after the counting, the collecting and the retry. The vector holds
        // constraint pointers of its own and is not used any more.
        ORVNXObjectList::Tidy(constraints);
    }
    // Restricted to the outer call, so a retry does not write the same pair twice. It depends on
    // the first attempt, so the target is also written when NX refused it.
    if (changed != 0 && ExportSwitch("DumpTrafoChanges") && allowSuppression != 0)
    {
        OrvQuorel::Print("Old trafo on " + label);
        before.Dump(0, 0, 1);
        OrvQuorel::Print("New trafo on " + label);
        target.Dump(0, 0, 1);
    }
    if (result == 1)
        OrvQuorelStats::AddStats(OrvNXPDMTools::GetFullPath(part), QUOR_STATS_C_TRAFO_CHANGED);
    if (result == -1 && allowSuppression != 0)
        OrvQuorel::PrintSevereWarning("Completely failed to set trafo on " + label);
    return result;
}

// Being held means that PreProcessOpen has seen the part. WriteAllFiles uses this to leave loaded
// products alone that the structure does not contain.
bool OrvNXExport::HoldsPart(ORVNXPart* part) const
{
    // Every part of the structure is prepared once when the walk reaches it.
    return mPreProcessed.count(part) != 0;
}

// Prepares a part once, however many links lead to it: sets the initial markers, runs the checks
// and, where configured, removes wrapper links, suppressions and hiding. A null part is entered as
// well but passes through without work. The child lists and the record of walked components are
// filled and emptied within this one call.
void OrvNXExport::PreProcessOpen(ORVNXPart* part, AsmNode* node)
{
    static const std::string kMethod = "OrvNXExport::PreProcessOpen";
    if (!mPreProcessed.insert(part).second)
        return;
    const bool trace = IsTraced(kMethod);
    if (trace)
    {
        OrvQuorel::Print("Entering " + kMethod);
        ORVNXPart::DumpRootPart();
    }
    OrvMeasuredTask* task = OrvMeasuredTaskMgr::GetInstance()->GetOrCreateTask(kMethod, 1);
    if (part != nullptr)
    {
        // Comes before the markers are set, so that they describe the components as they are after
        // the exchange.
        if (ExportSwitch("PAVIX-7334") && node != nullptr)
            ReplaceTCBasedLinks(part, node);
        // The steps below walk the same components: NX is asked once for
        // each one's children.
        ForgetChildLists();
        // Switched on only after ForgetChildLists, which turns the flag off. From here to the end
        // of the block the steps share the child lists they ask for.
        mChildLists.active = true;
        // Has to start before the first walk: only wrappers noted here can be released afterwards,
        // and those that existed earlier are left alone.
        NewWrappers made;
        mWalkedBelow = {};
        mWalkedBelow.active = true;
        // The steps below rely on these markers: the removal of wrapper links selects by
        // IS_JTWRAPPER_WRP, and the later removal of obsolete links recognises an assembly of the
        // structure by the marker on its root.
        SetInitialChildMarkers(part);
        OrvNXExportChecks::CheckForDisallowedNXPrt(part);
        static const std::string kCheckLabel = "After initial file/open";
        OrvNXExportChecks::CheckLinkStatusOfPart(part, kCheckLabel);
        if (!OnlyReplaceComponent() && (OrvRunState::GetCustMode() == 1 || ExportSwitch("PAVIX-6495")))
        {
            // Links are removed before the two walks, so that these do not spend time on
            // components about to vanish.
            RemoveBrokenWrapperLinks(part);
            RemoveTZrSuppressions(part);
            RemoveHideStatus(part);
        }
        // The order of the clean-up matters. The child lists hold plain pointers to the wrappers,
        // so they are dropped before any wrapper is released. The record of walked components is
        // still read by the release and is emptied last.
        mWalkedBelow.active = false;
        ForgetChildLists();
        ReleaseWalkedWrappers(made.Take());
        mWalkedBelow = {};
    }
    EndTask(task, 0);
    if (trace)
    {
        OrvQuorel::Print("Exiting  " + kMethod);
        ORVNXPart::DumpRootPart();
    }
}

// Gives the children from the shared lists while these are active, and otherwise from the vector
// of the caller. The result is to be used before the next call, which may drop the lists or refill
// that vector. Null means that NX gave no answer; a component without children gives an empty
// list.
const std::vector<ORVNXComponent*>* OrvNXExport::DirectChildren(ORVNXComponent* component,
                                                                std::vector<ORVNXComponent*>& own)
{
    if (mChildLists.active && mChildLists.generation != ORVNXObjectManager::GetStructureGeneration())
    {
        // Components were added, removed or changed: every list is asked again.
        DropChildLists();
        mChildLists.generation = ORVNXObjectManager::GetStructureGeneration();
    }
    if (mChildLists.active)
    {
        const auto known = mChildLists.of.find(component);
        if (known != mChildLists.of.end())
            return &known->second;
    }
    ORVNXComponentList* list = component->GetDirectChildren();
    // A failed question is not kept: the next step asks (and reports) again.
    if (list == nullptr)
        return nullptr;
    // Copied because the NX list is freed in the next statement. A count of 0 gives an empty
    // vector, which is stored like any other and keeps a leaf from being asked again.
    std::vector<ORVNXComponent*> children(list->mOccurrences, list->mOccurrences + list->mCount);
    ORVNXComponent::TidyChildrenList(list);
    // Outside a preparation nothing is stored, as no one would drop the list again. The caller's
    // vector then provides the storage and has to live as long as the result is used.
    if (!mChildLists.active)
    {
        own = std::move(children);
        return &own;
    }
    return &(mChildLists.of[component] = std::move(children));
}

void OrvNXExport::DropChildLists()
{
    // Released, not cleared: a cleared table keeps the buckets of its
    // largest part and would sweep them for every small one after it. (An
    // assignment of "{}" would clear: it takes the initializer-list form.)
    if (!mChildLists.of.empty())
        decltype(mChildLists.of)().swap(mChildLists.of);
}

// Called before and after a preparation, so that no list passes from one part to the next. It also
// takes over the current generation, which keeps the first question afterwards from dropping lists
// for a change that lies in the past.
void OrvNXExport::ForgetChildLists()
{
    mChildLists.active = false;
    DropChildLists();
    mChildLists.generation = ORVNXObjectManager::GetStructureGeneration();
}

// Releases the wrappers that are in both lists: made during this preparation and met by the walks
// below the top's own children. A wrapper found in just one of them stays.
void OrvNXExport::ReleaseWalkedWrappers(const std::vector<ORVNXObject*>& made)
{
    const WalkedBelow& below = mWalkedBelow;
    // Only the clean-up walks ask for these occurrences, and they are done:
    // the wrappers the walks made for them go (those given a marker or the
    // like stay), the lists that name them are dropped first. The walks
    // list the same occurrences: each is taken once (the flag). The table
    // holds the occurrences, not all that was made: in a top part's context
    // the instances are as many again, and a table twice the size took
    // fresh memory of its own.
    ORVNXHandleTable<bool> walked{7};
    // The value starts as false, meaning not yet taken. Entering the same occurrence again, from
    // the second walk for instance, changes nothing.
    for (ORVNXComponent* occurrence : below.occurrences)
        walked.try_emplace(occurrence);
    std::vector<ORVNXObject*> release;
    for (ORVNXObject* object : made)
    {
        const auto entry = walked.find(object);
        // An object listed twice in made passes this test only once, because the flag is set with
        // the first hit. Without it the same wrapper would be released twice.
        if (entry != walked.end() && !entry->second)
        {
            entry->second = true;
            release.push_back(object);
        }
    }
    if (release.empty())
        return;
    // The parents have to forget their walk first, since it names wrappers that the next call
    // releases. If there is nothing to release, they keep it.
    for (ORVNXComponent* parent : below.parents)
        parent->ForgetChildWalk();
    ORVNXObjectManager::GetInstance().Release(release);
}

// Records how the part looked when it was opened: on the root and its direct children only, not
// deeper. The matching and the removal of links later read these markers instead of asking NX
// again.
void OrvNXExport::SetInitialChildMarkers(ORVNXPart* part)
{
    ORVNXComponent* root = part != nullptr ? part->GetRootComponent() : nullptr;
    if (root == nullptr)
        return;
    root->SetMarker(IS_IN_ORIGINAL);
    std::vector<ORVNXComponent*> own;
    const std::vector<ORVNXComponent*>* children = DirectChildren(root, own);
    // Null is a failed question and gets a warning; a part without children gives an empty list
    // and passes silently.
    if (children == nullptr)
    {
        OrvQuorel::PrintSevereWarning("Cannot get child list from >" + part->CharacteristicName() + "<", "", 1);
        return;
    }
    for (ORVNXComponent* child : *children)
    {
        if (child == nullptr)
            continue;
        child->SetMarker(IS_IN_ORIGINAL);
        if (child->IsNXSuppressed() != 0)
            child->SetMarker(IS_NX_SUPPRESSED);
        // GetBestMatch uses this marker to separate loaded components from those whose part is
        // absent, so it has to be set before the first link is matched.
        if (child->IsBroken(1) != LOAD_OK)
            child->SetMarker(IS_BROKEN);
        // Two of the possible answers leave a marker; with the others the component gets neither
        // and is not seen by the wrapper removal.
        const ORV_JT_WRAPPER_TYPE jt = child->IsJTWrapper();
        if (jt == ORV_JT_WRAPPER_TYPE_WRAPPER)
            child->SetMarker(IS_JTWRAPPER_WRP);
        else if (static_cast<int>(jt) == 3)
            child->SetMarker(IS_JTWRAPPER_UNWRP);
    }
}

// Selects by the marker IS_JTWRAPPER_WRP alone; whether a component is marked as broken plays no
// part in the choice.
void OrvNXExport::RemoveBrokenWrapperLinks(ORVNXPart* part)
{
    if (OrvSubAssManager::CurrentModeRequires(1) == 0)
        return;
    // The Keep switch wins over both the option and the Do switch: if it is set, nothing is
    // removed.
    if (!(OrvOpt::QuorelQlnExport() || ExportSwitch("DoRemoveBrokenWrapperLinks")) ||
        ExportSwitch("KeepBrokenWrapperLinks"))
        return;
    ORVNXComparator comparator;
    comparator.SetLeftMarker(IS_JTWRAPPER_WRP, ORV_NXOBJECT_MARKER_FILTERING_MUST_BE_SET);
    RemoveInstanceLinks(part, comparator, 3);
}

// Works on products only and goes through the whole structure below the root. Transient components
// are reported and left alone; any of the suppression states 1 to 3 is reset and reported.
void OrvNXExport::RemoveTZrSuppressions(ORVNXPart* part)
{
    if (!OrvOpt::QuorelRemoveTZRSuppressions() || part == nullptr || part->IsProduct() == 0)
        return;
    ORVNXComponent* root = part->GetRootComponent();
    if (root == nullptr)
        return;
    // Most components are not suppressed: their names are built only for
    // the lines written about the others.
    auto clear = [this](ORVNXComponent* component)
    {
        const auto label = [component]
        { return OrvStringTools::FillUp(">" + component->VeryShortCharacteristicName() + "<", 34, false, ' '); };
        // Asked for every component walked: only the answer's own text is written.
        char owner[1024];
        // Ends the buffer at once, so the message shows an empty owner if GetTransience writes no
        // text.
        owner[0] = '\0';
        if (component->GetTransience(owner) != 0)
        {
            OrvQuorel::Print("Owner >" + std::string(owner) + "< of component " + label() +
                             " is transient, the comp cannot be suppressed");
            return;
        }
        // The states 1, 2 and 3 differ only in the message written; each of them leads to the same
        // reset below. Any other answer leaves the component untouched.
        const int suppressed = component->IsSuppressed();
        if (suppressed < 1 || suppressed > 3)
            return;
        const std::string name = component->CharacteristicName();
        switch (suppressed)
        {
        case 1:
            OrvQuorel::PrintSevereWarning(
                "Component " + label() + " is natively suppressed, this is not allowed and will be reset", name, 1);
            break;
        case 2: OrvQuorel::Output("Component " + label() + " is suppressed by TZR, cleaning up...", name, 2); break;
        default:
            OrvQuorel::Output("Component " + label() + " is not suppressed, but TZr-suppressed, cleaning up...", name,
                              2);
            break;
        }
        component->SetSuppression(ORV_NXCOMP_NOT_SUPPRESSED);
        // What NX lists below a component it no longer suppresses is asked again.
        if (mChildLists.active)
        {
            // The walk asks for the children only after this visit, so it gets the list as it is
            // without the suppression. Taking over the generation here keeps DirectChildren from
            // dropping the lists a second time for the same change.
            DropChildLists();
            mChildLists.generation = ORVNXObjectManager::GetStructureGeneration();
        }
    };
    // The table of walked parts outlives this call and is used by this walk alone. The hide walk
    // has its own, because it also covers drawings and a shared table would make one walk skip
    // what only the other had visited. Components below the top are recorded only during a
    // preparation.
    WalkComponents(
        root, clear, mSuppressionWalked,
        [this](ORVNXComponent* component, auto& own) { return DirectChildren(component, own); },
        mWalkedBelow.active ? &mWalkedBelow.occurrences : nullptr,
        mWalkedBelow.active ? &mWalkedBelow.parents : nullptr);
}

// Takes products and drawings, unlike the suppression walk, which takes products only.
void OrvNXExport::RemoveHideStatus(ORVNXPart* part)
{
    if (!OrvOpt::QuorelRemoveHideStatus() || part == nullptr || (part->IsProduct() == 0 && part->IsDrawing() == 0))
        return;
    ORVNXComponent* root = part->GetRootComponent();
    if (root == nullptr)
        return;
    // Set without asking for the present state, so a component that is already visible gets the
    // call too.
    auto show = [](ORVNXComponent* component) { component->SetNXHidden(0); };
    WalkComponents(
        root, show, mHideWalked,
        [this](ORVNXComponent* component, auto& own) { return DirectChildren(component, own); },
        mWalkedBelow.active ? &mWalkedBelow.occurrences : nullptr,
        mWalkedBelow.active ? &mWalkedBelow.parents : nullptr);
}

void OrvNXExport::ReplaceTCBasedLinks(ORVNXPart* part, AsmNode* node)
{
    if (ExportSwitch("DontReplaceTCBasedLinks"))
        return;
    OrvQuorel::Print("OrvNXExport::ReplaceTCBasedLinks - Entering for " + OrvNXPDMTools::GetFileName(part));
    // Tags are compared within one part only, so the set starts empty here. The record of handled
    // part and identifier pairs is kept and still applies when another part follows.
    gNXExportStatics.replacedTags.clear();
    for (std::uint64_t i = 0; node != nullptr && i < node->GetNumChildren(); ++i)
        ReplaceTCBasedLink(part, node->GetChildLink(i));
}

void OrvNXExport::ReplaceTCBasedLink(ORVNXPart* part, AsmLink* link)
{
    if (part == nullptr || link == nullptr)
    {
        OrvQuorel::Abort(ExportInternalError("OrvNXExport::ReplaceTCBasedLink", __LINE__, "NULL input"));
        return;
    }
    AsmNode* child = link->GetChild();
    // A child without the attribute gives an empty identifier, and its link is passed over.
    // ReplaceTCBasedOccs treats an empty one as an internal error, so it must be filtered out
    // here.
    const auto uidAttribute = child->GetMetaAttribute("ORV_TC_UID");
    const std::string uid = uidAttribute != nullptr ? uidAttribute->GetStringValue() : std::string();
    if (uid.empty())
        return;
    std::map<std::string, std::string> keys;
    OrvNXScannerPDM::GetTCKeysFromOpt(nullptr, child, keys);
    ReplaceTCBasedOccs(part, uid, keys, child->GetExternalFullPath());
}

// Replaces the components of a part whose file name contains the identifier as a whole token by
// the file at newPath. The comparator makes a first choice by partial name, attributes and marker,
// and HasToken then narrows it. Success is judged by whether the list of the part's children has
// changed.
void OrvNXExport::ReplaceTCBasedOccs(ORVNXPart* part, const std::string& uid,
                                     const std::map<std::string, std::string>& keys, const std::string& newPath)
{
    static const std::string kMethod = "OrvNXExport::ReplaceTCBasedOccs";
    if (part == nullptr || uid.empty())
    {
        OrvQuorel::Abort(ExportInternalError(kMethod, __LINE__, "NULL input"));
        return;
    }
    const bool trace = IsTraced(kMethod);
    const std::string text =
        "to replace TC-based links from >" + uid + "< to >" + OrvFileTools::GetFileName(newPath) + "<";
    OrvQuorel::Print("Start    " + text);
    if (!keys.empty())
    {
        OrvQuorel::Print("For this, also enforce the match of the following attribute(s):");
        OrvSTLTools::DumpMap(keys, "[MATCH-ATTRMAP]", true);
    }
    // Joins part and identifier, so the same identifier can still be handled in another part.
    const std::string key = part->ShortCharacteristicName() + "_" + uid;
    // A part and identifier are handled once a run, however the first
    // attempt ends: without a file, without components or with a failed
    // replacement.
    if (!gNXExportStatics.handledTCLinks.insert(key).second)
    {
        OrvQuorel::Print("Skip     " + text + " (already done)");
        return;
    }
    if (!OrvFileTools::FileExists(newPath))
    {
        OrvQuorel::DebugOutput(kMethod, newPath + " does not exist");
        return;
    }
    if (part->GetComponentAssembly() == nullptr)
        return;
    // The list belongs to this method and is given back with Tidy at the end. The loop therefore
    // uses continue and never returns.
    ORVNXObjectList* children = part->GetDirectChildren(ORV_NXOBJECT_CHILDTYPE_NXCOMPONENT_OCC_LOCAL);
    if (children == nullptr)
        return;
    ORVNXComparator comparator;
    // A partial comparison also accepts longer names: A12 fits A123.prt. HasToken rejects that one
    // below, because the 3 continues the word, while it accepts A12_x.prt.
    comparator.SetLeftPartNameC(uid.c_str());
    comparator.SetPartialPartNameComparison();
    comparator.SetLeftMarker(WAS_REPLCOMP_PROCESSED, ORV_NXOBJECT_MARKER_FILTERING_MUST_NOT_BE_SET);
    for (const auto& [name, value] : keys)
        comparator.SetLeftAttributeC(name.c_str(), value.c_str());
    const std::uint64_t size = children->Size();
    for (std::uint64_t i = 0; i < size; ++i)
    {
        if (i > 0 && i % 20 == 0)
            OrvQuorel::Print("Processing child " +
                             OrvStringTools::CounterText(static_cast<int64_t>(i), static_cast<int>(size)));
        auto* component = dynamic_cast<ORVNXComponent*>(children->Get(i));
        if (component == nullptr || component->Matches(comparator) == 0)
            continue;
        // A component whose part is not loaded has no prototype. Its name then comes from the
        // broken link, so such a component can be replaced too.
        ORVNXPart* prototype = component->GetPrototype();
        const std::string partName =
            prototype != nullptr ? OrvNXPDMTools::GetFileName(prototype) : component->GetBrokenLinkFileName();
        if (!HasToken(partName, uid))
            continue;
        if (trace)
            OrvQuorel::DebugOutput(kMethod, "Match of Comparator " + uid);
        // Set before the replacement, so that the comparator passes over this component when
        // another identifier of the part is handled. It is taken back below if nothing was
        // replaced.
        component->SetMarker(WAS_REPLCOMP_PROCESSED);
        const int tag = component->GetTag();
        // A tag met again only causes a warning, and the replacement is tried all the same.
        if (gNXExportStatics.replacedTags.count(tag) != 0)
            OrvQuorel::Output("Component with tag >" + std::to_string(tag) + "< was already replaced (tcChildUID = >" +
                                  uid + "<",
                              "Maybe ReplaceComponentCPP() had failed before ?", ORV_OUT_WARNING);
        gNXExportStatics.replacedTags.insert(tag);
        // Without the check the wrapper answers null either way and only warns
        // when nothing changed: the part's child list tells the two apart.
        const std::string childrenBefore = part->DumpChildComponentsOneLine();
        ORVNXComponent::ReplaceComponentCPP(component, newPath.c_str(), 0);
        if (part->DumpChildComponentsOneLine() == childrenBefore)
        {
            // Not replaced: told and not counted.
            OrvQuorel::PrintSevereWarning("Cannot replace the TC-based link >" + partName + "< by >" +
                                          OrvFileTools::GetFileName(newPath) + "<");
            component->UnsetMarker(WAS_REPLCOMP_PROCESSED);
            // Removed again so that a later attempt on this component is not reported as a second
            // replacement.
            gNXExportStatics.replacedTags.erase(tag);
            continue;
        }
        OrvQuorelStats::AddStats(OrvNXPDMTools::GetFullPath(part), QUOR_STATS_C_STRUCT_CHANGED_REPL);
    }
    ORVNXObjectList::Tidy(children);
}

// Runs up to two passes over the managed assemblies, first for components no link has claimed and
// then for broken ones. A broken component without a link stays with the setting No and goes in
// the first pass otherwise. A broken one with a link stays with No and PerMaster and is removed by
// the second pass with any other setting. It must run after the last OutAddRefBegin, or components
// still to be matched would be lost.
void OrvNXExport::RemoveInstanceLinks()
{
    if (OrvSubAssManager::CurrentModeRequires(1) == 0)
        return;
    OrvMeasuredTask* task = OrvMeasuredTaskMgr::GetInstance()->GetOrCreateTask("OrvNXExport::RemoveInstanceLinks", 1);
    if (ORVNXPart* root = OrvRunState::GetRootPart())
        root->SetDisplay();
    // The placement is over: what the index knew of the children is dropped.
    mMatchIndex.Clear();
    // The entries point to assemblies the index has just forgotten. A late OutChildrenEnd then
    // finds nothing and returns.
    mIndexedFathers.clear();
    using CleanBrokenLinks = OrvOptEnum::QuorelCleanBrokenLinks;
    const CleanBrokenLinks clean = OrvOpt::QuorelCleanBrokenLinks();
    {
        ORVNXComparator obsolete;
        obsolete.SetLeftMarker(HAS_MASTER_EQUIVALENCE, ORV_NXOBJECT_MARKER_FILTERING_MUST_NOT_BE_SET);
        // Filters add up in one comparator, so this pass then takes only components that are both
        // unclaimed and not broken.
        if (clean == CleanBrokenLinks::No)
            obsolete.SetLeftMarker(IS_BROKEN, ORV_NXOBJECT_MARKER_FILTERING_MUST_NOT_BE_SET);
        RemoveInstanceLinks(nullptr, obsolete, 1);
    }
    if (clean != CleanBrokenLinks::No)
    {
        ORVNXComparator broken;
        broken.SetLeftMarker(IS_BROKEN, ORV_NXOBJECT_MARKER_FILTERING_MUST_BE_SET);
        if (clean == CleanBrokenLinks::PerMaster)
            broken.SetLeftMarker(HAS_MASTER_EQUIVALENCE, ORV_NXOBJECT_MARKER_FILTERING_MUST_NOT_BE_SET);
        RemoveInstanceLinks(nullptr, broken, 2);
    }
    EndTask(task, 1);
}

// Without a part the removal covers each managed assembly the structure holds; with one it is
// limited to that part. The comparator chooses the components, while kind sets the wording, the
// statistics and the name of the switch that suppresses the pass. The caller's comparator is
// changed on the way.
void OrvNXExport::RemoveInstanceLinks(ORVNXPart* part, ORVNXComparator& comparator, int kind)
{
    static const std::string kMethod = "OrvNXExport::RemoveInstanceLinks";
    if (OrvSubAssManager::CurrentModeRequires(1) == 0)
        return;
    if (OnlyReplaceComponent() || (part != nullptr && part->IsPart() != 0))
        return;
    struct Kind
    {
        int kind;
        const char* word;
        QUOR_STATS_TYPE stats;
    };
    static const Kind kKinds[] = {
        {1, "obsolete", QUOR_STATS_C_STRUCT_CHANGED_REM},
        {2, "broken", QUOR_STATS_C_STRUCT_CHANGED_REM_BROKEN},
        {3, "wrapper", QUOR_STATS_C_STRUCT_CHANGED_REM_BROKEN},
        {4, "any", QUOR_STATS_C_STRUCT_CHANGED_REM},
    };
    // These values remain if kind is not in the table. The removal still runs then, with this word
    // in its messages.
    std::string word = "<undefined>";
    QUOR_STATS_TYPE stats = QUOR_STATS_C_STRUCT_CHANGED_REM;
    for (const Kind& k : kKinds)
        if (k.kind == kind)
        {
            word = k.word;
            stats = k.stats;
        }
    // The switch name ends in the word of the kind. For kind 1 it is
    // OrvNXExport::RemoveInstanceLinks::obsolete, so each kind can be turned off separately.
    if (ExportSwitch(kMethod + "::" + word))
    {
        OrvQuorel::Output("Omit removal of >" + word + "< links", "", ORV_OUT_WARNING);
        return;
    }
    const bool trace = IsTraced(kMethod);
    if (trace)
    {
        OrvQuorel::Print("Entering " + kMethod);
        ORVNXPart::DumpRootPart();
        if (ExportSwitch("DumpManagedNXObjects"))
            ORVNXObjectManager::GetInstance().Dump(0, ORV_NXOBJECT_CLASSID_ANY);
    }
    // Added to whatever the caller asked for, so components with the drafting marker are kept in
    // each kind of removal.
    comparator.SetLeftMarker(IS_DRAFTINGCOMP, ORV_NXOBJECT_MARKER_FILTERING_MUST_NOT_BE_SET);
    const std::string padded = OrvStringTools::FillUp(word, 8, false, ' ');
    OrvQuorel::PrintInfoForced("Start    removing all " + padded + " links " +
                               (part != nullptr ? "of >" + part->ShortCharacteristicName() + "<" : std::string()));
    const ORVNXObjectList assemblies = ORVNXObjectManager::GetInstance().Get(
        ORV_NXOBJECT_CLASSID_NXCOMPASSY, ORV_NXOBJECT_MARKER_VOID, ORV_NXOBJECT_MARKER_FILTERING_MUST_BE_SET);
    for (std::uint64_t i = 0; i < assemblies.Size(); ++i)
    {
        auto* assembly = dynamic_cast<ORVNXComponentAssembly*>(assemblies.Get(i));
        ORVNXPart* owner = assembly != nullptr ? assembly->GetOwnerPart() : nullptr;
        if (owner == nullptr || (part != nullptr && owner != part))
            continue;
        const bool dump = ExportSwitch("DumpManagedNXObjectsRemoveInstanceLinks");
        if (dump)
        {
            OrvQuorel::Print(">" + std::to_string(owner->GetTag()) + "< before RemoveChildComponents");
            OrvNXPDMTools::DumpMagicInfo(owner);
        }
        const std::string label = owner->ShortCharacteristicName();
        // An assembly the structure no longer holds is loaded only as a child
        // of one it holds: this run does not manage it, so it keeps its
        // components. The walk marks the root of every assembly it reaches.
        ORVNXComponent* ownerRoot = owner->GetRootComponent();
        // This test applies to the general passes only. A part named by the caller is handled
        // without looking at the marker on its root.
        if (part == nullptr && (ownerRoot == nullptr ||
                                ownerRoot->IsMarked(IS_IN_ORIGINAL, ORV_NXOBJECT_MARKER_FILTERING_MUST_BE_SET) == 0))
        {
            OrvQuorel::DebugOutput(kMethod, "Leave the links of >" + label + "<, the structure does not hold it");
            continue;
        }
        // A part that is neither product nor drawing is expected to have no children. If it has
        // some, they are treated like those of an assembly after a warning; if not, it is passed
        // over without a line.
        if (owner->IsProduct() == 0 && owner->IsDrawing() == 0)
        {
            const int count = owner->GetNumDirectChildren(ORV_NXOBJECT_CHILDTYPE_NXCOMPONENT_INST);
            if (count <= 0)
                continue;
            OrvQuorel::Output(">" + label + "< is classified as GEO-PRT, but shows up " + std::to_string(count) +
                                  " child(ren). Proceed with potential instance link removal.",
                              "", ORV_OUT_WARNING);
        }
        OrvQuorel::DebugOutput(kMethod, "Start    to remove " + word + " instance links from >" + label + "<");
        int removed = 0;
        // A result other than 0 is an error and ends the whole removal, so assemblies later in the
        // list are not handled. The number removed comes back through the last argument.
        if (assembly->RemoveChildComponents(comparator, 0, removed) != 0)
        {
            OrvQuorel::Abort("Error removing " + word + " link(s) from >" + label + "<");
            return;
        }
        // The text is filled up to 9 characters, the length of (not any), so that the lines stand
        // in columns. A blank takes the place of the plural s for the same reason.
        const std::string count = "(" + (removed == 0 ? std::string("not any") : std::to_string(removed)) + ")";
        OrvQuorel::PrintInfoForced("Finished to remove " + OrvStringTools::FillUp(count, 9, false, ' ') + " " + padded +
                                   " instance link" + (removed < 2 ? " " : "s") + " from >" + label + "<");
        // Counted once for an owner, however many of its components went.
        if (removed > 0)
        {
            OrvQuorelStats::AddStats(OrvNXPDMTools::GetFullPath(owner), stats);
            if (dump)
            {
                OrvQuorel::Print(">" + std::to_string(owner->GetTag()) + "< after RemoveChildComponents");
                OrvNXPDMTools::DumpMagicInfo(owner);
            }
        }
    }
    if (part == nullptr)
        OrvQuorel::PrintInfoForced("Finished removing all " + padded + " links");
    if (trace)
    {
        OrvQuorel::Print("Exiting  " + kMethod);
        ORVNXPart::DumpRootPart();
    }
}

bool OrvNXExport::IsFullTrace()
{
    return gNXExportStatics.fullTrace.On();
}

// The full trace covers any method; without it, a switch with the name of the method turns on the
// trace for that method alone.
bool OrvNXExport::IsTraced(const std::string& method)
{
    return IsFullTrace() || OrvSystemTools::TestSwitchIsSetTo(method) != 0;
}

// Hands out the shared instance itself, not a copy, so a change made by the caller takes effect
// here.
OrvNXExport::Statics& OrvNXExport::State()
{
    return gNXExportStatics;
}

// Notes the time stamps, shuts out products the structure does not hold, checks that the rest can
// be written, saves in several passes and finally compares the stamps. The checks must come before
// the first save, since a refusal after it would leave the files partly updated.
void OrvNXExport::WriteAllFiles()
{
    static const std::string kMethod = "OrvNXExport::WriteAllFiles";
    const bool trace = IsTraced(kMethod);
    if (trace)
    {
        OrvQuorel::Print("Entering " + kMethod);
        ORVNXPart::DumpRootPart();
        if (OrvSystemTools::TestSwitchIsSetTo("DumpManagedNXObjects") != 0)
            ORVNXObjectManager::GetInstance().Dump(0, ORV_NXOBJECT_CLASSID_ANY);
    }
    if (OrvSystemTools::TestSwitchIsSetTo("OmitWriteAllFiles") != 0)
    {
        OrvQuorel::Print("Do NOT save all files as per test switch");
        return;
    }
    if (OrvSubAssManager::CurrentModeRequires(3) == 0)
        return;

    OrvMeasuredTask* task = OrvMeasuredTaskMgr::GetInstance()->GetOrCreateTask(kMethod, 1);
    OrvQuorel::PrintInfoForced("Start    saving all modified NX files");
    // The dump has looked at every file of the folder already: the time
    // stamps before the saves come from that look.
    std::optional<OrvStatCache::Scope> beforeSaves(std::in_place);
    // Stands inside the scope on purpose: its look at the folder also supplies the time stamps
    // read in the next block.
    DumpWorkingDir();

    // The stamps are kept as numbers: only a part whose stamp stays is
    // reported, and only its stamp is written out as text.
    std::unordered_map<std::string, std::int64_t> stampsBefore;
    {
        const ORVNXObjectList parts =
            ExportManagedParts(static_cast<ORV_NXOBJECT_MARKER>(0), ORV_NXOBJECT_MARKER_FILTERING_MUST_BE_SET);
        stampsBefore.reserve(static_cast<std::size_t>(parts.Size()));
        for (std::uint64_t i = 0; i < parts.Size(); ++i)
        {
            auto* part = static_cast<ORVNXPart*>(parts.Get(i));
            if (part == nullptr)
                continue;
            // One look at the file: a missing file has no time stamp.
            std::string path = OrvNXPDMTools::GetFullPath(part);
            std::int64_t stamp = 0;
            // The path is moved into the map only if a stamp was read. A part without a file gets
            // no entry and is later left out of the comparison.
            if (OrvFileTools::GetModificationTime(path, stamp))
                stampsBefore.insert_or_assign(std::move(path), stamp);
        }
    }
    // Must end before the first save. The stamps read afterwards would otherwise come from the
    // earlier look, and saved parts would seem unchanged.
    beforeSaves.reset();

    // Assemblies the structure does not hold are not this run's: they keep
    // their bytes. Without a walk (saving alone) every loaded part is the run's.
    if (!mPreProcessed.empty())
    {
        const ORVNXObjectList parts =
            ExportManagedParts(static_cast<ORV_NXOBJECT_MARKER>(0), ORV_NXOBJECT_MARKER_FILTERING_MUST_BE_SET);
        for (std::uint64_t i = 0; i < parts.Size(); ++i)
        {
            auto* part = static_cast<ORVNXPart*>(parts.Get(i));
            // Left out are parts the structure holds, new documents, anything that is not a
            // product, and parts already saved. What remains is a product that was loaded only
            // along with others.
            if (part == nullptr || HoldsPart(part) || part->IsNewDoc() != 0 || part->IsProduct() == 0 ||
                part->IsMarked(WAS_SAVED, ORV_NXOBJECT_MARKER_FILTERING_MUST_BE_SET) != 0)
                continue;
            OrvQuorel::PrintInfoForced("Do not save >" + OrvNXPDMTools::GetFileName(part) +
                                       "<, the structure does not hold it");
            // The marker also keeps the part out of the time stamp check at the end, where an
            // unchanged stamp would otherwise cause a warning.
            part->SetMarker(WAS_NOT_SAVED);
        }
    }
    // Has to come before the check, which passes over parts whose save failure is tolerated.
    OrvNXPDMTools::SetSaveFailureTolerations();
    CheckPartsCanBeSaved();
    // The saves begin: the product files the run made belong to its results
    // from here on, whatever happens next. A run refused before (a part that
    // cannot be written) takes them away again.
    OrvRunMadeFiles::Keep();
    if (ORVNXPart* root = ORVNXPart::GetRootPart())
    {
        root->SetDisplay();
        root->SetWork();
    }
    if (trace || OrvSystemTools::TestSwitchIsSetTo("DumpLoadedParts") != 0)
        ORVNXSession::Dump(1, 1, 0);

    if (OrvSystemTools::TestSwitchIsSetTo("SaveAllPartsInOne") != 0)
        ORVNXObjectManager::GetInstance().SaveAllParts(ORV_NXPART_TYPE_ANY);
    else
    {
        struct SavePass
        {
            const char* testSwitch; // null: always
            ORV_NXPART_TYPE type;
            int marker; // 0: no marker filter
        };
        // Products whose transience changes go first, then drawings, the
        // remaining products, geometry parts and everything else.
        static const SavePass kPasses[] = {
            {"SaveAsmRootFirst", ORV_NXPART_TYPE_PRODUCT, IS_ROOT_PART},
            {"SavePartsBeforeProducts", ORV_NXPART_TYPE_PART, 0},
            {"SaveProductsBeforeDrawings", ORV_NXPART_TYPE_PRODUCT, 0},
            {"SaveDrawingsBeforeProducts", ORV_NXPART_TYPE_DRAWING, 0},
            {nullptr, ORV_NXPART_TYPE_PRODUCT, TRANSIENT_TO_PERSISTENT},
            {nullptr, ORV_NXPART_TYPE_PRODUCT, PERSISTENT_TO_TRANSIENT},
            {nullptr, ORV_NXPART_TYPE_DRAWING, 0},
            {nullptr, ORV_NXPART_TYPE_PRODUCT, 0},
            {nullptr, ORV_NXPART_TYPE_PART, 0},
            {nullptr, ORV_NXPART_TYPE_ANY, 0},
        };
        // The passes overlap, and their order decides which one meets a part first. A product that
        // turned from transient to persistent comes up in the pass for that marker, again with all
        // products and once more in the last pass. The four passes with a switch change only this
        // order when they are turned on.
        for (const SavePass& pass : kPasses)
        {
            if (pass.testSwitch != nullptr && OrvSystemTools::TestSwitchIsSetTo(pass.testSwitch) == 0)
                continue;
            // Empty for each pass, so no part is left out by name here.
            std::set<std::string> skip;
            SaveAllParts(pass.type, skip, static_cast<ORV_NXOBJECT_MARKER>(pass.marker),
                         ORV_NXOBJECT_MARKER_FILTERING_MUST_BE_SET);
        }
    }

    OrvQuorel::PrintInfoForced("Finished saving all modified NX files");
    DumpWorkingDir();
    DumpDrawingViews();

    // Asked for again, because the list used before the saves may not match the parts managed now.
    const ORVNXObjectList parts =
        ExportManagedParts(static_cast<ORV_NXOBJECT_MARKER>(0), ORV_NXOBJECT_MARKER_FILTERING_MUST_BE_SET);
    for (std::uint64_t i = 0; i < parts.Size(); ++i)
    {
        auto* part = static_cast<ORVNXPart*>(parts.Get(i));
        if (part == nullptr)
            continue;
        const std::string path = OrvNXPDMTools::GetFullPath(part);
        if (part->IsMarked(WAS_NOT_SAVED, ORV_NXOBJECT_MARKER_FILTERING_MUST_BE_SET) == 0 &&
            part->IsJTWrapper() != ORV_JT_WRAPPER_TYPE_WRAPPER)
        {
            // A part is compared only if it had a file before the saves and still has one. A file
            // created by this run has no earlier stamp and is not reported.
            const auto found = stampsBefore.find(path);
            std::int64_t now = 0;
            if (found != stampsBefore.end() && OrvFileTools::GetModificationTime(path, now) &&
                SameStampText(found->second, now))
            {
                // Equal text is enough here, so the message shows the one text that stands for
                // both times.
                const std::string before = OrvTime(found->second).GetDateTimeString(true);
                const std::string head = "Time stamp >" + before + "< of >" + OrvNXPDMTools::GetFileName(part) + "<";
                // The save marks a part whose file size (or content) changed.
                if (part->IsMarked(FILE_CHANGED_BY_SAVE, ORV_NXOBJECT_MARKER_FILTERING_MUST_BE_SET) != 0)
                    OrvQuorel::Print(head + " did not change after Save() but filesize changed!");
                else
                    OrvQuorel::Output(head + " did not change after Save() !", "", ORV_OUT_WARNING);
            }
        }
        // Outside the condition above, so parts that were not saved and JT wrappers are counted as
        // well.
        if (part->IsMarked(WAS_CHANGED_IN_C_V, ORV_NXOBJECT_MARKER_FILTERING_MUST_BE_SET) != 0)
            OrvQuorelStats::AddStats(path, QUOR_STATS_ATTR_CHANGED, nullptr);
    }

    if (task != nullptr)
        task->End(1);
    if (OrvSystemTools::TestSwitchIsSetTo("ExitAfterWriteAllFiles") != 0)
        OrvQuorel::Abort("TESTSWITCH(ExitAfterWriteAllFiles)");
    if (trace)
    {
        OrvQuorel::Print("Exiting  " + kMethod);
        ORVNXPart::DumpRootPart();
    }
}

// Saves the managed parts that fit the marker and the type, except those whose file name is in
// skip. With ORV_NXPART_TYPE_ANY the type is not tested.
void OrvNXExport::SaveAllParts(ORV_NXPART_TYPE type, std::set<std::string>& skip, ORV_NXOBJECT_MARKER marker,
                               ORV_NXOBJECT_MARKER_FILTERING filtering)
{
    struct Omission
    {
        ORV_NXPART_TYPE type;
        const char* testSwitch;
        const char* text;
    };
    // Only a pass for exactly that type is suppressed; ANY passes never are.
    static const Omission kOmissions[] = {
        {ORV_NXPART_TYPE_PRODUCT, "OmitSaveOfProducts", "Do not save products!"},
        {ORV_NXPART_TYPE_PART, "OmitSaveOfParts", "Do not save geo parts!"},
        {ORV_NXPART_TYPE_DRAWING, "OmitSaveOfDrawings", "Do not save drawings!"},
    };
    for (const Omission& omission : kOmissions)
    {
        // Ends the whole pass with a warning. The comparison is with the type of the pass, not
        // with that of a single part.
        if (type == omission.type && OrvSystemTools::TestSwitchIsSetTo(omission.testSwitch) != 0)
        {
            OrvQuorel::Output(omission.text, "", ORV_OUT_WARNING);
            return;
        }
    }

    const ORVNXObjectList parts = ExportManagedParts(marker, filtering);
    const bool dumpAround = OrvSystemTools::TestSwitchIsSetTo("DumpDrawingViewsFull") != 0;
    for (std::uint64_t i = 0; i < parts.Size(); ++i)
    {
        auto* part = static_cast<ORVNXPart*>(parts.Get(i));
        if (part == nullptr)
        {
            OrvQuorel::Abort(ExportInternalError("OrvNXExport::SaveAllParts", __LINE__, "NULL pPart"));
            continue;
        }
        if (type != ORV_NXPART_TYPE_ANY && part->IsTypeOf(type) == 0)
            continue;
        // The names are compared without their folder, so an entry in skip applies to any part
        // with that file name.
        if (skip.count(OrvNXPDMTools::GetFileName(part)) != 0)
            continue;
        OrvMeasuredTaskMgr::GetInstance()->DeltaWriteTachometerFile();
        // DumpDrawingViews tests a switch of its own, so these dumps appear only if both switches
        // are set.
        if (dumpAround)
            DumpDrawingViews();
        part->Save();
        if (dumpAround)
            DumpDrawingViews();
        OrvNXCSTTools::DumpConstraints(part, 0);
    }
}

// Collects all the reasons first and aborts at the end, so one run shows each file that cannot be
// written and not just the first.
void OrvNXExport::CheckPartsCanBeSaved()
{
    // Found out before the first save, a part that cannot be written leaves
    // the assembly as it was, not half updated.
    std::vector<std::string> failures;
    const ORVNXObjectList parts =
        ExportManagedParts(static_cast<ORV_NXOBJECT_MARKER>(0), ORV_NXOBJECT_MARKER_FILTERING_MUST_BE_SET);
    for (std::uint64_t i = 0; i < parts.Size(); ++i)
    {
        auto* part = static_cast<ORVNXPart*>(parts.Get(i));
        // Filled by CanWriteSaveFile, which stands last in the condition and runs only for a part
        // that is due for saving and whose failure is not tolerated. If the loop gets past the
        // condition, the reason is therefore set.
        std::string reason;
        if (part == nullptr || part->SaveFailureIsTolerated() != 0 || part->IsDueForSave() == 0 ||
            part->CanWriteSaveFile(reason) != 0)
            continue;
        failures.push_back("Failed to save >" + OrvNXPDMTools::GetFullPath(part) + "<. Part could not be saved, " +
                           reason);
    }
    // The renamed parts go in under their new names after the saves: a new
    // name that would replace an unrelated file, or a place this user may
    // not write, is as well known now.
    if (OrvOpt::QuorelActivateSendTo())
    {
        const std::string workingDir = OrvRunState::GetWorkingDir();
        // Maps the present full path to the new name without a folder. The wrapper parts are added
        // to the same map below, so that they go through the same collision and write checks.
        std::map<std::string, std::string> renames = AsmStructUtils::GetPlannedRenames(g_MasterAsmStruct);
        // The wrapper part a renamed JT file is saved through follows it.
        for (int i = 0; i < g_MasterAsmStruct.GetNumNodes(); ++i)
        {
            AsmNode* node = g_MasterAsmStruct.GetNode(i);
            const std::string path = node->GetUniqueExternalFullPath();
            ORVNXPart* part = node->GetNXPart();
            // A wrapper entry is added only if the node is to be renamed, has a loaded wrapper
            // part, and both its old and new names end in .jt. The second ending matters because
            // the code below cuts three characters from each name.
            if (renames.count(path) == 0 || part == nullptr || part->IsJTWrapper() != ORV_JT_WRAPPER_TYPE_WRAPPER ||
                !OrvStringTools::EndsWith(path, ".jt", false) ||
                !OrvStringTools::EndsWith(node->GetExternalNameNew(), ".jt", false))
                continue;
            const std::string newName = node->GetExternalNameNew();
            // The three characters of .jt are cut off and _jt.prt is appended. A file bolt.jt that
            // becomes nut.jt adds the entry from bolt_jt.prt, with its folder, to nut_jt.prt.
            renames[path.substr(0, path.size() - 3) + "_jt.prt"] = newName.substr(0, newName.size() - 3) + "_jt.prt";
        }
        // Asked after the wrapper entries are in the map, so a collision of a wrapper's new name
        // is found as well.
        const std::string collision = AsmStructUtils::FindRenameCollision(renames, workingDir);
        if (!collision.empty())
            OrvQuorel::Abort(collision, 1);
        OrvNXRenameTools::RefuseKinRenamesThatLoseFiles(g_MasterAsmStruct);
        for (const auto& [oldPath, newName] : renames)
        {
            // The new name is joined to the working folder below, which works only for a plain
            // file name. Others are not checked here.
            if (!OrvNXRenameTools::IsLeafName(newName))
                continue;
            const std::string place = workingDir + OrvSystemTools::PathDelimStr() + newName;
            std::string reason;
            if (ORVNXSysUtils_CanReplaceFile(place, reason) == 0)
                failures.push_back("Failed to save >" + place + "<. Part could not be saved, " + reason);
        }
    }
    // So do the places of renamed JT files that go in after the saves.
    for (const std::string& refusal : OrvJtCloneMgr::CheckJTRenamePlaces())
        failures.push_back(refusal);
    if (failures.empty())
        return;
    // Starts at 1 because the first failure is the text of the abort that follows. With three
    // failures two warnings are written, and the run then ends with code 240 and the first one.
    for (std::size_t i = 1; i < failures.size(); ++i)
        OrvQuorel::PrintSevereWarning(failures[i]);
    OrvQuorel::AbortWithCode(240, failures.front(), 1);
}

// Does nothing without its switch, so callers need not test it. With the switch set, the managed
// parts are searched for drawings on each call.
void OrvNXExport::DumpDrawingViews()
{
    if (OrvSystemTools::TestSwitchIsSetTo("DumpDrawingViews") == 0)
        return;
    const ORVNXObjectList parts =
        ExportManagedParts(static_cast<ORV_NXOBJECT_MARKER>(0), ORV_NXOBJECT_MARKER_FILTERING_MUST_BE_SET);
    for (std::uint64_t i = 0; i < parts.Size(); ++i)
    {
        auto* part = static_cast<ORVNXPart*>(parts.Get(i));
        if (part != nullptr && part->IsDrawing() != 0)
            part->DumpDrawingData(0);
    }
}
