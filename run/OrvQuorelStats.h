#pragma once

#include <compare>
#include <cstdint>
#include <functional>
#include <map>
#include <ostream>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "run/OrvFileStats.h"
#include "run/QuorStatsType.h"

class AsmNode;

// The one process-wide store of per-file statistics, the fixed texts of the
// statistics values and the end-of-run reports made from them. Components
// record facts about files while the run goes on; the reports read them back.
//
// A file is known by its normalised full path: two files of one name in
// different folders keep a record and an existence verdict each. A name
// without a folder stands for the file of that name beside the input file.
// Lists and reports show the bare file name, in ascending order of names.
class OrvQuorelStats
{
public:
    using NameList = std::vector<std::string>;
    using ValueGroup = std::vector<QUOR_STATS_TYPE>;

    // A recorded file: its bare name first, so that a walk in key order
    // lists files by name (byte-wise, upper case first), then by folder.
    struct FileKey
    {
        std::string name;
        std::string path;
        auto operator<=>(const FileKey&) const = default;
    };
    using FileStatsMap = std::map<FileKey, OrvFileStats>;
    // Part number to the full paths of the files recorded for it.
    using PartNumberMap = std::map<std::string, NameList>;

    // What the reports take from the layers above the store; main/ fills them
    // at start-up. Unfilled, no part type is known.
    struct Hooks
    {
        // The part type of the loaded NX part of that path, else the best
        // guess from the structure's node (which may be null).
        std::function<std::string(const std::string& path, AsmNode* node)> partType;
    };

    virtual ~OrvQuorelStats();
    OrvQuorelStats(const OrvQuorelStats&) = delete;
    OrvQuorelStats& operator=(const OrvQuorelStats&) = delete;

    // ---- Texts of the values (read no state of the store) ---------------
    // Enumerator name; "Unknown statval <n>" for a number that is no value.
    static std::string GetValueName(QUOR_STATS_TYPE value);
    // form 1: label, form 2: code, any other form: the long text.
    static std::string GetValueText(QUOR_STATS_TYPE value, int form);
    static int GetSublistType(QUOR_STATS_TYPE value);
    static std::string GetSublistHeader(QUOR_STATS_TYPE value);
    static std::string GetListHeader(QUOR_STATS_TYPE value);
    static std::string GetWarningText(QUOR_STATS_TYPE value);
    static std::string GetClassificationText(QUOR_STATS_TYPE value);
    static std::string GetClassificationHeader(QUOR_STATS_TYPE value);

    // ---- Report groups, in report order ------------------------------------
    static const ValueGroup& GetCategoryGroup();
    static const ValueGroup& GetInformationGroup();
    static const ValueGroup& GetWarningGroup();
    static const ValueGroup& GetClassificationGroup();

    // ---- Recording and queries --------------------------------------------
    // Every operation that takes a file name finds its record the way
    // AddStats files it. detail: null for none.
    static void AddStats(const std::string& fileName, QUOR_STATS_TYPE value, const std::string* detail = nullptr);
    // The bare names of the files that count under the value, ascending; with
    // a filter only the file it names (at most one entry).
    static NameList MatchStats(QUOR_STATS_TYPE value, const std::string* filter = nullptr);
    // 1 when the value was ever recorded, for any file, existing or not.
    static int HasStats(QUOR_STATS_TYPE value);
    // 1 when the file counts under the value.
    static int HasFile(QUOR_STATS_TYPE value, const std::string& fileName);
    // The detail texts of the file under the value, in recording order.
    static NameList GetSublist(const std::string& fileName, QUOR_STATS_TYPE value);
    static std::string GetSublistInBrackets(const std::string& fileName, QUOR_STATS_TYPE value);
    // Under the test switch "AppendLongChanges": one line per distinct detail
    // text appended to text.
    static void AppendLongChanges(const std::string& fileName, QUOR_STATS_TYPE value, const std::string& tag,
                                  int indent, std::string& text);
    // Adds every recorded file under each part number of its nodes in the
    // master structure; appends again on a second call.
    static void BuildPartNumberMap();
    static std::string GetClassificationLines(QUOR_STATS_TYPE value);
    static std::string GetDisplayName(const std::string& fileName);

    // The statistics callback that the driver registers with the wrapper library.
    static void StatsCallback(const char* fileName, int value);

    // ---- Run reports -----------------------------------------------------
    // The table of every recorded file into the file log: new or updated,
    // part type and one letter per kind of change; in reverse runs preceded
    // by the warning summary and, under the test switch "SarnicStats", the
    // check report.
    static void DumpProcessedFiles();
    // A file a save wrote; created: it did not exist before.
    struct SavedFile
    {
        std::string path;
        bool created = false;
    };
    // The same table for a run that failed after saves: only the files the
    // run saved, so that the log names every file the run did change.
    // Nothing is written for an empty list.
    static void DumpSavedFiles(const std::vector<SavedFile>& saved);
    // The files under each warning value, on the console.
    static void DumpWarningSummary();
    // The block of one value; true when it matched a file and was written.
    static bool DumpWarning(QUOR_STATS_TYPE value, int toConsole);
    // The blocks of the classification group, for the error file; empty when
    // no file matched.
    static std::string GetAllWarningTexts();
    static std::string GetWarningTexts(const ValueGroup& values);
    static std::string GetClassificationWarning(QUOR_STATS_TYPE value);
    // The rename report of a global rename into the log; with a list file the
    // renamed pairs (other than the excluded old path) are appended to it.
    static void DumpRenamedFiles(const std::string& rootPath, std::map<std::string, std::string> renamed,
                                 const std::string& listFile, const std::string& excludedPath);

    // ---- Pieces of a split run ---------------------------------------------
    // What a piece hands its parent about one of its files, so that the
    // parent's table is the one a run in one process writes: a
    // "<FILESTATS INFO>" record of the sub-process info file.
    static const char* const PieceFileTag; // "<FILESTATS INFO>"
    struct PieceFileRecord
    {
        // QuorelSubProcID of the piece that wrote it.
        std::string pieceId;
        // The bare name of a file of the piece's folder, else the full path.
        std::string file;
        // Whether the file was there at its first recording (U), or not (N).
        bool exists = false;
        // The part type the piece knows of the file, before the guesses its
        // table makes for a type it does not know.
        std::string partType;
        // The recorded values that have a flag in the record, ascending.
        std::vector<int> values;
        // The piece's save of it failed (tolerated or not).
        bool unsaved = false;
    };
    // The record line, fields escaped, without the line end.
    static std::string FormatPieceFileRecord(const PieceFileRecord& record);
    // 0 on success; 1 for a line that is no such record, with a severe warning.
    static int ParsePieceFileRecord(const std::string& line, PieceFileRecord& record);
    // In a piece: the record of every recorded file and every file whose
    // save failed, appended to the sub-process info file.
    static void WritePieceFileRecords();
    // In the parent, once the piece of that id succeeded: its records join
    // the store. The type a piece gives a file stands in the table unless
    // this process saved the file itself; a file whose save failed in a
    // piece is left out of it, as the piece left it out of its own.
    static void TakePieceFileRecords(const std::string& pieceId);
    // The info file starts anew (its set-up removes an old one): the next
    // records are read from its beginning.
    static void RestartPieceFileRecords();

    // ---- Check report -----------------------------------------------------
    // "Sarnic_<root name>.txt" in the output file's folder: the recorded
    // inconsistencies of products and NX parts by category, by document, as
    // additional information and as a summary by part number.
    static void WriteCheckReport();
    static void DumpReportHeader();
    static void DumpReportSections();
    static void DumpCategory(QUOR_STATS_TYPE value);
    static void DumpDocuments();
    static void DumpDocument(const std::string& fileName);
    static void DumpSummary();
    static void DumpSummaryRows(const std::string& partNumber, const std::string& fileName, int& firstRow);
    // onlyListedKinds: only values whose details are part numbers, instance
    // names or other names (sublist types 2 to 4).
    static void DumpSublist(const std::string& fileName, QUOR_STATS_TYPE value, int indent, int onlyListedKinds,
                            const std::string& prefix);
    static void DumpReportEnd();
    static void DumpFileList(QUOR_STATS_TYPE value);

    // Output of the reports: toConsole not 0 writes to the console log at its
    // current message level, 0 to the check report being written (nothing
    // while no check report is being written).
    static void WriteIndented(int indent, const std::string& text, int toConsole);
    static void Write(const std::string& text, int toConsole);
    static void WriteEndl(int toConsole);
    static void WriteLine(const std::string& text, int toConsole);
    static void WriteIndentedLine(int indent, const std::string& text, int toConsole);
    // Only to the check report, and only when the value is not empty.
    static void WriteLabelledLine(const std::string& label, const std::string& value, int toConsole);

    // ---- Read by the reports -------------------------------------------------
    static const FileStatsMap& GetFileStatsMap();
    static const PartNumberMap& GetPartNumberMap();
    // The record of a file, found the way AddStats files it; null when none.
    static const OrvFileStats* FindFileStats(const std::string& fileName);
    // Whether the record counts under the value in the file lists.
    static bool Counts(const OrvFileStats& record, int value);

    static Hooks& InstalledHooks();

private:
    friend class OrvRunTestState;
    OrvQuorelStats();
    static OrvQuorelStats& Instance();
    // The hooks until the driver installs its own.
    static Hooks DefaultHooks();
    void Init();
    // The processed-files table of the recorded files (only: of those with
    // these keys; without: but those with these keys) under its headline, or
    // the line for none.
    static void WriteFilesTable(const std::string& headline, const std::string& noneLine,
                                const std::set<std::string>* only, const std::set<std::string>* without = nullptr);

    // The key under which a file name is recorded; its path is also the path
    // on which the file's existence is tested.
    static FileKey KeyOf(const std::string& fileName);
    // The record of a file name: a recorded path as it stands, else the key
    // the name is recorded under.
    const FileStatsMap::value_type* Lookup(const std::string& fileName) const;
    // The files that count under the value, in key order; with a filter only
    // the file it names.
    std::vector<const FileKey*> Match(QUOR_STATS_TYPE value, const std::string* filter) const;
    void TraceMatch(QUOR_STATS_TYPE value, const std::string* filter, std::vector<const FileKey*>& result) const;

    std::ostream* mCheckReportStream = nullptr;
    ValueGroup mCategoryGroup;
    ValueGroup mInformationGroup;
    ValueGroup mWarningGroup;
    ValueGroup mClassificationGroup;
    std::map<int, std::string> mRecordedValues;
    FileStatsMap mFileStats;
    // The records by full path: every question about one file is one lookup.
    std::unordered_map<std::string, FileStatsMap::iterator> mByPath;
    // The files that count under each value, in key order: a list of one
    // value reads only its own files.
    struct KeyOrder
    {
        bool operator()(const FileKey* a, const FileKey* b) const { return *a < *b; }
    };
    std::unordered_map<int, std::set<const FileKey*, KeyOrder>> mByValue;
    PartNumberMap mPartNumbers;
    // From the pieces' records, by full path: the part type a piece gave the
    // file, the files whose save failed in a piece.
    std::unordered_map<std::string, std::string> mPieceTypes;
    std::set<std::string> mPieceUnsaved;
    // How far the parent has read the info file: pieces only append to it.
    std::uintmax_t mInfoFileRead = 0;
    Hooks mHooks;
};
