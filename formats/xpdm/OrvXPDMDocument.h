#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

// The elements of an XPDM file that the import reads, kept compactly: the
// root, the ProductStructure and File elements below it, the products,
// instances and representations of a ProductStructure, and everything inside
// those. An element is an index into one table; its name, attributes and
// character data lie in one text block. Texts are in the document's encoding
// (ISO 8859-1 unless the document is UTF-8), as the generic XML tree holds
// them, and the accessors answer as the tree's entities do (warnings, dumps
// and placeholder texts included), so that the import reads the same.
class OrvXPDMDocument
{
public:
    using Element = uint32_t;
    static constexpr Element kNone = UINT32_MAX;

    // The element lists of the import, each in document order. Element names
    // are matched without regard to letter case, as paths are.
    enum List : int
    {
        kStructures = 0, // /XPDMXML/ProductStructure
        kProducts,       // /XPDMXML/ProductStructure/Product
        kProductInsts,   // /XPDMXML/ProductStructure/ProductInst
        kRep3DAggrs,     // /XPDMXML/ProductStructure/Rep3DAggr
        kRep3DInsts,     // /XPDMXML/ProductStructure/Rep3DInst
        kRep3Ds,         // /XPDMXML/ProductStructure/Rep3D
        kFiles,          // /XPDMXML/File
        kListCount
    };

    // The element names that the import asks for, each told by a number
    // instead of by its text (exact letter case); kOther for any other name.
    enum Kind : uint8_t
    {
        kOther = 0,
        kXPDMXML,
        kProductStructure,
        kFile,
        kProduct,
        kProductInst,
        kRep3DAggr,
        kRep3DInst,
        kRep3D,
        kID,
        kOwned,
        kInstancing,
        kFileRef,
        kName,
        kProperty,
        kValue,
        kRelativeTransformation3D,
        kRotation3D,
        kTranslation3D,
        kKindCount
    };
    static Kind KindOf(std::string_view name);
    static std::string_view KindName(Kind kind);

    OrvXPDMDocument() = default;
    OrvXPDMDocument(const OrvXPDMDocument&) = delete;
    OrvXPDMDocument& operator=(const OrvXPDMDocument&) = delete;

    // 1 ISO 8859-1, 2 UTF-8.
    int GetEncoding() const { return mEncoding; }
    void SetEncoding(int code) { mEncoding = code; }
    const std::vector<Element>& GetList(List list) const { return mLists[static_cast<size_t>(list)]; }
    size_t GetElementCount() const { return mElements.size(); }
    // Records and texts are found by 32-bit offsets: a document that holds
    // this much must not grow further (its reader stops).
    static constexpr size_t kRoom = size_t(1) << 30;
    // How much of the records Prefetch asks for: an element with a handful
    // of children.
    static constexpr size_t kPrefetchBytes = 320;
    bool IsFull() const { return mText.size() >= kRoom || mElements.size() >= kRoom || mAttrs.size() >= kRoom; }

    // ---- Reading an element
    std::string_view GetName(Element element) const;
    Kind GetKind(Element element) const { return mElements[element].kind; }
    bool HasAttr(Element element, std::string_view name) const;
    // The value, empty when there is no such attribute.
    std::string_view GetAttrIfPresent(Element element, std::string_view name) const;
    // A missing attribute gives the XML layer's placeholder text and its
    // DEBUG line.
    std::string GetAttrVal(Element element, std::string_view name) const;
    // The cleaned character data (the XML layer's OrvInternalValueCData),
    // empty when there is none.
    std::string_view GetCData(Element element) const;
    // Elements are made in the file's order: a first child follows its father.
    Element GetFirstChild(Element element) const { return mElements[element].hasChild != 0 ? element + 1 : kNone; }
    Element GetNextSibling(Element element) const { return mElements[element].nextSibling; }
    // Asks for the records of the element and of what follows it in the
    // file, its children first, before they are read: a walk over the
    // children then finds them at hand instead of waiting for each in turn.
    void Prefetch(Element element) const
    {
        const char* at = reinterpret_cast<const char*>(mElements.data() + element);
        const size_t room = (mElements.size() - element) * sizeof(Record);
        for (size_t line = 0; line < kPrefetchBytes && line < room; line += 64)
            __builtin_prefetch(at + line);
    }
    // The character data with the line feeds inside it that the cleaning
    // dropped; null when it held none. A name that held one is no name of a
    // file: the cleaned text would name another.
    const std::string* GetCDataWithLineFeeds(Element element) const
    {
        if (mCDataWithLineFeeds.empty() || element == kNone)
            return nullptr;
        const auto found = mCDataWithLineFeeds.find(element);
        return found == mCDataWithLineFeeds.end() ? nullptr : &found->second;
    }
    // The last child of that kind, found without a message.
    Element FindLastChild(Element element, Kind kind) const;
    // The last child of that name (a warning and a dump of the element for
    // each further one), kNone when there is none.
    Element GetUniqueChild(Element element, std::string_view name) const;
    Element GetUniqueChild(Element element, Kind kind) const;
    // GetUniqueChild for two names in one walk over the children: the last
    // child of each name, and how many there are. Warn then reports the
    // further ones of a name as GetUniqueChild does, where the caller would
    // have asked for it.
    struct ChildPair
    {
        Element last[2] = {kNone, kNone};
        uint32_t count[2] = {0, 0};
    };
    ChildPair GetUniqueChildren(Element element, std::string_view first, std::string_view second) const;
    ChildPair GetUniqueChildren(Element element, Kind first, Kind second) const;
    Element Warn(Element element, const ChildPair& pair, int which, std::string_view name) const;
    // The character data of that child; a missing child gives an empty text
    // and a DEBUG line when optional, else a dump and a severe warning.
    std::string GetChildCData(Element element, std::string_view childName, int optional) const;
    // The same as a view into the document.
    std::string_view GetChildCDataView(Element element, std::string_view childName, int optional) const;
    std::string_view GetChildCDataView(Element element, Kind child, int optional) const;
    // The same for a child found by GetUniqueChildren.
    std::string_view GetChildCDataView(Element element, Element child, std::string_view childName, int optional) const;
    // The element as the XML layer dumps an entity: INFO lines of its name,
    // its attributes in name order, and with recursive its children.
    void Dump(Element element, int indent, int recursive) const;

    // Products are read once per document.
    bool IsProcessed(Element element) const { return mElements[element].processed != 0; }
    void SetProcessed(Element element) { mElements[element].processed = 1; }

    // ---- Building (the reader), in document order
    // A new element below the open one (kNone: a root) after its last child
    // so far (previous; kNone: none), in a list unless list is kListCount.
    // The name's text is kept for a kind of kOther only.
    Element Open(Element father, Element previous, std::string_view name, Kind kind, List list);
    // Room for the elements of a file of that size, so that the tables are
    // not copied while they grow.
    void ReserveFor(size_t fileSize);
    void AddAttr(Element element, std::string_view name, std::string_view value);
    // The element's character data, cleaned as the XML layer cleans it.
    void SetCData(Element element, std::string_view text);

private:
    struct Record
    {
        // The name's text, kept for a kind of kOther only.
        uint32_t name = 0;
        uint32_t nameLength = 0;
        uint32_t firstAttr = 0;
        uint32_t attrCount = 0;
        uint32_t cdata = 0;
        uint32_t cdataLength = 0;
        Element nextSibling = kNone;
        // The "id" attribute's record plus one, 0 when there is none: ids
        // are asked for more than any other attribute.
        uint32_t idAttr = 0;
        Kind kind = kOther;
        uint8_t processed = 0;
        uint8_t hasChild = 0;
    };
    struct Attr
    {
        uint32_t name;
        uint32_t nameLength;
        uint32_t value;
        uint32_t valueLength;
    };
    uint32_t Store(std::string_view text);
    // Whether the element is named name, whose kind is kind.
    bool IsNamed(Element element, Kind kind, std::string_view name) const
    {
        const Record& record = mElements[element];
        return kind != kOther ? record.kind == kind
                              : record.kind == kOther && Text(record.name, record.nameLength) == name;
    }
    std::string_view Text(uint32_t at, uint32_t length) const { return std::string_view(mText).substr(at, length); }
    // The warning of an element whose text replaces an attribute of the
    // text's name; kept apart from SetCData, which runs for every text.
    [[gnu::noinline, gnu::cold]] void WarnCDataReset(Element element) const;
    // The attribute record of that name, null when there is none.
    const Attr* FindAttr(Element element, std::string_view name) const;

    std::vector<Record> mElements;
    std::vector<Attr> mAttrs;
    std::string mText;
    std::array<std::vector<Element>, kListCount> mLists;
    // The few texts that held a line feed between other characters, as they
    // stood before the line feeds were dropped.
    std::unordered_map<Element, std::string> mCDataWithLineFeeds;
    int mEncoding = 1;
};
