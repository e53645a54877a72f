// The processed-files report of the statistics store: every recorded file in
// the file log, with its new-or-updated mark, part type and change letters.
#include <algorithm>
#include <fstream>
#include <memory>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "run/OrvRunState.h"
#include "asm/AsmNode.h"
#include "asm/AsmStruct.h"
#include "asm/AsmStructUtils.h"
#include "base/log/OrvLog.h"
#include "base/log/OrvProcessorInfo.h"
#include "base/log/OrvQuorel.h"
#include "options/OrvOpt.h"
#include "base/strings/OrvStringTools.h"
#include "base/system/OrvFileTools.h"
#include "base/system/OrvSystemTools.h"
#include "nxwrapper/ORVNXObject.h"
#include "nxwrapper/ORVNXPart.h"
#include "nxwrapper/ORVNXSysUtils.h"
#include "run/OrvQuorelStats.h"
#include "run/OrvSubAssManager.h"

namespace
{
// Prints the table of files from the store's records and, in a piece of a split run, hands those
// records on to the parent. DumpProcessedFiles and DumpSavedFiles both end in WriteFilesTable, the
// one with a set of paths to leave out, the other with a set of paths to keep. The letter table
// drives both the legend and the letter column, and an index of the master structure supplies node
// and root mark for each row. Types and failed saves reported by pieces are read from the store,
// so they must have been taken in before the table is written.
struct UpdateLetter
{
    char letter;
    QUOR_STATS_TYPE value;
    const char* legend; // null: no legend line
};

// In the order of the letter column.
const UpdateLetter kLetters[] = {
    {'p', QUOR_STATS_WAS_PERSISTIFIED, "@@     p - Part persistification     was  performed"},
    {'A', QUOR_STATS_ATTR_CHANGED, "@@     A - Attribute(s)              were effectively changed"},
    {'a', QUOR_STATS_ATTRINST_CHANGED, "@@     a - Instance name(s)          were effectively changed"},
    {'M', QUOR_STATS_MD_ATTR_CHANGED, "@@     M - MD    Attribute(s)        were effectively changed"},
    {'D', QUOR_STATS_DRW_ATTR_CHANGED, "@@     D - Drwg  Attribute(s)        were effectively changed"},
    {'Z', QUOR_STATS_DSDZ_ATTR_CHANGED, "@@     Z - DSDZ  Attribute(s)        were effectively changed"},
    {'F', QUOR_STATS_RF_ATTR_CHANGED, nullptr},
    {'L', QUOR_STATS_ASSOC_CHANGED, "@@     L - File  Link/Assoc(s)       were effectively changed"},
    {'!', QUOR_STATS_TZR_INVALID, "@@     ! - Quellin-Invalidities      were detected"},
    {'f', QUOR_STATS_IS_FAMILY_PART, "@@     f - 'Family part' attribute   was  detected/erased"},
    {'T', QUOR_STATS_C_TRAFO_CHANGED, "@@     T - Child trafo(s)            were effectively changed"},
    {'I', QUOR_STATS_C_STRUCT_CHANGED_ADD, "@@     I - Child instance(s)         were effectively added"},
    {'i', QUOR_STATS_C_STRUCT_CHANGED_ADD_COMP, nullptr},
    {'R', QUOR_STATS_C_STRUCT_CHANGED_REM, "@@     R - Child instance(s)         were effectively removed"},
    {'r', QUOR_STATS_C_STRUCT_CHANGED_REM_COMP, nullptr},
    {'B', QUOR_STATS_C_STRUCT_CHANGED_REM_BROKEN, "@@     B - Broken Child instance(s)  were effectively removed"},
    {'C', QUOR_STATS_HAS_INVALID_CST, "@@     C - Broken Assembly CST(s)    were effectively removed"},
    {'S', QUOR_STATS_HAS_SUPP_CST, "@@     S - Assembly CST(s)           were effectively suppressed"},
    {'X', QUOR_STATS_C_STRUCT_CHANGED_REPL, "@@     X - Child instance(s)         were effectively replaced"},
    {'x', QUOR_STATS_WAS_EXTRACTED, "@@     x - Part extraction           was  performed"},
    {'t', QUOR_STATS_WAS_TRANSIENTIFIED, "@@     t - Part transientification   was  performed"},
};

// The legend lists the letters in an order of its own.
const char kLegendOrder[] = "AaMDZLTIRXBCSf!ptx";

const UpdateLetter* FindLetter(char letter)
{
    // Upper and lower case are different letters here, as with 'A' and 'a'. The pointer leads into
    // the constant table and must not be freed.
    for (const UpdateLetter& entry : kLetters)
        if (entry.letter == letter)
            return &entry;
    return nullptr;
}

bool InGroup(int group, const std::string& name)
{
    using T = OrvStringTools;
    // The number is also the place in the table: group 1 is printed first. A name that fits no
    // group gets no row, though WriteFilesTable still counts it for the column width and for the
    // test whether there is anything to list.
    switch (group)
    {
    case 1: return T::EndsWith(name, "CATProduct") || T::EndsWith(name, "prt") || T::EndsWith(name, "SLDPRT", false);
    case 2:
        return T::EndsWith(name, "CATPart") || T::EndsWith(name, "jt") || T::EndsWith(name, "asm") ||
               T::EndsWith(name, "SLDASM", false);
    default: return OrvFileTools::IsXLSFile(name) != 0;
    }
}

bool SendToColumnIsOn()
{
    // Renaming by save-as is enough alone; otherwise the send-to must be required and activated,
    // with no UUID import being recovered.
    if (OrvOpt::QuorelRenameBySaveAs())
        return true;
    return AsmStructUtils::IsSendToRequired() != 0 && OrvOpt::QuorelActivateSendTo() &&
           !OrvOpt::QuorelRecoverUUIDImport();
}

// The structure's lookups by file, made once per report: asking the
// structure for each listed file walks every node and made the report
// quadratic in large assemblies. First match in node order, as there.
class NodesOfFiles
{
public:
    // Takes a snapshot: the maps hold plain pointers to nodes the structure owns, so an object of
    // this class must not be used after the structure has changed.
    NodesOfFiles()
    {
        const size_t count = static_cast<size_t>(g_MasterAsmStruct.GetNumNodes());
        // The node count is an upper bound for each map, so none has to rehash while it is filled.
        mByPath.reserve(count);
        mCaseBlind.reserve(count);
        mPhysical.reserve(count);
        for (int i = 0; i < g_MasterAsmStruct.GetNumNodes(); ++i)
        {
            AsmNode* node = g_MasterAsmStruct.GetNode(i);
            if (node == nullptr)
                continue;
            const std::string name = node->GetExternalName();
            // emplace leaves an existing entry alone, which gives the first match: if nodes 0 and
            // 3 are both "a.prt", node 0 is kept.
            mCaseBlind.emplace(OrvStringTools::ToUpper(name), node);
            // Nodes without a path are left out; under an empty key the first of them would answer
            // for a file whose path is empty.
            if (!node->GetUniqueExternalFullPath().empty())
                mByPath.emplace(node->GetUniqueExternalFullPath(), node);
            // Components are kept out, so a component that shares its name with a file cannot
            // decide the root mark.
            if (node->IsComponent() == 0)
                mPhysical.emplace(name, node);
        }
    }
    // The node of the file itself, else any node of its name (case ignored).
    AsmNode* Find(const OrvQuorelStats::FileKey& file) const
    {
        // The path decides first. The fallback goes by name alone, so a node from another folder
        // can answer for the file, and null is returned when no node has the name.
        if (const auto found = mByPath.find(file.path); found != mByPath.end())
            return found->second;
        const auto found = mCaseBlind.find(OrvStringTools::ToUpper(file.name));
        return found == mCaseBlind.end() ? nullptr : found->second;
    }
    int IsOrigRoot(const std::string& name) const
    {
        // Case counts here, unlike in Find. A name without a physical node is no root.
        const auto found = mPhysical.find(name);
        return found == mPhysical.end() ? 0 : found->second->IsOrigRoot();
    }

private:
    std::unordered_map<std::string, AsmNode*> mByPath;
    std::unordered_map<std::string, AsmNode*> mCaseBlind;
    std::unordered_map<std::string, AsmNode*> mPhysical;
};

// pieceType: the type the piece that worked on the file gave it, or null.
std::string PartType(AsmNode* node, const std::string& name, const std::string& oldPath, const std::string& newName,
                     const std::string& newPath, const std::string* pieceType)
{
    // The piece's answer wins over all that follows, so the caller passes null where this
    // process's own view should count.
    if (pieceType != nullptr)
        return *pieceType;
    const std::string type = OrvQuorelStats::InstalledHooks().partType(oldPath, node);
    // These two texts are the hook's way of saying it found no type; the guesses below start only
    // after them. The store refuses the same two from a piece's record.
    if (type != "[UNDEFINED PARTTYPE]" && type != "<PARTTYPE : NOT_RETRIEVABLE>")
        return type;
    if (OrvFileTools::IsXLSFile(name) != 0)
        return "DT";
    if (OrvFileTools::FileExists(oldPath) != 0)
    {
        OrvQuorel::Output("Part type cannot be determined even though >" + name + "< exists", "", ORV_OUT_INFO);
        return "???";
    }
    // With equal paths the test above has already shown that the file is absent, so the disk is
    // not asked again.
    if (newPath == oldPath || OrvFileTools::FileExists(newPath) == 0)
        return "N/A";
    OrvQuorel::Output("Part type cannot be determined even though (new) >" + newName + "< exists", "", ORV_OUT_WARNING);
    return "???";
}

std::string PartNumberColumn(AsmNode* node)
{
    // An empty text leaves the column blank: for a file without a node and for an artificial node,
    // which has no part number to show.
    if (node == nullptr || node->IsArtificial() != 0)
        return std::string();
    const bool qualifies = node->GetNXPartTypeAsString() == "PRODUCT" ||
                           node->HasMarker("ASM-NODE-IS-DRW-ORPHAN") != 0 ||
                           node->HasMarker("ASM-NODE-IS-GEO-ORPHAN") != 0;
    std::string choice;
    // GetMarker both tells whether the marker is there and fills choice, so it has to run before
    // the text below is built.
    if (!qualifies || node->GetMarker("ASM-NODE-PARTNUM-CHOICE", choice) == 0)
        return std::string();
    // 26 characters and one blank bring the source under its heading, where "[Derived Partnumber]"
    // takes 20 and is followed by 7 blanks.
    return OrvStringTools::FillUp("[" + node->GetProductIdentifier() + "]", 26, false, ' ') + " [" + choice + "]";
}

// The wrapper reports only warnings while the report runs; its former level
// comes back on every way out.
class WrapperLogLevel
{
public:
    // The former level is read in the initializer, before the body changes it; the other way round
    // the destructor would restore "Warning".
    WrapperLogLevel() : mSaved(ORVNXSysUtils_GetLogLevel()) { ORVNXSysUtils_SetLogLevel("Warning"); }
    ~WrapperLogLevel() { ORVNXSysUtils_SetLogLevel(mSaved); }
    // A copy would restore the level a second time, at the end of its own life.
    WrapperLogLevel(const WrapperLogLevel&) = delete;
    WrapperLogLevel& operator=(const WrapperLogLevel&) = delete;

private:
    int mSaved;
};

// The file's own path; a file known only by a relative path is taken in the
// working folder.
std::string OldPathOf(const OrvQuorelStats::FileKey& file, const std::string& workDir)
{
    if (!file.path.empty() && file.path.front() == '/')
        return file.path;
    // Only the name is appended, so a folder part in a relative path is dropped. workDir has to
    // end in a delimiter.
    return workDir + file.name;
}

// The renamed file lies beside the old one.
std::string NewPathOf(const std::string& oldPath, const std::string& newName)
{
    // "/w/a.prt" with "b.prt" gives "/w/b.prt". Without a slash rfind returns npos, npos + 1 wraps
    // to 0, and the new name stands alone.
    return oldPath.substr(0, oldPath.rfind('/') + 1) + newName;
}
} // namespace

void OrvQuorelStats::DumpProcessedFiles()
{
    ORVNXObject::SetWarnOnRemovedObject(0);
    const WrapperLogLevel level;
    // A reverse run gets the warning summary ahead of the table, and the check report only if the
    // SarnicStats switch is set.
    if (OrvRunState::IsReverseActive())
    {
        DumpWarningSummary();
        if (OrvSystemTools::TestSwitchIsSetTo("SarnicStats") != 0)
            WriteCheckReport();
    }
    // A part whose save failed, also where that was tolerated, left its file
    // as it was: listed, it would read as updated.
    // So is one whose save failed in a piece: the piece left it out of its own.
    std::set<std::string> unsaved;
    if (!OrvRunState::IsReverseActive())
    {
        // KeyOf brings the path into the form of the record keys; WriteFilesTable compares the two
        // as plain text.
        for (const std::string& path : ORVNXPart::GetUnsavedFiles())
            unsaved.insert(KeyOf(path).path);
        // These went through KeyOf when the piece's records were taken in, so they can be merged
        // as they are.
        unsaved.insert(Instance().mPieceUnsaved.begin(), Instance().mPieceUnsaved.end());
    }
    WriteFilesTable("processed the following file(s)", "processed no files", nullptr, &unsaved);
    // A piece's parent writes the table of the whole run from these.
    if (!OrvRunState::IsReverseActive())
        WritePieceFileRecords();
}

void OrvQuorelStats::WritePieceFileRecords()
{
    // Only a sub-process that was given an info file writes records; any other process leaves
    // here.
    if (OrvOpt::QuorelSubProcLevel() <= 0 || !OrvOpt::IsSet(OrvOptId::QuorelLogSubProcInfoFile))
        return;
    std::string path;
    const std::unique_ptr<std::ofstream> out = OrvSubAssManager::OpenSubProcInfoFile("file statistics", path);
    if (out == nullptr)
        return;
    const std::string workDir = OrvSystemTools::GetUniquePath(OrvRunState::GetWorkingDir(0), 0) + "/";
    const std::string pieceId = OrvOpt::QuorelSubProcID();
    const NodesOfFiles nodes;
    std::set<std::string> unsaved;
    for (const std::string& file : ORVNXPart::GetUnsavedFiles())
        unsaved.insert(KeyOf(file).path);
    // A file in the piece's working folder is sent by name: "/tmp/p1/a.prt" with the folder
    // "/tmp/p1/" becomes "a.prt", and the parent puts its own working folder in front. Other files
    // keep their full path.
    const auto write = [&](const FileKey& key, const OrvFileStats* stats)
    {
        PieceFileRecord record;
        record.pieceId = pieceId;
        // The piece works on copies in a folder of its own: its parent knows
        // the files by name.
        record.file = key.path == workDir + key.name ? key.name : key.path;
        // A file without a record counts as existing and is sent as "U".
        record.exists = stats == nullptr || stats->file_exists;
        // The type the table gives before it guesses: the parent guesses itself.
        record.partType = InstalledHooks().partType(key.path, nodes.Find(key));
        // Counting upwards matters: the parser refuses a record whose values do not ascend.
        // Numbers without a flag give null and are passed over, and a flag numbered above
        // QUOR_STATS_WAS_EXTRACTED is not sent.
        if (stats != nullptr)
            for (int value = 0; value <= QUOR_STATS_WAS_EXTRACTED; ++value)
                if (const bool* flag = stats->GetFlag(value); flag != nullptr && *flag)
                    record.values.push_back(value);
        record.unsaved = unsaved.count(key.path) != 0;
        *out << FormatPieceFileRecord(record) << '\n';
    };
    // A record without a name is skipped, as the parser would refuse a line with an empty file
    // field.
    for (const auto& [key, stats] : GetFileStatsMap())
        if (!key.name.empty())
            write(key, &stats);
    // A failed save may concern a file the store has no record of. It is sent all the same,
    // without values, so that the parent can leave the file out of its table.
    for (const std::string& file : unsaved)
        if (Instance().mByPath.count(file) == 0)
            write(KeyOf(file), nullptr);
    // Closing writes out what is still buffered, so the stream is tested afterwards: a full disk
    // may show only now.
    out->close();
    if (!*out)
        OrvQuorel::PrintSevereWarning("Cannot write the file statistics into >" + path + "<");
}

void OrvQuorelStats::DumpSavedFiles(const std::vector<SavedFile>& saved)
{
    // With nothing saved there is no table at all, not even a headline.
    if (saved.empty())
        return;
    ORVNXObject::SetWarnOnRemovedObject(0);
    const WrapperLogLevel level;
    std::set<std::string> paths;
    for (const SavedFile& file : saved)
    {
        // A file no step has recorded yet gets its record, new or not as the save saw it.
        if (Instance().Lookup(file.path) == nullptr)
            AddStats(file.path, file.created ? QUOR_STATS_FILEEXISTS_NOT : QUOR_STATS_FILEEXISTS);
        // The set holds key paths, the form WriteFilesTable compares with. Records of files that
        // were not saved are thereby kept out of the table.
        paths.insert(KeyOf(file.path).path);
    }
    WriteFilesTable("saved the following file(s) before the run failed", "saved no files", &paths);
}

// A file is listed if it is in only and not in without; a null set puts no limit. The two sets
// change what is printed, not the store.
void OrvQuorelStats::WriteFilesTable(const std::string& headline, const std::string& noneLine,
                                     const std::set<std::string>* only, const std::set<std::string>* without)
{
    const bool reverse = OrvRunState::IsReverseActive();
    const bool sendTo = SendToColumnIsOn();
    const std::string separator = "@@ " + std::string(76, '=');
    FileStatsMap files;
    const FileStatsMap* listed = &GetFileStatsMap();
    // An empty set excludes nothing; dropping it here spares the copy of all records below.
    if (without != nullptr && without->empty())
        without = nullptr;
    if (only != nullptr || without != nullptr)
    {
        // The filtered copy lives as long as this call, so listed and the pointers in groups may
        // lead into it.
        for (const auto& entry : *listed)
            if ((only == nullptr || only->count(entry.first.path) != 0) &&
                (without == nullptr || without->count(entry.first.path) == 0))
                files.insert(entry);
        listed = &files;
    }
    // At least 12, so that the heading "@@ Filename" with its 11 characters fits; a longer file
    // name widens the column for all rows.
    int width = 12;
    for (const auto& entry : *listed)
        width = std::max(width, static_cast<int>(entry.first.name.size()));
    const std::string product = OrvProcessorInfo::GetInstance()->GetProductName(0);
    OrvLog& log = *smpFileLog;
    log << OrvLogAlways << "\n" << separator << "\n";
    // The empty table is closed and flushed here, before the legend and the column headings.
    if (listed->empty())
    {
        log << OrvLogAlways << "@@ " << product << " " << noneLine << "\n" << separator << "\n" << std::flush;
        return;
    }
    log << OrvLogAlways << "@@ " << product << " " << headline << "\n" << separator << "\n";
    if (!reverse)
    {
        log << OrvLogAlways << "@@ N - (N)on-exist.file or (N)ew file was created\n"
            << "@@ U - Existing file/instance of file was (U)pdated - UpdateTypes:\n";
        // F, i and r are not in the legend order and have no legend text, so they can stand in the
        // column unexplained. HasStats is asked without regard to only and without, so the legend
        // can name a letter that no listed row shows.
        for (const char letter : std::string(kLegendOrder))
        {
            const UpdateLetter* entry = FindLetter(letter);
            if (entry != nullptr && entry->legend != nullptr && HasStats(entry->value) != 0)
                log << OrvLogAlways << entry->legend << "\n";
        }
        log << OrvLogAlways << "@@\n";
    }
    log << OrvLogAlways << "@@ (**)  denotes the root prt(s)\n"
        << "@@ (***) denotes an artificial root prt (if any)\n"
        << separator << "\n";
    std::string heading = OrvStringTools::FillUp("@@ Filename", width, false, ' ');
    if (reverse)
        heading += "          [PrtType] [Derived Partnumber]       [Partnumber Source]";
    else
        heading += std::string("          PrtType   N/U  ") + "UpdateTypes " + (sendTo ? " New Filename" : "");
    log << OrvLogAlways << heading << "\n" << separator << "\n";

    // Stays in force when the structure has no artificial root, so a file of this name is marked
    // with three stars even then.
    std::string artificialRoot = "ARR00000000.prt";
    if (g_MasterAsmStruct.HasArtificialRoot() != 0)
    {
        if (AsmNode* root = g_MasterAsmStruct.GetRootNode(); root != nullptr)
            artificialRoot = root->GetExternalName();
    }
    const std::string workDir = OrvSystemTools::GetUniquePath(OrvRunState::GetWorkingDir(0), 0) + "/";
    const bool dumpLocks = OrvSystemTools::TestSwitchIsSetTo("DumpLocks") != 0;
    // Built once, after the early return for an empty table. The structure must not change until
    // the last row is written.
    const NodesOfFiles nodes;
    // A part this process saved is typed as this process holds it; one only
    // a piece worked on, as that piece saw it.
    std::set<std::string> savedHere;
    // Again in key form, as the rows look themselves up by file.path.
    for (const ORVNXPart::SavedFile& saved : ORVNXPart::GetSavedFiles())
        savedHere.insert(KeyOf(saved.path).path);
    const auto& pieceTypes = Instance().mPieceTypes;
    // The files of each group, sorted out in one walk over the records.
    std::vector<const FileStatsMap::value_type*> groups[3];
    // The groups hold pointers to the map's entries, not copies, so nothing may be added to or
    // removed from that map until the rows are out. Groups count from 1, the array from 0.
    for (const auto& entry : *listed)
        for (int group = 1; group <= 3; ++group)
            if (InGroup(group, entry.first.name))
                groups[group - 1].push_back(&entry);
    for (const auto& group : groups)
    {
        for (const auto* entry : group)
        {
            const FileKey& file = entry->first;
            const OrvFileStats& stats = entry->second;
            const std::string& name = file.name;
            // The number is the count of stars. The artificial root is tested first, so it gets
            // three even if it is an original root as well.
            const int rootMark = name == artificialRoot ? 3 : (nodes.IsOrigRoot(name) != 0 ? 2 : 0);
            std::string newName = name;
            if (sendTo)
            {
                // An old name is paired with its new one. A file that already bears a new name
                // gets no row of its own, and a name that is neither is shown as "<unknown>".
                if (AsmStructUtils::IsOldSendtoName(name, 0) != 0)
                    newName = AsmStructUtils::GetNewSendtoName(name);
                else if (AsmStructUtils::IsNewSendtoName(name, 0) != 0)
                    continue;
                else
                    newName = "<unknown>";
                if (newName == name)
                    newName = "<identical>";
            }
            const std::string oldPath = OldPathOf(file, workDir);
            // A failed run names no new file that is not there: a rename cut
            // short (a failed clone, a failed rename piece) left the file
            // under its old name.
            if (only != nullptr && sendTo && newName != "<identical>" && newName != "<unknown>" &&
                OrvFileTools::FileExists(NewPathOf(oldPath, newName)) == 0 && OrvFileTools::FileExists(oldPath) != 0)
                newName = "<identical>";
            // With a placeholder such as "<identical>" this is no real path, which is why the test
            // below asks for that word and not only for the file.
            const std::string newPath = NewPathOf(oldPath, newName);
            // Without the rename column each row is listed. With it, a row needs a file on disk
            // under the old or new name, an unchanged name, or one of the two recorded changes.
            // Within this loop the variable hides the outer pointer of the same name.
            const bool listed = Counts(stats, QUOR_STATS_WAS_TRANSIENTIFIED) ||
                                Counts(stats, QUOR_STATS_WAS_PERSISTIFIED) || !sendTo ||
                                OrvFileTools::FileExists(oldPath) != 0 || newName == "<identical>" ||
                                OrvFileTools::FileExists(newPath) != 0;
            if (!listed)
                continue;
            AsmNode* node = nodes.Find(file);
            // For a part saved here the search is skipped and end() taken, which leaves pieceType
            // null and lets PartType ask the hook.
            const auto fromPiece = savedHere.count(file.path) != 0 ? pieceTypes.end() : pieceTypes.find(file.path);
            const std::string* pieceType = fromPiece != pieceTypes.end() ? &fromPiece->second : nullptr;
            const std::string type = OrvStringTools::FillUp(
                "[" + PartType(node, name, oldPath, newName, newPath, pieceType) + "]", 10, false, ' ');
            std::string nameColumn = name;
            if (rootMark != 0)
                nameColumn += " (" + std::string(static_cast<size_t>(rootMark), '*') + ") ";
            // The 7 extra characters hold the longest mark, " (***) ", so a marked name does not
            // push the next column. With the leading "@@ " that makes width + 10, where the
            // heading puts its type column too.
            nameColumn = OrvStringTools::FillUp(nameColumn, width + 7, false, ' ');
            if (reverse)
            {
                log << OrvLogAlways << "@@ " << nameColumn << type << PartNumberColumn(node) << "\n";
                // A reverse run has no N/U mark and no letters; the part number takes their place.
                continue;
            }
            std::string letters;
            std::string details;
            // The letters come in table order, whatever the order of the changes: a file with
            // changed attributes and an added instance shows "AI". The long texts are gathered
            // meanwhile and printed under the row.
            for (const UpdateLetter& entry : kLetters)
            {
                const bool* flag = stats.GetFlag(entry.value);
                if (flag == nullptr || !*flag)
                    continue;
                letters += entry.letter;
                AppendLongChanges(file.path, entry.value, std::string(1, entry.letter), width + 13, details);
            }
            // Balances can be negative: printed signed.
            if (dumpLocks)
                letters += " OC=" + std::to_string(stats.open_balance) + " LU=" + std::to_string(stats.lock_balance);
            // Padding is needed only when the new name follows; 12 is the length of "UpdateTypes "
            // in the heading.
            if (sendTo)
                letters = OrvStringTools::FillUp(letters, 12, false, ' ');
            // The mark and its four blanks fill the five characters of "N/U  " in the heading.
            log << OrvLogAlways << "@@ " << nameColumn << type << (stats.file_exists ? "U" : "N") << "    " << letters
                << (sendTo ? " " + newName : std::string()) << "\n";
            if (!details.empty())
                log << OrvLogAlways << details << "\n";
        }
    }
    log << OrvLogAlways << separator << "\n@@\n" << std::flush;
}
