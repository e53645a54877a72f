#pragma once

#include <cstdint>
#include <cstring>
#include <map>
#include <ostream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "formats/xml/OrvComparable.h"
#include "formats/xml/OrvPath.h"

class ORVNXPart;
class OrvQLNEntity;

// The generic XML element: a name, attributes (unique names, iterated in byte
// order), a father and ordered children. Made from a QLN entity or an NX part,
// it lets the comparators test those objects as well. Character data is the
// attribute OrvInternalValueCData.
class OrvXMLEntity : public OrvComparable
{
public:
    static constexpr const char* kCDataAttr = "OrvInternalValueCData";

    explicit OrvXMLEntity(const std::string& name);
    // With the first count pairs as attributes (as SetAttrs sets them).
    OrvXMLEntity(const std::string& name, std::vector<std::pair<std::string, std::string>>& pairs, size_t count);
    // Named after the part's short characteristic name, with all its
    // attributes.
    explicit OrvXMLEntity(ORVNXPart* part);
    OrvXMLEntity(const OrvXMLEntity&) = delete;
    OrvXMLEntity& operator=(const OrvXMLEntity&) = delete;
    // Owns its name and attributes only: neither children nor father are touched.
    ~OrvXMLEntity() override;

    void Dummy() override {}

    // An XML entity has no id of its own.
    std::string GetId() const { return "-1"; }
    std::string GetPrefixedId() const { return "ID-1"; }

    std::string GetName() const { return std::string(GetNameView()); }
    std::string_view GetNameView() const
    {
        uint32_t at = 0;
        return ReadField(at);
    }
    OrvXMLEntity* GetFather() const { return mpFather; }
    std::vector<OrvXMLEntity*>& GetChildren() { return mChildren; }
    const std::vector<OrvXMLEntity*>& GetChildren() const { return mChildren; }

    // ---- Attributes
    std::map<std::string, std::string> GetAttributes() const;
    int GetAttrCount() const;
    bool HasAttr(const std::string& name) const { return FindAttr(name) != std::string::npos; }
    // A missing attribute gives a fallback text and a DEBUG line, or with
    // quiet the empty text silently.
    std::string GetAttrVal(const std::string& name, int quiet = 0) const;
    std::string GetAttrValIfPresent(const std::string& name) const;
    // Calls visit(name, value) for every attribute in name order; the views
    // hold until the next change of the attributes.
    template <typename Visit> void ForEachAttr(Visit visit) const
    {
        std::string_view name;
        std::string_view value;
        for (size_t at = AttrBegin(); NextAttr(at, name, value);)
            visit(name, value);
    }
    // Replacing a value is allowed and logged as a WARNING.
    void SetAttr(const std::string& name, const std::string& value);
    void SetAttr(const std::string& name, int value);
    void SetAttr(const std::string& name, double value);
    // The first count pairs one after the other, as SetAttr would set them
    // (the pairs may be reordered).
    void SetAttrs(std::vector<std::pair<std::string, std::string>>& pairs, size_t count);

    // ---- Father and children
    // Appends without checks; the child's father is not touched.
    void AddChild(OrvXMLEntity* child) { mChildren.push_back(child); }
    // Resetting a father is allowed and logged as a severe warning.
    void SetFather(OrvXMLEntity* father);
    // Deletes every descendant; the own child slots become null.
    void DeleteChildren();
    // The last child of that name (a warning and a dump for each further
    // one), null when there is none.
    OrvXMLEntity* GetUniqueChild(const std::string& name);
    std::string GetChildCData(const std::string& childName, int optional);

    // ---- Paths
    // "/" and the names from the root down to this entity: /A/B/C.
    std::string GetPathString() const;
    // The same into the caller's buffer, for callers that ask for many entities.
    void WritePathString(std::string& path) const;
    OrvPath GetPath() const { return OrvPath(GetPathString()); }

    // ---- Output
    void Dump(int indent, int recursive);
    // A readable picture of the element and its descendants, unescaped; each
    // entity notes the line it lands on. A null stream only counts lines.
    void Serialize(std::ostream* stream, int indent, int oneLine);
    static void ResetLineCount() { smLineCount = 0; }
    int GetLineNumber() const { return mLineNumber; }
    std::string GetLineNumberText() const { return std::to_string(mLineNumber); }
    static void WriteLine(std::ostream* stream, const std::string& text);

private:
    void Init(const std::string& name);
    // The offset of the named attribute's record, npos when there is none.
    size_t FindAttr(std::string_view name) const;
    // The offset of the first attribute record.
    uint32_t AttrBegin() const { return static_cast<uint32_t>(sizeof(uint32_t) + GetNameView().size()); }
    bool NextAttr(size_t& at, std::string_view& name, std::string_view& value) const
    {
        if (at >= mSize)
            return false;
        uint32_t offset = static_cast<uint32_t>(at);
        name = ReadField(offset);
        value = ReadField(offset);
        at = offset;
        return true;
    }
    std::string_view ReadField(uint32_t& at) const
    {
        if (mpData == nullptr)
            return std::string_view();
        uint32_t length = 0;
        std::memcpy(&length, mpData + at, sizeof length);
        at += sizeof length;
        const std::string_view field(mpData + at, length);
        at += length;
        return field;
    }
    // A new block: the name and the attributes, sorted.
    void Build(std::string_view name, std::vector<std::pair<std::string, std::string>>& pairs, size_t count);
    // The block at exactly that size, its content kept.
    void Resize(uint32_t size);
    // Replaces removed bytes at the offset with the fields (the second only
    // with two); the block keeps exactly its new size.
    void Splice(uint32_t at, uint32_t removed, std::string_view first, std::string_view second, bool two);
    // Visits this entity and its descendants depth first without recursion,
    // so that deeply nested documents do not exhaust the stack.
    template <typename Enter, typename Leave> void Walk(int recursive, Enter enter, Leave leave);

    // The name and every attribute in one block of exactly their size: the
    // name's length (4 bytes) and the name, then for each attribute, sorted
    // by name, the same for its name and its value. A read document holds
    // one entity per element, so this keeps the tree near the file's size.
    char* mpData = nullptr;
    OrvXMLEntity* mpFather = nullptr;
    std::vector<OrvXMLEntity*> mChildren;
    uint32_t mSize = 0;
    int mLineNumber = 0;

    static int smLineCount;
};
