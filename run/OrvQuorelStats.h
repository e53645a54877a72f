#pragma once

#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "run/OrvFileStats.h"
#include "run/QuorStatsType.h"

// The one process-wide store of per-file statistics, and the fixed texts of
// the statistics values. Components record facts about files while the run
// goes on; the end-of-run reports read them back in key order.
//
// Files are keyed by their bare file name: two paths with the same file name
// share one record, and the callers (save decisions, link checks, reports)
// ask by bare name.
class OrvQuorelStats
{
public:
    using NameList = std::vector<std::string>;
    using FileStatsMap = std::map<std::string, OrvFileStats>;
    using PartNumberMap = std::map<std::string, NameList>;
    using ValueGroup = std::vector<QUOR_STATS_TYPE>;
    // Part numbers of a file, as the driver derives them from the structure.
    using PartNumberSource = NameList (*)(const std::string& fileName);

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
    // detail: null for none.
    static void AddStats(const std::string& fileName, QUOR_STATS_TYPE value, const std::string* detail = nullptr);
    // The bare names recorded under the value, ascending; with a filter only
    // the key equal to it (exact, case-sensitive).
    static NameList MatchStats(QUOR_STATS_TYPE value, const std::string* filter = nullptr);
    // 1 when the value was ever recorded, for any file, existing or not.
    static int HasStats(QUOR_STATS_TYPE value);
    // 1 when the bare name of the file name is among MatchStats(value).
    static int HasFile(QUOR_STATS_TYPE value, const std::string& fileName);
    static NameList GetSublist(const std::string& key, QUOR_STATS_TYPE value);
    static std::string GetSublistInBrackets(const std::string& key, QUOR_STATS_TYPE value);
    // Under the test switch "AppendLongChanges": one line per distinct detail
    // text appended to text.
    static void AppendLongChanges(const std::string& key, QUOR_STATS_TYPE value, const std::string& tag, int indent,
                                  std::string& text);
    // Adds every recorded file under each of its part numbers; appends again
    // on a second call.
    static void BuildPartNumberMap();
    static std::string GetClassificationLines(QUOR_STATS_TYPE value);
    static std::string GetDisplayName(const std::string& fileName);
    // The rename report of a global rename into the log; with a list file the
    // renamed pairs (other than the excluded old path) are appended to it.
    static void DumpRenamedFiles(const std::string& rootPath, std::map<std::string, std::string> renamed,
                                 const std::string& listFile, const std::string& excludedPath);

    // The statistics callback that the driver registers with the wrapper library.
    static void StatsCallback(const char* fileName, int value);

    // ---- End-of-run reports -----------------------------------------------------
    // The table of every recorded file into the file log: new or updated,
    // part type and one letter per kind of change; in reverse runs preceded
    // by the warning summary.
    static void DumpProcessedFiles();
    // The files under each warning value, on the console.
    static void DumpWarningSummary();
    // The check report "Sarnic_<root name>.txt" in the output file's folder:
    // the recorded inconsistencies of products and NX parts by category, by
    // document, as additional information and as a summary by part number.
    static void WriteCheckReport();
    // The block of one value; true when it matched a file and was written.
    static bool DumpWarning(QUOR_STATS_TYPE value, int toConsole);
    // The blocks of the classification group, for the error file; empty when
    // no file matched.
    static std::string GetAllWarningTexts();
    static std::string GetWarningTexts(const ValueGroup& values);
    static std::string GetClassificationWarning(QUOR_STATS_TYPE value);

    // ---- Read by the reports -------------------------------------------------
    static const FileStatsMap& GetFileStatsMap();
    static const PartNumberMap& GetPartNumberMap();
    // The check report's output stream; the store never deletes it.
    static std::ofstream* GetCheckReportStream();
    static void SetCheckReportStream(std::ofstream* stream);

    // ---- Tests ----------------------------------------------------------------
    // Back to the state after construction.
    static void Reset();
    // Where BuildPartNumberMap takes the part numbers from; null restores the driver.
    static void SetPartNumberSource(PartNumberSource source);

private:
    OrvQuorelStats();
    static OrvQuorelStats& Instance();
    void Init();

    std::ofstream* mCheckReportStream = nullptr;
    ValueGroup mCategoryGroup;
    ValueGroup mInformationGroup;
    ValueGroup mWarningGroup;
    ValueGroup mClassificationGroup;
    std::map<int, std::string> mRecordedValues;
    FileStatsMap mFileStats;
    PartNumberMap mPartNumbers;
    PartNumberSource mPartNumberSource = nullptr;
};
