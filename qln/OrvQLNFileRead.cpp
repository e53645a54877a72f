#include "qln/OrvQLNFile.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <ios>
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
#include "qln/OrvQLNFileText.h"
#include "qln/OrvQLNTypeUtils.h"

using namespace OrvQLNFileText;

namespace
{

// Characters one stored line keeps; the warning names one more.
const size_t kMaxLineLength = 4194302;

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

// A line as the passes read it: without its carriage return and the blanks
// around it.
std::string_view LineBody(std::string_view line)
{
    if (!line.empty() && line.back() == '\r')
        line.remove_suffix(1);
    return TrimBlanks(line);
}

} // namespace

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
        // The stream's buffer throws where a read fails (a folder, an I/O
        // error): the run ends as for a file that cannot be opened.
        try
        {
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
        }
        catch (const std::ios_base::failure& failure)
        {
            const std::string why = OrvFilePort::WhyNoReadableFile(m_inFileName);
            OrvQuorel::AbortWithCode(299, "Input file " + m_inFileName +
                                              " cannot be read: " + (why.empty() ? std::string(failure.what()) : why));
            read.clear();
            filled = 0;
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
