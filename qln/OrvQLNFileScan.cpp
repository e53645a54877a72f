#include "qln/OrvQLNFile.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <new>
#include <cstring>
#include <string>
#include <string_view>
#include <system_error>
#include <unordered_map>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "base/log/OrvLog.h"
#include "base/log/OrvProcessorInfo.h"
#include "base/log/OrvQuorel.h"
#include "options/OrvOpt.h"
#include "base/strings/OrvOptionGeneration.h"
#include "base/strings/OrvStringTools.h"
#include "base/system/OrvFilePort.h"
#include "base/system/OrvFileTools.h"
#include "base/system/OrvMemoryPort.h"
#include "base/system/OrvSystemTools.h"
#include "options/OrvOption.h"
#include "options/OrvOptionE.h"
#include "options/OrvOptionInputPolicy.h"
#include "options/OrvOptionList.h"
#include "options/OrvOptionListItf.h"
#include "options/OrvOptionValue.h"
#include "qln/OrvQLNAttrSlots.h"
#include "qln/OrvQLNEntity.h"
#include "qln/OrvQLNEntityGrid.h"
#include "qln/OrvQLNRegistryPause.h"
#include "qln/OrvQLNExportUtils.h"
#include "qln/OrvQLNRunModes.h"
#include "qln/OrvQLNFileText.h"
#include "qln/OrvQLNTypeUtils.h"

using namespace OrvQLNFileText;

namespace
{

// Records an entity scanned only to be dropped starts with.
const int kDroppedEntityRecords = 8;
const int kFileModeImportPatch = 3;

// Where a name in an element's text ends: one look-up per letter.
struct NameEnds
{
    bool table[256] = {};
    constexpr NameEnds()
    {
        for (const char c : {'"', '=', ' ', '<'})
            table[static_cast<unsigned char>(c)] = true;
    }
};
constexpr NameEnds kNameEnds;

bool EndsName(char c)
{
    return kNameEnds.table[static_cast<unsigned char>(c)];
}

// Where the name starting at this place of an element's text ends (the
// first character that ends a name, else end). Asked for every name of
// every element: sixteen bytes at a time where the processor offers it.
// kLineFeedBlank: a line feed ends a name too (the element read in place).
template <bool kLineFeedBlank> size_t NameEndAt(const char* text, size_t at, size_t end)
{
#if defined(__SSE2__)
    for (; at + 16 <= end; at += 16)
    {
        const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + at));
        unsigned ends = Matches(block, '"') | Matches(block, '=') | Matches(block, ' ') | Matches(block, '<');
        if constexpr (kLineFeedBlank)
            ends |= Matches(block, '\n');
        if (ends != 0)
            return at + static_cast<size_t>(__builtin_ctz(ends));
    }
#endif
    while (at < end && !EndsName(text[at]) && (!kLineFeedBlank || text[at] != '\n'))
        ++at;
    return at;
}

// The lines from this place of the text (a line's start) on that hold no
// "<", ">" or carriage return and end outside a value: inside an element
// read in place the passes do nothing with such a line, and these are most
// of its lines. Sixteen bytes at a time: the count of them, and where the
// last of them starts and ends (its line feed); the lines after the last
// full block are left to the caller.
[[gnu::always_inline]] inline size_t PlainLinesFrom(const char* text, size_t at, size_t size, size_t* lastStart,
                                                    size_t* lastEnd)
{
    size_t lines = 0;
#if defined(__SSE2__)
    size_t lineStart = at;
    // Whether the bytes so far stand inside a value.
    unsigned inside = 0;
    for (; at + 16 <= size; at += 16)
    {
        const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + at));
        const unsigned quotes = Matches(block, '"');
        unsigned feeds = Matches(block, '\n');
        // Each byte's place inside or outside a value: the quotes up to it, odd or even.
        unsigned within = quotes;
        within ^= within << 1;
        within ^= within << 2;
        within ^= within << 4;
        within ^= within << 8;
        within = (within ^ inside) & 0xFFFFu;
        const unsigned stops = Matches(block, '<') | Matches(block, '>') | Matches(block, '\r') | (feeds & within);
        if (stops != 0)
            feeds &= (stops & (~stops + 1)) - 1;
        for (; feeds != 0; feeds &= feeds - 1)
        {
            ++lines;
            *lastStart = lineStart;
            *lastEnd = at + static_cast<size_t>(__builtin_ctz(feeds));
            lineStart = *lastEnd + 1;
        }
        if (stops != 0)
            break;
        inside = (within & 0x8000u) != 0 ? 0xFFFFu : 0;
    }
#else
    (void)text;
    (void)at;
    (void)size;
    (void)lastStart;
    (void)lastEnd;
#endif
    return lines;
}

// Whether a line holds an even number of double quotes: then no value of an
// element runs on past its end.
[[gnu::always_inline]] inline bool QuotesEven(std::string_view line)
{
    const char* const text = line.data();
    const size_t size = line.size();
    size_t at = 0;
    unsigned odd = 0;
#if defined(__SSE2__)
    unsigned quotes = 0;
    for (; at + 16 <= size; at += 16)
        quotes ^= Matches(_mm_loadu_si128(reinterpret_cast<const __m128i*>(text + at)), '"');
    if (at < size && size >= 16)
    {
        const unsigned live = 0xFFFFu << (16 - (size - at)) & 0xFFFFu;
        quotes ^= Matches(_mm_loadu_si128(reinterpret_cast<const __m128i*>(text + size - 16)), '"') & live;
        at = size;
    }
    odd = static_cast<unsigned>(__builtin_parity(quotes));
#endif
    for (; at < size; ++at)
        odd ^= text[at] == '"' ? 1u : 0u;
    return odd == 0;
}

// Where the value starting at this place of an element's text ends (its
// closing quote, else end), and whether an "&" stands before that: a value
// without one needs no unescaping and may stay a view into the file.
[[gnu::always_inline]] inline size_t ValueEndAt(const char* text, size_t at, size_t end, bool* ampersand)
{
#if defined(__SSE2__)
    for (; at + 16 <= end; at += 16)
    {
        const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + at));
        const unsigned quotes = Matches(block, '"');
        const unsigned ampersands = Matches(block, '&');
        if (quotes != 0)
        {
            const unsigned first = quotes & (~quotes + 1);
            if ((ampersands & (first - 1)) != 0)
                *ampersand = true;
            return at + static_cast<size_t>(__builtin_ctz(quotes));
        }
        if (ampersands != 0)
            *ampersand = true;
    }
    // Most values end in the last bytes of the text: those in one block more
    // that ends with it, the bytes before them masked off.
    if (at < end && end >= 16)
    {
        const size_t blockAt = end - 16;
        const unsigned live = 0xFFFFu << (16 - (end - at)) & 0xFFFFu;
        const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + blockAt));
        const unsigned quotes = Matches(block, '"') & live;
        unsigned ampersands = Matches(block, '&') & live;
        if (quotes != 0)
            ampersands &= (quotes & (~quotes + 1)) - 1;
        if (ampersands != 0)
            *ampersand = true;
        return quotes != 0 ? blockAt + static_cast<size_t>(__builtin_ctz(quotes)) : end;
    }
#endif
    for (; at < end && text[at] != '"'; ++at)
    {
        if (text[at] == '&')
            *ampersand = true;
    }
    return at;
}

// The text of the entity being gathered: a few bytes are added for every
// line read, so growing it stays out of the way. Never without a block.
class GatheredText
{
public:
    GatheredText() : m_data(new char[256]), m_capacity(256) {}
    size_t size() const { return m_size; }
    bool empty() const { return m_size == 0; }
    std::string_view view() const { return std::string_view(m_data.get(), m_size); }
    std::string str() const { return std::string(view()); }
    void clear() { m_size = 0; }
    // Only ever cuts.
    void resize(size_t size) { m_size = std::min(size, m_size); }
    void push_back(char c)
    {
        Reserve(1);
        m_data[m_size++] = c;
    }
    [[gnu::always_inline]] void append(const char* text, size_t size)
    {
        if (size == 0)
            return;
        Reserve(size);
        char* const to = m_data.get() + m_size;
        // Nearly every piece is a line of a few dozen bytes: copied in two
        // words or blocks that may overlap, not in a call.
        if (size >= 16 && size <= 32)
        {
            std::memcpy(to, text, 16);
            std::memcpy(to + size - 16, text + size - 16, 16);
        }
        else if (size >= 8 && size < 16)
        {
            std::memcpy(to, text, 8);
            std::memcpy(to + size - 8, text + size - 8, 8);
        }
        else
        {
            std::memcpy(to, text, size);
        }
        m_size += size;
    }
    [[gnu::always_inline]] void append(std::string_view text) { append(text.data(), text.size()); }
    void InsertBlank(size_t at)
    {
        Reserve(1);
        std::memmove(m_data.get() + at + 1, m_data.get() + at, m_size - at);
        m_data[at] = ' ';
        ++m_size;
    }

private:
    void Reserve(size_t more)
    {
        if (m_capacity - m_size < more)
            Grow(m_size + more);
    }
    [[gnu::noinline]] void Grow(size_t needed)
    {
        const size_t capacity = std::max(needed, 2 * m_capacity);
        std::unique_ptr<char[]> grown(new char[capacity]);
        std::memcpy(grown.get(), m_data.get(), m_size);
        m_data = std::move(grown);
        m_capacity = capacity;
    }
    std::unique_ptr<char[]> m_data;
    size_t m_size = 0;
    size_t m_capacity = 0;
};

// Whether an attribute name as written may stand for "x-id", "Class1" or
// "Class2": names are normalized by their letters' case alone.
bool MayBeEndClassOrId(std::string_view name)
{
    if (name == "x-id")
        return true;
    if (name.size() != 6)
        return false;
    const char last = name[5];
    if (last != '1' && last != '2')
        return false;
    for (size_t i = 0; i < 5; ++i)
    {
        if ((name[i] | 0x20) != "class"[i])
            return false;
    }
    return true;
}

std::string_view StripTrailingGt(std::string_view text)
{
    while (!text.empty() && text.back() == '>')
        text.remove_suffix(1);
    return text;
}

// An element read in place (its lines in the file, from its "<" to its
// closing "/>") as the passes gather it: each line without the blanks around
// it, joined by a blank, the lines between without their closing ">", a blank
// before the "/>". Only for messages that show the element.
std::string GatheredForm(std::string_view lines)
{
    std::string gathered;
    for (size_t at = 0, line = 0;; ++line)
    {
        const size_t feed = lines.find('\n', at);
        const std::string_view body =
            TrimBlanks(lines.substr(at, feed == std::string_view::npos ? std::string_view::npos : feed - at));
        if (line == 0)
        {
            gathered.append(body);
        }
        else if (feed == std::string_view::npos)
        {
            gathered.append(" ").append(body.substr(0, body.size() - 2)).append(" />");
        }
        else
        {
            gathered.append(" ").append(StripTrailingGt(body));
        }
        if (feed == std::string_view::npos)
            return gathered;
        at = feed + 1;
    }
}

// Whether a byte of the text lies beyond ASCII.
bool HasHighByte(std::string_view text)
{
    for (const char c : text)
        if ((static_cast<unsigned char>(c) & 0x80) != 0)
            return true;
    return false;
}

// Element names seen in a pass, with their closing tag and whether they
// start an entity. Registration only ever adds types, so in the second pass
// a name that did not start one is asked again.
struct Starter
{
    std::string written;
    std::string closingTag;
    bool starts = false;
    bool known = false;
};

class StarterTable
{
public:
    // The entry of an element name, made on first sight.
    Starter* Find(std::string_view written)
    {
        for (Starter* candidate : m_recent)
        {
            if (candidate != nullptr && SameText(candidate->written, written))
                return candidate;
        }
        Starter* entry = &m_starters.try_emplace(std::string(written)).first->second;
        if (entry->closingTag.empty())
        {
            entry->written.assign(written);
            entry->closingTag.assign("</").append(written).append(">");
        }
        m_recent[m_recentNext] = entry;
        m_recentNext = (m_recentNext + 1) % m_recent.size();
        return entry;
    }

private:
    std::unordered_map<std::string, Starter> m_starters;
    // The names met last: a file repeats a few in turn. Map entries stay put.
    std::array<Starter*, 8> m_recent{};
    size_t m_recentNext = 0;
};

// Whether the element starts an entity the pass reads: the first pass reads
// item revisions and their visual relations, the second every registered type.
bool StartsEntity(Starter& entry, int pass)
{
    const std::string& possibleType = entry.written;
    if (!entry.known && pass == 0)
    {
        entry.starts = OrvQLNTypeUtils::IsItemRevRelType(possibleType) != 0 ||
                       OrvQLNTypeUtils::IsItmToVisRelType(possibleType) != 0;
        entry.known = true;
    }
    else if (!entry.known)
    {
        // Element names are compared in their normal form: "j0PrtMst" reads as "J0prtmst".
        entry.starts = OrvQLNTypeUtils::IsRegisteredEntityType(OrvQLNTypeUtils::Qlnify(possibleType)) != 0;
        entry.known = entry.starts;
    }
    return entry.starts;
}

// The forms that end an entity's text on a line: "/>" (usual), the closing
// tag of its element (marvo) and "</osb:ctn>" (osb).
struct EndForms
{
    bool usual = false;
    bool marvo = false;
    bool osb = false;
    bool Any() const { return usual || marvo || osb; }
};

// laterLt: whether a "<" stands past the line's first character, asked only
// where needed.
template <typename LaterLt>
[[gnu::always_inline]] inline EndForms EndFormsOf(std::string_view copy, const std::string& closingTag, bool traced,
                                                  LaterLt laterLt)
{
    EndForms forms;
    forms.usual = (copy.size() >= 2 && EndsWith(copy, "/>")) || copy == closingTag;
    // Most lines hold no "<" at all: one look for it spares the search.
    // The tag starts with "</": at the line's start it is seen at once,
    // further on only where a later "<" stands.
    if (!copy.empty())
    {
        forms.marvo = (copy.size() >= 2 && copy[0] == '<' && copy[1] == '/' && copy.starts_with(closingTag)) ||
                      (laterLt() && copy.find(closingTag, 1) != std::string_view::npos);
    }
    // Only asked when neither other end form holds, or when traced.
    forms.osb = (traced || (!forms.usual && !forms.marvo)) && EndsWith(copy, "</osb:ctn>");
    return forms;
}

// Whether a line of an entity read in place keeps it readable in place.
bool PlainInPlace(std::string_view copy, bool startedHere, const EndForms& forms, bool carriageReturn)
{
    const bool ends = forms.Any();
    if (startedHere)
        return !ends && QuotesEven(copy);
    if (ends)
    {
        // The byte before "/>" (before the line when it holds no
        // more) parts the last value from it, as the blank the passes
        // add before it does.
        const char before = copy.data()[static_cast<std::ptrdiff_t>(copy.size()) - 3];
        return forms.usual && !forms.marvo && !carriageReturn && QuotesEven(copy) && (before == ' ' || before == '\n');
    }
    return !carriageReturn && (copy.empty() || copy.back() != '>') && QuotesEven(copy);
}

// Closes the gathered text of an entity with its last line, by the form that
// ends it: always as an element ending in " />" (or " </osb:ctn>").
template <typename Pieces, typename Append, typename Clip, typename Trace>
void CloseGatheredText(GatheredText& entityText, Pieces& pieces, std::string_view copy, const std::string& closingTag,
                       bool startedHere, const EndForms& forms, Append append, Clip clip, bool traced, Trace trace)
{
    if (forms.usual && !forms.marvo)
    {
        if (startedHere && EndsWith(entityText.view(), "/>"))
        {
            clip(entityText.size() - 2);
            entityText.InsertBlank(entityText.size() - 2);
        }
        else
        {
            entityText.push_back(' ');
            append(copy.substr(0, copy.size() - 2));
            entityText.append(" />", 3);
        }
        if (traced)
            trace("entityLine 1d = " + entityText.str());
    }
    else if (forms.marvo)
    {
        if (startedHere)
        {
            // The whole element on one line: its start tag once.
            const size_t tag = copy.find(closingTag);
            entityText.clear();
            pieces.clear();
            append(StripTrailingGt(TrimBlanks(copy.substr(0, tag))));
            entityText.append(" />", 3);
        }
        else if (copy == closingTag)
        {
            entityText.resize(StripTrailingGt(entityText.view()).size());
            clip(entityText.size());
            entityText.append(" />", 3);
        }
        else
        {
            entityText.resize(StripTrailingGt(entityText.view()).size());
            clip(entityText.size());
            entityText.push_back(' ');
            append(StripTrailingGt(copy.substr(0, copy.size() - closingTag.size())));
            entityText.append(" />", 3);
            if (traced)
                trace("entityLine 1f = " + entityText.str());
        }
        if (traced)
            trace("entityLine 1g = " + entityText.str());
    }
    else
    {
        entityText.push_back(' ');
        append(copy.substr(0, copy.size() - 10));
        entityText.append(" </osb:ctn>", 11);
        if (traced)
            trace("entityLine 1e = " + entityText.str());
    }
}

// A QLN file is written in a byte encoding (ISO 8859-1 or UTF-8). One in
// UTF-16 holds no line the scan reads as an element: it would be taken for
// a file cut before its end, and a patch would write its lines in another
// encoding. The file is judged by its lines: a last line without its line
// end is read as one with it, as a patch writes it (else the patch of three
// bytes "\0X\0" would be refused the next time).
bool IsUtf16(std::string_view text)
{
    const auto at = [&text](size_t index) { return index < text.size() ? text[index] : '\n'; };
    const size_t size = text.size() + (text.empty() || text.back() == '\n' ? 0 : 1);
    const auto zero = [&at](size_t index) { return at(index) == '\0'; };
    return text.starts_with("\xFF\xFE") || text.starts_with("\xFE\xFF") ||
           (size >= 4 && zero(0) != zero(1) && zero(0) == zero(2) && zero(1) == zero(3));
}

} // namespace

// ---- Scanning ------------------------------------------------------------------

void OrvQLNFile::ScanInFile()
{
    const char* context = "OrvQLNFile::ScanInFile";
    if (m_inStream == nullptr)
    {
        OrvQuorel::Abort(std::string("Internal error in ") + context);
        return;
    }
    if (m_debugLevel >= 1)
        Debug(context, "Begin scanning qln file " + m_inFileName);
    if (FileSwitchOn("DumpInputQlnFile"))
        OrvFileTools::AppendFileToLog(m_inFileName, "[INPUT QLN FILE]", nullptr, "", 0, 0);
    m_hasBeenScanned = 1;
    m_lastEndClasses = EndClasses{};
    // An id given twice is one file's fault: a file scanned after another
    // gives the ids anew.
    m_spanOfIdNumber.clear();
    ReadLines();
    if (IsUtf16(std::string_view(m_inText.data(), m_inText.size())))
    {
        OrvQuorel::AbortWithCode(299, "Quellin master file >" + m_inFileName +
                                          "< cannot be read: it is written in UTF-16, save it as UTF-8");
        return;
    }
    if (m_debugLevel >= 2)
        Debug(context, "#m_inLines = " + std::to_string(LineCount()));
    m_inEncoding = DetectInEncoding();
    SetQLNOutEncoding(m_inEncoding);
    m_latin1InUTF8 = false;
    if (m_inEncoding == ORV_QLN_ATTR_ENCODING_UTF8)
    {
        m_latin1InUTF8 = !OrvFilePort::IsValidUTF8(std::string_view(m_inText.data(), m_inText.size()));
        for (const auto& changed : m_changedLines)
            m_latin1InUTF8 = m_latin1InUTF8 || !OrvFilePort::IsValidUTF8(changed.second);
    }
    // Every element start may become an entity: the indexes take them
    // without growing on the way.
    const size_t starts = m_elementStarts;
    OrvQLNEntity::ReserveRegistry(starts);
    OrvQLNEntityGrid::GetInstance()->Reserve(starts);
    m_entities.reserve(starts);
    m_entitySpans.reserve(starts);
    // Filled once, from the start: see the text.
    OrvMemoryPort::AdviseHugePages(m_entities.data(), m_entities.capacity() * sizeof(OrvQLNEntity*));
    OrvMemoryPort::AdviseHugePages(m_entitySpans.data(), m_entitySpans.capacity() * sizeof(EntitySpan));
    {
        // Pass 0 keeps no entity: none of them needs to be found by its id.
        OrvQLNRegistryPause pause;
        ScanPass(0);
    }
    // Only the first pass goes by them.
    std::vector<LineStart>().swap(m_firstPassStarts);
    m_firstPassStartsNoted = false;
    ScanPass(1);
    m_arena.ExpectMore(SIZE_MAX);
    if (!m_lastOldStyleFile.empty() && !m_last121StyleFile.empty())
    {
        OrvQuorel::AbortWithCode(299, "Found a file entity >" + m_lastOldStyleFile +
                                          "< which is 'old-style' and one >" + m_last121StyleFile +
                                          "< which is 'new-style' (12.1)");
        return;
    }
    if (OrvQLNRunModes::GetQlnFolderReadMode() == 2)
    {
        OrvQLNRunModes::SetQlnFolderWriteMode(2);
        MapFrom121Style();
    }
    SetHighestEntityId(GetHighestEntityId() + static_cast<int>(LineCount()));
    if (m_debugLevel >= 1)
    {
        if (m_debugLevel >= 1)
            Debug(context, "dumping the result ");
        Dump();
    }
    CloseInFile();
    if (m_debugLevel >= 1)
        Debug(context, "Finished scanning qln file " + m_inFileName);
    Handlej0NoteOptions();
}
void OrvQLNFile::ScanPass(int pass)
{
    const char* context = "OrvQLNFile::ScanInFile";
    // Set when the file is opened; held here, as the calls made for each
    // line would have it read again from the file object every time.
    const int debugLevel = m_debugLevel;
    const size_t lineCount = LineCount();
    if (debugLevel >= 1)
        Debug(context, "pass #" + std::to_string(pass));
    GatheredText entityText;
    std::vector<TextPiece> pieces;
    OrvQLNArena scratch;
    // Pass 0 holds one entity at a time there: a small block, not one
    // whose first touch brings in a huge page.
    scratch.ExpectMore(OrvQLNArena::kSmallestBlock);
    // No line changes while the passes read them: every piece is then a
    // piece of the file's text.
    const bool linesAsRead = m_changedLines.empty();
    // Appends a piece of a line and notes where it came from. Called for
    // nearly every line: kept in the loop, not called.
    auto append = [&](std::string_view piece) __attribute__((always_inline))
    {
        const auto begin = reinterpret_cast<uintptr_t>(m_inText.data());
        const auto where = reinterpret_cast<uintptr_t>(piece.data());
        const bool inFile = linesAsRead || (where >= begin && where + piece.size() <= begin + m_inText.size());
        pieces.push_back(TextPiece{entityText.size(), piece.data(), piece.size(), inFile});
        entityText.append(piece);
    };
    // Forgets what the entity text no longer holds after it was cut.
    auto clip = [&](size_t size)
    {
        while (!pieces.empty() && pieces.back().at >= size)
            pieces.pop_back();
        if (!pieces.empty() && pieces.back().at + pieces.back().size > size)
            pieces.back().size = size - pieces.back().at;
    };
    // An entity whose lines are plain (no carriage return, no value running
    // on past a line, no line between starting with "<" or ending with ">",
    // the last one a "/>" after a blank) is read in place, from its "<" in
    // the file to its "/>": nothing is gathered. Only while the lines stand
    // as read and nothing is traced.
    const bool inPlaceAllowed = linesAsRead && debugLevel == 0;
    bool inPlace = false;
    const char* inPlaceStart = nullptr;
    // A line that is not plain: the lines read in place so far, up to
    // (without) this place of the text, are gathered as they would have been.
    auto gatherInPlace = [&](const char* upTo)
    {
        inPlace = false;
        for (const char* at = inPlaceStart; at < upTo;)
        {
            const void* feed = std::memchr(at, '\n', static_cast<size_t>(upTo - at));
            const char* const lineEnd = feed != nullptr ? static_cast<const char*>(feed) : upTo;
            const std::string_view body = TrimBlanks(std::string_view(at, static_cast<size_t>(lineEnd - at)));
            if (at == inPlaceStart)
            {
                append(body);
            }
            else
            {
                entityText.push_back(' ');
                append(StripTrailingGt(body));
            }
            at = lineEnd + 1;
        }
    };
    bool within = false;
    int startLine = -1;
    size_t handedOn = 0;
    StarterTable starters;
    const Starter none{std::string(), "</>", false, false};
    const Starter* current = &none;
    // Outside an entity the first pass goes straight to the next line
    // starting an element it reads (lines it skips do nothing there). Not
    // while lines are traced or cut: both need every line as read.
    const bool jump = pass == 0 && m_firstPassStartsNoted && debugLevel < 2 && m_changedLines.empty();
    size_t nextStart = 0;
    for (size_t index = 0; index < lineCount; ++index)
    {
        if (jump && !within)
        {
            while (nextStart < m_firstPassStarts.size() && m_firstPassStarts[nextStart].index < index)
                ++nextStart;
            if (nextStart == m_firstPassStarts.size())
                break;
            index = m_firstPassStarts[nextStart].index;
            m_lineCursor.index = index;
            m_lineCursor.start = m_firstPassStarts[nextStart].start;
            m_lineCursor.end = LineEnd(m_lineCursor.start);
        }
        const int n = static_cast<int>(index) + 1;
        // The line after the one read last is found here, with its last "<"
        // on the way, so that the line is walked once for both.
        std::string_view copy;
        size_t lastLt = SIZE_MAX;
        const bool ltNoted = linesAsRead && index != 0 && index == m_lineCursor.index + 1;
        if (ltNoted)
        {
            const size_t start = m_lineCursor.end + 1;
            const size_t end = LineEndAt<true>(m_inText.data(), start, m_inText.size(), &lastLt);
            m_lineCursor = LineCursor{index, start, end};
            copy = std::string_view(m_inText.data() + start, end - start);
        }
        else
        {
            copy = Line(index);
        }
        if (debugLevel >= 2)
            Debug(context, "currLine = >" + std::string(copy) + "<");
        bool carriageReturn = false;
        if (!copy.empty() && copy.back() == '\r')
        {
            if (debugLevel >= 2)
                Debug(context, "currLine ends with ^M");
            copy.remove_suffix(1);
            carriageReturn = true;
        }
        const char* const lineBegin = copy.data();
        copy = TrimBlanks(copy);
        // Whether a "<" stands past the first character (nearly every line
        // holds none): looked for once in the second pass, for both uses.
        auto laterLt = [&]()
        {
            if (ltNoted)
                return lastLt != SIZE_MAX && lastLt > static_cast<size_t>(copy.data() - m_inText.data());
            return copy.size() >= 2 && std::memchr(copy.data() + 1, '<', copy.size() - 1) != nullptr;
        };
        const bool laterLtSeen = pass == 1 && laterLt();
        if (laterLtSeen && SecondElementAt(copy) != std::string_view::npos)
            RefuseLayout(n, n);
        const bool elementStart = IsElementStart(copy);
        // Outside an entity only the start of one matters: the lines of the
        // elements a pass does not read go by at once.
        if (!within && !elementStart && debugLevel < 2)
            continue;
        bool startedHere = false;
        if (elementStart)
        {
            Starter* entry = starters.Find(ElementNameOf(copy));
            current = entry;
            const std::string& possibleType = entry->written;
            if (debugLevel >= 2)
                Debug(context, "possibleType = >" + possibleType + "<");
            const bool starts = StartsEntity(*entry, pass);
            if (debugLevel >= 2)
            {
                if (pass == 0)
                    Debug(context, possibleType + (starts ? " is an itemrev/itmtovis, register left/right class"
                                                          : " is not an itemrev/itmtovis"));
                else
                    Debug(context, possibleType + (starts ? " is a registered node/rel type"
                                                          : " is not a registered node/rel type"));
            }
            if (inPlace)
                gatherInPlace(lineBegin);
            // Inside an entity only the rows of a list block begin with "<": any
            // other element there would be read as part of the open one. An
            // entity of a registered type drops the open one in both passes, so
            // that the first pass registers nothing the second does not read.
            if (within && !starts && copy.rfind("<c>", 0) != 0 && copy.rfind("<!--", 0) != 0)
            {
                if (pass == 1 || OrvQLNTypeUtils::IsRegisteredEntityType(OrvQLNTypeUtils::Qlnify(possibleType)) == 0)
                    RefuseLayout(startLine, n);
                within = false;
                entityText.clear();
                pieces.clear();
            }
            if (starts)
            {
                within = true;
                startedHere = true;
                entityText.clear();
                pieces.clear();
                inPlace = inPlaceAllowed && !carriageReturn;
                if (inPlace)
                    inPlaceStart = copy.data();
                else
                    append(copy);
                startLine = n;
                if (debugLevel >= 2)
                    Debug(context, "entityLine 0 = >" + entityText.str() + "<");
            }
        }
        // An element the pass does not read: nothing below acts on it.
        if (!within && debugLevel < 2)
            continue;
        const std::string& closingTag = current->closingTag;
        const EndForms forms =
            EndFormsOf(copy, closingTag, debugLevel >= 2, [&]() { return pass == 1 ? laterLtSeen : laterLt(); });
        if (debugLevel >= 2)
        {
            Debug(context, "entityLine 1b = >" + entityText.str() + "<");
            Debug(context, std::string("usualfinish   = ") + (forms.usual ? "YES" : "NO"));
            Debug(context, std::string("osbfinish     = ") + (forms.osb ? "YES" : "NO"));
            Debug(context, std::string("marvofinish   = ") + (forms.marvo ? "YES" : "NO"));
        }
        const bool ends = forms.Any();
        if (inPlace)
        {
            const bool plain = PlainInPlace(copy, startedHere, forms, carriageReturn);
            if (!plain)
                gatherInPlace(startedHere ? copy.data() + copy.size() : lineBegin);
            // The plain lines after this one go by at once.
            if (plain && !ends && m_lineCursor.index == index)
            {
                size_t lastStart = 0;
                size_t lastEnd = 0;
                const size_t skipped =
                    PlainLinesFrom(m_inText.data(), m_lineCursor.end + 1, m_inText.size(), &lastStart, &lastEnd);
                if (skipped != 0)
                {
                    index += skipped;
                    m_lineCursor = LineCursor{index, lastStart, lastEnd};
                }
                continue;
            }
        }
        // Hands the entity's text on to be scanned, in place or gathered.
        auto handOn = [&](auto scan)
        {
            if (pass == 1 && (++handedOn & 63) == 0)
                ExpectArenaUse(m_lineCursor.end);
            // Pass 0 drops each entity at once: the next one takes its room.
            ScannedEntity entity = scan(pass == 1 ? &m_arena : &scratch);
            if (m_secondElement)
                RefuseLayout(startLine, n);
            if (entity != nullptr)
                HandleScannedEntity(pass, std::move(entity), startLine, n);
            else if (debugLevel >= 1)
                Debug(context, "[DBGWARNING] Line did not spawn a scannable entity :", entityText.str());
            if (pass == 0)
                scratch.Rewind();
        };
        if (inPlace && ends)
        {
            const std::string_view lines(inPlaceStart, static_cast<size_t>(copy.data() + copy.size() - inPlaceStart));
            handOn([&](OrvQLNArena* arena) { return ScanEntityText<true>(lines, nullptr, arena, pass == 0); });
            inPlace = false;
            within = false;
            continue;
        }
        if (!entityText.empty() && ends)
        {
            // Only an entity being gathered is handed on: a stray end form
            // (of a block or an element of no registered type) must not hand
            // the last entity on a second time.
            if (within)
            {
                if (debugLevel >= 2)
                    Debug(context, "entityLine 1c = " + entityText.str());
                CloseGatheredText(entityText, pieces, copy, closingTag, startedHere, forms, append, clip,
                                  debugLevel >= 2, [&](const std::string& text) { Debug(context, text); });
                if (debugLevel >= 2)
                    Debug(context, "entityLine 2  = " + entityText.str());
                handOn([&](OrvQLNArena* arena)
                       { return ScanEntityText<false>(entityText.view(), &pieces, arena, pass == 0); });
            }
            within = false;
            continue;
        }
        if (within && !startedHere && !inPlace)
        {
            entityText.push_back(' ');
            append(StripTrailingGt(copy));
            if (debugLevel >= 2)
                Debug(context, "entityLine 1 = " + entityText.str());
        }
    }
}

void OrvQLNFile::ExpectArenaUse(size_t readUpTo)
{
    // The rest of the text will take about as much per byte as the text
    // before it did; a little more, so that the last block is seldom one
    // too few.
    const size_t size = m_inText.size();
    if (readUpTo == 0 || readUpTo >= size)
        return;
    const double perByte = static_cast<double>(m_arena.GetUsedBytes()) / static_cast<double>(readUpTo);
    const double rest = perByte * static_cast<double>(size - readUpTo);
    m_arena.ExpectMore(static_cast<size_t>(std::min(rest * 1.03 + 65536.0, 1e15)));
}

void OrvQLNFile::HandleScannedEntity(int pass, ScannedEntity entity, int startLine, int endLine)
{
    const char* context = "OrvQLNFile::ScanInFile";
    OrvQLNEntity* raw = entity.get();
    // Asked once: the class's style decides both below.
    const bool isFile = raw->IsFile() != 0;
    const bool style121 = isFile && raw->Has121StyleClass() != 0;
    if (pass == 0)
    {
        RegisterLeftRightType(raw);
    }
    else if (OrvQLNRunModes::GetQlnMode() == kFileModeImportPatch &&
             raw->GetType() == OrvQLNTypeUtils::Qlnify("j0StandardsMatrix"))
    {
        if (m_debugLevel >= 1)
            Debug(context,
                  "QLN input file contains an entity of type " + raw->GetType() + ", this entity does not get patched");
    }
    else if (style121 && raw->GetInflationClass().empty())
    {
        OrvQuorel::DebugOutput("", "File entity >" + raw->GetPrefixedId() +
                                       "< has an empty/unset J0masterfileclass/J0inflationsourceclass, this entity "
                                       "does not get added to the master structure");
    }
    else
    {
        const bool givenBefore = IsGivenBefore(raw, startLine, endLine);
        if (m_debugLevel >= 2)
            Debug(context, "adding entity " + raw->GetPrefixedId() + " between lines " + std::to_string(startLine) +
                               " and " + std::to_string(endLine));
        ++m_addedCount;
        if (m_addedCount % 100 == 0)
        {
            OrvQuorel::PrintInfoForced("Finished scanning  the first " +
                                       OrvStringTools::FillUp(std::to_string(m_addedCount), 4, true, ' ') +
                                       " qln entities");
        }
        const size_t span = m_entitySpans.size();
        if (m_spanBases.empty() || m_entities.size() - m_spanBases.back().second != span - m_spanBases.back().first)
            m_spanBases.emplace_back(span, m_entities.size());
        m_entitySpans.push_back(EntitySpan{startLine, endLine});
        m_entities.push_back(raw);
        OrvQLNEntityGrid::GetInstance()->AddEntity(raw, givenBefore);
        m_lastEntityEndLine = endLine;
        SetHighestEntityId(raw->GetIdAsInt());
        // Only pass 1 keeps entities, and it places them in the file's arena:
        // the span owns this one now.
        (void)entity.release();
    }
    if (isFile)
    {
        if (style121 || raw->HasOldStyleClass() != 0)
        {
            const int mode = style121 ? 2 : 1;
            (style121 ? m_last121StyleFile : m_lastOldStyleFile) = raw->GetPrefixedId();
            OrvQLNRunModes::SetQlnFolderReadMode(mode);
            // Read again only when an option may have changed.
            if (m_useQlnFolderRead != OrvOptionGeneration::Current())
            {
                m_useQlnFolder = OrvOpt::IsSet(OrvOptId::QuorelUseQlnFolder);
                m_useQlnFolderRead = OrvOptionGeneration::Current();
            }
            if (!m_useQlnFolder)
                OrvQLNRunModes::SetQlnFolderWriteMode(mode);
        }
    }
    // Entities not kept (pass 0, or left out) go here; their registrations go with them.
}

size_t OrvQLNFile::SecondElementAt(std::string_view line) const
{
    // A comment may show an element without holding one.
    if (line.rfind("<!--", 0) == 0)
        return std::string_view::npos;
    // Nearly every line holds no "<" past its first character.
    if (line.size() < 2 || std::memchr(line.data() + 1, '<', line.size() - 1) == nullptr)
        return std::string_view::npos;
    bool quoted = false;
    for (size_t at = 1; at < line.size(); ++at)
    {
        const char c = line[at];
        if (c == '"')
            quoted = !quoted;
        if (quoted || c != '<')
            continue;
        size_t end = at + 1;
        while (end < line.size() && line[end] != ' ' && line[end] != '/' && line[end] != '>' && line[end] != '"')
            ++end;
        if (end > at + 1 && OrvQLNTypeUtils::IsRegisteredEntityType(
                                OrvQLNTypeUtils::Qlnify(std::string(line.substr(at + 1, end - at - 1)))) != 0)
            return at;
    }
    return std::string_view::npos;
}

namespace
{
std::string LinesText(int firstLine, int lastLine)
{
    return firstLine == lastLine ? "line " + std::to_string(firstLine)
                                 : "lines " + std::to_string(firstLine) + " to " + std::to_string(lastLine);
}
} // namespace

bool OrvQLNFile::IsGivenBefore(OrvQLNEntity* entity, int startLine, int endLine)
{
    if (entity->GetId() == OrvQLNEntity::GetPlaceholderId())
        return false;
    const uint32_t number = entity->GetIdNumber();
    if (number >= m_spanOfIdNumber.size())
        m_spanOfIdNumber.resize(static_cast<size_t>(number) + 1, 0);
    if (m_spanOfIdNumber[number] == 0)
    {
        m_spanOfIdNumber[number] = static_cast<uint32_t>(m_entitySpans.size()) + 1;
        return false;
    }
    const size_t span = m_spanOfIdNumber[number] - 1;
    const OrvQLNEntity* earlier = EntityOfSpan(span);
    // Two exports joined give an entity twice; relations naming its id mean
    // the one entity either way. Both stay in the file (a patch writes each
    // anew); the later answers for the id.
    const std::string places =
        LinesText(m_entitySpans[span].startLine, m_entitySpans[span].endLine) + " and " + LinesText(startLine, endLine);
    std::map<std::string, std::string> before = earlier->GetAttributes();
    std::map<std::string, std::string> again = entity->GetAttributes();
    // The id is the same, maybe written in the other case.
    before.erase("x-id");
    again.erase("x-id");
    if (earlier->GetType() == entity->GetType() && before == again)
    {
        OrvQuorel::Output("QLN entity id >" + entity->GetId() + "< is given twice, the same in " + places +
                              ": it counts once",
                          "", ORV_OUT_WARNING);
        m_givenAgain.insert(earlier);
        m_spanOfIdNumber[number] = static_cast<uint32_t>(m_entitySpans.size()) + 1;
        return true;
    }
    m_errorOccurred = 1;
    OrvQuorel::AbortWithCode(299, "QLN entity id >" + entity->GetId() + "< is given twice, differently in " + places +
                                      " of the qln file >" + m_inFileName + "<: nothing is changed");
    return true;
}

void OrvQLNFile::RefuseLayout(int firstLine, int lastLine)
{
    m_errorOccurred = 1;
    const std::string lines = LinesText(firstLine, lastLine);
    OrvQuorel::AbortWithCode(299, "The qln file >" + m_inFileName + "< holds two elements on " + lines +
                                      ": this layout cannot be read, nothing is changed");
}

OrvQLNEntity* OrvQLNFile::ScanEntityLine(const std::string& text)
{
    // The scan takes an attribute at the blank after its value: an element
    // closed right after its last value gets one before its "/>", as the
    // passes give every element they gather.
    if (text.size() >= 3 && EndsWith(text, "/>") && text[text.size() - 3] != ' ')
        return ScanEntityText<false>(text.substr(0, text.size() - 2) + " />", nullptr, nullptr, false).release();
    return ScanEntityText<false>(text, nullptr, nullptr, false).release();
}

// Asked of every value a scan keeps.
inline const char* OrvQLNFile::FileTextAt(const std::vector<TextPiece>* pieces, size_t at, std::string_view value,
                                          size_t* hint) const
{
    if (pieces == nullptr || value.empty())
        return nullptr;
    // The last piece starting at or before the place: values are asked for
    // from left to right, so the search goes on from the piece found last.
    const TextPiece* const first = pieces->data();
    const size_t count = pieces->size();
    size_t index = *hint < count && first[*hint].at <= at ? *hint : 0;
    if (index >= count || first[index].at > at)
        return nullptr;
    while (index + 1 < count && first[index + 1].at <= at)
        ++index;
    *hint = index;
    const TextPiece& piece = first[index];
    // Only the file's own text stays: lines the run changed are held apart.
    // Each piece is a copy of its source, so the value stands there as it is.
    if (!piece.inFile || at + value.size() > piece.at + piece.size)
        return nullptr;
    return piece.source + (at - piece.at);
}

const OrvQLNFile::ElementType& OrvQLNFile::ElementTypeOf(std::string_view written)
{
    const uint64_t generation = OrvQLNTypeUtils::GetGeneration();
    if (generation != m_elementTypesGeneration || m_elementTypes.size() >= 64)
    {
        m_elementTypes.clear();
        m_elementTypesGeneration = generation;
    }
    // "x-id" is warned about at every normalization: never kept.
    if (written != "x-id")
    {
        // From the one after the type met last: files list their elements
        // in a repeating order.
        const size_t count = m_elementTypes.size();
        for (size_t tried = 0, at = m_elementTypeNext; tried < count; ++tried, ++at)
        {
            if (at >= count)
                at = 0;
            if (SameText(m_elementTypes[at].written, written))
            {
                m_elementTypeNext = at + 1;
                return m_elementTypes[at];
            }
        }
    }
    ElementType type;
    type.written.assign(written);
    type.normal = OrvQLNTypeUtils::Qlnify(type.written);
    type.registered = OrvQLNTypeUtils::IsRegisteredEntityType(type.normal) != 0;
    // The generation as it stands after the tables answered.
    if (OrvQLNTypeUtils::GetGeneration() != m_elementTypesGeneration)
    {
        m_elementTypes.clear();
        m_elementTypesGeneration = OrvQLNTypeUtils::GetGeneration();
    }
    m_elementTypes.push_back(std::move(type));
    return m_elementTypes.back();
}

// Asked for every attribute a scan reads.
__attribute__((always_inline)) inline const OrvQLNFile::AttrNameSlot& OrvQLNFile::AttrNameOf(std::string_view written)
{
    // The letter before the last tells the matrix cells apart ("Tmatrix12",
    // "Tmatrix22"): without it the cells of one column share a slot and a
    // relation's names push each other out on every entity.
    const size_t size = written.size();
    const size_t slot =
        size == 0 ? 0
                  : (size * 5 + 3 * static_cast<unsigned char>(written[0]) +
                     3 * static_cast<unsigned char>(written[size - 1]) + static_cast<unsigned char>(written[size / 2]) +
                     11 * static_cast<unsigned char>(written[size >= 2 ? size - 2 : 0])) %
                        m_attrNames.size();
    AttrNameSlot& entry = m_attrNames[slot];
    if (!entry.used || !SameText(entry.written, written))
    {
        entry.written.assign(written);
        entry.facts = OrvQLNEntity::ScannedNameOf(written);
        entry.notedata = written == "Notedata";
        entry.used = true;
    }
    return entry;
}

template <bool kInFile>
OrvQLNFile::ScannedEntity OrvQLNFile::ScanEntityText(std::string_view text, const std::vector<TextPiece>* pieces,
                                                     OrvQLNArena* arena, bool endClassesOnly)
{
    const char* context = "OrvQLNFile::ScanEntityLine";
    // Messages show the element as the passes gather it.
    auto shown = [text]() { return kInFile ? GatheredForm(text) : std::string(text); };
    if (m_debugLevel >= 2)
        Debug(context, "Entering with line", shown());
    if (text.rfind("<osb", 0) == 0)
    {
        if (m_debugLevel >= 2)
            Debug(context, "line starts with a non-scannable osb item, returning NULL");
        return nullptr;
    }
    if (text.size() < 3 || text[0] != '<' || !EndsWith(text, "/>"))
    {
        OrvQuorel::PrintSevereWarning("Bad input for ScanEntityLine : ", shown());
        m_errorOccurred = 1;
        return nullptr;
    }
    m_secondElement = false;
    if (OrvQLNTypeUtils::GetQlnification() != m_attrNamesQlnification)
    {
        for (AttrNameSlot& slot : m_attrNames)
            slot.used = false;
        m_attrNamesQlnification = OrvQLNTypeUtils::GetQlnification();
    }
    ScannedEntity entity(nullptr, ScannedDelete{arena != nullptr});
    // The name gathered since the last attribute: normally one run of the
    // text; runs split by "=" or a value are joined in a copy.
    std::string_view itemName;
    std::string joinedName;
    bool joined = false;
    // The last value: the latest quoted piece since the last attribute,
    // and whether it holds an "&".
    std::string_view itemVal;
    bool itemAmpersand = false;
    // Where the last value stands in the text.
    size_t valueAt = 0;
    bool withinVal = false;
    bool suspicious = false;
    // Set once the entity is made when only its end classes are asked for.
    bool classesOnly = false;
    // A view of the name as written, or of its normal form for the element.
    std::string_view name;
    // The piece of the text the last value stood in.
    size_t pieceHint = 0;
    // A bit per name number (modulo 64) the entity's records hold: a name
    // whose bit is clear is surely new, and its record is not looked for.
    uint64_t namesHeld = 0;
    auto nameBit = [](uint32_t number) { return uint64_t{1} << (number & 63); };
    auto noteHeldNames = [&]()
    {
        for (const OrvQLNEntity::Attribute& attribute : entity->mAttributes)
            namesHeld |= nameBit(attribute.name);
    };
    const size_t end = text.size() - 2;
    // The value from this place up to its closing quote in one piece; where
    // the loop goes on (the quote, or end).
    auto readValue = [&](size_t at) __attribute__((always_inline))
    {
        itemAmpersand = false;
        const size_t quote = ValueEndAt(text.data(), at, end, &itemAmpersand);
        valueAt = at;
        itemVal = std::string_view(text.data() + at, quote - at);
        withinVal = quote == end;
        return quote;
    };
    // An opening quote: its value is read at once when a byte follows it.
    auto openQuote = [&](size_t quote) __attribute__((always_inline))
    {
        if (quote + 1 < end)
            return readValue(quote + 1);
        withinVal = true;
        itemVal = std::string_view();
        itemAmpersand = false;
        return quote;
    };
    // A line's indent read in place, from its line feed: its blanks would
    // each do nothing. Where the loop goes on (the last blank).
    auto indentEnd = [&](size_t feed) __attribute__((always_inline))
    {
        while (feed + 1 < end && text[feed + 1] == ' ')
            ++feed;
        return feed;
    };
    for (size_t ic = 1; ic < end; ++ic)
    {
        const char c = text[ic];
        if (withinVal)
        {
            ic = readValue(ic);
        }
        else if (c == '"')
        {
            ic = openQuote(ic);
        }
        else if (c == '<')
        {
            // Another element starts inside this one: reading on would merge the two.
            m_secondElement = true;
            return nullptr;
        }
        else if (c != '=' && c != ' ' && (!kInFile || c != '\n'))
        {
            const char* const data = text.data();
            const size_t stop = NameEndAt<kInFile>(data, ic + 1, end);
            const std::string_view run(data + ic, stop - ic);
            if (itemName.empty() && !joined)
            {
                itemName = run;
            }
            else
            {
                if (!joined)
                    joinedName.assign(itemName);
                joined = true;
                joinedName.append(run);
                itemName = joinedName;
            }
            // Nearly every name is followed by ="value": read on at once,
            // as the bytes between would be.
            if (stop + 1 < end && text[stop] == '=' && text[stop + 1] == '"')
                ic = openQuote(stop + 1);
            else
                ic = stop - 1;
        }
        else if ((c == ' ' || (kInFile && c == '\n')) && !itemName.empty())
        {
            name = itemName;
            if (entity == nullptr)
            {
                const ElementType& type = ElementTypeOf(itemName);
                const std::string& typeName = type.normal;
                if (!itemVal.empty() || !type.registered)
                {
                    OrvQuorel::PrintSevereWarning("Suspicious qln entity scan, itemName/itemVal = >" + typeName +
                                                      "<|>" + std::string(itemVal) + "<",
                                                  shown());
                    m_errorOccurred = 1;
                    suspicious = true;
                }
                if (suspicious && !type.registered)
                {
                    // An element of no registered type cannot become an entity.
                    return nullptr;
                }
                if (m_debugLevel >= 2)
                    Debug(context, "Creating a new OrvQLNEntity");
                // One attribute per quoted value, and the class the entity is made with.
                // An entity dropped right after takes a few records in
                // the scratch blocks, and more only if it needs them:
                // its text is not counted.
                int attrCount = kDroppedEntityRecords;
                if (!endClassesOnly)
                {
                    const OrvQLNAttrSlots slots =
                        OrvQLNAttrSlots::Count<kInFile>(text.data() + ic, text.data() + text.size());
                    attrCount = static_cast<int>(slots.quotes / 2) + (slots.classNamed ? 0 : 1);
                }
                if (arena != nullptr)
                {
                    entity.reset(new (arena->Allocate(sizeof(OrvQLNEntity), alignof(OrvQLNEntity)))
                                     OrvQLNEntity(typeName, ORV_QLN_SOURCE_INFILE, attrCount, arena));
                    if (arena == &m_arena)
                        KeepTextsOf(entity.get());
                }
                else
                    entity.reset(new OrvQLNEntity(typeName, ORV_QLN_SOURCE_INFILE, attrCount, nullptr));
                // A relation read only for the classes of its ends, dropped
                // right after, keeps no other attribute unless something
                // may show them.
                classesOnly = endClassesOnly && m_debugLevel < 2 && entity->IsRelation() != 0 &&
                              entity->IsNode() == 0 && entity->IsFile() == 0 && entity->IsJ0Note() == 0 &&
                              !entity->ShowsAllAttributes();
                noteHeldNames();
            }
            else if (classesOnly && !MayBeEndClassOrId(name))
            {
                // Not kept: the entity goes before anyone asks for it.
            }
            else if (const AttrNameSlot& slot = AttrNameOf(name);
                     const char* view = itemAmpersand || slot.notedata ||
                                                m_inEncoding == ORV_QLN_ATTR_ENCODING_ISO8859 ||
                                                (m_latin1InUTF8 && HasHighByte(itemVal))
                                            ? nullptr
                                        : kInFile ? (itemVal.empty() ? nullptr : itemVal.data())
                                                  : FileTextAt(pieces, valueAt, itemVal, &pieceHint))
            {
                // Standing unchanged in the file: kept as a view, not copied.
                // Every record the scan makes is marked UTF-8, the class the
                // constructor set as well.
                const uint64_t bit = nameBit(slot.facts.number);
                entity->StoreScannedAttrVal(slot.facts, name, std::string_view(view, itemVal.size()),
                                            (namesHeld & bit) == 0);
                namesHeld |= bit;
            }
            else
            {
                std::string value(itemVal);
                // Values are held as UTF-8; a Latin-1 file is converted once here,
                // every byte as the letter it is in Latin-1, even where the bytes
                // would also read as UTF-8 ("Ã¤" stays two letters). So is a value
                // of a UTF-8 file that is no UTF-8. Before the references are
                // resolved: what they stand for is UTF-8 already.
                if (OrvStringTools::GetUTF8Conversion() != 0)
                {
                    if (m_inEncoding == ORV_QLN_ATTR_ENCODING_ISO8859)
                        value = OrvStringTools::Latin1ToUTF8(value);
                    else if (m_latin1InUTF8 && !OrvFilePort::IsValidUTF8(value))
                    {
                        value = OrvStringTools::Latin1ToUTF8(value);
                        if (!endClassesOnly)
                            OrvQuorel::Output("Value of >" + std::string(name) + "< in QLN entity >" +
                                                  entity->GetPrefixedId() +
                                                  "< is no UTF-8 as its file declares, read as ISO 8859-1: >" +
                                                  OrvQLNEntity::UnescapeAttrValue(value) + "<",
                                              "", ORV_OUT_WARNING);
                    }
                }
                if (itemAmpersand)
                    value = OrvQLNEntity::UnescapeAttrValue(value);
                const std::string nameText(name);
                const int before = entity->GetAttrCount();
                if (arena != nullptr && !value.empty())
                {
                    // Kept in the blocks that hold the entity, for as long:
                    // no heap block of its own.
                    char* kept = static_cast<char*>(arena->Allocate(value.size(), 1));
                    std::memcpy(kept, value.data(), value.size());
                    entity->StoreNumberedAttrVal(slot.facts.number, name, std::string_view(kept, value.size()),
                                                 ORV_QLN_ATTR_ENCODING_UTF8, true);
                }
                else
                {
                    entity->SetAttrVal(nameText, value, ORV_QLN_ATTR_ENCODING_UTF8);
                }
                // Also over an attribute the constructor marked Latin-1 ("Class");
                // a new attribute has the encoding it was set with.
                if (entity->GetAttrCount() == before)
                    entity->SetAttrEncoding(nameText, ORV_QLN_ATTR_ENCODING_UTF8);
                noteHeldNames();
            }
            itemName = std::string_view();
            joined = false;
            itemVal = std::string_view();
            itemAmpersand = false;
            if (kInFile && c == '\n')
                ic = indentEnd(ic);
        }
        else if (kInFile && c == '\n')
        {
            ic = indentEnd(ic);
        }
    }
    if (entity == nullptr)
    {
        OrvQuorel::PrintSevereWarning("ScanEntityLine does not return a valid entity");
        m_errorOccurred = 1;
        return nullptr;
    }
    // Every ">" of feature data, however the file wrote it, is followed by a
    // line feed: the writer writes each as "&gt;". Decided once the whole
    // element is read, since the title may stand after the data.
    if (entity->IsJ0Note() != 0 && entity->HasAttr("Notedata") != 0 && entity->IsFeatureDataNote("Notedata"))
    {
        const OrvQLNAttrEncoding encoding = entity->GetAttrEncoding("Notedata");
        entity->SetAttrVal("Notedata", OrvStringTools::ReplaceSubString(entity->GetAttrVal("Notedata"), ">", ">\n"),
                           encoding);
        entity->SetAttrEncoding("Notedata", encoding);
    }
    if (m_debugLevel >= 2)
    {
        if (m_debugLevel >= 2)
            Debug(context, "Dumping returned OrvQLNEntity  ");
        entity->Dump(nullptr, "");
    }
    if (entity->Validate() == 0)
    {
        OrvQuorel::PrintSevereWarning("ScanEntityLine returns a non-valid entity");
        entity->Dump(nullptr, "");
        m_errorOccurred = 1;
        return nullptr;
    }
    if (m_debugLevel >= 2)
        Debug(context, "Leaving for line", shown());
    return entity;
}

void OrvQLNFile::RegisterLeftRightType(OrvQLNEntity* relation)
{
    const char* context = "OrvQLNFile::RegisterLeftRightType";
    if (OrvQLNTypeUtils::GetRegistrationChecks() == 0)
        return;
    if (relation->IsNode() != 0)
    {
        OrvQuorel::PrintSevereWarning("Called OrvQLNFile::RegisterLeftRightType for a non-relation entity");
        m_errorOccurred = 1;
        return;
    }
    // The classes as views where the relation has them: most relations
    // repeat the last pair and need no copy.
    static const std::string kLeft = "Class1";
    static const std::string kRight = "Class2";
    std::string leftText;
    std::string rightText;
    std::string_view leftClass;
    std::string_view rightClass;
    // The numbers of the two names, asked again only when names are
    // normalized otherwise or a name has no number yet: numbers stay for good.
    EndClassNames& names = m_endClassNames;
    if (names.qlnification != OrvQLNTypeUtils::GetQlnification() || !names.leftNamed || !names.rightNamed)
    {
        names.leftNamed = OrvQLNEntity::GivenAttrNameNumber(kLeft, &names.left);
        names.rightNamed = OrvQLNEntity::GivenAttrNameNumber(kRight, &names.right);
        names.qlnification = OrvQLNTypeUtils::GetQlnification();
    }
    if (!relation->RelationEndView(names.leftNamed, names.left, &leftClass))
    {
        leftText = relation->GetLeftClass();
        leftClass = leftText;
    }
    if (!relation->RelationEndView(names.rightNamed, names.right, &rightClass))
    {
        rightText = relation->GetRightClass();
        rightClass = rightText;
    }
    if (m_debugLevel >= 1)
        Debug(context, "leftClass  = " + std::string(leftClass));
    if (m_debugLevel >= 1)
        Debug(context, "rightClass = " + std::string(rightClass));
    // A file repeats the same few relation types and pairs of classes: a
    // relation like the last one, with nothing changed in the type tables
    // since, registers nothing new.
    if (!OrvQLNTypeUtils::IsTraced() && m_lastEndClasses.generation == OrvQLNTypeUtils::GetGeneration() &&
        m_lastEndClasses.type == relation->mType && m_lastEndClasses.left == leftClass &&
        m_lastEndClasses.right == rightClass)
        return;
    const std::string type = relation->GetType();
    const std::string left(leftClass);
    const std::string right(rightClass);
    const bool itemRev = OrvQLNTypeUtils::IsItemRevRelType(type) != 0;
    const bool itmToVis = !itemRev && OrvQLNTypeUtils::IsItmToVisRelType(type) != 0;
    if (itemRev)
    {
        OrvQLNTypeUtils::RegisterMasterType(left, right);
        OrvQLNTypeUtils::RegisterVersionType(right, left);
    }
    else if (itmToVis)
    {
        OrvQLNTypeUtils::RegisterFileType(left);
        OrvQLNTypeUtils::RegisterFileType(right);
    }
    else
    {
        OrvQuorel::PrintSevereWarning("Called OrvQLNFile::RegisterLeftRightType for relation entity " +
                                          relation->GetPrefixedId(),
                                      "that is neither an Itemrev nor an Itmtovis");
        m_errorOccurred = 1;
        return;
    }
    m_lastEndClasses = EndClasses{OrvQLNTypeUtils::GetGeneration(), relation->mType, left, right};
}

void OrvQLNFile::MapFrom121Style()
{
    const char* context = "OrvQLNFile::MapFrom121Style";
    OrvQuorel::DebugOutput(context, "Start");
    if (m_debugLevel >= 1)
        Dump();
    for (int pass = 0; pass < 2; ++pass)
    {
        const std::vector<OrvQLNEntity*> copy = m_entities;
        for (OrvQLNEntity* entity : copy)
        {
            if (entity != nullptr && entity->IsRelation() == pass)
                entity->MapFrom121Style(copy);
        }
    }
    OrvQuorel::DebugOutput(context, "End");
    if (m_debugLevel >= 1)
        Dump();
}
