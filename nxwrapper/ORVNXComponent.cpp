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
#include "nxwrapper/ORVNXEquiManager.h"
#include "nxwrapper/ORVNXError.h"
#include "nxwrapper/ORVNXObjectManager.h"
#include "nxwrapper/ORVNXPartClassificator.h"
#include "nxwrapper/ORVNXSession.h"
#include "nxwrapper/ORVNXSysUtils.h"
#include "nxwrapper/ORVNXSysUtilsFiles.h"
#include "nxwrapper/ORVNXSysUtilsStrings.h"

namespace
{

const char* const kComponentUndefined = "<undefined string value>";
// Marks a cached name not asked for yet. It is short enough to need no heap
// block, and no name starts with its control character.
const char* const kComponentNotAsked = "\x01<not asked>";
const char* const kNoDisplayName = "<no dispname>";
const char* const kUnknownBrokenLink = "<unknown broken link's file name>";
// Buffers across the library boundary: the limit and the terminating zero.
const std::size_t kNameBufferSize = 512 + 1;
const std::size_t kValueBufferSize = 131072 + 1;
// Counts the repositions of instances in this session.
std::uint64_t s_placementGeneration = 0;

// Room for `more` elements: the lists of all levels grow by a whole child
// list at a time, so the room at least doubles where it must grow.
void ReserveMore(std::vector<ORVNXComponent*>* list, std::size_t more)
{
    if (list == nullptr || list->capacity() - list->size() >= more)
        return;
    list->reserve(std::max(list->size() + more, 2 * list->capacity()));
}

// The not-asked value of a pointer cache: all bits set, apart from null.
template <typename T> T* NotAsked()
{
    return reinterpret_cast<T*>(~std::uintptr_t(0));
}
template <typename T> bool Asked(T* pointer)
{
    return pointer != NotAsked<T>();
}

// Local occurrences of instances, by owner part, from the last walk of each
// owner's children; dropped as a whole when the structure generation moves.
struct LocalOccurrences
{
    std::uint64_t generation = 0;
    std::unordered_map<ORVNXPart*, std::unordered_map<ORVNXComponent*, ORVNXComponent*>> byOwner;
};
LocalOccurrences& LocalOccurrencesByOwner()
{
    static LocalOccurrences known;
    return known;
}

NXOpen::Assemblies::Component* AsComponent(void* handle)
{
    return static_cast<NXOpen::Assemblies::Component*>(handle);
}

// The object as the class, or null, as dynamic_cast answers. Nearly every
// object asked is of exactly that class: its type is compared first, and
// only another type searches the class tree (three per child of a walk).
template <typename Target, typename Source> Target* CastTo(Source* object)
{
    if (object && typeid(*object) == typeid(Target))
        return static_cast<Target*>(object);
    return dynamic_cast<Target*>(object);
}

// The NX component of a tag, or null.
NXOpen::Assemblies::Component* NXComponentOfTag(tag_t tag)
{
    return CastTo<NXOpen::Assemblies::Component>(NXOpen::NXObjectManager::Get(tag));
}

// Starts loading every line of a component wrapper that is read next.
void PrefetchWrapper(const ORVNXObject* wrapper)
{
    const char* bytes = reinterpret_cast<const char*>(wrapper);
    for (std::size_t offset = 0; offset < sizeof(ORVNXComponent); offset += 64)
        __builtin_prefetch(bytes + offset);
    __builtin_prefetch(bytes + sizeof(ORVNXComponent) - 1);
}

ORVNXComponent* WrapComponent(void* handle)
{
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

std::string ComponentBlanks(int indent)
{
    return std::string(static_cast<std::size_t>(indent > 0 ? indent : 0), ' ');
}

std::string TagText(int tag)
{
    return ORVNXSysUtils_IntToString(tag);
}

bool Tracing(const std::string& method)
{
    return ORVNXSysUtils_HasTestSwitch("ORVNXWrapper") || ORVNXSysUtils_HasTestSwitch(method);
}

std::string ComponentInternalError(const std::string& method, int line, const std::string& reason)
{
    return "Internal error in " + method + ", line " + std::to_string(line) + " of file >ORVNXComponent.cpp< --- " +
           reason;
}

// A name taken from a part file may only become a file name in the owner's folder.
bool IsLeafName(const std::string& name)
{
    return name.find_first_of("/\\:") == std::string::npos && name.find("..") == std::string::npos;
}

// The pool of a block size; never destroyed, as wrappers released at exit
// still give their blocks back.
ORVNXBlockPool& PoolOf(std::size_t blockSize)
{
    static std::unordered_map<std::size_t, ORVNXBlockPool*>& pools =
        *new std::unordered_map<std::size_t, ORVNXBlockPool*>();
    ORVNXBlockPool*& pool = pools[blockSize];
    if (!pool)
        pool = new ORVNXBlockPool(blockSize);
    return *pool;
}

ORVNXBlockPool& ComponentPool()
{
    static ORVNXBlockPool& pool = PoolOf(sizeof(ORVNXComponent));
    return pool;
}

} // namespace

void* ORVNXComponent::operator new(std::size_t size)
{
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

struct ORVNXComponent::Extra
{
    std::string nxName;
    bool nxNameKnown = false;
    std::string preferredReferenceSet;
    bool preferredReferenceSetKnown = false;
    std::string context = kComponentNotAsked;
    std::string displayName = kComponentNotAsked;
    // By the child instance's tag; a root component holds one per child.
    std::unordered_map<int, ORVNXComponent*> childOccurrences;
    // The direct children list of an index walk (GetDirectChild with 0, 1,
    // 2, ...), so that a walk builds the list once, not once per index. A
    // list made by GetNumDirectChildren (index -1) serves only the walk that
    // starts right after it: no other child query and no structure change
    // between. Null when no walk is under way.
    ORVNXComponentList* walkList = nullptr;
    int walkIndex = -1;
    std::uint64_t walkQuery = 0;
    std::uint64_t walkGeneration = 0;
};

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
    return static_cast<Extra*>(ExtrasByComponent().find(this)->second);
}

ORVNXComponent::Extra& ORVNXComponent::Extras()
{
    if (Extra* extra = ExtraIfMade())
        return *extra;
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
    ExtrasByComponent().erase(this);
    mHasExtra = 0;
    delete extra;
}

std::string ORVNXComponent::KeptValue::Text() const
{
    return IsSet() ? std::string(ORVNXPackedText::Unpack(m_word)) : std::string();
}

void ORVNXComponent::KeptValue::Keep(std::string_view text)
{
    Forget();
    m_word = ORVNXPackedText::Pack(text);
}

void ORVNXComponent::KeptValue::KeepUnset()
{
    Forget();
    m_word = kUnset;
}

void ORVNXComponent::KeptValue::Forget()
{
    if (IsSet())
        ORVNXPackedText::Free(m_word);
    m_word = kNotAsked;
}

namespace
{
constexpr std::uint64_t kWholeMatrix = std::uint64_t{1} << 63;
constexpr int kTranslationWords = 1 + 3;
constexpr int kMatrixWords = 1 + 16;

// Bit for bit: a negative zero or a rounded one needs the whole matrix to come back the same.
bool OnlyTranslates(const double matrix[4][4])
{
    static const double identity[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
    for (int row = 0; row < 4; ++row)
        for (int column = 0; column < 4; ++column)
            if ((column != 3 || row == 3) && std::memcmp(&matrix[row][column], &identity[row][column], sizeof(double)))
                return false;
    return true;
}

ORVNXBlockPool& TransformPool(bool whole)
{
    static ORVNXBlockPool& translation = PoolOf(sizeof(std::uint64_t) * kTranslationWords);
    static ORVNXBlockPool& matrix = PoolOf(sizeof(std::uint64_t) * kMatrixWords);
    return whole ? matrix : translation;
}
} // namespace

void ORVNXComponent::KeptTransform::Release()
{
    if (!m_block)
        return;
    const bool whole = (m_block[0] & kWholeMatrix) != 0;
    TransformPool(whole).Free(m_block);
    m_block = nullptr;
}

bool ORVNXComponent::KeptTransform::IsCurrent(std::uint64_t generation) const
{
    return m_block && (m_block[0] & ~kWholeMatrix) == generation;
}

ORVNXTransform ORVNXComponent::KeptTransform::Get() const
{
    if (!m_block)
        return ORVNXTransform();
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
    mIsLocalEquivalent = -1;
    mJTWrapperType = -1;
    mIsDraftingComponent = -1;
    mIsOccurrence = -1;
    mLoadFailureCause = LOAD_FAILURE_CAUSE_UNDEFINED;
    ResetPointerCaches();
    SetHandle(handle);
    // Every wrapper knows at once whether it is an occurrence and whether it is a drafting component.
    IsDraftingComponent();
}

ORVNXComponent::~ORVNXComponent()
{
    TrackObject("ORVNXComponent::~ORVNXComponent", this);
    DropWalkList();
    DropExtra();
}

void ORVNXComponent::ResetPointerCaches()
{
    mPrototype = NotAsked<ORVNXPart>();
    mGlobalOwnerPart = NotAsked<ORVNXPart>();
    mLocalEquivalent = NotAsked<ORVNXComponent>();
    mOccurrenceAsInstance = NotAsked<ORVNXComponent>();
    mInstanceAsLocalOccurrence = NotAsked<ORVNXComponent>();
    mDirectOwnerPart = OwnerPart::NotAsked;
    mDirectOwnerAssembly = NotAsked<ORVNXComponentAssembly>();
    mNXSuppressed = 0;
    if (Extra* extra = ExtraIfMade())
        extra->childOccurrences.clear();
    DropWalkList();
    // A registered component being reset was edited: what walks found may differ now.
    ORVNXObjectManager& manager = ORVNXObjectManager::GetInstance();
    if (manager.IsRegistered(this))
    {
        manager.PrototypeMayHaveChanged(this);
        ORVNXObjectManager::NoteStructureChange();
        // The name tells the prototype and the owners: look it up anew.
        manager.NameChanged(this);
    }
}

bool ORVNXComponent::RemovalGuardStops(const char* method, bool needsOccurrence)
{
    if (!m_checkForRemoved)
        return false;
    if (WasRemoved())
        return true;
    if (!GetHandle(0))
    {
        ORVNXSysUtils_LogError(std::string(method) + " : handle == NULL");
        return true;
    }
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
    if (mIsOccurrence == 0)
        SetMarker(IS_INSTANCE);
    return mIsOccurrence;
}

int ORVNXComponent::IsDraftingComponent()
{
    if (mIsDraftingComponent != -1)
        return mIsDraftingComponent;
    TrackObject("ORVNXComponent::IsDraftingComponent", this);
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
    return GetPrototype() == GetGlobalOwnerPart() ? 1 : 0;
}

int ORVNXComponent::IsProduct()
{
    ORVNXPart* prototype = GetPrototype();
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

std::vector<ORVNXComponent*>& RetiredComponents()
{
    static std::vector<ORVNXComponent*> retired;
    return retired;
}

void ReleaseRetiredComponents()
{
    std::vector<ORVNXComponent*> retired;
    retired.swap(RetiredComponents());
    for (ORVNXComponent* component : retired)
        delete component;
}

} // namespace

void ORVNXComponent::SetMarker(ORV_NXOBJECT_MARKER marker)
{
    // The flag, not a search of the registry: a walk marks every child. It
    // goes from set to clear only when this registry lets the wrapper go.
    const bool registered = IsHeldByRegistry();
    ORVNXObject::SetMarker(marker);
    if (registered && !IsHeldByRegistry())
        RetiredComponents().push_back(this);
}

int ORVNXComponent::IsPossibleCompMarker(ORV_NXOBJECT_MARKER marker)
{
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
    if (marker == WAS_IMPLICITLY_REMOVED || IsOccurrence() != 1 || IsPossibleCompMarker(marker) != 1 ||
        IsNXSuppressed() != 0)
        return;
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
    if (Asked(mPrototype) && mPrototype)
        return mPrototype;
    mPrototype = nullptr;
    void* handle = GetHandle(0);
    if (!handle)
        return nullptr;
    try
    {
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
    if (mLoadFailureCause != LOAD_FAILURE_CAUSE_UNDEFINED)
        return static_cast<ORV_NXPART_LOAD_FAILURE_CAUSE>(mLoadFailureCause);
    TrackObject(method, this);
    if (RemovalGuardStops(method, true) || !GetHandle(1))
        return LOAD_FAILURE_CAUSE_UNDEFINED;
    if (checkSuppression != 0)
    {
        const ORV_NXCOMP_SUPPRESSION suppression = IsSuppressed();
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
    const std::string path = ORVNXSysUtils_GetUniquePathInDir(directory, GetBrokenLinkFileName());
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
    if (name != kUnknownBrokenLink && ORVNXSysUtils_FileExists(path))
        reloaded = ORVNXPart::Open(path.c_str(), nullptr, 0, 0, ORVNXPartClassificator::GetClassifyValidateMode(),
                                   nullptr, ORV_NXPART_TYPE_UNDEFINED);
    mPrototype = reloaded;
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
    const int code = UF_ASSEM_ask_component_data(GetTag(), partName, refsetName, instanceName, origin, csys, matrix);
    if (code != 0)
    {
        // The last good transform stays as it is: it already carries the units factor.
        ORVNXSysUtils_LogError(ORVNXError::UFGetFailMessage(code));
        return mTransform.Get();
    }
    ORVNXTransform transform(matrix);
    if (trace)
        transform.Dump(0, 0, 1);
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
        const double factor = owner->GetUnitsFactor();
        ORVNXSysUtils_LogInfo(method + " - multiply translation portion with unit factor " +
                              ORVNXSysUtils_DoubleToString(factor, "%.7f"));
        transform.ApplyUnitsFactor(factor);
    }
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
    ORVNXComponent* instance = GetOccurrenceAsInstance();
    if (!instance)
    {
        ORVNXSysUtils_LogError(method + " : cannot get instance for component " + GetTagAsString());
        return -1;
    }
    ORVNXTransform copy = target;
    ORVNXPart* owner = GetDirectOwnerPart();
    if (owner && owner->NeedsUnitsFactor())
    {
        const double factor = 1.0 / owner->GetUnitsFactor();
        ORVNXSysUtils_LogInfo(method + " - multiply translation portion with unit factor " +
                              ORVNXSysUtils_DoubleToString(factor, "%.7f"));
        copy.ApplyUnitsFactor(factor);
    }
    double newOrigin[3];
    double newCsys[6];
    for (int i = 0; i < 3; ++i)
    {
        newOrigin[i] = copy.Get(i, 3);
        newCsys[i] = copy.Get(0, i);
        newCsys[3 + i] = copy.Get(1, i);
    }
    ORVNX_UF_REPORT("UF_ASSEM_reposition_instance(pInst->GetTag() ,new_origin, new_csys_matrix)",
                    UF_ASSEM_reposition_instance(instance->GetTag(), newOrigin, newCsys));
    ++s_placementGeneration;
    const ORVNXTransform result = GetTransform();
    if (trace)
    {
        ORVNXSysUtils_LogInfo("Checking the " + what);
        DumpTrafos(current, target, result, 0);
    }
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
        ORVNXSysUtils_Abort(ComponentInternalError(method, __LINE__, "NO owner CA"), 210);
        return 1;
    }
    int result = 0;
    try
    {
        std::unique_ptr<NXOpen::ErrorList> errors(
            static_cast<NXOpen::Assemblies::ComponentAssembly*>(assembly->GetHandle(1))
                ->ReplaceReferenceSetInOwners(NXOpen::NXString(name), {AsComponent(handle)}));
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
    Extras().preferredReferenceSetKnown = true;
}

void ORVNXComponent::GetPreferredReferenceSetC(char* buffer)
{
    const Extra* extra = ExtraIfMade();
    const bool known = extra && extra->preferredReferenceSetKnown;
    CopyToBuffer(known ? extra->preferredReferenceSet : std::string(kComponentUndefined), buffer, kNameBufferSize,
                 "Reference set name");
}

void DumpTrafos(const ORVNXTransform& oldTrafo, const ORVNXTransform& target, const ORVNXTransform& newTrafo,
                int asWarning)
{
    const std::pair<const char*, const ORVNXTransform*> entries[] = {
        {"Old    trafo:", &oldTrafo}, {"Target trafo:", &target}, {"New    trafo:", &newTrafo}};
    for (const auto& entry : entries)
    {
        if (asWarning)
            ORVNXSysUtils_LogWarning(entry.first);
        else
            ORVNXSysUtils_LogInfo(entry.first);
        entry.second->Dump(0, asWarning, 0);
    }
}

// ---------------------------------------------------------------- children

ORVNXComponent* ORVNXComponent::KnownInstanceOf(void* occurrence, ORVNXComponent*& wrapper)
{
    ORVNXObjectManager& manager = ORVNXObjectManager::GetInstance();
    ORVNXObject* registered = manager.Find(occurrence);
    if (!registered || registered->GetClassId() != ORV_NXOBJECT_CLASSID_NXCOMPONENT)
        return nullptr;
    auto* component = static_cast<ORVNXComponent*>(registered);
    wrapper = component;
    ORVNXComponent* instance = component->mOccurrenceAsInstance;
    // The wrapper's own flag: a search of the registry per child was a
    // cache miss of its own. The instance came from this registry.
    if (!Asked(instance) || !instance || !instance->IsHeldByRegistry())
        return nullptr;
    return instance;
}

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
        for (int i = 0; i < count; ++i)
            found[static_cast<std::size_t>(i)] = NXComponentOfTag(children[i]);
        if (knownInstances)
        {
            const ORVNXObjectManager& manager = ORVNXObjectManager::GetInstance();
            for (NXOpen::Assemblies::Component* child : found)
                if (child)
                    manager.PrefetchEntry(child);
            for (NXOpen::Assemblies::Component* child : found)
                if (ORVNXObject* registered = child ? manager.Find(child) : nullptr)
                    PrefetchWrapper(registered);
        }
        for (int i = 0; i < count; ++i)
        {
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
            ORVNXComponent* known = knownInstances ? KnownInstanceOf(child, wrapper) : nullptr;
            if (known)
            {
                handles.mInstanceHandles[i] = known->GetHandle(1);
                knownInstances->back() = known;
            }
            else
            {
                const tag_t instance = UF_ASSEM_ask_inst_of_part_occ(child->Tag());
                if (instance < 1)
                    ORVNXSysUtils_LogTrace(method,
                                           "Cannot get instance component from >" + TagText(child->Tag()) + "<");
                else
                    handles.mInstanceHandles[i] = NXComponentOfTag(instance);
                if (!wrapper)
                    wrapper = WrapComponent(child);
            }
            handles.mOccurrenceHandles[i] = wrapper ? wrapper->GetHandle(1) : nullptr;
            if (occurrences)
                occurrences->back() = wrapper;
        }
    }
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
    const std::size_t first = occurrences.size();
    // The occurrences come wrapped already: looking each up again cost a
    // search of the registry per occurrence.
    std::vector<ORVNXComponent*> known;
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
        ORVNXComponent* instance = isKnown(i) ? known[i] : nullptr;
        instances.push_back(instance ? instance : WrapComponent(handles.mInstanceHandles[i]));
    }
    delete[] handles.mInstanceHandles;
    delete[] handles.mOccurrenceHandles;
    if (!allLevels)
        return;
    const std::size_t last = occurrences.size();
    for (std::size_t i = first; i < last; ++i)
    {
        ORVNXComponent* child = occurrences[i];
        ORVNXPart* prototype = child ? child->GetPrototype() : nullptr;
        if (!prototype)
            continue;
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

ORVNXComponentList* ORVNXComponent::GetChildren(int allLevels, int countOnly, int& count)
{
    ++s_childQueries;
    const char* const method = "ORVNXComponent::GetChildren";
    TrackObject(method, this);
    if (RemovalGuardStops(method, true))
        return nullptr;
    std::vector<ORVNXComponent*> instances;
    std::vector<ORVNXComponent*> occurrences;
    std::vector<ORVNXPart*> path;
    if (allLevels)
        path.push_back(GetPrototype());
    CollectChildren(
        this, allLevels, instances, occurrences, path,
        [](ORVNXComponent* component, std::vector<ORVNXComponent*>* wrappers, std::vector<ORVNXComponent*>* known)
        { return component->GetDirectChildrenHandles(wrappers, known); });
    // NX was just asked for each child's instance: the occurrence keeps the
    // answer, so that its next listing or question does not ask again.
    for (std::size_t i = 0; i < occurrences.size() && i < instances.size(); ++i)
    {
        ORVNXComponent* occurrence = occurrences[i];
        ORVNXComponent* instance = instances[i];
        if (occurrence && instance && !occurrence->WasRemoved() && !instance->WasRemoved() &&
            (!Asked(occurrence->mOccurrenceAsInstance) || !occurrence->mOccurrenceAsInstance))
            occurrence->mOccurrenceAsInstance = instance;
    }
    count = static_cast<int>(occurrences.size());
    if (countOnly)
        return nullptr;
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

ORVNXComponentList* ORVNXComponent::GetDirectChildren()
{
    int count = 0;
    return GetChildren(0, 0, count);
}

ORVNXComponentList* ORVNXComponent::GetDirectChildrenOfRoot()
{
    ORVNXComponentList* list = GetDirectChildren();
    if (list && IsRootOccurrence() == 1)
        KnowLocalOccurrences(list);
    return list;
}

ORVNXComponentList* ORVNXComponent::GetAllChildren()
{
    int count = 0;
    return GetChildren(1, 0, count);
}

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

int ORVNXComponent::GetNumAllChildren(ORV_NXOBJECT_CHILDTYPE /*childType*/)
{
    int count = 0;
    GetChildren(1, 1, count);
    return count;
}

int ORVNXComponent::GetNumDirectChildren(ORV_NXOBJECT_CHILDTYPE /*childType*/)
{
    int count = 0;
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
    const bool fromCount = walk && walk->walkIndex == -1;
    const bool countStillHolds = !fromCount || (index == 0 && walk->walkQuery == s_childQueries &&
                                                walk->walkGeneration == ORVNXObjectManager::GetStructureGeneration());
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
        ORVNXPart* owner = occurrence ? occurrence->GetDirectOwnerPart() : nullptr;
        result = owner ? owner->GetDirectChild(index, ORV_NXOBJECT_CHILDTYPE_NXCOMPONENT_OCC_GLOBAL) : nullptr;
        break;
    }
    case ORV_NXOBJECT_CHILDTYPE_NXPART: result = occurrence ? occurrence->GetPrototype() : nullptr; break;
    default:
        DropWalkList();
        ORVNXSysUtils_Abort(ComponentInternalError(method, __LINE__, "child type " + GetChildTypeAsString(childType)),
                            210);
        return nullptr;
    }
    if (const Extra* extra = ExtraIfMade(); extra && extra->walkList && index == extra->walkList->mCount - 1)
        DropWalkList();
    return result;
}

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
    ComponentRemovedWarningOff(const ComponentRemovedWarningOff&) = delete;
    ComponentRemovedWarningOff& operator=(const ComponentRemovedWarningOff&) = delete;
};

// The prototypes of the occurrences whose children a dump is writing, outermost first.
std::vector<ORVNXPart*>& DumpPath()
{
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

// ---------------------------------------------------------------- names

std::string ORVNXComponent::Name()
{
    const char* const method = "ORVNXComponent::Name";
    const std::string unknown = "<unknown name: " + GetTagAsString() + ">";
    if (RemovalGuardStops(method, false))
        return unknown;
    void* handle = GetHandle(0);
    if (!handle)
        return unknown;
    try
    {
        Extras().nxName = AsComponent(handle)->Name().str();
        Extras().nxNameKnown = true;
    }
    catch (const NXOpen::NXException& exception)
    {
        ORVNXException::HandleException(exception, 0);
    }
    const Extra* extra = ExtraIfMade();
    return extra && extra->nxNameKnown ? extra->nxName : std::string(kComponentUndefined);
}

std::string ORVNXComponent::CharacteristicName()
{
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
    CopyToBuffer(DisplayName(), buffer, kNameBufferSize, "Name");
}

void ORVNXComponent::ResetShortCharacteristicName()
{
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
    static const std::string title = "EFFECTIVE_PART_NUMBER";
    if (!mEffPartNum.IsAsked())
        KeepAttribute(mEffPartNum, title);
    return mEffPartNum.IsSet() ? mEffPartNum.Text() : GetUnsetMarker(title);
}

void ORVNXComponent::GetEffPartNumC(char* buffer)
{
    CopyToBuffer(GetEffPartNum(), buffer, kValueBufferSize, "EffPartNum");
}

int ORVNXComponent::CanSetStableIds()
{
    return 0;
}

int ORVNXComponent::SetStableId(const std::string& /*id*/)
{
    ORVNXSysUtils_LogError("Unable to set stable IDs in this module");
    return -1;
}

int ORVNXComponent::SetStableIdC(const char* id)
{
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
    if (IsOccurrence() == 0)
    {
        ORVNXSysUtils_Abort(ComponentInternalError(method, __LINE__, "Instance Component!"), 210);
        return nullptr;
    }
    if (Asked(mDirectOwnerAssembly))
        return mDirectOwnerAssembly;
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
    if (mDirectOwnerPart == OwnerPart::OfAssembly)
        return mDirectOwnerAssembly->GetOwnerPart();
    if (mDirectOwnerPart == OwnerPart::None)
        return nullptr;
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
    if (Asked(mOccurrenceAsInstance) && mOccurrenceAsInstance)
        return mOccurrenceAsInstance;
    mOccurrenceAsInstance = nullptr;
    TrackObject(method, this);
    if (RemovalGuardStops(method, true) || !GetHandle(1))
        return nullptr;
    const tag_t instance = UF_ASSEM_ask_inst_of_part_occ(GetTag());
    if (NXOpen::Assemblies::Component* object = instance > 0 ? NXComponentOfTag(instance) : nullptr)
        mOccurrenceAsInstance = WrapComponent(object);
    return mOccurrenceAsInstance;
}

ORVNXComponent* ORVNXComponent::GetInstanceAsLocalOccurrence()
{
    const char* const method = "ORVNXComponent::GetInstanceAsLocalOccurrence";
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
    if (known.generation != ORVNXObjectManager::GetStructureGeneration())
    {
        known.byOwner.clear();
        known.generation = ORVNXObjectManager::GetStructureGeneration();
    }
    const auto ofOwner = known.byOwner.find(owner);
    if (ofOwner != known.byOwner.end())
    {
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
    if (known.generation == ORVNXObjectManager::GetStructureGeneration())
        known.byOwner[owner] = std::move(byInstance);
    return result;
}

ORVNXComponent* ORVNXComponent::GetInstanceAsOccurrence(ORVNXComponent& child)
{
    const char* const method = "ORVNXComponent::GetInstanceAsOccurrence";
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
    if (result)
        Extras().childOccurrences[key] = result;
    return result;
}

ORVNXComponent* ORVNXComponent::GetLocalEquivalent()
{
    if (Asked(mLocalEquivalent) && mLocalEquivalent)
        return mLocalEquivalent;
    if (WasRemoved())
        return nullptr;
    TrackObject("ORVNXComponent::GetLocalEquivalent", this);
    if (IsOccurrence() == 0)
        return this;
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
    if (m_checkForRemoved)
    {
        if (WasRemoved())
            ORVNXSysUtils_LogTrace(method, GetTagAsString() + " was removed");
        else if (!GetHandle(1))
            ORVNXSysUtils_LogError(method + " : handle == NULL");
        else if (IsOccurrence() == 0)
            ORVNXSysUtils_LogError(method + " : Called for non-occ component " + GetTagAsString());
    }
    mJTWrapperType = ORV_JT_WRAPPER_TYPE_NONE;
    ORVNXPart* prototype = GetPrototype();
    const ORV_NXPART_LOAD_FAILURE_CAUSE cause = IsBroken(1);
    if (prototype && cause != LOAD_FAILURE_CAUSE_PARTVERSION)
    {
        mJTWrapperType = prototype->IsJTWrapper();
        return;
    }
    if (IsBroken(1) == LOAD_OK)
    {
        ORVNXSysUtils_Abort("Internal error II", 210);
        return;
    }
    const std::string name = GetBrokenLinkFileName();
    if (ORVNXSysUtils_EndsWith(name, "_jt.prt"))
        mJTWrapperType = ORV_JT_WRAPPER_TYPE_WRAPPER;
    else if (ORVNXSysUtils_EndsWith(name, ".jt"))
        mJTWrapperType = ORV_JT_WRAPPER_TYPE_JT;
}

int ORVNXComponent::IsTCBased()
{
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
    ++s_suppressionChanges;
}

int ORVNXComponent::IsNXSuppressed()
{
    if (WasRemoved() || !GetHandle(1))
        return 0;
    // Asked about five times of every component of a part being opened.
    const bool keeps = s_suppressionChanges <= kMaxKeptSuppressionChanges;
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
    default: return "<unknown>";
    }
}

// ---------------------------------------------------------------- hooks

void ORVNXComponent::InstallHooks()
{
    ORVNXObjectManager::Hooks& hooks = ORVNXObjectManager::GetHooks();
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

// ---------------------------------------------------------------- matching

namespace
{

// The trace flag shared by the editing operations, decided on first use.
bool WrapperTracing()
{
    static const bool on = ORVNXSysUtils_HasTestSwitch("ORVNXWrapper") != 0;
    return on;
}

} // namespace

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

void ORVNXComponent::KnowLocalOccurrences(ORVNXComponentList* list)
{
    for (int i = 0; list && i < list->mCount; ++i)
    {
        ORVNXComponent* instance = list->mInstances[i];
        ORVNXComponent* occurrence = list->mOccurrences[i];
        if (!instance || !occurrence)
            continue;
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
    std::string file = partFile ? partFile : "";
    return AddComponentInt(file, transform, name ? name : "", stableId ? stableId : "");
}

ORVNXComponent* ORVNXComponent::AddComponentInt(std::string& partFile, ORVNXTransform& transform,
                                                const std::string& name, const std::string& stableId)
{
    const std::string method = "ORVNXComponent::AddComponentInt";
    TrackObject(method, this);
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
    ORVNXComponentAssembly* assembly = GetDirectOwnerAssembly();
    if (!assembly)
    {
        ORVNXSysUtils_LogError(method + " : direct owner == NULL");
        return nullptr;
    }
    return assembly->AddComponent(part, transform, name, stableId);
}

int ORVNXComponent::RemoveChildComponents(ORVNXComparator& comparator, int depth, int& removed)
{
    const std::string method = "ORVNXComponent::RemoveChildComponents";
    removed = 0;
    TrackObject(method, this);
    const bool trace = WrapperTracing() || ORVNXSysUtils_HasTestSwitch("ORVNXComponent::");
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
    if (assembly->IsMarked(WO_OWNERPART, ORV_NXOBJECT_MARKER_FILTERING_MUST_BE_SET))
    {
        ORVNXSysUtils_LogWarning(method + " : direct owner compassy (" + assembly->GetTagAsString() +
                                 ") has no owner part, do not proceed");
        return 0;
    }
    const bool isRoot = IsRootOccurrence() == 1;
    int count = 0;
    ORVNXComponentList* list = GetChildren(depth, 0, count);
    if (!list)
    {
        ORVNXSysUtils_LogError(method + " : child list == NULL");
        return 1;
    }
    if (depth == 0 && isRoot)
        KnowLocalOccurrences(list);
    const std::string separator = " =========================";
    if (trace)
    {
        ORVNXSysUtils_LogInfo(method + separator);
        ORVNXSysUtils_LogInfo(method + " : comparator:");
        comparator.Dump(0, 0);
        ORVNXSysUtils_LogInfo(method + separator);
        ORVNXSysUtils_LogInfo(method + " : childlist:");
        DumpComponentList(list);
    }
    // One walk over one list: a removal changes neither the placement nor the names of the
    // other children, so every child is compared once (not once per removal), and a child
    // below one removed before is gone with it.
    for (int i = 0; i < list->mCount; ++i)
    {
        ORVNXComponent* occurrence = list->mOccurrences[i];
        if (!occurrence || occurrence->WasRemoved())
            continue;
        const bool match = ChildMatches(comparator, list, i);
        if (trace)
            ORVNXSysUtils_LogInfo(method + " : comparing child #" + std::to_string(i) + " - " +
                                  occurrence->CharacteristicName());
        if (!match || occurrence->IsMarked(IS_NX_SUPPRESSED_BY_DRAVONEL, ORV_NXOBJECT_MARKER_FILTERING_MUST_BE_SET) ||
            occurrence->IsMarked(CANNOT_BE_REMOVED, ORV_NXOBJECT_MARKER_FILTERING_MUST_BE_SET))
            continue;
        if (trace)
            ORVNXSysUtils_LogInfo(method + " : matching  child #" + std::to_string(i) + " - " +
                                  occurrence->CharacteristicName());
        if (ORVNXPart* ownerPart = assembly->GetOwnerPart())
        {
            ownerPart->SetDisplay();
            ownerPart->SetWork();
        }
        const int rc = assembly->RemoveChildComponent(*occurrence);
        if (rc == 1)
        {
            TidyChildrenList(list);
            ORVNXSysUtils_Abort(method + " : Severe error", 210);
            return 1;
        }
        if (rc == 0)
            ++removed;
    }
    TidyChildrenList(list);
    // Without children NX drops the root component: this wrapper stands for nothing now.
    if (removed > 0 && isRoot && assembly->GetRootComponentHandle() != handle)
    {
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
    const std::string method = "ORVNXComponent::ReplaceComponentCPP";
    const bool trace = WrapperTracing() || ORVNXSysUtils_HasTestSwitch(method);
    if (!occurrence || occurrence->IsOccurrence() != 1 || !path)
    {
        ORVNXSysUtils_Abort(ComponentInternalError(method, __LINE__, "Not an occurrence"), 210);
        return nullptr;
    }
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
    builder->ComponentsToReplace()->Add(AsComponent(occurrence->GetHandle(0)));
    builder->SetReplaceAllOccurrences(allInOne);
    builder->SetComponentName(NXOpen::NXString(ORVNXSysUtils_GetBaseName(path, 1), NXOpen::NXString::NXStringModeUTF8));
    builder->SetReplacementPart(NXOpen::NXString(path));
    builder->SetComponentNameType(NXOpen::Assemblies::ReplaceComponentBuilder::ComponentNameOptionAsSpecified);
    builder->SetComponentReferenceSetType(NXOpen::Assemblies::ReplaceComponentBuilder::ComponentReferenceSetMaintain,
                                          nullptr);
    builder->RegisterReplacePartLoadStatus();
    builder->SetMaintainRelationships(true);
    if (trace)
        owner->DumpChildComponents(0);
    const std::string oldList = owner->DumpChildComponentsOneLine();
    ORVNXSysUtils_LogTrace("", "Commit " + what);
    try
    {
        builder->Commit();
    }
    catch (const NXOpen::NXException& exception)
    {
        ORVNXException::HandleException(exception, 0);
    }
    ORVNXSysUtils_LogInfoAlways("Finished to " + what);
    builder->Destroy();
    ORVNXSysUtils_LogTrace("", "Finished to destroy the component replace facility");
    if (trace)
        owner->DumpChildComponents(0);
    occurrence->ResetShortCharacteristicName();
    const std::string newList = owner->DumpChildComponentsOneLine();
    const bool unchanged = oldList == newList;
    if (unchanged)
    {
        const std::string message = "Replacement seems not to have worked, old/new child occ lists are identical";
        if (ORVNXSysUtils_HasTestSwitch("AbortOnFailingReplacement"))
        {
            ORVNXSysUtils_Abort(ComponentInternalError(method, __LINE__, message), 210);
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
    bool failed = unchanged;
    ORVNXComponent* result = nullptr;
    if (check)
    {
        if (owner->GetNumDirectChildren(ORV_NXOBJECT_CHILDTYPE_NXCOMPONENT_OCC_LOCAL) != 1)
        {
            ORVNXSysUtils_LogWarning(method + " : father does not have exactly ONE child after ReplaceComponent()");
            failed = true;
        }
        else
        {
            result =
                dynamic_cast<ORVNXComponent*>(owner->GetDirectChild(0, ORV_NXOBJECT_CHILDTYPE_NXCOMPONENT_OCC_LOCAL));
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
    // An unchanged part must not be saved as if the replacement had happened.
    if (failed)
    {
        ORVNXSysUtils_LogError(
            "ReplaceComponent() has failed for component >" + occurrence->ShortCharacteristicName() + "<",
            "Do not save the owner >" + owner->ShortCharacteristicName() + "< (via markup MUST_NOT_BE_SAVED)");
        owner->SetMarker(MUST_NOT_BE_SAVED);
    }
    if (!check)
    {
        ORVNXSysUtils_LogInfoAlways("Finished to " + what);
        return nullptr;
    }
    if (result)
    {
        result->UnsetMarker(IS_BROKEN);
        result->ResetIsBroken();
    }
    ORVNXSysUtils_LogInfoAlways("Finished to " + what + " , new tag = " + (result ? result->GetTagAsString() : "-1"));
    return result;
}

ORVNXComponent* ORVNXComponent::ReplaceComponent(ORVNXComponent* occurrence, const char* path)
{
    const std::string method = "ORVNXComponent::ReplaceComponent";
    if (!occurrence || occurrence->IsOccurrence() != 1 || !path)
    {
        ORVNXSysUtils_Abort(ComponentInternalError(method, __LINE__, "Not an occurrence"), 210);
        return nullptr;
    }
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
    tag_t tag = instance->GetTag();
    UF_PART_load_status_t status{};
    ORVNX_UF_REPORT("UF_ASSEM_substitute_component(&instTag, path, name, \"FINAL_PART\", -1, &loadStatus)",
                    UF_ASSEM_substitute_component(&tag, path, name.c_str(), "FINAL_PART", -1, &status));
    ORVNXError::ReportLoadStatus(&status);
    // The kept prototype and relations describe the old part.
    occurrence->ResetPointerCaches();
    instance->ResetPointerCaches();
    ORVNXComponent* result = nullptr;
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
    const std::string method = "ORVNXComponent::MarkOrphans";
    TrackObject(method, this);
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
                SetWarnOnRemovedObject(0);
                result = entry->CollectOrphans(orphans);
                SetWarnOnRemovedObject(1);
            }
            orphans.push_back(entry);
        }
        if (trace)
            ORVNXSysUtils_LogInfo("Set marker on ALL " + std::to_string(children ? children->mCount : 0) +
                                  " child occurrences");
        for (int i = 0; children && i < children->mCount; ++i)
        {
            if (children->mOccurrences[i])
                orphans.push_back(children->mOccurrences[i]);
        }
        TidyChildrenList(children);
    }
    catch (const NXOpen::NXException& exception)
    {
        ORVNXSysUtils_LogError("Failed to mark orphans of [" + GetTagAsString() + "]");
        ORVNXException::HandleException(exception, 0);
        result = 1;
    }
    if (trace)
    {
        ORVNXSysUtils_IncreaseIndent(-2);
        ORVNXSysUtils_LogInfo(method + " - Exiting  for [" + GetTagAsString() + "]");
    }
    return result;
}

int ORVNXComponent::MarkOrphans()
{
    std::vector<ORVNXComponent*> orphans;
    const int result = CollectOrphans(orphans);
    for (ORVNXComponent* orphan : orphans)
    {
        if (!orphan->IsMarked(WAS_IMPLICITLY_REMOVED, ORV_NXOBJECT_MARKER_FILTERING_MUST_BE_SET))
            orphan->SetMarker(WAS_IMPLICITLY_REMOVED);
    }
    return result;
}

int ORVNXComponent::IsNXHidden()
{
    if (WasRemoved() || !GetHandle(1))
        return 0;
    return AsComponent(GetHandle(1))->IsBlanked() ? 1 : 0;
}

int ORVNXComponent::SetNXHidden(int hide)
{
    if (WasRemoved() || IsNXHidden() == hide)
        return 0;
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
        UnsetMarker(IS_BROKEN);
        ResetPointerCaches();
        ResetTzrSuppressionFlag();
    }
    // The name tells the suppression.
    ORVNXObjectManager::GetInstance().NameChanged(this);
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
