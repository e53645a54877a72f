/*
 * Answers questions about one NX assembly component, seen as instance or occurrence: its kind, its
 * prototype part, why a link is broken, and where it is placed. A query typically passes the
 * removal guard, fetches the handle, asks NX and keeps the answer in a field whose start value
 * means not asked. Kept transforms carry a session count of repositions, so one successful or
 * failed move outdates those of all wrappers at once. Wrappers and kept transforms take their
 * memory from pools by block size, and rarely needed data sits in a side table keyed by wrapper
 * address. Wrappers that lose their registration through a marker are parked until
 * ReleaseRetiredComponents deletes them.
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

// Stands in for a file name when none can be told. ReloadPrototype compares against this text to
// avoid opening a part under it.
const char* const kUnknownBrokenLink = "<unknown broken link's file name>";
// Counts the repositions of instances in this session.
std::uint64_t s_placementGeneration = 0;

// A method's own name works as a test switch, so a single method can be traced without turning on
// the switch for the whole wrapper.
bool Tracing(const std::string& method)
{
    return ORVNXSysUtils_HasTestSwitch("ORVNXWrapper") || ORVNXSysUtils_HasTestSwitch(method);
}

// A name taken from a part file may only become a file name in the owner's
// folder: no separator may lead out of it ("my..part" stays a name there),
// and no NUL may cut it to another file's name.
bool IsLeafName(const std::string& name)
{
    // The length 3 is needed: built from the bare literal, the set would end at its NUL and a name
    // containing one would pass.
    return name.find_first_of(std::string("/\\\0", 3)) == std::string::npos;
}

// The pool of a block size; never destroyed, as wrappers released at exit
// still give their blocks back.
ORVNXBlockPool& PoolOf(std::size_t blockSize)
{
    static std::unordered_map<std::size_t, ORVNXBlockPool*>& pools =
        *new std::unordered_map<std::size_t, ORVNXBlockPool*>();
    // A reference into the map: operator[] enters a null pointer for a size seen for the first
    // time, and the assignment below fills that same entry. Callers with equal block sizes
    // therefore share one pool.
    ORVNXBlockPool*& pool = pools[blockSize];
    if (!pool)
        pool = new ORVNXBlockPool(blockSize);
    return *pool;
}

ORVNXBlockPool& ComponentPool()
{
    // Keeping the reference saves the map lookup on each allocation and release of a wrapper.
    static ORVNXBlockPool& pool = PoolOf(sizeof(ORVNXComponent));
    return pool;
}

} // namespace

namespace ORVNXComponentHelpers
{

const char* const kComponentUndefined = "<undefined string value>";
const char* const kComponentNotAsked = "\x01<not asked>";

LocalOccurrences& LocalOccurrencesByOwner()
{
    static LocalOccurrences known;
    return known;
}

NXOpen::Assemblies::Component* AsComponent(void* handle)
{
    return static_cast<NXOpen::Assemblies::Component*>(handle);
}

// The NX component of a tag, or null.
NXOpen::Assemblies::Component* NXComponentOfTag(tag_t tag)
{
    return CastTo<NXOpen::Assemblies::Component>(NXOpen::NXObjectManager::Get(tag));
}

ORVNXComponent* WrapComponent(void* handle)
{
    // Get hands back a reference whose address is taken, so a null handle has to be answered
    // before the object manager is asked.
    if (!handle)
        return nullptr;
    return ORVNXWrapperCast<ORVNXComponent>(
        &ORVNXObjectManager::GetInstance().Get(handle, ORV_NXOBJECT_CLASSID_NXCOMPONENT));
}

ORVNXPart* WrapPart(NXOpen::BasePart* part)
{
    if (!part)
        return nullptr;
    return ORVNXWrapperCast<ORVNXPart>(&ORVNXObjectManager::GetInstance().Get(part, ORV_NXOBJECT_CLASSID_NXPART));
}

std::string TagText(int tag)
{
    return ORVNXSysUtils_IntToString(tag);
}

std::string ComponentInternalError(const std::string& method, int line, const char* file, const std::string& reason)
{
    return ORVNXSysUtils_InternalErrorText(method, line, file, reason);
}

} // namespace ORVNXComponentHelpers

void* ORVNXComponent::operator new(std::size_t size)
{
    // The pool deals in blocks of exactly one size; a request of another size goes to the general
    // heap. operator delete makes the same test, so that a block returns to where it came from.
    if (size != sizeof(ORVNXComponent))
        return ::operator new(size);
    return ComponentPool().Allocate();
}

void ORVNXComponent::operator delete(void* block, std::size_t size)
{
    if (size != sizeof(ORVNXComponent))
        ::operator delete(block);
    else
        ComponentPool().Free(block);
}

namespace
{
// Never destroyed: wrappers released at exit still drop their extras.
std::unordered_map<const void*, void*>& ExtrasByComponent()
{
    static auto& extras = *new std::unordered_map<const void*, void*>();
    return extras;
}
} // namespace

ORVNXComponent::Extra* ORVNXComponent::FindExtra() const
{
    // The result of find is used without a test for end, so this may be called only while
    // mHasExtra is 1. ExtraIfMade checks that flag first.
    return static_cast<Extra*>(ExtrasByComponent().find(this)->second);
}

ORVNXComponent::Extra& ORVNXComponent::Extras()
{
    if (Extra* extra = ExtraIfMade())
        return *extra;
    // The unique_ptr keeps hold until the table entry and the flag are in place; if the insertion
    // throws, the new extras are freed and mHasExtra still says there are none.
    auto made = std::make_unique<Extra>();
    ExtrasByComponent()[this] = made.get();
    mHasExtra = 1;
    return *made.release();
}

void ORVNXComponent::DropExtra()
{
    Extra* extra = ExtraIfMade();
    if (!extra)
        return;
    // The key is the wrapper's address, and the pool may give the same block to a later wrapper,
    // so the entry must not outlive this one.
    ExtrasByComponent().erase(this);
    mHasExtra = 0;
    delete extra;
}

std::string ORVNXComponent::KeptValue::Text() const
{
    // Not asked and asked but not set both give an empty text here; callers that need the
    // difference use IsAsked and IsSet.
    return IsSet() ? std::string(ORVNXPackedText::Unpack(m_word)) : std::string();
}

void ORVNXComponent::KeptValue::Keep(std::string_view text)
{
    // Frees the old text first, as m_word is the sole way to reach its block. The text passed in
    // must therefore not be a view of this same value, or it would be gone before Pack reads it.
    Forget();
    m_word = ORVNXPackedText::Pack(text);
}

void ORVNXComponent::KeptValue::KeepUnset()
{
    // Unlike after Forget, IsAsked is true afterwards, so a missing attribute is remembered as an
    // answer.
    Forget();
    m_word = kUnset;
}

void ORVNXComponent::KeptValue::Forget()
{
    // The two marks are plain numbers, not packed texts, and must not reach Free.
    if (IsSet())
        ORVNXPackedText::Free(m_word);
    m_word = kNotAsked;
}

namespace
{
// The top bit of a kept transform's first word, above any count of repositions a session can
// reach.
constexpr std::uint64_t kWholeMatrix = std::uint64_t{1} << 63;
// One word for the generation and one for each number kept: 4 words (32 bytes) for a translation,
// 17 words (136 bytes) for a whole matrix.
constexpr int kTranslationWords = 1 + 3;
constexpr int kMatrixWords = 1 + 16;

// Bit for bit: a negative zero or a rounded one needs the whole matrix to come back the same.
bool OnlyTranslates(const double matrix[4][4])
{
    // Column 3 of rows 0 to 2 is the translation and may hold anything; the other 13 elements, the
    // bottom row included, are compared with the identity.
    static const double identity[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
    for (int row = 0; row < 4; ++row)
        for (int column = 0; column < 4; ++column)
            if ((column != 3 || row == 3) && std::memcmp(&matrix[row][column], &identity[row][column], sizeof(double)))
                return false;
    return true;
}

ORVNXBlockPool& TransformPool(bool whole)
{
    // Both pools are looked up once and then shared by the transforms of all wrappers.
    static ORVNXBlockPool& translation = PoolOf(sizeof(std::uint64_t) * kTranslationWords);
    static ORVNXBlockPool& matrix = PoolOf(sizeof(std::uint64_t) * kMatrixWords);
    return whole ? matrix : translation;
}
} // namespace

void ORVNXComponent::KeptTransform::Release()
{
    if (!m_block)
        return;
    // The block's own first word tells which pool it came from, so it is read before the block is
    // given back.
    const bool whole = (m_block[0] & kWholeMatrix) != 0;
    TransformPool(whole).Free(m_block);
    m_block = nullptr;
}

bool ORVNXComponent::KeptTransform::IsCurrent(std::uint64_t generation) const
{
    // The matrix flag is masked out before comparing: a whole matrix read at generation 5 stores
    // 2^63 + 5 and still counts as current for 5. Without a block nothing is current.
    return m_block && (m_block[0] & ~kWholeMatrix) == generation;
}

ORVNXTransform ORVNXComponent::KeptTransform::Get() const
{
    if (!m_block)
        return ORVNXTransform();
    // Starting from the identity leaves just column 3 to fill for a translation: kept numbers 10,
    // 20, 30 become elements [0][3], [1][3] and [2][3].
    double matrix[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
    if (m_block[0] & kWholeMatrix)
        std::memcpy(matrix, m_block + 1, sizeof matrix);
    else
        for (int row = 0; row < 3; ++row)
            std::memcpy(&matrix[row][3], m_block + 1 + row, sizeof(double));
    return ORVNXTransform(matrix);
}

void ORVNXComponent::KeptTransform::Keep(const ORVNXTransform& transform, std::uint64_t generation)
{
    double matrix[4][4];
    transform.GetMatrix(matrix);
    const bool whole = !OnlyTranslates(matrix);
    const bool wasWhole = m_block && (m_block[0] & kWholeMatrix);
    // A block is reused as long as the shape stays the same. Going from a pure translation to a
    // rotation, or back, needs a block of the other size, so the old one returns to its pool
    // first.
    if (m_block && whole != wasWhole)
        Release();
    if (!m_block)
        m_block = static_cast<std::uint64_t*>(TransformPool(whole).Allocate());
    m_block[0] = generation | (whole ? kWholeMatrix : 0);
    if (whole)
        std::memcpy(m_block + 1, matrix, sizeof matrix);
    else
        for (int row = 0; row < 3; ++row)
            std::memcpy(m_block + 1 + row, &matrix[row][3], sizeof(double));
}

// Two or three wrappers per placement live to the end of a run, each a
// block of its pool: every word more is one more per placement.
static_assert(sizeof(void*) != 8 || sizeof(ORVNXComponent) <= 128, "a component wrapper grew past 128 bytes");

// ---------------------------------------------------------------- construction

ORVNXComponent::ORVNXComponent(void* handle) : ORVNXObject(nullptr)
{
    TrackObject("ORVNXComponent::ORVNXComponent", this);
    m_classId = ORV_NXOBJECT_CLASSID_NXCOMPONENT;
    m_initialized = true;
    // The two-bit signed fields can hold -2 to 1, which covers not asked (-1), no and yes. They
    // must be set before the call at the end of the constructor, which reads them.
    mIsLocalEquivalent = -1;
    mJTWrapperType = -1;
    mIsDraftingComponent = -1;
    mIsOccurrence = -1;
    mLoadFailureCause = LOAD_FAILURE_CAUSE_UNDEFINED;
    // Runs while mHasExtra already has its initial 0, so no extras are looked up for an address
    // that has none.
    ResetPointerCaches();
    SetHandle(handle);
    // Every wrapper knows at once whether it is an occurrence and whether it is a drafting component.
    IsDraftingComponent();
}

ORVNXComponent::~ORVNXComponent()
{
    TrackObject("ORVNXComponent::~ORVNXComponent", this);
    // The list of an index walk belongs to the extras, so it is dropped while they still exist.
    // The kept texts and the transform free themselves through their own destructors.
    DropWalkList();
    DropExtra();
}

void ORVNXComponent::ResetPointerCaches()
{
    // Makes the next query ask NX again for prototype, owners, equivalents and suppression. The
    // kind flags, the load failure cause, the kept transform and the attribute texts stay as they
    // are.
    mPrototype = NotAsked<ORVNXPart>();
    mGlobalOwnerPart = NotAsked<ORVNXPart>();
    mLocalEquivalent = NotAsked<ORVNXComponent>();
    mOccurrenceAsInstance = NotAsked<ORVNXComponent>();
    mInstanceAsLocalOccurrence = NotAsked<ORVNXComponent>();
    mDirectOwnerPart = OwnerPart::NotAsked;
    mDirectOwnerAssembly = NotAsked<ORVNXComponentAssembly>();
    mNXSuppressed = 0;
    // The other extras survive, among them the preferred reference set, which was given by a
    // caller and could not be asked of NX again.
    if (Extra* extra = ExtraIfMade())
        extra->childOccurrences.clear();
    DropWalkList();
    // A registered component being reset was edited: what walks found may differ now.
    ORVNXObjectManager& manager = ORVNXObjectManager::GetInstance();
    if (manager.IsRegistered(this))
    {
        // The manager and the walks keep findings that depend on this wrapper, so clearing its own
        // fields alone would leave those outdated.
        manager.PrototypeMayHaveChanged(this);
        ORVNXObjectManager::NoteStructureChange();
        // The name tells the prototype and the owners: look it up anew.
        manager.NameChanged(this);
    }
}

bool ORVNXComponent::RemovalGuardStops(const char* method, bool needsOccurrence)
{
    // With the check turned off this lets everything pass, even a null handle. Callers therefore
    // still test the handle themselves before using it.
    if (!m_checkForRemoved)
        return false;
    if (WasRemoved())
        return true;
    if (!GetHandle(0))
    {
        ORVNXSysUtils_LogError(std::string(method) + " : handle == NULL");
        return true;
    }
    // IsOccurrence also gives 0 when it could not ask NX, so such a component is stopped here as
    // well.
    if (needsOccurrence && IsOccurrence() == 0)
    {
        ORVNXSysUtils_LogError(std::string(method) + " : Called for non-occ component " + GetTagAsString());
        return true;
    }
    return false;
}

// ---------------------------------------------------------------- kind

int ORVNXComponent::IsOccurrence()
{
    const char* const method = "ORVNXComponent::IsOccurrence";
    // Only an answer from NX is kept. The early exits below return 0 without storing it, so a
    // later call tries again.
    if (mIsOccurrence != -1)
        return mIsOccurrence;
    TrackObject(method, this);
    void* handle = GetHandle(1);
    if (m_checkForRemoved && !handle)
    {
        ORVNXSysUtils_LogError(std::string(method) + " : handle == NULL");
        return 0;
    }
    if (WasRemoved())
    {
        ORVNXSysUtils_LogTrace(method, GetTagAsString() + " was removed");
        return 0;
    }
    if (!handle)
        return 0;
    mIsOccurrence = AsComponent(handle)->IsOccurrence() ? 1 : 0;
    // The answer is stored before the marker is set: marker handling such as SetImplicitMarker
    // asks IsOccurrence and then finds it ready instead of starting over.
    if (mIsOccurrence == 0)
        SetMarker(IS_INSTANCE);
    return mIsOccurrence;
}

int ORVNXComponent::IsDraftingComponent()
{
    if (mIsDraftingComponent != -1)
        return mIsDraftingComponent;
    TrackObject("ORVNXComponent::IsDraftingComponent", this);
    // An instance is answered with 0 before the drawing query is reached; this 0 is not stored in
    // mIsDraftingComponent.
    if (IsOccurrence() == 0)
        return 0;
    if (IsMarked(IS_DRAFTINGCOMP, ORV_NXOBJECT_MARKER_FILTERING_MUST_BE_SET))
        return 1;
    if (m_checkForRemoved && WasRemoved())
        return 0;
    if (!GetHandle(0))
    {
        if (m_checkForRemoved)
            ORVNXSysUtils_LogError("ORVNXComponent::IsDraftingComponent : handle == NULL");
        return 0;
    }
    // Starts at 0, so a failing query that leaves it untouched is kept as no.
    logical flag = 0;
    ORVNX_UF_REPORT("UF_DRAW_is_drafting_component(GetTag(), &is_drafting_component)",
                    UF_DRAW_is_drafting_component(GetTag(), &flag));
    if (flag != 0)
        SetMarker(IS_DRAFTINGCOMP);
    mIsDraftingComponent = flag == 1 ? 1 : 0;
    return mIsDraftingComponent;
}

int ORVNXComponent::IsRootOccurrence()
{
    if (IsOccurrence() == 0)
        return 0;
    // A root occurrence stands for the very part that owns the whole tree. In the tree of part A,
    // the root has A as prototype and as global owner, while a child placing part B has prototype
    // B and global owner A.
    return GetPrototype() == GetGlobalOwnerPart() ? 1 : 0;
}

int ORVNXComponent::IsProduct()
{
    ORVNXPart* prototype = GetPrototype();
    // Without a prototype the answer is 0, so 0 may also mean that the part could not be reached.
    // IsPart and IsDrawing answer the same way.
    if (!prototype)
        ORVNXSysUtils_LogTrace("", "Cannot get prototype from component >" + Name() + "<");
    return prototype ? prototype->IsProduct() : 0;
}

int ORVNXComponent::IsPart()
{
    ORVNXPart* prototype = GetPrototype();
    if (!prototype)
        ORVNXSysUtils_LogTrace("", "Cannot get prototype from component >" + Name() + "<");
    return prototype ? prototype->IsPart() : 0;
}

int ORVNXComponent::IsDrawing()
{
    ORVNXPart* prototype = GetPrototype();
    if (!prototype)
        ORVNXSysUtils_LogTrace("", "Cannot get prototype from component >" + Name() + "<");
    return prototype ? prototype->IsDrawing() : 0;
}

void* ORVNXComponent::GetPrototypeHandle()
{
    ORVNXPart* prototype = GetPrototype();
    return prototype ? prototype->GetHandle(0) : nullptr;
}

// ---------------------------------------------------------------- markers and caches

namespace
{

// Wrappers that left the registry in SetMarker. Callers may still hold them, so they stay alive
// here until ReleaseRetiredComponents.
std::vector<ORVNXComponent*>& RetiredComponents()
{
    static std::vector<ORVNXComponent*> retired;
    return retired;
}

} // namespace

namespace ORVNXComponentHelpers
{

void ReleaseRetiredComponents()
{
    std::vector<ORVNXComponent*> retired;
    // The shared list is emptied before anything is deleted; a wrapper retired meanwhile goes into
    // the fresh list and does not disturb the loop.
    retired.swap(RetiredComponents());
    for (ORVNXComponent* component : retired)
        delete component;
}

} // namespace ORVNXComponentHelpers

void ORVNXComponent::SetMarker(ORV_NXOBJECT_MARKER marker)
{
    // The flag, not a search of the registry: a walk marks every child. It
    // goes from set to clear only when this registry lets the wrapper go.
    const bool registered = IsHeldByRegistry();
    ORVNXObject::SetMarker(marker);
    // Only the call that takes the wrapper out of the registry adds it. Further markers on a
    // retired wrapper find registered false, which keeps it from being listed, and later deleted,
    // twice.
    if (registered && !IsHeldByRegistry())
        RetiredComponents().push_back(this);
}

int ORVNXComponent::IsPossibleCompMarker(ORV_NXOBJECT_MARKER marker)
{
    // Tells which markers make sense on a component. WAS_IMPLICITLY_REMOVED is among them, yet
    // SetImplicitMarker still refuses to pass it on.
    switch (marker)
    {
    case ORV_NXOBJECT_MARKER_VOID:
    case WAS_REMOVED:
    case WAS_IMPLICITLY_REMOVED:
    case HAS_MASTER_EQUIVALENCE:
    case IS_BROKEN:
    case IS_JTWRAPPER_WRP:
    case IS_JTWRAPPER_UNWRP:
    case IS_DRAFTINGCOMP:
    case IS_MIRROR:
    case IS_INSTANCE:
    case IS_NX_SUPPRESSED:
    case WAS_NX_UNSUPPRESSED: return 1;
    default: return 0;
    }
}

void ORVNXComponent::SetImplicitMarker(ORV_NXOBJECT_MARKER marker)
{
    // Only an occurrence that is not suppressed in NX passes a marker on. The suppression query
    // comes last, so it is skipped whenever one of the other tests already decides.
    if (marker == WAS_IMPLICITLY_REMOVED || IsOccurrence() != 1 || IsPossibleCompMarker(marker) != 1 ||
        IsNXSuppressed() != 0)
        return;
    // The receiver is an instance and fails the IsOccurrence test above, so a marker travels one
    // step and no further.
    if (ORVNXComponent* instance = GetOccurrenceAsInstance())
        instance->SetMarker(marker);
}

void ORVNXComponent::ResetAttributeCaches(const std::string& name)
{
    if (name == "TZR_INSTANCENAME")
        mInstanceName.Forget();
}

// ---------------------------------------------------------------- prototype and broken links

ORVNXPart* ORVNXComponent::GetPrototype()
{
    const char* const method = "ORVNXComponent::GetPrototype";
    TrackObject(method, this);
    if (RemovalGuardStops(method, true))
        return nullptr;
    // Only a found part counts as a lasting answer. A null one is asked again at each call, so a
    // part that becomes available later can still be found.
    if (Asked(mPrototype) && mPrototype)
        return mPrototype;
    // Replaces the not-asked mark, which is no usable pointer, so that an exception below leaves
    // null as the result.
    mPrototype = nullptr;
    void* handle = GetHandle(0);
    if (!handle)
        return nullptr;
    try
    {
        // A prototype that is no NXOpen::Part is treated like a missing one.
        auto* part = CastTo<NXOpen::Part>(AsComponent(handle)->Prototype());
        if (part)
            mPrototype = WrapPart(part);
        else
            ORVNXSysUtils_LogTrace(method, "Cannot get prototype for component >" + Name() + "<");
    }
    catch (const NXOpen::NXException& exception)
    {
        ORVNXException::HandleException(exception, 0);
    }
    return mPrototype;
}

ORV_NXPART_LOAD_FAILURE_CAUSE ORVNXComponent::IsBroken(int checkSuppression)
{
    const char* const method = "ORVNXComponent::IsBroken";
    // The first cause found is returned whatever checkSuppression says now: once a call with 1 has
    // stored the suppressed cause, a call with 0 gets it too, until ResetIsBroken.
    if (mLoadFailureCause != LOAD_FAILURE_CAUSE_UNDEFINED)
        return static_cast<ORV_NXPART_LOAD_FAILURE_CAUSE>(mLoadFailureCause);
    TrackObject(method, this);
    // Undefined is returned without being stored as a decision, so the question stays open for a
    // later call.
    if (RemovalGuardStops(method, true) || !GetHandle(1))
        return LOAD_FAILURE_CAUSE_UNDEFINED;
    if (checkSuppression != 0)
    {
        const ORV_NXCOMP_SUPPRESSION suppression = IsSuppressed();
        // A component suppressed only by the checker's attribute goes on to the prototype test, as
        // NX itself still shows it.
        if (suppression == ORV_NXCOMP_SUPPRESSED_IN_NX || suppression == ORV_NXCOMP_SUPPRESSED_IN_NX_TZR)
        {
            ORVNXSysUtils_LogTrace(method, "Component >" + CharacteristicName() + "< is suppressed");
            mLoadFailureCause = LOAD_FAILURE_CAUSE_SUPPRESSED_COMPONENT;
            return LOAD_FAILURE_CAUSE_SUPPRESSED_COMPONENT;
        }
    }
    if (ORVNXPart* prototype = GetPrototype())
    {
        ORV_NXPART_LOAD_FAILURE_CAUSE cause = LOAD_OK;
        if (IsMarked(IS_IN_ORIGINAL, ORV_NXOBJECT_MARKER_FILTERING_MUST_BE_SET))
        {
            // Asked for every child of a part being opened: the path is read where the part keeps it.
            const std::string& fullPath = prototype->GetFullPath();
            const std::string fileName = prototype->GetFileName();
            if (ORVNXSysUtils_EndsWith(fileName, ".jt") && ORVNXSysUtils_FileExists(fullPath))
            {
                // For example, a component pointing to an existing "bolt.jt" gives "bolt_jt.prt";
                // if the object manager lists that wrapper part as unloadable, the link counts as
                // broken although a prototype was found.
                const std::string wrapperName = ORVNXSysUtils_ReplaceSuffix(fileName, ".jt", "_jt.prt");
                if (ORVNXObjectManager::GetInstance().IsUnloadablePart(wrapperName, nullptr))
                {
                    ORVNXSysUtils_LogWarning("Component >" + CharacteristicName() + "< points to the existing >" +
                                             fileName + "<, but appears to be a broken wrapper link to >" +
                                             wrapperName + "<");
                    cause = LOAD_FAILURE_CAUSE_PARTVERSION;
                }
            }
        }
        mLoadFailureCause = static_cast<std::int8_t>(cause);
        return cause;
    }
    ORVNXSysUtils_LogTrace(method, "Component >" + CharacteristicName() + "< - GetPrototype() fails...");
    ORVNXPart* owner = GetGlobalOwnerPart();
    const std::string directory = owner ? ORVNXSysUtils_GetDirectory(owner->GetFullPath()) : std::string();
    // When no usable name can be told, the placeholder text takes the file name's place in this
    // path.
    const std::string path = ORVNXSysUtils_GetUniquePathInDir(directory, GetBrokenLinkFileName());
    // Used for the log text alone. The cause below depends just on whether the file exists:
    // corrupt when it does, missing when it does not.
    const bool suppressed = IsNXSuppressed() == 1;
    if (ORVNXSysUtils_FileExists(path))
    {
        ORVNXSysUtils_LogTrace(method, "...even though the pointed file >" + path + "< does exist." +
                                           (suppressed ? " (comp is also suppressed)" : " (file corruption?)"));
        mLoadFailureCause = LOAD_FAILURE_CAUSE_CORRUPT_FILE;
    }
    else
    {
        ORVNXSysUtils_LogTrace(method, "...because the pointed file >" + path + "< does not exist." +
                                           (suppressed ? "(comp is also suppressed)" : ""));
        mLoadFailureCause = LOAD_FAILURE_CAUSE_MISSING_FILE;
    }
    return static_cast<ORV_NXPART_LOAD_FAILURE_CAUSE>(mLoadFailureCause);
}

void ORVNXComponent::ResetIsBroken()
{
    mLoadFailureCause = LOAD_FAILURE_CAUSE_UNDEFINED;
}

std::string ORVNXComponent::GetBrokenLinkFileName()
{
    const char* const method = "ORVNXComponent::GetBrokenLinkFileName";
    if (RemovalGuardStops(method, true))
        return kUnknownBrokenLink;
    void* handle = GetHandle(0);
    if (!handle)
        return kUnknownBrokenLink;
    std::string name = AsComponent(handle)->DisplayName().str();
    // The length test precedes front() and back(), which need a non-empty text. "<bolt>" becomes
    // "bolt", while a name with only one of the brackets stays as it is.
    if (!ORVNXSysUtils_HasTestSwitch("OmitBraceRemovalForBrokenLinkNames") && name.size() >= 2 && name.front() == '<' &&
        name.back() == '>')
    {
        ORVNXSysUtils_LogWarning(std::string(method) + " - Adjust displayname " + name + " by removing the braces");
        name = name.substr(1, name.size() - 2);
    }
    // The name comes from a part file and is opened in the owner's folder: a leaf name only.
    if (!IsLeafName(name))
    {
        ORVNXSysUtils_LogError(std::string(method) + " - Refusing display name >" + name +
                               "< as a file name: it is not a plain file name");
        return kUnknownBrokenLink;
    }
    const std::string result = name + ".prt";
    // A display name "bolt_jt" gives "bolt_jt.prt"; if "bolt.jt" is known as unloadable, the link
    // is taken to mean that file and "bolt.jt" is returned.
    if (ORVNXSysUtils_EndsWith(result, "_jt.prt"))
    {
        const std::string jtName = ORVNXSysUtils_ReplaceSuffix(result, "_jt.prt", ".jt");
        if (ORVNXObjectManager::GetInstance().IsUnloadablePart(jtName, nullptr))
        {
            ORVNXSysUtils_LogTrace(method, "Changing >" + result + "< to >" + jtName + "<");
            return jtName;
        }
    }
    return result;
}

void ORVNXComponent::GetBrokenLinkFileNameC(char* buffer)
{
    // The caller's buffer must have room for kNameBufferSize characters, as no other size is
    // passed along.
    CopyToBuffer(GetBrokenLinkFileName(), buffer, kNameBufferSize, "Name");
}

ORVNXPart* ORVNXComponent::ReloadPrototype()
{
    ORVNXPart* owner = GetDirectOwnerPart();
    if (!owner)
    {
        ORVNXSysUtils_LogError("No owner part");
        return nullptr;
    }
    const std::string name = GetBrokenLinkFileName();
    const std::string path = ORVNXSysUtils_GetDirectory(owner->GetFullPath()) + name;
    ORVNXSysUtils_LogInfo("Trying to reload prototype >" + path + "<");
    ORVNXPart* reloaded = nullptr;
    // The placeholder is no file name and is not tried. With it, or with no file at the path,
    // reloaded stays null.
    if (name != kUnknownBrokenLink && ORVNXSysUtils_FileExists(path))
        reloaded = ORVNXPart::Open(path.c_str(), nullptr, 0, 0, ORVNXPartClassificator::GetClassifyValidateMode(),
                                   nullptr, ORV_NXPART_TYPE_UNDEFINED);
    // A failed reload stores null, which GetPrototype does not take as final, so the next query
    // asks NX again.
    mPrototype = reloaded;
    // Told after mPrototype is set, so that whoever looks it up in response sees the new part.
    ORVNXObjectManager::GetInstance().PrototypeMayHaveChanged(this);
    ORVNXObjectManager::NoteStructureChange();
    ORVNXSession::DumpLoadedParts(0);
    return mPrototype;
}

// ---------------------------------------------------------------- placement

ORVNXTransform ORVNXComponent::GetTransform()
{
    // Asked for every candidate of every match: the name is made once.
    static const std::string method = "ORVNXComponent::GetTransform";
    TrackObject(method, this);
    // Any reposition may move this occurrence (another occurrence of its instance, or one
    // of its fathers): a transform read before it is asked again.
    if (mTransform.IsCurrent(s_placementGeneration))
        return mTransform.Get();
    const bool trace = Tracing(method);
    if (!GetHandle(0))
    {
        ORVNXSysUtils_LogError(method + " : handle == NULL");
        return ORVNXTransform();
    }
    char partName[MAX_FSPEC_BUFSIZE];
    char refsetName[MAX_ENTITY_NAME_BUFSIZE];
    char instanceName[MAX_ENTITY_NAME_BUFSIZE];
    double origin[3];
    double csys[9];
    double matrix[4][4];
    // Of the data returned, only the matrix is used; the call fills the other buffers as well.
    const int code = UF_ASSEM_ask_component_data(GetTag(), partName, refsetName, instanceName, origin, csys, matrix);
    if (code != 0)
    {
        // The last good transform stays as it is: it already carries the units factor.
        ORVNXSysUtils_LogError(ORVNXError::UFGetFailMessage(code));
        // This may be a transform from before the latest reposition, or the identity when none was
        // ever kept. Its generation is not renewed, so the next call asks NX again.
        return mTransform.Get();
    }
    ORVNXTransform transform(matrix);
    if (trace)
        transform.Dump(0, 0, 1);
    // The units factor comes from the part that owns the occurrence, so an instance first has to
    // find its local occurrence.
    ORVNXComponent* occurrence = IsOccurrence() == 1 ? this : GetInstanceAsLocalOccurrence();
    if (!occurrence)
    {
        ORVNXSysUtils_LogError(method + " - cannot get occurrence from instance");
        mTransform.Keep(transform, s_placementGeneration);
        return transform;
    }
    ORVNXPart* owner = occurrence->GetDirectOwnerPart();
    if (owner && owner->NeedsUnitsFactor())
    {
        // A factor of 25.4, for instance, turns a stored translation of 2 into 50.8.
        const double factor = owner->GetUnitsFactor();
        ORVNXSysUtils_LogInfo(method + " - multiply translation portion with unit factor " +
                              ORVNXSysUtils_DoubleToString(factor, "%.7f"));
        transform.ApplyUnitsFactor(factor);
    }
    // Kept after scaling, so that a later call can return it as it is without applying the factor
    // a second time.
    mTransform.Keep(transform, s_placementGeneration);
    return transform;
}

int ORVNXComponent::SetTransform(ORVNXTransform& target)
{
    static const std::string method = "ORVNXComponent::SetTransform";
    TrackObject(method, this);
    const bool trace = Tracing(method);
    if (!GetHandle(0))
    {
        ORVNXSysUtils_LogError(method + " : handle == NULL");
        return -1;
    }
    if (IsLocalEquivalent() == 0)
    {
        ORVNXSysUtils_LogError(method + " : called for non-local component " + GetTagAsString());
        return -1;
    }
    // Every placed link asks, and most components are in place already: their
    // name (a kept text per component) is made only for a line that is written.
    const ORVNXTransform current = GetTransform();
    if (current == target)
    {
        if (ORVNXSysUtils_GetLogLevel() > 4)
            ORVNXSysUtils_LogTrace(method, "No need to reposition component >" + VeryShortCharacteristicName() + "<");
        return 0;
    }
    const std::string what = "reposition component >" + VeryShortCharacteristicName() + "<";
    ORVNXSysUtils_LogTrace(method, "Need to " + what);
    if (IsBroken(1) != LOAD_OK)
    {
        // A broken component is not moved, except that one marked as unsuppressed gets a try
        // unless the test switch forbids it.
        if (!IsMarked(WAS_NX_UNSUPPRESSED, ORV_NXOBJECT_MARKER_FILTERING_MUST_BE_SET))
        {
            ORVNXSysUtils_LogWarning("Cannot set modified transformation on broken component >" +
                                     ShortCharacteristicName() + "<");
            return -1;
        }
        ORVNXSysUtils_LogWarning("Trying to set modified transformation on un-suppressed (but potentially broken) "
                                 "component >" +
                                 ShortCharacteristicName() + "<");
        if (ORVNXSysUtils_HasTestSwitch("DontSetTrafoOnUnsuppressedComp"))
            return -1;
    }
    if (target.IsMirror())
        ORVNXSysUtils_LogWarning("Target trafo is a MIRROR trafo!");
    // NX moves the instance, not the occurrence, so the other occurrences of the same instance
    // move along with this one.
    ORVNXComponent* instance = GetOccurrenceAsInstance();
    if (!instance)
    {
        ORVNXSysUtils_LogError(method + " : cannot get instance for component " + GetTagAsString());
        return -1;
    }
    // Scaling changes the transform in place, while target is needed unscaled for the comparison
    // at the end.
    ORVNXTransform copy = target;
    ORVNXPart* owner = GetDirectOwnerPart();
    if (owner && owner->NeedsUnitsFactor())
    {
        // The inverse of what GetTransform applies: with a factor of 25.4, a wanted 50.8 is handed
        // to NX as 2 and read back as 50.8.
        const double factor = 1.0 / owner->GetUnitsFactor();
        ORVNXSysUtils_LogInfo(method + " - multiply translation portion with unit factor " +
                              ORVNXSysUtils_DoubleToString(factor, "%.7f"));
        copy.ApplyUnitsFactor(factor);
    }
    double newOrigin[3];
    // Holds rows 0 and 1 of the rotation one after the other, {1, 0, 0, 0, 1, 0} for an unrotated
    // target. Row 2 is not handed over, so the double-check below is what tells whether NX ended
    // up at the full target.
    double newCsys[6];
    for (int i = 0; i < 3; ++i)
    {
        newOrigin[i] = copy.Get(i, 3);
        newCsys[i] = copy.Get(0, i);
        newCsys[3 + i] = copy.Get(1, i);
    }
    ORVNX_UF_REPORT("UF_ASSEM_reposition_instance(pInst->GetTag() ,new_origin, new_csys_matrix)",
                    UF_ASSEM_reposition_instance(instance->GetTag(), newOrigin, newCsys));
    // Must come between the move and the read below, which would otherwise return the transform
    // kept before the move. It is raised even when NX reported an error, at the cost of a fresh
    // read per wrapper.
    ++s_placementGeneration;
    const ORVNXTransform result = GetTransform();
    if (trace)
    {
        ORVNXSysUtils_LogInfo("Checking the " + what);
        DumpTrafos(current, target, result, 0);
    }
    // Success is judged by what NX now reports, not by the return code of the reposition call.
    if (result == target)
        return 1;
    ORVNXSysUtils_LogWarning("Failed to " + what + " (" + GetTagAsString() + ") (double-check of result failed).",
                             "Most likely this is due to assembly constraint(s) disallowing propagation of the "
                             "(master) target transformation.");
    DumpTrafos(current, target, result, 1);
    return -1;
}

int ORVNXComponent::SetReferenceSet(const std::string& name)
{
    const std::string method = "ORVNXComponent::SetReferenceSet";
    TrackObject(method, this);
    void* handle = GetHandle(0);
    if (!handle)
    {
        ORVNXSysUtils_LogError(method + " : handle == NULL");
        return 1;
    }
    const std::string what = "change refset for component >" + CharacteristicName() + "< to >" + name + "<";
    ORVNXSysUtils_LogTrace(method, "Start    to " + what);
    ORVNXComponentAssembly* assembly = GetDirectOwnerAssembly();
    if (!assembly || !assembly->GetHandle(1))
    {
        // The return after it gives the failure result should the abort come back.
        ORVNXSysUtils_Abort(ComponentInternalError(method, __LINE__, __FILE__, "NO owner CA"), 210);
        return 1;
    }
    int result = 0;
    try
    {
        // The error list belongs to the caller, hence the unique_ptr. The call goes to the
        // component assembly of the direct owner and names this single component.
        std::unique_ptr<NXOpen::ErrorList> errors(
            static_cast<NXOpen::Assemblies::ComponentAssembly*>(assembly->GetHandle(1))
                ->ReplaceReferenceSetInOwners(NXOpen::NXString(name), {AsComponent(handle)}));
        // No list and an empty list both mean success.
        if (errors && errors->Length() >= 1)
        {
            ORVNXError::ReportErrorList(errors.get());
            result = 1;
        }
    }
    catch (const NXOpen::NXException& exception)
    {
        ORVNXException::HandleException(exception, 0);
        result = 1;
    }
    ORVNXSysUtils_LogTrace(method, "Finished to " + what);
    return result;
}

void ORVNXComponent::SetPreferredReferenceSet(const std::string& name)
{
    Extras().preferredReferenceSet = name;
    // The flag tells an empty name set on purpose from one never set. Writing creates the extras
    // when there are none yet.
    Extras().preferredReferenceSetKnown = true;
}

void ORVNXComponent::GetPreferredReferenceSetC(char* buffer)
{
    // Reading goes through ExtraIfMade, so a query creates no extras; a component without a set
    // name yields the undefined text.
    const Extra* extra = ExtraIfMade();
    const bool known = extra && extra->preferredReferenceSetKnown;
    CopyToBuffer(known ? extra->preferredReferenceSet : std::string(kComponentUndefined), buffer, kNameBufferSize,
                 "Reference set name");
}

void DumpTrafos(const ORVNXTransform& oldTrafo, const ORVNXTransform& target, const ORVNXTransform& newTrafo,
                int asWarning)
{
    // Points to the caller's transforms instead of copying them; the order old, target, new is the
    // order in the log.
    const std::pair<const char*, const ORVNXTransform*> entries[] = {
        {"Old    trafo:", &oldTrafo}, {"Target trafo:", &target}, {"New    trafo:", &newTrafo}};
    for (const auto& entry : entries)
    {
        // Heading and matrix go out at the same severity, so both appear together whatever the log
        // shows.
        if (asWarning)
            ORVNXSysUtils_LogWarning(entry.first);
        else
            ORVNXSysUtils_LogInfo(entry.first);
        entry.second->Dump(0, asWarning, 0);
    }
}
