/*
 * Base of the wrappers around NX objects: it gives them identity, names, markers, validity history
 * and access to user attributes. A subclass sets its class id and initialised flag and then calls
 * SetHandle, which registers the wrapper with ORVNXObjectManager; a removal marker takes it out
 * again. Attribute reads go through AttributeHolder to NX, and a missing attribute is answered
 * with a special marker text instead of an empty one. Writes lift an attribute's lock, store the
 * value and put the lock back. Rarely needed data sits in a Rare block made on first use, and the
 * switches in s_statics are shared by all wrappers.
 */
#include "nxwrapper/ORVNXObject.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <typeinfo>
#include <unordered_map>
#include <vector>

#include "nxsim/NXException.h"
#include "nxsim/NXObject.h"
#include "nxsim/Session.h"
#include "nxsim/TaggedObject.h"
#include "nxsim/Update.h"
#include "nxsim/uf.h"
#include "nxwrapper/ORVNXError.h"
#include "nxwrapper/ORVNXObjectManager.h"
#include "nxsim/BasePart.h"
#include "nxsim/ComponentAssembly.h"
#include "nxsim/OptionsManager.h"
#include "nxsim/PropertiesManager.h"
#include "nxwrapper/ORVNXLoadOptions.h"
#include "nxwrapper/ORVNXSession.h"
#include "nxwrapper/ORVNXSysUtils.h"
#include "nxwrapper/ORVNXSysUtilsStrings.h"

// Shared by every wrapper in the process. A switch in it that holds -1 has not been asked yet; the
// first use replaces it with 0 or 1, and that answer then stays.
ORVNXObject::Statics ORVNXObject::s_statics;

namespace
{
// Marks a cached name not asked for yet; short enough to need no heap block,
// and no name starts with its control character.
const char* const kObjectNotAsked = "\x01<not asked>";
const char* const kNoCategory = "<No Category>";
const char* const kUnknownAttrValue = "<unknown attrval>";
// Longest attribute name in bytes that GetAttributeLock hands to NX; for a longer one it reports
// the lock as undefined.
const std::size_t kMaxLockNameLength = 150;

// The void pointer must have been made from a TaggedObject pointer, because the static_cast below
// only reverses that conversion and checks nothing. The result is null for a null handle and for
// an NX object that is no NXObject, so callers have to test it. The object must still be alive, as
// typeid reads its dynamic type.
NXOpen::NXObject* AsNXObject(void* handle)
{
    if (!handle)
        return nullptr;
    auto* object = static_cast<NXOpen::TaggedObject*>(handle);
    // Nearly every handle asked holds a component or a part: their exact
    // type is compared first, and only another type searches the class tree
    // (asked once for each of the hundreds of thousands of wrappers).
    const std::type_info& type = typeid(*object);
    if (type == typeid(NXOpen::Assemblies::Component))
        return static_cast<NXOpen::Assemblies::Component*>(object);
    if (type == typeid(NXOpen::Part))
        return static_cast<NXOpen::Part*>(object);
    return dynamic_cast<NXOpen::NXObject*>(object);
}

std::string ObjectBlanks(int count)
{
    // A negative count is caught before the cast; as std::size_t it would become a huge length and
    // the string constructor would throw.
    return std::string(count > 0 ? static_cast<std::size_t>(count) : 0, ' ');
}

// Counterpart of ToNXType. An NX type without an entry here becomes ORV_ATTR_TYPE_UNKNOWN, which
// differs from ORV_ATTR_TYPE_NOTSET, the answer of GetAttributeType for a title that is not there.
// A new type needs a case in both functions.
orv_attr_type FromNXType(int nxType)
{
    switch (nxType)
    {
    case NXOpen::NXObject::AttributeTypeBoolean: return ORV_ATTR_TYPE_BOOL;
    case NXOpen::NXObject::AttributeTypeString: return ORV_ATTR_TYPE_STRING;
    case NXOpen::NXObject::AttributeTypeInteger: return ORV_ATTR_TYPE_INT;
    case NXOpen::NXObject::AttributeTypeReal: return ORV_ATTR_TYPE_DOUBLE;
    case NXOpen::NXObject::AttributeTypeNull: return ORV_ATTR_TYPE_NULL;
    case NXOpen::NXObject::AttributeTypeTime: return ORV_ATTR_TYPE_TIME;
    case NXOpen::NXObject::AttributeTypeReference: return ORV_ATTR_TYPE_REF;
    case NXOpen::NXObject::AttributeTypeAny: return ORV_ATTR_TYPE_ANY;
    default: return ORV_ATTR_TYPE_UNKNOWN;
    }
}

NXOpen::NXObject::AttributeType ToNXType(orv_attr_type type)
{
    switch (type)
    {
    case ORV_ATTR_TYPE_BOOL: return NXOpen::NXObject::AttributeTypeBoolean;
    case ORV_ATTR_TYPE_STRING: return NXOpen::NXObject::AttributeTypeString;
    case ORV_ATTR_TYPE_INT: return NXOpen::NXObject::AttributeTypeInteger;
    case ORV_ATTR_TYPE_DOUBLE: return NXOpen::NXObject::AttributeTypeReal;
    case ORV_ATTR_TYPE_NULL: return NXOpen::NXObject::AttributeTypeNull;
    case ORV_ATTR_TYPE_TIME: return NXOpen::NXObject::AttributeTypeTime;
    case ORV_ATTR_TYPE_REF: return NXOpen::NXObject::AttributeTypeReference;
    case ORV_ATTR_TYPE_ANY: return NXOpen::NXObject::AttributeTypeAny;
    default: return static_cast<NXOpen::NXObject::AttributeType>(0);
    }
}

// Takes a null object and answers with an empty list, so callers can pass the result of
// AttributeHolder on without a test.
std::vector<NXOpen::NXObject::AttributeInformation> AttributeList(NXOpen::NXObject* object)
{
    if (!object)
        return {};
    return object->GetAttributeTitlesByType(NXOpen::NXObject::AttributeTypeAny);
}

std::string TextOf(const NXOpen::NXString& text)
{
    const char* chars = text.GetText();
    // Building a std::string from a null pointer is undefined, so text that NX does not give
    // becomes an empty string.
    return chars ? std::string(chars) : std::string();
}

// The NX text of an attribute title. A few titles are read for every part
// and component, most too long to be held without a heap block: each is
// made once. Titles come from the program and the parts' attributes, so
// the table stays small; past its bound a title is made for the one read.
const NXOpen::NXString& TitleText(std::string_view title, NXOpen::NXString& spare)
{
    // The is_transparent hash, together with std::equal_to<>, lets find work on the string_view
    // itself, so a title already in the table costs no std::string.
    struct Hash
    {
        using is_transparent = void;
        std::size_t operator()(std::string_view text) const { return std::hash<std::string_view>()(text); }
    };
    static std::unordered_map<std::string, NXOpen::NXString, Hash, std::equal_to<>> titles;
    constexpr std::size_t kMaxTitles = 1024;
    // The reference handed out stays valid while the table grows, because an unordered_map does
    // not move its elements when it rehashes.
    if (auto found = titles.find(title); found != titles.end())
        return found->second;
    std::string key(title);
    // With 1024 titles held, the next new one goes into the caller's spare. The reference returned
    // then points to spare, so spare must live as long as the caller uses the title.
    if (titles.size() >= kMaxTitles)
        return spare = NXOpen::NXString(key);
    NXOpen::NXString text(key);
    return titles.emplace(std::move(key), std::move(text)).first->second;
}

// Whole-text number parsing: "12abc" and "1,5" are refused, surrounding blanks allowed.
bool ParseInt(const std::string& text, int& value)
{
    const char* begin = text.c_str();
    char* end = nullptr;
    errno = 0;
    const long parsed = std::strtol(begin, &end, 10);
    // Three refusals: no digits at all, as in "" or "abc"; overflow of long; and values outside 32
    // bits where long is wider. "2147483648" is refused on every platform, while "2147483647"
    // passes. The caller's value is left alone on every failure.
    if (end == begin || errno == ERANGE || parsed < INT32_MIN || parsed > INT32_MAX)
        return false;
    while (*end == ' ' || *end == '\t')
        ++end;
    if (*end != '\0')
        return false;
    value = static_cast<int>(parsed);
    return true;
}

bool ParseDouble(const std::string& text, double& value)
{
    const char* begin = text.c_str();
    char* end = nullptr;
    errno = 0;
    const double parsed = std::strtod(begin, &end);
    // strtod also reads words such as "inf" and "nan", which isfinite refuses. "1e400" is out of
    // range and refused as well, while "1e3" gives 1000.
    if (end == begin || errno == ERANGE || !std::isfinite(parsed))
        return false;
    while (*end == ' ' || *end == '\t')
        ++end;
    if (*end != '\0')
        return false;
    value = parsed;
    return true;
}

// ---- NX access that the object model needs beyond the attribute calls.
namespace ORVNXObjectNX
{
NXOpen::Session* SessionOf(ORVNXSession* session)
{
    return session ? static_cast<NXOpen::Session*>(session->GetSession()) : nullptr;
}

// Title and category of every user attribute of the object, in NX's order;
// empty texts where NX gives none. UF failures are reported, not fatal.
std::vector<std::pair<std::string, std::string>> ReadAttributeCategories(int tag)
{
    std::vector<std::pair<std::string, std::string>> result;
    UF_ATTR_iterator_t iterator;
    UF_ATTR_init_user_attribute_iterator(&iterator);
    int count = 0;
    int rc = UF_ATTR_count_user_attributes(tag, &iterator, &count);
    if (rc != 0)
        ORVNX_UF_REPORT("UF_ATTR_count_user_attributes(GetTag(), &iter, &num_attributes)", rc);
    UF_ATTR_info_t* infos = nullptr;
    if (count > 0)
    {
        // The iterator is set up afresh, so the fetch does not start from whatever state the count
        // call left in it.
        UF_ATTR_init_user_attribute_iterator(&iterator);
        rc = UF_ATTR_get_user_attributes(tag, &iterator, &count, &infos);
        if (rc != 0)
            ORVNX_UF_REPORT("UF_ATTR_get_user_attributes(GetTag(), &iter, &num_attributes, &infos)", rc);
    }
    // infos stays null when nothing was counted or the fetch gave no array, and then the result is
    // empty. The texts are copied here because the array goes back to NX right after the loop.
    for (int i = 0; infos && i < count; ++i)
        result.emplace_back(infos[i].title ? infos[i].title : "", infos[i].category ? infos[i].category : "");
    if (infos)
        UF_ATTR_free_user_attribute_info_array(count, infos);
    return result;
}

bool ReadLockingOption()
{
    NXOpen::Session* session = NXOpen::Session::GetSession();
    NXOpen::Options::OptionsManager* options = session ? session->OptionsManager() : nullptr;
    return options && options->GetLogicalValue("UG_AllowAttributeLockingInNXOpen");
}

// Reads the option and switches it on if it is off. The second read makes the answer what NX
// really holds and not what was asked for, so false means that the option could not be turned on.
// Calling this can therefore change a session setting.
bool AttributeLockingOption()
{
    if (ReadLockingOption())
        return true;
    ORVNXLoadOptions::SetAllowAttributeLocking(1);
    return ReadLockingOption();
}

// Writes one text attribute with a category through a properties builder of the root part. A
// missing root part or properties manager is raised as an NXException, so that
// SetAttributeFromStringWCat handles it in the same catch as failures inside NX. A picker of 0
// leaves the builder's own choice of object in place.
void WriteCategorisedAttribute(void* rootPart, void* object, int picker, const std::string& name,
                               const std::string& text, const std::string& category)
{
    auto* part = dynamic_cast<NXOpen::BasePart*>(static_cast<NXOpen::TaggedObject*>(rootPart));
    NXOpen::PropertiesManager* properties = part ? part->PropertiesManager() : nullptr;
    if (!properties)
        throw NXOpen::NXException("Cannot get the properties manager of the root part");
    NXOpen::AttributePropertiesBuilder* builder =
        properties->CreateAttributePropertiesBuilder(part, std::vector<NXOpen::NXObject*>{AsNXObject(object)});
    if (picker != 0)
        builder->SetObjectPicker(static_cast<NXOpen::AttributePropertiesBaseBuilder::ObjectOptions>(picker));
    builder->SetTitle(name);
    builder->SetStringValue(text);
    builder->SetCategory(category);
    builder->SetDataType(NXOpen::AttributePropertiesBaseBuilder::DataTypeOptionsString);
    try
    {
        builder->Commit();
    }
    catch (...)
    {
        // The builder has to be destroyed by hand whether Commit succeeds or throws; the exception
        // then goes on to the caller unchanged.
        builder->Destroy();
        throw;
    }
    builder->Destroy();
}

// Without a session nothing is tolerated, so the caller reports its message.
bool IsToleratedErrorMessage(const std::string& message)
{
    ORVNXSession* session = ORVNXObjectManager::GetInstance().GetSession();
    std::string reason;
    return session && session->IsToleratedErrorMessage(message, reason) != 0;
}
} // namespace ORVNXObjectNX
} // namespace

// ---------------------------------------------------------------- lifecycle

ORVNXObject::ORVNXObject(void* handle)
{
    BaseInit();
    // Registration waits for the subclass: it sets its class id and the
    // initialised flag first and then calls SetHandle.
    m_pHandle = handle;
}

ORVNXObject::~ORVNXObject() = default;

// Puts the wrapper into its state before registration. The -1 in tag and persistent id means not
// asked yet. The initialised flag stays false until the subclass sets it, and until then GetTag
// and GetPersistentID call the abort routine.
void ORVNXObject::BaseInit()
{
    if (s_statics.checkForRemovedObjects == -1)
        s_statics.checkForRemovedObjects = ORVNXSysUtils_HasTestSwitch("CheckForRemovedObjects") ? 1 : 0;
    m_checkForRemoved = s_statics.checkForRemovedObjects != 0;
    m_classId = ORV_NXOBJECT_CLASSID_UNDEFINED;
    m_tag = -1;
    m_persistentId = -1;
    m_markerBits = 0;
    m_rare.reset();
    m_ordinalNumber = 0;
    m_trackMe = false;
    m_trackCounter = 0;
    ORVNXObjectManager& manager = ORVNXObjectManager::GetInstance();
    // Comes after m_trackMe was cleared, or the reset would undo it. HasTrackedPtrs is asked first
    // so that the address is turned into text only when some pointer is tracked.
    if (manager.HasTrackedPtrs() && manager.IsTrackedPtr(ORVNXSysUtils_PtrToString(this)))
        SetTrackMe();
    m_initialized = false;
    m_attrCategoriesRead = false;
    m_wasRemoved = false;
}

// Makes the Rare block on the first call, for code about to write to it. Code that only looks uses
// MoreIfMade and takes null as nothing stored, which keeps the many plain wrappers small. The
// three names start with the not-asked text, so that an empty name can still be told from one not
// yet read.
ORVNXObject::Rare& ORVNXObject::More()
{
    if (!m_rare.get())
    {
        auto rare = std::make_unique<Rare>();
        rare->characteristicName = kObjectNotAsked;
        rare->shortCharacteristicName = kObjectNotAsked;
        rare->veryShortCharacteristicName = kObjectNotAsked;
        m_rare.reset(std::move(rare));
    }
    return *m_rare.get();
}

// ---------------------------------------------------------------- identity

void* ORVNXObject::GetHandle(int silent)
{
    // The warning needs three things: the caller did not ask for silence, checking for removed
    // objects is on, and the warning is enabled. The stored handle is returned in any case, so a
    // caller cannot take a non-null result as proof that the NX object still exists.
    if (silent == 0 && m_checkForRemoved && WasRemoved() && s_statics.warnOnRemovedObject)
        ORVNXSysUtils_LogInfo("Trying to access NX object with tag >" + ORVNXSysUtils_IntToString(GetTag()) +
                              "< which was removed before");
    return m_pHandle;
}

// Stores the handle and registers the wrapper with the manager. The subclass must have set its
// initialised flag before, since GetTag below calls the abort routine without it. A null handle is
// stored but not registered.
void ORVNXObject::SetHandle(void* handle)
{
    m_pHandle = handle;
    // The cached answer of AttributeHolder belongs to the old handle. Kept, it could lead to
    // casting the new object to a type it does not have.
    m_holderAsked = false;
    if (!handle)
        return;
    if (GetClassId() == ORV_NXOBJECT_CLASSID_UNDEFINED)
        ORVNXSysUtils_LogError("ORVNXObject::SetHandle :  ORV_NXOBJECT_CLASSID_UNDEFINED");
    ORVNXObjectManager& manager = ORVNXObjectManager::GetInstance();
    manager.Add(this);
    if (manager.IsTrackedTag(GetTag()))
        SetTrackMe();
}

NXOpen::NXObject* ORVNXObject::AttributeHolder()
{
    // Attribute reads ask several times per wrapper: what kind of object the
    // handle holds is found out once per handle, not by a cast per read.
    void* handle = GetHandle(0);
    // The cached answer holds for m_pHandle only. If GetHandle gives a different pointer, the type
    // is asked directly and the cache is left as it is.
    if (!handle || handle != m_pHandle)
        return AsNXObject(handle);
    if (!m_holderAsked)
    {
        m_isHolder = AsNXObject(handle) != nullptr;
        m_holderAsked = true;
    }
    // The unchecked cast is allowed because m_isHolder records that the full type test succeeded
    // for this same handle.
    return m_isHolder ? static_cast<NXOpen::NXObject*>(static_cast<NXOpen::TaggedObject*>(handle)) : nullptr;
}

ORV_NXOBJECT_CLASSID ORVNXObject::GetClassId()
{
    return m_classId;
}

int ORVNXObject::IsTypeOf(ORV_NXOBJECT_CLASSID classId)
{
    return (classId == m_classId || classId == ORV_NXOBJECT_CLASSID_ANY) ? 1 : 0;
}

int ORVNXObject::HasPartClass()
{
    return (m_classId == ORV_NXOBJECT_CLASSID_NXPART || m_classId == ORV_NXOBJECT_CLASSID_NXPARTMIRROR) ? 1 : 0;
}

// The first successful call caches the tag, and later calls no longer touch the handle, so log
// lines can still name the tag once the NX object is gone. Without a handle the answer is -1,
// which is not cached, so a handle set later can still supply the tag.
int ORVNXObject::GetTag()
{
    if (!m_initialized)
    {
        ORVNXSysUtils_Abort("Internal error in ORVNXObject::GetTag", 210);
        return -1;
    }
    if (m_tag != -1)
        return m_tag;
    void* handle = GetHandle(0);
    if (!handle)
        return -1;
    m_tag = static_cast<NXOpen::TaggedObject*>(handle)->Tag();
    return m_tag;
}

std::string ORVNXObject::GetTagAsString()
{
    return ORVNXSysUtils_IntToString(GetTag());
}

// Derived from the NX handle text of the tag: NX takes that text apart, and its sub file id is the
// number returned. If either UF call fails, the failure is reported and 0 is cached, so NX is not
// asked again. Only a missing handle gives -1, and that stays open for a later try.
int ORVNXObject::GetPersistentID()
{
    if (!m_initialized)
    {
        ORVNXSysUtils_Abort("Internal error in ORVNXObject::GetPersistentID", 210);
        return -1;
    }
    if (m_persistentId != -1)
        return m_persistentId;
    if (!GetHandle(0))
        return -1;
    unsigned int subFileId = 0;
    char* handleText = nullptr;
    int rc = UF_TAG_ask_handle_from_tag(GetTag(), &handleText);
    if (rc != 0)
    {
        ORVNX_UF_REPORT("UF_TAG_ask_handle_from_tag(GetTag(), &pHandle)", rc);
    }
    else
    {
        char* fileData = nullptr;
        unsigned int version = 0;
        rc = UF_TAG_decompose_handle(handleText, &fileData, &subFileId, &version);
        if (rc != 0)
        {
            ORVNX_UF_REPORT("UF_TAG_decompose_handle(pHandle, &pFileData, &sub_file_id, &version)", rc);
            subFileId = 0;
        }
        UF_free(fileData);
    }
    UF_free(handleText);
    m_persistentId = static_cast<int>(subFileId);
    return m_persistentId;
}

std::string ORVNXObject::GetPersistentIDAsString()
{
    return ORVNXSysUtils_IntToString(GetPersistentID());
}

std::uint32_t ORVNXObject::GetOrdinalNumber()
{
    // 0 stands for not computed yet. The number is a hash of Name() taken at the first call, so it
    // does not follow a later change of the name, and two objects with the same name get the same
    // number.
    if (m_ordinalNumber == 0)
        m_ordinalNumber = static_cast<std::uint32_t>(ORVNXSysUtils_GetHash(Name().c_str()));
    return m_ordinalNumber;
}

// Equality goes by NX tag and not by wrapper address, so two wrappers of one NX object are equal.
// Comparing with null gives false.
bool ORVNXObject::operator==(ORVNXObject* other)
{
    return other && GetTag() == other->GetTag();
}

bool ORVNXObject::IsSmallerThan(ORVNXObject& other)
{
    return GetOrdinalNumber() < other.GetOrdinalNumber();
}

// Runs opposite to IsSmallerThan: with ordinal numbers 5 and 9, the object with 9 is the one that
// is "less". An ascending sort with this operator therefore puts the larger numbers first. Objects
// with equal numbers are in no order to each other.
bool ORVNXObject::operator<(ORVNXObject& other)
{
    return other.GetOrdinalNumber() < GetOrdinalNumber();
}

// Applies to all wrappers at once, and shows an effect only on wrappers that check for removed
// objects.
void ORVNXObject::SetWarnOnRemovedObject(int warn)
{
    s_statics.warnOnRemovedObject = warn;
}

// ---------------------------------------------------------------- names

std::string ORVNXObject::GetClassIdAsString(ORV_NXOBJECT_CLASSID classId)
{
    switch (classId)
    {
    case ORV_NXOBJECT_CLASSID_UNDEFINED: return "UNDEFINED";
    case ORV_NXOBJECT_CLASSID_ANY: return "ANY";
    case ORV_NXOBJECT_CLASSID_NXPART: return "NXPART";
    case ORV_NXOBJECT_CLASSID_NXCOMPONENT: return "NXCOMPONENT";
    case ORV_NXOBJECT_CLASSID_NXCOMPASSY: return "NXCOMPASSY";
    case ORV_NXOBJECT_CLASSID_NXSIM: return "NXSIM";
    case ORV_NXOBJECT_CLASSID_NXEXPRESSION: return "NXEXPRESSION";
    case ORV_NXOBJECT_CLASSID_NXCONSTRAINT: return "NXCONSTRAINT";
    case ORV_NXOBJECT_CLASSID_NXANNOTATION: return "NXANNOTATION";
    case ORV_NXOBJECT_CLASSID_NXPARTMIRROR: return "NXPARTMIRROR";
    }
    // An id outside the enum is shown with its number; 99, for example, gives "<unknown classid +
    // 99>".
    return "<unknown classid + " + std::to_string(static_cast<int>(classId)) + ">";
}

std::string ORVNXObject::GetChildTypeAsString(ORV_NXOBJECT_CHILDTYPE childType)
{
    switch (childType)
    {
    case ORV_NXOBJECT_CHILDTYPE_UNDEFINED: return "UNDEFINED";
    case ORV_NXOBJECT_CHILDTYPE_NXPART: return "NXPART";
    case ORV_NXOBJECT_CHILDTYPE_NXCOMPONENT_INST: return "NXCOMPONENT_INST";
    case ORV_NXOBJECT_CHILDTYPE_NXCOMPONENT_OCC_LOCAL: return "NXCOMPONENT_OCC_LOCAL";
    case ORV_NXOBJECT_CHILDTYPE_NXCOMPONENT_OCC_GLOBAL: return "NXCOMPONENT_OCC_GLOBAL";
    }
    return "<unknown childtype>";
}

std::string ORVNXObject::GetClassIdAsString()
{
    return GetClassIdAsString(GetClassId());
}

// Copies all of the text or nothing. A buffer of 8 bytes takes 7 characters and the closing zero;
// a text of 8 characters leaves the buffer as an empty string and logs an error that starts with
// `what`. A cut name could be mistaken for that of another object, while an empty one cannot.
void ORVNXObject::CopyToBuffer(const std::string& text, char* buffer, std::size_t bufferSize, const char* what)
{
    if (!buffer || bufferSize == 0)
        return;
    buffer[0] = '\0';
    if (text.size() + 1 > bufferSize)
    {
        ORVNXSysUtils_LogError(std::string(what) + " exceeds maximum size : >" + text + "<");
        return;
    }
    std::memcpy(buffer, text.c_str(), text.size() + 1);
}

void ORVNXObject::GetClassIdAsStringC(char* buffer)
{
    CopyToBuffer(GetClassIdAsString(), buffer, kNameBuffer, "Class id");
}

// The buffer must hold kNameBuffer bytes. It is emptied before the name is built, so that it holds
// a valid empty string even if building the name throws. The other two name methods below follow
// the same pattern.
void ORVNXObject::CharacteristicNameC(char* buffer)
{
    if (buffer)
        buffer[0] = '\0';
    CopyToBuffer(CharacteristicName(), buffer, kNameBuffer, "Name");
}

void ORVNXObject::ShortCharacteristicNameC(char* buffer)
{
    if (buffer)
        buffer[0] = '\0';
    CopyToBuffer(ShortCharacteristicName(), buffer, kNameBuffer, "Name");
}

void ORVNXObject::VeryShortCharacteristicNameC(char* buffer)
{
    if (buffer)
        buffer[0] = '\0';
    CopyToBuffer(VeryShortCharacteristicName(), buffer, kNameBuffer, "Name");
}

// Wrappers with a name of their own override this; the text marks a call on one without.
std::string ORVNXObject::Name()
{
    return "<better don't be here>";
}

std::string ORVNXObject::VeryShortCharacteristicName()
{
    return ShortCharacteristicName();
}

// Only logs an internal error; the caller's buffer is not written, so it must not be read
// afterwards unless the caller filled it.
void ORVNXObject::GetSaveFileNameC(char*)
{
    ORVNXSysUtils_LogInternalError("ORVNXObject::GetSaveFileNameC", __LINE__, __FILE__, "<better don't be here>");
}

// ---------------------------------------------------------------- tracking

void ORVNXObject::SetTrackMe()
{
    m_trackMe = true;
}

int ORVNXObject::DoTrackMe()
{
    return m_trackMe;
}

void ORVNXObject::TrackObject(const char* context, void* address)
{
    // Counts calls for untracked objects too. The number in the log is thus the object's overall
    // call count: if tracking starts before the fourth call, the first line shows [4].
    ++m_trackCounter;
    if (!DoTrackMe())
        return;
    std::string line = ORVNXSysUtils_PadString("[" + std::to_string(m_trackCounter) + "]", 6, 1, " ") + " >" +
                       ORVNXSysUtils_PtrToString(address) + "<";
    // An object under construction has no tag yet; asking for it would stop the run.
    if (!m_initialized)
    {
        ORVNXSysUtils_LogTrack(context, line, "");
        return;
    }
    line += " >" + ORVNXSysUtils_IntToString(GetTag()) + "<";
    ORVNXSysUtils_LogTrack(context, line, "");
    // The lookup is made for its side effect alone: a tag that NX no longer knows raises an
    // exception, and the log then shows at which tracked step the object was lost. The exception
    // ends here, so tracking does not disturb the caller.
    try
    {
        (void)NXOpen::NXObjectManager::Get(GetTag());
    }
    catch (const NXOpen::NXException& exception)
    {
        ORVNXSysUtils_LogError("Failure trying to get object  with tag >" + GetTagAsString() + "<. Possible reason:");
        ORVNXException::HandleException(exception, 0);
    }
}

// ---------------------------------------------------------------- removal and children

int ORVNXObject::WasRemoved()
{
    return m_wasRemoved;
}

// The base class has no children to give, so a call that ends here is treated as an internal
// error, as is one to GetNumDirectChildren.
ORVNXObject* ORVNXObject::GetDirectChild(int, ORV_NXOBJECT_CHILDTYPE)
{
    ORVNXSysUtils_Abort("Shouldn't be here...", 210);
    return nullptr;
}

int ORVNXObject::GetNumDirectChildren(ORV_NXOBJECT_CHILDTYPE)
{
    ORVNXSysUtils_Abort("Shouldn't be here....", 210);
    return 0;
}

// Hands the object to NX's update manager for deletion and, if that is accepted, marks the wrapper
// as removed. An object removed before gives only a warning. Failures are logged and not returned,
// so a caller finds out through WasRemoved.
void ORVNXObject::Delete()
{
    const std::string context = "ORVNXObject::Delete";
    const std::string classText = GetClassIdAsString();
    ORVNXSysUtils_LogTrace(context, "Start to delete " + classText + ">" + ShortCharacteristicName() + "<", "");
    if (m_wasRemoved || IsMarked(WAS_REMOVED, ORV_NXOBJECT_MARKER_FILTERING_MUST_BE_SET))
    {
        ORVNXSysUtils_LogWarning(classText + " >" + ShortCharacteristicName() + "< was already removed");
        return;
    }
    ORVNXSession* session = ORVNXObjectManager::GetInstance().GetSession();
    if (!session)
    {
        ORVNXSysUtils_Abort("No NXSession in " + context, 214);
        return;
    }
    try
    {
        NXOpen::Session* nxSession = ORVNXObjectNX::SessionOf(session);
        NXOpen::Update* update = nxSession ? nxSession->UpdateManager() : nullptr;
        if (!update)
        {
            ORVNXSysUtils_LogError("Error deleting " + classText + " >" + ShortCharacteristicName() + "<");
            return;
        }
        std::vector<NXOpen::TaggedObject*> objects{static_cast<NXOpen::TaggedObject*>(GetHandle(0))};
        // Any result of 0 or less counts as success; a positive one is logged as an error, and the
        // wrapper stays unmarked and registered.
        const int result = update->AddToDeleteList(objects);
        if (result <= 0)
        {
            ORVNXSysUtils_LogWarning("Successfully deleted " + classText + " >" + ShortCharacteristicName() + "<");
            m_wasRemoved = true;
            // Setting the marker also takes the wrapper out of the object manager, which the flag
            // alone would not do.
            SetMarker(WAS_REMOVED);
        }
        else
        {
            ORVNXSysUtils_LogError("Error deleting " + classText + " >" + ShortCharacteristicName() + "<");
        }
    }
    catch (const NXOpen::NXException& exception)
    {
        ORVNXException::HandleException(exception, 0);
    }
}

// ---------------------------------------------------------------- markers

std::string ORVNXObject::GetMarkerAsString(ORV_NXOBJECT_MARKER marker)
{
    switch (static_cast<int>(marker))
    {
    case 0: return "<void marker>";
    case 1: return "WAS_REMOVED";
    case 2: return "WAS_IMPLICITLY_REMOVED";
    case 3: return "IS_IN_ORIGINAL";
    case 4: return "OBJECT_IS_DIRTY";
    case 10: return "IS_ROOT_PART";
    case 11: return "IS_ARTIFICIAL_ROOT_PART";
    case 12: return "WAS_CLOSED";
    case 13: return "WAS_SAVED";
    case 14: return "WAS_NOT_SAVED";
    case 15: return "PART_IS_DIRTY";
    case 16: return "WAS_AUTOCLASSIFIED";
    case 17: return "WAS_CLASSIFIED";
    case 18: return "WAS_CHANGED_IN_C_V";
    case 19: return "TRANSIENT_TO_PERSISTENT";
    case 20: return "PERSISTENT_TO_TRANSIENT";
    case 21: return "PART_WAS_RELOADED_WITH_UPDATE_ACCEPT_ALL";
    case 30: return "IS_TZR_FEM";
    case 31: return "COULD_NOT_BE_SAVED";
    case 32: return "MUST_NOT_BE_SAVED";
    case 40: return "HAS_MASTER_EQUIVALENCE";
    case 41: return "IS_BROKEN";
    case 42: return "IS_JTWRAPPER_WRP";
    case 43: return "IS_JTWRAPPER_UNWRP";
    case 44: return "IS_DRAFTINGCOMP";
    case 45: return "IS_MIRROR";
    case 46: return "IS_INSTANCE";
    case 47: return "IS_NX_SUPPRESSED";
    case 48: return "WAS_NX_UNSUPPRESSED";
    case 49: return "IS_NX_SUPPRESSED_BY_DRAVONEL";
    case 50: return "CANNOT_BE_REMOVED";
    case 51: return "WAS_REPLCOMP_PROCESSED";
    case 61: return "WO_OWNERPART";
    default: return "<unknown marker>";
    }
}

std::string ORVNXObject::GetMarkerFilteringAsString(ORV_NXOBJECT_MARKER_FILTERING filtering)
{
    switch (static_cast<int>(filtering))
    {
    case 1: return "[MUST BE SET]";
    case 2: return "[MUST NOT BE SET]";
    default: return "<unknown filtering>";
    }
}

std::string ORVNXObject::GetMarkerAsFullString(ORV_NXOBJECT_MARKER marker, ORV_NXOBJECT_MARKER_FILTERING filtering)
{
    return GetMarkerAsString(marker) + " " + GetMarkerFilteringAsString(filtering);
}

std::string ORVNXObject::GetMarkerAsFullString(ORV_NXOBJECT_MARKER_STRUCT_S condition)
{
    return GetMarkerAsFullString(condition.marker, condition.filtering);
}

namespace
{
// Markers 0 to 63 live in the 64-bit mask, others in the set of the Rare block. The test must come
// before MarkerBit, since shifting a 64-bit value by a negative count or by 64 and more is
// undefined.
bool HasMarkerBit(ORV_NXOBJECT_MARKER marker)
{
    return static_cast<int>(marker) >= 0 && static_cast<int>(marker) < 64;
}
std::uint64_t MarkerBit(ORV_NXOBJECT_MARKER marker)
{
    // The 1 has to be 64 bits wide before the shift. Marker value 40 needs bit 40, which a 32-bit
    // int cannot hold.
    return std::uint64_t(1) << static_cast<int>(marker);
}
} // namespace

// True when the wrapper carries nothing that would be lost if it were made anew from NX: no
// markers, no removal, no tracking, no pseudo attributes and no validity history. Cached names and
// attribute categories do not count, because they can be read again. A new field in Rare that NX
// cannot supply has to be added here.
bool ORVNXObject::HoldsOnlyWhatNXTells() const
{
    if (m_markerBits != 0 || m_wasRemoved != 0 || m_trackMe != 0)
        return false;
    const Rare* rare = MoreIfMade();
    return rare == nullptr ||
           (rare->otherMarkers.empty() && rare->pseudoAttributes.empty() && rare->timelyValidities.empty());
}

bool ORVNXObject::MarkerIsSet(ORV_NXOBJECT_MARKER marker) const
{
    if (HasMarkerBit(marker))
        return (m_markerBits & MarkerBit(marker)) != 0;
    return m_rare.get() && m_rare.get()->otherMarkers.count(static_cast<int>(marker)) != 0;
}

// Clears the marker only. Unsetting WAS_REMOVED neither resets m_wasRemoved nor brings the wrapper
// back into the object manager.
void ORVNXObject::UnsetMarker(ORV_NXOBJECT_MARKER marker)
{
    if (HasMarkerBit(marker))
        m_markerBits &= ~MarkerBit(marker);
    else if (m_rare.get())
        m_rare.get()->otherMarkers.erase(static_cast<int>(marker));
}

// Sets a marker together with its side effects: tracking, an optional trace line, removal from the
// object manager, and passing it on through SetImplicitMarker. A marker already set returns at
// once, so these effects happen once for each setting.
void ORVNXObject::SetMarker(ORV_NXOBJECT_MARKER marker)
{
    if (MarkerIsSet(marker))
        return;
    TrackObject("ORVNXObject::SetMarker", this);
    if (s_statics.traceAllMarkers == -1)
        s_statics.traceAllMarkers = ORVNXSysUtils_HasTestSwitch("ORVNXWrapper") ? 1 : 0;
    // The switch's name is made once, as a scan marks every component it
    // wraps; never destroyed, as wrappers released at exit still mark.
    static const std::string& kTraceSwitch = *new std::string("ORVNXObject::SetMarker");
    const bool trace = s_statics.traceAllMarkers == 1 || ORVNXSysUtils_HasTestSwitch(kTraceSwitch);

    // The owner's name is worked out only for a trace, and before the marker is stored and the
    // object perhaps leaves the manager. Both hooks may be empty, so each is tested before its
    // call.
    std::string ownerSuffix;
    if (trace && GetClassId() == ORV_NXOBJECT_CLASSID_NXCOMPONENT)
    {
        const ORVNXObjectManager::Hooks& hooks = ORVNXObjectManager::GetHooks();
        if (hooks.isOccurrence && hooks.isOccurrence(this) && hooks.getGlobalOwnerPartName)
            ownerSuffix = " within >" + hooks.getGlobalOwnerPartName(this) + "<";
    }

    if (HasMarkerBit(marker))
        m_markerBits |= MarkerBit(marker);
    else
        More().otherMarkers.insert(static_cast<int>(marker));
    // Closing a part counts as removal too: after any of these three markers the wrapper reports
    // WasRemoved and can no longer be found through the manager. The wrapper itself is not deleted
    // here.
    if (marker == WAS_REMOVED || marker == WAS_IMPLICITLY_REMOVED || marker == WAS_CLOSED)
    {
        m_wasRemoved = true;
        ORVNXObjectManager::GetInstance().Remove(this);
    }

    if (trace)
    {
        std::string line =
            "ORVNXObject::SetMarker" + ORVNXSysUtils_PadString(" >" + GetMarkerAsString(marker) + "<", 20, 1, " ");
        // For a removed object the line shows the tag instead of the name, so no name has to be
        // asked for.
        if (WasRemoved())
            line += " on (removed) " + GetTagAsString() + std::string(20, ' ') + ownerSuffix;
        else
            line += " on " + ORVNXSysUtils_PadString(ShortCharacteristicName(), 30, 1, " ") + ownerSuffix;
        ORVNXSysUtils_LogInfo(line, "");
    }
    SetImplicitMarker(marker);
}

// Only a component passes a marker on (to its instance); other objects have nowhere to pass it.
void ORVNXObject::SetImplicitMarker(ORV_NXOBJECT_MARKER) {}

int ORVNXObject::IsMarked(ORV_NXOBJECT_MARKER marker, ORV_NXOBJECT_MARKER_FILTERING filtering)
{
    const bool set = MarkerIsSet(marker);
    // Any filtering other than MUST_BE_SET is taken as "must not be set". An unset marker
    // therefore gives 1 with MUST_NOT_BE_SET and 0 with MUST_BE_SET.
    const bool want = filtering == ORV_NXOBJECT_MARKER_FILTERING_MUST_BE_SET;
    return set == want ? 1 : 0;
}

// Here an object of another class does not meet the condition, whatever its markers. PassesMarkup
// treats that case the other way round.
int ORVNXObject::IsMarked(ORV_NXOBJECT_MARKER_STRUCT_S condition)
{
    return (IsTypeOf(condition.classId) && IsMarked(condition.marker, condition.filtering)) ? 1 : 0;
}

// A condition restricts only objects of its own class. For a condition on NXPART asked of a
// component, IsMarked gives 0, but this gives 1 because the condition does not concern the
// component.
int ORVNXObject::PassesMarkup(ORV_NXOBJECT_MARKER_STRUCT_S condition)
{
    if (!IsTypeOf(condition.classId))
        return 1;
    return IsMarked(condition);
}

// Goes through all conditions even after a failure, so that the caller can report every one not
// met. An empty list passes. The two vectors must be different objects, since `failed` is cleared
// before the conditions are read.
int ORVNXObject::PassesMarkups(std::vector<ORV_NXOBJECT_MARKER_STRUCT_S>& conditions,
                               std::vector<ORV_NXOBJECT_MARKER_STRUCT_S>& failed)
{
    failed.clear();
    for (const ORV_NXOBJECT_MARKER_STRUCT_S& condition : conditions)
        if (!PassesMarkup(condition))
            failed.push_back(condition);
    return failed.empty() ? 1 : 0;
}

void ORVNXObject::DumpMarkers(int indent)
{
    // Only the markers in this list are shown; others that are set do not appear in the dump.
    static const ORV_NXOBJECT_MARKER dumped[] = {HAS_MASTER_EQUIVALENCE, IS_BROKEN, IS_JTWRAPPER_WRP,
                                                 IS_JTWRAPPER_UNWRP, IS_ROOT_PART};
    for (ORV_NXOBJECT_MARKER marker : dumped)
        if (IsMarked(marker, ORV_NXOBJECT_MARKER_FILTERING_MUST_BE_SET))
            ORVNXSysUtils_LogInfo(ObjectBlanks(indent) + "Marker being set: " + GetMarkerAsString(marker), "");
}

// ---------------------------------------------------------------- validity

std::string ORVNXObject::GetValidityAsString(ORV_OBJECT_VALIDITY validity)
{
    switch (static_cast<int>(validity))
    {
    case -1: return "UNDEFINED";
    case 0: return "VALID";
    case 1: return "POTENTIALLY INVALID";
    case 2: return "INVALID (1)";
    case 3: return "INVALID (2)";
    case 4: return "INVALID (3)";
    case 5: return "INVALID (4)";
    case 6: return "INVALID (5)";
    default: return "";
    }
}

namespace
{
// A small ring of result buffers: two texts used in one statement never overwrite each other.
const char* ValidityText(const std::string& text)
{
    static char buffers[8][ORVNXObject::kValidityTextBuffer];
    static int next = 0;
    // The ninth call writes over the text of the first, so a caller that needs a text for longer
    // has to copy it. A text that does not fit its buffer is cut.
    char* buffer = buffers[next];
    next = (next + 1) % 8;
    std::snprintf(buffer, ORVNXObject::kValidityTextBuffer, "%s", text.c_str());
    return buffer;
}
} // namespace

const char* ORVNXObject::GetValidityAsStringC(ORV_OBJECT_VALIDITY validity)
{
    return ValidityText(GetValidityAsString(validity));
}

// Relies on the enum being ordered from good to bad: the larger value, and so the worse validity,
// wins. Merging 0 (VALID) with 2 gives 2, and -1 (UNDEFINED) loses against any judged value.
ORV_OBJECT_VALIDITY ORVNXObject::MergeValidities(ORV_OBJECT_VALIDITY a, ORV_OBJECT_VALIDITY b)
{
    return a >= b ? a : b;
}

// Only objects that can judge their validity (constraints, annotations) override this.
ORV_OBJECT_VALIDITY ORVNXObject::GetValidity()
{
    return ORV_OBJECT_VALIDITY_UNDEFINED;
}

std::string ORVNXObject::GetValidityAsString()
{
    return GetValidityAsString(GetValidity());
}

const char* ORVNXObject::GetValidityAsStringC()
{
    return ValidityText(GetValidityAsString());
}

// Compares the new validity with the latest entry only, then appends it even when nothing changed.
// Starting empty, the values 0, 2, 1 give NONE, WORSE and BETTER: the first has nothing to be
// compared with, and the last is better than 2 though worse than the first.
ORV_OBJECT_VALIDITY_CHANGE ORVNXObject::AddTimelyValidity(const char* reason, ORV_OBJECT_VALIDITY validity)
{
    ORV_OBJECT_VALIDITY_CHANGE change = ORV_OBJECT_VALIDITY_CHANGE_NONE;
    std::vector<std::pair<std::string, ORV_OBJECT_VALIDITY>>& validities = More().timelyValidities;
    if (!validities.empty())
    {
        const ORV_OBJECT_VALIDITY last = validities.back().second;
        if (validity < last)
            change = ORV_OBJECT_VALIDITY_CHANGE_BETTER;
        else if (validity > last)
            change = ORV_OBJECT_VALIDITY_CHANGE_WORSE;
    }
    const std::string text = "[" + ORVNXSysUtils_GetTime(1) + "] [" + std::string(reason ? reason : "") + "]";
    // Padding to 50 characters lines up the arrows that DumpTimelyValidities prints behind the
    // texts.
    validities.emplace_back(ORVNXSysUtils_PadString(text, 50, 0, " "), validity);
    return change;
}

void ORVNXObject::DumpTimelyValidities(int indent)
{
    if (!MoreIfMade())
        return;
    // The loop is reached only when the Rare block exists, and an empty history prints nothing.
    for (const auto& [text, validity] : MoreIfMade()->timelyValidities)
        ORVNXSysUtils_LogInfoAlways(ObjectBlanks(indent) + text + " ===> " + GetValidityAsString(validity), "");
}

// ---------------------------------------------------------------- attributes: reading

std::string ORVNXObject::GetUnsetMarker(const std::string& name)
{
    return "<" + name + " : UNSET_ATTRIBUTE>";
}

// Guards only when checking for removed objects is on. Otherwise a null handle gets past it, and
// the callers rely on AttributeHolder and AttributeList to turn it into an empty answer.
bool ORVNXObject::HandleGuardFails(const char* method)
{
    if (m_checkForRemoved && !GetHandle(0))
    {
        ORVNXSysUtils_LogError(std::string(method) + " : handle == NULL");
        return true;
    }
    return false;
}

namespace
{
constexpr std::string_view kUnsetSuffix = " : UNSET_ATTRIBUTE>";

// Whether a text is the unset marker of the title, without making the marker.
bool IsUnsetMarker(std::string_view text, std::string_view title)
{
    // The length is compared first, which also makes front() and the offsets valid. For the title
    // "ID" the marker is "<ID : UNSET_ATTRIBUTE>", 2 + 1 + 19 = 22 characters, and any text of
    // another length is ruled out without looking at its characters.
    return text.size() == title.size() + 1 + kUnsetSuffix.size() && text.front() == '<' &&
           text.compare(1, title.size(), title) == 0 &&
           text.compare(1 + title.size(), kUnsetSuffix.size(), kUnsetSuffix) == 0;
}

// The text of an attribute the object is known to have that is no text.
std::string NonTextAttributeText(NXOpen::NXObject* object, const NXOpen::NXString& wanted)
{
    const NXOpen::NXObject::AttributeInformation info =
        object->GetUserAttribute(wanted, NXOpen::NXObject::AttributeTypeAny, -1);
    // The reads below use the title that NX gave back with the type, so type and value belong to
    // the same attribute. An NXException from them is not caught here and reaches the caller.
    const NXOpen::NXString& title = info.Title;
    switch (info.Type)
    {
    // Booleans are read as "1" or "0", both of which SetAttributeFromStringInternal accepts, so a
    // value read can be written back unchanged.
    case NXOpen::NXObject::AttributeTypeBoolean: return object->GetBooleanUserAttribute(title, -1) ? "1" : "0";
    case NXOpen::NXObject::AttributeTypeInteger: return ORVNXSysUtils_IntToString(object->GetIntegerAttribute(title));
    case NXOpen::NXObject::AttributeTypeReal: return ORVNXSysUtils_DoubleToString(object->GetRealAttribute(title), "");
    case NXOpen::NXObject::AttributeTypeString: return TextOf(object->GetStringAttribute(title));
    case NXOpen::NXObject::AttributeTypeTime:
        return TextOf(object->GetTimeAttribute(NXOpen::NXObject::DateAndTimeFormatText, title));
    case NXOpen::NXObject::AttributeTypeReference: return TextOf(object->GetReferenceAttribute(title));
    case NXOpen::NXObject::AttributeTypeNull:
        ORVNXSysUtils_LogError("Attr type NXOpen::NXObject::AttributeTypeNull is not impl");
        return kUnknownAttrValue;
    default: return kUnknownAttrValue;
    }
}

// The text of an attribute the object is known to have, of the first
// attribute of its title, put into the caller's text (its room is reused).
void PutAttributeText(NXOpen::NXObject* object, const NXOpen::NXString& wanted, std::string& result)
{
    // Nearly every attribute read is of a text: asked for as one first, it
    // needs no second look-up for its type. NX refuses any other type.
    try
    {
        const NXOpen::NXString text = object->GetStringAttribute(wanted);
        const char* chars = text.GetText();
        result.assign(chars ? chars : "");
        return;
    }
    catch (const NXOpen::NXException&)
    {
    }
    // Reached when NX refused the text read, normally because of the attribute's type. It stands
    // outside the try, so an attribute that cannot be read at all still throws to the caller.
    result = NonTextAttributeText(object, wanted);
}

// Whether a value of an attribute that is there counts: 0 for the unset
// marker of the title. A value too long for the readers' buffer counts and
// is reported as the readers report it.
int ValueCounts(std::string_view text, const std::string& title)
{
    const std::size_t limit = ORVNXObject::kMaxAttrValueBuffer - 1;
    if (text.size() > limit)
    {
        ORVNXSysUtils_LogTrace(
            "ORVNXObject::GetAttributeAsStringC",
            "Attribute value for >" + title + "< number exceeds maximum size of " + std::to_string(limit), "");
        return 1;
    }
    return IsUnsetMarker(text, title) ? 0 : 1;
}

// The first `count` characters of the unset marker of the title.
void CopyUnsetMarker(const std::string& title, char* value, std::size_t count)
{
    std::size_t at = 0;
    auto put = [&](std::string_view piece)
    {
        // Each piece is cut to the room left, so `at` never passes count. The buffer needs count +
        // 1 bytes, because the closing zero comes after the last character copied.
        const std::size_t take = piece.size() < count - at ? piece.size() : count - at;
        std::memcpy(value + at, piece.data(), take);
        at += take;
    };
    put("<");
    put(title);
    put(kUnsetSuffix);
    value[at] = '\0';
}
} // namespace

bool ORVNXObject::IsUnsetMarker(std::string_view text, std::string_view name)
{
    return ::IsUnsetMarker(text, name);
}

// Reads from a raw NX object without a wrapper, and so without the checks for removed objects. A
// missing attribute gives the unset marker of the name.
std::string ORVNXObject::GetAttributeAsStringInt(void* nxObject, const std::string& name)
{
    std::string result;
    return ReadAttributeText(nxObject, name, result) ? result : GetUnsetMarker(name);
}

namespace
{
bool ReadText(NXOpen::NXObject* object, const std::string& name, std::string& result)
{
    // The first attribute of the title, asked for directly: listing every
    // attribute of the object for each read cost most of the read.
    if (!object)
        return false;
    NXOpen::NXString spare;
    const NXOpen::NXString& wanted = TitleText(name, spare);
    // Asked first because a missing attribute is then answered without an exception. On false,
    // result keeps what it held before, so callers must look at the return value.
    if (!object->HasUserAttribute(wanted, NXOpen::NXObject::AttributeTypeAny, -1))
        return false;
    PutAttributeText(object, wanted, result);
    return true;
}
} // namespace

bool ORVNXObject::ReadAttributeText(void* nxObject, const std::string& name, std::string& result)
{
    return ReadText(AsNXObject(nxObject), name, result);
}

// Shared by all reads through the wrapper. With checking on, a null handle or a removed object is
// logged and answered as if the attribute were missing; with checking off, that costs nothing, and
// a null holder simply gives false.
bool ORVNXObject::ReadAttribute(const std::string& name, std::string& text)
{
    if (m_checkForRemoved)
    {
        if (!GetHandle(0))
        {
            ORVNXSysUtils_LogError("ORVNXObject::GetAttributeAsString : handle == NULL");
            return false;
        }
        if (WasRemoved())
        {
            ORVNXSysUtils_LogError("ORVNXObject::GetAttributeAsString : accessing removed object " + GetTagAsString());
            return false;
        }
    }
    return ReadText(AttributeHolder(), name, text);
}

// A missing attribute gives the marker text, while one that is set but empty gives "".
// IsUnsetMarker tells the two apart.
std::string ORVNXObject::GetAttributeAsString(const std::string& name)
{
    std::string text;
    return ReadAttribute(name, text) ? text : GetUnsetMarker(name);
}

// Returns 1 for a value, -1 for an attribute that is not set and -3 if the answer does not fit in
// length - 1 characters. With a length below 1, the buffer is taken to have kMaxAttrValueBuffer
// bytes. value may be null when only the result matters.
int ORVNXObject::GetAttributeAsStringC(const char* name, char* value, int length)
{
    const std::string title = name ? name : "";
    const std::size_t limit = length >= 1 ? static_cast<std::size_t>(length) - 1 : kMaxAttrValueBuffer - 1;
    // The marker is longer than the title: never write beyond the caller's buffer.
    if (value)
        CopyUnsetMarker(title, value, limit);
    // Most reads find no attribute: their answer is the marker, made only
    // where a too long one must be reported.
    std::string text;
    const bool set = ReadAttribute(title, text);
    // A missing attribute is measured by the marker that would be its answer. "PART_ID" gives 7 +
    // 1 + 19 = 27 characters, so a length of 28 returns -1, but 27 returns -3.
    const std::size_t size = set ? text.size() : title.size() + 1 + kUnsetSuffix.size();
    if (size > limit)
    {
        ORVNXSysUtils_LogTrace(
            "ORVNXObject::GetAttributeAsStringC",
            "Attribute value for >" + title + "< number exceeds maximum size of " + std::to_string(limit), "");
        return -3;
    }
    if (!set)
        return -1;
    if (value)
        std::memcpy(value, text.c_str(), text.size() + 1);
    // A value stored in NX that reads exactly like the marker counts as not set, just as in
    // HasAttribute.
    return IsUnsetMarker(text, title) ? -1 : 1;
}

int ORVNXObject::HasAttribute(const char* name)
{
    // Most questions are about attributes that are not there (suppression
    // and lock markers): NX answers those without reading any value. One
    // that is there counts unless its value reads as the unset marker; the
    // value is read once, straight from NX.
    if (!m_checkForRemoved)
    {
        NXOpen::NXObject* object = AttributeHolder();
        if (object != nullptr)
        {
            NXOpen::NXString spare;
            const NXOpen::NXString& wanted = TitleText(name ? name : "", spare);
            if (!object->HasUserAttribute(wanted, NXOpen::NXObject::AttributeTypeAny, -1))
                return 0;
            // A text is judged where NX hands it over, not copied first.
            try
            {
                const NXOpen::NXString text = object->GetStringAttribute(wanted);
                const char* chars = text.GetText();
                // The view points into `text`, which lives until the return. wanted.str() gives
                // the title for the marker comparison and for the log.
                return ValueCounts(chars ? std::string_view(chars) : std::string_view(), wanted.str());
            }
            catch (const NXOpen::NXException&)
            {
            }
            // The temporary string lasts until the end of this statement, long enough for the view
            // made from it.
            return ValueCounts(NonTextAttributeText(object, wanted), wanted.str());
        }
    }
    // Used when checking is on or no attribute holder exists, so that the removal checks are kept.
    // -3 also counts as present: the value is there, only too long.
    const int result = GetAttributeAsStringC(name, nullptr, -1);
    return (result == 1 || result == -3) ? 1 : 0;
}

// Walks NX's list and takes the first entry with this title. ORV_ATTR_TYPE_NOTSET means that the
// title is missing; ORV_ATTR_TYPE_UNKNOWN means a null handle found by the check, or an NX type
// that FromNXType does not know.
orv_attr_type ORVNXObject::GetAttributeType(const std::string& name)
{
    if (HandleGuardFails("ORVNXObject::GetAttributeType"))
        return ORV_ATTR_TYPE_UNKNOWN;
    for (const NXOpen::NXObject::AttributeInformation& info : AttributeList(AttributeHolder()))
        if (info.Title.str() == name)
            return FromNXType(info.Type);
    ORVNXSysUtils_LogTrace("ORVNXObject::GetAttributeType", "attribute is not set : >" + name + "<", "");
    return ORV_ATTR_TYPE_NOTSET;
}

orv_attr_type ORVNXObject::GetAttributeTypeC(const char* name)
{
    return GetAttributeType(name ? name : "");
}

std::string ORVNXObject::GetAttributeTypeAsStr(orv_attr_type type)
{
    switch (static_cast<int>(type))
    {
    case 1: return "bool";
    case 2: return "string";
    case 3: return "int";
    case 4: return "double";
    case 5: return "null";
    case 6: return "time";
    case 7: return "ref";
    case 8: return "any";
    case 9: return "<unknown>";
    default: return "<unknown attrtype>";
    }
}

void ORVNXObject::GetAttributeTypeAsString(orv_attr_type type, char* name)
{
    // The buffer must hold 19 bytes, which is just enough for the longest text, "<unknown
    // attrtype>", with 18 characters and its closing zero.
    if (name)
        std::snprintf(name, 19, "%s", GetAttributeTypeAsStr(type).c_str());
}

// Without its test switch this gives the no-category text and reads nothing. With it, the first
// call reads the categories of all attributes of the object in one go, and later calls look only
// in that cache.
std::string ORVNXObject::GetAttributeCategory(const std::string& name)
{
    const std::string context = "ORVNXObject::GetAttributeCategory";
    if (HandleGuardFails("ORVNXObject::GetAttributeCategory"))
        return kNoCategory;
    if (!ORVNXSysUtils_HasTestSwitch("DoGetAttributeCategory"))
        return kNoCategory;
    // Only the lookup that fills the cache says that a title is not there.
    const bool filling = !m_attrCategoriesRead;
    if (filling)
    {
        for (const auto& [title, category] : ORVNXObjectNX::ReadAttributeCategories(GetTag()))
        {
            const std::string shownTitle = title.empty() ? "<EMPTY ALIAS>" : title;
            const std::string shownCategory = category.empty() ? kNoCategory : category;
            ORVNXSysUtils_LogTrace(context, "Adding " + shownTitle + " => [" + shownCategory + "]", "");
            // Empty texts are replaced before they are stored, so an attribute without a title has
            // to be looked up as "<EMPTY ALIAS>". If a title comes more than once, the last
            // category wins.
            More().attrCategories[shownTitle] = shownCategory;
        }
        // Set even if nothing was found, so an object without attributes does not ask NX at every
        // call. Such an object may still have no Rare block, hence the test below.
        m_attrCategoriesRead = true;
    }
    if (const Rare* rare = MoreIfMade())
    {
        const auto found = rare->attrCategories.find(name);
        if (found != rare->attrCategories.end())
            return found->second;
    }
    if (filling)
        ORVNXSysUtils_LogTrace(context, "attribute is not set : >" + name + "<", "");
    return kNoCategory;
}

void ORVNXObject::GetAttributeCategoryC(const char* name, char* category)
{
    if (!category)
        return;
    // The default goes in first and stays if the category does not fit. A category that is too
    // long is thus shown as none, not as a cut text.
    std::snprintf(category, kTypeNameBuffer, "%s", kNoCategory);
    const std::string text = GetAttributeCategory(name ? name : "");
    if (text.size() < static_cast<std::size_t>(kTypeNameBuffer))
        std::memcpy(category, text.c_str(), text.size() + 1);
}

// The answer is found once and then holds for all objects of the process. The first call may
// switch the NX option on, see AttributeLockingOption.
int ORVNXObject::AttrLockingIsAllowed()
{
    if (s_statics.attrLockingAllowed != -1)
        return s_statics.attrLockingAllowed;
    s_statics.attrLockingAllowed = ORVNXObjectNX::AttributeLockingOption() ? 1 : 0;
    return s_statics.attrLockingAllowed;
}

ORV_ATTR_LOCK_VAL ORVNXObject::GetAttributeLock(const char* name)
{
    // The name as given: the common answer needs no copy of it.
    const char* const text = name ? name : "";
    const std::size_t length = std::strlen(text);
    logical locked = 0;
    // Asked for every attribute the program writes, nearly all unlocked: the
    // lock is asked first, and whether the attribute counts as set (a read of
    // its value) only for a locked one or when NX cannot answer.
    const bool asked = length <= kMaxLockNameLength && UF_ATTR_ask_locked(GetTag(), text, &locked) == 0;
    if (asked && !locked)
        return ORV_ATTR_LOCK_VAL_UNLOCKED;
    // A missing attribute counts as unlocked. For the writing methods this means that a new
    // attribute needs no unlocking and is not locked afterwards.
    if (!HasAttribute(text))
        return ORV_ATTR_LOCK_VAL_UNLOCKED;
    if (asked)
        return ORV_ATTR_LOCK_VAL_LOCKED;
    const std::string title(text, length);
    if (length > kMaxLockNameLength)
    {
        ORVNXSysUtils_LogWarning("Attribute name >" + title + "< is too long, cannot retrieve attribute lock status");
        return ORV_ATTR_LOCK_VAL_UNDEFINED;
    }
    ORVNXSysUtils_LogInfo("Cannot retrieve lock status of attribute >" + title + "<");
    // Second try with the name converted from UTF-8, for names that NX did not accept as given. If
    // that fails too, the status is undefined, not unlocked.
    const std::string converted = ORVNXSysUtils_ConvertFromUTF8(title);
    if (UF_ATTR_ask_locked(GetTag(), converted.c_str(), &locked) != 0)
    {
        ORVNXSysUtils_LogInfo("Cannot retrieve lock status of attribute >" + converted + "<");
        return ORV_ATTR_LOCK_VAL_UNDEFINED;
    }
    return locked ? ORV_ATTR_LOCK_VAL_LOCKED : ORV_ATTR_LOCK_VAL_UNLOCKED;
}

// The map sorts the titles and merges equal ones; the 1 stored with each has no further meaning.
// GetAttributeCount therefore counts different titles.
std::map<std::string, int> ORVNXObject::GetAttributeNames()
{
    std::map<std::string, int> names;
    for (const NXOpen::NXObject::AttributeInformation& info : AttributeList(AttributeHolder()))
        names[info.Title.str()] = 1;
    return names;
}

int ORVNXObject::GetAttributeCount()
{
    return static_cast<int>(GetAttributeNames().size());
}

// The array needs one slot more than GetAttributeCount, for the closing null. Each buffer must
// hold its title and a zero, as no length is checked. A null slot is passed over, but its title
// still uses up that position.
void ORVNXObject::GetAttributeNamesC(char** names)
{
    if (!names)
        return;
    std::size_t i = 0;
    for (const auto& entry : GetAttributeNames())
    {
        if (names[i])
            std::memcpy(names[i], entry.first.c_str(), entry.first.size() + 1);
        ++i;
    }
    names[i] = nullptr;
}

std::map<std::string, std::string> ORVNXObject::GetAllAttributes(std::map<std::string, std::string>& types,
                                                                 std::map<std::string, std::string>& categories)
{
    std::map<std::string, std::string> values;
    if (HandleGuardFails("ORVNXObject::GetAllAttributes"))
        return values;
    for (const NXOpen::NXObject::AttributeInformation& info : AttributeList(AttributeHolder()))
    {
        const std::string title = info.Title.str();
        try
        {
            // The value is read before the entry is made, so a title whose value cannot be read is
            // left out of the result. The failure is logged, and the remaining attributes are
            // still read.
            values[title] = GetAttributeAsString(title);
            types[title] = GetAttributeTypeAsStr(GetAttributeType(title));
            categories[title] = GetAttributeCategory(title);
        }
        catch (const NXOpen::NXException& exception)
        {
            ORVNXSysUtils_LogError("Failure trying to get attribute >" + title + "<. Possible reason:");
            ORVNXException::HandleException(exception, 0);
        }
    }
    return values;
}

// Entries with the same index belong together in all four arrays, in the sorted order of the
// titles. Arrays and single slots may be null. Name and value buffers need the lengths from
// GetMaxAttrLengths plus one byte for the zero; types and categories are cut to kTypeNameBuffer.
// No closing null is written, so the caller takes the count from elsewhere.
void ORVNXObject::GetAllAttributesC(char** names, char** values, char** types, char** categories)
{
    std::map<std::string, std::string> typeOf;
    std::map<std::string, std::string> categoryOf;
    const std::map<std::string, std::string> valueOf = GetAllAttributes(typeOf, categoryOf);
    std::size_t i = 0;
    for (const auto& [title, value] : valueOf)
    {
        if (names && names[i])
            std::memcpy(names[i], title.c_str(), title.size() + 1);
        if (values && values[i])
            std::memcpy(values[i], value.c_str(), value.size() + 1);
        // The lookup with [] gives an empty text where a value was read but its type was not.
        if (types && types[i])
            std::snprintf(types[i], kTypeNameBuffer, "%s", typeOf[title].c_str());
        if (categories && categories[i])
            std::snprintf(categories[i], kTypeNameBuffer, "%s", categoryOf[title].c_str());
        ++i;
    }
}

// The two maxima are independent and may come from different attributes: "MATERIAL" = "AL" and
// "ID" = "12345" give 8 and 5. They count bytes without the closing zero and are both 0 if there
// are no attributes. All attributes are read anew at each call.
void ORVNXObject::GetMaxAttrLengths(int& nameLength, int& valueLength)
{
    nameLength = 0;
    valueLength = 0;
    std::map<std::string, std::string> types;
    std::map<std::string, std::string> categories;
    for (const auto& [title, value] : GetAllAttributes(types, categories))
    {
        const int titleLength = static_cast<int>(std::strlen(title.c_str()));
        const int textLength = static_cast<int>(std::strlen(value.c_str()));
        if (titleLength > nameLength)
            nameLength = titleLength;
        if (textLength > valueLength)
            valueLength = textLength;
    }
}

int ORVNXObject::GetMaxAttrNameLength()
{
    int nameLength = 0;
    int valueLength = 0;
    GetMaxAttrLengths(nameLength, valueLength);
    return nameLength;
}

int ORVNXObject::GetMaxAttrValLength()
{
    int nameLength = 0;
    int valueLength = 0;
    GetMaxAttrLengths(nameLength, valueLength);
    return valueLength;
}

// Pseudo attributes live only in this wrapper and are not written to NX; they are gone when the
// wrapper is. A null value is stored as an empty text, so the attribute still counts as present.
void ORVNXObject::SetPseudoAttribute(const char* name, const char* value)
{
    if (!name)
        return;
    More().pseudoAttributes[name] = value ? value : "";
}

// The buffer must have kMaxAttrValueBuffer bytes and is emptied first. The result tells only
// whether the attribute exists: a value that is too long still gives 1, with an empty buffer and
// an error in the log. GetPseudoAttributeText has no such limit.
int ORVNXObject::GetPseudoAttribute(const char* name, char* value)
{
    if (value)
        value[0] = '\0';
    const Rare* rare = MoreIfMade();
    if (!name || !rare)
        return 0;
    const auto found = rare->pseudoAttributes.find(name);
    if (found == rare->pseudoAttributes.end())
        return 0;
    if (value)
        CopyToBuffer(found->second, value, kMaxAttrValueBuffer, "Pseudo attribute value");
    return 1;
}

int ORVNXObject::GetPseudoAttributeText(const char* name, std::string& value) const
{
    value.clear();
    const Rare* rare = MoreIfMade();
    if (!name || !rare)
        return 0;
    const auto found = rare->pseudoAttributes.find(name);
    if (found == rare->pseudoAttributes.end())
        return 0;
    value = found->second;
    return 1;
}

void ORVNXObject::RemovePseudoAttribute(const char* name)
{
    if (name && m_rare.get())
        m_rare.get()->pseudoAttributes.erase(name);
}

int ORVNXObject::HasPseudoAttribute(const char* name)
{
    return (name && MoreIfMade() && MoreIfMade()->pseudoAttributes.count(name)) ? 1 : 0;
}

// The base's attribute cache is kept for the object's life; only components cache a value to reset.
void ORVNXObject::ResetAttributeCaches(const std::string&) {}

void ORVNXObject::DumpAttributes(int indent)
{
    if (HandleGuardFails("ORVNXObject::DumpAttributes"))
        return;
    const std::vector<NXOpen::NXObject::AttributeInformation> list = AttributeList(AttributeHolder());
    const int count = static_cast<int>(list.size());
    for (int i = 0; i < count; ++i)
    {
        const std::string title = list[i].Title.str();
        // The try stands inside the loop so that one unreadable attribute costs only its own line.
        try
        {
            const std::string value = GetAttributeAsString(title);
            const orv_attr_type type = GetAttributeType(title);
            const ORV_ATTR_LOCK_VAL lock = GetAttributeLock(title.c_str());
            std::string line = ObjectBlanks(indent) + ORVNXSysUtils_GetCounterString(i + 1, count) + " " +
                               ORVNXSysUtils_PadString(title, 25, 0, " ") + " = " +
                               ORVNXSysUtils_PadString(">" + value + "<", 35, 0, " ") + " (" +
                               GetAttributeTypeAsStr(type) + ")";
            if (lock == ORV_ATTR_LOCK_VAL_LOCKED)
                line += " [LOCKED]";
            ORVNXSysUtils_LogInfo(line);
        }
        catch (const NXOpen::NXException& exception)
        {
            ORVNXSysUtils_LogError("Failure trying to get attribute >" + title + "<. Possible reason:");
            ORVNXException::HandleException(exception, 0);
        }
    }
}

// Works on a raw NX object, without a wrapper. It shows neither type nor lock, which
// DumpAttributes gets through the wrapper.
void ORVNXObject::DumpAttributesInt(void* nxObject, int indent)
{
    const std::vector<NXOpen::NXObject::AttributeInformation> list = AttributeList(AsNXObject(nxObject));
    const int count = static_cast<int>(list.size());
    for (int i = 0; i < count; ++i)
    {
        const std::string title = list[i].Title.str();
        try
        {
            const std::string value = GetAttributeAsStringInt(nxObject, title);
            ORVNXSysUtils_LogInfo(ObjectBlanks(indent) + ORVNXSysUtils_GetCounterString(i + 1, count) + " " +
                                  ORVNXSysUtils_PadString(title, 25, 0, " ") + " = " +
                                  ORVNXSysUtils_PadString(">" + value + "<", 35, 0, " "));
        }
        catch (const NXOpen::NXException& exception)
        {
            ORVNXSysUtils_LogError("Failure trying to get attribute >" + title + "<. Possible reason:");
            ORVNXException::HandleException(exception, 0);
        }
    }
}

// ---------------------------------------------------------------- attributes: writing

int ORVNXObject::SetAttributeFromStringC(const char* name, const char* value, orv_attr_type type)
{
    return SetAttributeFromString(name ? name : "", value ? value : "", type);
}

int ORVNXObject::SetAttributeFromStringWCatC(const char* name, const char* value, const char* category, int isInherited,
                                             orv_attr_type type)
{
    return SetAttributeFromStringWCat(name ? name : "", value ? value : "", category ? category : "", isInherited,
                                      type);
}

// Checks the type, lifts the lock, writes and restores the lock. Returns 0 on success and 1 on
// failure. The write itself is in SetAttributeFromStringInternal, which knows nothing of locks.
int ORVNXObject::SetAttributeFromString(const std::string& name, const std::string& value, orv_attr_type type)
{
    const std::string context = "ORVNXObject::SetAttributeFromString";
    if (m_checkForRemoved && !GetHandle(0))
    {
        ORVNXSysUtils_LogError(context + " : handle == NULL");
        return 1;
    }
    const orv_attr_type oldType = GetAttributeType(name);
    // An existing attribute keeps its type: writing a string to an integer attribute is refused
    // before anything is changed. A title not yet there may take whatever type the internal write
    // supports.
    if (oldType != ORV_ATTR_TYPE_NOTSET && oldType != type)
    {
        ORVNXSysUtils_LogError(
            "Trying to set existing attribute >" + name + "< with different type (on >" + Name() + "<),",
            "old type = >" + GetAttributeTypeAsStr(oldType) + "<, new type = >" + GetAttributeTypeAsStr(type) + "<");
        return 1;
    }
    ORVNXSysUtils_LogTrace(context,
                           "Start    to set attribute " + ORVNXSysUtils_PadString(">" + name + "<", 18, 0, " ") +
                               " = " + ORVNXSysUtils_PadString(">" + value + "<", 20, 0, " ") + " on >" + Name() + "<",
                           "");
    // The lock has to be read before the next line clears it. It is put back whether or not the
    // write worked, so a failed write does not leave a locked attribute open. For an attribute
    // that was missing before, it is "unlocked", and restoring that changes nothing.
    const ORV_ATTR_LOCK_VAL lock = GetAttributeLock(name.c_str());
    SetAttributeLock(name.c_str(), ORV_ATTR_LOCK_VAL_UNLOCKED);
    const int result = SetAttributeFromStringInternal(name, value, type);
    SetAttributeLock(name.c_str(), lock);
    return result;
}

// Turns the text into a value of the given type and stores it. Only bool, string, int and double
// are written; the range test relies on these four being next to each other in the enum. Text that
// is no number returns 1 before NX is called, so the old value stays.
int ORVNXObject::SetAttributeFromStringInternal(const std::string& name, const std::string& value, orv_attr_type type)
{
    NXOpen::NXObject* object = AttributeHolder();
    const std::string typeName = GetAttributeTypeAsStr(type);
    if (type < ORV_ATTR_TYPE_BOOL || type > ORV_ATTR_TYPE_DOUBLE)
    {
        // Nothing is written for these types, which the caller must learn.
        ORVNXSysUtils_LogError("Trying to set attribute >" + name + "< with type >" + typeName + "< is NYI");
        return 1;
    }
    if (!object)
    {
        ORVNXSysUtils_LogError("ORVNXObject::SetAttributeFromStringInternal : handle == NULL");
        return 1;
    }
    const NXOpen::NXString title(name.c_str(), NXOpen::NXString::NXStringModeUTF8);
    const NXOpen::Update::Option option = static_cast<NXOpen::Update::Option>(1);
    try
    {
        switch (type)
        {
        case ORV_ATTR_TYPE_BOOL:
        {
            // Only these spellings mean true. Everything else, such as "on", "2" or an empty text,
            // is stored as false without an error.
            const bool flag = value == "1" || value == "YES" || value == "Yes" || value == "yes" || value == "TRUE" ||
                              value == "True" || value == "true";
            object->SetBooleanUserAttribute(title, -1, flag, option);
            break;
        }
        case ORV_ATTR_TYPE_STRING:
            // The test switch decides how the bytes of name and value are read: as UTF-8 with it,
            // in the locale's encoding without it. The other types use the UTF-8 title made above.
            if (ORVNXSysUtils_HasTestSwitch("Mantis6512"))
                object->SetAttribute(title, NXOpen::NXString(value.c_str(), NXOpen::NXString::NXStringModeUTF8),
                                     option);
            else
                object->SetAttribute(NXOpen::NXString(name, NXOpen::NXString::NXStringModeLocale),
                                     NXOpen::NXString(value, NXOpen::NXString::NXStringModeLocale), option);
            break;
        case ORV_ATTR_TYPE_INT:
        {
            int number = 0;
            if (!ParseInt(value, number))
            {
                ORVNXSysUtils_LogError("Cannot set attribute >" + name + "< with type >" + typeName + "< from >" +
                                       value + "<: not a number");
                return 1;
            }
            object->SetAttribute(title, number, option);
            break;
        }
        case ORV_ATTR_TYPE_DOUBLE:
        {
            double number = 0.0;
            if (!ParseDouble(value, number))
            {
                ORVNXSysUtils_LogError("Cannot set attribute >" + name + "< with type >" + typeName + "< from >" +
                                       value + "<: not a number");
                return 1;
            }
            object->SetAttribute(title, number, option);
            break;
        }
        default: break;
        }
    }
    catch (const NXOpen::NXException& exception)
    {
        ORVNXSysUtils_LogError("Failure trying to set attribute >" + name + "< with type >" + typeName + "< on >" +
                               Name() + "<. Possible reason:");
        ORVNXException::HandleException(exception, 0);
        return 1;
    }
    // Reached only after a successful write, so a subclass drops its cached value exactly when NX
    // holds a new one.
    ResetAttributeCaches(name);
    return 0;
}

int ORVNXObject::SetAttributeFromStringTZRStyle(const std::string&, const std::string&, orv_attr_type, int)
{
    ORVNXSysUtils_Abort("SetAttributeFromStringTZRStyle is NI", 210);
    return 1;
}

// Writes an attribute with a category through the properties builder. An empty category goes to
// the plain SetAttributeFromString. This route stores text only: another type is logged as an
// error, and the value is then written as a string. Returns 0 on success, 1 without a usable root
// part or if NX throws.
int ORVNXObject::SetAttributeFromStringWCat(const std::string& name, const std::string& value,
                                            const std::string& category, int isInherited, orv_attr_type type)
{
    const std::string context = "ORVNXObject::SetAttributeFromStringWCat";
    if (category.empty())
        return SetAttributeFromString(name, value, type);
    ORVNXSysUtils_LogTrace(context,
                           "Start    to set attribute " + ORVNXSysUtils_PadString(">" + name + "<", 18, 0, " ") +
                               " = " + ORVNXSysUtils_PadString(">" + value + "<", 20, 0, " ") + " with category >" +
                               category + "< on >" + Name() + "<",
                           "");
    if (type != ORV_ATTR_TYPE_STRING)
        ORVNXSysUtils_LogError(context + " : attrtype != ORV_ATTR_TYPE_STRING is NYI, attribute gets set as string");
    const bool isComponent = IsTypeOf(ORV_NXOBJECT_CLASSID_NXCOMPONENT) != 0;
    // The request is logged but not refused. For an object that is no component picker stays 0
    // below, and the attribute goes to the object itself.
    if (isInherited != 0 && !isComponent)
        ORVNXSysUtils_LogError(context + " : isInherited = TRUE used for non-comp object >" + CharacteristicName() +
                               "<");

    const ORVNXObjectManager::Hooks& hooks = ORVNXObjectManager::GetHooks();
    // The root part is needed because its properties manager creates the builder, whatever object
    // gets the attribute. It comes through a hook that may be empty, which is treated like a
    // missing root part.
    ORVNXObject* rootPart = hooks.getRootPart ? hooks.getRootPart() : nullptr;
    if (!rootPart)
    {
        ORVNXSysUtils_LogError("Cannot get root part, attribute categorization is impossible");
        return 1;
    }
    if (!rootPart->GetHandle(0))
    {
        ORVNXSysUtils_LogWarning("Cannot get work part, attribute categorization is impossible");
        return 1;
    }

    std::string text = value;
    int picker = 0;
    if (isInherited != 0 && isComponent)
    {
        const bool debug = ORVNXSysUtils_HasTestSwitch("DebugAttributePropertiesBaseBuilder") != 0;
        // A value of 1 gives picker 3 (component instance), and 2 gives picker 2 (occurrence). Any
        // other value leaves picker at 0.
        if (isInherited == 1)
        {
            picker = 3;
            if (debug)
                text += ".ObjectOptionsComponentInstance";
        }
        else if (isInherited == 2)
        {
            picker = 2;
            if (debug)
                text += ".ObjectOptionsOccurrence";
        }
        // With the debug switch on, the stored value itself changes: "X" with isInherited 2 on tag
        // 123 is written as "X.ObjectOptionsOccurrence [123]".
        if (debug)
            text += " [" + GetTagAsString() + "]";
    }
    try
    {
        ORVNXObjectNX::WriteCategorisedAttribute(rootPart->GetHandle(0), GetHandle(0), picker, name, text, category);
    }
    catch (const NXOpen::NXException& exception)
    {
        ORVNXException::HandleException(exception, 0);
        return 1;
    }
    return 0;
}

// Returns 0 when the attribute is missing or already has this state, so callers can set a lock
// without asking first. Otherwise NX is told, and the state is read back.
int ORVNXObject::SetAttributeLock(const char* name, ORV_ATTR_LOCK_VAL lock)
{
    const std::string title = name ? name : "";
    if (!HasAttribute(title.c_str()))
        return 0;
    if (GetAttributeLock(title.c_str()) == lock)
        return 0;
    // Only a warning: the lock change is tried anyway. The question can also switch the session
    // option on, which is why it comes before the UF call.
    if (!AttrLockingIsAllowed())
        ORVNXSysUtils_LogWarning("Attribute locking is disabled for this NX session");
    const logical locked = lock == ORV_ATTR_LOCK_VAL_LOCKED ? 1 : 0;
    const int rc = UF_ATTR_set_locked(GetTag(), title.c_str(), locked);
    if (rc != 0)
        ORVNX_UF_REPORT("UF_ATTR_set_locked(GetTag(), attrnameloc, locked)", rc);
    // The result rests on the state read back and not on the return code of the UF call, which is
    // only reported.
    if (GetAttributeLock(title.c_str()) != lock)
    {
        ORVNXSysUtils_LogError(std::string("Failed to ") + (lock == ORV_ATTR_LOCK_VAL_LOCKED ? "" : "un") +
                               "lock attribute " + title + " on >" + ShortCharacteristicName() + "< (" +
                               GetTagAsString() + ")");
        return 1;
    }
    return 0;
}

// Returns 0 if the attribute is gone at the end, also when it was not there to begin with, and 1
// if it is still there. The lock is lifted first.
int ORVNXObject::DeleteAttribute(const char* name)
{
    const std::string title = name ? name : "";
    if (!HasAttribute(title.c_str()))
        return 0;
    const std::string description =
        "attribute >" + title + "< from >" + ShortCharacteristicName() + "< (" + GetTagAsString() + ")";
    SetAttributeLock(title.c_str(), ORV_ATTR_LOCK_VAL_UNLOCKED);
    try
    {
        NXOpen::NXObject* object = AttributeHolder();
        if (object)
            object->DeleteUserAttribute(ToNXType(GetAttributeType(title)),
                                        NXOpen::NXString(title.c_str(), NXOpen::NXString::NXStringModeUTF8), true,
                                        static_cast<NXOpen::Update::Option>(0));
    }
    catch (const NXOpen::NXException& exception)
    {
        ORVNXException::HandleException(exception, 0);
    }
    // This check decides the result, so a caught exception alone does not count as failure. If the
    // session tolerates "DeleteAttributeFailure" the warning is left out, but the result is still
    // 1.
    if (HasAttribute(title.c_str()))
    {
        if (!ORVNXObjectNX::IsToleratedErrorMessage("DeleteAttributeFailure"))
            ORVNXSysUtils_LogWarning("Failed to remove " + description);
        return 1;
    }
    ORVNXSysUtils_LogTrace("ORVNXObject::DeleteAttribute", "Successfully removed " + description, "");
    // Only a real deletion marks the object as changed; the early return for a missing attribute
    // and the failure above leave the marker alone.
    SetMarker(OBJECT_IS_DIRTY);
    return 0;
}
