/*
 * Lists the children of an NX component, over one level or all levels, and serves counts, walks by
 * index and dumps. GetDirectChildrenHandles asks NX for one level, CollectChildren repeats that
 * down the tree, and GetChildren packs the result into two arrays in which index i is the same
 * child as instance and as occurrence. The caller owns such a list and frees it with
 * TidyChildrenList, which leaves the wrappers alone. GetNumDirectChildren can keep its list in the
 * component's extras, from which GetDirectChild then serves indices 0, 1, 2 and so on.
 * DumpChildren asks NX itself instead.
 */
#include "nxwrapper/ORVNXComponent.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <typeinfo>
#include <unordered_map>
#include <utility>
#include <vector>

#include "nxsim/NXOpen.h"
#include "nxwrapper/ORVNXBlockPool.h"
#include "nxwrapper/ORVNXComparator.h"
#include "nxwrapper/ORVNXComponentAssembly.h"
#include "nxwrapper/ORVNXComponentHelpers.h"
#include "nxwrapper/ORVNXEquiManager.h"
#include "nxwrapper/ORVNXError.h"
#include "nxwrapper/ORVNXObjectManager.h"
#include "nxwrapper/ORVNXPartClassificator.h"
#include "nxwrapper/ORVNXSession.h"
#include "nxwrapper/ORVNXSysUtils.h"
#include "nxwrapper/ORVNXSysUtilsFiles.h"
#include "nxwrapper/ORVNXSysUtilsStrings.h"

using namespace ORVNXComponentHelpers;

namespace
{

// Room for `more` elements: the lists of all levels grow by a whole child
// list at a time, so the room at least doubles where it must grow.
void ReserveMore(std::vector<ORVNXComponent*>* list, std::size_t more)
{
    // A null list is accepted because the callers' output lists are optional. With 10 elements in
    // a capacity of 10 and 3 more to come, the room becomes max(13, 20) = 20. Reserving exactly 13
    // would copy the whole list again at the next small child list.
    if (list == nullptr || list->capacity() - list->size() >= more)
        return;
    list->reserve(std::max(list->size() + more, 2 * list->capacity()));
}

// Starts loading every line of a component wrapper that is read next.
void PrefetchWrapper(const ORVNXObject* wrapper)
{
    // The wrapper may belong to another class than ORVNXComponent, so its bytes are only
    // prefetched, which cannot fault, and never read here.
    const char* bytes = reinterpret_cast<const char*>(wrapper);
    for (std::size_t offset = 0; offset < sizeof(ORVNXComponent); offset += 64)
        __builtin_prefetch(bytes + offset);
    // The last byte needs its own prefetch when the wrapper does not start on a 64-byte boundary.
    // With 200 bytes starting at byte 60 of a line, the steps 0, 64, 128 and 192 reach four lines,
    // but the tail lies in a fifth.
    __builtin_prefetch(bytes + sizeof(ORVNXComponent) - 1);
}

// A negative indent counts as 0. Cast to an unsigned size it would ask for an enormous string.
std::string ComponentBlanks(int indent)
{
    return std::string(static_cast<std::size_t>(indent > 0 ? indent : 0), ' ');
}

} // namespace

// ---------------------------------------------------------------- children

ORVNXComponent* ORVNXComponent::KnownInstanceOf(void* occurrence, ORVNXComponent*& wrapper)
{
    // Answers from the registry alone, without a question to NX. There are two results: the
    // instance as return value, and the occurrence's own wrapper through the reference, which is
    // set even when the instance is not known. The caller then need not wrap the occurrence again.
    ORVNXObjectManager& manager = ORVNXObjectManager::GetInstance();
    ORVNXObject* registered = manager.Find(occurrence);
    // The class id must be tested before the static_cast below, which checks nothing itself.
    if (!registered || registered->GetClassId() != ORV_NXOBJECT_CLASSID_NXCOMPONENT)
        return nullptr;
    auto* component = static_cast<ORVNXComponent*>(registered);
    wrapper = component;
    // The field has three states: not asked yet, asked with the answer null, and a real instance.
    // Asked must therefore be tested before the pointer is followed.
    ORVNXComponent* instance = component->mOccurrenceAsInstance;
    // The wrapper's own flag: a search of the registry per child was a
    // cache miss of its own. The instance came from this registry.
    if (!Asked(instance) || !instance || !instance->IsHeldByRegistry())
        return nullptr;
    return instance;
}

// The caller must delete[] both handle arrays; they stay null with size 0 when there is nothing to
// list. For each child NX reports, exactly one entry is appended to each output list passed in,
// null where the child or its instance could not be got. CollectChildren relies on this to pair
// entries by index.
HNXCOMPONENTLIST ORVNXComponent::GetDirectChildrenHandles(std::vector<ORVNXComponent*>* occurrences,
                                                          std::vector<ORVNXComponent*>* knownInstances)
{
    const char* const method = "ORVNXComponent::GetDirectChildrenHandles";
    HNXCOMPONENTLIST handles{nullptr, nullptr, 0};
    TrackObject(method, this);
    if (RemovalGuardStops(method, true) || !GetHandle(1))
        return handles;
    tag_t* children = nullptr;
    const int count = UF_ASSEM_ask_all_part_occ_children(GetTag(), &children);
    if (count > 0)
    {
        handles.mSize = count;
        ReserveMore(occurrences, static_cast<std::size_t>(count));
        ReserveMore(knownInstances, static_cast<std::size_t>(count));
        handles.mInstanceHandles = new void*[static_cast<std::size_t>(count)];
        handles.mOccurrenceHandles = new void*[static_cast<std::size_t>(count)];
        // Each child is looked up in the registry and a registered one's
        // wrapper read: in a large assembly, each of them a cache miss. The
        // children are found first, and their entries and wrappers fetched
        // ahead, so that the misses overlap instead of following one another.
        std::vector<NXOpen::Assemblies::Component*> found(static_cast<std::size_t>(count));
        // The children are resolved into an array of their own, so that the two prefetch passes
        // can run ahead of the main loop. A tag without a component leaves null here and is
        // reported later.
        for (int i = 0; i < count; ++i)
            found[static_cast<std::size_t>(i)] = NXComponentOfTag(children[i]);
        // The registry is searched below only when known instances are wanted, so without that
        // list there is nothing to fetch ahead.
        if (knownInstances)
        {
            const ORVNXObjectManager& manager = ORVNXObjectManager::GetInstance();
            for (NXOpen::Assemblies::Component* child : found)
                if (child)
                    manager.PrefetchEntry(child);
            // This has to be a second pass: Find reads the entries which the first pass has
            // started to load, and only Find tells where the wrapper lies.
            for (NXOpen::Assemblies::Component* child : found)
                if (ORVNXObject* registered = child ? manager.Find(child) : nullptr)
                    PrefetchWrapper(registered);
        }
        for (int i = 0; i < count; ++i)
        {
            // The empty entries are put in first and filled in later. The continue for a missing
            // child then still leaves a slot, and index i means the same child in all lists.
            handles.mInstanceHandles[i] = nullptr;
            handles.mOccurrenceHandles[i] = nullptr;
            if (occurrences)
                occurrences->push_back(nullptr);
            if (knownInstances)
                knownInstances->push_back(nullptr);
            NXOpen::Assemblies::Component* child = found[static_cast<std::size_t>(i)];
            if (!child)
            {
                ORVNXSysUtils_LogError("Cannot get child component #" + std::to_string(i));
                continue;
            }
            // An occurrence's instance never changes: where its wrapper has asked NX
            // already and that answer is still the registered wrapper, NX is not asked again.
            ORVNXComponent* wrapper = nullptr;
            // The call may fill in wrapper although it returns null. Without the list of known
            // instances the registry is not consulted, and wrapper stays null.
            ORVNXComponent* known = knownInstances ? KnownInstanceOf(child, wrapper) : nullptr;
            if (known)
            {
                handles.mInstanceHandles[i] = known->GetHandle(1);
                knownInstances->back() = known;
            }
            else
            {
                // tag_t is unsigned, so a value below 1 is the null tag. Such a child stays in the
                // list with a null instance handle.
                const tag_t instance = UF_ASSEM_ask_inst_of_part_occ(child->Tag());
                if (instance < 1)
                    ORVNXSysUtils_LogTrace(method,
                                           "Cannot get instance component from >" + TagText(child->Tag()) + "<");
                else
                    handles.mInstanceHandles[i] = NXComponentOfTag(instance);
                // Reached with a wrapper already set when the occurrence was registered but its
                // instance was not known.
                if (!wrapper)
                    wrapper = WrapComponent(child);
            }
            handles.mOccurrenceHandles[i] = wrapper ? wrapper->GetHandle(1) : nullptr;
            if (occurrences)
                occurrences->back() = wrapper;
        }
    }
    // The tag array was allocated by NX and goes back through UF_free, not through delete.
    UF_free(children);
    return handles;
}

namespace
{

// Appends the children of a component (all levels: its direct children, then the
// list of each of them in turn). Each component's direct children are asked once,
// so the work grows with the number of occurrences. Parts on the path are
// remembered: an assembly that contains itself is not descended again.
void CollectChildren(ORVNXComponent* component, int allLevels, std::vector<ORVNXComponent*>& instances,
                     std::vector<ORVNXComponent*>& occurrences, std::vector<ORVNXPart*>& path,
                     HNXCOMPONENTLIST (*handlesOf)(ORVNXComponent*, std::vector<ORVNXComponent*>*,
                                                   std::vector<ORVNXComponent*>*))
{
    // The occurrence list is shared by all levels, so the start of this component's own children
    // has to be remembered before they are appended.
    const std::size_t first = occurrences.size();
    // The occurrences come wrapped already: looking each up again cost a
    // search of the registry per occurrence.
    std::vector<ORVNXComponent*> known;
    // The list of known instances is fresh for each component, so its index i matches index i of
    // the handles, whereas occurrences already holds the levels above.
    HNXCOMPONENTLIST handles = handlesOf(component, &occurrences, &known);
    if (handles.mSize > 0)
        ReserveMore(&instances, static_cast<std::size_t>(handles.mSize));
    const auto isKnown = [&known](int i) { return static_cast<std::size_t>(i) < known.size() && known[i]; };
    // The instances not known yet are looked up in turn: their entries and
    // wrappers are fetched ahead (see GetDirectChildrenHandles).
    const ORVNXObjectManager& manager = ORVNXObjectManager::GetInstance();
    for (int i = 0; i < handles.mSize; ++i)
        if (!isKnown(i) && handles.mInstanceHandles[i])
            manager.PrefetchEntry(handles.mInstanceHandles[i]);
    for (int i = 0; i < handles.mSize; ++i)
        if (ORVNXObject* registered = isKnown(i) ? nullptr : manager.Find(handles.mInstanceHandles[i]))
            PrefetchWrapper(registered);
    for (int i = 0; i < handles.mSize; ++i)
    {
        // One instance is pushed for each handle, which keeps instances as long as occurrences.
        // GetChildren copies both with one index.
        ORVNXComponent* instance = isKnown(i) ? known[i] : nullptr;
        instances.push_back(instance ? instance : WrapComponent(handles.mInstanceHandles[i]));
    }
    // The handle arrays are no longer needed once the wrappers are collected. They are freed
    // before the descent, so a deep tree does not hold the arrays of its upper levels.
    delete[] handles.mInstanceHandles;
    delete[] handles.mOccurrenceHandles;
    if (!allLevels)
        return;
    // The end is fixed before the recursion appends more. For children A and B the list is [A, B];
    // descending into A makes it [A, B, A1, A2], but this loop still ends after B, and A1 is
    // handled by the call made for A. Indices are used because the growing vector may move its
    // elements.
    const std::size_t last = occurrences.size();
    for (std::size_t i = first; i < last; ++i)
    {
        ORVNXComponent* child = occurrences[i];
        ORVNXPart* prototype = child ? child->GetPrototype() : nullptr;
        if (!prototype)
            continue;
        // The child itself is already listed, only its descent is in question. With parts P and Q
        // on the path, a child placing P is not descended again.
        bool onPath = false;
        for (ORVNXPart* part : path)
            onPath = onPath || part == prototype;
        if (onPath)
        {
            ORVNXSysUtils_LogError("Component >" + child->CharacteristicName() +
                                   "< contains its own assembly, its children are not listed");
            continue;
        }
        path.push_back(prototype);
        CollectChildren(child, allLevels, instances, occurrences, path, handlesOf);
        // Taking the part off again lets a sibling that places the same part be descended too;
        // only a repetition along one branch is stopped.
        path.pop_back();
    }
}

} // namespace

namespace
{
// Counts the child queries of all components, so that a list kept from a
// count is known to be the latest answer.
std::uint64_t s_childQueries = 0;
} // namespace

// Returns null both when the removal guard stops the query and when only the count is wanted, so
// null alone does not tell a failure. In the stopped case count is not written: callers set it to
// 0 beforehand.
ORVNXComponentList* ORVNXComponent::GetChildren(int allLevels, int countOnly, int& count)
{
    // Counted even if the query is stopped below. GetDirectChild compares this number to see
    // whether another query came after the count.
    ++s_childQueries;
    const char* const method = "ORVNXComponent::GetChildren";
    TrackObject(method, this);
    if (RemovalGuardStops(method, true))
        return nullptr;
    std::vector<ORVNXComponent*> instances;
    std::vector<ORVNXComponent*> occurrences;
    std::vector<ORVNXPart*> path;
    // This component's own part opens the path, so a child that places it again is listed but not
    // descended. One level needs no path.
    if (allLevels)
        path.push_back(GetPrototype());
    // A lambda without captures converts to the plain function pointer CollectChildren takes, and
    // being written inside a member it has the class's access to GetDirectChildrenHandles.
    CollectChildren(
        this, allLevels, instances, occurrences, path,
        [](ORVNXComponent* component, std::vector<ORVNXComponent*>* wrappers, std::vector<ORVNXComponent*>* known)
        { return component->GetDirectChildrenHandles(wrappers, known); });
    // NX was just asked for each child's instance: the occurrence keeps the
    // answer, so that its next listing or question does not ask again.
    for (std::size_t i = 0; i < occurrences.size() && i < instances.size(); ++i)
    {
        // A non-null instance already kept is left as it is. An unasked or null one is replaced,
        // unless one of the two wrappers was removed.
        ORVNXComponent* occurrence = occurrences[i];
        ORVNXComponent* instance = instances[i];
        if (occurrence && instance && !occurrence->WasRemoved() && !instance->WasRemoved() &&
            (!Asked(occurrence->mOccurrenceAsInstance) || !occurrence->mOccurrenceAsInstance))
            occurrence->mOccurrenceAsInstance = instance;
    }
    count = static_cast<int>(occurrences.size());
    if (countOnly)
        return nullptr;
    // A component without children gives a list with count 0, not null, so callers can tell "no
    // children" from "not listed".
    auto* list = new ORVNXComponentList{nullptr, nullptr, count};
    list->mInstances = new ORVNXComponent*[occurrences.size()];
    list->mOccurrences = new ORVNXComponent*[occurrences.size()];
    for (std::size_t i = 0; i < occurrences.size(); ++i)
    {
        list->mInstances[i] = instances[i];
        list->mOccurrences[i] = occurrences[i];
    }
    return list;
}

// The count is dropped because the list carries it. The caller frees the list, which is null if
// the query was stopped.
ORVNXComponentList* ORVNXComponent::GetDirectChildren()
{
    int count = 0;
    return GetChildren(0, 0, count);
}

// For a root occurrence the children are also told that they are their own local equivalents. That
// holds for direct children of a root only, so for any other component this is the same as
// GetDirectChildren.
ORVNXComponentList* ORVNXComponent::GetDirectChildrenOfRoot()
{
    ORVNXComponentList* list = GetDirectChildren();
    if (list && IsRootOccurrence() == 1)
        KnowLocalOccurrences(list);
    return list;
}

// The order is that of CollectChildren: the direct children together first, then the subtree of
// each in turn.
ORVNXComponentList* ORVNXComponent::GetAllChildren()
{
    int count = 0;
    return GetChildren(1, 0, count);
}

// The caller's pointer is set to null, so a second call with it does nothing.
void ORVNXComponent::TidyChildrenList(ORVNXComponentList*& list)
{
    if (!list)
        return;
    delete[] list->mInstances;
    delete[] list->mOccurrences;
    delete list;
    list = nullptr;
}

int ORVNXComponent::GetNumChildren(ORV_NXOBJECT_CHILDTYPE childType, int allLevels)
{
    return allLevels ? GetNumAllChildren(childType) : GetNumDirectChildren(childType);
}

// The child type does not matter, since a child counts once in whatever form it is asked for. The
// whole tree is still walked, though no list is built. The result is 0 if the query is stopped.
int ORVNXComponent::GetNumAllChildren(ORV_NXOBJECT_CHILDTYPE /*childType*/)
{
    int count = 0;
    GetChildren(1, 1, count);
    return count;
}

int ORVNXComponent::GetNumDirectChildren(ORV_NXOBJECT_CHILDTYPE /*childType*/)
{
    int count = 0;
    // A list already kept may belong to a running walk and is not replaced. This query still
    // raises s_childQueries: if a first count noted query 5 and a second one makes it 6, child 0
    // no longer trusts the kept list and fetches a new one.
    if (const Extra* extra = ExtraIfMade(); extra && extra->walkList)
    {
        GetChildren(0, 1, count);
        return count;
    }
    // Walks ask for the count and then for child 0, 1, ...: the list the
    // count wraps anyway serves the walk, instead of asking NX again. An
    // empty list serves no walk (every index is out of range): a count over
    // all leaves keeps nothing.
    ORVNXComponentList* list = GetChildren(0, 0, count);
    if (list && list->mCount > 0)
    {
        // The extras own the list from here on. Index -1 means that no child has been asked for
        // yet, and the query number and structure generation tell GetDirectChild whether anything
        // happened since.
        Extra& extra = Extras();
        extra.walkList = list;
        extra.walkIndex = -1;
        extra.walkQuery = s_childQueries;
        extra.walkGeneration = ORVNXObjectManager::GetStructureGeneration();
    }
    else
        TidyChildrenList(list);
    return count;
}

// Frees the list only. The extras stay, as does the position noted in them, which means nothing
// without a list.
void ORVNXComponent::DropWalkList()
{
    if (Extra* extra = ExtraIfMade(); extra && extra->walkList)
        TidyChildrenList(extra->walkList);
}

ORVNXObject* ORVNXComponent::GetDirectChild(int index, ORV_NXOBJECT_CHILDTYPE childType)
{
    const char* const method = "ORVNXComponent::GetDirectChild";
    TrackObject(method, this);
    // A walk over the indices 0, 1, 2, ... (each maybe asked in several forms) is served
    // from the list its first call built.
    Extra* walk = ExtraIfMade();
    if (walk && !walk->walkList)
        walk = nullptr;
    // A list left by a count may be old when the first child is asked for. It is used only for
    // index 0, with no child query in between and the structure generation unchanged.
    const bool fromCount = walk && walk->walkIndex == -1;
    const bool countStillHolds = !fromCount || (index == 0 && walk->walkQuery == s_childQueries &&
                                                walk->walkGeneration == ORVNXObjectManager::GetStructureGeneration());
    // With walkIndex at 2, index 2 is served again, for another form of the same child, and so is
    // 3. Index 1 or 4 gets a fresh list, as does a child whose occurrence is null or was removed
    // since.
    const bool continuesWalk = walk && countStillHolds && (index == walk->walkIndex || index == walk->walkIndex + 1) &&
                               index < walk->walkList->mCount && walk->walkList->mOccurrences[index] &&
                               !walk->walkList->mOccurrences[index]->WasRemoved();
    if (!continuesWalk)
    {
        DropWalkList();
        walk = nullptr;
        if (ORVNXComponentList* fresh = GetDirectChildren())
        {
            walk = &Extras();
            walk->walkList = fresh;
            // These two are read only while walkIndex is -1. A valid index replaces that just
            // below, and an index of -1 drops the list at the range check.
            walk->walkQuery = 0;
            walk->walkGeneration = 0;
        }
    }
    if (!walk)
        return nullptr;
    walk->walkIndex = index;
    ORVNXComponentList* list = walk->walkList;
    if (index < 0 || index >= list->mCount)
    {
        ORVNXSysUtils_LogError("Index >" + std::to_string(index) + "< is out of range [0," +
                               std::to_string(list->mCount) + "]");
        DropWalkList();
        return nullptr;
    }
    ORVNXComponent* occurrence = list->mOccurrences[index];
    ORVNXObject* result = nullptr;
    switch (childType)
    {
    case ORV_NXOBJECT_CHILDTYPE_NXCOMPONENT_INST: result = list->mInstances[index]; break;
    case ORV_NXOBJECT_CHILDTYPE_NXCOMPONENT_OCC_GLOBAL: result = occurrence; break;
    case ORV_NXOBJECT_CHILDTYPE_NXCOMPONENT_OCC_LOCAL:
    {
        // The owner part is asked with the same index for its own child, in the global form.
        // Passing on the local form would lead back to this case.
        ORVNXPart* owner = occurrence ? occurrence->GetDirectOwnerPart() : nullptr;
        result = owner ? owner->GetDirectChild(index, ORV_NXOBJECT_CHILDTYPE_NXCOMPONENT_OCC_GLOBAL) : nullptr;
        break;
    }
    case ORV_NXOBJECT_CHILDTYPE_NXPART: result = occurrence ? occurrence->GetPrototype() : nullptr; break;
    default:
        DropWalkList();
        ORVNXSysUtils_Abort(
            ComponentInternalError(method, __LINE__, __FILE__, "child type " + GetChildTypeAsString(childType)), 210);
        return nullptr;
    }
    // The extras are looked up again, so that a list dropped during the calls in the switch is not
    // touched. After the last child the walk is taken as done: with 3 children, asking for index 2
    // in a second form lists the children anew.
    if (const Extra* extra = ExtraIfMade(); extra && extra->walkList && index == extra->walkList->mCount - 1)
        DropWalkList();
    return result;
}

// Logs each child as instance and as occurrence, with the placement of the instance. The list is
// not freed; that remains with the caller.
void ORVNXComponent::DumpComponentList(ORVNXComponentList*& list)
{
    if (!list)
        return;
    for (int i = 0; i < list->mCount; ++i)
    {
        const std::string number = std::to_string(i);
        ORVNXComponent* instance = list->mInstances[i];
        ORVNXComponent* occurrence = list->mOccurrences[i];
        ORVNXSysUtils_LogInfoAlways("  INST #" + number + " - " + (instance ? instance->CharacteristicName() : "NULL"));
        ORVNXSysUtils_LogInfoAlways("  OCC  #" + number + " - " +
                                    (occurrence ? occurrence->CharacteristicName() : "NULL"));
        if (instance)
            instance->GetTransform().Dump(2, 0, 1);
    }
}

// For children A, a missing one and C the text is "<A||[NULL]||C>". A null list and an empty one
// both give "<>".
std::string ORVNXComponent::DumpComponentListOneLine(ORVNXComponentList*& list)
{
    std::string text = "<";
    if (list)
    {
        for (int i = 0; i < list->mCount; ++i)
        {
            ORVNXComponent* occurrence = list->mOccurrences[i];
            text += (i ? "||" : "") + (occurrence ? occurrence->ShortCharacteristicName() : std::string("[NULL]"));
        }
    }
    return text + ">";
}

// ---------------------------------------------------------------- dumps

namespace
{

// Switches the warning about removed objects off for a dump, and on again on every way out.
struct ComponentRemovedWarningOff
{
    ComponentRemovedWarningOff() { ORVNXObject::SetWarnOnRemovedObject(0); }
    ~ComponentRemovedWarningOff() { ORVNXObject::SetWarnOnRemovedObject(1); }
    // Copies are ruled out because the end of a copy would switch the warning on while the dump is
    // still running.
    ComponentRemovedWarningOff(const ComponentRemovedWarningOff&) = delete;
    ComponentRemovedWarningOff& operator=(const ComponentRemovedWarningOff&) = delete;
};

// The prototypes of the occurrences whose children a dump is writing, outermost first.
std::vector<ORVNXPart*>& DumpPath()
{
    // One path is shared by all nested DumpChildren calls, so each call must take off exactly the
    // entry it put on.
    static std::vector<ORVNXPart*> path;
    return path;
}

} // namespace

void ORVNXComponent::ObjectManagerDump(int indent)
{
    Dump(indent);
}

void ORVNXComponent::Dump(int indent)
{
    ComponentRemovedWarningOff warningOff;
    void* handle = GetHandle(1);
    if (!handle)
    {
        ORVNXSysUtils_LogError("ORVNXComponent::Dump : handle == NULL");
        return;
    }
    const std::string prefix = ComponentBlanks(indent);
    // Both markers are tested before the NX object behind the handle is asked anything, since for
    // a removed component that object may be gone.
    if (IsMarked(WAS_REMOVED, ORV_NXOBJECT_MARKER_FILTERING_MUST_BE_SET))
    {
        ORVNXSysUtils_LogInfo(prefix + "Component >" + GetTagAsString() + "< was removed");
        return;
    }
    if (IsMarked(WAS_IMPLICITLY_REMOVED, ORV_NXOBJECT_MARKER_FILTERING_MUST_BE_SET))
    {
        ORVNXSysUtils_LogInfo(prefix + "Component >" + GetTagAsString() + "< was implicitly removed");
        return;
    }
    const bool onlyTags = ORVNXSysUtils_HasTestSwitch("DumpOnlyTags");
    const bool markers = ORVNXSysUtils_HasTestSwitch("DumpMarkers");
    NXOpen::Assemblies::Component* component = AsComponent(handle);
    const bool occurrence = component->IsOccurrence();
    const bool root = IsRootOccurrence() == 1;
    const ORVNXTransform transform = GetTransform();
    // The marks behind the name tell the placement: [T*] stands for one that is not the identity,
    // [T%] for one that mirrors.
    ORVNXSysUtils_LogInfo(prefix + "Start    dumping " + (root ? "ROOT-" : "") +
                          (occurrence ? "OCC-COMP" : "INST-COMP") + " >" + CharacteristicName() + "<" +
                          (transform.IsIdentity() ? "" : "  [T*]") + (transform.IsMirror() ? "  [T%]" : ""));
    if (markers)
        DumpMarkers(indent);
    ORVNXSysUtils_LogInfo(prefix + "Tag          = >" + TagText(component->Tag()) + "<");
    if (!onlyTags)
        ORVNXSysUtils_LogInfo(prefix + "Name         = >" + component->Name().str() + "<");
    if (ORVNXComponent* local = GetLocalEquivalent())
        ORVNXSysUtils_LogInfo(prefix + "LocalEquivI  = >" + local->GetTagAsString() + "<");
    if (occurrence)
    {
        const std::string displayName = component->DisplayName().str();
        if (!onlyTags)
            ORVNXSysUtils_LogInfo(prefix + "DisplayName  = >" + displayName + "<");
        // The prototype stays null if it throws, if there is none, or if it is no part. These
        // cases are reported alike, with the file name of the broken link.
        NXOpen::Part* prototype = nullptr;
        try
        {
            prototype = dynamic_cast<NXOpen::Part*>(component->Prototype());
        }
        catch (const NXOpen::NXException& exception)
        {
            ORVNXException::HandleException(exception, 0);
        }
        if (!prototype && !onlyTags)
        {
            ORVNXSysUtils_LogInfo(prefix + "Prototype    = >" + displayName + "< --- Not loaded or not retrievable");
            ORVNXSysUtils_LogInfo(prefix + "BL-FN        = >" + GetBrokenLinkFileName() + "<");
        }
    }
    if (!onlyTags)
    {
        DumpAttributes(indent);
        transform.Dump(indent, 0, 0);
    }
}

// Starting at indent 0, a child's instance is written at 2 and its occurrence at 4, then a
// grandchild's instance at 6 and its occurrence at 8. With dump_only_direct_children only the
// instances are written, and only dump_all_children goes deeper than one level.
void ORVNXComponent::DumpChildren(int indent, dump_type scope)
{
    void* handle = GetHandle(0);
    if (!handle)
    {
        ORVNXSysUtils_LogError("ORVNXComponent::DumpChildren : handle == NULL");
        return;
    }
    if (!AsComponent(handle)->IsOccurrence())
    {
        ORVNXSysUtils_LogError("Called ORVNXComponent::DumpChildren on a non-occurrence component");
        return;
    }
    DumpPath().push_back(GetPrototype());
    struct PathEntry
    {
        // The entry is popped on every way out, exceptions included. A leftover part would make
        // later dumps report repetitions that do not exist.
        ~PathEntry() { DumpPath().pop_back(); }
    } pathEntry;
    tag_t* children = nullptr;
    const int count = UF_ASSEM_ask_all_part_occ_children(AsComponent(handle)->Tag(), &children);
    for (int i = 0; i < count; ++i)
    {
        NXOpen::Assemblies::Component* child = NXComponentOfTag(children[i]);
        if (!child)
        {
            ORVNXSysUtils_LogError("Cannot get child component #" + std::to_string(i));
            continue;
        }
        const tag_t instance = UF_ASSEM_ask_inst_of_part_occ(child->Tag());
        if (instance > 0)
        {
            if (ORVNXComponent* wrapper = WrapComponent(NXComponentOfTag(instance)))
                wrapper->Dump(indent + 2);
        }
        if (scope == dump_only_direct_children)
            continue;
        ORVNXComponent* occurrence = WrapComponent(child);
        if (!occurrence)
            continue;
        occurrence->Dump(indent + 4);
        if (scope != dump_all_children)
            continue;
        // An assembly that contains itself is dumped down to its first repetition only.
        ORVNXPart* prototype = occurrence->GetPrototype();
        // Prototypes that could not be got are also on the path as null. They must not count as
        // equal to each other, hence the test for null in the loop.
        bool repeats = false;
        for (ORVNXPart* above : DumpPath())
            repeats = repeats || (prototype && above == prototype);
        if (repeats)
        {
            ORVNXSysUtils_LogError("Component >" + occurrence->CharacteristicName() +
                                   "< contains its own assembly, its children are not dumped");
            continue;
        }
        occurrence->DumpChildren(indent + 4, dump_all_children);
    }
    UF_free(children);
}
