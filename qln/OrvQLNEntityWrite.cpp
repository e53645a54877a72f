/*
 * Turns entities into the text records of a qln file: one element for the entity, followed by the
 * elements of its matrix and its lists. Serialize decides whether an entity is written at all,
 * then either writes it as it stands or lets SerializeWorkingCopy map a copy to the 12.1 style
 * first; both ways end in WriteEntity. WriteRecord is a shortcut that writes a plain record
 * straight from its values and refuses whatever needs a real entity. The serialization mode, the
 * serial counter and the inflation class settings are shared by the whole process through the
 * registry, so the order in which records are written decides their numbers. The last part maps
 * classes to the 12.1 style before writing and back after reading.
 */
#include "qln/OrvQLNEntity.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <deque>
#include <iterator>
#include <new>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "base/log/OrvLog.h"
#include "base/log/OrvLogContext.h"
#include "base/log/OrvProcessorInfo.h"
#include "base/log/OrvQuorel.h"
#include "base/strings/OrvOptionGeneration.h"
#include "base/strings/OrvBufferedStreamWriter.h"
#include "base/strings/OrvHooks.h"
#include "base/strings/OrvNoCaseString.h"
#include "options/OrvOpt.h"
#include "base/strings/OrvStringTools.h"
#include "base/system/OrvFilePort.h"
#include "base/system/OrvMemoryPort.h"
#include "base/system/OrvSystemTools.h"
#include "formats/xml/OrvComparator.h"
#include "formats/xml/OrvXMLEntity.h"
#include "options/OrvOption.h"
#include "options/OrvOptionB.h"
#include "options/OrvOptionList.h"
#include "options/OrvOptionListItf.h"
#include "qln/OrvQLNArena.h"
#include "qln/OrvQLNEntityGrid.h"
#include "qln/OrvQLNEntityRegistry.h"
#include "qln/OrvQLNEntityTables.h"
#include "qln/OrvQLNExportUtils.h"
#include "qln/OrvQLNFile.h"
#include "qln/OrvQLNIdTable.h"
#include "qln/OrvQLNRegistryPause.h"
#include "qln/OrvQLNRunModes.h"
#include "qln/OrvQLNTypeUtils.h"

using namespace OrvQLNEntityTables;

// ---- Output switches -------------------------------------------------------

void OrvQLNEntity::SetSerializationMode(int mode)
{
    // The mode holds for the whole process, not for one entity. A value outside the known ones is
    // stored as well; it then shows as "<?>" in the message below, after a severe warning.
    Registry().serializationMode = mode;
    OrvQuorel::Print("Setting the qln serialization mode to >" + SerializationModeAsStr(mode) + "<", "", ORV_OUT_INFO);
}

int OrvQLNEntity::GetSerializationMode()
{
    return Registry().serializationMode;
}

std::string OrvQLNEntity::SerializationModeAsStr(int mode)
{
    switch (mode)
    {
    case ORV_QLN_SER_UNDEFINED: return "UNDEFINED";
    case ORV_QLN_SER_SUBPROC_INFILE: return "SUBPROC_INFILE";
    case ORV_QLN_SER_FINAL_OUTPUT: return "FINAL_OUTPUT";
    default: break;
    }
    OrvQuorel::PrintSevereWarning(OrvStringTools::InternalError("OrvQLNEntity::SerializationModeAsStr", __LINE__,
                                                                __FILE__, "Undefined global serialization mode"));
    return "<?>";
}

// Only the subprocess setting depends on the process-wide mode: such an entity goes into the file
// for a subprocess and stays out of the final output. An unknown setting is reported and the
// entity written, so that doubt gives a record too many rather than a lost one.
int OrvQLNEntity::EffectivelySerialize() const
{
    switch (mOutputActivation)
    {
    case ORV_QLN_OUTPUT_NEVER: return 0;
    case ORV_QLN_OUTPUT_EVERYWHERE: return 1;
    case ORV_QLN_OUTPUT_SUBPROCESS_ONLY:
    {
        const int mode = GetSerializationMode();
        if (mode == ORV_QLN_SER_FINAL_OUTPUT)
            return 0;
        // The undefined mode lands here too: it is reported, and the entity is then written as for
        // a subprocess.
        if (mode != ORV_QLN_SER_SUBPROC_INFILE)
        {
            OrvQuorel::PrintSevereWarning(OrvStringTools::InternalError(
                "OrvQLNEntity::EffectivelySerialize", __LINE__, __FILE__, "Undefined global serialization mode"));
        }
        return 1;
    }
    default: break;
    }
    OrvQuorel::PrintSevereWarning(
        OrvStringTools::InternalError("OrvQLNEntity::EffectivelySerialize", __LINE__, __FILE__,
                                      "Undefined entity serialization on >" + GetPrefixedId() + "<"));
    return 1;
}

// Takes an id with or without its "ID": what is there is removed and put in front once, so "ID12"
// and "12" both look for "ID12". An id that finds no entity counts as written, so that a relation
// is not dropped just because one of its ends is not in memory.
int OrvQLNEntity::EffectivelySerializeById(const std::string& id)
{
    const OrvQLNEntity* entity =
        GetEntityByPrefixedId("ID" + OrvStringTools::ReplaceSubString(id, "ID", std::string()));
    return entity == nullptr ? 1 : entity->EffectivelySerialize();
}

namespace
{
// What GetAttrVal gives for a missing attribute begins and goes on so.
constexpr char kPlaceholderStart = '<';
// Has to stay in step with the text GetAttrVal makes. If the two drift apart, placeholders are no
// longer recognized and reach the file as if they were values.
const char* const kPlaceholderMiddle = ": unknown attrval for attr [";

} // namespace

bool OrvQLNEntity::IsMissingValueText(std::string_view value)
{
    return value.starts_with(kPlaceholderStart) && value.find(kPlaceholderMiddle) != std::string_view::npos;
}

namespace
{
bool IsAscii(std::string_view text)
{
    // The cast is needed where char is signed: bytes from 0x80 up would be negative there and pass
    // the comparison as ASCII.
    return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// A text a UTF-8 file cannot hold as it is: bytes that are no UTF-8, left by a
// Latin-1 source. They are written as their Latin-1 letters, as the reader
// takes such a value, so that the file stays UTF-8 and reads back as written.
bool NeedsLatin1Letters(std::string_view text)
{
    // The cheap test comes first, so that plain ASCII values never reach the UTF-8 check. A lone
    // byte 0xE9 is a Latin-1 letter but no complete UTF-8 sequence and makes this true; the pair
    // 0xC3 0xA9 is valid UTF-8 and does not.
    return !IsAscii(text) && OrvStringTools::GetUTF8Conversion() != 0 && !OrvFilePort::IsValidUTF8(text);
}

void WarnLatin1Letters(const std::string& what, const std::string& written)
{
    OrvQuorel::Output(what + " is no UTF-8, written as ISO 8859-1 letters: >" + written + "<", "", ORV_OUT_WARNING);
}

// Reading a note of feature data puts a line feed after every ">"; writing
// takes one off again, so that a file patched unchanged keeps its bytes.
std::string FeatureDataAsRead(const std::string& value)
{
    // For example "a>\nb" becomes "a>b". This works on the raw value only, before ">" is turned
    // into its reference.
    return OrvStringTools::ReplaceSubString(value, ">\n", ">");
}
} // namespace

bool OrvQLNEntity::IsFeatureDataNote(const std::string& name) const
{
    // The name is compared first, so that the title is looked up only for the one attribute that
    // can qualify. Searching backwards from position 0 tests for a prefix and does not look
    // through the rest of the title.
    return name == "Notedata" && IsJ0Note() != 0 && GetOptAttrVal("Notetitle").rfind("FeatureData for [", 0) == 0;
}

namespace
{
// The reference that stands for a character in a value, or null where the
// character stands for itself.
struct EscapeTable
{
    // Indexed by the byte as unsigned char, as a negative char would reach in front of the array.
    // Bytes from 0x80 up have no entry, so UTF-8 sequences of several bytes pass through whole.
    const char* reference[256] = {};
    unsigned char length[256] = {};
    constexpr EscapeTable()
    {
        const auto set = [this](char c, const char* text)
        {
            const auto index = static_cast<unsigned char>(c);
            reference[index] = text;
            // The length is worked out while the table is built, at compile time, so that adding a
            // reference needs no search for its end.
            length[index] = static_cast<unsigned char>(std::char_traits<char>::length(text));
        };
        set('&', "&amp;");
        set('"', "&quot;");
        set('<', "&lt;");
        set('>', "&gt;");
        set('\'', "&apos;");
        set('\t', "&#x9;");
        set('\n', "&#xA;");
        set('\r', "&#xD;");
    }
};
constexpr EscapeTable kEscapes;
// The longest reference a character turns into.
constexpr size_t kLongestEscape = 6;

// Index of the first character of value from start on that needs a reference.
size_t NextToEscape(std::string_view value, size_t start)
{
    // Gives value.size() when nothing is left to escape; that is what ends the loops of the
    // callers.
    while (start < value.size() && kEscapes.reference[static_cast<unsigned char>(value[start])] == nullptr)
        ++start;
    return start;
}

// The value as EscapeAttrValue gives it, added to the text: clean runs are
// copied whole, most values are one.
std::string& AppendEscaped(std::string& out, std::string_view value)
{
    // For "a<b" the first hit is at 1: "a" and "&lt;" are added and start becomes 2. The next
    // search gives 3, the size, which ends the loop, and the rest "b" is added below.
    size_t start = 0;
    for (size_t i = NextToEscape(value, 0); i < value.size(); i = NextToEscape(value, start))
    {
        const auto index = static_cast<unsigned char>(value[i]);
        out.append(value.data() + start, i - start).append(kEscapes.reference[index], kEscapes.length[index]);
        start = i + 1;
    }
    return out.append(value.data() + start, value.size() - start);
}

// The text of one record, grown in place: its room is kept from record to
// record, and a value is written with a single check for room.
class RecordText
{
public:
    void Clear() { mSize = 0; }
    // The view points into the buffer and holds only until the next Put or PutValue, as either may
    // move the buffer.
    std::string_view View() const { return {mData.data(), mSize}; }
    // The text must not be a view of this same buffer: Room may move the buffer before the text is
    // copied.
    void Put(std::string_view text) { mSize = static_cast<size_t>(Copy(Room(text.size()), text) - mData.data()); }
    // A value between its lead and the closing quote and line end.
    void PutValue(std::string_view lead, std::string_view value)
    {
        // Makes room for the worst case at once, each character turning into the longest
        // reference, plus the quote and the line end; a lead of 10 and a value of 5 characters ask
        // for 10 + 30 + 2 = 42. The copies below rely on this and check nothing, so kLongestEscape
        // must not fall below the longest entry of kEscapes. The size is set afterwards to what
        // was really used.
        char* at = Copy(Room(lead.size() + value.size() * kLongestEscape + 2), lead);
        size_t start = 0;
        for (size_t i = NextToEscape(value, 0); i < value.size(); i = NextToEscape(value, start))
        {
            const auto index = static_cast<unsigned char>(value[i]);
            at = Copy(at, value.substr(start, i - start));
            at = Copy(at, std::string_view(kEscapes.reference[index], kEscapes.length[index]));
            start = i + 1;
        }
        at = Copy(at, value.substr(start));
        *at++ = '"';
        *at++ = '\n';
        mSize = static_cast<size_t>(at - mData.data());
    }

private:
    static char* Copy(char* at, std::string_view text)
    {
        // An empty view may hold a null pointer, which memcpy must not be given even for zero
        // bytes.
        if (!text.empty())
            std::memcpy(at, text.data(), text.size());
        return at + text.size();
    }
    // Where count more characters go.
    char* Room(size_t count)
    {
        // Doubling keeps many small additions cheap; the other operand covers the empty buffer and
        // a single request larger than the doubled size. The pointer given back is stale once a
        // later call has to grow the buffer.
        if (mData.size() - mSize < count)
            mData.resize(std::max(mData.size() * 2, mSize + count));
        return mData.data() + mSize;
    }
    std::vector<char> mData;
    size_t mSize = 0;
};
} // namespace

// Tabs and line ends are written as references too, because an XML reader turns them into blanks
// when they stand raw in an attribute value. The characters handled here must be the same as in
// kEscapes: WriteEntity uses this function for values it converts and AppendEscaped for the
// others, and both must escape alike.
std::string OrvQLNEntity::EscapeAttrValue(const std::string& value)
{
    // Most values hold no character that needs a reference.
    const auto plain = [](char c)
    { return c != '&' && c != '"' && c != '<' && c != '>' && c != '\'' && c != '\t' && c != '\n' && c != '\r'; };
    if (std::all_of(value.begin(), value.end(), plain))
        return value;
    std::string result;
    result.reserve(value.size() + 16);
    for (char c : value)
    {
        switch (c)
        {
        case '&': result += "&amp;"; break;
        case '"': result += "&quot;"; break;
        case '<': result += "&lt;"; break;
        case '>': result += "&gt;"; break;
        case '\'': result += "&apos;"; break;
        case '\t': result += "&#x9;"; break;
        case '\n': result += "&#xA;"; break;
        case '\r': result += "&#xD;"; break;
        default: result += c; break;
        }
    }
    return result;
}

namespace
{
// Encodes one code point in one to four bytes. The caller passes only what CharReference let
// through, so the last branch always fits into four bytes. For 0xE9 the second branch gives 0xC0 |
// 3 = 0xC3 and 0x80 | 0x29 = 0xA9.
void AppendUTF8(std::string& out, uint32_t code)
{
    if (code < 0x80)
    {
        out += static_cast<char>(code);
    }
    else if (code < 0x800)
    {
        out += static_cast<char>(0xC0 | (code >> 6));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
    else if (code < 0x10000)
    {
        out += static_cast<char>(0xE0 | (code >> 12));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
    else
    {
        out += static_cast<char>(0xF0 | (code >> 18));
        out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
}

// The code point of a character reference ("#x41" or "#65"), or -1.
long CharReference(const std::string& body)
{
    if (body.size() < 2 || body[0] != '#')
        return -1;
    const bool hex = body[1] == 'x' || body[1] == 'X';
    const size_t first = hex ? 2 : 1;
    // Refuses "#x" without a digit behind it, and more than eight digits.
    if (first >= body.size() || body.size() - first > 8)
        return -1;
    long code = 0;
    for (size_t i = first; i < body.size(); ++i)
    {
        const char c = body[i];
        int digit = -1;
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (hex && c >= 'a' && c <= 'f')
            digit = c - 'a' + 10;
        else if (hex && c >= 'A' && c <= 'F')
            digit = c - 'A' + 10;
        if (digit < 0)
            return -1;
        // "#x41" gives 4 * 16 + 1 = 65 and "#65" gives 6 * 10 + 5 = 65.
        code = code * (hex ? 16 : 10) + digit;
    }
    // Zero, the surrogate range and numbers past the last Unicode code point stand for no
    // character that could be written. With -1 the caller leaves the text of the reference as it
    // is.
    if (code == 0 || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
        return -1;
    return code;
}
} // namespace

// One pass from left to right, so that an escaped escape loses exactly one
// level. An "&" that starts no known reference stays as it is.
std::string OrvQLNEntity::UnescapeAttrValue(const std::string& text)
{
    size_t i = text.find('&');
    if (i == std::string::npos)
        return text;
    std::string result;
    result.reserve(text.size());
    result.append(text, 0, i);
    while (i < text.size())
    {
        const char c = text[i];
        if (c != '&')
        {
            // When no further "&" follows, find gives npos; the minimum turns that into the end of
            // the text.
            const size_t next = std::min(text.find('&', i), text.size());
            result.append(text, i, next - i);
            i = next;
            continue;
        }
        const size_t semicolon = text.find(';', i + 1);
        // A semicolon this far off cannot end a known reference: the longest body accepted is "#x"
        // with eight digits, ten characters, and a distance of 12 leaves room for eleven. The "&"
        // is then ordinary text.
        if (semicolon == std::string::npos || semicolon - i > 12)
        {
            result += c;
            ++i;
            continue;
        }
        const std::string body = text.substr(i + 1, semicolon - i - 1);
        if (body == "amp")
            result += '&';
        else if (body == "quot")
            result += '"';
        else if (body == "lt")
            result += '<';
        else if (body == "gt")
            result += '>';
        else if (body == "apos")
            result += '\'';
        else if (const long code = CharReference(body); code > 0)
            AppendUTF8(result, static_cast<uint32_t>(code));
        else
        {
            // Only the "&" itself is taken over, and reading goes on right behind it, so a
            // reference inside the rejected piece is still found: "&x&lt;" becomes "&x<".
            result += c;
            ++i;
            continue;
        }
        // Goes on behind the semicolon, so that what was just produced is not read a second time:
        // "&amp;lt;" ends as "&lt;" and not as "<".
        i = semicolon + 1;
    }
    return result;
}

// Asked twice for each list, by WriteEntity for the reference and by SerializeList for the
// container. Both must get the same number, so the text may depend on nothing but the entity's id
// and the attribute's name.
std::string OrvQLNEntity::GetListId(const std::string& name) const
{
    return OrvQLNExportUtils::GetIntQLNID(mId.Str() + "_listID_" + name);
}

// A separator between the name and the index: item 10 of a list "A" and item
// 0 of a list "A1" must not share one number.
std::string OrvQLNEntity::GetListItemId(const std::string& name, int item) const
{
    return OrvQLNExportUtils::GetIntQLNID(mId.Str() + "_listID_" + name + "#" + std::to_string(item));
}

std::string OrvQLNEntity::GetMatrixId() const
{
    return OrvQLNExportUtils::GetIntQLNID(mId.Str() + "_matrixID");
}

// Built on the matrix id instead of the entity's, so it needs no entity. SerializeMatrix counts
// the rows from 0.
std::string OrvQLNEntity::GetMatrixRowId(const std::string& matrixId, int row)
{
    return OrvQLNExportUtils::GetIntQLNID(matrixId + "_row" + std::to_string(row));
}

// The questions are asked in a fixed order: is the entity itself wanted, are both ends of a
// relation wanted, does a shadow copy stand in for it, and can it be written as it stands. A
// suppressed entity returns before the stream is touched or the serial counter is moved.
void OrvQLNEntity::Serialize(std::ostream& out) const
{
    const char* context = "OrvQLNEntity::Serialize";
    if (mDebugLevel != 0)
    {
        Trace(context, "Begin    serializing entity " + GetPrefixedId() + "|" + GetAddressAsStr());
        Dump(nullptr, "");
    }
    if (EffectivelySerialize() == 0)
    {
        Trace(context, "Suppress serializing entity " + GetPrefixedId());
        return;
    }
    // A relation goes with either of its ends: if it stayed, the file would name an entity that it
    // does not hold.
    if (mIsRelation != 0)
    {
        const std::string left = GetOptAttrVal("Left-r");
        if (EffectivelySerializeById(left) == 0)
        {
            Trace(context, "Suppress serializing rel entity >" + GetPrefixedId() + "<, left entity >" + left +
                               "< is not serialized");
            return;
        }
        const std::string right = GetOptAttrVal("Right-r");
        if (EffectivelySerializeById(right) == 0)
        {
            Trace(context, "Suppress serializing rel entity >" + GetPrefixedId() + "<, right entity >" + right +
                               "< is not serialized");
            return;
        }
    }
    const OrvQLNEntity* source = this;
    const auto mode = static_cast<OrvQLNSerializationMode>(GetSerializationMode());
    if (GetShadowSerializationModes().count(mode) != 0)
    {
        if (GetShadowCopy() == nullptr)
        {
            OrvQuorel::Abort(OrvStringTools::InternalError(context, __LINE__, __FILE__,
                                                           "Entity >" + GetPrefixedId() +
                                                               "< is supposed to have a shadow copy, but it is not "
                                                               "present"));
            // Abort may come back in a run told to go on; without this return the missing shadow
            // copy would be used below.
            return;
        }
        OrvQuorel::Print("Entity >" + GetPrefixedId() + "< will be serialized as shadow copy >" +
                             GetShadowCopy()->GetPrefixedId() + "<",
                         "", ORV_OUT_INFO);
        // From here on the shadow copy supplies the type, the id and the attributes. The
        // suppression tests above were made on this entity, and its debug level and serial stay in
        // force as well.
        source = GetShadowCopy();
    }
    // Tracing on either entity forces the long way, because the mapping steps that are traced run
    // only on a working copy.
    if (mDebugLevel == 0 && source->mDebugLevel == 0 && source->WritesUnchanged())
    {
        // Written as it stands. The serial a working copy would have taken is
        // still used up, so that later entities keep their numbers.
        ++Registry().nextSerial;
        ++Registry().generation;
        source->CheckClassForWriting();
        source->WriteEntity(out, mSerial);
        return;
    }
    // Mapping changes the type and the attributes. Doing it on a copy leaves the entity in memory
    // as it was, so that it can be used further or written again.
    std::unique_ptr<OrvQLNEntity> copy = source->MakeWorkingCopy();
    copy->mDebugLevel = mDebugLevel;
    // An entity without id is written under the number its output id names,
    // so that records naming it find it when the file is read back.
    copy->SerializeWorkingCopy(out, mSerial);
    if (mDebugLevel != 0)
        Trace(context, "Finished serializing entity " + GetPrefixedId());
}

// Has to foresee everything SerializeWorkingCopy would do. A needless false costs one copy, but a
// wrong true writes a class unmapped and without any message, so a new step there needs its test
// here.
bool OrvQLNEntity::WritesUnchanged() const
{
    // What SerializeWorkingCopy would change before writing: the 12.1-style
    // type and relation end classes, a matrix row's class, the inflation class.
    // Traced attribute reads are left to the copy, which makes them.
    if (IsMatrixAttrName(TypeName()) || Registry().attrAccessTrace > 0)
        return false;
    if (WriteInflationClassActive() && HasAttr("J0inflationsourceclass") != 0)
        return false;
    // These are the cases in which MapTo121Style changes nothing: folder write mode 1, and
    // entities that are neither file nor relation.
    if (OrvQLNRunModes::GetQlnFolderWriteMode() == 1 || (mIsFile == 0 && mIsRelation == 0))
        return true;
    // A class taken from the type name would be reported on the copy.
    if ((mClassCache == kNoTypeName || TypeNameOf(mClassCache).empty()) && HasAttr("Class") == 0)
        return false;
    const std::string former = ClassAsIs();
    if (mIsFile != 0)
        return OrvQLNTypeUtils::Get121StyleClass(former) == former;
    if (OrvQLNTypeUtils::Get121StyleRelType(former) != former)
        return false;
    const auto endUnchanged = [this](const char* name)
    {
        const Attribute* attribute = FindRawAttr(name);
        // MapTo121Style sets an end class only where the relation has one, so a missing one counts
        // as unchanged.
        if (attribute == nullptr)
            return true;
        // Setting the end class makes it UTF-8 as well.
        if (attribute->encoding != ORV_QLN_ATTR_ENCODING_UTF8)
            return false;
        // Has to follow the conversion MapTo121Style makes for an end class; if the two differ, a
        // relation could be written with an end class that still needed mapping.
        const std::string mapped = OrvQLNTypeUtils::GetRegisteredTypeName(
            OrvQLNTypeUtils::Get121StyleClass(OrvQLNTypeUtils::GetRegisteredTypeName(attribute->Str())));
        return attribute->View() == mapped;
    };
    return endUnchanged("Class1") && endUnchanged("Class2");
}

// Takes the class from the cached number, then from the attribute, then from the type name. Unlike
// ClassName it does not set the cache, so the const steps of writing can ask for the class without
// changing the entity.
std::string OrvQLNEntity::ClassAsIs() const
{
    if (mClassCache != kNoTypeName && !TypeNameOf(mClassCache).empty())
        return TypeNameOf(mClassCache);
    if (HasAttr("Class") != 0)
        return GetAttrVal("Class");
    return OrvQLNTypeUtils::GetRegisteredTypeName(TypeName());
}

// Changes the entity it is called on, so it is meant for a copy only. The order counts:
// MapTo121Style may store the former class under the inflation attribute, SetWriteInflationClass
// then moves that attribute to the name used in files, and the check comes last to see the final
// class.
void OrvQLNEntity::SerializeWorkingCopy(std::ostream& out, uint64_t serial)
{
    const char* context = "OrvQLNEntity::Serialize";
    MapTo121Style();
    if (mDebugLevel != 0)
    {
        const bool utf8Out = OrvQLNFile::GetQLNOutEncoding() == ORV_QLN_ATTR_ENCODING_UTF8;
        Trace(context, std::string("Write as UTF-8 ? ") + (utf8Out ? "YES" : "NO"));
    }
    // WriteEntity skips inactive attributes, so a matrix row is written without its class while
    // the attribute itself stays in place.
    if (IsMatrixAttrName(TypeName()) && HasAttr("Class") != 0)
        SetActivationAttr("Class", 0);
    SetWriteInflationClass();
    CheckClassForWriting();
    WriteEntity(out, serial);
}

// Writes the entity without changing it; any mapping must be done before. The serial matters only
// for an entity without an id, whose name in the file is made from it.
void OrvQLNEntity::WriteEntity(std::ostream& out, uint64_t serial) const
{
    const char* context = "OrvQLNEntity::Serialize";
    const int outEncoding = OrvQLNFile::GetQLNOutEncoding();
    const bool utf8Out = outEncoding == ORV_QLN_ATTR_ENCODING_UTF8;
    std::string matrixName;
    std::string matrixVal;
    std::string matrixId;
    {
        // The entity's lines are put together in one text and written at the
        // end of the block, whatever way it is left.
        struct Lines
        {
            // The destructor puts the gathered lines into the stream when the block ends. The
            // matrix and the lists are written behind the block, so their elements follow the
            // finished element of the entity instead of landing inside it.
            std::ostream& out;
            std::string text;
            ~Lines() { out.write(text.data(), static_cast<std::streamsize>(text.size())); }
        } xml{out, std::string()};
        xml.text.reserve(64 * (mAttributes.size() + 2));
        // An id read from a file may hold any character: escaped and converted
        // like a value, so that relation ends naming it still match it. An
        // entity without an id is named after the serial it is written with.
        xml.text.append("<").append(TypeName()).append(" x-id=\"");
        if (mId.View() == kPlaceholderView)
        {
            char buffer[32];
            // Always sixteen digits, filled with zeros: serial 26 ends in "000000000000001A".
            std::snprintf(buffer, sizeof buffer, "%016" PRIX64, serial);
            xml.text.append("IDARTIFIC").append(buffer);
        }
        else if (outEncoding == ORV_QLN_ATTR_ENCODING_ISO8859)
            xml.text.append(OrvStringTools::ConvertFromUTF8(EscapeAttrValue(GetPrefixedId())));
        else if (utf8Out && NeedsLatin1Letters(mId.View()))
        {
            const std::string id = OrvStringTools::Latin1ToUTF8(GetPrefixedId());
            WarnLatin1Letters("The id of QLN entity >" + id + "<", id);
            AppendEscaped(xml.text, id);
        }
        else
            AppendEscaped(AppendEscaped(xml.text, "ID"), mId.View());
        xml.text.append("\"\n");
        for (size_t position = 0; position < mAttributes.size(); ++position)
        {
            const Attribute& attribute = mAttributes[position];
            const std::string& name = AttrName(attribute);
            if (attribute.active == 0)
            {
                if (mDebugLevel != 0)
                {
                    Trace(context,
                          "Attribute " + name + " for entity " + GetPrefixedId() + " is inactive, do not serialize");
                }
                continue;
            }
            const std::string_view val = attribute.View();
            switch (attribute.valType)
            {
            case ORV_QLN_ATTR_VAL_PLAIN:
            {
                // The id already stands at the head of the element, and XML does not allow an
                // attribute twice in one element.
                if (name == "x-id")
                    break;
                if (val.starts_with(kPlaceholderStart) && val.find(kPlaceholderMiddle) != std::string_view::npos)
                {
                    // The text of a missing attribute is no value of this one.
                    OrvQuorel::PrintSevereWarning("Attribute >" + name + "< of qln entity " + GetPrefixedId() +
                                                  " holds no value but >" + std::string(val) + "<, it is not written");
                    break;
                }
                const bool featureData = IsFeatureDataNote(name);
                // At most one of the next three flags holds: the first needs a Latin-1 value, the
                // other two need a UTF-8 value and opposite encodings of the file. The chain of
                // conversions below relies on that.
                const bool toUTF8 = attribute.encoding == ORV_QLN_ATTR_ENCODING_ISO8859 && utf8Out;
                const bool toLatin1 =
                    attribute.encoding == ORV_QLN_ATTR_ENCODING_UTF8 && outEncoding == ORV_QLN_ATTR_ENCODING_ISO8859;
                const bool latin1Letters =
                    utf8Out && attribute.encoding == ORV_QLN_ATTR_ENCODING_UTF8 && NeedsLatin1Letters(val);
                xml.text.append("  ").append(name).append("=\"");
                // An ASCII value reads the same in both encodings: converting it
                // to UTF-8 would give it back unchanged.
                if (!featureData && !toLatin1 && !latin1Letters &&
                    (!toUTF8 || (IsAscii(val) && OrvStringTools::GetUTF8Conversion() != 0)))
                {
                    // The common case: escaped straight into the entity's text.
                    AppendEscaped(xml.text, val).append("\"\n");
                    break;
                }
                // The line feed must be taken off before escaping: afterwards ">" reads "&gt;" and
                // the line feed "&#xA;", and the pattern would find nothing. The references are
                // plain ASCII, so the conversions that follow leave them alone.
                std::string locval =
                    EscapeAttrValue(featureData ? FeatureDataAsRead(std::string(val)) : std::string(val));
                if (toUTF8)
                {
                    std::string converted = OrvStringTools::ConvertToUTF8(locval);
                    if (converted != locval)
                    {
                        Trace(context,
                              "ToUTF-8 Conversion : Attribute value for >" + name + "< changed to >" + converted + "<");
                    }
                    locval = std::move(converted);
                }
                else if (toLatin1)
                {
                    // The file holds Latin-1: what it cannot hold is replaced, with a warning.
                    locval = OrvStringTools::ConvertFromUTF8(locval);
                }
                else if (latin1Letters)
                {
                    locval = OrvStringTools::Latin1ToUTF8(locval);
                    WarnLatin1Letters("Value of >" + name + "< in QLN entity >" + GetPrefixedId() + "<",
                                      UnescapeAttrValue(locval));
                }
                xml.text.append(locval).append("\"\n");
                break;
            }
            case ORV_QLN_ATTR_VAL_LIST:
                // Only the reference goes into the entity's element; SerializeLists writes the
                // container later. An empty list is referenced as well and gets an empty
                // container.
                xml.text.append("  ").append(name).append("-r=\"ID").append(GetListId(name)).append("\"\n");
                break;
            case ORV_QLN_ATTR_VAL_MATRIX:
                // An empty matrix gets neither a reference nor a table, so nothing in the file
                // points to a table that is not there.
                if (val.empty())
                    break;
                OrvQuorel::DebugOutput("", "Attr " + name + " is a (non-empty) matrix attribute, serialize as such");
                // There is room for one matrix only: its name and value are kept in single
                // variables until the element is closed, and GetMatrixId does not include the
                // attribute's name, so two matrices would share one id.
                if (!matrixName.empty())
                {
                    OrvQuorel::Abort("Attr " + name + " is a second matrix attribute within one entity, this is NYI");
                    return;
                }
                matrixName = name;
                matrixVal = std::string(val);
                matrixId = GetMatrixId();
                xml.text.append("  ").append(name).append("-r=\"ID").append(matrixId).append("\"\n");
                break;
            default:
                if (static_cast<int>(attribute.valType) == 0)
                {
                    Dump(nullptr, "");
                    OrvQuorel::Abort("Found an attribute without valtype : " + name);
                    return;
                }
                break;
            }
        }
        xml.text.append("/>\n");
    }
    if (!matrixName.empty())
        SerializeMatrix(out, matrixId, matrixName, matrixVal);
    SerializeLists(out);
}

// Takes over the type and the names only. The numbers and leads are made by PrepareLayout, which
// WriteRecord calls when the qlnification setting differs from the one the layout remembers.
OrvQLNEntity::RecordLayout::RecordLayout(std::string type, std::vector<std::string> names)
    : mType(std::move(type)), mNames(std::move(names))
{
}

namespace
{
// The names as an entity would hold them under the current normal form.
void PrepareLayout(std::vector<std::string>& names, std::vector<uint32_t>& ids, std::vector<std::string>& leads,
                   bool& plain, bool& relationEnds)
{
    static const uint32_t kClassName = InternName("Class");
    // A layout stays plain only while each name stands for an ordinary value that can be written
    // without looking at an entity. The loop goes on after a name has spoiled that, so ids and
    // leads keep the positions of the names, and with them those of the caller's values.
    plain = true;
    relationEnds = false;
    ids.clear();
    leads.clear();
    for (const std::string& given : names)
    {
        uint32_t id = 0;
        // Only a name not found in the table is normalized and given a number; for the others the
        // lookup is enough.
        if (!FindGivenName(given, &id))
            id = InternName(OrvQLNEntity::NormalizeAttrName(given));
        const std::string& name = Names().names[id];
        // Two given names can have one normal form. The number is compared, not the given text,
        // since both would put the same attribute into the element.
        if (given == "x-id" || given == "Notedata" || id == kClassName || IsMatrixAttrName(name) ||
            std::find(ids.begin(), ids.end(), id) != ids.end())
            plain = false;
        if (IsRelationEnd(name) || name == "Class1" || name == "Class2")
            relationEnds = true;
        ids.push_back(id);
        leads.push_back("  " + name + "=\"");
    }
}
} // namespace

// Writes a record of the layout's type straight from the values, without making an entity. The
// values must be as many as the layout's names and stand in the same order. False means that
// nothing was written and no serial used up, so the caller can still make the entity and serialize
// it; a new reason to refuse therefore belongs in front of the line that moves the serial counter.
bool OrvQLNEntity::WriteRecord(std::ostream& out, RecordLayout& layout, const std::string_view* values)
{
    // What would trace the entity or write it from a working copy.
    static const std::string kTrace = "OrvQLNEntity";
    static const std::string kDebug = "ORVQLNDEBUG";
    static const std::string kTrace2 = "OrvQLNEntity2";
    static const std::string kDebug2 = "ORVQLNDEBUG2";
    if (OrvSystemTools::TestSwitchIsSetTo(kTrace) != 0 || OrvSystemTools::TestSwitchIsSetTo(kDebug) != 0 ||
        OrvSystemTools::TestSwitchIsSetTo(kTrace2) != 0 || OrvSystemTools::TestSwitchIsSetTo(kDebug2) != 0)
        return false;
    EntityRegistry& registry = RegistryWithSwitches();
    if (registry.attrAccessTrace > 0)
        return false;
    const std::string& type = layout.mType;
    const TypeFacts& facts = FactsOf(type);
    const bool relation =
        facts.relationKept ? facts.relation != 0 : OrvQLNTypeUtils::IsRegisteredRelType(*facts.registered) != 0;
    // The class the entity would hold must pass the checks of writing
    // unchanged, and a relation's missing ends must not hide it.
    if (!facts.known || *facts.registered != type || IsMatrixAttrName(TypeNameOf(facts.type)))
        return false;
    // The counterpart of the class tests in WritesUnchanged: a type that MapTo121Style would
    // change needs a real entity.
    if (OrvQLNRunModes::GetQlnFolderWriteMode() != 1)
    {
        if (facts.file != 0 ? OrvQLNTypeUtils::Get121StyleClass(type) != type
                            : relation && OrvQLNTypeUtils::Get121StyleRelType(type) != type)
            return false;
        // CheckClassForWriting reports these two classes by the entity's id, so they are left to
        // the long way, which makes that report.
        if (relation && (type == "j2PProDc" || type == "j2Attach"))
            return false;
    }
    // A layout that names relation ends is refused further down for a relation, so both ends are
    // missing here and one lookup with an empty id answers for the two that Serialize would make.
    if (relation && EffectivelySerializeById(std::string()) == 0)
        return false;
    const int qlnification = OrvQLNTypeUtils::GetQlnification();
    // The normal form of a name depends on this setting. The prepared names are used from record
    // to record and made anew only after the setting has changed.
    if (layout.mQlnification != qlnification)
    {
        PrepareLayout(layout.mNames, layout.mIds, layout.mLeads, layout.mPlain, layout.mNamesRelationEnds);
        layout.mQlnification = qlnification;
    }
    if (!layout.mPlain || (relation && layout.mNamesRelationEnds))
        return false;
    // The inflation class would be swapped over on a working copy.
    uint32_t inflation = 0;
    if (WriteInflationClassActive() && FindGivenName("J0inflationsourceclass", &inflation) &&
        std::find(layout.mIds.begin(), layout.mIds.end(), inflation) != layout.mIds.end())
        return false;
    // The entity's own serial names it; writing it would use up the next.
    const uint64_t serial = registry.nextSerial;
    // From serial 100 this record takes 100 and the next entity gets 102: one number for the
    // entity that was not made, one for the writing of it. Taking only one would shift the numbers
    // of all later entities.
    registry.nextSerial += 2;
    // The serial as "%016" PRIX64 gives it.
    char hex[17];
    // Works from the highest four bits down: i = 15 fills hex[0] and i = 0 fills hex[15]. Serial
    // 26 gives fourteen zeros followed by "1A".
    for (int i = 15; i >= 0; --i)
        hex[15 - i] = "0123456789ABCDEF"[(serial >> (4 * i)) & 0xF];
    hex[16] = '\0';
    const bool latin1 = OrvQLNFile::GetQLNOutEncoding() == ORV_QLN_ATTR_ENCODING_ISO8859;
    // One text for every record: its room is kept from record to record.
    static RecordText text;
    // The buffer is shared by all calls, so a record must be finished and handed to the stream
    // before the next call begins; two calls at the same time would mix their text.
    text.Clear();
    text.Put("<");
    text.Put(TypeNameOf(facts.type));
    text.Put(" x-id=\"");
    if (latin1)
        text.Put(OrvStringTools::ConvertFromUTF8(EscapeAttrValue(std::string("ID") + hex)));
    else
    {
        text.Put("ID");
        text.Put(hex);
    }
    text.Put("\"\n");
    // No encoding comes with the values, so they are taken as UTF-8: converted for a Latin-1 file,
    // and in other files changed only where NeedsLatin1Letters asks for it. The lead already holds
    // the indent, the name and the opening quote, as PrepareLayout builds it.
    const auto append = [latin1, &hex](std::string_view lead, const std::string& name, std::string_view value)
    {
        if (value.starts_with(kPlaceholderStart) && value.find(kPlaceholderMiddle) != std::string_view::npos)
        {
            OrvQuorel::PrintSevereWarning("Attribute >" + name + "< of qln entity ID" + hex + " holds no value but >" +
                                          std::string(value) + "<, it is not written");
            return;
        }
        if (latin1)
        {
            text.Put(lead);
            text.Put(OrvStringTools::ConvertFromUTF8(EscapeAttrValue(std::string(value))));
            text.Put("\"\n");
        }
        else if (NeedsLatin1Letters(value))
        {
            const std::string letters = OrvStringTools::Latin1ToUTF8(value);
            WarnLatin1Letters("Value of >" + name + "< in QLN entity >ID" + hex + "<", letters);
            text.PutValue(lead, letters);
        }
        else
            text.PutValue(lead, value);
    };
    static const std::string kClass = "Class";
    // The class goes in front of the layout's own names. A layout that names the class itself is
    // not plain and was refused above, so it cannot appear twice.
    append("  Class=\"", kClass, *facts.registered);
    for (size_t i = 0; i < layout.mIds.size(); ++i)
        append(layout.mLeads[i], Names().names[layout.mIds[i]], values[i]);
    text.Put("/>\n");
    const std::string_view written = text.View();
    out.write(written.data(), static_cast<std::streamsize>(written.size()));
    return true;
}

void OrvQLNEntity::SerializeLists(std::ostream& out) const
{
    for (size_t position = 0; position < mAttributes.size(); ++position)
    {
        const Attribute& attribute = mAttributes[position];
        const std::string& name = AttrName(attribute);
        if (static_cast<int>(attribute.valType) == 0)
        {
            Dump(nullptr, "");
            OrvQuorel::Abort("Found an attribute without valtype : " + name);
            return;
        }
        // Has to pick the same attributes for which WriteEntity wrote a list reference. If the
        // conditions differ, a reference points to nothing or a container is left that nothing
        // names.
        if (attribute.active != 0 && attribute.valType == ORV_QLN_ATTR_VAL_LIST)
            SerializeList(out, name);
    }
}

void OrvQLNEntity::SerializeList(std::ostream& out, const std::string& name) const
{
    const char* context = "OrvQLNEntity::SerializeList";
    if (mDebugLevel != 0)
        Trace(context, "Begin    serializing entity list attr " + name);
    if (IsListAttr(name) == 0)
    {
        OrvQuorel::Abort("Called SerializeList for a non-list attribute : " + name);
        return;
    }
    const std::string val = GetOptAttrVal(name);
    std::vector<std::string> items;
    // "a||b" gives the items "a" and "b", and "a||" gives "a" and an empty item. An empty value
    // gives no item at all, as the condition already fails at the start; otherwise the loop is
    // left only through the break.
    for (size_t start = 0; !val.empty();)
    {
        const size_t end = val.find("||", start);
        items.push_back(val.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos)
            break;
        start = end + 2;
    }
    OrvBufferedStreamWriter xmlbuf(&out);
    xmlbuf.AppendLine("<osb:ctn x-id=\"ID" + GetListId(name) + "\" ctype=\"osb:ctn[]\">");
    // The ids are kept from the first loop for the second, so that each item is written under
    // exactly the id by which the container names it.
    std::vector<std::string> itemIds;
    for (size_t i = 0; i < items.size(); ++i)
    {
        itemIds.push_back(GetListItemId(name, static_cast<int>(i)));
        xmlbuf.AppendLine("  <c>ID" + itemIds.back() + "</c>");
    }
    xmlbuf.AppendLine("</osb:ctn>");
    for (size_t i = 0; i < items.size(); ++i)
        xmlbuf.AppendLine("<osb:string x-id=\"ID" + itemIds[i] + "\" val=\"" + EscapeAttrValue(items[i]) + "\"/>");
    // The lines have to be in the stream before anything else writes to it, or the elements would
    // change places.
    xmlbuf.Flush();
    if (mDebugLevel != 0)
        Trace(context, "Finished serializing entity list attr " + name);
}

void OrvQLNEntity::SerializeMatrix(std::ostream& out, const std::string& matrixId, const std::string& matrixName,
                                   const std::string& matrixVal) const
{
    const char* context = "OrvQLNEntity::SerializeMatrix";
    if (mDebugLevel != 0)
        Trace(context, "Begin    serializing entity matrix attr " + matrixName);
    static const std::vector<std::string> standardsColumns = {"J0csstdnumber", "J0csstdtitle", "J0stdsuffix",
                                                              "J0csstditemnum"};
    static const std::vector<std::string> materialColumns = []
    {
        std::vector<std::string> columns;
        for (int i = 1; i <= 11; ++i)
            columns.push_back("J0matdetcolumn" + std::to_string(i));
        return columns;
    }();
    const bool standards = matrixName == Qlnify("j0StandardsMatrix");
    const bool material = matrixName == Qlnify("j0MaterialDetailMatrix");
    // The two names differ, so the flags can be equal only when neither matches.
    if (standards == material)
    {
        OrvQuorel::PrintSevereWarning(
            "Internal error in OrvQLNEntity::SerializeMatrix - unknown matrix type for entity >" + mId.Str() + "|" +
            matrixName + "<");
        return;
    }
    // Without this an empty value would be split into one row with one empty cell, and a table
    // would be written for it.
    if (matrixVal.empty())
    {
        if (mDebugLevel != 0)
            Trace(context, "Omit empty matrix for entity >" + mId.Str() + "|" + matrixName + "<");
        return;
    }
    const std::vector<std::string>& columnNames = standards ? standardsColumns : materialColumns;
    // Rows at newlines, cells at tabs; every row has the cells of the first.
    std::vector<std::vector<std::string>> rows;
    bool uneven = false;
    // "a\tb\nc\td" gives two rows of two cells. A line feed at the very end opens one more row
    // with a single empty cell; as the last row it may be shorter than the first and counts as
    // even.
    for (size_t start = 0;;)
    {
        const size_t end = matrixVal.find('\n', start);
        const std::string row = matrixVal.substr(start, end == std::string::npos ? std::string::npos : end - start);
        std::vector<std::string> cells;
        for (size_t cellStart = 0;;)
        {
            const size_t tab = row.find('\t', cellStart);
            cells.push_back(row.substr(cellStart, tab == std::string::npos ? std::string::npos : tab - cellStart));
            if (tab == std::string::npos)
                break;
            cellStart = tab + 1;
        }
        const bool closed = end != std::string::npos;
        // The last row (no line end) may be shorter: its missing cells are
        // written empty. A longer one would lose the cells beyond the first
        // row's.
        if (!rows.empty() && (closed ? cells.size() != rows.front().size() : cells.size() > rows.front().size()))
            uneven = true;
        // The cells are moved away here, so their number has to be compared before.
        rows.push_back(std::move(cells));
        if (!closed)
            break;
        start = end + 1;
    }
    // Any other row of another length has no place in the written table. A
    // run told to go on after an abort writes the table in the first row's
    // width, so that the entity's reference to it is not left dangling.
    if (uneven)
        OrvQuorel::Abort("Inconsistent number of columns in matrix value " + matrixVal, 1);
    // A cell needs a column name to be written under, so the smaller number counts: a first row of
    // 6 cells against the 4 standards columns gives 4.
    const size_t columnCount = std::min(rows.front().size(), columnNames.size());
    // Each row becomes an entity whose type is the name of the matrix. IsMatrixAttrName recognizes
    // the rows by that type, which sends them through a working copy that drops their class.
    const std::string contentType = Qlnify(matrixName);
    std::vector<std::string> rowIds;
    out << "<osb:ctn x-id=\"ID" << matrixId << "\" ctype=\"" << contentType << "[]\">" << std::endl;
    for (size_t r = 0; r < rows.size(); ++r)
    {
        rowIds.push_back(GetMatrixRowId(matrixId, static_cast<int>(r)));
        out << "  <c>ID" << rowIds.back() << "</c>" << std::endl;
    }
    out << "</osb:ctn>" << std::endl;
    for (size_t r = 0; r < rows.size(); ++r)
    {
        OrvQLNEntity row(contentType, ORV_QLN_SOURCE_INTERNAL);
        // The row must carry the id already written into the container above; otherwise the
        // container names a row that cannot be found.
        row.SetId(rowIds[r], 0);
        for (size_t c = 0; c < columnCount; ++c)
        {
            // Every row is written in the same width: with three columns, a last row of one cell
            // gets two empty ones.
            const std::string cell = c < rows[r].size() ? rows[r][c] : std::string();
            row.SetAttrVal(columnNames[c], cell, ORV_QLN_ATTR_ENCODING_UTF8);
        }
        row.SetActivationAttr("Class", 0);
        if (mDebugLevel != 0)
        {
            Trace(context, "matrix entity to serialize :");
            row.Dump(nullptr, "");
        }
        row.Serialize(out);
    }
    if (mDebugLevel != 0)
        Trace(context, "Finished serializing entity matrix attr " + matrixName);
}

// Worked out at the first call and kept in the registry, where -1 means not decided yet. Later
// calls return the kept answer, so the usage and the switch must be set before anyone asks;
// SetInflationClassAttrUsage does not put it back to -1.
bool OrvQLNEntity::WriteInflationClassActive()
{
    EntityRegistry& registry = Registry();
    if (registry.writeInflationClass == -1)
    {
        const bool exporting = OrvOpt::QuorelQlnExport();
        const bool acts = exporting && UsesInflationSourceClassAttr() != 0 && !TestSwitch("WriteOldInflationClass");
        registry.writeInflationClass = acts ? 1 : 0;
        if (acts)
            OrvQuorel::Print("Activate *write* usage of J0masterfileclass", "", ORV_OUT_INFO);
    }
    return registry.writeInflationClass != 0;
}

// The value moves to the other name, and the attribute it came from is made inactive rather than
// removed. WriteEntity skips it there, so only J0masterfileclass reaches the file. WritesUnchanged
// tests the same conditions and must follow a change here.
void OrvQLNEntity::SetWriteInflationClass()
{
    if (!WriteInflationClassActive() || HasAttr("J0inflationsourceclass") == 0)
        return;
    SetAttrVal("J0masterfileclass", GetAttrVal("J0inflationsourceclass"), ORV_QLN_ATTR_ENCODING_UTF8);
    SetActivationAttr("J0inflationsourceclass", 0);
}

// Only reports: the entity is written whatever is found here. It runs after the mapping, so an old
// relation class seen here is one that MapTo121Style did not replace. In folder write mode 1
// nothing is mapped and nothing checked.
void OrvQLNEntity::CheckClassForWriting() const
{
    if (OrvQLNRunModes::GetQlnFolderWriteMode() == 1)
        return;
    if (HasAttr("Class") != 0)
    {
        const std::string value = GetAttrVal("Class");
        // Upper and lower case do not count: a class that differs from the type name only in that
        // is no mismatch.
        if (!OrvStringTools::Matches(value, TypeName(), FULL_MATCH_NON_CASE_SENSITIVE))
        {
            OrvQuorel::PrintSevereWarning("Entity >" + GetPrefixedId() + "< has a class mismatch >" + value + "< >" +
                                          OrvQLNTypeUtils::GetRegisteredTypeName(TypeName()) + "<");
        }
    }
    if (mIsRelation != 0)
    {
        const std::string className = ClassAsIs();
        if (className == "j2PProDc" || className == "j2Attach")
        {
            OrvQuorel::PrintSevereWarning("Relation entity >" + GetPrefixedId() + "< has a pre-Quellin 12.1 class >" +
                                          className + "<");
        }
    }
}

// ---- Inflation class and the 12.1 style -------------------------------------

void OrvQLNEntity::SetInflationClassAttrUsage(int usage)
{
    EntityRegistry& registry = Registry();
    if (registry.inflationUsage == usage)
        return;
    const std::string name = usage == 1 ? "J0inflationsourceclass" : "J0masterfileclass";
    OrvQuorel::DebugOutput("", "Activate r+w usage of " + name);
    registry.inflationUsage = usage;
    ++registry.inflationSwitchCount;
    // Only real changes are counted, since an equal value returns above. The first passes quietly
    // and each further one is reported, because records handled before and after it go by
    // different attribute names.
    if (registry.inflationSwitchCount > 1)
    {
        OrvQuorel::PrintSevereWarning("Activate r+w usage of " + name +
                                      " - This reverts a former inverse switch, and indicates an internal error or a "
                                      "wrong testswitch usage");
    }
}

int OrvQLNEntity::UsesInflationSourceClassAttr()
{
    return Registry().inflationUsage == 1 ? 1 : 0;
}

std::string OrvQLNEntity::GetInflationClassAttrName()
{
    return UsesInflationSourceClassAttr() != 0 ? "J0inflationsourceclass" : "J0masterfileclass";
}

// Takes an old-style class only. If Abort comes back, the attribute is left as it was. Otherwise
// the registered spelling of the class is stored, under whichever of the two attribute names is in
// use at that moment.
void OrvQLNEntity::SetInflationClass(const std::string& className)
{
    if (OrvQLNTypeUtils::IsOldStyleClass(className) == 0)
    {
        OrvQuorel::Abort("Internal error in OrvQLNEntity::SetInflationClass(" + className + ")", 1);
        return;
    }
    SetAttrValUTF8(GetInflationClassAttrName(), OrvQLNTypeUtils::GetRegisteredTypeName(className));
}

// Does more than read: the attribute name found here becomes the one in use for the whole process,
// so later entities follow the file that was read. If an entity has both attributes,
// J0masterfileclass wins. Without either the result is empty and the usage stays as it is; an
// unregistered class is reported but still returned.
std::string OrvQLNEntity::GetInflationClass()
{
    std::string result;
    if (HasAttr("J0masterfileclass") != 0)
    {
        result = GetAttrVal("J0masterfileclass");
        SetInflationClassAttrUsage(0);
    }
    else if (HasAttr("J0inflationsourceclass") != 0)
    {
        result = GetAttrVal("J0inflationsourceclass");
        SetInflationClassAttrUsage(1);
    }
    if (!result.empty() && OrvQLNTypeUtils::IsOldStyleClass(result) == 0)
    {
        Dump(nullptr, "");
        Warn("OrvQLNEntity::GetInflationClass - >" + result + "< is not a registered inflation/master class");
    }
    return result;
}

namespace
{
// Asked of every file entity a scan reads: kept by the class name's number.
int ClassStyle(uint32_t number)
{
    // New slots start at -1, not asked yet: asking for number 7 first makes eight slots. An answer
    // is kept from then on, so the type utilities are asked only once for each class name.
    std::vector<int8_t>& styles = GetTypeNames().classStyles;
    if (number >= styles.size())
        styles.resize(static_cast<size_t>(number) + 1, -1);
    if (styles[number] < 0)
    {
        const std::string& name = TypeNameOf(number);
        // The two answers share one number: 1 for old style, 2 for 12.1 style, 3 for both and 0
        // for neither. The callers test one bit each.
        styles[number] = static_cast<int8_t>((OrvQLNTypeUtils::IsOldStyleClass(name) != 0 ? 1 : 0) |
                                             (OrvQLNTypeUtils::Is121StyleClass(name) != 0 ? 2 : 0));
    }
    return styles[number];
}
} // namespace

int OrvQLNEntity::Has121StyleClass()
{
    // Sets the number of the class name.
    ClassName();
    return (ClassStyle(mClassCache) & 2) != 0 ? 1 : 0;
}

int OrvQLNEntity::HasOldStyleClass()
{
    // Called for its effect on mClassCache, which the next line uses as the number of the class.
    ClassName();
    return (ClassStyle(mClassCache) & 1) != 0 ? 1 : 0;
}

int OrvQLNEntity::HasNoPre121RelClass()
{
    return OrvQLNTypeUtils::GetFolderRelStyle(GetClass()) != 0 ? 1 : 0;
}

// Changes the entity in place, which is why writing calls it on a working copy. Folder write mode
// 1 keeps all classes as they are.
void OrvQLNEntity::MapTo121Style()
{
    const char* context = "OrvQLNEntity::MapTo121Style";
    if (OrvQLNRunModes::GetQlnFolderWriteMode() == 1)
        return;
    if (mDebugLevel != 0)
    {
        Trace(context, "Start    with:");
        Dump(nullptr, "");
    }
    if (mIsFile != 0)
    {
        // The former class has to be read before SetType replaces it. It is then kept as the
        // inflation class, from which MapFrom121Style brings it back after the file is read.
        const std::string former = GetClass();
        const std::string mapped = OrvQLNTypeUtils::Get121StyleClass(former);
        if (mapped != former)
        {
            SetType(mapped);
            SetInflationClass(former);
        }
    }
    else if (mIsRelation != 0)
    {
        const std::string former = GetClass();
        const std::string mapped = OrvQLNTypeUtils::Get121StyleRelType(former);
        if (mapped != former)
            SetType(mapped);
        // An end class the relation lacks stays missing: no placeholder text is written for it.
        if (HasAttr("Class1") != 0)
            SetLeftClass(OrvQLNTypeUtils::Get121StyleClass(OrvQLNTypeUtils::GetRegisteredTypeName(GetLeftClass())));
        if (HasAttr("Class2") != 0)
            SetRightClass(OrvQLNTypeUtils::Get121StyleClass(OrvQLNTypeUtils::GetRegisteredTypeName(GetRightClass())));
    }
    if (mDebugLevel != 0)
    {
        Trace(context, "Finished with:");
        Dump(nullptr, "");
    }
}

// The way back for entities read from a file. A file entity takes its class from its inflation
// attribute, while a relation copies the classes its two ends have at this moment. The files of
// the list must therefore be mapped before the relations, or the relations take over classes still
// in the 12.1 style.
void OrvQLNEntity::MapFrom121Style(const OrvQLNEntityList& list)
{
    const char* context = "OrvQLNEntity::MapFrom121Style";
    if (OrvQLNRunModes::GetQlnFolderWriteMode() == 1)
        return;
    if (mDebugLevel != 0)
    {
        Trace(context, "Start    with:");
        Dump(nullptr, "");
    }
    if (mOutputActivation == ORV_QLN_OUTPUT_NEVER)
    {
        OrvQuorel::DebugOutput(context, "Do not map suppressed entity >" + GetPrefixedId() + "<");
        return;
    }
    if (mIsFile != 0)
    {
        const std::string current = GetClass();
        std::string target = current;
        // Only a 12.1-style class is replaced; a file of any other class keeps its type, and its
        // inflation attribute is not looked at.
        if (OrvQLNTypeUtils::Is121StyleClass(current) != 0)
        {
            target = GetInflationClass();
            // An unregistered class is only reported: unless it is empty, it still becomes the
            // type below.
            if (OrvQLNTypeUtils::IsOldStyleClass(target) == 0)
            {
                Dump(nullptr, "");
                Warn("OrvQLNEntity::MapFrom121Style - >" + target + "< is not a registered old-style class");
            }
        }
        // A file without an inflation class keeps its type rather than losing it.
        if (target != current && !target.empty())
            SetType(target);
    }
    else if (mIsRelation != 0)
    {
        // An end whose class is the text of a missing attribute leaves the
        // end class as it was read: that text is never written.
        if (OrvQLNEntity* father = GetRelFatherEntity(list))
        {
            if (!IsMissingValueText(father->GetClass()))
                SetLeftClass(father->GetClass());
        }
        else
        {
            // With the father not in the list, the left class stays as it was read. The child is
            // still handled below.
            Dump(nullptr, "");
            Warn("OrvQLNEntity::MapFrom121Style : cannot set left type for entity >" + GetPrefixedId() + "<");
        }
        if (OrvQLNEntity* child = GetRelChildEntity(list))
        {
            if (!IsMissingValueText(child->GetClass()))
                SetRightClass(child->GetClass());
        }
        else
        {
            Dump(nullptr, "");
            Warn("OrvQLNEntity::MapFrom121Style : cannot set right type for entity >" + GetPrefixedId() + "<");
        }
    }
    if (mDebugLevel != 0)
    {
        Trace(context, "Finished with:");
        Dump(nullptr, "");
    }
}
