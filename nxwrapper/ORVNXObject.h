#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeinfo>
#include <utility>
#include <vector>

#include "nxwrapper/ORVNXObjectEnums.h"

namespace NXOpen
{
class NXObject;
}

// Common base of every wrapped NX object: identity (handle, class id, tag,
// persistent id, ordinal number), names, tracking, removal, attributes,
// markers and validity history.
//
// Construction protocol: subclasses construct the base without a handle,
// initialise their members, set m_classId and m_initialized = 1 and only then
// call SetHandle, which registers the object with ORVNXObjectManager.
//
// The virtual operations are declared in the order of the slot numbers by
// which callers know them; on this platform the order carries no binary
// contract, only readability.
class ORVNXObject
{
public:
    explicit ORVNXObject(void* handle = nullptr);
    ORVNXObject(const ORVNXObject& other) = default;
    ORVNXObject& operator=(const ORVNXObject& other) = default;
    virtual ~ORVNXObject();

    // ---- identity (slots 0 to 9)
    virtual void* GetHandle(int silent = 0);
    virtual void SetHandle(void* handle);
    virtual ORV_NXOBJECT_CLASSID GetClassId();
    virtual int IsTypeOf(ORV_NXOBJECT_CLASSID classId);
    virtual int HasPartClass();
    virtual int GetTag();
    virtual std::string GetTagAsString();
    virtual int GetPersistentID();
    virtual std::string GetPersistentIDAsString();
    virtual std::uint32_t GetOrdinalNumber();

    // ---- attributes, public (slots 10 to 31)
    virtual int HasAttribute(const char* name);
    virtual int DeleteAttribute(const char* name);
    virtual orv_attr_type GetAttributeTypeC(const char* name);
    // 1 copied, -1 no such attribute (marker in the buffer), -3 too long.
    // length < 1 means a buffer of kMaxAttrValueBuffer bytes.
    virtual int GetAttributeAsStringC(const char* name, char* value, int length);
    // The buffer holds kTypeNameBuffer bytes.
    virtual void GetAttributeCategoryC(const char* name, char* category);
    virtual int SetAttributeFromStringC(const char* name, const char* value, orv_attr_type type);
    virtual int SetAttributeFromStringWCatC(const char* name, const char* value, const char* category, int isInherited,
                                            orv_attr_type type);
    virtual ORV_ATTR_LOCK_VAL GetAttributeLock(const char* name);
    virtual int SetAttributeLock(const char* name, ORV_ATTR_LOCK_VAL lock);
    virtual std::string GetAttributeAsString(const std::string& name);
    // The value as GetAttributeAsString gives it; false where the attribute is
    // not set or the object cannot be read (the text then stays as it was).
    bool ReadAttribute(const std::string& name, std::string& text);
    virtual int GetAttributeCount();
    virtual std::map<std::string, int> GetAttributeNames();
    // names[0..n-1] point to buffers of GetMaxAttrNameLength() + 1 bytes; names[n] becomes NULL.
    virtual void GetAttributeNamesC(char** names);
    // Element i of each array receives title, value, type name and category
    // (title and value buffers sized by GetMaxAttrLengths() + 1, the others kTypeNameBuffer).
    virtual void GetAllAttributesC(char** names, char** values, char** types, char** categories);
    virtual void GetMaxAttrLengths(int& nameLength, int& valueLength);
    virtual int GetMaxAttrNameLength();
    virtual int GetMaxAttrValLength();
    virtual void SetPseudoAttribute(const char* name, const char* value);
    // The value buffer holds kMaxAttrValueBuffer bytes.
    virtual int GetPseudoAttribute(const char* name, char* value);
    virtual int HasPseudoAttribute(const char* name);
    virtual void ObjectManagerDump(int level) = 0;
    virtual void DumpAttributes(int indent);

    // ---- markers and validity dumps, tracking, names (slots 32 to 45)
    virtual void DumpMarkers(int indent);
    virtual void DumpTimelyValidities(int indent);
    virtual void SetTrackMe();
    virtual int DoTrackMe();
    // The context is a method name: a call on an object nobody tracks makes no string.
    virtual void TrackObject(const char* context, void* address);
    void TrackObject(const std::string& context, void* address) { TrackObject(context.c_str(), address); }
    // Buffers of kNameBuffer bytes.
    virtual void GetClassIdAsStringC(char* buffer);
    virtual void CharacteristicNameC(char* buffer);
    virtual void ShortCharacteristicNameC(char* buffer);
    virtual void VeryShortCharacteristicNameC(char* buffer);
    virtual std::string Name();
    virtual std::string CharacteristicName() = 0;
    virtual std::string ShortCharacteristicName() = 0;
    virtual std::string VeryShortCharacteristicName();
    virtual void GetSaveFileNameC(char* buffer);

    // ---- markers (slots 46 to 51)
    virtual void UnsetMarker(ORV_NXOBJECT_MARKER marker);
    virtual void SetMarker(ORV_NXOBJECT_MARKER marker);
    virtual int IsMarked(ORV_NXOBJECT_MARKER_STRUCT_S condition);
    virtual int IsMarked(ORV_NXOBJECT_MARKER marker, ORV_NXOBJECT_MARKER_FILTERING filtering);
    virtual int PassesMarkup(ORV_NXOBJECT_MARKER_STRUCT_S condition);
    virtual int PassesMarkups(std::vector<ORV_NXOBJECT_MARKER_STRUCT_S>& conditions,
                              std::vector<ORV_NXOBJECT_MARKER_STRUCT_S>& failed);

    // ---- removal, children, validity, deletion (slots 52 to 59)
    virtual int WasRemoved();
    virtual ORVNXObject* GetDirectChild(int index, ORV_NXOBJECT_CHILDTYPE childType);
    virtual int GetNumDirectChildren(ORV_NXOBJECT_CHILDTYPE childType);
    virtual ORV_OBJECT_VALIDITY GetValidity();
    virtual std::string GetValidityAsString();
    virtual const char* GetValidityAsStringC();
    virtual ORV_OBJECT_VALIDITY_CHANGE AddTimelyValidity(const char* reason, ORV_OBJECT_VALIDITY validity);
    virtual void Delete();

protected:
    // ---- protected slots 60 to 69
    virtual int SetAttributeFromString(const std::string& name, const std::string& value, orv_attr_type type);
    virtual int SetAttributeFromStringWCat(const std::string& name, const std::string& value,
                                           const std::string& category, int isInherited, orv_attr_type type);
    virtual int SetAttributeFromStringInternal(const std::string& name, const std::string& value, orv_attr_type type);
    virtual int SetAttributeFromStringTZRStyle(const std::string& name, const std::string& value, orv_attr_type type,
                                               int flag);
    virtual std::string GetClassIdAsString();
    virtual orv_attr_type GetAttributeType(const std::string& name);
    virtual std::string GetAttributeCategory(const std::string& name);
    virtual void SetImplicitMarker(ORV_NXOBJECT_MARKER marker);
    virtual std::map<std::string, std::string> GetAllAttributes(std::map<std::string, std::string>& types,
                                                                std::map<std::string, std::string>& categories);
    virtual void ResetAttributeCaches(const std::string& name);

public:
    // The whole value of an in-memory attribute (no buffer to outgrow); 0
    // and an empty value when it is not set.
    int GetPseudoAttributeText(const char* name, std::string& value) const;
    // Forgets an in-memory attribute; an unset one is no error.
    void RemovePseudoAttribute(const char* name);
    // True when the wrapper keeps nothing that NX would not tell a new
    // wrapper of the same object again: no marker, in-memory attribute or
    // validity, not tracked, not removed.
    bool HoldsOnlyWhatNXTells() const;
    // Set while the registry holds this wrapper under its handle (the
    // registry keeps it). Answers the registry's question without a search
    // only for a wrapper whose handle never changes and that is never
    // copied, such as a component, and only within the registry that made it.
    bool IsHeldByRegistry() const { return m_heldByRegistry; }

    // Same NX tag (a NULL pointer never matches).
    bool operator==(ORVNXObject* other);
    // Reverse of IsSmallerThan; kept for callers that sort descending.
    bool operator<(ORVNXObject& other);
    bool IsSmallerThan(ORVNXObject& other);

    static void SetWarnOnRemovedObject(int warn);

    // ---- static texts
    static std::string GetClassIdAsString(ORV_NXOBJECT_CLASSID classId);
    static std::string GetChildTypeAsString(ORV_NXOBJECT_CHILDTYPE childType);
    static std::string GetMarkerAsString(ORV_NXOBJECT_MARKER marker);
    static std::string GetMarkerFilteringAsString(ORV_NXOBJECT_MARKER_FILTERING filtering);
    static std::string GetMarkerAsFullString(ORV_NXOBJECT_MARKER marker, ORV_NXOBJECT_MARKER_FILTERING filtering);
    static std::string GetMarkerAsFullString(ORV_NXOBJECT_MARKER_STRUCT_S condition);
    static std::string GetValidityAsString(ORV_OBJECT_VALIDITY validity);
    static const char* GetValidityAsStringC(ORV_OBJECT_VALIDITY validity);
    static ORV_OBJECT_VALIDITY MergeValidities(ORV_OBJECT_VALIDITY a, ORV_OBJECT_VALIDITY b);

    // ---- static attribute helpers
    static int AttrLockingIsAllowed();
    // The buffer holds at least 19 bytes.
    static void GetAttributeTypeAsString(orv_attr_type type, char* name);
    static std::string GetAttributeAsStringInt(void* nxObject, const std::string& name);
    // False, and the text untouched, where the object holds no such attribute.
    static bool ReadAttributeText(void* nxObject, const std::string& name, std::string& text);
    static void DumpAttributesInt(void* nxObject, int indent);
    static std::string GetUnsetMarker(const std::string& name);
    // Whether the text is GetUnsetMarker(name), without making the marker.
    static bool IsUnsetMarker(std::string_view text, std::string_view name);

    // Buffer sizes of the C-string variants across the library boundary.
    static constexpr int kNameBuffer = 512;
    static constexpr int kMaxAttrValueBuffer = 131072;
    static constexpr int kTypeNameBuffer = 256;
    static constexpr int kValidityTextBuffer = 80;

protected:
    static std::string GetAttributeTypeAsStr(orv_attr_type type);
    void BaseInit();
    // Copies text with its zero into a buffer of bufferSize bytes when it fits;
    // otherwise leaves the buffer empty and reports "<what> exceeds maximum size : >text<".
    static void CopyToBuffer(const std::string& text, char* buffer, std::size_t bufferSize, const char* what);
    // True when the handle guard stops a method (the check-for-removed flag is
    // set and the object has no handle); writes "<method> : handle == NULL".
    bool HandleGuardFails(const char* method);

    // Texts and tables that few wrappers ever fill, made on first use: a
    // scan wraps two components per occurrence, and most of them are never
    // named, given a pseudo attribute or a validity.
    struct Rare
    {
        std::string characteristicName;
        std::string shortCharacteristicName;
        std::string veryShortCharacteristicName;
        std::vector<std::pair<std::string, ORV_OBJECT_VALIDITY>> timelyValidities;
        std::map<std::string, std::string> pseudoAttributes;
        std::map<std::string, std::string> attrCategories;
        // Markers outside the bits of m_markerBits.
        std::set<int> otherMarkers;
    };
    // The rare part, made (names not asked yet) when first needed.
    Rare& More();
    const Rare* MoreIfMade() const { return m_rare.get(); }
    std::string& CharacteristicNameCache() { return More().characteristicName; }
    std::string& ShortCharacteristicNameCache() { return More().shortCharacteristicName; }
    std::string& VeryShortCharacteristicNameCache() { return More().veryShortCharacteristicName; }

    // A run wraps two or three components per placement: the fields are
    // packed, and the class id and flags end the object, so that a
    // subclass's small members fill the rest of its last word.
    void* m_pHandle = nullptr;
    // One bit per marker below 64 (every marker the enumeration names).
    std::uint64_t m_markerBits = 0;

private:
    // Owns the rare part; a copied wrapper gets a copy of its own.
    class RareHolder
    {
    public:
        RareHolder() = default;
        RareHolder(const RareHolder& other) : m_rare(other.m_rare ? std::make_unique<Rare>(*other.m_rare) : nullptr) {}
        RareHolder& operator=(const RareHolder& other)
        {
            if (this != &other)
                m_rare = other.m_rare ? std::make_unique<Rare>(*other.m_rare) : nullptr;
            return *this;
        }
        Rare* get() const { return m_rare.get(); }
        void reset(std::unique_ptr<Rare> rare = nullptr) { m_rare = std::move(rare); }

    private:
        std::unique_ptr<Rare> m_rare;
    };
    RareHolder m_rare;
    bool MarkerIsSet(ORV_NXOBJECT_MARKER marker) const;
    // The NX object behind the handle as one that holds attributes, or null.
    NXOpen::NXObject* AttributeHolder();

protected:
    int m_tag = -1;
    int m_persistentId = -1;
    std::uint32_t m_ordinalNumber = 0;
    int m_trackCounter = 0;
    ORV_NXOBJECT_CLASSID m_classId : 8 = ORV_NXOBJECT_CLASSID_UNDEFINED;
    bool m_initialized : 1 = false;
    bool m_wasRemoved : 1 = false;
    bool m_checkForRemoved : 1 = false;
    bool m_attrCategoriesRead : 1 = false;
    bool m_trackMe : 1 = false;
    // Kept by the registry (see IsHeldByRegistry).
    bool m_heldByRegistry : 1 = false;
    // Whether the handle was asked if it holds attributes, and its answer.
    bool m_holderAsked : 1 = false;
    bool m_isHolder : 1 = false;
    friend class ORVNXObjectManager;

protected:
    // Process-wide state, in one struct whose defaults are its state at load;
    // the test-support library puts it back between tests.
    friend class ORVNXTestState;
    struct Statics
    {
        int checkForRemovedObjects = -1;
        int warnOnRemovedObject = 1;
        int attrLockingAllowed = -1;
        // "ORVNXWrapper" in the test switch makes SetMarker trace; asked once.
        int traceAllMarkers = -1;
    };
    static Statics s_statics;
};

// The wrapper as the given wrapper class, or null, as dynamic_cast answers.
// The wrapper classes are final, so comparing the exact type is enough: a
// walk casts every child it meets, and a search of the class tree cost more
// than the look-up that found the child.
template <typename Wrapper> Wrapper* ORVNXWrapperCast(ORVNXObject* object)
{
    static_assert(std::is_final_v<Wrapper> && std::is_base_of_v<ORVNXObject, Wrapper>);
    return object && typeid(*object) == typeid(Wrapper) ? static_cast<Wrapper*>(object) : nullptr;
}
