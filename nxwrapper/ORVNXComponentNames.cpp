/*
 * Answers what a component is called, which part and assembly own it, which component matches it
 * elsewhere in the structure, whether it wraps a JT file and whether it is suppressed. Many
 * answers are read from NX once and kept in the component, with a not-asked value that differs
 * from null and from empty text. An instance borrows names from its local occurrence, which is
 * found by walking the children of its owner part; an occurrence finds its local equivalent
 * through the root of its direct owner part. Two pieces of state are shared by all components: the
 * map of local occurrences, valid for one structure generation, and the count of suppression
 * changes. InstallHooks gives the object manager its entry points and has to run before the
 * manager uses them.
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

// Used when a component is no occurrence and has no local occurrence to borrow a name from. It is
// a normal answer to callers, not an error.
const char* const kNoDisplayName = "<no dispname>";
// Buffers across the library boundary: the limit and the terminating zero.
const std::size_t kValueBufferSize = 131072 + 1;

} // namespace

// ---------------------------------------------------------------- names

std::string ORVNXComponent::Name()
{
    // The name is read from NX on every call, so a rename shows at once. The stored copy serves
    // only as the fallback when a later read throws.
    const char* const method = "ORVNXComponent::Name";
    const std::string unknown = "<unknown name: " + GetTagAsString() + ">";
    if (RemovalGuardStops(method, false))
        return unknown;
    void* handle = GetHandle(0);
    if (!handle)
        return unknown;
    try
    {
        // The flag is set after the read has succeeded. If the read throws, an earlier name and
        // its flag stay as they were, and an empty name still counts as known.
        Extras().nxName = AsComponent(handle)->Name().str();
        Extras().nxNameKnown = true;
    }
    catch (const NXOpen::NXException& exception)
    {
        ORVNXException::HandleException(exception, 0);
    }
    // Reached after a failed read too, provided HandleException returns: the last name read is
    // then given, or the undefined text if none ever was. Looking without creating keeps a failed
    // first read from making an Extra block.
    const Extra* extra = ExtraIfMade();
    return extra && extra->nxNameKnown ? extra->nxName : std::string(kComponentUndefined);
}

std::string ORVNXComponent::CharacteristicName()
{
    // Built anew on each call, and the cache is only written here, because owners and suppression
    // can change between calls. An occurrence gives display name, owners, prototype, instance and
    // tag in that order; an instance gives just the placeholder and its tag, followed by the
    // suppression mark if it applies.
    const std::string tagPiece = "[" + GetTagAsString() + "]";
    std::string displayPiece = kNoDisplayName;
    std::string relations;
    if (IsOccurrence() == 1)
    {
        void* handle = GetHandle(1);
        displayPiece = "[" + (handle ? AsComponent(handle)->DisplayName().str() : std::string()) + "]";
        ORVNXPart* direct = GetDirectOwnerPart();
        ORVNXPart* global = GetGlobalOwnerPart();
        ORVNXPart* prototype = GetPrototype();
        ORVNXComponent* instance = GetOccurrenceAsInstance();
        relations = "[GLOB:" + (global ? global->GetFileName() : std::string("<none>")) + "]" +
                    "[LOC:" + (direct ? direct->GetFileName() : std::string("<none>")) + "]" +
                    "[PROT:" + (prototype ? prototype->GetFileName() : std::string("<none>")) + "]" +
                    "[INST:" + (instance ? instance->GetTagAsString() : std::string("<none>")) + "]";
    }
    const std::string suppressed = IsNXSuppressed() ? " [SUPPRESSED!]" : "";
    CharacteristicNameCache() = displayPiece + relations + tagPiece + suppressed;
    return CharacteristicNameCache();
}

std::string ORVNXComponent::ShortCharacteristicName()
{
    // An instance puts its own tag behind the short name of its local occurrence. With display
    // name Bolt, occurrence tag text 57 and instance tag text 41, the occurrence is [Bolt][57] and
    // the instance [Bolt][57]I:[41].
    const std::string tagPiece = "[" + TagText(GetTag()) + "]";
    if (IsOccurrence() == 1)
    {
        void* handle = GetHandle(1);
        ShortCharacteristicNameCache() =
            "[" + (handle ? AsComponent(handle)->DisplayName().str() : std::string()) + "]" + tagPiece;
    }
    else if (ORVNXComponent* local = GetInstanceAsLocalOccurrence())
        ShortCharacteristicNameCache() = local->ShortCharacteristicName() + "I:" + tagPiece;
    else
        ShortCharacteristicNameCache() = kNoDisplayName + tagPiece;
    return ShortCharacteristicNameCache();
}

std::string ORVNXComponent::VeryShortCharacteristicName()
{
    // Unlike the two longer names, this one is made once and then kept, so a changed display name
    // does not show while the cache is filled. ResetShortCharacteristicName does not touch this
    // cache.
    if (VeryShortCharacteristicNameCache() == kComponentNotAsked)
    {
        if (IsOccurrence() == 1)
        {
            void* handle = GetHandle(1);
            VeryShortCharacteristicNameCache() =
                "[" + (handle ? AsComponent(handle)->DisplayName().str() : std::string()) + "]";
        }
        else if (ORVNXComponent* local = GetInstanceAsLocalOccurrence())
            VeryShortCharacteristicNameCache() = local->ShortCharacteristicName() + "I:";
        else
            VeryShortCharacteristicNameCache() = kNoDisplayName;
    }
    return VeryShortCharacteristicNameCache();
}

std::string ORVNXComponent::DisplayName()
{
    // An occurrence asks NX; an instance takes the answer of its local occurrence, which caches it
    // as well. Whatever comes out is kept, including the empty text for a missing handle and the
    // placeholder.
    if (Extras().displayName == kComponentNotAsked)
    {
        if (IsOccurrence() == 1)
        {
            void* handle = GetHandle(1);
            Extras().displayName = handle ? AsComponent(handle)->DisplayName().str() : std::string();
        }
        else if (ORVNXComponent* local = GetInstanceAsLocalOccurrence())
            Extras().displayName = local->DisplayName();
        else
            Extras().displayName = kNoDisplayName;
    }
    return Extras().displayName;
}

void ORVNXComponent::DisplayNameC(char* buffer)
{
    // The buffer must have room for 513 bytes, the terminating zero included.
    CopyToBuffer(DisplayName(), buffer, kNameBufferSize, "Name");
}

void ORVNXComponent::ResetShortCharacteristicName()
{
    // The cache is emptied before the manager is told, so that a read of it during the
    // notification cannot meet the old name.
    ShortCharacteristicNameCache() = kComponentNotAsked;
    ORVNXObjectManager::GetInstance().NameChanged(this);
}

std::string ORVNXComponent::GetInstanceName()
{
    return std::string(GetInstanceNameView());
}

std::string_view ORVNXComponent::GetInstanceNameView()
{
    // Asked for every child a match indexes: the title is made once.
    static const std::string title = "TZR_INSTANCENAME";
    // Static because the returned view does not own its text: a marker held in a local string
    // would be gone before the caller could read it.
    static const std::string unset = GetUnsetMarker(title);
    if (!mInstanceName.IsAsked())
        KeepAttribute(mInstanceName, title);
    return mInstanceName.IsSet() ? mInstanceName.View() : std::string_view(unset);
}

void ORVNXComponent::KeepAttribute(KeptValue& kept, const std::string& title)
{
    // The text is packed where it is kept: the read goes to one buffer
    // whose room every read of every component reuses.
    static std::string text;
    // Unset is a state of its own beside not asked: the getters test IsAsked to decide on a read
    // and IsSet to choose between the text and the unset marker. Nobody may hold on to the shared
    // buffer, as the next read overwrites it.
    if (ReadAttribute(title, text))
        kept.Keep(text);
    else
        kept.KeepUnset();
}

void ORVNXComponent::GetInstanceNameC(char* buffer)
{
    CopyToBuffer(GetInstanceName(), buffer, kValueBufferSize, "InstName");
}

std::string ORVNXComponent::GetEffPartNum()
{
    // The marker needs no static here, since this getter returns a string of its own and not a
    // view.
    static const std::string title = "EFFECTIVE_PART_NUMBER";
    if (!mEffPartNum.IsAsked())
        KeepAttribute(mEffPartNum, title);
    return mEffPartNum.IsSet() ? mEffPartNum.Text() : GetUnsetMarker(title);
}

void ORVNXComponent::GetEffPartNumC(char* buffer)
{
    CopyToBuffer(GetEffPartNum(), buffer, kValueBufferSize, "EffPartNum");
}

int ORVNXComponent::SetStableId(const std::string& /*id*/)
{
    // Stable ids are not supported: every call logs an error and reports -1, whatever the id.
    ORVNXSysUtils_LogError("Unable to set stable IDs in this module");
    return -1;
}

int ORVNXComponent::SetStableIdC(const char* id)
{
    // A null pointer becomes an empty string first, because a std::string must not be built from
    // null.
    return SetStableId(id ? id : "");
}

std::string ORVNXComponent::GetStableId()
{
    ORVNXSysUtils_LogError("Unable to set stable IDs in this module");
    return "";
}

// ---------------------------------------------------------------- owners and equivalents

ORVNXComponentAssembly* ORVNXComponent::GetDirectOwnerAssembly()
{
    const char* const method = "ORVNXComponent::GetDirectOwnerAssembly";
    // Tested before the cache, so that asking an instance is reported on every call. The return
    // behind the abort covers the case that the abort comes back.
    if (IsOccurrence() == 0)
    {
        ORVNXSysUtils_Abort(ComponentInternalError(method, __LINE__, __FILE__, "Instance Component!"), 210);
        return nullptr;
    }
    if (Asked(mDirectOwnerAssembly))
        return mDirectOwnerAssembly;
    // Null is stored before the work starts. Each early return or caught exception below therefore
    // leaves a final null, and the failing lookup is neither repeated nor logged again.
    mDirectOwnerAssembly = nullptr;
    TrackObject(method, this);
    if (m_checkForRemoved && WasRemoved())
        return nullptr;
    void* handle = GetHandle(0);
    if (!handle)
    {
        ORVNXSysUtils_LogError(std::string(method) + " : handle == NULL");
        return nullptr;
    }
    try
    {
        // The cast gives null if the manager's object for this owner is of another class, and that
        // null is kept like the other failures.
        if (NXOpen::Assemblies::ComponentAssembly* owner = AsComponent(handle)->DirectOwner())
            mDirectOwnerAssembly = CastTo<ORVNXComponentAssembly>(
                &ORVNXObjectManager::GetInstance().Get(owner, ORV_NXOBJECT_CLASSID_NXCOMPASSY));
    }
    catch (const NXOpen::NXException& exception)
    {
        ORVNXException::HandleException(exception, 0);
    }
    return mDirectOwnerAssembly;
}

ORVNXPart* ORVNXComponent::GetDirectOwnerPart()
{
    const char* const method = "ORVNXComponent::GetDirectOwnerPart";
    // The part itself is not stored, only the fact that the assembly can name it. OfAssembly is
    // set below only after the assembly lookup gave a non-null result, which is why the pointer is
    // used here without a test. Code that resets mDirectOwnerAssembly must therefore reset this
    // state too.
    if (mDirectOwnerPart == OwnerPart::OfAssembly)
        return mDirectOwnerAssembly->GetOwnerPart();
    if (mDirectOwnerPart == OwnerPart::None)
        return nullptr;
    // Assumes failure first: if a step below gives up, later calls return null at once without
    // asking again.
    mDirectOwnerPart = OwnerPart::None;
    TrackObject(method, this);
    if (RemovalGuardStops(method, true))
        return nullptr;
    ORVNXComponentAssembly* assembly = GetDirectOwnerAssembly();
    if (!assembly)
    {
        ORVNXSysUtils_LogError(std::string(method) + " : no component assembly");
        return nullptr;
    }
    ORVNXPart* owner = assembly->GetOwnerPart();
    if (owner)
        mDirectOwnerPart = OwnerPart::OfAssembly;
    return owner;
}

ORVNXPart* ORVNXComponent::GetGlobalOwnerPart()
{
    const char* const method = "ORVNXComponent::GetGlobalOwnerPart";
    if (Asked(mGlobalOwnerPart))
        return mGlobalOwnerPart;
    // As with the direct owner, null is stored up front, so a removed component or a missing
    // handle is answered once and for good.
    mGlobalOwnerPart = nullptr;
    TrackObject(method, this);
    if (RemovalGuardStops(method, false))
        return nullptr;
    if (void* handle = GetHandle(0))
        mGlobalOwnerPart = WrapPart(AsComponent(handle)->OwningPart());
    return mGlobalOwnerPart;
}

std::string ORVNXComponent::GetDirectOwnerPartName()
{
    ORVNXPart* owner = GetDirectOwnerPart();
    return owner ? owner->ShortCharacteristicName() : "[NULL DIRECT OWNER PART]";
}

void ORVNXComponent::GetDirectOwnerPartNameC(char* buffer)
{
    CopyToBuffer(GetDirectOwnerPartName(), buffer, kNameBufferSize, "Name");
}

std::string ORVNXComponent::GetGlobalOwnerPartName()
{
    ORVNXPart* owner = GetGlobalOwnerPart();
    return owner ? owner->ShortCharacteristicName() : "[NULL GLOBAL OWNER PART]";
}

void ORVNXComponent::GetGlobalOwnerPartNameC(char* buffer)
{
    CopyToBuffer(GetGlobalOwnerPartName(), buffer, kNameBufferSize, "Name");
}

std::string ORVNXComponent::GetContext()
{
    if (Extras().context == kComponentNotAsked)
    {
        // The placeholder goes in first, so a missing owner part is logged on the first call only
        // and later calls return the placeholder.
        Extras().context = "<unknown context>";
        if (ORVNXPart* owner = GetGlobalOwnerPart())
            Extras().context = owner->GetFileName();
        else
            ORVNXSysUtils_LogError("Cannot get context for >" + CharacteristicName() + "<");
    }
    return Extras().context;
}

void ORVNXComponent::GetContextC(char* buffer)
{
    CopyToBuffer(GetContext(), buffer, kValueBufferSize, "Context name");
}

ORVNXComponent* ORVNXComponent::GetOccurrenceAsInstance()
{
    const char* const method = "ORVNXComponent::GetOccurrenceAsInstance";
    // Only a found instance counts as a cached answer. A stored null is asked again, in contrast
    // to the owner lookups, so an instance that becomes available later is still found.
    if (Asked(mOccurrenceAsInstance) && mOccurrenceAsInstance)
        return mOccurrenceAsInstance;
    mOccurrenceAsInstance = nullptr;
    TrackObject(method, this);
    if (RemovalGuardStops(method, true) || !GetHandle(1))
        return nullptr;
    // NX gives the null tag, which is zero, when there is no instance behind this occurrence; the
    // tag is then not looked up.
    const tag_t instance = UF_ASSEM_ask_inst_of_part_occ(GetTag());
    if (NXOpen::Assemblies::Component* object = instance > 0 ? NXComponentOfTag(instance) : nullptr)
        mOccurrenceAsInstance = WrapComponent(object);
    return mOccurrenceAsInstance;
}

ORVNXComponent* ORVNXComponent::GetInstanceAsLocalOccurrence()
{
    const char* const method = "ORVNXComponent::GetInstanceAsLocalOccurrence";
    // Null is a valid kept answer here, but it is stored only after a complete walk. The early
    // returns below leave the cache not asked, so the next call tries again.
    if (Asked(mInstanceAsLocalOccurrence))
        return mInstanceAsLocalOccurrence;
    TrackObject(method, this);
    if (RemovalGuardStops(method, false))
        return nullptr;
    ORVNXPart* owner = GetGlobalOwnerPart();
    if (!owner)
    {
        // Named by NX name and tag: its short name would ask for the local occurrence again.
        ORVNXSysUtils_LogTrace(method,
                               "Cannot get instance's owner part for >" + Name() + "[" + GetTagAsString() + "]<");
        return nullptr;
    }
    LocalOccurrences& known = LocalOccurrencesByOwner();
    // The map is shared by all components and holds plain pointers, so it is dropped whole once
    // the structure has moved on. It must be emptied before it is given the new generation, or old
    // entries would pass as current.
    if (known.generation != ORVNXObjectManager::GetStructureGeneration())
    {
        known.byOwner.clear();
        known.generation = ORVNXObjectManager::GetStructureGeneration();
    }
    const auto ofOwner = known.byOwner.find(owner);
    if (ofOwner != known.byOwner.end())
    {
        // A sibling's earlier walk may have found this instance already. If the owner is known but
        // this instance is not in its map, the walk is made again.
        const auto hit = ofOwner->second.find(this);
        if (hit != ofOwner->second.end())
        {
            mInstanceAsLocalOccurrence = hit->second;
            return hit->second;
        }
    }
    ORVNXObjectList* children = owner->GetDirectChildren(ORV_NXOBJECT_CHILDTYPE_NXCOMPONENT_OCC_LOCAL);
    if (!children)
    {
        ORVNXSysUtils_LogError("NULL child occ list, even though 'this' is an existing child instance");
        Dump(2);
        return nullptr;
    }
    // One walk answers every sibling instance: the first child occurrence of each.
    std::unordered_map<ORVNXComponent*, ORVNXComponent*> byInstance;
    // If several children share one instance, emplace keeps the first and ignores the rest:
    // children A, B and C with instances X, X and Y give X to A and Y to C. Asking each child also
    // fills that child's own instance cache.
    for (std::uint64_t i = 0; i < children->Size(); ++i)
    {
        auto* child = dynamic_cast<ORVNXComponent*>(children->Get(i));
        ORVNXComponent* instance = child ? child->GetOccurrenceAsInstance() : nullptr;
        if (instance)
            byInstance.emplace(instance, child);
    }
    ORVNXObjectList::Tidy(children);
    const auto found = byInstance.find(this);
    ORVNXComponent* result = found != byInstance.end() ? found->second : nullptr;
    mInstanceAsLocalOccurrence = result;
    // Wrapping children during the walk can itself move the generation. If it went from 7 to 8,
    // the map would be filed under 7 with contents from a changing structure, so it is not shared;
    // only this component keeps its result.
    if (known.generation == ORVNXObjectManager::GetStructureGeneration())
        known.byOwner[owner] = std::move(byInstance);
    return result;
}

ORVNXComponent* ORVNXComponent::GetInstanceAsOccurrence(ORVNXComponent& child)
{
    const char* const method = "ORVNXComponent::GetInstanceAsOccurrence";
    // Called on the parent occurrence with a child instance; the answer is the occurrence of that
    // instance directly below this parent. Results are kept by the child's tag, and looking for
    // them does not create an Extra block.
    const int key = child.GetTag();
    if (const Extra* extra = ExtraIfMade())
    {
        const auto found = extra->childOccurrences.find(key);
        if (found != extra->childOccurrences.end())
            return found->second;
    }
    if (RemovalGuardStops(method, true))
        return nullptr;
    void* parentHandle = GetHandle(1);
    void* childHandle = child.GetHandle(1);
    if (childHandle && WrapComponent(childHandle)->WasRemoved())
        return nullptr;
    TrackObject(method, this);
    if (!childHandle)
    {
        ORVNXSysUtils_LogError(std::string(method) + " : pChildInst == NULL");
        return nullptr;
    }
    // NX pairs a parent occurrence with an instance, so an occurrence passed as the child is
    // refused here.
    if (AsComponent(childHandle)->IsOccurrence())
    {
        ORVNXSysUtils_LogError(std::string(method) + " : Called for non-inst child component");
        return nullptr;
    }
    if (!parentHandle)
        return nullptr;
    const tag_t occurrence =
        UF_ASSEM_ask_part_occ_of_inst(AsComponent(parentHandle)->Tag(), AsComponent(childHandle)->Tag());
    NXOpen::Assemblies::Component* object = occurrence != NULL_TAG ? NXComponentOfTag(occurrence) : nullptr;
    if (!object)
    {
        ORVNXSysUtils_LogTrace(method, "Cannot get child occurrence for >" + AsComponent(parentHandle)->Name().str() +
                                           "<, instance = >" + AsComponent(childHandle)->Name().str() + "<");
        return nullptr;
    }
    ORVNXComponent* result = WrapComponent(object);
    // Only successes are stored. A child without an occurrence now is asked again next time, and
    // each failure leaves its trace.
    if (result)
        Extras().childOccurrences[key] = result;
    return result;
}

ORVNXComponent* ORVNXComponent::GetLocalEquivalent()
{
    // A stored null is not taken as an answer, so a lookup that failed is repeated.
    if (Asked(mLocalEquivalent) && mLocalEquivalent)
        return mLocalEquivalent;
    if (WasRemoved())
        return nullptr;
    TrackObject("ORVNXComponent::GetLocalEquivalent", this);
    if (IsOccurrence() == 0)
        return this;
    // The component is its own equivalent unless both the owner's root and its instance are known.
    // Example: a bolt sits in an axle part that is built into a car. Seen from the car, the bolt's
    // direct owner is the axle part, so the result is the bolt occurrence directly below the
    // axle's own root.
    ORVNXComponent* result = this;
    ORVNXPart* owner = GetDirectOwnerPart();
    ORVNXComponent* root = owner ? owner->GetRootComponent() : nullptr;
    ORVNXComponent* instance = GetOccurrenceAsInstance();
    if (root && instance)
        result = root->GetInstanceAsOccurrence(*instance);
    mLocalEquivalent = result;
    return result;
}

int ORVNXComponent::IsLocalEquivalent()
{
    // The value -1 means not asked. The first answer is final, so a local equivalent that could
    // not be found then is kept as 0.
    if (mIsLocalEquivalent == -1)
    {
        ORVNXComponent* local = GetLocalEquivalent();
        mIsLocalEquivalent = local && local == this ? 1 : 0;
    }
    return mIsLocalEquivalent;
}

ORVNXObjectList ORVNXComponent::GetGlobalEquivalents()
{
    const std::string method = "ORVNXComponent::GetGlobalEquivalents";
    ORVNXObjectList result;
    TrackObject(method, this);
    // Only a local equivalent can have global ones: for other components the list is empty, and
    // the costly map is not built.
    if (IsLocalEquivalent() == 0)
        return result;
    const bool bigDump = ORVNXSysUtils_HasTestSwitch(method + "BigDump");
    ORVNXEquiManager& cache = ORVNXEquiManager::GetInstance();
    if (ORVNXObjectList* cached = cache.Get(this))
    {
        if (bigDump)
        {
            ORVNXSysUtils_LogInfoAlways(method + " initial cache loc->glob");
            cache.Dump(0);
        }
        ORVNXSysUtils_LogTrace(method, "Using cached result for >" + GetTagAsString() + "<");
        for (std::uint64_t i = 0; i < cached->Size(); ++i)
            result.Add(cached->Get(i));
        return result;
    }
    ORVNXSysUtils_LogInfoAlways("Start    setting up the 'local=>global component map' for >" + GetTagAsString() +
                                "<. For big assemblies, this may take a while.");
    // One pass over all components files each of them under its local equivalent, not just those
    // of this one. Later calls for other local components can then be served from the cache.
    ORVNXObjectList all = ORVNXObjectManager::GetInstance().Get(
        ORV_NXOBJECT_CLASSID_NXCOMPONENT, ORV_NXOBJECT_MARKER_VOID, ORV_NXOBJECT_MARKER_FILTERING_MUST_BE_SET);
    for (std::uint64_t i = 0; i < all.Size(); ++i)
    {
        auto* entry = dynamic_cast<ORVNXComponent*>(all.Get(i));
        ORVNXComponent* local = entry ? entry->GetLocalEquivalent() : nullptr;
        if (!local)
            continue;
        cache.Add(local, entry);
        if (local == this)
            result.Add(entry);
    }
    if (bigDump)
    {
        ORVNXSysUtils_LogInfoAlways(method + " final cache loc->glob");
        cache.Dump(0);
    }
    return result;
}

int ORVNXComponent::GetTransience(char* buffer)
{
    // Zero also stands for a removed component and for a missing owner. In both cases the buffer
    // is not written, so callers must not read it without having set it beforehand.
    if (WasRemoved())
        return 0;
    ORVNXPart* owner = GetDirectOwnerPart();
    if (!owner)
    {
        ORVNXSysUtils_LogTrace("ORVNXComponent::GetTransience",
                               "Cannot get direct owner for >" + CharacteristicName() + "<");
        return 0;
    }
    // Callers pass 513 bytes: a longer name is reported, not copied past the end.
    CopyToBuffer(owner->GetFileName(), buffer, kNameBufferSize, "Name");
    return owner->GetTransience();
}

// ---------------------------------------------------------------- JT and Teamcenter

ORV_JT_WRAPPER_TYPE ORVNXComponent::IsJTWrapper()
{
    if (mJTWrapperType == -1)
        SetIsJTWrapper();
    return static_cast<ORV_JT_WRAPPER_TYPE>(mJTWrapperType);
}

void ORVNXComponent::SetIsJTWrapper()
{
    if (mJTWrapperType != -1)
        return;
    static const std::string method = "ORVNXComponent::SetIsJTWrapper";
    // These checks only report. The classification goes on after them in every case.
    if (m_checkForRemoved)
    {
        if (WasRemoved())
            ORVNXSysUtils_LogTrace(method, GetTagAsString() + " was removed");
        else if (!GetHandle(1))
            ORVNXSysUtils_LogError(method + " : handle == NULL");
        else if (IsOccurrence() == 0)
            ORVNXSysUtils_LogError(method + " : Called for non-occ component " + GetTagAsString());
    }
    // Stored before the prototype is asked, so that each way out below leaves a decided type and
    // the work is not done twice.
    mJTWrapperType = ORV_JT_WRAPPER_TYPE_NONE;
    ORVNXPart* prototype = GetPrototype();
    const ORV_NXPART_LOAD_FAILURE_CAUSE cause = IsBroken(1);
    // A prototype answers for itself, unless the load failed over the part version; then, as
    // without a prototype, the file name has to decide.
    if (prototype && cause != LOAD_FAILURE_CAUSE_PARTVERSION)
    {
        mJTWrapperType = prototype->IsJTWrapper();
        return;
    }
    // No usable prototype although nothing is broken is a contradiction, so it is treated as an
    // internal error.
    if (IsBroken(1) == LOAD_OK)
    {
        ORVNXSysUtils_Abort("Internal error II", 210);
        return;
    }
    // What could not be loaded is judged by its file name alone: wheel_jt.prt is a wrapper,
    // wheel.jt is a JT file, and wheel.prt stays at none.
    const std::string name = GetBrokenLinkFileName();
    if (ORVNXSysUtils_EndsWith(name, "_jt.prt"))
        mJTWrapperType = ORV_JT_WRAPPER_TYPE_WRAPPER;
    else if (ORVNXSysUtils_EndsWith(name, ".jt"))
        mJTWrapperType = ORV_JT_WRAPPER_TYPE_JT;
}

int ORVNXComponent::IsTCBased()
{
    // Judged by the text of the short name, which is rebuilt for this call. An instance is thus
    // judged by the name of its local occurrence.
    return ORVNXSysUtils_Contains(ShortCharacteristicName(), "%UL=") ? 1 : 0;
}

// ---------------------------------------------------------------- suppression

namespace
{
// Counts the suppressions and unsuppressions made in this session. Only the
// wrappers change suppression: an answer NX gave holds until the count moves.
std::uint32_t s_suppressionChanges = 0;
// The kept answers carry the count in 15 bits: past that NX is asked each time.
constexpr std::uint32_t kMaxKeptSuppressionChanges = 0x7FFE;
} // namespace

void ORVNXComponent::NoteSuppressionChange()
{
    // One step makes the kept answers of all components stale at once, since their stamps no
    // longer match; no component has to be visited. Code that changes suppression must call this,
    // or old answers live on.
    ++s_suppressionChanges;
}

int ORVNXComponent::IsNXSuppressed()
{
    if (WasRemoved() || !GetHandle(1))
        return 0;
    // Asked about five times of every component of a part being opened.
    const bool keeps = s_suppressionChanges <= kMaxKeptSuppressionChanges;
    // The upper 15 bits hold the count plus one, the lowest bit the answer. At count 0 the stamp
    // is 2, so 3 means suppressed; after one change the stamp is 4, and the kept 3 no longer
    // matches. Adding one keeps zero from being a valid stamp, and the largest count, 0x7FFE,
    // gives 0xFFFE, which still fits 16 bits.
    const auto stamp = static_cast<std::uint16_t>(keeps ? (s_suppressionChanges + 1) << 1 : 0);
    if (keeps && (mNXSuppressed & ~1u) == stamp)
        return mNXSuppressed & 1;
    logical suppressed = 0;
    int failed = 0;
    if (IsOccurrence() == 1)
    {
        failed = ORVNXError::UFReport("ORVNXComponent", __LINE__,
                                      "UF_ASSEM_ask_part_occ_suppress_state(GetTag(), &isSupp, NULL)",
                                      UF_ASSEM_ask_part_occ_suppress_state(GetTag(), &suppressed, nullptr));
    }
    else
    {
        // Anything that is not an occurrence is asked through its instance tag. Without one the
        // answer is 0, but it counts as failed and is not kept.
        const tag_t instance = UF_ASSEM_ask_inst_of_part_occ(GetTag());
        if (instance > 0)
            failed = ORVNXError::UFReport("ORVNXComponent", __LINE__, "UF_ASSEM_ask_suppress_state(insttag, &isSupp)",
                                          UF_ASSEM_ask_suppress_state(instance, &suppressed));
        else
            failed = 1;
    }
    const int answer = suppressed == 1 ? 1 : 0;
    // A failed question is asked again: it reports its error each time.
    if (failed == 0 && keeps)
        mNXSuppressed = static_cast<std::uint16_t>(stamp | answer);
    return answer;
}

ORV_NXCOMP_SUPPRESSION ORVNXComponent::IsSuppressed()
{
    const char* const flag = "SuppressedByTZr";
    // Combines the state in NX with the component's own attribute. When NX reports suppression,
    // the attribute must read YES to count; otherwise its mere presence is enough for the warning
    // and the attribute-only result.
    if (IsNXSuppressed() == 1)
    {
        if (HasAttribute(flag) && GetAttributeAsString(flag) == "YES")
            return ORV_NXCOMP_SUPPRESSED_IN_NX_TZR;
        return ORV_NXCOMP_SUPPRESSED_IN_NX;
    }
    if (HasAttribute(flag))
    {
        ORVNXSysUtils_LogWarning("Component >" + CharacteristicName() +
                                 "< is not suppressed, but shows the attribute " + flag);
        return ORV_NXCOMP_ONLY_SUPPRESSED_IN_TZR;
    }
    return ORV_NXCOMP_NOT_SUPPRESSED;
}

void ORVNXComponent::ResetTzrSuppressionFlag()
{
    // The attribute is deleted on the instance behind this occurrence, not on the occurrence
    // itself. Without an instance nothing changes except for the warning.
    if (ORVNXComponent* instance = GetOccurrenceAsInstance())
        instance->DeleteAttribute("SuppressedByTZr");
    else
        ORVNXSysUtils_LogWarning("Cannot retrieve local inst of >" + CharacteristicName() + "<");
}

std::string ORVNXComponent::SuppressionAsString(ORV_NXCOMP_SUPPRESSION suppression)
{
    switch (suppression)
    {
    case ORV_NXCOMP_NOT_SUPPRESSED: return "<NOT SUPPRESSED>";
    case ORV_NXCOMP_SUPPRESSED_IN_NX: return "<SUPPRESSED IN NX>";
    case ORV_NXCOMP_SUPPRESSED_IN_NX_TZR: return "<SUPPRESSED IN NX/TZR>";
    case ORV_NXCOMP_ONLY_SUPPRESSED_IN_TZR: return "<ONLY SUPPRESSED IN TZR>";
    // Catches a number cast to the enumeration that matches none of its values.
    default: return "<unknown>";
    }
}

// ---------------------------------------------------------------- hooks

void ORVNXComponent::InstallHooks()
{
    // The manager works with plain ORVNXObject pointers and reaches component methods through this
    // table. The hooks cast without a check, so they may be given only components or null; null
    // gets a neutral answer such as 0, null or empty text.
    ORVNXObjectManager::Hooks& hooks = ORVNXObjectManager::GetHooks();
    // The new wrapper belongs to whoever calls this hook; nothing here keeps a pointer to it.
    hooks.create[ORV_NXOBJECT_CLASSID_NXCOMPONENT] = [](void* handle) -> ORVNXObject*
    { return new ORVNXComponent(handle); };
    hooks.getPrototype = [](ORVNXObject* component) -> ORVNXObject*
    { return component ? static_cast<ORVNXComponent*>(component)->GetPrototype() : nullptr; };
    hooks.isOccurrence = [](ORVNXObject* component) -> int
    { return component ? static_cast<ORVNXComponent*>(component)->IsOccurrence() : 0; };
    hooks.isNXSuppressed = [](ORVNXObject* component) -> int
    { return component ? static_cast<ORVNXComponent*>(component)->IsNXSuppressed() : 0; };
    hooks.isBroken = [](ORVNXObject* component, int suppressedCounts) -> int
    { return component ? static_cast<ORVNXComponent*>(component)->IsBroken(suppressedCounts) : 0; };
    hooks.getBrokenLinkFileName = [](ORVNXObject* component) -> std::string
    { return component ? static_cast<ORVNXComponent*>(component)->GetBrokenLinkFileName() : std::string(); };
    // Hands out a view, so the caller must copy the text if it needs it beyond the life of the
    // kept value.
    hooks.getInstanceName = [](ORVNXObject* component) -> std::string_view
    {
        return component ? static_cast<ORVNXComponent*>(component)->GetInstanceNameView()
                         : std::string_view(kComponentUndefined);
    };
    hooks.getGlobalOwnerPartName = [](ORVNXObject* component) -> std::string
    { return component ? static_cast<ORVNXComponent*>(component)->GetGlobalOwnerPartName() : std::string(); };
    hooks.getLocalEquivalent = [](ORVNXObject* component) -> ORVNXObject*
    { return component ? static_cast<ORVNXComponent*>(component)->GetLocalEquivalent() : nullptr; };
    hooks.releaseRetired = &ReleaseRetiredComponents;
}
