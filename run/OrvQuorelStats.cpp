/*
 * Keeps one record per file and answers which files count under a value. AddStats normalises the
 * name through KeyOf, settles the file's existence at its first recording and then sets flags,
 * detail texts or balances. The records live in mFileStats; mByPath and mByValue are indexes that
 * point into it, so the three must change together. Queries go through Lookup for one file or
 * Match for all files of a value, and Counts decides in both cases. BuildPartNumberMap is run
 * after the recording, as it only covers files known by then.
 */
#include "run/OrvQuorelStats.h"

#include <algorithm>
#include <unordered_map>

#include "asm/AsmInstanceNames.h"
#include "asm/AsmNode.h"
#include "asm/AsmStruct.h"
#include "base/log/OrvQuorel.h"
#include "base/strings/OrvError.h"
#include "base/strings/OrvStringTools.h"
#include "base/system/OrvFileTools.h"
#include "base/system/OrvFolderTools.h"
#include "base/system/OrvSystemTools.h"
#include "options/OrvRunInputs.h"

namespace
{
// Sorting comes first because std::unique removes only neighbouring duplicates: b, a, b becomes a,
// b. The list is taken by value, so the caller's order is untouched.
OrvQuorelStats::NameList SortedUnique(OrvQuorelStats::NameList texts)
{
    std::sort(texts.begin(), texts.end());
    texts.erase(std::unique(texts.begin(), texts.end()), texts.end());
    return texts;
}

const char* const kAddStats = "OrvQuorelStats::AddStats";
const char* const kMatchStats = "OrvQuorelStats::MatchStats";
} // namespace

// ---------------------------------------------------------------------------
// Instance

OrvQuorelStats::Hooks OrvQuorelStats::DefaultHooks()
{
    // A callable default means the reports can ask for a part type before a hook is installed;
    // calling an empty std::function would throw.
    Hooks hooks;
    hooks.partType = [](const std::string&, AsmNode*) { return std::string("<PARTTYPE : NOT_RETRIEVABLE>"); };
    return hooks;
}

OrvQuorelStats::OrvQuorelStats() : mHooks(DefaultHooks())
{
    Init();
}

OrvQuorelStats::~OrvQuorelStats() = default;

OrvQuorelStats& OrvQuorelStats::Instance()
{
    // Constructed at the first call, so the store is ready however early a component records
    // something.
    static OrvQuorelStats instance;
    return instance;
}

// Returns the store to its empty state and fills the report groups. The hooks are left alone, so
// those already installed outlast a reset.
void OrvQuorelStats::Init()
{
    mCheckReportStream = nullptr;
    mRecordedValues.clear();
    // Both indexes hold pointers or iterators into mFileStats and would dangle if they kept
    // entries after it is cleared.
    mByValue.clear();
    mByPath.clear();
    mFileStats.clear();
    mPartNumbers.clear();
    mPieceTypes.clear();
    mPieceUnsaved.clear();
    mInfoFileRead = 0;
    // Assignment, not appending, so another call does not double the group. These 30 entries and
    // the three pushed below make up the 33.
    mCategoryGroup = {QUOR_STATS_C_STRUCT_CHANGED_ADD,
                      QUOR_STATS_C_STRUCT_CHANGED_REM,
                      QUOR_STATS_C_STRUCT_CHANGED_ADD_COMP,
                      QUOR_STATS_C_STRUCT_CHANGED_REM_COMP,
                      QUOR_STATS_C_STRUCT_CHANGED_REPL_COMP_BY_FILE,
                      QUOR_STATS_C_STRUCT_USE_COMP_FOR_FILE,
                      QUOR_STATS_C_STRUCT_HAS_BROKEN_MISS,
                      QUOR_STATS_C_STRUCT_HAS_BROKEN_UUID,
                      QUOR_STATS_HAS_INVALID_CST,
                      QUOR_STATS_HAS_BROKEN_DT,
                      QUOR_STATS_IS_FAMILY_PART,
                      QUOR_STATS_WAS_TRANSIENTIFIED,
                      QUOR_STATS_WAS_PERSISTIFIED,
                      QUOR_STATS_IDENT_FILES,
                      QUOR_STATS_ATTR_CHANGED,
                      QUOR_STATS_C_TRAFO_CHANGED,
                      QUOR_STATS_RF_ATTR_CHANGED,
                      QUOR_STATS_MD_ATTR_CHANGED,
                      QUOR_STATS_DRW_ATTR_CHANGED,
                      QUOR_STATS_DSDZ_ATTR_CHANGED,
                      QUOR_STATS_ASSOC_CHANGED,
                      QUOR_STATS_TZR_INVALID,
                      QUOR_STATS_ATTRINST_CHANGED,
                      QUOR_STATS_C_STRUCT_HAS_ASYNCH,
                      QUOR_STATS_C_STRUCT_HAS_TEMPLATE,
                      QUOR_STATS_C_STRUCT_HAS_REPERR,
                      QUOR_STATS_C_STRUCT_HAS_FLEXIBLE,
                      QUOR_STATS_C_STRUCT_HAS_INACTIVE,
                      QUOR_STATS_C_STRUCT_HAS_RELCFL,
                      QUOR_STATS_WAS_EXTRACTED};
    mInformationGroup = {QUOR_STATS_FILEEXISTS, QUOR_STATS_FILEEXISTS_NOT, QUOR_STATS_C_STRUCT_HAS_COMP,
                         QUOR_STATS_NONASSOC_DRAW};
    mWarningGroup = {QUOR_STATS_C_STRUCT_HAS_BROKEN,   QUOR_STATS_C_STRUCT_HAS_COMP,
                     QUOR_STATS_C_STRUCT_HAS_FLEXIBLE, QUOR_STATS_C_STRUCT_HAS_INACTIVE,
                     QUOR_STATS_C_STRUCT_HAS_RELCFL,   QUOR_STATS_HAS_INVALID_CST,
                     QUOR_STATS_HAS_BROKEN_DT,         QUOR_STATS_NONASSOC_DRAW,
                     QUOR_STATS_IS_FAMILY_PART,        QUOR_STATS_TZR_INVALID};
    mClassificationGroup = {QUOR_STATS_IDENT_FILES, QUOR_STATS_C_STRUCT_HAS_TEMPLATE, QUOR_STATS_C_STRUCT_HAS_REPERR};
    // Appended last, after the other groups: the check report goes through 53
    // a second time here, and its readers count on the 33 entries.
    mCategoryGroup.push_back(QUOR_STATS_C_STRUCT_HAS_BROKEN);
    mCategoryGroup.push_back(QUOR_STATS_C_STRUCT_HAS_FLEXIBLE);
    mCategoryGroup.push_back(QUOR_STATS_NONASSOC_DRAW);
}

// Hands out a reference to the store's own hooks, so an assignment through it takes effect at
// once.
OrvQuorelStats::Hooks& OrvQuorelStats::InstalledHooks()
{
    return Instance().mHooks;
}

// ---------------------------------------------------------------------------
// Report groups

const OrvQuorelStats::ValueGroup& OrvQuorelStats::GetCategoryGroup()
{
    return Instance().mCategoryGroup;
}
const OrvQuorelStats::ValueGroup& OrvQuorelStats::GetInformationGroup()
{
    return Instance().mInformationGroup;
}
const OrvQuorelStats::ValueGroup& OrvQuorelStats::GetWarningGroup()
{
    return Instance().mWarningGroup;
}
const OrvQuorelStats::ValueGroup& OrvQuorelStats::GetClassificationGroup()
{
    return Instance().mClassificationGroup;
}

// ---------------------------------------------------------------------------
// Recording and queries

// Existence decides for 0 and 1; files that appear in several revisions are
// listed even when missing, every other fact only for existing files.
bool OrvQuorelStats::Counts(const OrvFileStats& record, int value)
{
    if (value == QUOR_STATS_FILEEXISTS)
        return record.file_exists;
    if (value == QUOR_STATS_FILEEXISTS_NOT)
        return !record.file_exists;
    // Null for values without a flag, such as the open and lock recordings; they count for no file
    // and show up only in the balances.
    const bool* flag = record.GetFlag(value);
    if (flag == nullptr)
        return false;
    if (value == QUOR_STATS_IDENT_FILES)
        return *flag;
    return *flag && record.file_exists;
}

OrvQuorelStats::FileKey OrvQuorelStats::KeyOf(const std::string& fileName)
{
    // Nodes without a file come with an empty name: one record for all of them.
    if (fileName.empty())
        return FileKey{};
    std::string path = fileName;
    // An empty result is taken as the sign that the name has no folder part.
    if (OrvFileTools::ExtractFileName(fileName).empty())
    {
        // A bare name lies beside the input file. Without an input folder the
        // name stands as it is: recording must never fail.
        try
        {
            path = OrvRunInputs::InFileDir() + fileName;
        }
        catch (const OrvError&)
        {
            path = fileName;
        }
    }
    // Recording and lookup both pass through here, so different spellings that normalise to the
    // same path share one record.
    path = OrvSystemTools::GetUniquePath(path, 0);
    return FileKey{OrvFileTools::GetFileName(path), path};
}

const OrvQuorelStats::FileStatsMap::value_type* OrvQuorelStats::Lookup(const std::string& fileName) const
{
    // A key as the reports pass it is taken as it stands.
    auto found = mByPath.find(fileName);
    // The first search saves the normalising for paths that come from the store itself. A miss is
    // no verdict yet, as the caller may have used a bare name or another spelling.
    if (found == mByPath.end())
        found = mByPath.find(KeyOf(fileName).path);
    // The address is that of the map's own element, which stays put while further files are added.
    return found == mByPath.end() ? nullptr : &*found->second;
}

const OrvFileStats* OrvQuorelStats::FindFileStats(const std::string& fileName)
{
    const FileStatsMap::value_type* entry = Instance().Lookup(fileName);
    return entry == nullptr ? nullptr : &entry->second;
}

void OrvQuorelStats::AddStats(const std::string& fileName, QUOR_STATS_TYPE value, const std::string* detail)
{
    OrvQuorelStats& self = Instance();
    const bool trace = OrvSystemTools::TestSwitchIsSetTo("StatsAddStats") != 0;
    if (trace)
        OrvQuorel::DebugOutput(kAddStats, "val = " + GetValueName(value) + " filename = " + fileName);

    // Each recording replaces the name of the one before, so only the last file per value is kept.
    // HasStats needs no more than the presence of the entry.
    self.mRecordedValues[value] = fileName;

    FileKey key = KeyOf(fileName);
    auto found = self.mByPath.find(key.path);
    if (found == self.mByPath.end())
    {
        // Existence is settled here, once. A first recording of 0 or 1 is believed without looking
        // at the disk, and other values test the path. A later 0 or 1 for the same file changes
        // nothing, so the lists in mByValue never need an entry taken out.
        OrvFileStats record;
        record.file_existence_is_defined = true;
        if (value == QUOR_STATS_FILEEXISTS)
            record.file_exists = true;
        else if (value == QUOR_STATS_FILEEXISTS_NOT)
            record.file_exists = false;
        else
            record.file_exists = !key.path.empty() && OrvFileTools::FileExists(key.path) != 0;
        // Copied before the key is moved into the map, because its path is unspecified afterwards
        // and mByPath still needs it.
        const std::string path = key.path;
        const auto inserted = self.mFileStats.emplace(std::move(key), std::move(record)).first;
        found = self.mByPath.emplace(path, inserted).first;
        // Existence has no flag in the record, so the file is entered under 0 or 1 here, whatever
        // value was being recorded.
        self.mByValue[inserted->second.file_exists ? QUOR_STATS_FILEEXISTS : QUOR_STATS_FILEEXISTS_NOT].insert(
            &inserted->first);
    }
    OrvFileStats& record = found->second->second;

    if (bool* flag = record.GetFlag(value))
    {
        if (!*flag)
        {
            *flag = true;
            // For a missing file the flag is set but the file stays out of the list, unless the
            // value is the one for several revisions. Listing and HasFile thus agree, since both
            // rest on Counts.
            if (Counts(record, value))
                self.mByValue[value].insert(&found->second->first);
        }
        // Outside the test above on purpose: the flag is set once, but each recording adds its
        // text, and repeated texts are kept.
        if (detail != nullptr)
            record.GetDetails(value)->push_back(*detail);
    }
    else if (value == QUOR_STATS_OPEN)
        ++record.open_balance;
    else if (value == QUOR_STATS_CLOSE)
        --record.open_balance;
    else if (value == QUOR_STATS_LOCK)
        ++record.lock_balance;
    else if (value == QUOR_STATS_UNLOCK)
        --record.lock_balance;

    if (trace)
    {
        OrvQuorel::DebugOutput(kAddStats,
                               fileName + (record.file_exists ? " exists as per pStat->file_exists"
                                                              : " does not exist as per pStat->file_exists"));
        OrvQuorel::DebugOutput(kAddStats,
                               fileName + (record.file_existence_is_defined ? " file_existence_is_defined = TRUE "
                                                                            : " file_existence_is_defined = FALSE"));
    }
}

std::vector<const OrvQuorelStats::FileKey*> OrvQuorelStats::Match(QUOR_STATS_TYPE value,
                                                                  const std::string* filter) const
{
    std::vector<const FileKey*> result;
    if (OrvSystemTools::TestSwitchIsSetTo("StatsMatchStats") != 0)
    {
        // The traced walk must give the same result as the indexed paths below, so a change to the
        // rule for counting belongs in Counts, not here.
        TraceMatch(value, filter, result);
        return result;
    }
    if (filter != nullptr)
    {
        // The reports ask once per file and value: one lookup instead of a walk.
        const FileStatsMap::value_type* entry = Lookup(*filter);
        // An unknown file gives an empty result, the same as a known one that does not count.
        if (entry != nullptr && Counts(entry->second, value))
            result.push_back(&entry->first);
        return result;
    }
    // The files of a value are kept in order as they are recorded.
    const auto files = mByValue.find(value);
    // find is used rather than operator[], which would add an empty set for each value asked about
    // and cannot be called in a const method.
    if (files != mByValue.end())
        result.assign(files->second.begin(), files->second.end());
    return result;
}

// The same answer by a walk over every record, telling each step.
void OrvQuorelStats::TraceMatch(QUOR_STATS_TYPE value, const std::string* filter,
                                std::vector<const FileKey*>& result) const
{
    // Looked up once before the walk. Comparing key addresses in the loop then suffices, because
    // each file has a single element in the map.
    const FileStatsMap::value_type* wanted = filter != nullptr ? Lookup(*filter) : nullptr;
    OrvQuorel::DebugOutput(kMatchStats, "entering with " + (filter != nullptr ? *filter : std::string("NULL")) +
                                            " and val = " + GetValueName(value));
    // The values 10 to 17 all have a flag, which is what allows GetFlag to be dereferenced below.
    // Widening the range to a value without a pair would dereference null.
    const bool attributeValue = value >= QUOR_STATS_ATTR_CHANGED && value <= QUOR_STATS_DSDZ_ATTR_CHANGED;
    for (const auto& [key, record] : mFileStats)
    {
        const bool add = Counts(record, value) && (filter == nullptr || (wanted != nullptr && &wanted->first == &key));
        OrvQuorel::DebugOutput(kMatchStats, "traversing " + key.path);
        if (attributeValue)
            OrvQuorel::DebugOutput(kMatchStats, std::string("pStat->") + OrvFileStats::GetFlagName(value) + " = " +
                                                    (*record.GetFlag(value) ? "1" : "0") +
                                                    " pStat->file_exists = " + (record.file_exists ? "1" : "0"));
        OrvQuorel::DebugOutput(kMatchStats, "traversing " + key.path + ", add = " + (add ? "1" : "0"));
        if (add)
        {
            result.push_back(&key);
            OrvQuorel::DebugOutput(kMatchStats, "traversing " + key.path + ", pushback!");
        }
    }
}

OrvQuorelStats::NameList OrvQuorelStats::MatchStats(QUOR_STATS_TYPE value, const std::string* filter)
{
    NameList names;
    // Two files of one name in different folders give that name twice, since only the bare part of
    // the key is passed on.
    for (const FileKey* key : Instance().Match(value, filter))
        names.push_back(key->name);
    return names;
}

int OrvQuorelStats::HasStats(QUOR_STATS_TYPE value)
{
    // Differs from HasFile: a change recorded only for a missing file gives 1 here and 0 there.
    return Instance().mRecordedValues.count(value) != 0 ? 1 : 0;
}

int OrvQuorelStats::HasFile(QUOR_STATS_TYPE value, const std::string& fileName)
{
    const OrvFileStats* record = FindFileStats(fileName);
    return record != nullptr && Counts(*record, value) ? 1 : 0;
}

OrvQuorelStats::NameList OrvQuorelStats::GetSublist(const std::string& fileName, QUOR_STATS_TYPE value)
{
    const OrvFileStats* record = FindFileStats(fileName);
    if (record == nullptr)
        return {};
    // The record is const, so this picks the overload that adds nothing: a value without texts
    // gives the empty list, and null means it has no pair at all.
    const OrvFileStats::DetailList* details = record->GetDetails(value);
    if (details == nullptr)
    {
        OrvQuorel::PrintSevereWarning("Internal error in Stats handling");
        return {};
    }
    return *details;
}

std::string OrvQuorelStats::GetSublistInBrackets(const std::string& fileName, QUOR_STATS_TYPE value)
{
    std::string result;
    // Texts b, a, b give "[a][b]", whatever order they were recorded in.
    for (const std::string& text : SortedUnique(GetSublist(fileName, value)))
        result += "[" + text + "]";
    return result;
}

void OrvQuorelStats::AppendLongChanges(const std::string& fileName, QUOR_STATS_TYPE value, const std::string& tag,
                                       int indent, std::string& text)
{
    if (!OrvSystemTools::TestSwitchIsSetTo("AppendLongChanges"))
        return;
    // A negative indent counts as 0, since its conversion to size_t would ask for a huge string.
    // Indent 2 and tag T give "@@", two blanks and "(T) ".
    const std::string prefix = "@@" + std::string(static_cast<size_t>(std::max(indent, 0)), ' ') + "(" + tag + ") ";
    for (const std::string& change : SortedUnique(GetSublist(fileName, value)))
    {
        // The line break goes before a line, so it also parts the first change from text the
        // caller already had, and none is left at the end.
        if (!text.empty())
            text += "\n";
        text += prefix + change;
    }
}

void OrvQuorelStats::BuildPartNumberMap()
{
    OrvQuorelStats& self = Instance();
    // The structure's nodes by path and by name, gathered once: asking the
    // structure for every recorded file walks every node each time.
    std::unordered_map<std::string, std::vector<AsmNode*>> byPath;
    std::unordered_map<std::string, std::vector<AsmNode*>> byName;
    byPath.reserve(static_cast<size_t>(g_MasterAsmStruct.GetNumNodes()));
    byName.reserve(static_cast<size_t>(g_MasterAsmStruct.GetNumNodes()));
    for (int i = 0; i < g_MasterAsmStruct.GetNumNodes(); ++i)
    {
        AsmNode* node = g_MasterAsmStruct.GetNode(i);
        if (node == nullptr)
            continue;
        // Each node is entered under its name, but under a path only if it has one; otherwise all
        // nodes without a path would be taken for the record with the empty path.
        byName[node->GetExternalName()].push_back(node);
        if (!node->GetUniqueExternalFullPath().empty())
            byPath[node->GetUniqueExternalFullPath()].push_back(node);
    }
    for (const auto& [key, record] : self.mFileStats)
    {
        // The nodes of the file itself; a file the structure knows only by
        // name takes the nodes of that name.
        const std::vector<AsmNode*>* nodes = nullptr;
        // The path is tried first so that files of one name in different folders get their own
        // nodes; the name alone could mix them.
        if (const auto found = byPath.find(key.path); found != byPath.end())
            nodes = &found->second;
        else if (const auto named = byName.find(key.name); named != byName.end())
            nodes = &named->second;
        if (nodes == nullptr)
            continue;
        NameList numbers;
        for (AsmNode* node : *nodes)
        {
            const NameList ofNode = AsmInstanceNames::GetSNRList(node);
            numbers.insert(numbers.end(), ofNode.begin(), ofNode.end());
        }
        // Several nodes of one file often share a part number; removing duplicates here enters the
        // file's path once per number. As the walk follows key order, the paths under a number are
        // sorted by file name.
        for (const std::string& partNumber : SortedUnique(std::move(numbers)))
            self.mPartNumbers[partNumber].push_back(key.path);
    }
}

std::string OrvQuorelStats::GetClassificationLines(QUOR_STATS_TYPE value)
{
    std::string result;
    for (const std::string& name : MatchStats(value))
    {
        // Breaks stand only between lines, so no match gives an empty text and the last line has
        // no line end.
        if (!result.empty())
            result += "\n";
        result += OrvStringTools::FillUp(name, 35, false, ' ') + GetClassificationText(value);
    }
    return result;
}

std::string OrvQuorelStats::GetDisplayName(const std::string& fileName)
{
    return fileName;
}

void OrvQuorelStats::StatsCallback(const char* fileName, int value)
{
    // Building a std::string from a null pointer is undefined, so such a call is dropped before
    // the conversion. An empty name passes and goes to the shared record of nodes without a file.
    if (fileName == nullptr)
        return;
    AddStats(fileName, static_cast<QUOR_STATS_TYPE>(value), nullptr);
}

// ---------------------------------------------------------------------------
// Read by the reports

const OrvQuorelStats::FileStatsMap& OrvQuorelStats::GetFileStatsMap()
{
    // A reference to the live map, not a copy: files recorded later appear in it, and a reset
    // empties it.
    return Instance().mFileStats;
}

const OrvQuorelStats::PartNumberMap& OrvQuorelStats::GetPartNumberMap()
{
    return Instance().mPartNumbers;
}
