/*
 * Finds, adds, removes and replaces children of an NX component, marks the wrappers that lose
 * their NX object with a removal, and changes hiding and suppression. Matching and removing walk a
 * list from GetChildren and let ChildMatches load each child into the comparator; the list must
 * then be freed with TidyChildrenList. Adding and removing are carried out by the component
 * assembly of the direct owner. Names, pointers and broken states kept in the wrappers must be
 * reset after a change in NX, or later questions get the old answer.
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

// ---------------------------------------------------------------- matching

namespace
{

// The trace flag shared by the editing operations, decided on first use.
bool WrapperTracing()
{
    // The switch is read once per run, so setting it later has no effect here. The other switches
    // in these methods are read at each call.
    static const bool on = ORVNXSysUtils_HasTestSwitch("ORVNXWrapper") != 0;
    return on;
}

} // namespace

// The comparator must already hold the criteria; this loads the child as its right side and leaves
// it there. A missing occurrence is no match. A missing instance is tolerated, and the child is
// then compared with a default transform.
bool ORVNXComponent::ChildMatches(ORVNXComparator& comparator, ORVNXComponentList* list, int index)
{
    ORVNXComponent* instance = list->mInstances[index];
    ORVNXComponent* occurrence = list->mOccurrences[index];
    if (!occurrence)
        return false;
    // Most comparisons go by names and markers: the placement is read only
    // when it is compared.
    ORVNXTransform transform;
    if (instance && comparator.ComparesTrafos())
        transform = instance->GetTransform();
    // A right side that could not be set up would still hold the previous child's values.
    if (comparator.SetupRight(occurrence, &transform) != 0)
        return false;
    return comparator.IsFullMatch();
}

// Call this only with the direct children of a root occurrence. Deeper occurrences are not their
// own local equivalents, and the links set here would be wrong for them.
void ORVNXComponent::KnowLocalOccurrences(ORVNXComponentList* list)
{
    for (int i = 0; list && i < list->mCount; ++i)
    {
        ORVNXComponent* instance = list->mInstances[i];
        ORVNXComponent* occurrence = list->mOccurrences[i];
        if (!instance || !occurrence)
            continue;
        // Only an unasked link is filled in. An answer already there is kept, even if it is null.
        if (!Asked(instance->mInstanceAsLocalOccurrence))
            instance->mInstanceAsLocalOccurrence = occurrence;
        // Each occurrence is its own local equivalent and knows its instance:
        // placing a matched child asks both, NX once per child otherwise.
        if (occurrence->WasRemoved() || instance->WasRemoved())
            continue;
        if (!Asked(occurrence->mOccurrenceAsInstance))
            occurrence->mOccurrenceAsInstance = instance;
        if (!Asked(occurrence->mLocalEquivalent))
            occurrence->mLocalEquivalent = occurrence;
    }
}

// Makes the comparison of ChildMatches for this one occurrence, without a list. Here a missing
// instance is an error and gives 0, even if the placement is not compared.
int ORVNXComponent::Matches(ORVNXComparator& comparator)
{
    ORVNXComponent* instance = GetOccurrenceAsInstance();
    if (!instance)
    {
        ORVNXSysUtils_LogError("ORVNXComponent::Matches : cannot get instance comp from " + ShortCharacteristicName());
        return 0;
    }
    ORVNXTransform transform;
    if (comparator.ComparesTrafos())
        transform = instance->GetTransform();
    if (comparator.SetupRight(this, &transform) != 0)
        return 0;
    return comparator.IsFullMatch() ? 1 : 0;
}

// Depth 0 searches the direct children, any other value all levels. The result is null both for no
// match and for a failure, and the failures write an error line. The returned wrapper outlives the
// list, which owns its arrays only.
ORVNXComponent* ORVNXComponent::GetMatchingChildComponent(ORVNXComparator& comparator, int depth)
{
    const std::string method = "ORVNXComponent::GetMatchingChildComponent";
    TrackObject(method, this);
    const bool trace = WrapperTracing() || ORVNXSysUtils_HasTestSwitch("ORVNXComponent::");
    if (!GetHandle(0))
    {
        ORVNXSysUtils_LogError(method + " : handle == NULL");
        return nullptr;
    }
    int count = 0;
    ORVNXComponentList* list = GetChildren(depth, 0, count);
    if (!list)
    {
        ORVNXSysUtils_LogError(method + " : child list == NULL");
        return nullptr;
    }
    // With the links known, placing the matched child afterwards need not ask NX for them. They
    // hold for the direct children of a root only, hence both conditions.
    if (depth == 0 && IsRootOccurrence() == 1)
        KnowLocalOccurrences(list);
    const std::string separator = " ===========================";
    if (trace)
    {
        ORVNXSysUtils_LogInfo(method + separator);
        ORVNXSysUtils_LogInfo(method + " Starting with comparator  :");
        comparator.Dump(0, 0);
    }
    const bool findDuplicates = ORVNXSysUtils_HasTestSwitch("FindDuplicateChildMatches") != 0;
    ORVNXComponent* result = nullptr;
    for (int i = 0; i < list->mCount; ++i)
    {
        const bool match = ChildMatches(comparator, list, i);
        ORVNXComponent* occurrence = list->mOccurrences[i];
        if (trace)
        {
            ORVNXSysUtils_LogInfo(method + separator);
            ORVNXSysUtils_LogInfo(method + " : comparing child #" + std::to_string(i) + " - " +
                                  (occurrence ? occurrence->CharacteristicName() : "NULL"));
        }
        if (!match)
            continue;
        if (trace)
            ORVNXSysUtils_LogInfo(method + " :           child #" + std::to_string(i) + " is a full match");
        // Reached for a second match only with the duplicate switch on, as the loop otherwise ends
        // at the first. If children 1 and 4 match, child 1 is returned without the switch; with
        // it, a warning is written and child 4 is returned.
        if (result)
        {
            ORVNXSysUtils_LogWarning("Found a duplicate child of >" + ShortCharacteristicName() + "< within >" +
                                     GetDirectOwnerPartName() + "< matching the following comparator:");
            ORVNXSysUtils_LogInfo("(Use testswitch >ORVNXComponent::< to debug)");
            comparator.Dump(0, 0);
        }
        result = occurrence;
        if (!findDuplicates)
            break;
    }
    if (trace)
    {
        ORVNXSysUtils_LogInfo(method + " Finished with pRet = " + (result ? result->GetTagAsString() : "NULL"));
        ORVNXSysUtils_LogInfo(method + separator);
    }
    TidyChildrenList(list);
    return result;
}

// ---------------------------------------------------------------- adding and removing children

ORVNXComponent* ORVNXComponent::AddComponent(const char* partFile, ORVNXTransform& transform, const char* name,
                                             const char* stableId)
{
    // Null texts become empty strings, since a std::string cannot be built from null. The path is
    // copied because AddComponentInt takes a reference it may change, and such a change ends with
    // this copy.
    std::string file = partFile ? partFile : "";
    return AddComponentInt(file, transform, name ? name : "", stableId ? stableId : "");
}

ORVNXComponent* ORVNXComponent::AddComponentInt(std::string& partFile, ORVNXTransform& transform,
                                                const std::string& name, const std::string& stableId)
{
    const std::string method = "ORVNXComponent::AddComponentInt";
    TrackObject(method, this);
    // The component does no adding itself. It looks up the assembly that directly owns it and
    // passes everything on, including the reference to the path, so a change made there does reach
    // this caller.
    ORVNXComponentAssembly* assembly = GetDirectOwnerAssembly();
    if (!assembly)
    {
        ORVNXSysUtils_LogError(method + " : direct owner == NULL");
        return nullptr;
    }
    return assembly->AddComponentInt(partFile, transform, name, stableId);
}

ORVNXComponent* ORVNXComponent::AddComponent(ORVNXPart& part, ORVNXTransform& transform, const std::string& name,
                                             const std::string& stableId)
{
    const std::string method = "ORVNXComponent::AddComponent";
    TrackObject(method, this);
    // The same route as AddComponentInt, for a part that already has a wrapper. Null means that
    // there is no owner assembly or that the assembly added nothing.
    ORVNXComponentAssembly* assembly = GetDirectOwnerAssembly();
    if (!assembly)
    {
        ORVNXSysUtils_LogError(method + " : direct owner == NULL");
        return nullptr;
    }
    return assembly->AddComponent(part, transform, name, stableId);
}

// Returns 0 when the walk was completed and 1 on a failure; how many children went is told by
// removed alone. Matching children that NX keeps are not counted and are no failure.
int ORVNXComponent::RemoveChildComponents(ORVNXComparator& comparator, int depth, int& removed)
{
    const std::string method = "ORVNXComponent::RemoveChildComponents";
    // Set before the first return, so the caller never reads an old count.
    removed = 0;
    TrackObject(method, this);
    const bool trace = WrapperTracing() || ORVNXSysUtils_HasTestSwitch("ORVNXComponent::");
    // Kept for the end of the method, where it is compared with the root NX has after the
    // removals.
    void* handle = GetHandle(0);
    if (!handle)
    {
        ORVNXSysUtils_LogError(method + " : handle == NULL");
        return 1;
    }
    ORVNXComponentAssembly* assembly = GetDirectOwnerAssembly();
    if (!assembly)
    {
        ORVNXSysUtils_LogError(method + " : direct owner == NULL");
        return 1;
    }
    // Without an owner part nothing is removed, but this counts as done: the result is 0 with
    // removed at 0, not an error.
    if (assembly->IsMarked(WO_OWNERPART, ORV_NXOBJECT_MARKER_FILTERING_MUST_BE_SET))
    {
        ORVNXSysUtils_LogWarning(method + " : direct owner compassy (" + assembly->GetTagAsString() +
                                 ") has no owner part, do not proceed");
        return 0;
    }
    // Asked before the removals, since the root component may no longer exist after them.
    const bool isRoot = IsRootOccurrence() == 1;
    const std::string separator = " =========================";
    // A fresh child list, traced with the criteria when tracing is on; null after its error line.
    auto freshList = [&]() -> ORVNXComponentList*
    {
        int count = 0;
        ORVNXComponentList* list = GetChildren(depth, 0, count);
        if (!list)
        {
            ORVNXSysUtils_LogError(method + " : child list == NULL");
            return nullptr;
        }
        if (depth == 0 && isRoot)
            KnowLocalOccurrences(list);
        if (trace)
        {
            ORVNXSysUtils_LogInfo(method + separator);
            ORVNXSysUtils_LogInfo(method + " : comparator:");
            comparator.Dump(0, 0);
            ORVNXSysUtils_LogInfo(method + separator);
            ORVNXSysUtils_LogInfo(method + " : childlist:");
            DumpComponentList(list);
        }
        return list;
    };
    // Child i of the list: 1 removed, 0 left in place, -1 NX failed to remove a matching child.
    auto removeIfMatching = [&](ORVNXComponentList* list, int i) -> int
    {
        // Removing one child can take others of the same list with it. Those are skipped before
        // the comparator or the trace asks them anything.
        ORVNXComponent* occurrence = list->mOccurrences[i];
        if (!occurrence || occurrence->WasRemoved())
            return 0;
        const bool match = ChildMatches(comparator, list, i);
        if (trace)
            ORVNXSysUtils_LogInfo(method + " : comparing child #" + std::to_string(i) + " - " +
                                  occurrence->CharacteristicName());
        // Children that were suppressed in place of a removal, or that NX refused to remove
        // before, are left alone. Trying them again would only repeat the refusal.
        if (!match || occurrence->IsMarked(IS_NX_SUPPRESSED_BY_DRAVONEL, ORV_NXOBJECT_MARKER_FILTERING_MUST_BE_SET) ||
            occurrence->IsMarked(CANNOT_BE_REMOVED, ORV_NXOBJECT_MARKER_FILTERING_MUST_BE_SET))
            return 0;
        if (trace)
            ORVNXSysUtils_LogInfo(method + " : matching  child #" + std::to_string(i) + " - " +
                                  occurrence->CharacteristicName());
        // NX edits the work part, so the owner is made display and work part before one of its
        // components is removed.
        if (ORVNXPart* ownerPart = assembly->GetOwnerPart())
        {
            ownerPart->SetDisplay();
            ownerPart->SetWork();
        }
        const int rc = assembly->RemoveChildComponent(*occurrence);
        // RemoveChildComponent gives 0 for removed, 1 for a null handle and 2 for left in NX.
        // These become 1, -1 and 0, so the callers can add the outcome to removed as it is and
        // stop at a negative one.
        return rc == 1 ? -1 : (rc == 0 ? 1 : 0);
    };
    auto fail = [&](ORVNXComponentList* list)
    {
        // The list is freed before the abort, which may not come back. If it does, the 1 is passed
        // on as the failure.
        TidyChildrenList(list);
        ORVNXSysUtils_Abort(method + " : Severe error", 210);
        return 1;
    };
    if (!trace)
    {
        // One walk over one list: a removal changes neither the placement nor the names of the
        // other children, so every child is compared once (not once per removal), and a child
        // below one removed before is gone with it.
        ORVNXComponentList* list = freshList();
        if (!list)
            return 1;
        // The list stays as it was fetched while children are removed from NX. It is the removed
        // check in removeIfMatching that keeps the walk away from entries that are gone.
        for (int i = 0; i < list->mCount; ++i)
        {
            const int outcome = removeIfMatching(list, i);
            if (outcome < 0)
                return fail(list);
            removed += outcome;
        }
        TidyChildrenList(list);
    }
    else
    {
        // Traced, the removal shows its passes: a fresh list, walked up to its
        // first removal, until a pass removes nothing. It removes what the one
        // walk removes.
        for (bool again = true; again;)
        {
            // For 3 matching children among 5 there are four passes: three end at their removal,
            // the fourth finds nothing and ends the loop. Since a further pass needs a removal, a
            // child that NX refuses cannot keep the loop going.
            ORVNXComponentList* list = freshList();
            if (!list)
                return 1;
            again = false;
            for (int i = 0; i < list->mCount && !again; ++i)
            {
                const int outcome = removeIfMatching(list, i);
                if (outcome < 0)
                    return fail(list);
                removed += outcome;
                again = outcome == 1;
            }
            // The only child gone, the component has no list left to walk.
            if (list->mCount == 1)
                again = false;
            TidyChildrenList(list);
        }
    }
    // Without children NX drops the root component: this wrapper stands for nothing now.
    if (removed > 0 && isRoot && assembly->GetRootComponentHandle() != handle)
    {
        // NX has another root component now, or none. The marker keeps this wrapper from being
        // used for the old one, and the owner part has to forget the handle it kept as well.
        if (!IsMarked(WAS_REMOVED, ORV_NXOBJECT_MARKER_FILTERING_MUST_BE_SET))
            SetMarker(WAS_REMOVED);
        if (ORVNXPart* owner = assembly->GetOwnerPart())
            owner->ResetRootComponentHandle();
        else
            ORVNXSysUtils_LogWarning(method + " : component (" + GetTagAsString() + ") has no owner part");
    }
    return 0;
}

// ---------------------------------------------------------------- replacement

ORVNXComponent* ORVNXComponent::ReplaceComponentCPP(ORVNXComponent* occurrence, const char* path, int check)
{
    // Replaces one occurrence through NX's replace builder. The new occurrence is returned only if
    // check is set; otherwise the result is null even after a success. The check expects an owner
    // with exactly one child, so it suits only parts of that form. A check that fails marks the
    // owner MUST_NOT_BE_SAVED.
    const std::string method = "ORVNXComponent::ReplaceComponentCPP";
    const bool trace = WrapperTracing() || ORVNXSysUtils_HasTestSwitch(method);
    if (!occurrence || occurrence->IsOccurrence() != 1 || !path)
    {
        ORVNXSysUtils_Abort(ComponentInternalError(method, __LINE__, __FILE__, "Not an occurrence"), 210);
        return nullptr;
    }
    // The text is built now because the occurrence's name is reset after the replacement, and the
    // later messages should still name the old component.
    const std::string what = "replace component >" + occurrence->ShortCharacteristicName() + "< with >" +
                             ORVNXSysUtils_GetFileName(path) + "< (C++)";
    ORVNXSysUtils_LogInfoAlways("Start    to " + what);
    ORVNXPart* owner = occurrence->GetDirectOwnerPart();
    void* ownerHandle = owner ? owner->GetHandle(0) : nullptr;
    if (!ownerHandle)
    {
        ORVNXSysUtils_LogError(method + " : no owner part for >" + occurrence->ShortCharacteristicName() + "<");
        return nullptr;
    }
    owner->SetDisplay();
    owner->SetWork();
    auto* nxOwner = static_cast<NXOpen::BasePart*>(ownerHandle);
    NXOpen::Assemblies::ReplaceComponentBuilder* builder = nxOwner->AssemblyManager()->CreateReplaceComponentBuilder();
    const bool allInOne = ORVNXSysUtils_HasTestSwitch("ReplaceAllInOne") != 0;
    // Only this occurrence is handed over. Whether NX also replaces the others is decided by the
    // ReplaceAllInOne switch through the next call.
    builder->ComponentsToReplace()->Add(AsComponent(occurrence->GetHandle(0)));
    builder->SetReplaceAllOccurrences(allInOne);
    // The new component is named after the replacement file. The name type set below must be
    // AsSpecified for NX to use this name.
    builder->SetComponentName(NXOpen::NXString(ORVNXSysUtils_GetBaseName(path, 1), NXOpen::NXString::NXStringModeUTF8));
    builder->SetReplacementPart(NXOpen::NXString(path));
    builder->SetComponentNameType(NXOpen::Assemblies::ReplaceComponentBuilder::ComponentNameOptionAsSpecified);
    // The component keeps the reference set it has, so none is passed.
    builder->SetComponentReferenceSetType(NXOpen::Assemblies::ReplaceComponentBuilder::ComponentReferenceSetMaintain,
                                          nullptr);
    builder->RegisterReplacePartLoadStatus();
    builder->SetMaintainRelationships(true);
    if (trace)
        owner->DumpChildComponents(0);
    // The child line is taken before the commit, as the comparison with the line taken afterwards
    // is what tells whether NX really replaced something.
    const std::string oldList = owner->DumpChildComponentsOneLine();
    ORVNXSysUtils_LogTrace("", "Commit " + what);
    try
    {
        builder->Commit();
    }
    catch (const NXOpen::NXException& exception)
    {
        // The method goes on after an exception: the builder still has to be destroyed, and the
        // comparison of the child lines then shows that nothing changed.
        ORVNXException::HandleException(exception, 0);
    }
    ORVNXSysUtils_LogInfoAlways("Finished to " + what);
    builder->Destroy();
    ORVNXSysUtils_LogTrace("", "Finished to destroy the component replace facility");
    if (trace)
        owner->DumpChildComponents(0);
    // This must come before the new line is written. A name kept from before could otherwise make
    // the two lines equal and a good replacement look like a failed one.
    occurrence->ResetShortCharacteristicName();
    const std::string newList = owner->DumpChildComponentsOneLine();
    const bool unchanged = oldList == newList;
    if (unchanged)
    {
        // Equal lines count as not replaced. That also covers a replacement by a part whose line
        // reads the same as before. Without the abort switch this is a warning, and the kept state
        // of the occurrence stays as it is.
        const std::string message = "Replacement seems not to have worked, old/new child occ lists are identical";
        if (ORVNXSysUtils_HasTestSwitch("AbortOnFailingReplacement"))
        {
            ORVNXSysUtils_Abort(ComponentInternalError(method, __LINE__, __FILE__, message), 210);
            return nullptr;
        }
        ORVNXSysUtils_LogWarning(message, newList);
    }
    else
    {
        // The occurrence places the new part now: its broken state and the prototype it
        // keeps are to be asked again.
        occurrence->UnsetMarker(IS_BROKEN);
        occurrence->ResetIsBroken();
        occurrence->ResetPointerCaches();
        if (trace)
        {
            ORVNXSysUtils_LogInfoAlways("compsInOneLineOld = " + oldList);
            ORVNXSysUtils_LogInfoAlways("compsInOneLineNew = " + newList);
        }
    }
    // Without the check the warning above is all: the owner keeps the run's other
    // changes and is saved as usual.
    bool failed = false;
    ORVNXComponent* result = nullptr;
    if (check)
    {
        // Only with a single child is it certain that child 0 is the replaced one. With two or
        // more, the position after the replacement would not tell.
        if (owner->GetNumDirectChildren(ORV_NXOBJECT_CHILDTYPE_NXCOMPONENT_OCC_LOCAL) != 1)
        {
            ORVNXSysUtils_LogWarning(method + " : father does not have exactly ONE child after ReplaceComponent()");
            failed = true;
        }
        else
        {
            result =
                dynamic_cast<ORVNXComponent*>(owner->GetDirectChild(0, ORV_NXOBJECT_CHILDTYPE_NXCOMPONENT_OCC_LOCAL));
            // The prototype's full path is compared with the path exactly as it was passed in. The
            // caller has to give it in the form GetFullPath uses, or a good replacement is
            // reported as failed.
            ORVNXPart* pointed = result ? result->GetPrototype() : nullptr;
            if (!pointed)
            {
                ORVNXSysUtils_LogWarning("ReplaceComponent() : pPointed = >NULL<");
                failed = true;
            }
            else if (pointed->GetFullPath() != path)
            {
                ORVNXSysUtils_LogWarning("ReplaceComponent() : pPointed = >" + pointed->ShortCharacteristicName() +
                                         "< is not the expected part");
                failed = true;
            }
        }
    }
    if (failed)
    {
        ORVNXSysUtils_LogError(
            "ReplaceComponent() has failed for component >" + occurrence->ShortCharacteristicName() + "<",
            "Do not save the owner >" + owner->ShortCharacteristicName() + "< (via markup MUST_NOT_BE_SAVED)");
        // The marker concerns the owner, because the changed child list would be written with the
        // owner's file.
        owner->SetMarker(MUST_NOT_BE_SAVED);
    }
    if (!check)
    {
        ORVNXSysUtils_LogInfoAlways("Finished to " + what);
        return nullptr;
    }
    if (result)
    {
        // The wrapper found by the check need not be the one passed in, so its broken state is
        // reset as well.
        result->UnsetMarker(IS_BROKEN);
        result->ResetIsBroken();
    }
    ORVNXSysUtils_LogInfoAlways("Finished to " + what + " , new tag = " + (result ? result->GetTagAsString() : "-1"));
    return result;
}

// Replaces the component through the UF substitute call, which works on the instance rather than
// the occurrence. The component keeps its present name and gets the reference set FINAL_PART,
// whereas ReplaceComponentCPP keeps the reference set and takes the name from the file. Here no
// check of the result follows.
ORVNXComponent* ORVNXComponent::ReplaceComponent(ORVNXComponent* occurrence, const char* path)
{
    const std::string method = "ORVNXComponent::ReplaceComponent";
    if (!occurrence || occurrence->IsOccurrence() != 1 || !path)
    {
        ORVNXSysUtils_Abort(ComponentInternalError(method, __LINE__, __FILE__, "Not an occurrence"), 210);
        return nullptr;
    }
    // The name is copied first, since it is both the new component's name in the call below and
    // the text of the messages after the reset.
    const std::string name = occurrence->ShortCharacteristicName();
    const std::string what = "replace component >" + name + "< with >" + path + "<";
    ORVNXSysUtils_LogInfoAlways("Start    to " + what);
    ORVNXPart* owner = occurrence->GetDirectOwnerPart();
    ORVNXComponent* instance = occurrence->GetOccurrenceAsInstance();
    if (!owner || !instance)
    {
        ORVNXSysUtils_LogError(method + " : no owner part or instance for >" + name + "<");
        return nullptr;
    }
    owner->SetDisplay();
    owner->SetWork();
    // The call takes the tag by address and may write back another one, so from here on tag, and
    // no longer the instance wrapper, stands for the component.
    tag_t tag = instance->GetTag();
    UF_PART_load_status_t status{};
    ORVNX_UF_REPORT("UF_ASSEM_substitute_component(&instTag, path, name, \"FINAL_PART\", -1, &loadStatus)",
                    UF_ASSEM_substitute_component(&tag, path, name.c_str(), "FINAL_PART", -1, &status));
    ORVNXError::ReportLoadStatus(&status);
    // The kept prototype and relations describe the old part.
    occurrence->ResetPointerCaches();
    instance->ResetPointerCaches();
    ORVNXComponent* result = nullptr;
    // A tag without an object gives null as the result. Otherwise the instance is wrapped and
    // turned into its occurrence in the owner, as callers pass and expect occurrences.
    if (NXOpen::NXObjectManager::Get(tag))
    {
        ORVNXComponent* replaced = WrapComponent(NXOpen::NXObjectManager::Get(tag));
        result = replaced ? replaced->GetInstanceAsLocalOccurrence() : nullptr;
    }
    occurrence->ResetShortCharacteristicName();
    occurrence->ResetIsBroken();
    ORVNXSysUtils_LogInfoAlways("Finished to " + what + " , new tag = " + std::to_string(tag));
    return result;
}

// ---------------------------------------------------------------- orphans, hiding, suppression changes

int ORVNXComponent::CollectOrphans(std::vector<ORVNXComponent*>& orphans)
{
    // Gathers the wrappers that lose their NX object when this component is removed. It must run
    // while the component still exists, because the instance, the equivalents and the children are
    // asked for here. Nothing is marked yet, and a wrapper may be gathered twice. The result is 1
    // if NX threw.
    const std::string method = "ORVNXComponent::MarkOrphans";
    TrackObject(method, this);
    // These checks only write to the log; the gathering goes on after each of them.
    if (m_checkForRemoved)
    {
        if (WasRemoved())
            ORVNXSysUtils_LogTrace(method, GetTagAsString() + " was removed");
        else if (!GetHandle(1))
            ORVNXSysUtils_LogError(method + " : handle == NULL");
        else if (IsOccurrence() == 0)
            ORVNXSysUtils_LogError(method + " : Called for non-occ component " + GetTagAsString());
    }
    const bool trace = WrapperTracing() || ORVNXSysUtils_HasTestSwitch(method);
    if (trace)
    {
        ORVNXSysUtils_LogInfo(method + " - Entering for [" + GetTagAsString() + "] on " + GetGlobalOwnerPartName());
        ORVNXSysUtils_IncreaseIndent(2);
    }
    // A suppressed component is marked as well: its NX objects go with the removal all
    // the same, and a wrapper left registered would point at deleted objects.
    int result = 0;
    try
    {
        ORVNXComponent* instance = GetOccurrenceAsInstance();
        ORVNXObjectList equivalents = GetGlobalEquivalents();
        if (trace)
            equivalents.Dump(1, 0);
        ORVNXComponentList* children = GetAllChildren();
        // The instance belongs to the part that directly owns the component. It is therefore taken
        // only when this is the local occurrence, not when it is an equivalent seen from an
        // assembly further up.
        if (instance && IsLocalEquivalent() == 1)
        {
            if (trace)
                ORVNXSysUtils_LogInfo("Set marker on instance equivalent");
            orphans.push_back(instance);
        }
        if (trace)
            ORVNXSysUtils_LogInfo("Set marker on global equivalents (this includes myself)...");
        for (std::uint64_t i = 0; i < equivalents.Size(); ++i)
        {
            auto* entry = dynamic_cast<ORVNXComponent*>(equivalents.Get(i));
            if (!entry)
                continue;
            if (entry != this)
            {
                if (trace)
                    ORVNXSysUtils_LogInfo("...and recurse");
                // The warning about removed objects is off for the recursion only, as equivalents
                // may include wrappers that were removed before.
                SetWarnOnRemovedObject(0);
                result = entry->CollectOrphans(orphans);
                SetWarnOnRemovedObject(1);
            }
            orphans.push_back(entry);
        }
        if (trace)
            ORVNXSysUtils_LogInfo("Set marker on ALL " + std::to_string(children ? children->mCount : 0) +
                                  " child occurrences");
        // The list already covers all levels, so the children need no recursion of their own. It
        // is null if the query was stopped, and then no children are gathered.
        for (int i = 0; children && i < children->mCount; ++i)
        {
            if (children->mOccurrences[i])
                orphans.push_back(children->mOccurrences[i]);
        }
        TidyChildrenList(children);
    }
    catch (const NXOpen::NXException& exception)
    {
        // What was gathered before the exception stays in the list, and MarkOrphans still marks
        // it.
        ORVNXSysUtils_LogError("Failed to mark orphans of [" + GetTagAsString() + "]");
        ORVNXException::HandleException(exception, 0);
        result = 1;
    }
    if (trace)
    {
        // Placed after the catch block, so the log indent is also taken back when NX threw.
        ORVNXSysUtils_IncreaseIndent(-2);
        ORVNXSysUtils_LogInfo(method + " - Exiting  for [" + GetTagAsString() + "]");
    }
    return result;
}

int ORVNXComponent::MarkOrphans()
{
    // The same wrapper can be listed more than once: an equivalent gathers itself in its own call
    // and is added again by the caller. The test for the marker sets it just once.
    std::vector<ORVNXComponent*> orphans;
    const int result = CollectOrphans(orphans);
    for (ORVNXComponent* orphan : orphans)
    {
        if (!orphan->IsMarked(WAS_IMPLICITLY_REMOVED, ORV_NXOBJECT_MARKER_FILTERING_MUST_BE_SET))
            orphan->SetMarker(WAS_IMPLICITLY_REMOVED);
    }
    return result;
}

// A removed component or one without a handle counts as not hidden, so 0 does not tell that the
// component is visible in NX.
int ORVNXComponent::IsNXHidden()
{
    if (WasRemoved() || !GetHandle(1))
        return 0;
    return AsComponent(GetHandle(1))->IsBlanked() ? 1 : 0;
}

// Returns 1 when a change was tried and 0 when there was nothing to do. Whether it worked is read
// back from NX and only logged. Pass 0 or 1: a value of 2 never equals IsNXHidden, would show the
// component and then be logged as failed.
int ORVNXComponent::SetNXHidden(int hide)
{
    if (WasRemoved() || IsNXHidden() == hide)
        return 0;
    // A component without a handle counts as not hidden, so a request to hide it gets this far.
    // The null test stops it here.
    NXOpen::Assemblies::Component* component = AsComponent(GetHandle(1));
    if (!component)
        return 0;
    if (hide == 1)
    {
        ORVNXSysUtils_LogTrace("", "Hiding component >" + ShortCharacteristicName() + "<");
        component->Blank();
    }
    else
    {
        ORVNXSysUtils_LogTrace("", "Un-hiding component >" + ShortCharacteristicName() + "<");
        component->Unblank();
    }
    if (IsNXHidden() == hide)
        ORVNXSysUtils_LogInfoAlways("Successfully changed visibility of component >" + ShortCharacteristicName() +
                                    "< to " + (hide == 1 ? "HIDE" : "SHOW"));
    else
        ORVNXSysUtils_LogError(std::string("Failed to ") + (hide == 1 ? "'hide'" : "'show'") + " component >" +
                               CharacteristicName() + "<");
    return 1;
}

// Returns 1 only if the suppression read back afterwards differs from the target. A 0 also covers
// the cases in which nothing was tried, such as a removed component or a target other than the two
// supported ones.
int ORVNXComponent::SetSuppression(ORV_NXCOMP_SUPPRESSION target)
{
    const std::string method = "ORVNXComponent::SetSuppression";
    if (m_checkForRemoved)
    {
        if (WasRemoved())
            return 0;
        if (!GetHandle(0))
        {
            ORVNXSysUtils_LogError(method + " : handle == NULL");
            return 0;
        }
    }
    if (target != ORV_NXCOMP_NOT_SUPPRESSED && target != ORV_NXCOMP_SUPPRESSED_IN_NX)
    {
        ORVNXSysUtils_LogError(method + " - input NYI");
        return 0;
    }
    NXOpen::Assemblies::Component* component = AsComponent(GetHandle(1));
    if (!component)
        return 0;
    const ORV_NXCOMP_SUPPRESSION current = IsSuppressed();
    if (current == target)
        return 0;
    // This kind of suppression is a flag of the wrapper which NX knows nothing of. If the target
    // is "not suppressed", clearing the flag is the whole change and both branches below are
    // passed over. If the target is NX suppression, the flag is cleared first and NX is asked as
    // well.
    if (current == ORV_NXCOMP_ONLY_SUPPRESSED_IN_TZR)
        ResetTzrSuppressionFlag();
    if (target == ORV_NXCOMP_SUPPRESSED_IN_NX)
    {
        try
        {
            component->Suppress();
        }
        catch (const NXOpen::NXException& exception)
        {
            ORVNXException::HandleException(exception, 0);
        }
        NoteSuppressionChange();
        SetMarker(IS_NX_SUPPRESSED);
        // RemoveChildComponents looks for this marker and leaves such a child in place.
        SetMarker(IS_NX_SUPPRESSED_BY_DRAVONEL);
    }
    else if (current != ORV_NXCOMP_ONLY_SUPPRESSED_IN_TZR)
    {
        try
        {
            component->Unsuppress();
        }
        catch (const NXOpen::NXException& exception)
        {
            ORVNXException::HandleException(exception, 0);
        }
        NoteSuppressionChange();
        SetMarker(WAS_NX_UNSUPPRESSED);
        UnsetMarker(IS_NX_SUPPRESSED);
        // What was found out while the component was suppressed no longer holds. The broken
        // marker, the kept pointers and the flag are cleared, so that the next question is
        // answered from the present state.
        UnsetMarker(IS_BROKEN);
        ResetPointerCaches();
        ResetTzrSuppressionFlag();
    }
    // The name tells the suppression.
    ORVNXObjectManager::GetInstance().NameChanged(this);
    // The state is read back rather than assumed, since an exception from NX was handled above
    // without leaving the method.
    const ORV_NXCOMP_SUPPRESSION now = IsSuppressed();
    if (now != target)
    {
        ORVNXSysUtils_LogWarning("Failed to set suppression >" + SuppressionAsString(target) + "< on component >" +
                                     CharacteristicName() + "<",
                                 "Current suppression = >" + SuppressionAsString(now) + "<");
        return 1;
    }
    return 0;
}

void ORVNXComponent::ShowExact()
{
    void* handle = GetHandle(1);
    if (!handle)
    {
        ORVNXSysUtils_LogError("ORVNXComponent::ShowExact + handle == NULL");
        return;
    }
    ORVNXSysUtils_LogInfo("ShowExact(" + ShortCharacteristicName() + ")");
    try
    {
        // The static NX call takes a list of components and gets just this one. The returned error
        // list belongs to the caller, and the unique_ptr frees it on each way out. It can be null
        // or empty, and neither is reported.
        std::unique_ptr<NXOpen::ErrorList> errors(
            NXOpen::Assemblies::Component::DisplayComponentsExact({AsComponent(handle)}));
        if (errors && errors->Length() > 0)
            ORVNXError::ReportErrorList(errors.get());
    }
    catch (const NXOpen::NXException& exception)
    {
        ORVNXException::HandleException(exception, 0);
    }
}
