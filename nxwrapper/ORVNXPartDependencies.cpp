/*
 * Gathers records of what a root part depends on: assembly components, WAVE links, interpart
 * expressions and design table documents. Retrieve empties the object's list and fills it again;
 * Get, GetSize and Dump read that list, so Retrieve has to come first. Components are walked from
 * the root part, whereas links and tables come from a scan of the session's parts, whose result is
 * cached in static state and copied into each object that asks. The constructors set the root
 * folder, which the scan uses to prefer files lying next to the root part.
 */
#include "nxwrapper/ORVNXPartDependencies.h"

#include <cstring>
#include <initializer_list>
#include <set>
#include <unordered_set>

#include "nxsim/NXOpen.h"
#include "nxsim/PartContent.h"
#include "nxsim/WaveQuery.h"
#include "nxsim/uf_content.h"
#include "nxwrapper/ORVNXError.h"
#include "nxwrapper/ORVNXObjectManager.h"
#include "nxwrapper/ORVNXPart.h"
#include "nxwrapper/ORVNXPartClassificator.h"
#include "nxwrapper/ORVNXSysUtils.h"
#include "nxwrapper/ORVNXSysUtilsFiles.h"
#include "nxwrapper/ORVNXSysUtilsStrings.h"

// Shared by all objects: the two link caches, the flags saying that they are filled, and the root
// folder set last. The caches own their records; objects receive copies.
ORVNXPartDependencies::Statics ORVNXPartDependencies::smState;

namespace
{

// Stands in for the root folder when no root part is open, and for the folder of a record whose
// path is not known.
const char* const kUnknownPath = "<unknown path>";

// Plain substring search: the word also counts as set when it occurs inside a longer word of the
// switch text.
bool DependenciesSwitchContains(const char* word)
{
    return ORVNXSysUtils_GetGenericTestSwitch().find(word) != std::string::npos;
}

// "bolt" becomes "bolt.prt", while "bolt.prt" stays as it is.
std::string WithPrtSuffix(const std::string& name)
{
    return ORVNXSysUtils_EndsWith(name, ".prt") ? name : name + ".prt";
}

// Names come from inside part files. Only a bare file name is looked for in
// the root folder, so that a name cannot steer the probe to another folder.
bool IsBareFileName(const std::string& name)
{
    // Both kinds of slash are refused on every platform. "." and ".." hold no slash but still name
    // folders, so they need their own tests; an empty name would otherwise turn into a probe for
    // ".prt".
    return !name.empty() && name.find_first_of("/\\") == std::string::npos && name != "." && name != "..";
}

std::string DependenciesIndent(int indent)
{
    // A negative indent counts as 0. Cast directly, -1 would become a huge size and the string
    // could not be built.
    return std::string(indent > 0 ? static_cast<std::size_t>(indent) : 0, ' ');
}

// The label of a part in the session scans: its best type when it is wrapped already.
std::string ScanLabel(NXOpen::BasePart* part, bool& isJT)
{
    // Set before the early return, so the caller gets a defined value for an unwrapped part too.
    isJT = false;
    ORVNXObject* wrapper = ORVNXObjectManager::GetInstance().Get(part->Tag(), ORV_NXOBJECT_CLASSID_NXPART, 0);
    auto* wrappedPart = dynamic_cast<ORVNXPart*>(wrapper);
    // Null when there is no wrapper for the tag as well as when the wrapper is of another class,
    // since dynamic_cast passes a null pointer through.
    if (wrappedPart == nullptr)
    {
        return "[PRT]";
    }
    isJT = wrappedPart->IsJT() != 0;
    return wrappedPart->GetBestTypeAsString();
}

ORVNXPart* WrapperOf(NXOpen::BasePart* part)
{
    // This Get returns a reference, so the null that callers test for comes from the cast: the
    // object is then not an ORVNXPart.
    return dynamic_cast<ORVNXPart*>(&ORVNXObjectManager::GetInstance().Get(part, ORV_NXOBJECT_CLASSID_NXPART));
}

// The design-table documents that the part's expressions reference, keyed by
// their path in the working base folder.
int RefdExprDocInfo(ORVNXPart* part, std::map<std::string, std::string>& valid,
                    std::map<std::string, std::string>& invalid)
{
    return part->GetRefdExprDocInfo(nullptr, 1, valid, invalid);
}

NXOpen::PartCollection* SessionParts()
{
    NXOpen::Session* session = NXOpen::Session::GetSession();
    // Null without a session; both session scans then skip their loop.
    return session != nullptr ? session->Parts() : nullptr;
}

} // namespace

// ---------------------------------------------------------------- lifetime

ORVNXPartDependencies::ORVNXPartDependencies() : mRootPart(nullptr) {}

// A null or empty path opens nothing. The object is still usable, but mRootPart stays null, so
// Retrieve aborts and Dump only logs a warning.
ORVNXPartDependencies::ORVNXPartDependencies(const char* partPath) : mRootPart(nullptr)
{
    const std::string path = partPath != nullptr ? partPath : "";
    if (!path.empty())
    {
        mRootPart = ORVNXPart::Open(path.c_str(), nullptr, 0, 0, ORV_CLASSIFY_VALIDATE_MODE_ONLY_C, nullptr,
                                    ORV_NXPART_TYPE_UNDEFINED);
    }
    // Has to follow Open, because the folder is read from mRootPart.
    SetRootFolder();
    // Taken from the given path and not from the opened part, so the name is set even if Open
    // returned null.
    mRootName = ORVNXSysUtils_GetBaseName(path, 1);
}

// Keeps only the address: the part must outlive this object, and the destructor does not delete
// it.
ORVNXPartDependencies::ORVNXPartDependencies(ORVNXPart& part) : mRootPart(&part)
{
    SetRootFolder();
    mRootName = ORVNXSysUtils_GetBaseName(part.GetFullPath(), 1);
}

// Starts with an empty record list, so the Clear inside the assignment has nothing to delete.
ORVNXPartDependencies::ORVNXPartDependencies(const ORVNXPartDependencies& other) : mRootPart(nullptr)
{
    *this = other;
}

ORVNXPartDependencies& ORVNXPartDependencies::operator=(const ORVNXPartDependencies& other)
{
    // Without this test Clear would delete the very records that are to be copied.
    if (this == &other)
    {
        return *this;
    }
    Clear();
    // The root part is shared with the other object, while the records below are duplicated. The
    // static state is left alone, so copying does not move the shared root folder.
    mRootPart = other.mRootPart;
    mRootName = other.mRootName;
    mObjectMarkers = other.mObjectMarkers;
    mFolderOfRootPart = other.mFolderOfRootPart;
    mOneComponentRecordPerPart = other.mOneComponentRecordPerPart;
    // Every record belongs to exactly one object.
    for (const ORVNXPartDependencyElement_s* record : other.mDependencies)
    {
        // A copied pointer would be deleted by the Clear of both objects.
        auto* copy = new ORVNXPartDependencyElement_s();
        CopyDependencyElement(record, copy);
        mDependencies.push_back(copy);
    }
    return *this;
}

ORVNXPartDependencies::~ORVNXPartDependencies()
{
    Clear();
}

// Stores the folder twice. The shared copy serves the scan helpers, which look there for local
// files; the member copy serves the folder filter in Get and keeps its value when another object
// changes the shared one.
void ORVNXPartDependencies::SetRootFolder()
{
    const std::string folder = mRootPart != nullptr ? mRootPart->GetPath() : kUnknownPath;
    // The first object sets the folder silently. A later root in another folder only causes a
    // warning, yet records already cached keep the paths that were worked out with the earlier
    // folder.
    if (!smState.folderOfRootPart.empty() && smState.folderOfRootPart != folder)
    {
        ORVNXSysUtils_LogWarning("Changing smFolderOfRootPart may corrupt ORVNXPartDependencies");
    }
    smState.folderOfRootPart = folder;
    mFolderOfRootPart = folder;
}

// Deletes this object's records, not the cached ones. Pointers that Get put into a caller's map
// dangle afterwards, so such a map must not be used past the next Retrieve, assignment or
// destruction.
void ORVNXPartDependencies::Clear()
{
    for (ORVNXPartDependencyElement_s* record : mDependencies)
    {
        delete record;
    }
    // Needed after the deletes: the list would otherwise still hold freed pointers, which the next
    // Clear would delete again.
    mDependencies.clear();
}

void ORVNXPartDependencies::SetObjectMarker(ORV_NXOBJECT_CLASSID classId, ORV_NXOBJECT_MARKER marker,
                                            ORV_NXOBJECT_MARKER_FILTERING filtering)
{
    // Markers add up: setting the same one twice stores two entries, and Clear does not remove
    // them.
    mObjectMarkers.push_back({classId, marker, filtering});
}

void ORVNXPartDependencies::CopyDependencyElement(const ORVNXPartDependencyElement_s* from,
                                                  ORVNXPartDependencyElement_s* to)
{
    if (from == nullptr || to == nullptr)
    {
        return;
    }
    *to = *from;
}

// ---------------------------------------------------------------- collecting

int ORVNXPartDependencies::Retrieve(ORV_NXPART_REF_TYPE refType)
{
    // The root part is demanded for each reference type, also for links and design tables, whose
    // scan does not read it.
    if (mRootPart == nullptr)
    {
        ORVNXSysUtils_Abort("ORVNXPartDependencies::Retrieve() : Invalid BasePart", 210);
        return 210;
    }
    // Makes repeated calls start afresh; otherwise a second Retrieve would list each dependency
    // twice.
    Clear();
    // refType is compared as a whole and not as a bit mask, so a mask combining several kinds
    // takes a branch only if it equals one of the values named here. Combining is left to the
    // refTypes argument of Get. The order of the branches matters for ANY: components are appended
    // first, and Get keeps the first record for a key, so a component wins over a link to the same
    // key.
    if (refType == ORV_NXPART_REF_TYPE_COMPONENT || refType == ORV_NXPART_REF_TYPE_ANY)
    {
        // A part without a root component has no components to list; that is not an error.
        if (void* root = mRootPart->GetRootComponentHandle())
        {
            ListOfComponents(root);
        }
    }
    switch (refType)
    {
    // These types share one scan, and its whole cache is added whichever of them was asked for.
    // After Retrieve with WAVE_PID the list may hold interpart records too; the refTypes filter of
    // Get narrows it down.
    case ORV_NXPART_REF_TYPE_INTERPART:
    case ORV_NXPART_REF_TYPE_WAVE_PD:
    case ORV_NXPART_REF_TYPE_TYPE_IPE:
    case ORV_NXPART_REF_TYPE_WAVE_PID:
    case ORV_NXPART_REF_TYPE_LINKED_PART:
    case ORV_NXPART_REF_TYPE_MML:
    case ORV_NXPART_REF_TYPE_ANY: ListOfWaveLinks(); break;
    default: break;
    }
    if (refType == ORV_NXPART_REF_TYPE_DESIGN_TABLE || refType == ORV_NXPART_REF_TYPE_ANY)
    {
        ListOfDesignTables();
    }
    return 0;
}

// The handle is the root component, which gets no record itself. Records of descended components
// are appended when their subtree is finished, so children come before their parent: if the root
// holds A and A holds B, the list reads B, A.
int ORVNXPartDependencies::ListOfComponents(void* component)
{
    // Depth first without recursion, so that deep structures need no deep
    // stack. Parts on the current path are remembered: a structure that
    // contains itself is reported and not descended again.
    struct Frame
    {
        NXOpen::Assemblies::Component* component;
        // Fetched once, when the frame is pushed.
        std::vector<NXOpen::Assemblies::Component*> children;
        // Index of the next child to visit; the frame is finished when it reaches the number of
        // children.
        std::size_t next;
        // Null for the root, and for a further occurrence of a part that has its record already.
        ORVNXPartDependencyElement_s* record; // appended when the frame is left
        // Key of this frame in onPath and, after a walk without cycles, in walkedClean.
        NXOpen::BasePart* prototype;
        std::size_t cyclesBefore; // cycles reported when the frame was entered
    };
    auto* top = static_cast<NXOpen::Assemblies::Component*>(component);
    std::vector<Frame> stack;
    // Holds one entry for each frame on the stack; push and insert, pop and erase must stay
    // paired, or the cycle test goes wrong.
    std::multiset<NXOpen::BasePart*> onPath;
    // Parts that have their record already, when one per part is enough.
    const bool onePerPart = mOneComponentRecordPerPart && ORVNXSysUtils_GetLogLevel() <= 4;
    // Stays empty unless onePerPart is true, which takes both the member flag and a log level of
    // at most 4. At a higher level each occurrence gets its own record and its subtree is walked
    // again.
    std::unordered_set<NXOpen::BasePart*> listed;
    // With one record per part, a part whose tree was walked once without a
    // cycle gives nothing new below another of its occurrences: every part
    // there is listed, and no cycle can show up there (one would run through
    // the part itself, and its first walk would have met it). Such a tree is
    // not walked again.
    std::unordered_set<NXOpen::BasePart*> walkedClean;
    // Only grows. Comparing it with the value saved in a frame tells whether a cycle was met
    // anywhere below that frame.
    std::size_t cycles = 0;
    stack.push_back({top, top->GetChildren(), 0, nullptr, top->Prototype(), 0});
    // The root's part counts as on the path from the start, so an assembly that contains its own
    // root is caught as well.
    onPath.insert(top->Prototype());
    while (!stack.empty())
    {
        // This reference dies when the stack grows or shrinks. The pop is therefore followed by
        // continue, and the push is the last statement of the loop.
        Frame& frame = stack.back();
        if (frame.next >= frame.children.size())
        {
            if (frame.record != nullptr)
            {
                mDependencies.push_back(frame.record);
            }
            // Entered at 2 cycles and left at 2, the tree is clean. Left at 3, it contains a
            // cycle, so another occurrence is walked again and reports it again.
            if (onePerPart && cycles == frame.cyclesBefore)
                walkedClean.insert(frame.prototype);
            // Erasing through the iterator removes a single entry, where erasing by value would
            // remove every equal one.
            onPath.erase(onPath.find(frame.prototype));
            stack.pop_back();
            continue;
        }
        // The index moves on before any descent, so that the walk resumes with the next sibling
        // when the child's frame is popped.
        NXOpen::Assemblies::Component* child = frame.children[frame.next++];
        logical drafting = 0;
        // If the query fails, the component is treated as an ordinary one and kept.
        if (UF_DRAW_is_drafting_component(child->Tag(), &drafting) == 0 && drafting != 0)
        {
            ORVNXSysUtils_LogTrace("ORVNXPartDependencies::ListOfComponents",
                                   "Omitting drafting component " + ORVNXObjectManager::GetInstance()
                                                                        .Get(child, ORV_NXOBJECT_CLASSID_NXCOMPONENT)
                                                                        .ShortCharacteristicName());
            // Nothing below a drafting component is visited either.
            continue;
        }
        NXOpen::BasePart* prototype = child->Prototype();
        ORVNXPartDependencyElement_s* record = nullptr;
        // A record is made for a component without a loaded part, for each occurrence when
        // onePerPart is off, and otherwise just for the first one: a bolt placed 40 times gives 1
        // record instead of 40. The order of the tests keeps a null prototype out of the set.
        if (prototype == nullptr || !onePerPart || listed.insert(prototype).second)
        {
            record = new ORVNXPartDependencyElement_s();
            if (prototype != nullptr)
            {
                record->referencedPartName = prototype->Leaf().str();
                record->referencedPartNameFull = ORVNXPart::GetTrueFullPath(prototype);
            }
            else
            {
                // The name NX shows; a path made of it gets the suffix.
                record->referencedPartName = child->DisplayName().str();
            }
            // The root's name is entered at any depth, not that of the direct parent, so the
            // rootReferencesOnly filter of Get keeps nested components.
            record->referencingPartName = mRootName;
            record->linkFeatureName = "<component>";
            record->refType = ORV_NXPART_REF_TYPE_COMPONENT;
        }
        // Without a prototype there is nothing to descend into. The record always exists here,
        // since the condition above creates one for a null prototype; its full path stays empty,
        // and Get makes up a placeholder.
        if (prototype == nullptr)
        {
            mDependencies.push_back(record);
            continue;
        }
        // Example: A holds B and B holds A. The path is A, B when the inner A turns up, so cycles
        // goes from 0 to 1 and A is not entered again. B was entered at 0 and is left at 1, so it
        // is not marked clean.
        if (onPath.count(prototype) != 0)
        {
            ++cycles;
            ORVNXSysUtils_LogError("Component >" + child->DisplayName().str() +
                                   "< contains its own assembly, its children are not listed");
            if (record != nullptr)
            {
                mDependencies.push_back(record);
            }
            continue;
        }
        if (onePerPart && walkedClean.count(prototype) != 0)
        {
            if (record != nullptr)
            {
                mDependencies.push_back(record);
            }
            continue;
        }
        onPath.insert(prototype);
        // The record travels with the frame and is appended when that frame is left. The current
        // cycle count is saved for the clean test.
        stack.push_back({child, child->GetChildren(), 0, record, prototype, cycles});
    }
    return 0;
}

int ORVNXPartDependencies::ListOfDesignTables()
{
    // The first call scans the whole session, not just the tree of the root part. While the flag
    // is set, later calls from any object only copy the cache.
    if (smState.designTablesRetrieved == 0)
    {
        const char* const self = "ORVNXPartDependencies::ListOfDesignTables";
        ORVNXSysUtils_LogTrace(self, "Analysing DT-Links of all parts in the session");
        if (NXOpen::PartCollection* parts = SessionParts())
        {
            // Without this switch, partially loaded parts are scanned like the others.
            const bool skipPartial = DependenciesSwitchContains("SkipDTScanForPartiallyLoadedParts");
            // A copy: wrapping a part never loads another, but the walk must not depend on it.
            std::vector<NXOpen::BasePart*> all(parts->begin(), parts->end());
            for (NXOpen::BasePart* part : all)
            {
                bool isJT = false;
                const std::string label = ScanLabel(part, isJT);
                const std::string leaf = part->Leaf().str();
                if (skipPartial && !part->IsFullyLoaded())
                {
                    const std::string line =
                        label + " >" + leaf + "< is not fully loaded - Unable to retrieve DT-link information.";
                    // For JT parts this is logged as information, for other parts as a warning.
                    if (isJT)
                    {
                        ORVNXSysUtils_LogInfo(line);
                    }
                    else
                    {
                        ORVNXSysUtils_LogWarning(line);
                    }
                    continue;
                }
                const std::string text = "Retrieving design table expression information for part >" + leaf + "<";
                ORVNXSysUtils_LogTrace(self, "Part " + leaf + " analyzed for DT links.");
                ORVNXSysUtils_LogTrace(self, "Start    " + text);
                GetDTExpressionsOfPart(part);
                ORVNXSysUtils_LogTrace(self, "Finished " + text);
            }
        }
        // From here on, parts loaded later are not looked at, as the scan is not repeated while
        // this is 1.
        smState.designTablesRetrieved = 1;
    }
    for (const auto& cached : smState.designTableCache)
    {
        // The object needs its own copy because its Clear deletes what is in mDependencies, while
        // the cache entry stays owned by its unique_ptr.
        auto* copy = new ORVNXPartDependencyElement_s();
        CopyDependencyElement(cached.get(), copy);
        mDependencies.push_back(copy);
    }
    return 0;
}

void ORVNXPartDependencies::GetDTExpressionsOfPart(void* part)
{
    ORVNXPart* wrapper = WrapperOf(static_cast<NXOpen::BasePart*>(part));
    if (wrapper == nullptr)
    {
        return;
    }
    std::map<std::string, std::string> valid;
    std::map<std::string, std::string> invalid;
    RefdExprDocInfo(wrapper, valid, invalid);
    // The loop below reads only the first map, so documents found invalid can reach the records
    // only through this merge.
    ORVNXSysUtils_MergeMaps(valid, invalid, 1);
    // Built with the same call as mRootName, because Get compares the two for rootReferencesOnly.
    const std::string referencing = ORVNXSysUtils_GetBaseName(wrapper->GetFullPath(), 1);
    // One record for each document; the expressions that use it share the link name field.
    for (const auto& [document, expressions] : valid)
    {
        ORVNXSysUtils_LogTrace("ORVNXPartDependencies::GetDTExpressionsOfPart",
                               "DT                   - Name       >" + expressions + "<");
        ORVNXSysUtils_LogTrace("ORVNXPartDependencies::GetDTExpressionsOfPart",
                               "                       Reference  >" + document + "<");
        auto record = std::make_unique<ORVNXPartDependencyElement_s>();
        record->linkFeatureName = expressions;
        record->referencingPartName = referencing;
        record->referencedPartName = ORVNXSysUtils_GetFileName(document);
        record->referencedPartNameFull = document;
        record->refType = ORV_NXPART_REF_TYPE_DESIGN_TABLE;
        // Needs the referenced name and the type, so it runs after they are set, and before the
        // move below leaves record null.
        FinishDependencyElement(record.get());
        smState.designTableCache.push_back(std::move(record));
    }
}

void ORVNXPartDependencies::FinishDependencyElement(ORVNXPartDependencyElement_s* record)
{
    // Prefers a copy in the root folder over the path the caller entered. Folder and name are
    // joined directly, so the folder text has to end with its separator: "/work/" and "bolt" give
    // "/work/bolt.prt".
    const std::string name = WithPrtSuffix(record->referencedPartName);
    // For names with a folder in them the path stays as the caller left it, which may be empty.
    if (!IsBareFileName(record->referencedPartName))
    {
        return;
    }
    const std::string candidate = smState.folderOfRootPart + name;
    if (ORVNXSysUtils_FileExists(candidate))
    {
        ORVNXSysUtils_LogTrace("ORVNXPartDependencies::FinishDependencyElement",
                               "Found a >" + RefTypeToString(record->refType) + "< link to >" + candidate +
                                   "<, which also exists in the working dir");
        record->referencedPartNameFull = candidate;
    }
}

// ---------------------------------------------------------------- reading

int ORVNXPartDependencies::Get(std::map<std::string, ORVNXPartDependencyElement_s*>& result, int rootReferencesOnly,
                               int keyByFullPath, int includeMissingFiles, int includeRemoteFiles,
                               ORV_NXPART_TYPE partType, ORV_NXPART_REF_TYPE refTypes)
{
    // Adds to the caller's map without clearing it first. The records remain owned by this object,
    // so the caller must not delete them.
    const char* const self = "ORVNXPartDependencies::Get";
    for (ORVNXPartDependencyElement_s* record : mDependencies)
    {
        if (record == nullptr)
        {
            ORVNXSysUtils_Abort("Interal error IVX", 210);
            return 210;
        }
        // The path of an attached part takes precedence over the stored one.
        std::string path = record->part != nullptr ? record->part->GetFullPath() : record->referencedPartNameFull;
        if (path.empty())
        {
            // With "/" as separator, a record for "bolt" gets "<unknown path>/bolt.prt", so it
            // still has a distinct key and a text to show.
            path = std::string(kUnknownPath) + ORVNXSysUtils_GetPathSeparator() +
                   WithPrtSuffix(record->referencedPartName);
        }
        // Component records carry the root's name, so this drops links and design tables that
        // belong to other parts of the session.
        if (rootReferencesOnly != 0 && record->referencingPartName != mRootName)
        {
            ORVNXSysUtils_LogTrace(self,
                                   "Excluded from list due to referencing != root: " + record->referencingPartName);
            continue;
        }
        // Each object filters against its own root folder, also after a newer object moved the shared one.
        if (includeRemoteFiles == 0 && ORVNXSysUtils_GetDirectory(path) != mFolderOfRootPart)
        {
            ORVNXSysUtils_LogTrace(self, "Excluded from list due to !includeRemoteFiles: " + path);
            continue;
        }
        if (includeMissingFiles == 0 && !ORVNXSysUtils_FileExists(path))
        {
            ORVNXSysUtils_LogTrace(self, "Excluded from list due to !includeMissingFiles: " + path);
            continue;
        }
        // Checked for a record that passed the filters above, so this call has added nothing to
        // the map yet when it returns 210.
        if (partType != ORV_NXPART_TYPE_ANY)
        {
            ORVNXSysUtils_Abort("We do not allow queries for type != ORV_NXPART_TYPE_ANY in this build", 210);
            return 210;
        }
        // Here the type is a bit mask. With 100 (64 + 32 + 4) a LINKED_PART record (64) is kept,
        // as 100 & 64 is 64, and a WAVE_PD record (8) is dropped, as 100 & 8 is 0.
        if (refTypes != ORV_NXPART_REF_TYPE_ANY && (refTypes & record->refType) == 0)
        {
            ORVNXSysUtils_LogTrace(self, "Excluded from list due to desired RefType(" + RefTypeToString(refTypes) +
                                             ") : " + record->referencedPartName);
            continue;
        }
        const std::string key = keyByFullPath != 0 ? path : record->referencedPartName;
        // emplace keeps an existing entry, so the first record for a key wins. Keyed by name,
        // equally named files from different folders merge into one entry; keyed by full path they
        // stay apart.
        result.emplace(key, record);
    }
    return 0;
}

// Counts distinct keys, not records, so the result depends on keyByFullPath. Called with the same
// arguments, it tells how many entries the array form of Get will write; -1 means that the query
// failed.
int ORVNXPartDependencies::GetSize(int rootReferencesOnly, int keyByFullPath, int includeMissingFiles,
                                   int includeRemoteFiles, ORV_NXPART_TYPE partType, ORV_NXPART_REF_TYPE refTypes)
{
    std::map<std::string, ORVNXPartDependencyElement_s*> result;
    if (Get(result, rootReferencesOnly, keyByFullPath, includeMissingFiles, includeRemoteFiles, partType, refTypes) !=
        0)
    {
        return -1;
    }
    return static_cast<int>(result.size());
}

int ORVNXPartDependencies::Get(char** files, char** referencingParts, int rootReferencesOnly, int keyByFullPath,
                               int includeMissingFiles, int includeRemoteFiles, ORV_NXPART_TYPE partType,
                               ORV_NXPART_REF_TYPE refTypes)
{
    // Both arrays need one buffer of kEntryBuffer bytes for each entry. The number of entries is
    // not passed back, so the caller has to get it from GetSize first.
    std::map<std::string, ORVNXPartDependencyElement_s*> result;
    int rc =
        Get(result, rootReferencesOnly, keyByFullPath, includeMissingFiles, includeRemoteFiles, partType, refTypes);
    if (rc != 0)
    {
        return rc;
    }
    std::size_t i = 0;
    // The map yields its keys in sorted order; files[i] and referencingParts[i] belong to the same
    // record.
    for (const auto& [key, record] : result)
    {
        for (const std::string* text : std::initializer_list<const std::string*>{&key, &record->referencingPartName})
        {
            // ">=" keeps a byte for the terminator: the longest accepted text has kEntryBuffer - 1
            // characters. Entries before an overlong one are already written when 210 is returned.
            if (text->size() >= kEntryBuffer)
            {
                ORVNXSysUtils_LogError(
                    "List entry for dependent files exceeds maximum size of " + std::to_string(kEntryBuffer), *text);
                return 210;
            }
        }
        // The extra byte copies the terminating zero.
        std::memcpy(files[i], key.c_str(), key.size() + 1);
        std::memcpy(referencingParts[i], record->referencingPartName.c_str(), record->referencingPartName.size() + 1);
        ++i;
    }
    return 0;
}

// ---------------------------------------------------------------- names and dumps

std::string ORVNXPartDependencies::RefTypeToString(ORV_NXPART_REF_TYPE refType)
{
    // Matches whole values, not single bits. 100 is 64 + 32 + 4 and has its own text, but another
    // mix such as 36 (32 + 4) falls through to the error text.
    switch (static_cast<std::int32_t>(refType))
    {
    case 0: return "UNDEFINED";
    case 1: return "ROOT";
    case 2: return "COMPONENT";
    case 4: return "INTERPART";
    case 8: return "WAVE_PD";
    case 16: return "TYPE_IPE";
    case 32: return "WAVE_PID";
    case 64: return "LINKED_PART";
    case 100: return "WAVE_PID|INTERPART|LINKED_PART";
    case 128: return "DESIGN_TABLE";
    case 255: return "ANY";
    default: return "<ORV_NXPART_REF_TYPE Error!>";
    }
}

void ORVNXPartDependencies::RefTypeToStringC(ORV_NXPART_REF_TYPE refType, char* buffer)
{
    // No length is passed: the buffer must hold the longest text above, 30 characters for value
    // 100, plus the terminator.
    std::strcpy(buffer, RefTypeToString(refType).c_str());
}

// Prints the list as the last Retrieve left it and collects nothing itself.
void ORVNXPartDependencies::Dump(int indent)
{
    if (mRootPart == nullptr)
    {
        ORVNXSysUtils_LogWarning("Cannot dump dependent files of NULL part");
        return;
    }
    ORVNXSysUtils_LogInfo(DependenciesIndent(indent) + "Start    dumping dependent files of >" +
                          mRootPart->CharacteristicName() + "<");
    for (ORVNXPartDependencyElement_s* record : mDependencies)
    {
        DumpDepElem(record, indent);
    }
    // This extra output is queried from the session now and does not come from the records above.
    if (DependenciesSwitchContains("DumpXMLWaveInfo"))
    {
        ListOfWaveLinksNew();
    }
}

void ORVNXPartDependencies::DumpDepElem(ORVNXPartDependencyElement_s* record, int indent)
{
    if (record == nullptr)
    {
        ORVNXSysUtils_LogError("Cannot dump NULL dependency element");
        return;
    }
    const std::string tag = record->part != nullptr ? record->part->GetTagAsString() : "NULL";
    // Each field is padded to a fixed width, so that the records line up as columns in the log.
    ORVNXSysUtils_LogInfo(DependenciesIndent(indent) +
                          ORVNXSysUtils_PadString("[" + RefTypeToString(record->refType) + "] ", 15, 0, " ") +
                          ORVNXSysUtils_PadString("[" + record->linkFeatureName + "] ", 25, 0, " ") +
                          ORVNXSysUtils_PadString("[" + record->referencingPartName + "] ---> ", 25, 0, " ") +
                          ORVNXSysUtils_PadString("[" + record->referencedPartName + "] ", 18, 0, " ") +
                          ORVNXSysUtils_PadString("[" + tag + "] ", 8, 0, " ") +
                          ORVNXSysUtils_PadString("[" + record->referencedPartNameFull + "] ", 30, 0, " "));
}

// ---------------------------------------------------------------- WAVE links and interpart expressions

int ORVNXPartDependencies::ListOfWaveLinks()
{
    // Works like ListOfDesignTables with its own flag and cache. WAVE links and interpart
    // expressions go into the same cache, so they are always retrieved together.
    if (smState.waveLinksRetrieved == 0)
    {
        const char* const self = "ORVNXPartDependencies::ListOfWaveLinks";
        ORVNXSysUtils_LogTrace(self, "Analysing WAVE-Links of all parts in the session");
        if (NXOpen::PartCollection* parts = SessionParts())
        {
            // The working-folder preference may load parts while the scan runs:
            // the scan covers the parts in session when it started.
            std::vector<NXOpen::BasePart*> all(parts->begin(), parts->end());
            for (NXOpen::BasePart* part : all)
            {
                bool isJT = false;
                const std::string label = ScanLabel(part, isJT);
                const std::string leaf = part->Leaf().str();
                // Here partially loaded parts are always skipped; no switch is needed, unlike in
                // the design table scan.
                if (!part->IsFullyLoaded())
                {
                    const std::string line =
                        label + " >" + leaf + "< is not fully loaded - Unable to retrieve WAVE-link information.";
                    if (isJT)
                    {
                        ORVNXSysUtils_LogInfo(line);
                    }
                    else
                    {
                        ORVNXSysUtils_LogWarning(line);
                    }
                    continue;
                }
                const std::string text =
                    "Retrieving WAVE-link and interpart expression information for part >" + leaf + "<";
                ORVNXSysUtils_LogTrace(self, "Part " + leaf + " analyzed for wave links.");
                ORVNXSysUtils_LogTrace(self, "Start    " + text);
                GetWaveLinksOfPart(part);
                GetInterpartExpressionsOfPart(part);
                ORVNXSysUtils_LogTrace(self, "Finished " + text);
            }
        }
        smState.waveLinksRetrieved = 1;
    }
    // Copies again, so that Clear on this object leaves the cache intact.
    for (const auto& cached : smState.waveLinkCache)
    {
        auto* copy = new ORVNXPartDependencyElement_s();
        CopyDependencyElement(cached.get(), copy);
        mDependencies.push_back(copy);
    }
    return 0;
}

void ORVNXPartDependencies::GetWaveLinksOfPart(void* part)
{
    const char* const self = "ORVNXPartDependencies::GetWaveLinksOfPart";
    auto* nxPart = static_cast<NXOpen::BasePart*>(part);
    // NULL_TAG starts the cycle, each returned tag asks for the next object, and NULL_TAG comes
    // back at the end.
    for (tag_t object = UF_OBJ_cycle_all(nxPart->Tag(), NULL_TAG); object != NULL_TAG;
         object = UF_OBJ_cycle_all(nxPart->Tag(), object))
    {
        char* type = nullptr;
        UF_MODL_ask_feat_type(object, &type);
        // No type text means that there is nothing to compare or to free.
        if (type == nullptr)
        {
            continue;
        }
        const bool isLink = std::strncmp(type, "LINKED_", 7) == 0;
        // The text was allocated by NX and is freed here on both outcomes, after the comparison
        // has read it.
        UF_free(type);
        if (!isLink)
        {
            continue;
        }
        std::string featureName;
        std::string owningPartName;
        std::vector<std::string> sourceParts;
        std::vector<std::string> sourceFiles;
        GetWaveLinkInfo(object, featureName, owningPartName, sourceParts, sourceFiles);
        int opened = 0;
        for (const std::string& file : sourceFiles)
        {
            // Files that GetWaveLinkInfo found by name are already built on the root folder, so
            // this mainly lets through the path of a broken link.
            if (file.empty() || ORVNXSysUtils_GetDirectory(file) == smState.folderOfRootPart)
            {
                continue;
            }
            const std::string local = smState.folderOfRootPart + ORVNXSysUtils_GetFileName(file);
            if (!ORVNXSysUtils_FileExists(local))
            {
                continue;
            }
            ORVNXSysUtils_LogTrace(self, "Found a wave link to >" + file + "<, which also exists in the working dir");
            // A file of the same name lies in the root folder. Once it is open, NX may answer
            // differently for this link, which is why the link is asked again below.
            if (ORVNXPart::Open(local.c_str(), nullptr, 0, 0, ORV_CLASSIFY_VALIDATE_MODE_NONE, "",
                                ORV_NXPART_TYPE_UNDEFINED) != nullptr)
            {
                ++opened;
            }
        }
        if (opened > 0)
        {
            // GetWaveLinkInfo appends to these two lists, so the entries of the first query would
            // stay and be recorded as well.
            sourceParts.clear();
            sourceFiles.clear();
            GetWaveLinkInfo(object, featureName, owningPartName, sourceParts, sourceFiles);
        }
        // Stays NULL_TAG for a link without a transform, which is then filed as LINKED_PART. With
        // a transform, the pilo test decides between WAVE_PID and WAVE_PD.
        tag_t xform = NULL_TAG;
        UF_WAVE_ask_link_xform(object, &xform);
        ORV_NXPART_REF_TYPE refType = ORV_NXPART_REF_TYPE_LINKED_PART;
        std::string typeText = " - Type: LinkedPart";
        if (xform != NULL_TAG)
        {
            const bool pilo = UF_WAVE_is_pilo_xform(xform) != 0;
            refType = pilo ? ORV_NXPART_REF_TYPE_WAVE_PID : ORV_NXPART_REF_TYPE_WAVE_PD;
            typeText = pilo ? " - Type: PID" : " - Type: PD";
        }
        // A link with several source parts gives one record for each; both lists have the same
        // length because GetWaveLinkInfo always appends to them together.
        for (std::size_t i = 0; i < sourceParts.size(); ++i)
        {
            auto record = std::make_unique<ORVNXPartDependencyElement_s>();
            record->linkFeatureName = featureName;
            record->referencingPartName = owningPartName;
            record->referencedPartName = sourceParts[i];
            record->referencedPartNameFull = sourceFiles[i];
            record->refType = refType;
            ORVNXSysUtils_LogTrace(self, "currentObjectTag                 = " + std::to_string(object));
            ORVNXSysUtils_LogTrace(self, "linkFeatureName                  = >" + record->linkFeatureName + "<");
            ORVNXSysUtils_LogTrace(self, "referencingPartName              = >" + record->referencingPartName + "<");
            ORVNXSysUtils_LogTrace(self, "referencedPartName               = >" + record->referencedPartName + "<");
            ORVNXSysUtils_LogTrace(self, "referencedPartNameFull           = >" + record->referencedPartNameFull + "<");
            ORVNXSysUtils_LogTrace(self, "WAVE-Link - Owning part: " + owningPartName + " - Source part name: " +
                                             sourceParts[i] + " - Link feature name: " + featureName + typeText);
            FinishDependencyElement(record.get());
            // Moves ownership into the cache; record is null from here on.
            smState.waveLinkCache.push_back(std::move(record));
        }
    }
}

namespace
{

std::string GetBrokenWaveLinkName(tag_t linkFeature)
{
    std::string result;
    logical broken = 0;
    // An empty result means that the link is not broken or that the query failed; the caller
    // cannot tell the two apart.
    if (UF_WAVE_is_link_broken(linkFeature, &broken) != 0 || broken == 0)
    {
        return result;
    }
    char* partName = nullptr;
    char* objectHandle = nullptr;
    int rc = UF_WAVE_ask_broken_link_source_part(linkFeature, &partName, &objectHandle);
    if (rc != 0)
    {
        ORVNX_UF_REPORT("UF_WAVE_ask_broken_link_source_part(linkFeature, &sourcePartName, &sourceObjectHandle)", rc);
    }
    // Copied before the buffer is freed below.
    if (partName != nullptr)
    {
        result = partName;
    }
    UF_free(partName);
    UF_free(objectHandle);
    return result;
}

std::string TextOrNull(const char* text)
{
    // Building a std::string from a null pointer is undefined, so log texts go through here.
    return text != nullptr ? text : "<NULL>";
}

} // namespace

int ORVNXPartDependencies::GetWaveLinkInfo(int linkFeature, std::string& featureName, std::string& owningPartName,
                                           std::vector<std::string>& sourceParts, std::vector<std::string>& sourceFiles)
{
    const char* const self = "ORVNXPartDependencies::GetWaveLinkInfo";
    // The two names are reset, but the two lists are only appended to; a caller that reuses them
    // has to clear them.
    featureName.clear();
    owningPartName.clear();
    UF_WAVE_linked_feature_info_t info;
    int rc = UF_WAVE_init_linked_feature_info(&info);
    if (rc != 0)
    {
        ORVNX_UF_REPORT("UF_WAVE_init_linked_feature_info(&linkFeatureInfo)", rc);
    }
    rc = UF_WAVE_ask_linked_feature_info(linkFeature, &info);
    if (rc != 0)
    {
        ORVNX_UF_REPORT("UF_WAVE_ask_linked_feature_info(currentObjectTag, &linkFeatureInfo)", rc);
    }
    ORVNXSysUtils_LogTrace(self, "currentObjectTag                 = " + std::to_string(linkFeature));
    ORVNXSysUtils_LogTrace(self, "linkFeatureInfo.feature_name     = >" + TextOrNull(info.feature_name) + "<");
    ORVNXSysUtils_LogTrace(self, "linkFeatureInfo.owning_part_name = >" + TextOrNull(info.owning_part_name) + "<");
    ORVNXSysUtils_LogTrace(self, "linkFeatureInfo.source_part_name = >" + TextOrNull(info.source_part_name) + "<");
    // The texts are copied into strings because the info block is freed at the end of this method.
    featureName = info.feature_name != nullptr ? info.feature_name : "<unknown_feature_name>";
    owningPartName = info.owning_part_name != nullptr ? info.owning_part_name : "<unknown_owning_part_name>";
    const bool hasSource = info.source_part_name != nullptr;
    const std::string sourceText = hasSource ? info.source_part_name : "";
    std::vector<std::string> names;
    // Several source parts arrive in one text, separated by a comma and a blank. The blank
    // matters: "a,b" is taken as a single name.
    if (sourceText.find(", ") != std::string::npos)
    {
        for (const auto& entry : ORVNXSysUtils_SplitToMap(sourceText, ", "))
        {
            names.push_back(entry.first);
        }
    }
    else
    {
        // Also reached without any source name. The single empty entry makes the loop below run
        // once, which the broken link lookup depends on.
        names.push_back(sourceText);
    }
    // A copy on purpose, since the broken link case assigns a new name.
    for (std::string name : names)
    {
        std::string file;
        if (hasSource && IsBareFileName(name))
        {
            file = smState.folderOfRootPart + WithPrtSuffix(name);
        }
        // An empty file means that the root folder has no such part; the name is still reported.
        if (!file.empty() && !ORVNXSysUtils_FileExists(file))
        {
            file.clear();
        }
        if (!hasSource)
        {
            // For a broken link, the path that NX remembers is used without checking that it
            // exists, and the part name is derived from it.
            file = GetBrokenWaveLinkName(linkFeature);
            ORVNXSysUtils_LogTrace(self, "GetBrokenWaveLinkname            = >" + file + "<");
            name = ORVNXSysUtils_GetBaseName(file, 1);
        }
        // Always appended in pairs, as GetWaveLinksOfPart uses one index for both lists.
        sourceParts.push_back(name);
        sourceFiles.push_back(file);
    }
    rc = UF_WAVE_free_linked_feature_info(&info);
    if (rc != 0)
    {
        ORVNX_UF_REPORT("UF_WAVE_free_linked_feature_info(&linkFeatureInfo)", rc);
    }
    return 0;
}

void ORVNXPartDependencies::GetInterpartExpressionsOfPart(void* part)
{
    const char* const self = "ORVNXPartDependencies::GetInterpartExpressionsOfPart";
    auto* nxPart = static_cast<NXOpen::BasePart*>(part);
    NXOpen::ExpressionCollection* expressions = nxPart->Expressions();
    if (expressions == nullptr)
    {
        ORVNXSysUtils_LogError("NULL ptr from pPartLoc->Expressions, cannot retrieve InterpartExpressions");
        return;
    }
    std::vector<NXOpen::Expression*> visible;
    std::vector<NXOpen::NXString> references;
    // If either query throws, the references end up empty and the part yields no interpart
    // records; the scan goes on with the next part.
    try
    {
        visible = expressions->GetVisibleExpressions();
        references = expressions->GetInterpartReferences();
    }
    catch (const NXOpen::NXException& e)
    {
        ORVNXException::HandleException(e, 0);
        references.clear();
    }
    if (references.empty())
    {
        return;
    }
    ORVNXPart* wrapper = WrapperOf(nxPart);
    // Same form as mRootName, for the comparison in Get.
    const std::string referencing = wrapper != nullptr ? ORVNXSysUtils_GetBaseName(wrapper->GetFullPath(), 1) : "";
    for (const NXOpen::NXString& referenceText : references)
    {
        const std::string reference = referenceText.str();
        ORVNXSysUtils_LogTrace(self, "Interpart              Reference  >" + reference + "<");
        bool matched = false;
        // Each reference is compared with each visible expression, and each match gives a record,
        // so one reference used by 3 expressions yields 3 records.
        for (NXOpen::Expression* expression : visible)
        {
            const std::string name = expression->Name().str();
            const std::string equation = expression->Equation().str();
            ORVNXSysUtils_LogTrace(self, "Interpart expression - Name       >" + name + "<");
            ORVNXSysUtils_LogTrace(self, "                       Eqn        >" + equation + "<");
            ORVNXSysUtils_LogTrace(self, "                       Reference  >" + reference + "<");
            // Either text is enough for a match: the reference itself or "=interpart" somewhere in
            // the equation.
            if (equation.find(reference) == std::string::npos && equation.find("=interpart") == std::string::npos)
            {
                continue;
            }
            matched = true;
            ORVNXSysUtils_LogTrace(self, "                       MATCH for  >" + reference + "<");
            auto record = std::make_unique<ORVNXPartDependencyElement_s>();
            record->linkFeatureName = name;
            record->referencingPartName = referencing;
            record->referencedPartName = reference;
            // The full path is left empty here; it is filled only if the next call finds the file
            // in the root folder.
            record->refType = ORV_NXPART_REF_TYPE_INTERPART;
            FinishDependencyElement(record.get());
            smState.waveLinkCache.push_back(std::move(record));
        }
        // The reference is logged but gets no record, because there is no expression to name as
        // the link.
        if (!matched)
        {
            ORVNXSysUtils_LogError("Found an interpart reference for >" + nxPart->Leaf().str() +
                                   "<, but no matching interpart equation");
        }
    }
}

std::string ORVNXPartDependencies::GetWaveQueryXML()
{
    std::string xml;
    try
    {
        NXOpen::Session* session = NXOpen::Session::GetSession();
        NXOpen::Assemblies::AssembliesUtils* utilities = session != nullptr ? session->AssembliesUtils() : nullptr;
        NXOpen::Assemblies::WaveQuery* query = utilities != nullptr ? utilities->NewWaveQuery() : nullptr;
        // Without a session, utilities or query the result is simply an empty string.
        if (query != nullptr)
        {
            xml = query->GetInSessionPartsXml(false).str();
        }
        if (DependenciesSwitchContains("ORVNXPartDependencies::GetWaveQueryXML"))
        {
            ORVNXSysUtils_LogTrace("ORVNXPartDependencies::GetWaveQueryXML", xml);
        }
    }
    catch (const NXOpen::NXException& e)
    {
        ORVNXException::HandleException(e, 1);
        // On an exception the caller gets an empty string, never a partial text.
        xml.clear();
    }
    return xml;
}

void ORVNXPartDependencies::GetWaveQueryXMLC(char* buffer, unsigned int size)
{
    // A size of at least 1 is needed below, since even an empty result writes its terminator.
    if (buffer == nullptr || size == 0)
    {
        return;
    }
    const std::string xml = GetWaveQueryXMLWithin(size);
    // Fits because the call above returns fewer than size characters, which leaves room for the
    // terminating zero.
    std::memcpy(buffer, xml.c_str(), xml.size() + 1);
}

std::string ORVNXPartDependencies::GetWaveQueryXMLWithin(unsigned int size)
{
    std::string xml = GetWaveQueryXML();
    // With size 100, a text of 99 characters is returned and one of 100 is not. Too long a text is
    // replaced by an empty one and not cut, as cut XML could not be parsed.
    if (xml.size() < size)
        return xml;
    ORVNXSysUtils_LogWarning("Wave query XML string exceeds the size of >" + std::to_string(size) + "<");
    return std::string();
}

// Despite its name it adds no records: it only writes the session's XML to the log, and Dump calls
// it when its switch is set.
int ORVNXPartDependencies::ListOfWaveLinksNew()
{
    std::string xml;
    NXOpen::Session* session = NXOpen::Session::GetSession();
    NXOpen::Assemblies::AssembliesUtils* utilities = session != nullptr ? session->AssembliesUtils() : nullptr;
    NXOpen::Assemblies::WaveQuery* query = utilities != nullptr ? utilities->NewWaveQuery() : nullptr;
    if (query != nullptr)
    {
        xml = query->GetInSessionPartsXml(false).str();
    }
    ORVNXSysUtils_LogInfo("Start of XML wave info:");
    ORVNXSysUtils_LogInfo(xml);
    ORVNXSysUtils_LogInfo("End   of XML wave info:");
    return 0;
}
