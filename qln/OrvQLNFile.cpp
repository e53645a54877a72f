#include "qln/OrvQLNFile.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <new>
#include <cstring>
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
#include "qln/OrvQLNTypeUtils.h"

namespace
{
// Records an entity scanned only to be dropped starts with.
const int kDroppedEntityRecords = 8;
// Characters one stored line keeps; the warning names one more.
const size_t kMaxLineLength = 4194302;
const int kFileModeImportPatch = 3;
const char* const kRepairTitle = "CAD Repair Options";
const char* const kRepairTitleV5 = "V5 Repair Options";

OrvQLNFile::Statics& FileStateOf()
{
    static OrvQLNFile::Statics state;
    return state;
}

OrvQLNFile::DriverHooks g_Hooks;
// Set by the driver with its own trace switch.
bool g_OutEncodingTraced = false;

bool FileSwitchOn(const char* name)
{
    return OrvSystemTools::TestSwitchIsSetTo(name) != 0;
}

std::string Width4(int number)
{
    return OrvStringTools::FillUp(std::to_string(number), 4, true, ' ');
}

std::string AddrText(const void* address)
{
    if (address == nullptr)
        return "<NULL>";
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%p", address);
    return buffer;
}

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

// The bits of the bytes in this block of sixteen that equal c.
#if defined(__SSE2__)
unsigned Matches(__m128i block, char c)
{
    return static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(block, _mm_set1_epi8(c))));
}
#endif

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

// The line feeds in text[from, to): sixteen bytes at a time where the
// processor offers it, counted per byte over up to 255 blocks, then summed.
size_t CountLineFeeds(const char* text, size_t from, size_t to)
{
    size_t count = 0;
#if defined(__SSE2__)
    const __m128i feed = _mm_set1_epi8('\n');
    while (from + 16 <= to)
    {
        __m128i counts = _mm_setzero_si128();
        for (int blocks = 0; blocks < 255 && from + 16 <= to; ++blocks, from += 16)
        {
            const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + from));
            counts = _mm_sub_epi8(counts, _mm_cmpeq_epi8(block, feed));
        }
        const __m128i sums = _mm_sad_epu8(counts, _mm_setzero_si128());
        count += static_cast<size_t>(_mm_cvtsi128_si32(sums)) + static_cast<size_t>(_mm_extract_epi16(sums, 4));
    }
#endif
    for (; from < to; ++from)
        count += text[from] == '\n' ? 1 : 0;
    return count;
}

// The line feeds and the "<" of sixty-four bytes, a bit for each, and the
// count of the line feeds.
[[gnu::always_inline]] inline size_t FeedsAndLts(const char* chunk, uint64_t* feeds, uint64_t* lts)
{
#if defined(__SSE2__)
    const __m128i feed = _mm_set1_epi8('\n');
    const __m128i lt = _mm_set1_epi8('<');
    __m128i counts = _mm_setzero_si128();
    for (int i = 0; i < 4; ++i)
    {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(chunk + 16 * i));
        const __m128i feedBytes = _mm_cmpeq_epi8(bytes, feed);
        counts = _mm_sub_epi8(counts, feedBytes);
        *feeds |= static_cast<uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(feedBytes))) << (16 * i);
        *lts |= static_cast<uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, lt)))) << (16 * i);
    }
    const __m128i sums = _mm_sad_epu8(counts, _mm_setzero_si128());
    return static_cast<size_t>(_mm_cvtsi128_si32(sums)) + static_cast<size_t>(_mm_extract_epi16(sums, 4));
#else
    size_t count = 0;
    for (unsigned i = 0; i < 64; ++i)
    {
        *feeds |= chunk[i] == '\n' ? uint64_t{1} << i : 0;
        *lts |= chunk[i] == '<' ? uint64_t{1} << i : 0;
        count += chunk[i] == '\n' ? 1 : 0;
    }
    return count;
#endif
}

// Where the line starting at this place of the text ends (its line feed,
// else end) and, with lastLt, where its last "<" stands (left as it was when
// none does). Asked of every line of the text, which is mostly short lines:
// sixteen bytes at a time where the processor offers it, the last bytes in
// one block more that ends with the text.
template <bool kNoteLt> size_t LineEndAt(const char* text, size_t at, size_t end, size_t* lastLt)
{
#if defined(__SSE2__)
    auto inBlock = [&](size_t blockAt, unsigned live) -> size_t
    {
        const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + blockAt));
        const unsigned newlines = Matches(block, '\n') & live;
        if constexpr (kNoteLt)
        {
            unsigned lts = Matches(block, '<') & live;
            if (newlines != 0)
                lts &= (newlines & (~newlines + 1)) - 1;
            if (lts != 0)
                *lastLt = blockAt + 31 - static_cast<size_t>(__builtin_clz(lts));
        }
        return newlines == 0 ? SIZE_MAX : blockAt + static_cast<size_t>(__builtin_ctz(newlines));
    };
    for (; at + 16 <= end; at += 16)
    {
        const size_t found = inBlock(at, 0xFFFFu);
        if (found != SIZE_MAX)
            return found;
    }
    if (at < end && end >= 16)
    {
        const size_t found = inBlock(end - 16, 0xFFFFu << (16 - (end - at)) & 0xFFFFu);
        return found != SIZE_MAX ? found : end;
    }
#endif
    for (; at < end && text[at] != '\n'; ++at)
    {
        if (kNoteLt && text[at] == '<')
            *lastLt = at;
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

// Where the first byte other than a blank stands from this place on (else
// end). Asked of every line, which mostly starts with a few blanks: where
// sixteen bytes are left, one look at them.
[[gnu::always_inline]] inline size_t FirstNonBlankAt(const char* text, size_t at, size_t end)
{
#if defined(__SSE2__)
    if (at + 16 <= end)
    {
        const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + at));
        const unsigned others = ~Matches(block, ' ') & 0xFFFFu;
        if (others != 0)
            return at + static_cast<size_t>(__builtin_ctz(others));
        at += 16;
    }
#endif
    while (at < end && text[at] == ' ')
        ++at;
    return at;
}

[[gnu::always_inline]] inline std::string_view TrimBlanks(std::string_view text)
{
    const size_t first = FirstNonBlankAt(text.data(), 0, text.size());
    size_t last = text.size();
    while (last > first && text[last - 1] == ' ')
        --last;
    return text.substr(first, last - first);
}

// Equal texts; names are short, so compared here rather than in the library,
// in words that may overlap rather than byte by byte.
[[gnu::always_inline]] inline bool SameText(std::string_view a, std::string_view b)
{
    const size_t size = a.size();
    if (size != b.size())
        return false;
    auto word8 = [](const char* at)
    {
        uint64_t word = 0;
        std::memcpy(&word, at, sizeof word);
        return word;
    };
    auto word4 = [](const char* at)
    {
        uint32_t word = 0;
        std::memcpy(&word, at, sizeof word);
        return word;
    };
    if (size >= 8)
    {
        for (size_t at = 0; at + 8 < size; at += 8)
        {
            if (word8(a.data() + at) != word8(b.data() + at))
                return false;
        }
        return word8(a.data() + size - 8) == word8(b.data() + size - 8);
    }
    if (size >= 4)
        return word4(a.data()) == word4(b.data()) && word4(a.data() + size - 4) == word4(b.data() + size - 4);
    for (size_t at = 0; at < size; ++at)
    {
        if (a[at] != b[at])
            return false;
    }
    return true;
}

// A line as the passes read it: without its carriage return and the blanks
// around it.
std::string_view LineBody(std::string_view line)
{
    if (!line.empty() && line.back() == '\r')
        line.remove_suffix(1);
    return TrimBlanks(line);
}

// A "<" first, not followed by "/".
bool IsElementStart(std::string_view body)
{
    return !body.empty() && body[0] == '<' && (body.size() < 2 || body[1] != '/');
}

// The element name as written: up to the first blank. Names are short: a
// plain loop, not a call into the library.
inline std::string_view ElementNameOf(std::string_view body)
{
    size_t blank = 0;
#if defined(__SSE2__)
    // A start line mostly holds sixteen bytes or more: its name's end in one look.
    if (body.size() >= 16)
    {
        const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(body.data()));
        const unsigned blanks = Matches(block, ' ');
        if (blanks != 0)
            return body.substr(1, static_cast<size_t>(__builtin_ctz(blanks)) - 1);
        blank = 16;
    }
#endif
    while (blank < body.size() && body[blank] != ' ')
        ++blank;
    return blank == body.size() ? body.substr(1) : body.substr(1, blank - 1);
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

// Asked of every line twice: the last character first rules out most lines
// without a call into the library, and kept in its callers for that.
[[gnu::always_inline]] inline bool EndsWith(std::string_view text, std::string_view suffix)
{
    if (text.size() < suffix.size())
        return false;
    if (suffix.empty())
        return true;
    if (text.back() != suffix.back())
        return false;
    return std::memcmp(text.data() + text.size() - suffix.size(), suffix.data(), suffix.size()) == 0;
}

// Whether a byte of the text lies beyond ASCII.
bool HasHighByte(std::string_view text)
{
    for (const char c : text)
        if ((static_cast<unsigned char>(c) & 0x80) != 0)
            return true;
    return false;
}

} // namespace

// ---- Driver hooks ------------------------------------------------------------

void OrvQLNFile::InstallDriverHooks(const DriverHooks& hooks)
{
    g_Hooks = hooks;
}

const OrvQLNFile::DriverHooks& OrvQLNFile::InstalledDriverHooks()
{
    return g_Hooks;
}

int OrvQLNFile::GetQLNOutEncoding()
{
    return FileStateOf().outEncoding;
}

void OrvQLNFile::SetQLNOutEncoding(int encoding)
{
    if (g_OutEncodingTraced)
        OrvQuorel::DebugOutput("OrvQuorel::SetQLNOutEncoding", "Set to value " + std::to_string(encoding));
    FileStateOf().outEncoding = encoding;
}

void OrvQLNFile::TraceOutEncoding(bool traced)
{
    g_OutEncodingTraced = traced;
}

std::string OrvQLNFile::MapOptName(const std::string& key)
{
    return g_Hooks.mapOptName != nullptr ? g_Hooks.mapOptName(key) : std::string();
}

// ---- Instance and ids ----------------------------------------------------------

OrvQLNFile* OrvQLNFile::GetInstance()
{
    std::unique_ptr<OrvQLNFile>& instance = FileStateOf().instance;
    if (instance == nullptr)
        instance.reset(new OrvQLNFile());
    return instance.get();
}

void OrvQLNFile::ReleaseAtExit()
{
    std::unique_ptr<OrvQLNFile>& instance = FileStateOf().instance;
    if (instance != nullptr && instance->m_outStream != nullptr)
    {
        instance.reset();
        return;
    }
    // Releasing the entities of a large file one by one took about a
    // hundredth of a run; their destructors free memory only.
    static OrvQLNFile* leftToExit = nullptr;
    delete leftToExit;
    leftToExit = instance.release();
}

OrvQLNFile::Statics& OrvQLNFile::State()
{
    return FileStateOf();
}

OrvQLNFile::~OrvQLNFile()
{
    for (EntitySpan& span : m_entitySpans)
        EntityOfSpan(static_cast<size_t>(&span - m_entitySpans.data()))->~OrvQLNEntity();
    m_entitySpans.clear();
    mOwnedEntities.clear();
    for (OrvQLNEntity* entity : mMadeEntities)
        if (entity != nullptr)
            entity->~OrvQLNEntity();
    mMadeEntities.clear();
}

void OrvQLNFile::ScannedDelete::operator()(OrvQLNEntity* entity) const
{
    if (inArena)
        entity->~OrvQLNEntity();
    else
        delete entity;
}

OrvQLNEntity* OrvQLNFile::AdoptEntity(std::unique_ptr<OrvQLNEntity> entity)
{
    KeepTextsOf(entity.get());
    mOwnedEntities.push_back(std::move(entity));
    return mOwnedEntities.back().get();
}

OrvQLNEntity* OrvQLNFile::MakeEntity(const std::string& type, OrvQLNEntitySource source, int attrCount)
{
    // Its place in the list first: a list that cannot grow leaves no entity
    // made that nothing destroys.
    mMadeEntities.push_back(nullptr);
    void* place = m_arena.Allocate(sizeof(OrvQLNEntity), alignof(OrvQLNEntity));
    auto* entity = new (place) OrvQLNEntity(type, source, attrCount, &m_arena);
    mMadeEntities.back() = entity;
    KeepTextsOf(entity);
    return entity;
}

void OrvQLNFile::KeepTextsOf(OrvQLNEntity* entity)
{
    // The entities die before the arena (see the destructor), and only the
    // run's file is found by the entity when it keeps a value.
    if (entity != nullptr && FileStateOf().instance.get() == this)
        entity->mTextsInFile = 1;
}

std::string_view OrvQLNEntity::KeptText(std::string_view value)
{
    if (value.empty())
        return {};
    auto* copy = static_cast<char*>(OrvQLNFile::GetInstance()->m_arena.Allocate(value.size(), 1));
    std::memcpy(copy, value.data(), value.size());
    return std::string_view(copy, value.size());
}

OrvQLNEntity* OrvQLNFile::AppendEntity(std::unique_ptr<OrvQLNEntity> entity)
{
    OrvQLNEntity* raw = AdoptEntity(std::move(entity));
    JoinEntities(raw);
    return raw;
}

void OrvQLNFile::JoinEntities(OrvQLNEntity* entity)
{
    m_entities.push_back(entity);
    OrvQLNEntityGrid::GetInstance()->AddEntity(entity);
}

int OrvQLNFile::GetNextArtificialId()
{
    return ++m_highestEntityId;
}

void OrvQLNFile::SetHighestEntityId(int id)
{
    if (id > m_highestEntityId)
        m_highestEntityId = id;
}

void OrvQLNEntity::SetArtificialIDs()
{
    OrvQLNFile* file = OrvQLNFile::GetInstance();
    const int id = file->GetHighestEntityId() + 1;
    file->SetHighestEntityId(id);
    if (mDebugLevel != 0)
    {
        OrvQuorel::DebugOutput("OrvQLNEntity::SetArtificialIDs", "Entering for (" + GetAddressAsStr() + "), oldid = >" +
                                                                     GetPrefixedId() + "< , artid = >" +
                                                                     std::to_string(id) + "<");
    }
    SetId(std::to_string(id), 1);
    SetObid(std::to_string(id));
}

void OrvQLNFile::Debug(const std::string& context, const std::string& text, const std::string& detail)
{
    OrvQuorel::DebugOutput(context, text, detail);
}

// ---- Opening -------------------------------------------------------------------

void OrvQLNFile::Open(const std::string& inPath, const std::string& outPath)
{
    if (FileSwitchOn("OrvQLNFile") || FileSwitchOn("ORVQLNDEBUG3"))
        m_debugLevel = 1;
    if (FileSwitchOn("OrvQLNFile2"))
        m_debugLevel = 2;
    if (OrvFileTools::FileExists(inPath) == 0)
    {
        OrvQuorel::Abort("OrvQLNFile (ctor): File " + inPath + " does not exist");
        return;
    }
    // Unbuffered: the text is read in one piece into a buffer of its own.
    auto stream = std::make_unique<std::ifstream>();
    stream->rdbuf()->pubsetbuf(nullptr, 0);
    stream->open(inPath, std::ios::in | std::ios::binary);
    if (!stream->is_open())
    {
        OrvQuorel::AbortWithCode(299, "Input file " + inPath + " cannot be opened");
        return;
    }
    const bool quiet = inPath.find("subassy_") != std::string::npos || inPath.find("tmp_") != std::string::npos;
    OrvQuorel::Print("Opening  input qln file ", quiet ? std::string() : "[OMIT-IN-DIFF] " + inPath, ORV_OUT_INFO);
    m_inFileName = inPath;
    m_inStream = std::move(stream);
    OpenOutFile(outPath);
}

void OrvQLNFile::OpenOutFile(const std::string& outPath)
{
    if (outPath.empty())
        return;
    // Written beside its place, also when it patches the input: the old file
    // stays whole until the new one is complete.
    auto stream = std::make_unique<OrvReplacingFile>(outPath);
    if (!stream->IsOpen())
    {
        OrvQuorel::AbortWithCode(299, "Output file " + outPath + " cannot be opened (" + stream->Reason() + ")");
        return;
    }
    OrvQuorel::DebugOutput("", "Opening file " + stream->TempPath());
    m_outFileName = stream->TempPath();
    m_finalOutFileName = outPath;
    m_outStream = std::move(stream);
    m_outStreamFailed = false;
}

void OrvQLNFile::CloseInFile()
{
    if (m_inStream != nullptr)
    {
        m_inStream->close();
        m_inStream.reset();
    }
}

int OrvQLNFile::HasBeenRead()
{
    if (m_hasBeenScanned != 0 && m_errorOccurred != 0)
    {
        OrvQuorel::PrintSevereWarning("The input qln file has been read, but an error occurred");
        return 0;
    }
    return m_hasBeenScanned != 0 ? 1 : 0;
}

std::vector<OrvQLNEntity*> OrvQLNFile::GetEntitiesOfTypes(const std::map<std::string, std::string>& types) const
{
    std::map<std::string, int> wanted;
    for (const auto& entry : types)
        wanted[OrvQLNTypeUtils::Qlnify(entry.first)] = 1;
    std::vector<OrvQLNEntity*> result;
    for (OrvQLNEntity* entity : m_entities)
    {
        if (entity != nullptr && wanted.count(OrvQLNTypeUtils::Qlnify(entity->GetType())) != 0)
            result.push_back(entity);
    }
    return result;
}

OrvQLNEntity* OrvQLNFile::EntityOfSpan(size_t span) const
{
    auto base = std::upper_bound(m_spanBases.begin(), m_spanBases.end(), span,
                                 [](size_t value, const std::pair<size_t, size_t>& candidate)
                                 { return value < candidate.first; });
    --base;
    return m_entities[base->second + (span - base->first)];
}

OrvQLNEntity* OrvQLNFile::GetEntityAtLine(int line, int isStart) const
{
    // The last span at or before the line; spans are in file order.
    auto found = isStart != 0
                     ? std::upper_bound(m_entitySpans.begin(), m_entitySpans.end(), line,
                                        [](int value, const EntitySpan& span) { return value < span.startLine; })
                     : std::upper_bound(m_entitySpans.begin(), m_entitySpans.end(), line,
                                        [](int value, const EntitySpan& span) { return value < span.endLine; });
    if (found == m_entitySpans.begin())
        return nullptr;
    --found;
    return (isStart != 0 ? found->startLine : found->endLine) == line
               ? EntityOfSpan(static_cast<size_t>(found - m_entitySpans.begin()))
               : nullptr;
}

// Asked for every line of the text.
inline size_t OrvQLNFile::LineEnd(size_t start) const
{
    return LineEndAt<false>(m_inText.data(), start, m_inText.size(), nullptr);
}

std::string_view OrvQLNFile::LineAt(size_t index) const
{
    if (!m_changedLines.empty())
    {
        auto changed = m_changedLines.find(index);
        if (changed != m_changedLines.end())
            return changed->second;
    }
    if (index >= m_lineCount)
        return {};
    LineCursor& cursor = m_lineCursor;
    if (index != cursor.index)
    {
        // From the line asked for last when it lies a little before, else
        // from the nearest mark.
        size_t line = index - index % kLinesPerMark;
        size_t start = m_lineMarks[index / kLinesPerMark];
        if (cursor.index != SIZE_MAX && cursor.index < index && cursor.index >= line)
        {
            line = cursor.index + 1;
            start = cursor.end + 1;
        }
        for (; line < index; ++line)
            start = LineEnd(start) + 1;
        cursor.index = index;
        cursor.start = start;
        cursor.end = LineEnd(start);
    }
    return std::string_view(m_inText.data() + cursor.start, cursor.end - cursor.start);
}

void OrvQLNFile::ForEachLtLine(const std::function<void(std::string_view, size_t)>& visit) const
{
    if (!m_changedLines.empty())
    {
        // A changed line is not in the text: the lines as the file shows them.
        for (size_t index = 0; index < LineCount(); ++index)
        {
            const std::string_view line = Line(index);
            const size_t first = line.find_first_not_of(" \t");
            if (first != std::string_view::npos && line[first] == '<')
                visit(line, index);
        }
        return;
    }
    // Most lines hold an attribute and no "<": the text is searched for the
    // next "<", and the line feeds before it are counted, not walked.
    const char* text = m_inText.data();
    const size_t size = m_inText.size();
    size_t index = 0;
    size_t counted = 0;
    size_t pos = 0;
    while (pos < size)
    {
        const void* found = std::memchr(text + pos, '<', size - pos);
        if (found == nullptr)
            break;
        const size_t lt = static_cast<size_t>(static_cast<const char*>(found) - text);
        size_t start = lt;
        while (start > 0 && (text[start - 1] == ' ' || text[start - 1] == '\t'))
            --start;
        if (start != 0 && text[start - 1] != '\n')
        {
            pos = lt + 1;
            continue;
        }
        index += CountLineFeeds(text, counted, start);
        counted = start;
        const size_t end = LineEnd(lt);
        visit(std::string_view(text + start, end - start), index);
        pos = end + 1;
    }
}

const std::vector<std::string>& OrvQLNFile::GetLines() const
{
    if (!m_inLinesMade || m_inLines.size() != LineCount())
    {
        m_inLines.clear();
        m_inLines.reserve(LineCount());
        for (size_t i = 0; i < LineCount(); ++i)
            m_inLines.emplace_back(Line(i));
        m_inLinesMade = true;
    }
    return m_inLines;
}

bool OrvQLNFile::ReleaseText()
{
    if (m_outStream != nullptr)
        return false;
    std::vector<std::string_view> texts;
    if (!m_inText.empty())
        texts.emplace_back(m_inText.data(), m_inText.size());
    for (const TextBuffer& retired : m_retiredTexts)
        texts.emplace_back(retired.data(), retired.size());
    auto inTexts = [&texts](std::string_view view)
    {
        const auto at = reinterpret_cast<uintptr_t>(view.data());
        for (const std::string_view text : texts)
        {
            const auto begin = reinterpret_cast<uintptr_t>(text.data());
            if (at >= begin && at + view.size() <= begin + text.size())
                return true;
        }
        return false;
    };
    // A file repeats a few short values (classes, matrix cells, counts)
    // over and over: those are copied once. A short value is told apart by
    // its size and two words that together hold all its bytes, so that
    // neither the hash nor the comparison walks it.
    constexpr size_t kShortValue = 16;
    constexpr size_t kShortSlotBits = 12;
    struct ShortCopy
    {
        uint64_t head = 0;
        uint64_t tail = 0;
        size_t size = 0;
        const char* copy = nullptr;
    };
    std::vector<ShortCopy> shortCopies(size_t{1} << kShortSlotBits);
    auto keep = [this](std::string_view view)
    {
        auto* copy = static_cast<char*>(m_arena.Allocate(view.size(), 1));
        std::memcpy(copy, view.data(), view.size());
        return static_cast<const char*>(copy);
    };
    // The copy of a view into the text.
    auto copied = [&](std::string_view view) -> std::string_view
    {
        const size_t size = view.size();
        if (size == 0)
            return {};
        if (size > kShortValue)
            return std::string_view(keep(view), size);
        const char* data = view.data();
        uint64_t head = 0;
        uint64_t tail = 0;
        if (size >= 8)
        {
            std::memcpy(&head, data, 8);
            std::memcpy(&tail, data + size - 8, 8);
        }
        else if (size >= 4)
        {
            uint32_t first = 0;
            uint32_t last = 0;
            std::memcpy(&first, data, 4);
            std::memcpy(&last, data + size - 4, 4);
            head = first;
            tail = last;
        }
        else
        {
            head = static_cast<uint64_t>(static_cast<unsigned char>(data[0])) |
                   static_cast<uint64_t>(static_cast<unsigned char>(data[size / 2])) << 8 |
                   static_cast<uint64_t>(static_cast<unsigned char>(data[size - 1])) << 16;
        }
        const uint64_t mixed = (head ^ (tail * 0x9E3779B97F4A7C15u) ^ size) * 0xBF58476D1CE4E5B9u;
        ShortCopy& slot = shortCopies[mixed >> (64 - kShortSlotBits)];
        if (slot.copy == nullptr || slot.size != size || slot.head != head || slot.tail != tail)
            slot = ShortCopy{head, tail, size, keep(view)};
        return std::string_view(slot.copy, size);
    };
    if (!texts.empty())
    {
        // Only the scanned entities borrow from the text; the others the
        // list holds (adopted, or owned by the structure) own their values.
        // A value inside the text is a view: a copy has a block of its own.
        // An entity's id stands inside its "x-id" value: it becomes a view of
        // that value's copy.
        for (size_t span = 0; span < m_entitySpans.size(); ++span)
        {
            OrvQLNEntity* entity = EntityOfSpan(span);
            if (entity == nullptr)
                continue;
            const std::string_view id = entity->mId.View();
            const bool idInText = inTexts(id);
            const char* idCopy = nullptr;
            for (OrvQLNEntity::Attribute& attribute : entity->mAttributes)
            {
                const std::string_view value = attribute.View();
                if (!inTexts(value))
                    continue;
                const std::string_view copy = copied(value);
                if (idInText && idCopy == nullptr && id.data() >= value.data() &&
                    id.data() + id.size() <= value.data() + value.size())
                    idCopy = copy.data() + (id.data() - value.data());
                attribute.Borrow(copy);
            }
            if (idInText)
                entity->mId.Borrow(idCopy != nullptr ? std::string_view(idCopy, id.size()) : copied(id));
        }
    }
    m_inText = TextBuffer();
    std::vector<TextBuffer>().swap(m_retiredTexts);
    std::vector<size_t>().swap(m_lineMarks);
    m_lineCount = 0;
    m_lineCursor = LineCursor{};
    m_changedLines.clear();
    std::vector<std::string>().swap(m_inLines);
    m_inLinesMade = false;
    std::vector<LineStart>().swap(m_firstPassStarts);
    m_firstPassStartsNoted = false;
    m_textReleased = true;
    return true;
}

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
    ReadLines();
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

// The file is read in one piece and cut into lines of any length; a line
// past the limit of the format is cut with a warning and marks the scan as
// failed, so that a patch never writes the cut entity over the original.
void OrvQLNFile::ReadLines()
{
    m_textReleased = false;
    if (!m_entitySpans.empty() && !m_inText.empty())
        m_retiredTexts.push_back(std::move(m_inText));
    m_inText = TextBuffer();
    m_lineMarks.clear();
    m_lineCount = 0;
    m_lineCursor = LineCursor{};
    m_changedLines.clear();
    m_inLines.clear();
    m_inLinesMade = false;
    // Mapped: the page cache's own pages, neither cleared nor copied. Where
    // that fails, read into a block of the file's size, so that the text is
    // never moved or held twice; a file that grew meanwhile is read to its
    // end all the same.
    if (!m_inText.mapped.Map(m_inFileName))
    {
        TextBuffer::Bytes& read = m_inText.read;
        std::error_code ignored;
        const std::uintmax_t expected = std::filesystem::file_size(m_inFileName, ignored);
        if (!ignored && expected < static_cast<std::uintmax_t>(SIZE_MAX / 2))
        {
            read.resize(static_cast<size_t>(expected));
            // Filled at once: brought in a huge page at a time where the system
            // offers them, not in thousands of faults of a few kilobytes.
            OrvMemoryPort::AdviseHugePages(read.data(), read.size());
        }
        std::streambuf* buffer = m_inStream->rdbuf();
        size_t filled = 0;
        for (;;)
        {
            std::streamsize got = 0;
            if (filled < read.size())
            {
                got = buffer->sgetn(read.data() + filled, static_cast<std::streamsize>(read.size() - filled));
                if (got <= 0)
                    break;
                filled += static_cast<size_t>(got);
                continue;
            }
            char more[65536];
            got = buffer->sgetn(more, static_cast<std::streamsize>(sizeof more));
            if (got <= 0)
                break;
            read.resize(filled);
            read.insert(read.end(), more, more + got);
            filled = read.size();
        }
        read.resize(filled);
    }
    const size_t size = m_inText.size();
    const char* text = m_inText.data();
    // One walk marks every 64th line and counts the lines that start an
    // element (after blanks, a "<" not followed by "/"): the indexes of the
    // scan take that many entities at most. A text that does not end in a
    // line feed has one line more. Lines past the limit are rare: noted
    // here, cut below.
    m_elementStarts = 0;
    m_firstPassStarts.clear();
    m_firstPassStartsNoted = true;
    // Element names and whether the first pass reads them: a file repeats a
    // few names, and the answer depends on the name alone.
    std::vector<std::pair<std::string, bool>> firstPassNames;
    size_t nextName = 0;
    std::vector<size_t> longLines;
    // A line (its start) whose first character other than a blank is the
    // "<" at this place: whether it starts an element the first pass reads.
    auto noteLtLine = [&](size_t pos, size_t first) -> bool
    {
        const size_t end = LineEnd(first);
        if (first + 1 < end && text[first + 1] != '/')
            ++m_elementStarts;
        // Told as the passes tell it, from the line as they see it.
        const std::string_view body = LineBody(std::string_view(text + pos, end - pos));
        if (!IsElementStart(body))
            return false;
        const std::string_view written = ElementNameOf(body);
        // From the one after the name met last: files list their elements
        // in a repeating order.
        const size_t count = firstPassNames.size();
        size_t known = count;
        for (size_t tried = 0, at = nextName; tried < count; ++tried, ++at)
        {
            if (at >= count)
                at = 0;
            if (SameText(firstPassNames[at].first, written))
            {
                known = at;
                nextName = at + 1;
                break;
            }
        }
        bool reads = false;
        if (known != count)
        {
            reads = firstPassNames[known].second;
        }
        else
        {
            const std::string name(written);
            reads = OrvQLNTypeUtils::IsItemRevRelType(name) != 0 || OrvQLNTypeUtils::IsItmToVisRelType(name) != 0;
            if (firstPassNames.size() < 64)
                firstPassNames.emplace_back(name, reads);
        }
        return reads;
    };
    // Sixty-four bytes at a time: most hold a few line feeds and no "<",
    // and only the "<" and every 64th line need a closer look. The line
    // feeds before the bytes, and where the line running into them starts.
    static_assert(kLinesPerMark >= 64, "a mark at most once in sixty-four bytes");
    size_t feedsBefore = 0;
    size_t lineStart = 0;
    if (size != 0)
        m_lineMarks.push_back(0);
    // The "<" of these bytes: those that stand first on their line, after blanks.
    auto noteLts = [&](size_t at, uint64_t feeds, uint64_t lts) __attribute__((noinline))
    {
        for (; lts != 0; lts &= lts - 1)
        {
            const auto bit = static_cast<unsigned>(__builtin_ctzll(lts));
            const size_t first = at + bit;
            size_t pos = first;
            while (pos > 0 && text[pos - 1] == ' ')
                --pos;
            if ((pos == 0 || text[pos - 1] == '\n') && noteLtLine(pos, first))
            {
                const uint64_t before = feeds & ((uint64_t{1} << bit) - 1);
                m_firstPassStarts.push_back(
                    LineStart{feedsBefore + static_cast<size_t>(__builtin_popcountll(before)), pos});
            }
        }
    };
    auto walk = [&](const char* chunk, size_t at) __attribute__((always_inline))
    {
        uint64_t feeds = 0;
        uint64_t lts = 0;
        const size_t count = FeedsAndLts(chunk, &feeds, &lts);
        if (lts != 0)
            noteLts(at, feeds, lts);
        if (feeds == 0)
            return;
        if (at + static_cast<size_t>(__builtin_ctzll(feeds)) - lineStart > kMaxLineLength)
            longLines.push_back(feedsBefore);
        lineStart = at + 64 - static_cast<size_t>(__builtin_clzll(feeds));
        // The line after the n-th line feed is line n: marked where n is a
        // multiple of 64, at most once in these bytes.
        const size_t marked = (feedsBefore / kLinesPerMark + 1) * kLinesPerMark;
        if (marked <= feedsBefore + count)
        {
            uint64_t left = feeds;
            for (size_t skip = marked - feedsBefore - 1; skip != 0; --skip)
                left &= left - 1;
            const size_t start = at + static_cast<size_t>(__builtin_ctzll(left)) + 1;
            if (start < size)
                m_lineMarks.push_back(start);
        }
        feedsBefore += count;
    };
    size_t at = 0;
    for (; at + 64 <= size; at += 64)
        walk(text + at, at);
    if (at < size)
    {
        // The last bytes, padded with bytes that are neither.
        char last[64] = {};
        std::memcpy(last, text + at, size - at);
        walk(last, at);
    }
    m_lineCount = feedsBefore;
    if (size != 0 && text[size - 1] != '\n')
    {
        if (size - lineStart > kMaxLineLength)
            longLines.push_back(m_lineCount);
        ++m_lineCount;
    }
    if (m_debugLevel >= 2)
    {
        // Traced line by line, each long line's warning after its trace.
        longLines.clear();
        for (size_t index = 0; index < LineCount(); ++index)
        {
            const std::string_view line = Line(index);
            Debug("OrvQLNFile::ScanInFile",
                  "lastline (size=" + std::to_string(line.size()) + ") = " + std::string(line));
            if (line.size() > kMaxLineLength)
                CutLongLine(index);
        }
    }
    for (const size_t index : longLines)
        CutLongLine(index);
}

void OrvQLNFile::CutLongLine(size_t index)
{
    const std::string_view line = Line(index);
    const int number = static_cast<int>(index) + 1;
    const size_t cr = !line.empty() && line.back() == '\r' ? 1 : 0;
    const size_t body = line.size() - cr;
    const size_t s = body >= 2 && line.compare(body - 2, 2, "/>") == 0 ? 1 : 0;
    const size_t before = body - 2 * s;
    const size_t q = before >= 1 && line[before - 1] == '"' ? 1 : 0;
    std::string cut(line.substr(0, kMaxLineLength - q - 2 * s - cr));
    if (q != 0)
        cut += '"';
    if (s != 0)
        cut += "/>";
    OrvQuorel::PrintSevereWarning("Input line #" + std::to_string(number) + " exceeds the maximum length " +
                                  std::to_string(kMaxLineLength + 1) + " and gets truncated to >" + cut.substr(0, 15) +
                                  "......" + (cut.size() > 4194287 ? cut.substr(4194287) : std::string()) + "<");
    m_changedLines[index] = std::move(cut);
    m_errorOccurred = 1;
}

int OrvQLNFile::DetectInEncoding()
{
    int encoding = ORV_QLN_ATTR_ENCODING_UTF8;
    if (LineCount() == 0)
    {
        m_inEncoding = encoding;
        return encoding;
    }
    const std::string_view first = Line(0);
    const std::string lossDetail = "Some patched attributes may be UTF-8, thus resulting in a loss of information";
    if (first.find("8859") != std::string::npos)
    {
        encoding = ORV_QLN_ATTR_ENCODING_ISO8859;
        OrvQuorel::DebugOutput("", "[DBGWARNING] Input QLN File appears to be ISO8859 encoded", lossDetail);
    }
    else if (first.find("utf") != std::string::npos || first.find("UTF") != std::string::npos)
    {
        OrvQuorel::DebugOutput("", "Input QLN File appears to be UTF-8 encoded");
    }
    else
    {
        OrvQuorel::DebugOutput("", "[DBGWARNING] Input QLN File appears not to be ISO8859/UTF-8 encoded", lossDetail);
    }
    m_inEncoding = encoding;
    return encoding;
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
    // Element names seen in this pass, with their closing tag and whether
    // they start an entity. Registration only ever adds types, so in the
    // second pass a name that did not start one is asked again.
    struct Starter
    {
        std::string written;
        std::string closingTag;
        bool starts = false;
        bool known = false;
    };
    std::unordered_map<std::string, Starter> starters;
    // The names met last: a file repeats a few in turn. Map entries stay put.
    std::array<Starter*, 8> recent{};
    size_t recentNext = 0;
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
            const std::string_view written = ElementNameOf(copy);
            Starter* entry = nullptr;
            for (Starter* candidate : recent)
            {
                if (candidate != nullptr && SameText(candidate->written, written))
                {
                    entry = candidate;
                    break;
                }
            }
            if (entry == nullptr)
            {
                entry = &starters.try_emplace(std::string(written)).first->second;
                if (entry->closingTag.empty())
                {
                    entry->written.assign(written);
                    entry->closingTag.assign("</").append(written).append(">");
                }
                recent[recentNext] = entry;
                recentNext = (recentNext + 1) % recent.size();
            }
            current = entry;
            const std::string& possibleType = entry->written;
            if (debugLevel >= 2)
                Debug(context, "possibleType = >" + possibleType + "<");
            if (!entry->known && pass == 0)
            {
                entry->starts = OrvQLNTypeUtils::IsItemRevRelType(possibleType) != 0 ||
                                OrvQLNTypeUtils::IsItmToVisRelType(possibleType) != 0;
                entry->known = true;
            }
            else if (!entry->known)
            {
                // Element names are compared in their normal form: "j0PrtMst" reads as "J0prtmst".
                entry->starts = OrvQLNTypeUtils::IsRegisteredEntityType(OrvQLNTypeUtils::Qlnify(possibleType)) != 0;
                entry->known = entry->starts;
            }
            const bool starts = entry->starts;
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
        const bool usual = (copy.size() >= 2 && EndsWith(copy, "/>")) || copy == closingTag;
        // Most lines hold no "<" at all: one look for it spares the search.
        // The tag starts with "</": at the line's start it is seen at once,
        // further on only where a later "<" stands.
        bool marvo = false;
        if (!copy.empty())
        {
            marvo = (copy.size() >= 2 && copy[0] == '<' && copy[1] == '/' && copy.starts_with(closingTag)) ||
                    ((pass == 1 ? laterLtSeen : laterLt()) && copy.find(closingTag, 1) != std::string_view::npos);
        }
        // Only asked when neither other end form holds, or when traced.
        const bool osb = (debugLevel >= 2 || (!usual && !marvo)) && EndsWith(copy, "</osb:ctn>");
        if (debugLevel >= 2)
        {
            Debug(context, "entityLine 1b = >" + entityText.str() + "<");
            Debug(context, std::string("usualfinish   = ") + (usual ? "YES" : "NO"));
            Debug(context, std::string("osbfinish     = ") + (osb ? "YES" : "NO"));
            Debug(context, std::string("marvofinish   = ") + (marvo ? "YES" : "NO"));
        }
        const bool ends = usual || marvo || osb;
        if (inPlace)
        {
            bool plain = false;
            if (startedHere)
                plain = !ends && QuotesEven(copy);
            else if (ends)
            {
                // The byte before "/>" (before the line when it holds no
                // more) parts the last value from it, as the blank the passes
                // add before it does.
                const char before = copy.data()[static_cast<std::ptrdiff_t>(copy.size()) - 3];
                plain = usual && !marvo && !carriageReturn && QuotesEven(copy) && (before == ' ' || before == '\n');
            }
            else
                plain = !carriageReturn && (copy.empty() || copy.back() != '>') && QuotesEven(copy);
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
                if (usual && !marvo)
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
                    if (debugLevel >= 2)
                        Debug(context, "entityLine 1d = " + entityText.str());
                }
                else if (marvo)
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
                        if (debugLevel >= 2)
                            Debug(context, "entityLine 1f = " + entityText.str());
                    }
                    if (debugLevel >= 2)
                        Debug(context, "entityLine 1g = " + entityText.str());
                }
                else
                {
                    entityText.push_back(' ');
                    append(copy.substr(0, copy.size() - 10));
                    entityText.append(" </osb:ctn>", 11);
                    if (debugLevel >= 2)
                        Debug(context, "entityLine 1e = " + entityText.str());
                }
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
        OrvQLNEntityGrid::GetInstance()->AddEntity(raw);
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

void OrvQLNFile::RefuseLayout(int firstLine, int lastLine)
{
    m_errorOccurred = 1;
    const std::string lines = firstLine == lastLine
                                  ? "line " + std::to_string(firstLine)
                                  : "lines " + std::to_string(firstLine) + " to " + std::to_string(lastLine);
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

// ---- Additional entities -------------------------------------------------------

void OrvQLNFile::AddAddtlEntity(OrvQLNEntity* entity)
{
    const char* context = "OrvQLNFile::AddAddtlEntity";
    if (entity == nullptr || entity->GetSource() == ORV_QLN_SOURCE_INFILE)
    {
        if (m_debugLevel >= 1)
            Debug(context, "Entity not added: " + std::string(entity == nullptr ? "null" : "read from the input file"));
        return;
    }
    if (entity->GetIdAsInt() < 0)
        entity->SetArtificialIDs();
    if (std::find(m_addtlEntities.begin(), m_addtlEntities.end(), entity) == m_addtlEntities.end())
        m_addtlEntities.push_back(entity);
}

void OrvQLNFile::WriteAddtlEntities()
{
    if (m_outStream == nullptr)
        return;
    // The written file has one folder style: folders and their relations only
    // in the old style, the direct version-to-file relation only in the 12.1 style.
    const bool oldStyle = OrvQLNRunModes::GetQlnFolderWriteMode() == 1;
    for (OrvQLNEntity* entity : m_addtlEntities)
    {
        if (entity == nullptr)
            continue;
        if (oldStyle ? entity->IsVersionToFileRel() != 0 : entity->IsFolderStyleEntity() != 0)
            continue;
        if (m_debugLevel >= 1)
        {
            Debug("OrvQLNFile::WriteAddtlEntities", "Writing additional entity:");
            entity->Dump(nullptr, "");
        }
        entity->Serialize(*m_outStream);
    }
}

// ---- Writing -------------------------------------------------------------------

bool OrvQLNFile::CheckOutStream(const char* where)
{
    if (m_outStream != nullptr && !m_outStream->good() && !m_outStreamFailed)
    {
        m_outStreamFailed = true;
        m_errorOccurred = 1;
        OrvQuorel::PrintSevereWarning("Writing the patched qln file " + m_outFileName + " failed (" + where + ")",
                                      "the disk may be full or a file-size limit reached");
    }
    return !m_outStreamFailed;
}

void OrvQLNFile::WriteOutFile()
{
    const char* context = "OrvQLNFile::WriteOutFile";
    if (m_outStream == nullptr)
    {
        OrvQuorel::Abort(std::string(context) + " - no out stream");
        return;
    }
    // The lines outside the entities are written as read: gone with the text.
    if (m_textReleased)
    {
        OrvQuorel::Abort(std::string("Internal error in ") + context + " - the input text has been released");
        return;
    }
    AdjustAuthorship();
    OrvQuorel::PrintInfoForced("Begin    serializing the patched qln file");
    bool inEntity = false;
    // An entity whose class is the text of a missing attribute would be
    // written without a class and read back as the class of its element
    // name, another type: it keeps the lines it was read from.
    bool keptAsRead = false;
    auto keepsItsLines = [](OrvQLNEntity* entity)
    {
        if (!OrvQLNEntity::IsMissingValueText(entity->GetOptAttrVal("Class")))
            return false;
        OrvQuorel::PrintSevereWarning("QLN entity >" + entity->GetPrefixedId() + "< holds no class but >" +
                                      entity->GetOptAttrVal("Class") + "<, its lines are kept as they are");
        return true;
    };
    int written = 0;
    const int lineCount = static_cast<int>(LineCount());
    // Spans are in file order: two cursors find the entity starting and the
    // one ending at each line without a search.
    size_t startCursor = 0;
    size_t endCursor = 0;
    for (int n = 1; n <= lineCount && !m_outStreamFailed; ++n)
    {
        const std::string_view line = Line(static_cast<size_t>(n - 1));
        while (startCursor < m_entitySpans.size() && m_entitySpans[startCursor].startLine < n)
            ++startCursor;
        while (endCursor < m_entitySpans.size() && m_entitySpans[endCursor].endLine < n)
            ++endCursor;
        OrvQLNEntity* start = startCursor < m_entitySpans.size() && m_entitySpans[startCursor].startLine == n
                                  ? EntityOfSpan(startCursor)
                                  : nullptr;
        OrvQLNEntity* end = endCursor < m_entitySpans.size() && m_entitySpans[endCursor].endLine == n
                                ? EntityOfSpan(endCursor)
                                : nullptr;
        if (m_debugLevel >= 1)
        {
            if (m_debugLevel >= 1)
                Debug(context, "pEntityStart(" + std::to_string(n) + ") = >" + AddrText(start) + "<");
            if (m_debugLevel >= 1)
                Debug(context, "pEntityEnd  (" + std::to_string(n) + ") = >" + AddrText(end) + "<");
        }
        bool wroteEntity = false;
        if (start != nullptr && end != nullptr && start == end)
        {
            inEntity = false;
            if (m_debugLevel >= 1)
            {
                if (m_debugLevel >= 1)
                    Debug(context, "Write entity >" + start->GetPrefixedId() + "|" + start->GetAddressAsStr() +
                                       "< starting (+ending) at original line " + Width4(n) + "|" + std::string(line));
                start->Dump(nullptr, "");
            }
            if (keepsItsLines(start))
                *m_outStream << line << '\n';
            else
                start->Serialize(*m_outStream);
            wroteEntity = true;
        }
        else if (!inEntity && start != nullptr)
        {
            inEntity = true;
            if (m_debugLevel >= 1)
            {
                if (m_debugLevel >= 1)
                    Debug(context, "Write entity >" + start->GetPrefixedId() + "|" + start->GetAddressAsStr() +
                                       "< starting at original line " + Width4(n) + "|" + std::string(line));
                start->Dump(nullptr, "");
            }
            keptAsRead = keepsItsLines(start);
            if (keptAsRead)
                *m_outStream << line << '\n';
            else
                start->Serialize(*m_outStream);
            wroteEntity = true;
        }
        else if (inEntity && end != nullptr)
        {
            inEntity = false;
            if (keptAsRead)
                *m_outStream << line << '\n';
            else if (m_debugLevel >= 1)
                Debug(context, "Nothing to write at original line " + Width4(n) + "|" + std::string(line));
            keptAsRead = false;
        }
        else if (!inEntity || keptAsRead)
        {
            *m_outStream << line << '\n';
            if (m_debugLevel >= 1)
                Debug(context, "Write original line " + Width4(n) + "|" + std::string(line));
        }
        if (wroteEntity)
        {
            ++written;
            if (written % 100 == 0)
                OrvQuorel::PrintInfoForced("Finished serializing the first " + Width4(written) + " entities");
        }
        if (n == m_lastEntityEndLine && HasAddtlEntities() != 0)
            WriteAddtlEntities();
        CheckOutStream("writing");
    }
    if (m_outStream != nullptr)
        m_outStream->flush();
    CheckOutStream("flushing");
    CloseOutFile();
    OrvQuorel::DebugOutput(context, "Finished serializing the patched qln file ", m_outFileName);
    if (m_outStreamFailed)
    {
        // Nothing of the incomplete file may take the original's place.
        m_outStream.reset();
        OrvQuorel::AbortWithCode(299, "The patched qln file " + m_finalOutFileName +
                                          " could not be written completely; the original file is left untouched");
        return;
    }
    CopyToFinal();
    OrvQuorel::Print("Finished serializing the patched qln file ", m_finalOutFileName, ORV_OUT_INFO);
    using Validation = OrvOptEnum::QuorelQlnValidation;
    const Validation validation = OrvOpt::QuorelQlnValidation();
    if ((validation == Validation::All || validation == Validation::QlnPatch) && g_Hooks.validate != nullptr)
        g_Hooks.validate(m_finalOutFileName);
}

void OrvQLNFile::AdjustAuthorship()
{
    OrvProcessorInfo* info = OrvProcessorInfo::GetInstance();
    const std::string suffix = " [rewritten (patched) by " + info->GetProductName(0) + " R" + info->GetVersion() + "]";
    bool changed = false;
    const char* const authors[] = {"File written by Pernix/Quellin", "File written by Quellin server",
                                   "File written by pelsan", "File written by Wendonx/Quellin"};
    for (size_t index = 0; index < LineCount(); ++index)
    {
        // A line is copied only when one of the notes is in it.
        std::string_view view = Line(index);
        if (view.find("File written by ") == std::string_view::npos)
            continue;
        std::string line(view);
        bool lineChanged = false;
        for (size_t i = 0; i < 4; ++i)
        {
            const std::string author = authors[i];
            const bool applies = i == 0 ? EndsWith(line, author) : line.find(author) != std::string::npos;
            if (!applies)
                continue;
            changed = true;
            // Each patch puts its mark straight after the note, before the
            // marks of earlier patches; a note already followed by this very
            // mark keeps its bytes, so that a rerun changes nothing.
            std::string marked;
            size_t copied = 0;
            for (size_t at = line.find(author); at != std::string::npos; at = line.find(author, at + author.size()))
            {
                const size_t after = at + author.size();
                marked.append(line, copied, after - copied);
                copied = after;
                if (line.compare(after, suffix.size(), suffix) != 0)
                    marked += suffix;
            }
            marked.append(line, copied, std::string::npos);
            if (marked != line)
            {
                line = std::move(marked);
                lineChanged = true;
            }
        }
        if (lineChanged)
        {
            m_changedLines[index] = std::move(line);
            m_inLinesMade = false;
        }
    }
    if (!changed)
        OrvQuorel::Print("Could not adjust 'authorship' of written/patched qln file", "", ORV_OUT_INFO);
}

void OrvQLNFile::CloseOutFile()
{
    if (m_outStream == nullptr)
        return;
    m_outStream->flush();
    if (m_outStream->fail())
        CheckOutStream("closing");
}

// The patch lies beside the original and takes its name in one rename, so
// that the original stays whole until the patch is complete.
void OrvQLNFile::CopyToFinal()
{
    if (m_finalOutFileName.empty() || m_outStream == nullptr)
    {
        OrvQuorel::Abort("Internal error in OrvQLNFile::CopyToFinal");
        return;
    }
    std::unique_ptr<OrvReplacingFile> stream = std::move(m_outStream);
    if (m_errorOccurred != 0)
    {
        OrvQuorel::PrintSevereWarning("An error occurred during qln file patch, leave the original file untouched : " +
                                      m_inFileName);
        return;
    }
    OrvQuorel::DebugOutput("", "Moving the temporary patch file " + m_outFileName,
                           "to it's final destination " + m_finalOutFileName);
    if (!stream->Commit())
    {
        OrvQuorel::AbortWithCode(299, "The temporary patch file " + m_outFileName + " cannot take the place of " +
                                          m_finalOutFileName + " (" + stream->Reason() +
                                          "); the original file is left untouched");
        return;
    }
    if (OrvFileTools::FileExists(m_finalOutFileName) == 0)
        OrvQuorel::Abort("Final patched qln file does not exist ! " + m_finalOutFileName);
}

void OrvQLNFile::Dump()
{
    const char* context = "OrvQLNFile::Dump";
    OrvQuorel::DebugOutput(context, "Dumping all lines of the input qln file");
    for (size_t i = 0; i < LineCount(); ++i)
        OrvQuorel::DebugOutput(context, OrvStringTools::FillUp(std::to_string(i + 1), 6, false, ' ') + "|" +
                                            std::string(Line(i)));
    OrvQuorel::DebugOutput(context,
                           "Dumping all scanned " + std::to_string(m_entitySpans.size()) + " entities for qln file");
    if (m_entitySpans.size() != m_entities.size())
    {
        OrvQuorel::PrintSevereWarning("Internal error in qln file patcher (Dump())");
        m_errorOccurred = 1;
    }
    for (const EntitySpan& span : m_entitySpans)
    {
        OrvQLNEntity* entity = EntityOfSpan(static_cast<size_t>(&span - m_entitySpans.data()));
        if (entity == nullptr)
        {
            OrvQuorel::PrintSevereWarning("Empty entity in OrvQLNFile entity list, currline = " +
                                          std::to_string(span.startLine));
            m_errorOccurred = 1;
            continue;
        }
        OrvQuorel::DebugOutput(context, "Entity start/end line = " + std::to_string(span.startLine) + "/" +
                                            std::to_string(span.endLine));
        entity->Dump(nullptr, "");
        OrvQuorel::DebugOutput(context, " ");
    }
}

// ---- Option settings of the note -------------------------------------------------

std::string OrvQLNFile::Getj0NoteOptions()
{
    if (HasBeenRead() == 0)
    {
        OrvQuorel::Abort("Internal error in OrvQLNFile::Getj0NoteOptions()");
        return std::string();
    }
    std::string result;
    bool found = false;
    for (OrvQLNEntity* entity : m_entities)
    {
        if (entity == nullptr || entity->IsJ0Note() == 0)
            continue;
        if (entity->GetAttrVal("Notetitle") != kRepairTitle && entity->GetAttrVal("Notetitle") != kRepairTitleV5)
            continue;
        if (found)
            OrvQuorel::PrintSevereWarning(std::string("Found more than one set of >") + kRepairTitle +
                                          "< within input qln file");
        result = entity->GetAttrVal("Notedata");
        found = true;
    }
    if (found)
        OrvQuorel::Print(std::string(">") + kRepairTitle + "< as per qln file = >" + result + "<", "", ORV_OUT_INFO);
    return result;
}

void OrvQLNFile::Handlej0NoteOptions()
{
    const char* context = "OrvQLNFile::Handlej0NoteOptions";
    OrvOptionListItf* list = OrvOptionList::Peek();
    const bool dump = FileSwitchOn("DumpFinalOptions") && list != nullptr;
    if (dump)
    {
        if (OrvOption* print = list->GetOption(OrvOpt::Name(OrvOptId::PrintOptions)))
            print->SwitchValue("Yes");
        list->WriteOptions("Options before Handlej0NoteOptions:");
    }
    const std::string notes = Getj0NoteOptions();
    if (!notes.empty())
    {
        for (const auto& [rawKey, rawValue] : OrvStringTools::DblTokenize(notes, "; ", ": ", 1))
        {
            const std::string key = OrvStringTools::Trim(rawKey);
            const std::string value = OrvStringTools::Trim(rawValue);
            const std::string mapped = MapOptName(key);
            const std::string name = mapped.empty() ? key : mapped;
            OrvQuorel::DebugOutput(context, "OPT(" + key + ") = >" + value + "<");
            OrvQuorel::DebugOutput(context, "MAP(" + key + ") = >" + name + "<");
            OrvOption* option = list != nullptr ? list->GetOption(name) : nullptr;
            if (option == nullptr)
                continue;
            // The note is input data: it sets only the options known to be harmless.
            if (!OrvOptionInputPolicy::CheckFromInput(option->GetName(), value, "the option note of the qln file"))
                continue;
            if (option->IsSet() && option->GetType() == OrvOption::TYPE_ENUM)
            {
                const std::string current = static_cast<OrvOptionE*>(option)->GetEnumValue();
                if (current.find("Force") != std::string::npos)
                {
                    OrvQuorel::DebugOutput(context, "Do NOT switch option " + name + " as it's specified value >" +
                                                        current + "< contains 'Force'");
                    continue;
                }
            }
            option->SwitchValue(value);
        }
    }
    if (dump)
    {
        if (OrvOption* print = list->GetOption(OrvOpt::Name(OrvOptId::PrintOptions)))
            print->SwitchValue("Yes");
        list->WriteOptions("Options after Handlej0NoteOptions:");
    }
}
