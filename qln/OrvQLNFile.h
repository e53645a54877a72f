#pragma once

#include <array>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_set>
#include <utility>
#include <vector>

#include "base/system/OrvMappedFile.h"
#include "base/system/OrvReplacingFile.h"
#include "qln/OrvQLNArena.h"
#include "qln/OrvQLNEntity.h"

class AsmLink;
class AsmNode;
class AsmStruct;

// The QLN file of the run: its lines as read, the entities scanned from them
// with the lines each one occupies, and the additional entities made during
// the run. It writes the file back patched: lines outside the scanned
// entities unchanged, each scanned entity serialized anew in their place.
class OrvQLNFile
{
public:
    // What the file needs of the driver, installed at start-up. Until then
    // no option key is mapped.
    struct DriverHooks
    {
        std::string (*mapOptName)(const std::string& key) = nullptr;
        // Checks a finished QLN file (the validator of the QLN exchange).
        void (*validate)(const std::string& path) = nullptr;
    };
    static void InstallDriverHooks(const DriverHooks& hooks);
    static const DriverHooks& InstalledDriverHooks();
    // The encoding of the QLN files the run writes (ORV_QLN_ATTR_ENCODING_*),
    // 0 until the driver or a file read sets it.
    static int GetQLNOutEncoding();
    static void SetQLNOutEncoding(int encoding);
    // Whether a change of the output encoding writes a debug line; the
    // driver sets it with its own trace switch.
    static void TraceOutEncoding(bool traced);
    // The option that a key of the option note stands for; empty for a key
    // outside the driver's option map.
    static std::string MapOptName(const std::string& key);

    // Scanned entities go first, in file order, then those adopted.
    ~OrvQLNFile();
    OrvQLNFile(const OrvQLNFile&) = delete;
    OrvQLNFile& operator=(const OrvQLNFile&) = delete;

    static OrvQLNFile* GetInstance();
    // At the end of the process: the instance and its entities stay in
    // memory, reachable, instead of being freed one by one; the next
    // GetInstance makes a new one. A file still writing its output is
    // destroyed as before, so that an output never committed is dropped.
    static void ReleaseAtExit();

    // Takes ownership of an entity made during the run; returns it.
    OrvQLNEntity* AdoptEntity(std::unique_ptr<OrvQLNEntity> entity);
    // A new entity owned by the file, as AdoptEntity leaves one, made with
    // room for this many attributes in the file's blocks: the run adds tens
    // of thousands, and a heap block each for the entity and its records
    // cost a header apiece. It goes with the file, never on its own.
    OrvQLNEntity* MakeEntity(const std::string& type, OrvQLNEntitySource source, int attrCount);
    // An entity the program adds to the scanned ones: owned by the file, it
    // joins the entity list and the entity grid as if it had been read.
    OrvQLNEntity* AppendEntity(std::unique_ptr<OrvQLNEntity> entity);
    // The same for an entity the file owns already (made by AdoptEntity).
    void JoinEntities(OrvQLNEntity* entity);
    // The next free entity id: one above the highest id in use.
    int GetNextArtificialId();
    void NoteEntityId(int id) { SetHighestEntityId(id); }
    int GetHighestEntityId() const { return m_highestEntityId; }
    // Raises the highest id in use; never lowers it.
    void SetHighestEntityId(int id);

    // Opening, scanning, writing.
    void Open(const std::string& inPath, const std::string& outPath);
    void OpenOutFile(const std::string& outPath);
    std::string GetInFileName() const { return m_inFileName; }
    std::string GetOutFileName() const { return m_finalOutFileName; }
    void ScanInFile();
    // One entity text "<T a="v" ... />" made into a new entity owned by the
    // caller, or null.
    OrvQLNEntity* ScanEntityLine(const std::string& text);
    void RegisterLeftRightType(OrvQLNEntity* relation);
    int DetectInEncoding();
    void CloseInFile();
    int HasBeenRead();
    int HasErrorOccurred() const { return m_errorOccurred; }
    const std::vector<OrvQLNEntity*>& GetEntities() const { return m_entities; }
    // Whether the file gives the entity again, the same, later: the later
    // copy answers for the id, and the structure holds it once.
    bool IsGivenAgain(const OrvQLNEntity* entity) const { return m_givenAgain.count(entity) != 0; }
    std::vector<OrvQLNEntity*> GetEntitiesOfTypes(const std::map<std::string, std::string>& types) const;
    // The lines as read (and as the authorship note changed them); made on
    // the first call, the scan itself keeps the file in one piece.
    const std::vector<std::string>& GetLines() const;
    // The same lines one at a time, without the copy GetLines keeps for the
    // rest of the run.
    size_t GetLineCount() const { return LineCount(); }
    std::string_view GetLine(size_t index) const { return Line(index); }
    // Each line whose first character after blanks (spaces, tabs) is "<", in
    // file order: visit(line, index), the line as GetLine gives it.
    void ForEachLtLine(const std::function<void(std::string_view, size_t)>& visit) const;
    OrvQLNEntity* GetEntityAtLine(int line, int isStart) const;
    // For a run that will not write this file back: the values its entities
    // hold as views of the text are copied (each repeated short value once)
    // and the text is let go, with its lines. False, keeping everything,
    // while an output file is open; a later WriteOutFile ends the run.
    bool ReleaseText();
    bool HasReleasedText() const { return m_textReleased; }
    void MapFrom121Style();
    void WriteOutFile();
    void AdjustAuthorship();
    void CloseOutFile();
    void CopyToFinal();
    void Dump();

    // Option settings carried in the file's repair-options note.
    std::string Getj0NoteOptions();
    void Handlej0NoteOptions();

    // Additional entities: written after the last scanned entity, each once
    // (AsmQLNEntities collects those of the assembly structure).
    void AddAddtlEntity(OrvQLNEntity* entity);
    int GetDebugLevel() const { return m_debugLevel; }
    const std::vector<OrvQLNEntity*>& GetAddtlEntities() const { return m_addtlEntities; }
    int HasAddtlEntities() const { return m_addtlEntities.empty() ? 0 : 1; }
    void WriteAddtlEntities();

private:
    OrvQLNFile() = default;

    void ReadLines();
    // A line past the limit of the format, cut with a warning.
    void CutLongLine(size_t index);
    void ScanPass(int pass);
    // An entity the scan made: in the arena (destroyed, never deleted) or on the heap.
    struct ScannedDelete
    {
        bool inArena = false;
        void operator()(OrvQLNEntity* entity) const;
    };
    using ScannedEntity = std::unique_ptr<OrvQLNEntity, ScannedDelete>;
    void HandleScannedEntity(int pass, ScannedEntity entity, int startLine, int endLine);
    // Whether a kept entity holds the id already (the grid then names no id
    // of its own). The same entity again is noted as given again; another
    // one under the id ends the run, naming the id and the lines of both.
    bool IsGivenBefore(OrvQLNEntity* entity, int startLine, int endLine);
    // Tells the arena about how much the entities after this place of the
    // text will take.
    void ExpectArenaUse(size_t readUpTo);
    // Where each piece of a gathered entity text came from, so that values
    // that stand unchanged in the file's text are kept as views into it.
    struct TextPiece
    {
        size_t at = 0;
        const char* source = nullptr;
        size_t size = 0;
        // Whether the piece stands in the file's own text.
        bool inFile = false;
    };
    // Null pieces: every value is copied. With an arena, the entity and its
    // records are placed there.
    // endClassesOnly: the entity serves only to learn a relation's end
    // classes and is dropped right after.
    // kInFile: the text is the element's own lines in the file's text, read
    // in place; their line feeds and indents part names as a blank does, and
    // every value stands in the file (pieces are not asked).
    template <bool kInFile>
    ScannedEntity ScanEntityText(std::string_view text, const std::vector<TextPiece>* pieces, OrvQLNArena* arena,
                                 bool endClassesOnly);
    // An element name as written, its normal form and whether it names a
    // registered type: a file repeats a few names over and over. Kept while
    // the type tables stand as they are.
    struct ElementType
    {
        std::string written;
        std::string normal;
        bool registered = false;
    };
    const ElementType& ElementTypeOf(std::string_view written);
    // Attribute names as written with their numbers, a slot per name picked
    // from its length and letters: a file repeats a few names. Numbers stay
    // for good; what a name stands for changes only with normalizing.
    struct AttrNameSlot
    {
        std::string written;
        OrvQLNEntity::ScannedName facts;
        // Written "Notedata": its value is always copied.
        bool notedata = false;
        bool used = false;
    };
    std::array<AttrNameSlot, 128> m_attrNames;
    int m_attrNamesQlnification = -1;
    const AttrNameSlot& AttrNameOf(std::string_view written);
    std::vector<ElementType> m_elementTypes;
    size_t m_elementTypeNext = 0;
    uint64_t m_elementTypesGeneration = UINT64_MAX;
    // Where a value found at this place of a gathered entity text stands
    // unchanged in the file's text, or null. Only for values without an
    // "&": those have no reference to resolve.
    const char* FileTextAt(const std::vector<TextPiece>* pieces, size_t at, std::string_view value, size_t* hint) const;
    // Where a line holds, outside quoted values and after its first
    // character, the start of an element of a registered type; npos when not.
    size_t SecondElementAt(std::string_view line) const;
    // Ends the run: the scanner reads one element per line range, and two
    // elements in one range would be merged into one.
    void RefuseLayout(int firstLine, int lastLine);
    // A trace line; callers test the level first, so that the text is built
    // only when it is written.
    void Debug(const std::string& context, const std::string& text, const std::string& detail = "");
    // Whether the output stream took every line; a failure is reported once.
    bool CheckOutStream(const char* where);

    int m_debugLevel = 0;
    // Whether QuorelUseQlnFolder is set, as read at the option generation noted.
    unsigned m_useQlnFolderRead = 0;
    bool m_useQlnFolder = false;
    int m_hasBeenScanned = 0;
    int m_errorOccurred = 0;
    std::string m_inFileName;
    std::string m_outFileName;
    std::string m_finalOutFileName;
    std::unique_ptr<std::ifstream> m_inStream;
    std::unique_ptr<OrvReplacingFile> m_outStream;
    // The file in one piece, mapped (or, where that fails, read into a
    // block of its own); lines the run changed are held apart by index.
    // Scanned entities hold views into the text: it never moves while they
    // live, and the text of an earlier scan is kept as long as the file.
    // A block read into has its bytes left as they come when it grows: the
    // file is read over them at once.
    template <typename T> struct Uninitialized : std::allocator<T>
    {
        template <typename U> struct rebind
        {
            using other = Uninitialized<U>;
        };
        Uninitialized() = default;
        template <typename U> Uninitialized(const Uninitialized<U>&) noexcept {}
        template <typename U> void construct(U* place) noexcept { ::new (static_cast<void*>(place)) U; }
        template <typename U, typename... Args> void construct(U* place, Args&&... args)
        {
            ::new (static_cast<void*>(place)) U(std::forward<Args>(args)...);
        }
    };
    struct TextBuffer
    {
        using Bytes = std::vector<char, Uninitialized<char>>;
        OrvMappedFile mapped;
        Bytes read;
        const char* data() const { return mapped.empty() ? read.data() : mapped.data(); }
        size_t size() const { return mapped.empty() ? read.size() : mapped.size(); }
        bool empty() const { return size() == 0; }
    };
    TextBuffer m_inText;
    std::vector<TextBuffer> m_retiredTexts;
    // Lines are found in the text when asked for: only every 64th line's
    // start is kept, and the line asked for last, since callers walk the
    // lines in order.
    static constexpr size_t kLinesPerMark = 64;
    std::vector<size_t> m_lineMarks;
    size_t m_lineCount = 0;
    struct LineCursor
    {
        size_t index = SIZE_MAX;
        size_t start = 0;
        size_t end = 0;
    };
    mutable LineCursor m_lineCursor;
    std::map<size_t, std::string> m_changedLines;
    // Lines of the text that start an element, counted while reading it.
    size_t m_elementStarts = 0;
    // The lines that start an element the first pass reads (an item-revision
    // or visualization relation), noted while reading the text: that pass
    // goes from one to the next instead of over every line.
    struct LineStart
    {
        size_t index = 0;
        size_t start = 0;
    };
    std::vector<LineStart> m_firstPassStarts;
    bool m_firstPassStartsNoted = false;
    size_t LineCount() const { return m_lineCount; }
    // Where the line starting at this offset ends (its line feed or the end of the text).
    size_t LineEnd(size_t start) const;
    // The line after the one asked for last, found here: the passes walk
    // the lines in order.
    std::string_view Line(size_t index) const
    {
        if (index != 0 && index == m_lineCursor.index + 1 && index < m_lineCount && m_changedLines.empty())
        {
            const size_t start = m_lineCursor.end + 1;
            const void* newline = std::memchr(m_inText.data() + start, '\n', m_inText.size() - start);
            const size_t end = newline == nullptr
                                   ? m_inText.size()
                                   : static_cast<size_t>(static_cast<const char*>(newline) - m_inText.data());
            m_lineCursor = LineCursor{index, start, end};
            return std::string_view(m_inText.data() + start, end - start);
        }
        return LineAt(index);
    }
    std::string_view LineAt(size_t index) const;
    mutable std::vector<std::string> m_inLines;
    bool m_textReleased = false;
    mutable bool m_inLinesMade = false;
    std::vector<OrvQLNEntity*> m_addtlEntities;
    std::vector<OrvQLNEntity*> m_entities;
    // The lines of each scanned entity, in file order: neither starts nor
    // ends repeat, so both are ascending.
    struct EntitySpan
    {
        int startLine = 0;
        int endLine = 0;
    };
    // They own the entities they name: these live in the arena.
    std::vector<EntitySpan> m_entitySpans;
    // The span of the kept entity of each id number in the file being
    // scanned, plus one (0: none yet).
    std::vector<uint32_t> m_spanOfIdNumber;
    std::unordered_set<const OrvQLNEntity*> m_givenAgain;
    // m_entities only ever grows, and the entities of a scan follow each
    // other there: a span's entity stands as far after the entity of the
    // last span noted here (first span, its entity's place) as the span
    // after that span.
    std::vector<std::pair<size_t, size_t>> m_spanBases;
    OrvQLNEntity* EntityOfSpan(size_t span) const;
    OrvQLNArena m_arena;
    int m_lastEntityEndLine = -1;
    int m_highestEntityId = 2000;
    int m_inEncoding = 0;
    // A file said to be UTF-8 that holds bytes no UTF-8 text holds: each
    // value that is no UTF-8 is read as ISO 8859-1, with a warning.
    bool m_latin1InUTF8 = false;
    bool m_outStreamFailed = false;
    // The relation type and end classes registered last and the type
    // tables' generation after it.
    struct EndClasses
    {
        uint64_t generation = UINT64_MAX;
        uint32_t type = UINT32_MAX;
        std::string left;
        std::string right;
    };
    EndClasses m_lastEndClasses;
    // The numbers of the attribute names "Class1" and "Class2", and the
    // normalizing they were asked under.
    struct EndClassNames
    {
        int qlnification = -1;
        bool leftNamed = false;
        uint32_t left = 0;
        bool rightNamed = false;
        uint32_t right = 0;
    };
    EndClassNames m_endClassNames;
    // Set by the entity scan when a text holds the start of a second element.
    bool m_secondElement = false;
    int m_addedCount = 0;
    std::string m_lastOldStyleFile;
    std::string m_last121StyleFile;

    std::vector<std::unique_ptr<OrvQLNEntity>> mOwnedEntities;
    // Made by MakeEntity in the arena: destroyed with the file.
    std::vector<OrvQLNEntity*> mMadeEntities;

public:
    // Process-wide state; a fresh one is the state at process start.
    struct Statics
    {
        std::unique_ptr<OrvQLNFile> instance;
        int outEncoding = 0;
    };

private:
    friend class OrvQLNTestState;
    friend class OrvQLNEntity;
    // Marks an entity this file owns, when it is the run's file, as keeping
    // its new values in the file's blocks.
    void KeepTextsOf(OrvQLNEntity* entity);
    static Statics& State();
};
