/*
 * Holds the QLN file of a run: opens its input and output, owns its entities, hands out ids, finds
 * lines and entities by line number and applies the option settings carried in a note. The
 * instance sits in process-wide state and is made at the first request. Entities live on the heap
 * or in the file's arena, while the entity list holds bare pointers that end with the file. Lines
 * are cut from one text when asked for, with changed lines laid over it. Open comes first, and
 * reading the note needs a finished scan.
 */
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
#include "qln/OrvQLNFileText.h"
#include "qln/OrvQLNTypeUtils.h"

using namespace OrvQLNFileText;

namespace
{

// A note under either title is read as option settings; the messages name the first title for
// both.
const char* const kRepairTitle = "CAD Repair Options";
const char* const kRepairTitleV5 = "V5 Repair Options";

OrvQLNFile::Statics& FileStateOf()
{
    // Made at the first call, so code that runs during static initialization finds it ready.
    static OrvQLNFile::Statics state;
    return state;
}

// Set by the driver with its own trace switch.
bool g_OutEncodingTraced = false;

// The line feeds in text[from, to): sixteen bytes at a time where the
// processor offers it, counted per byte over up to 255 blocks, then summed.
size_t CountLineFeeds(const char* text, size_t from, size_t to)
{
    size_t count = 0;
#if defined(__SSE2__)
    const __m128i feed = _mm_set1_epi8('\n');
    while (from + 16 <= to)
    {
        // Sixteen counters of one byte each. A block adds at most 1 to a counter, so 255 blocks
        // just fit; one more could wrap it to 0.
        __m128i counts = _mm_setzero_si128();
        for (int blocks = 0; blocks < 255 && from + 16 <= to; ++blocks, from += 16)
        {
            const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + from));
            // A matching byte compares to 0xFF, which is -1, so subtracting it adds 1 to its
            // counter.
            counts = _mm_sub_epi8(counts, _mm_cmpeq_epi8(block, feed));
        }
        // Adds up the eight counters of each half. A half reaches at most 8 * 255 = 2040, so the
        // low 16 bits read for the upper half hold all of it.
        const __m128i sums = _mm_sad_epu8(counts, _mm_setzero_si128());
        count += static_cast<size_t>(_mm_cvtsi128_si32(sums)) + static_cast<size_t>(_mm_extract_epi16(sums, 4));
    }
#endif
    // The last bytes, fewer than sixteen, or the whole range where SSE2 is not there.
    for (; from < to; ++from)
        count += text[from] == '\n' ? 1 : 0;
    return count;
}

} // namespace

namespace OrvQLNFileText
{

OrvQLNFile::DriverHooks g_Hooks;

} // namespace OrvQLNFileText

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
    // The empty answer makes Handlej0NoteOptions look up the key as it is written in the note.
    return g_Hooks.mapOptName != nullptr ? g_Hooks.mapOptName(key) : std::string();
}

// ---- Instance and ids ----------------------------------------------------------

OrvQLNFile* OrvQLNFile::GetInstance()
{
    // A reference to the shared pointer, so that the reset below fills the process-wide state and
    // not a copy.
    std::unique_ptr<OrvQLNFile>& instance = FileStateOf().instance;
    if (instance == nullptr)
        instance.reset(new OrvQLNFile());
    return instance.get();
}

void OrvQLNFile::ReleaseAtExit()
{
    // A file with an open output is destroyed here. Any other is parked, and in both cases the
    // shared pointer is left empty.
    std::unique_ptr<OrvQLNFile>& instance = FileStateOf().instance;
    if (instance != nullptr && instance->m_outStream != nullptr)
    {
        instance.reset();
        return;
    }
    // Releasing the entities of a large file one by one took about a
    // hundredth of a run; their destructors free memory only.
    static OrvQLNFile* leftToExit = nullptr;
    // Frees the file parked by an earlier call; at the first call the pointer is null and nothing
    // happens.
    delete leftToExit;
    leftToExit = instance.release();
}

OrvQLNFile::Statics& OrvQLNFile::State()
{
    return FileStateOf();
}

OrvQLNFile::~OrvQLNFile()
{
    // The entities of spans stand in arena memory, so only their destructors are called. The arena
    // is a member and goes after this body, which keeps that memory valid here. The span's number
    // is its distance from the start of the vector, so the loop has to run by reference.
    for (EntitySpan& span : m_entitySpans)
        EntityOfSpan(static_cast<size_t>(&span - m_entitySpans.data()))->~OrvQLNEntity();
    m_entitySpans.clear();
    mOwnedEntities.clear();
    // A null entry is left when making the entity failed after its place was taken.
    for (OrvQLNEntity* entity : mMadeEntities)
        if (entity != nullptr)
            entity->~OrvQLNEntity();
    mMadeEntities.clear();
}

void OrvQLNFile::ScannedDelete::operator()(OrvQLNEntity* entity) const
{
    // Arena memory belongs to its block and cannot be deleted singly.
    if (inArena)
        entity->~OrvQLNEntity();
    else
        delete entity;
}

OrvQLNEntity* OrvQLNFile::AdoptEntity(std::unique_ptr<OrvQLNEntity> entity)
{
    KeepTextsOf(entity.get());
    // The returned pointer stays good when this vector grows: the owning pointers move, the
    // entities do not. The entity is owned now but not yet in the entity list; JoinEntities does
    // that.
    mOwnedEntities.push_back(std::move(entity));
    return mOwnedEntities.back().get();
}

OrvQLNEntity* OrvQLNFile::MakeEntity(const std::string& type, OrvQLNEntitySource source, int attrCount)
{
    // Its place in the list first: a list that cannot grow leaves no entity
    // made that nothing destroys.
    mMadeEntities.push_back(nullptr);
    void* place = m_arena.Allocate(sizeof(OrvQLNEntity), alignof(OrvQLNEntity));
    // The entity is built in arena memory and gets the arena for its records too, so it must never
    // be passed to delete.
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
    // The copy lives as long as the run's file. It gets no closing zero byte, so it has to be used
    // with its length and not as a C string.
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
    // The entity gets no span, since it has no lines in the file. That is why a span's number is
    // not an index into this list and EntityOfSpan has to convert it.
    m_entities.push_back(entity);
    OrvQLNEntityGrid::GetInstance()->AddEntity(entity);
}

int OrvQLNFile::GetNextArtificialId()
{
    // The number is taken at once, so two calls never give the same id: from the initial 2000 come
    // 2001 and then 2002.
    return ++m_highestEntityId;
}

void OrvQLNFile::SetHighestEntityId(int id)
{
    // With 2000 in use, 1500 changes nothing and 2500 makes 2501 the next free id.
    if (id > m_highestEntityId)
        m_highestEntityId = id;
}

void OrvQLNEntity::SetArtificialIDs()
{
    OrvQLNFile* file = OrvQLNFile::GetInstance();
    const int id = file->GetHighestEntityId() + 1;
    file->SetHighestEntityId(id);
    // Traced before the new id is set, while the old one can still be shown.
    if (mDebugLevel != 0)
    {
        OrvQuorel::DebugOutput("OrvQLNEntity::SetArtificialIDs", "Entering for (" + GetAddressAsStr() + "), oldid = >" +
                                                                     GetPrefixedId() + "< , artid = >" +
                                                                     std::to_string(id) + "<");
    }
    // Id and obid get the same number.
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
    // The level 2 switch is asked last, so it wins when several are on.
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
    // This has to come before open: common library implementations ignore it on a file already
    // open.
    stream->rdbuf()->pubsetbuf(nullptr, 0);
    // Binary mode keeps the bytes as they stand, without line end conversion on Windows.
    stream->open(inPath, std::ios::in | std::ios::binary);
    if (!stream->is_open())
    {
        OrvQuorel::AbortWithCode(299, "Input file " + inPath + " cannot be opened");
        return;
    }
    const bool quiet = inPath.find("subassy_") != std::string::npos || inPath.find("tmp_") != std::string::npos;
    OrvQuorel::Print("Opening  input qln file ", quiet ? std::string() : "[OMIT-IN-DIFF] " + inPath, ORV_OUT_INFO);
    // Name and stream are stored only after a successful open; the failing paths above leave them
    // as they were.
    m_inFileName = inPath;
    m_inStream = std::move(stream);
    OpenOutFile(outPath);
}

void OrvQLNFile::OpenOutFile(const std::string& outPath)
{
    // An empty path means a run without output: no stream is made.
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
    // Two names are kept: the temporary file being written, and the final place, which
    // GetOutFileName reports.
    m_outFileName = stream->TempPath();
    m_finalOutFileName = outPath;
    m_outStream = std::move(stream);
    // A failure of an earlier output does not count against the new stream.
    m_outStreamFailed = false;
}

void OrvQLNFile::CloseInFile()
{
    // Does nothing when no input is open, so it may be called repeatedly.
    if (m_inStream != nullptr)
    {
        m_inStream->close();
        m_inStream.reset();
    }
}

int OrvQLNFile::HasBeenRead()
{
    // A scan with an error counts as not read, with a warning at each call; a file not scanned yet
    // gives 0 silently.
    if (m_hasBeenScanned != 0 && m_errorOccurred != 0)
    {
        OrvQuorel::PrintSevereWarning("The input qln file has been read, but an error occurred");
        return 0;
    }
    return m_hasBeenScanned != 0 ? 1 : 0;
}

std::vector<OrvQLNEntity*> OrvQLNFile::GetEntitiesOfTypes(const std::map<std::string, std::string>& types) const
{
    // Only the keys of the map count, not its values. Keys and entity types are both brought to
    // their normal form, so differing spellings of one type meet.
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
    // Finds the last base at or before the span and steps on from its place in the list. With
    // bases (0, 0) and (10, 12), span 11 belongs to the second and stands at 12 + (11 - 10) = 13.
    // The step back needs a base at or before the span, so one has to be noted for every scan.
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
    // The line lies before the first span.
    if (found == m_entitySpans.begin())
        return nullptr;
    --found;
    return (isStart != 0 ? found->startLine : found->endLine) == line
               ? EntityOfSpan(static_cast<size_t>(found - m_entitySpans.begin()))
               : nullptr;
}

std::string_view OrvQLNFile::LineAt(size_t index) const
{
    // Changed lines come first, since the text still holds their old form.
    if (!m_changedLines.empty())
    {
        auto changed = m_changedLines.find(index);
        if (changed != m_changedLines.end())
            return changed->second;
    }
    if (index >= m_lineCount)
        return {};
    LineCursor& cursor = m_lineCursor;
    // The cursor is written although the method is const, so two threads must not read lines of
    // the same file at once.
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
        // One past a line's end is the start of the next, as the end is the place of the line
        // feed.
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
        // Goes back over the blanks before the "<"; it is the first character of its line only if
        // a line feed or the start of the text comes next.
        while (start > 0 && (text[start - 1] == ' ' || text[start - 1] == '\t'))
            --start;
        if (start != 0 && text[start - 1] != '\n')
        {
            // This "<" stands inside a line, as in a quoted value; the search goes on right behind
            // it.
            pos = lt + 1;
            continue;
        }
        // Counting resumes where it stopped last, so each line feed is counted once. In "x\n
        // <a>\ny\n<b>" the first "<" gives a start at 2 with one feed before it, index 1; the
        // second starts at 10 with two more, index 3.
        index += CountLineFeeds(text, counted, start);
        counted = start;
        const size_t end = LineEnd(lt);
        visit(std::string_view(text + start, end - start), index);
        // The rest of the line is skipped, so a line is visited once however many "<" it holds.
        pos = end + 1;
    }
}

const std::vector<std::string>& OrvQLNFile::GetLines() const
{
    // Built again when the flag is down or the number of lines differs; references to strings of
    // the earlier list are then no longer valid.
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

void OrvQLNFile::Dump()
{
    const char* context = "OrvQLNFile::Dump";
    OrvQuorel::DebugOutput(context, "Dumping all lines of the input qln file");
    // Line numbers are shown from one, while Line counts from zero.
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
            // After this, HasBeenRead answers 0 for the scanned file, and Getj0NoteOptions aborts.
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
        // With several such notes the last one in the list wins, after a warning.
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
    // Without an option list there is nothing to print, and the loop below only traces the note's
    // keys.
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
        // A note such as "A: Yes; B: No" gives the pairs A, Yes and B, No; blanks left around them
        // are trimmed.
        for (const auto& [rawKey, rawValue] : OrvStringTools::DblTokenize(notes, "; ", ": ", 1))
        {
            const std::string key = OrvStringTools::Trim(rawKey);
            const std::string value = OrvStringTools::Trim(rawValue);
            const std::string mapped = MapOptName(key);
            const std::string name = mapped.empty() ? key : mapped;
            OrvQuorel::DebugOutput(context, "OPT(" + key + ") = >" + value + "<");
            OrvQuorel::DebugOutput(context, "MAP(" + key + ") = >" + name + "<");
            // A name the list does not know is passed over, after the two trace lines that show
            // what was asked for.
            OrvOption* option = list != nullptr ? list->GetOption(name) : nullptr;
            if (option == nullptr)
                continue;
            // The note is input data: it sets only the options known to be harmless.
            if (!OrvOptionInputPolicy::CheckFromInput(option->GetName(), value, "the option note of the qln file"))
                continue;
            // An enum option that was set and whose current value contains "Force" keeps it,
            // whatever the note says. The type test also has to come before the cast below, which
            // does not check.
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
