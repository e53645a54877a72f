/*
 * Wraps an NX component assembly so that callers can find its owner part and root component,
 * insert parts as new children, and remove or look up existing ones. Insertion goes from a file
 * path to an opened part, then through the choice of stable ID handling to the NX call that
 * creates the child. NX objects are turned into wrappers through the object manager, and work on
 * sets of children is handed to the root component's wrapper. Owner part and names are looked up
 * on demand and kept in members. Structural changes mark the owner part dirty, and removal also
 * flags the wrappers whose NX objects have gone. Insertions use the reference set name held in the
 * object, so it has to be set before a part is added.
 */
#include "nxwrapper/ORVNXComponentAssembly.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "nxsim/NXOpen.h"
#include "nxwrapper/ORVNXComparator.h"
#include "nxwrapper/ORVNXComponent.h"
#include "nxwrapper/ORVNXError.h"
#include "nxwrapper/ORVNXLoadOptions.h"
#include "nxwrapper/ORVNXObjectManager.h"
#include "nxwrapper/ORVNXPart.h"
#include "nxwrapper/ORVNXPartClassificator.h"
#include "nxwrapper/ORVNXSession.h"
#include "nxwrapper/ORVNXSysUtils.h"
#include "nxwrapper/ORVNXSysUtilsFiles.h"
#include "nxwrapper/ORVNXSysUtilsStrings.h"
#include "nxwrapper/ORVNXTransform.h"

namespace
{

// Names are compared with this text by content, so a name explicitly set to the same text counts
// as not set and is built afresh by Name().
const char* const kUndefined = "<undefined string value>";
// Marks a cached name not asked for yet; short enough to need no heap block,
// and no name starts with its control character.
const char* const kNotAsked = "\x01<not asked>";

NXOpen::Assemblies::ComponentAssembly* AsAssembly(void* handle)
{
    // The cast is unchecked: the handle must have started as a ComponentAssembly pointer, since a
    // void pointer carries no type to test against.
    return static_cast<NXOpen::Assemblies::ComponentAssembly*>(handle);
}

// True when part is owner or places it at any depth; a visited set ends a structure
// that already holds a cycle.
bool PartContains(NXOpen::BasePart* part, NXOpen::BasePart* owner)
{
    // The walk is depth first over an explicit stack, starting with the part itself. If A holds B
    // and B holds C, asking whether A contains C pops A, then B, then C and returns true.
    std::vector<NXOpen::BasePart*> pending{part};
    std::vector<NXOpen::BasePart*> seen;
    while (!pending.empty())
    {
        NXOpen::BasePart* current = pending.back();
        pending.pop_back();
        // This comparison comes before the null test, so owner must not be null: a child with a
        // null prototype would otherwise count as a match. The caller checks both pointers first.
        if (current == owner)
            return true;
        // Besides ending cycles, the visited test keeps a subassembly that is used in several
        // places from being expanded again.
        if (!current || std::find(seen.begin(), seen.end(), current) != seen.end())
            continue;
        seen.push_back(current);
        NXOpen::Assemblies::Component* root = current->ComponentAssembly()->RootComponent();
        // A part without a root component has no children to follow, so the walk goes on with the
        // remaining stack.
        if (!root)
            continue;
        for (NXOpen::Assemblies::Component* child : root->GetChildren())
        {
            try
            {
                pending.push_back(child->Prototype());
            }
            catch (const NXOpen::NXException&)
            {
                // A child whose part cannot be told cannot close a cycle through a loaded part.
            }
        }
    }
    return false;
}

// Switches NX's update lock on for the lifetime of the guard, when asked to.
class UpdateLockGuard
{
public:
    // The switch is read once and remembered, so the destructor undoes exactly what the
    // constructor did even if the switch's answer differs later.
    explicit UpdateLockGuard(const char* testSwitch) : m_on(ORVNXSysUtils_HasTestSwitch(testSwitch) != 0)
    {
        if (m_on)
            ORVNXLoadOptions::SetUpdateLock(true);
    }
    ~UpdateLockGuard()
    {
        // The lock is set to off, not back to an earlier state. Guards therefore don't nest: the
        // end of an inner one would also end the lock of an outer one.
        if (m_on)
            ORVNXLoadOptions::SetUpdateLock(false);
    }
    // Copying is barred because each copy would release the lock in its own destructor, the first
    // of them too early.
    UpdateLockGuard(const UpdateLockGuard&) = delete;
    UpdateLockGuard& operator=(const UpdateLockGuard&) = delete;

private:
    bool m_on;
};

} // namespace

ORVNXComponentAssembly::ORVNXComponentAssembly(void* handle) : ORVNXObject(nullptr)
{
    m_classId = ORV_NXOBJECT_CLASSID_NXCOMPASSY;
    m_initialized = 1;
    mName = kUndefined;
    CharacteristicNameCache() = kNotAsked;
    // The handle must be set before the owner lookup below, which reads it through GetHandle.
    SetHandle(handle);
    // The marker records that no owner was found, so later GetOwnerPart calls return null at the
    // marker test instead of asking NX and logging again.
    if (!GetOwnerPart())
        SetMarker(WO_OWNERPART);
}

ORVNXComponentAssembly::~ORVNXComponentAssembly() = default;

ORVNXPart* ORVNXComponentAssembly::GetOwnerPart()
{
    // A known owner is returned before the handle is looked at, so it stays available without a
    // usable handle.
    if (mOwnerPart)
        return mOwnerPart;
    void* handle = GetHandle(1);
    if (!handle)
    {
        ORVNXSysUtils_LogError("ORVNXComponentAssembly::GetOwnerPart : handle == NULL");
        return nullptr;
    }
    if (IsMarked(WO_OWNERPART, ORV_NXOBJECT_MARKER_FILTERING_MUST_BE_SET))
        return nullptr;
    // Only a successful lookup fills mOwnerPart. The object manager hands out a base class
    // reference, and the cast yields null if the wrapper is not an ORVNXPart.
    if (NXOpen::BasePart* part = AsAssembly(handle)->OwningPart())
        mOwnerPart =
            dynamic_cast<ORVNXPart*>(&ORVNXObjectManager::GetInstance().Get(part, ORV_NXOBJECT_CLASSID_NXPART));
    else
        ORVNXSysUtils_LogTrace("", "Cannot get owner part for ORVNXComponentAssembly >" + GetTagAsString() + "<");
    return mOwnerPart;
}

void* ORVNXComponentAssembly::GetRootComponentHandle()
{
    // Gives the bare NX root without creating a wrapper or logging an empty assembly, which lets
    // other methods test cheaply for children before they call GetRootComponent.
    void* handle = GetHandle(1);
    return handle ? AsAssembly(handle)->RootComponent() : nullptr;
}

ORVNXComponent* ORVNXComponentAssembly::GetRootComponent()
{
    if (!GetHandle(1))
    {
        ORVNXSysUtils_LogError("ORVNXComponentAssembly::GetRootComponent : handle == NULL");
        return nullptr;
    }
    if (void* root = GetRootComponentHandle())
        return dynamic_cast<ORVNXComponent*>(
            &ORVNXObjectManager::GetInstance().Get(root, ORV_NXOBJECT_CLASSID_NXCOMPONENT));
    // A missing root is not an error in itself. It is traced only when the owner is a product,
    // while a missing owner part is worth a warning.
    if (ORVNXPart* owner = GetOwnerPart())
    {
        if (owner->IsProduct())
            ORVNXSysUtils_LogTrace("ORVNXComponentAssembly::GetRootComponent",
                                   "No root component for >" + CharacteristicName() + "<");
    }
    else
        ORVNXSysUtils_LogWarning("ORVNXComponentAssembly::GetRootComponent : no owner part for >" +
                                 CharacteristicName() + "<");
    return nullptr;
}

void ORVNXComponentAssembly::SetName(const std::string& name)
{
    mName = name;
}

std::string ORVNXComponentAssembly::Name()
{
    // The name is built on the first request and then kept until SetName replaces it. Without an
    // owner the tag takes the place of the file name, so that such assemblies can still be told
    // apart in the log.
    if (mName == kUndefined)
    {
        ORVNXPart* owner = GetOwnerPart();
        mName = owner ? "ComponentAssembly of " + owner->GetFileName()
                      : "ComponentAssembly (" + GetTagAsString() + ") <no owner>";
    }
    return mName;
}

std::string ORVNXComponentAssembly::CharacteristicName()
{
    // Kept apart from mName, so SetName has no influence on it. The text is stored after the first
    // call even when no owner was found.
    if (CharacteristicNameCache() == kNotAsked)
    {
        ORVNXPart* owner = GetOwnerPart();
        CharacteristicNameCache() = "ComponentAssembly of [" + (owner ? owner->GetFileName() : "<no owner>") + "]";
    }
    return CharacteristicNameCache();
}

std::string ORVNXComponentAssembly::ShortCharacteristicName()
{
    return CharacteristicName();
}

void ORVNXComponentAssembly::SetInsertionRefsetName(const std::string& name)
{
    mInsertionRefsetName = name;
}

void ORVNXComponentAssembly::SetInsertionRefsetNameC(const char* name)
{
    // A std::string must not be built from a null pointer, so null becomes the empty name.
    SetInsertionRefsetName(name ? name : "");
}

void ORVNXComponentAssembly::ObjectManagerDump(int indent)
{
    Dump(indent);
}

void ORVNXComponentAssembly::Dump(int indent)
{
    // The warning about removed objects is switched off because a dump may well be asked for such
    // an object. Both ways out of the method switch it on again, and a new early return has to do
    // the same.
    SetWarnOnRemovedObject(0);
    void* handle = GetHandle(1);
    if (!handle)
    {
        ORVNXSysUtils_LogError("ORVNXComponentAssembly::Dump : handle == NULL");
        SetWarnOnRemovedObject(1);
        return;
    }
    // A negative indent is clamped to 0 first. Cast to size_t, -1 would become a huge length and
    // the string constructor would throw.
    const std::string prefix(static_cast<std::size_t>(indent > 0 ? indent : 0), ' ');
    ORVNXSysUtils_LogInfo(prefix + "Start    dumping component assembly >" + CharacteristicName() + "<");
    DumpMarkers(indent);
    ORVNXSysUtils_LogInfo(prefix + "Tag          = >" + std::to_string(AsAssembly(handle)->Tag()) + "<");
    ORVNXSysUtils_LogInfo(prefix + "Name         = >" + Name() + "<");
    ORVNXPart* owner = GetOwnerPart();
    ORVNXSysUtils_LogInfo(prefix + "OwnerPart    = >" + (owner ? owner->GetFullPath() : "<NO OWNER PART>") + "<");
    SetWarnOnRemovedObject(1);
}

// ---------------------------------------------------------------- adding components

ORVNXComponent* ORVNXComponentAssembly::AddComponent(const char* partFile, ORVNXTransform& transform, const char* name,
                                                     const char* stableId)
{
    // AddComponentInt takes the path by non-const reference, so it needs a local string. The
    // pointers may be null and are turned into empty strings here.
    std::string file = partFile ? partFile : "";
    return AddComponentInt(file, transform, name ? name : "", stableId ? stableId : "");
}

ORVNXComponent* ORVNXComponentAssembly::AddComponentInt(std::string& partFile, ORVNXTransform& transform,
                                                        const std::string& name, const std::string& stableId)
{
    const std::string method = "ORVNXComponentAssembly::AddComponentInt";
    if (!GetHandle(1))
    {
        ORVNXSysUtils_LogError(method + " : handle == NULL");
        return nullptr;
    }
    // The file is tested before the open, so that a wrong path gets its own message instead of the
    // general one for a failed open.
    if (!ORVNXSysUtils_FileExists(partFile))
    {
        ORVNXSysUtils_LogError(method + " : cannot insert non-existing part >" + partFile + "<");
        return nullptr;
    }
    ORVNXPart* part =
        ORVNXPart::Open(partFile.c_str(), nullptr, 0, 0, ORVNXPartClassificator::GetClassifyValidateMode(), nullptr,
                        ORV_NXPART_TYPE_UNDEFINED);
    if (!part)
    {
        ORVNXSysUtils_LogError(method + " : cannot open child part >" + ORVNXSysUtils_GetFileName(partFile) +
                               "< for insertion");
        return nullptr;
    }
    return AddComponent(*part, transform, name, stableId);
}

ORVNXComponent* ORVNXComponentAssembly::AddComponent(ORVNXPart& part, ORVNXTransform& transform,
                                                     const std::string& name, const std::string& stableId)
{
    // A stable ID is used only if one was given, MultiCAD is enabled and the test switch doesn't
    // forbid it. With a known owner, the owner or the inserted part must also carry
    // TRANSIENT_TO_PERSISTENT.
    bool useStableId = !stableId.empty() && ORVNXSession::MultiCADIsEnabled() &&
                       !ORVNXSysUtils_HasTestSwitch("AddComponentWithoutStableId");
    if (useStableId)
    {
        if (ORVNXPart* owner = GetOwnerPart())
            useStableId = owner->IsMarked(TRANSIENT_TO_PERSISTENT, ORV_NXOBJECT_MARKER_FILTERING_MUST_BE_SET) ||
                          part.IsMarked(TRANSIENT_TO_PERSISTENT, ORV_NXOBJECT_MARKER_FILTERING_MUST_BE_SET);
    }
    // Declared ahead of both insertion paths so that the lock, if switched on, also spans the
    // fallback and the setting of the stable ID. It is released on return or when an exception
    // unwinds the method.
    UpdateLockGuard lock("UpdateLockingForCompInsert");
    if (!useStableId)
        return AddComponentWithoutStableId(part, transform, name);
    if (ORVNXComponent* added = AddComponentWithStableId(part, transform, name, stableId))
        return added;
    ORVNXSysUtils_LogError("Failed to AddComponentWithStableId() , fallback to AddComponentWithoutStableId() + "
                           "SetStableId()");
    // Reached when the stable ID path yields null. The component is inserted the plain way and
    // gets its ID afterwards.
    ORVNXComponent* added = AddComponentWithoutStableId(part, transform, name);
    if (added)
    {
        // The ID is put on the instance, not on the occurrence that the insertion returned. If no
        // instance is found the error is logged and the component is still returned, since it
        // already exists in NX.
        if (ORVNXComponent* instance = added->GetOccurrenceAsInstance())
            instance->SetStableId(stableId);
        else
            ORVNXSysUtils_LogError("Failed to GetOccurrenceAsInstance() for SetStableId()");
    }
    return added;
}

ORVNXComponent* ORVNXComponentAssembly::AddComponentWithStableId(ORVNXPart& /*part*/, ORVNXTransform& /*transform*/,
                                                                 const std::string& /*name*/,
                                                                 const std::string& /*stableId*/)
{
    // Makes no NX call, so nothing has to be undone before the fallback. If the abort call
    // returns, the null result is what sends AddComponent there.
    ORVNXSysUtils_Abort("ORVNXComponentAssembly::AddComponentWithStableId is disabled", 210);
    return nullptr;
}

ORVNXComponent* ORVNXComponentAssembly::AddComponentWithoutStableId(ORVNXPart& part, ORVNXTransform& transform,
                                                                    const std::string& name)
{
    const std::string method = "ORVNXComponentAssembly::AddComponentWithoutStableId";
    void* handle = GetHandle(1);
    if (!handle)
    {
        ORVNXSysUtils_LogError(method + " : handle == NULL");
        return nullptr;
    }
    ORVNXPart* owner = GetOwnerPart();
    if (!owner)
    {
        // Without an owner part neither the step text nor the cycle test can be made.
        ORVNXSysUtils_LogError(method + " : no owner part for >" + CharacteristicName() + "<");
        return nullptr;
    }
    // Any cycle is refused, not only the part placed into itself: a part placed into one of
    // its own descendants would make the assembly contain itself.
    auto* ownerPart = static_cast<NXOpen::BasePart*>(owner->GetHandle(1));
    auto* childPart = static_cast<NXOpen::BasePart*>(part.GetHandle(1));
    // The cheap name comparison catches a part placed into itself. The walk starts at the child
    // and looks for the owner: with A holding B, placing A into B finds B below A and is refused.
    if (part.CharacteristicName() == owner->CharacteristicName() ||
        (ownerPart && childPart && PartContains(childPart, ownerPart)))
    {
        ORVNXSysUtils_Abort("Trying to create a child of it's own on >" + owner->CharacteristicName() + "<", 300);
        return nullptr;
    }
    // A mirror transform is reported and dumped for diagnosis only; the insertion carries on with
    // it.
    if (transform.IsMirror())
    {
        ORVNXSysUtils_LogError("Target trafo is a MIRROR trafo!");
        transform.Dump(0, 1, 0);
    }
    // An empty name falls back to the part number, so the new component gets a name that can be
    // traced to its part.
    const std::string componentName = name.empty() ? part.GetPartNumber() : name;
    // Transforms cross the library in millimetres; NX places in the owner part's units.
    ORVNXTransform placement = transform;
    // The factor is inverted because the conversion goes from millimetres to owner units. With an
    // owner factor of 25.4, an offset of 50.8 mm becomes 2. Only the local placement is scaled,
    // not the caller's transform.
    if (owner->NeedsUnitsFactor())
        placement.ApplyUnitsFactor(1.0 / owner->GetUnitsFactor());
    // The transform hands out untyped pointers to point and matrix. The smart pointers take
    // ownership, so both are freed on the failure return and on success.
    std::unique_ptr<NXOpen::Point3d> origin(static_cast<NXOpen::Point3d*>(placement.GetTransform()));
    std::unique_ptr<NXOpen::Matrix3x3> orientation(static_cast<NXOpen::Matrix3x3*>(placement.GetRotation()));
    // Built once so that the start and failure messages carry the same text and can be paired in
    // the log.
    const std::string what = "to insert a new component >" + part.ShortCharacteristicName() + "|" +
                             part.GetPartNumber() + "< to >" + owner->ShortCharacteristicName() + "<, refsetName = >" +
                             mInsertionRefsetName + "< (w/o stable ID)";
    ORVNXSysUtils_LogInfo("Start    " + what);
    NXOpen::Assemblies::Component* created = nullptr;
    try
    {
        // NX returns the load status as an object the caller must delete; deleting it is harmless
        // if it stayed null.
        NXOpen::PartLoadStatus* status = nullptr;
        created = AsAssembly(handle)->AddComponent(
            childPart, NXOpen::NXString(mInsertionRefsetName, NXOpen::NXString::NXStringModeUTF8),
            NXOpen::NXString(componentName, NXOpen::NXString::NXStringModeUTF8), *origin, *orientation, -1, &status);
        delete status;
    }
    catch (const NXOpen::NXException& exception)
    {
        // The exception goes no further than this handler. A created pointer that is still null is
        // what tells the code below that the insertion failed.
        ORVNXException::HandleException(exception, 0);
    }
    if (!created)
    {
        ORVNXSysUtils_LogError("Failed " + what);
        return nullptr;
    }
    // A new child: answers taken from walks over the old children are stale.
    ORVNXObjectManager::NoteStructureChange();
    // The owner holds a change of its own now: a part that was loaded as an
    // unchanged geometry part must still be saved, or the child is lost.
    owner->SetMarker(PART_IS_DIRTY);
    auto* component = dynamic_cast<ORVNXComponent*>(
        &ORVNXObjectManager::GetInstance().Get(created, ORV_NXOBJECT_CLASSID_NXCOMPONENT));
    if (component)
    {
        // The wrapper is given the same reference set name that was passed to NX, so both agree
        // from the start.
        component->SetPreferredReferenceSet(mInsertionRefsetName);
        if (ORVNXSysUtils_HasTestSwitch("ShowComponentsExact"))
            component->ShowExact();
    }
    return component;
}

// ---------------------------------------------------------------- removing and matching children

int ORVNXComponentAssembly::RemoveChildComponent(ORVNXComponent& component)
{
    // Returns 0 when the component was removed, 1 when a handle is missing, and 2 when the
    // component could not be removed or had already failed before.
    const std::string method = "ORVNXComponentAssembly::RemoveChildComponent";
    void* handle = GetHandle(1);
    void* componentHandle = component.GetHandle(1);
    if (!handle || !componentHandle)
    {
        ORVNXSysUtils_LogError(method + " : handle == NULL");
        return 1;
    }
    // Diagnosis only: an unsuppressed component without a local equivalent is logged and dumped,
    // and the removal is still tried.
    if (component.IsSuppressed() == ORV_NXCOMP_NOT_SUPPRESSED && component.IsLocalEquivalent() == 0)
    {
        ORVNXSysUtils_LogError(method + " : called with (unsuppressed) non-local comp:");
        component.Dump(0);
    }
    UpdateLockGuard lock("UpdateLockingForCompDel");
    ORVNXPart* owner = GetOwnerPart();
    // This option is not held by a guard, so each return below has to reset it by hand. A new exit
    // that forgets this would leave the accept-all setting on for later updates.
    ORVNXLoadOptions::SetUpdateFailOptionAcceptAll();
    // Name and tag are read now, while the component still exists, because the text is also needed
    // after the removal attempt.
    const std::string what = "to remove the child component >" + component.Name() + "< (" +
                             std::to_string(component.GetTag()) + ") from >" + Name() + "< (" +
                             std::to_string(GetTag()) + ")";
    int result = 0;
    // The marker is set further down after a tolerated failure. It saves repeating a removal that
    // NX has refused and the error handling that goes with it.
    if (component.IsMarked(CANNOT_BE_REMOVED, ORV_NXOBJECT_MARKER_FILTERING_MUST_BE_SET))
    {
        ORVNXSysUtils_LogInfo("Skip     " + what + " (has already failed before)");
        ORVNXLoadOptions::ResetUpdateFailOption();
        return 2;
    }
    ORVNXSysUtils_LogInfo("Start    " + what);
    // The wrappers are gathered while NX still has their objects and flagged only once NX
    // has removed them: a refused removal leaves them valid.
    std::vector<ORVNXComponent*> orphans;
    component.CollectOrphans(orphans);
    // NX drops the root component with the last child; its wrapper must go with it.
    NXOpen::Assemblies::Component* nxRoot = AsAssembly(handle)->RootComponent();
    // The root's tag has to be read before the removal, since the NX object may be gone
    // afterwards. The result may be null, in which case there is no wrapper to flag later.
    ORVNXObject* rootWrapper =
        nxRoot ? ORVNXObjectManager::GetInstance().Get(nxRoot->Tag(), ORV_NXOBJECT_CLASSID_NXCOMPONENT, 0) : nullptr;
    auto* nxComponent = static_cast<NXOpen::Assemblies::Component*>(componentHandle);
    bool removed = false;
    try
    {
        AsAssembly(handle)->RemoveComponent(nxComponent);
        removed = true;
    }
    catch (const NXOpen::NXException& exception)
    {
        ORVNXSysUtils_LogError("Failed " + what);
        // A result of zero means the error is not tolerated, and the method aborts. Any other
        // result leads on to the retry or to suppression.
        if (!ORVNXException::HandleException(exception, 0))
        {
            ORVNXLoadOptions::ResetUpdateFailOption();
            ORVNXSysUtils_Abort("Failed " + what, 300);
            return 2;
        }
        const std::string message = ORVNXError::GetLastNXErrorMessage();
        // NX refuses to delete the master component of a pattern. The message text is the only
        // sign of this case used here, so the wording must match what NX reports.
        const bool patternMaster =
            ORVNXSysUtils_Contains(message, "Cannot delete the master component of a Component Pattern.") ||
            ORVNXSysUtils_Contains(message, "Attempt to delete an array master component failed.");
        // Deleting the patterns changes more than the one component, so it is done only behind the
        // test switch and with a known owner to delete them from.
        if (patternMaster && ORVNXSysUtils_HasTestSwitch("AllowComponentPatternDeletion") && owner)
        {
            owner->DeleteComponentPatterns();
            ORVNXSysUtils_LogInfo("Re-start " + what + " (after deletion of component patterns)");
            try
            {
                // A second refusal is swallowed here: removed stays false and the component is
                // suppressed below like after any other tolerated failure.
                AsAssembly(handle)->RemoveComponent(nxComponent);
                removed = true;
            }
            catch (const NXOpen::NXException&)
            {
                ORVNXSysUtils_LogWarning("2nd removal of the component failed, but this is tolerated; at least "
                                         "suppress the component (" +
                                         component.GetTagAsString() + ")");
            }
        }
        else
            ORVNXSysUtils_LogWarning("Removal of the component failed, but this is tolerated; at least suppress the "
                                     "component (" +
                                     component.GetTagAsString() + ")");
        if (!removed)
        {
            auto* managed = dynamic_cast<ORVNXComponent*>(
                &ORVNXObjectManager::GetInstance().Get(componentHandle, ORV_NXOBJECT_CLASSID_NXCOMPONENT));
            if (managed)
            {
                // The component stays in the structure but is suppressed, and the marker makes
                // later calls skip it with result 2.
                managed->SetSuppression(ORV_NXCOMP_SUPPRESSED_IN_NX);
                managed->SetMarker(CANNOT_BE_REMOVED);
            }
            result = 2;
        }
    }
    if (removed)
    {
        for (ORVNXComponent* orphan : orphans)
        {
            // Testing first avoids setting the marker again on a wrapper that already carries it.
            if (!orphan->IsMarked(WAS_IMPLICITLY_REMOVED, ORV_NXOBJECT_MARKER_FILTERING_MUST_BE_SET))
                orphan->SetMarker(WAS_IMPLICITLY_REMOVED);
        }
        if (!component.IsMarked(WAS_IMPLICITLY_REMOVED, ORV_NXOBJECT_MARKER_FILTERING_MUST_BE_SET))
            component.SetMarker(WAS_IMPLICITLY_REMOVED);
        // The removal is a change in the owner part, which must be saved or the child would be
        // back after the next load.
        if (owner)
            owner->SetMarker(PART_IS_DIRTY);
        // The old root pointer is only compared, not followed, as its object may no longer exist.
        // When the last of the children goes, NX reports a different root or none, so the wrapper
        // is flagged and the owner drops its stored root handle.
        if (nxRoot && AsAssembly(handle)->RootComponent() != nxRoot)
        {
            if (rootWrapper && !rootWrapper->IsMarked(WAS_REMOVED, ORV_NXOBJECT_MARKER_FILTERING_MUST_BE_SET))
                rootWrapper->SetMarker(WAS_REMOVED);
            if (owner)
                owner->ResetRootComponentHandle();
        }
    }
    ORVNXLoadOptions::ResetUpdateFailOption();
    return result;
}

int ORVNXComponentAssembly::RemoveChildComponent(int index)
{
    const std::string method = "ORVNXComponentAssembly::RemoveChildComponent";
    if (!GetHandle(1))
    {
        ORVNXSysUtils_LogError(method + " : handle == NULL");
        return 0;
    }
    ORVNXComponent* root = GetRootComponent();
    if (!root)
    {
        ORVNXSysUtils_LogError(method + " : cannot get root component for " + Name());
        return 0;
    }
    // The list belongs to this method once obtained, and each exit from here on releases it with
    // TidyChildrenList.
    ORVNXComponentList* children = root->GetDirectChildren();
    if (!children)
    {
        ORVNXSysUtils_LogError(method + " : child list == NULL");
        return 0;
    }
    // The index counts from 0: with 3 children, 0 to 2 are accepted and 3 aborts.
    if (index < 0 || index >= children->mCount)
    {
        // The count is copied because the message is put together after the list has been
        // released.
        const int count = children->mCount;
        ORVNXComponent::TidyChildrenList(children);
        ORVNXSysUtils_Abort("Cannot remove the " + std::to_string(index) + ". child from a total of >" +
                                std::to_string(count) + "< child components of >" + Name() + "<",
                            300);
        return 0;
    }
    ORVNXComponent* child = children->mOccurrences[index];
    if (!child)
    {
        ORVNXComponent::TidyChildrenList(children);
        ORVNXSysUtils_Abort("Internal error in " + method, 210);
        return 0;
    }
    // The child is removed before the list is released, so the list entry is not needed after the
    // release.
    RemoveChildComponent(*child);
    ORVNXComponent::TidyChildrenList(children);
    return 0;
}

int ORVNXComponentAssembly::RemoveChildComponents(ORVNXComparator& comparator, int childSelection, int& numRemoved)
{
    // Reset before the first check, so the caller reads 0 on every early return.
    numRemoved = 0;
    if (!GetHandle(1))
    {
        ORVNXSysUtils_LogError("ORVNXComponentAssembly::RemoveChildComponents : handle == NULL");
        return 1;
    }
    // The bare handle is tested first so that an assembly without children isn't taken for a
    // failure. If a root exists but no wrapper can be had for it, the result is 1.
    if (GetRootComponentHandle())
    {
        ORVNXComponent* root = GetRootComponent();
        return root ? root->RemoveChildComponents(comparator, childSelection, numRemoved) : 1;
    }
    if (!GetOwnerPart())
    {
        ORVNXSysUtils_Abort(
            "ORVNXComponentAssembly::RemoveChildComponents : no owner part for >" + CharacteristicName() + "<", 210);
        return 1;
    }
    // With an owner but no root component there is nothing to remove, which counts as success.
    return 0;
}

ORVNXComponent* ORVNXComponentAssembly::GetMatchingChildComponent(ORVNXComparator& comparator, int childSelection)
{
    if (!GetHandle(1))
    {
        ORVNXSysUtils_LogError("ORVNXComponentAssembly::GetMatchingChildComponent : handle == NULL");
        return nullptr;
    }
    // Null can mean no children as well as no match; neither is logged here, unlike a missing
    // handle.
    if (!GetRootComponentHandle())
        return nullptr;
    ORVNXComponent* root = GetRootComponent();
    return root ? root->GetMatchingChildComponent(comparator, childSelection) : nullptr;
}

void ORVNXComponentAssembly::InstallHooks()
{
    // Stores a factory under the class ID, through which a wrapper can be made from a bare handle.
    // It must be installed before such a wrapper is requested. The factory returns a plain new
    // object, so its caller has to take ownership.
    ORVNXObjectManager::GetHooks().create[ORV_NXOBJECT_CLASSID_NXCOMPASSY] = [](void* handle) -> ORVNXObject*
    { return new ORVNXComponentAssembly(handle); };
}
