#pragma once

#include <map>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "formats/plmxml/OrvPLMXMLInstanceRecord.h"
#include "formats/plmxml/OrvPLMXMLPartRecord.h"
#include "formats/plmxml/OrvPLMXMLRecordList.h"
#include "formats/xml/OrvXMLReader.h"

// Which program wrote a PLMXML file.
enum ORV_PLMXML_AUTHOR : int
{
    ORV_PLMXML_AUTHOR_UNDEFINED = -1,
    ORV_PLMXML_AUTHOR_QLN2PLMXML = 1,
    ORV_PLMXML_AUTHOR_OWN = 2,
    ORV_PLMXML_AUTHOR_PAVIX = 3,
    ORV_PLMXML_AUTHOR_TEAMCENTER = 4
};

// Turns a PLMXML document into flat records of parts, instances and product
// revisions with their user values, and the set of root instance ids. The
// references between records stay texts; the assembly builder resolves them.
// Every text is held as the parser gives it, UTF-8 whatever the document's
// encoding, so that a letter reads back as the letter it was written as.
class OrvPLMXMLReader : public OrvXMLReader
{
public:
    OrvPLMXMLReader() = default;

    void InstallParseHandlers(XML_Parser parser) override;
    void InstallCheckHandlers(XML_Parser parser) override;

    int GetAuthor() const { return mAuthor; }
    static std::string AuthorAsString(int author);
    const OrvPLMXMLRecordList<OrvPLMXMLPartRecord>& GetParts() const { return mParts; }
    const OrvPLMXMLRecordList<OrvPLMXMLInstanceRecord>& GetInstances() const { return mInstances; }
    const OrvPLMXMLRecordList<OrvPLMXMLPartRecord>& GetProductRevisions() const { return mProductRevisions; }
    // An instance whose Transform could not be read, with the Transform's text.
    struct RefusedTransform
    {
        std::string mInstanceId;
        std::string mText;
    };
    const std::vector<RefusedTransform>& GetRefusedTransforms() const { return mRefusedTransforms; }
    // A user value of a server-written instance or product revision given
    // again with another value: the later one replaces the earlier.
    struct RepeatedUserValue
    {
        bool mOfInstance = false;
        std::string mId;
        std::string mTitle;
        std::string mEarlier;
        std::string mLater;
    };
    const std::vector<RepeatedUserValue>& GetRepeatedUserValues() const { return mRepeatedUserValues; }

    // Element operations: 0 when the element was taken, 1 when it was skipped.
    // The attributes of one element as the parser gives them; a value that
    // starts with "#id" loses its "#" when it is asked for.
    class Attributes
    {
    public:
        explicit Attributes(const XML_Char** attributes) : mAttributes(attributes) {}
        // The value, or the empty text for an absent attribute.
        std::string Get(const char* name) const;
        bool Has(const char* name) const { return Find(name) != nullptr; }

    private:
        const XML_Char* Find(const char* name) const;
        const XML_Char** mAttributes;
    };
    int AddPart(const Attributes& attributes);
    int AddInstance(const Attributes& attributes);
    int AddProductRevision(const Attributes& attributes);
    int AddUserValue(const Attributes& attributes);
    int AddRepresentation(const Attributes& attributes);
    int AddRepAsLeafPart(const Attributes& attributes);
    int AddInstanceGraph(const Attributes& attributes);
    int AddTransform(const std::string& text);
    int AddDescription(const std::string& text);
    void DetectAuthor(const XML_Char** attributes);
    void SetAuthor(int author);

    // A list of id references split at any white space, each without a
    // leading "#".
    static std::vector<std::string> SplitIdRefs(const std::string& text);

private:
    static void XMLCALL PX_StartElementHandler(void* userData, const XML_Char* name, const XML_Char** attributes);
    static void XMLCALL PX_EndElementHandler(void* userData, const XML_Char* name);
    static void XMLCALL PX_CharacterDataHandler(void* userData, const XML_Char* data, int length);
    static int XMLCALL PX_EncodingHandler(void* handlerData, const XML_Char* name, XML_Encoding* info);
    static void XMLCALL PX_StartElementHandlerCheck(void* userData, const XML_Char* name, const XML_Char** attributes);
    static void XMLCALL PX_EndElementHandlerCheck(void* userData, const XML_Char* name);

    // The elements the handlers tell apart, by local name.
    enum ElementKind : unsigned char
    {
        kOther,
        kPart,
        kProductRevisionView,
        kInstance,
        kProductInstance,
        kProductRevision,
        kUserValue,
        kRepresentation,
        kCompoundRep,
        kInstanceGraph,
        kTransform,
        kDescription
    };
    static ElementKind KindOf(std::string_view local);
    // Only a Transform's and a Description's text is read.
    static bool KeepsText(ElementKind kind) { return kind == kTransform || kind == kDescription; }

    void StartElement(const XML_Char* name, const XML_Char** attributes);
    void EndElement(const XML_Char* name);
    static void TraceLine(const std::string& text);
    static void TraceAttributes(const XML_Char** attributes);

    OrvPLMXMLRecordList<OrvPLMXMLInstanceRecord> mInstances;
    OrvPLMXMLRecordList<OrvPLMXMLPartRecord> mParts;
    OrvPLMXMLRecordList<OrvPLMXMLPartRecord> mProductRevisions;
    OrvPLMXMLPartRecord* mpCurPart = nullptr;
    OrvPLMXMLPartRecord* mpCurCompoundRep = nullptr;
    OrvPLMXMLPartRecord* mpCurProductRevision = nullptr;
    OrvPLMXMLInstanceRecord* mpCurInstance = nullptr;
    std::unordered_map<std::string, int> mRootInstanceIds;
    // Kept beside the records, which stay small for the many good ones.
    std::vector<RefusedTransform> mRefusedTransforms;
    std::vector<RepeatedUserValue> mRepeatedUserValues;
    // The kind of each open element; the names themselves are not kept.
    std::vector<ElementKind> mOpenKinds;
    // The text of each open element whose text is read, innermost last (the
    // white space between the others is not kept); the strings keep their
    // room from element to element.
    std::vector<std::string> mTexts;
    size_t mTextDepth = 0;
    int mAuthor = ORV_PLMXML_AUTHOR_UNDEFINED;

    friend class OrvPLMXMLTestState;
    // Process-wide state; a fresh one is the state at process start.
    struct Statics
    {
        bool trace = false;
        int traceIndent = 0;
    };
    static Statics smState;
};
