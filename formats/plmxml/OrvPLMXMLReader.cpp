#include "formats/plmxml/OrvPLMXMLReader.h"

#include <bit>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <cstdlib>
#include <vector>

#include "asm/OrvMetaAttribute.h"
#include "base/log/OrvProcessorInfo.h"
#include "base/log/OrvQuorel.h"
#include "base/strings/OrvStringTools.h"
#include "base/system/OrvSystemTools.h"
#include "formats/xml/OrvXMLCheckContext.h"

OrvPLMXMLReader::Statics OrvPLMXMLReader::smState;

namespace
{
std::string Attribute(const OrvPLMXMLReader::Attributes& attributes, const char* name)
{
    return attributes.Get(name);
}

// The local part of an element's name as the parser gives it, without a
// copy, in one pass. Converting to Latin-1 leaves the ASCII names compared
// below and the ">" alone, so the raw name tells the same as the converted
// one.
std::string_view LocalName(const XML_Char* name)
{
    const char* found = std::strrchr(name, '>');
    return found == nullptr || found == name ? std::string_view(name) : std::string_view(found + 1);
}

// The text without the character at its start and end, as often as it
// stands there.
std::string_view TrimChar(std::string_view text, char c)
{
    size_t start = 0;
    size_t end = text.size();
    while (start < end && text[start] == c)
        ++start;
    while (end > start && text[end - 1] == c)
        --end;
    return text.substr(start, end - start);
}

bool IsWhite(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

// The eight bytes at the place as a little-endian word.
uint64_t EightBytes(const char* at)
{
    uint64_t word = 0;
    std::memcpy(&word, at, sizeof(word));
    if constexpr (std::endian::native == std::endian::big)
        word = __builtin_bswap64(word);
    return word;
}

// Whether the eight bytes at the place are all decimal digits.
bool AreEightDigits(const char* at)
{
    const uint64_t word = EightBytes(at);
    return ((word & 0xF0F0F0F0F0F0F0F0) | (((word + 0x0606060606060606) & 0xF0F0F0F0F0F0F0F0) >> 4)) ==
           0x3333333333333333;
}

// The value of eight decimal digits, four multiplications instead of eight
// steps one after the other (the transforms are mostly such digits).
uint64_t EightDigits(const char* at)
{
    uint64_t word = EightBytes(at) - 0x3030303030303030;
    word = word * 10 + (word >> 8);
    return (((word & 0x000000FF000000FF) * (100 + (1000000ULL << 32))) +
            (((word >> 16) & 0x000000FF000000FF) * (1 + (10000ULL << 32)))) >>
           32;
}

// The 16 numbers of a transform when all stand in the plain form the
// writers use ("-0.0400000000": a sign, digits, a point, digits, each ended
// by white space or the end of the text); false otherwise (the caller then
// reads them the thorough way). They are read exactly, without a library
// call: up to 15 digits make a whole number below 2^53 that one division by
// an exact power of ten rounds correctly. One loop over the text: the
// terminating NUL of the string stops every scan that is not bounded by the
// end, and a NUL inside the text is no plain form.
bool ReadPlainTransform(const std::string& text, double numbers[16])
{
    static const double kPowers[] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                     1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
    const auto digitAt = [](const char* c) { return static_cast<unsigned>(static_cast<unsigned char>(*c)) - '0'; };
    const char* at = text.c_str();
    const char* const end = at + text.size();
    for (int count = 0; count < 16; ++count)
    {
        while (IsWhite(*at))
            ++at;
        const bool negative = *at == '-';
        if (negative)
            ++at;
        // Digits beyond 15 may wrap the whole number; such a number is
        // refused below anyway.
        uint64_t whole = 0;
        const char* const first = at;
        for (; digitAt(at) <= 9; ++at)
            whole = whole * 10 + digitAt(at);
        ptrdiff_t digits = at - first;
        ptrdiff_t decimals = 0;
        if (*at == '.')
        {
            const char* const fraction = ++at;
            // The writers give ten decimals: eight at once, the rest one by one.
            if (end - at >= 8 && AreEightDigits(at))
            {
                whole = whole * 100000000 + EightDigits(at);
                at += 8;
            }
            for (; digitAt(at) <= 9; ++at)
                whole = whole * 10 + digitAt(at);
            decimals = at - fraction;
            digits += decimals;
        }
        if (digits == 0 || digits > 15 || (at != end && !IsWhite(*at)))
            return false;
        const double number = static_cast<double>(whole) / kPowers[decimals];
        numbers[count] = negative ? -number : number;
    }
    while (IsWhite(*at))
        ++at;
    return at == end;
}

// Calls `word(begin, end)` for each run of characters between white space.
template <class Word> void ForEachWord(const std::string& text, Word&& word)
{
    for (size_t at = 0; at < text.size();)
    {
        while (at < text.size() && IsWhite(text[at]))
            ++at;
        size_t end = at;
        while (end < text.size() && !IsWhite(text[end]))
            ++end;
        if (end > at)
            word(at, end);
        at = end;
    }
}

// The 16 numbers of a transform in any form strtod reads ("+",
// hexadecimal, exponents), split on any white space; 1 with a warning when
// there are more or fewer or one is no number.
int ReadTransformNumbers(const std::string& text, double numbers[16])
{
    size_t starts[16];
    size_t ends[16];
    size_t count = 0;
    ForEachWord(text,
                [&](size_t at, size_t end)
                {
                    if (count < 16)
                    {
                        starts[count] = at;
                        ends[count] = end;
                    }
                    ++count;
                });
    if (count != 16)
    {
        OrvQuorel::Output("Transform has more or less than 16 elements!", "", ORV_OUT_WARNING);
        return 1;
    }
    for (size_t i = 0; i < 16; ++i)
    {
        const char* begin = text.c_str() + starts[i];
        const char* last = text.c_str() + ends[i];
        const auto [stop, error] = std::from_chars(begin, last, numbers[i]);
        bool good = error == std::errc() && stop == last;
        if (!good)
        {
            char* end = nullptr;
            errno = 0;
            numbers[i] = std::strtod(begin, &end);
            good = end == last && errno != ERANGE;
        }
        if (!good || !std::isfinite(numbers[i]))
        {
            OrvQuorel::Output("Transform number >" + text.substr(starts[i], ends[i] - starts[i]) + "< is no number!",
                              "", ORV_OUT_WARNING);
            return 1;
        }
    }
    return 0;
}

// The index-th word of a transform's text.
std::string OneNumber(const std::string& text, int index)
{
    std::string found;
    int count = 0;
    ForEachWord(text,
                [&](size_t at, size_t end)
                {
                    if (count++ == index)
                        found = text.substr(at, end - at);
                });
    return found;
}

// Titles this program writes end in "::" (the colons of the user values);
// for the names that carry a meta attribute or the node type the colons are
// no part of the name.
void StripWrittenColons(std::string& title)
{
    if (!OrvStringTools::EndsWith(title, "::"))
        return;
    const bool meta = title.rfind("USERPROP::", 0) == 0 || title.rfind("USERPROP_DELETE::", 0) == 0 ||
                      title.rfind("PHYSPROP::", 0) == 0;
    if (meta || title == "ORV_NODETYPE::" || title == "ORV_PHYSTYPE::")
        title.resize(title.size() - 2);
}

// Whether a title names a category ("...::USERCATEGORY::<category>").
bool HasCategory(const std::string& title)
{
    static const std::string kMarker = []
    {
        std::string suffix = OrvMetaAttribute::CategoryAsNameSuffix("x");
        suffix.pop_back();
        return suffix;
    }();
    return title.find(kMarker) != std::string::npos;
}

// The texts that say who wrote the file, by author code.
std::vector<std::pair<std::string, int>> AuthorTexts()
{
    std::vector<std::pair<std::string, int>> texts = {{"File created by qln2plmxml", ORV_PLMXML_AUTHOR_QLN2PLMXML},
                                                      {"Dravonel Conversion to PLMXML", ORV_PLMXML_AUTHOR_OWN},
                                                      {"HalvexNX Conversion to PLMXML", ORV_PLMXML_AUTHOR_OWN},
                                                      {"Pavix Conversion to PLMXML", ORV_PLMXML_AUTHOR_PAVIX},
                                                      {"Teamcenter", ORV_PLMXML_AUTHOR_TEAMCENTER}};
    return texts;
}
} // namespace

const XML_Char* OrvPLMXMLReader::Attributes::Find(const char* name) const
{
    // The first letters tell most names apart without a call.
    for (size_t i = 0; mAttributes != nullptr && mAttributes[i] != nullptr && mAttributes[i + 1] != nullptr; i += 2)
        if (mAttributes[i][0] == name[0] && std::strcmp(mAttributes[i], name) == 0)
            return mAttributes[i + 1];
    return nullptr;
}

std::string OrvPLMXMLReader::Attributes::Get(const char* name) const
{
    const XML_Char* raw = Find(name);
    if (raw == nullptr)
        return std::string();
    // A reference "#id..." loses its "#" before it is copied.
    if (raw[0] == '#' && raw[1] == 'i' && raw[2] == 'd')
        ++raw;
    return std::string(raw);
}

std::string OrvPLMXMLReader::AuthorAsString(int author)
{
    switch (author)
    {
    case ORV_PLMXML_AUTHOR_UNDEFINED: return "<undefined>";
    case ORV_PLMXML_AUTHOR_QLN2PLMXML: return "qln2plmxml";
    case ORV_PLMXML_AUTHOR_OWN: return OrvProcessorInfo::GetInstance()->GetProductName(0);
    case ORV_PLMXML_AUTHOR_PAVIX: return "Pavix";
    case ORV_PLMXML_AUTHOR_TEAMCENTER: return "TEAMCENTER";
    default: return "<unknown>";
    }
}

std::vector<std::string> OrvPLMXMLReader::SplitIdRefs(const std::string& text)
{
    // Counted first, so that the list is made once: an assembly's list holds
    // an id for each of its instances.
    size_t count = 0;
    for (size_t at = 0; at < text.size(); ++at)
        if (!IsWhite(text[at]) && (at == 0 || IsWhite(text[at - 1])))
            ++count;
    std::vector<std::string> refs;
    refs.reserve(count);
    ForEachWord(text,
                [&](size_t at, size_t end)
                {
                    // A "#" alone stays.
                    const size_t start = end - at > 1 && text[at] == '#' ? at + 1 : at;
                    refs.emplace_back(text, start, end - start);
                });
    return refs;
}

// ------------------------------------------------------------------ tracing

void OrvPLMXMLReader::TraceLine(const std::string& text)
{
    OrvQuorel::PrintInfoForced(std::string(static_cast<size_t>(smState.traceIndent), ' ') + text);
}

void OrvPLMXMLReader::TraceAttributes(const XML_Char** attributes)
{
    smState.traceIndent += 2;
    for (int i = 0; attributes != nullptr && attributes[i] != nullptr; ++i)
        TraceLine("Attr[" + std::to_string(i) + "] = >" + attributes[i] + "<");
    if (smState.traceIndent > 1)
        smState.traceIndent -= 2;
}

// ---------------------------------------------------------------- handlers

void OrvPLMXMLReader::InstallParseHandlers(XML_Parser parser)
{
    XML_SetElementHandler(parser, PX_StartElementHandler, PX_EndElementHandler);
    XML_SetCharacterDataHandler(parser, PX_CharacterDataHandler);
    XML_SetUnknownEncodingHandler(parser, PX_EncodingHandler, nullptr);
    // Elements left open by an earlier parse that ended early.
    mOpenKinds.clear();
    mTextDepth = 0;
    smState.trace = OrvSystemTools::TestSwitchIsSetTo("OrvPLMXMLScanner") != 0;
}

void OrvPLMXMLReader::InstallCheckHandlers(XML_Parser parser)
{
    XML_SetElementHandler(parser, PX_StartElementHandlerCheck, PX_EndElementHandlerCheck);
}

int XMLCALL OrvPLMXMLReader::PX_EncodingHandler(void*, const XML_Char*, XML_Encoding*)
{
    return XML_STATUS_ERROR;
}

void XMLCALL OrvPLMXMLReader::PX_StartElementHandlerCheck(void* userData, const XML_Char* name,
                                                          const XML_Char** attributes)
{
    auto* context = static_cast<OrvXMLCheckContext*>(userData);
    OrvXMLReader* reader = context->mpReader;
    if (smState.trace)
    {
        smState.traceIndent += 2;
        TraceLine(std::string("PX_StartElementHandlerCheck [") + name + "]");
        TraceAttributes(attributes);
    }
    reader->PushElement(name);
    const std::string local = StripNamespace(reader->GetElementStack().back()->mName);
    context->mIsExpectedFileType = local.find("PLMXML") != std::string::npos && reader->GetElementStack().size() == 1;
    if (smState.trace)
        TraceLine("  elemName = [" + local + "] mIsExpectedFileType = " + (context->mIsExpectedFileType ? "1" : "0"));
    XML_StopParser(context->mpParser, XML_FALSE);
}

void XMLCALL OrvPLMXMLReader::PX_EndElementHandlerCheck(void* userData, const XML_Char* name)
{
    auto* context = static_cast<OrvXMLCheckContext*>(userData);
    if (smState.trace)
    {
        TraceLine(std::string("PX_EndElementHandlerCheck   [") + name + "]");
        if (smState.traceIndent > 1)
            smState.traceIndent -= 2;
    }
    context->mpReader->PopElement();
}

void XMLCALL OrvPLMXMLReader::PX_StartElementHandler(void* userData, const XML_Char* name, const XML_Char** attributes)
{
    static_cast<OrvPLMXMLReader*>(userData)->StartElement(name, attributes);
}

void XMLCALL OrvPLMXMLReader::PX_EndElementHandler(void* userData, const XML_Char* name)
{
    static_cast<OrvPLMXMLReader*>(userData)->EndElement(name);
}

void XMLCALL OrvPLMXMLReader::PX_CharacterDataHandler(void* userData, const XML_Char* data, int length)
{
    auto* reader = static_cast<OrvPLMXMLReader*>(userData);
    if (reader->mOpenKinds.empty() || length <= 0 || !KeepsText(reader->mOpenKinds.back()))
        return;
    reader->mTexts[reader->mTextDepth - 1].append(data, static_cast<size_t>(length));
}

OrvPLMXMLReader::ElementKind OrvPLMXMLReader::KindOf(std::string_view local)
{
    static const std::pair<std::string_view, ElementKind> kKinds[] = {
        {"Instance", kInstance},
        {"Transform", kTransform},
        {"Description", kDescription},
        {"UserValue", kUserValue},
        {"Part", kPart},
        {"Representation", kRepresentation},
        {"CompoundRep", kCompoundRep},
        {"ProductInstance", kProductInstance},
        {"ProductRevisionView", kProductRevisionView},
        {"ProductRevision", kProductRevision},
        {"InstanceGraph", kInstanceGraph},
    };
    for (const auto& [name, kind] : kKinds)
        if (local == name)
            return kind;
    return kOther;
}

void OrvPLMXMLReader::StartElement(const XML_Char* name, const XML_Char** attributes)
{
    DetectAuthor(attributes);
    const std::string_view local = LocalName(name);
    const ElementKind kind = KindOf(local);
    mOpenKinds.push_back(kind);
    if (KeepsText(kind))
    {
        if (mTexts.size() == mTextDepth)
            mTexts.emplace_back();
        mTexts[mTextDepth++].clear();
    }
    if (smState.trace)
    {
        smState.traceIndent += 2;
        TraceLine("PX_StartElementHandler      [" + convertToISO8859(local) + "]");
        TraceAttributes(attributes);
    }
    const Attributes values(attributes);
    const auto read = [&values]() -> const Attributes& { return values; };
    const bool teamcenter = mAuthor == ORV_PLMXML_AUTHOR_TEAMCENTER;
    int result = 0;
    if (kind == kPart || (teamcenter && kind == kProductRevisionView))
        result = AddPart(read());
    else if (kind == kInstance || (teamcenter && kind == kProductInstance))
        result = AddInstance(read());
    else if (teamcenter && kind == kProductRevision)
        result = AddProductRevision(read());
    else if (kind == kUserValue)
        result = AddUserValue(read());
    else if (kind == kRepresentation)
        result = AddRepresentation(read());
    else if (kind == kCompoundRep)
        result = AddRepAsLeafPart(read());
    else if (kind == kInstanceGraph)
        result = AddInstanceGraph(read());
    if (result != 0)
    {
        if (smState.trace)
            TraceAttributes(attributes);
        OrvQuorel::DebugOutput("PX_StartElementHandler",
                               "[DEBUGWARNING] Failed to process " + convertToISO8859(local) + " element");
    }
}

void OrvPLMXMLReader::EndElement(const XML_Char* name)
{
    if (mOpenKinds.empty())
        return;
    const ElementKind kind = mOpenKinds.back();
    mOpenKinds.pop_back();
    if (smState.trace)
    {
        TraceLine("PX_EndElementHandler        [" + convertToISO8859(LocalName(name)) + "]");
        if (smState.traceIndent > 1)
            smState.traceIndent -= 2;
    }
    if (KeepsText(kind))
    {
        std::string& text = mTexts[--mTextDepth];
        if (kind == kTransform)
            AddTransform(text);
        else
            AddDescription(text);
        // A long text gives its room back.
        if (text.capacity() > 4096)
            std::string().swap(text);
    }
    else if (kind == kPart || kind == kProductRevisionView)
        mpCurPart = nullptr;
    else if (kind == kInstance || kind == kProductInstance)
        mpCurInstance = nullptr;
    else if (kind == kCompoundRep)
        mpCurCompoundRep = nullptr;
    else if (kind == kProductRevision)
        mpCurProductRevision = nullptr;
}

// ------------------------------------------------------------------- author

void OrvPLMXMLReader::DetectAuthor(const XML_Char** attributes)
{
    static const std::vector<std::pair<std::string, int>> texts = AuthorTexts();
    for (int i = 0; attributes != nullptr && attributes[i] != nullptr; ++i)
    {
        const char* text = attributes[i];
        // Most texts start with none of the first letters.
        switch (text[0])
        {
        case 'F':
        case 'D':
        case 'H':
        case 'P':
        case 'T': break;
        default: continue;
        }
        // Only a text with the same first letter can match: "Product ..."
        // titles are compared with one text, not all.
        for (const auto& [start, author] : texts)
            if (text[0] == start[0] && std::strncmp(text, start.c_str(), start.size()) == 0)
                SetAuthor(author);
    }
}

void OrvPLMXMLReader::SetAuthor(int author)
{
    if (mAuthor == author)
        return;
    if (mAuthor != ORV_PLMXML_AUTHOR_UNDEFINED)
    {
        OrvQuorel::PrintSevereWarning("Resetting PLMXML author from >" + AuthorAsString(mAuthor) + "< to >" +
                                      AuthorAsString(author) + "<");
        return;
    }
    OrvQuorel::Output("Setting PLMXML author to >" + AuthorAsString(author) + "<");
    mAuthor = author;
}

// ----------------------------------------------------------------- elements

int OrvPLMXMLReader::AddPart(const Attributes& attributes)
{
    OrvPLMXMLPartRecord& part = mParts.emplace_back();
    mpCurPart = &part;
    part.mInstancesBefore = mInstances.size();
    part.mId = Attribute(attributes, "id");
    part.mType = Attribute(attributes, "type");
    if (part.mType.empty())
    {
        if (mAuthor == ORV_PLMXML_AUTHOR_UNDEFINED || mAuthor == ORV_PLMXML_AUTHOR_QLN2PLMXML)
            part.mType = "assembly";
        else if (mAuthor == ORV_PLMXML_AUTHOR_OWN || mAuthor == ORV_PLMXML_AUTHOR_PAVIX)
            part.mType = "part";
    }
    part.mName = Attribute(attributes, "name");
    part.mInstanceRefs = SplitIdRefs(Attribute(attributes, "instanceRefs"));
    if (mAuthor == ORV_PLMXML_AUTHOR_TEAMCENTER)
    {
        part.mType = part.mInstanceRefs.empty() ? "part" : "assembly";
        part.mName += "_" + part.mId;
        part.mRevisionRef = Attribute(attributes, "revisionRef");
    }
    return 0;
}

int OrvPLMXMLReader::AddInstance(const Attributes& attributes)
{
    OrvPLMXMLInstanceRecord& instance = mInstances.emplace_back();
    mpCurInstance = &instance;
    instance.mId = Attribute(attributes, "id");
    instance.mPartRef = Attribute(attributes, "partRef");
    instance.mIsRoot = mRootInstanceIds.count(instance.mId) != 0;
    // Our own files carry the name here where they write no Description;
    // a Description read later replaces it. The name is kept as written,
    // blanks at its ends included.
    if (mAuthor == ORV_PLMXML_AUTHOR_OWN)
        instance.mDescription = Attribute(attributes, "name");
    return 0;
}

int OrvPLMXMLReader::AddProductRevision(const Attributes& attributes)
{
    OrvPLMXMLPartRecord& revision = mProductRevisions.emplace_back();
    mpCurProductRevision = &revision;
    revision.mId = Attribute(attributes, "id");
    revision.mType = "<ProductRevision>";
    revision.mName = Attribute(attributes, "name");
    return 0;
}

int OrvPLMXMLReader::AddUserValue(const Attributes& attributes)
{
    const bool ownOrPavix = mAuthor == ORV_PLMXML_AUTHOR_OWN || mAuthor == ORV_PLMXML_AUTHOR_PAVIX;
    if (mpCurPart == nullptr && mpCurInstance == nullptr && ownOrPavix)
    {
        OrvQuorel::Output("Current Part/Instance element for UserData not present!", "", ORV_OUT_WARNING);
        return 1;
    }
    if (mpCurPart != nullptr && mpCurInstance != nullptr && mpCurProductRevision != nullptr)
    {
        OrvQuorel::Output("OrvPLMXMLReader::AddUserValue - mpCurPart != NULL && mpCurInstance != NULL && "
                          "mpCurProductRevision != NULL",
                          "", ORV_OUT_WARNING);
        return 1;
    }
    std::string key = Attribute(attributes, "title");
    StripWrittenColons(key);
    std::string category;
    if (HasCategory(key))
    {
        category = OrvMetaAttribute::GetCategoryFromName(key);
        key = OrvMetaAttribute::StripCategoryFromName(key);
    }
    std::string value = Attribute(attributes, "value");
    // "string" when the type is not given.
    const int type = attributes.Has("type") ? OrvMetaAttribute::PLMXMLSchemaTypeAsType(attributes.Get("type"))
                                            : ORV_VALUE_TYPE_STRING;
    // The last owner takes the texts, the others copies.
    OrvPLMXMLUserValues* owners[] = {mpCurPart != nullptr ? &mpCurPart->mUserValues : nullptr,
                                     mpCurProductRevision != nullptr ? &mpCurProductRevision->mUserValues : nullptr,
                                     mpCurInstance != nullptr ? &mpCurInstance->mUserValues : nullptr};
    int last = -1;
    for (int i = 0; i < 3; ++i)
        if (owners[i] != nullptr)
            last = i;
    // A server names a part's number and file by the values of its product
    // revision and its instances: another value given for one of them is
    // kept for the builder, which refuses the document for it.
    if (mAuthor == ORV_PLMXML_AUTHOR_TEAMCENTER)
    {
        for (int i = 0; i <= last; ++i)
        {
            std::string replaced;
            if (owners[i] == nullptr ||
                !owners[i]->Set(key, value, type, i == 2 ? std::string() : category, &replaced) || i == 0)
                continue;
            const bool ofInstance = i == 2;
            mRepeatedUserValues.push_back(
                {ofInstance, ofInstance ? mpCurInstance->mId : mpCurProductRevision->mId, key, replaced, value});
        }
        return 0;
    }
    // An instance's values carry no category.
    for (int i = 0; i < last; ++i)
        if (owners[i] != nullptr)
            owners[i]->Set(key, value, type, category);
    if (last >= 0)
        owners[last]->Set(std::move(key), std::move(value), type, last == 2 ? std::string() : std::move(category));
    return 0;
}

int OrvPLMXMLReader::AddRepresentation(const Attributes& attributes)
{
    if (mpCurPart == nullptr)
    {
        OrvQuorel::Output("Current Part element for Representation not present!", "", ORV_OUT_WARNING);
        return 1;
    }
    mpCurPart->mFormat = Attribute(attributes, "format");
    mpCurPart->mLocation = Attribute(attributes, "location");
    mpCurPart->mRepresentationId = Attribute(attributes, "id");
    return 0;
}

int OrvPLMXMLReader::AddRepAsLeafPart(const Attributes& attributes)
{
    if (mpCurPart == nullptr)
    {
        OrvQuorel::Output("Current Part element for AddRepAsLeafPart not present!", "", ORV_OUT_WARNING);
        return 1;
    }
    OrvPLMXMLPartRecord* enclosing = mpCurPart;
    OrvPLMXMLPartRecord& leaf = mParts.emplace_back();
    leaf.mId = Attribute(attributes, "id");
    leaf.mName = Attribute(attributes, "name");
    leaf.mFormat = Attribute(attributes, "format");
    leaf.mLocation = Attribute(attributes, "location");
    leaf.mType = "part";
    leaf.mInstancesBefore = mInstances.size();
    mpCurCompoundRep = &leaf;
    enclosing->mInstanceRefs.push_back(leaf.mId);
    return 0;
}

int OrvPLMXMLReader::AddInstanceGraph(const Attributes& attributes)
{
    std::string refs = Attribute(attributes, "rootInstanceRef");
    if (refs.empty())
        refs = Attribute(attributes, "rootRefs");
    for (const std::string& id : SplitIdRefs(refs))
        mRootInstanceIds[id] = 1;
    if (mRootInstanceIds.empty())
        OrvQuorel::PrintSevereWarning("No rootInstanceRef / rootRefs present in PLMXML InstanceGraph");
    return 0;
}

int OrvPLMXMLReader::AddTransform(const std::string& text)
{
    const char* context = "OrvPLMXMLReader::AddTransform";
    if (mpCurCompoundRep != nullptr)
    {
        if (mpCurInstance != nullptr)
            OrvQuorel::PrintSevereWarning(std::string("Unexpected flow in ") + context);
        OrvPLMXMLInstanceRecord& pseudo = mInstances.emplace_back();
        pseudo.mId = mpCurCompoundRep->mId;
        pseudo.mPartRef = mpCurCompoundRep->mId;
        mpCurInstance = &pseudo;
    }
    int result = 0;
    double numbers[16];
    if (mpCurInstance == nullptr)
    {
        OrvQuorel::DebugOutput(context, "[DBGWARNING] Current (Pseudo-)Instance element for Transform not present!",
                               text);
        result = 1;
    }
    else if (!ReadPlainTransform(text, numbers) && ReadTransformNumbers(text, numbers) != 0)
    {
        // The builder refuses the document for it: a placement kept from
        // before would be applied as if the document had asked for it.
        mRefusedTransforms.push_back({mpCurInstance->mId, text});
        result = 1;
    }
    // A length in metres may be a number and the same length in millimetres
    // none: what is checked is the value the part gets.
    for (int b = 0; b < 3 && result == 0; ++b)
    {
        if (std::isfinite(numbers[12 + b] * 1000.0))
            continue;
        OrvQuorel::Output("Transform number >" + OneNumber(text, 12 + b) + "< is out of range in millimetres!", "",
                          ORV_OUT_WARNING);
        mRefusedTransforms.push_back({mpCurInstance->mId, text});
        result = 1;
    }
    if (result == 0)
    {
        for (int a = 0; a < 9; ++a)
            mpCurInstance->mRotation[a] = numbers[a + a / 3];
        for (int b = 0; b < 3; ++b)
            mpCurInstance->mTranslation[b] = numbers[12 + b] * 1000.0;
    }
    if (mpCurCompoundRep != nullptr)
        mpCurInstance = nullptr;
    return result;
}

int OrvPLMXMLReader::AddDescription(const std::string& text)
{
    if (mpCurInstance == nullptr)
        return 0;
    // Our own files write the instance name on the element's line exactly,
    // blanks at its ends included. In others' layouts line ends around the
    // text, then blanks around what is left, are no part of it.
    if (mAuthor == ORV_PLMXML_AUTHOR_OWN)
        mpCurInstance->mDescription = text;
    else
        mpCurInstance->mDescription.assign(TrimChar(TrimChar(text, '\n'), ' '));
    return 0;
}
