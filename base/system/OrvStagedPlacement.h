#pragma once

#include <cstddef>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "base/system/OrvRunMadeFiles.h"

class OrvPlacementRecord;
class OrvReplacingFile;

// Files that go in place together, the way a save puts a part in place: the
// results of a rename or of the pieces of a run, which replace the user's
// parts. First every place is checked (a file this user may not write is
// never replaced, a place that is a link is written into its target), then
// every new file is made whole beside its place, and only then do they go in,
// one rename each. A failure before the first goes in leaves every file as it
// was; a failure or a signal while they go in keeps each new file that is not
// in place yet beside its place (it may be the only copy of what it holds),
// and the run says for each file whether it is new or old and where its new
// file is kept. Old files a rename leaves behind go once every new file is in
// place (AddObsolete), or are the caller's to delete.
//
// Before the first new file is made the placement writes its record
// (OrvPlacementRecord), and before the first move it completes it: the next
// run that holds the folder finishes a placement that a kill, a crash or a
// failed move cut short. The record lies in the folder the run holds (the
// folder of its input, SetRecordFolder), where the next run looks; a run that
// holds none (a piece's child, which works in its own work folder) writes it
// in the deepest folder that holds every place. A new file lies beside the
// file it replaces: for a place that is a link, beside the link's target.
class OrvStagedPlacement
{
public:
    // With sourcesDropped the sources are taken over (moved, not copied)
    // where they lie on the file system of their place: the caller removes
    // their folder afterwards.
    explicit OrvStagedPlacement(bool sourcesDropped);
    // New files not in place are removed, unless the moves had begun.
    ~OrvStagedPlacement();
    OrvStagedPlacement(const OrvStagedPlacement&) = delete;
    OrvStagedPlacement& operator=(const OrvStagedPlacement&) = delete;

    // The regular file source is to take the place of place. A new place
    // (no file there yet) takes the mode and group of modeOf when that file
    // exists, else those of the source, and a file in modeOf's place goes
    // only after this one is in place. Files go in in the order added, but
    // for that.
    // A run file is one only the run reads (a log): once in place it counts
    // among the files the run made for itself, which a failed run removes.
    void Add(const std::string& source, const std::string& place, const std::string& modeOf = std::string(),
             bool runFile = false);
    // As Add, for a new file made beside the one it copies (a new name whose
    // old file stays until the end): once in place it counts among the files
    // the run made, which a run that fails before its saves removes again.
    void AddMade(const std::string& source, const std::string& place, const std::string& modeOf = std::string());
    // As Add, for a source that stays where it is (an old file that a copy
    // of gets a new name): never taken over, also where sources are dropped.
    void AddCopy(const std::string& source, const std::string& place, const std::string& modeOf = std::string());
    // Files whose names (at the top of the placement's places) are files only
    // the run itself writes (its log): they go in like any other, but the
    // next run neither asks their places to be unchanged (it writes such a
    // file itself before it looks) nor puts their new files in.
    void MarkRunWritten(const std::set<std::string>& names);
    // The old file of a rename: it goes once every new file is in place, and
    // a placement cut short that the next run finishes takes it away too. A
    // link is removed itself, never its target. With atEndOfRun it stays
    // until the end of the run, as DeferObsolete() keeps every old file.
    void AddObsolete(const std::string& path, bool atEndOfRun = false);
    // The old files stay when every new file is in: they go at the end of
    // the run (the caller's delete candidates), as a later step of the run
    // may still fail and need them. Only a placement cut short leaves them
    // to the next run, which its record tells.
    void DeferObsolete() { mObsoleteDeferred = true; }
    // Every place is one of the run's results once the moves begin (the
    // files of a rename pass): a file the run made for itself there (the
    // father the pass goes through) then stays however the run ends, unless
    // the first move fails.
    void PlacesAreResults() { mPlacesAreResults = true; }
    // Where the placements of this process record themselves (empty: in the
    // folder that holds a placement's files); the folder the run holds.
    static void SetRecordFolder(const std::string& folder);
    // Names a folder or file the run made for itself in the run's record, so
    // that the next run removes it should this one be killed; false when the
    // record cannot be written (the run still removes it itself).
    // Named before it is made, it has no identity yet: the next run takes
    // what is there for the run's when it is this user's. identityOf: the
    // folder that is about to be renamed into path.
    static bool RecordOwn(const std::string& path, const std::string& identityOf = std::string());
    // What RecordOwn named stays after all: the next run leaves it.
    static void RecordKept(const std::string& path);
    // A record the run leaves for the next one: renames to finish (a failed
    // run's placement not in whole, or old files not deleted), or only what
    // the run made for itself and could not remove (left).
    struct KeptRecord
    {
        std::string path;
        bool renames = false;
        std::vector<std::string> left;
    };
    // The end of the run: its records go, but those the next run has to
    // finish after a failed run, and those that name what the run made for
    // itself (files only it read, folders it made) and could not remove,
    // unless ownFilesKept (the run keeps them on purpose).
    static std::vector<KeptRecord> EndRun(bool failed, bool ownFilesKept = false);
    // The old files of the renames of this run's records that are still
    // there: the renames are not complete while one is.
    static std::vector<std::string> OldFilesLeft();
    // For the signal handler, after the run's own folders went: the records
    // that name nothing the next run must finish go too.
    static void DropRecordsOnSignal();

    // Leaves out files whose place holds the same bytes already (nothing to
    // put in place), then names every place that cannot take its file, one
    // line each ("Cannot put >place< in place, the file is read-only"); two
    // places that are one file (a link to the other, or the same name twice)
    // cannot take two new files. Nothing is written.
    std::vector<std::string> Check();
    // Makes every new file whole beside its place, between the two halves of
    // the record. False, with the reason, when one cannot be made: the others
    // are removed again (files taken over go back), and nothing has changed.
    bool Stage(std::string& reason);
    // Puts the staged files in place, in order, then deletes the old files.
    // False, with the reason, when one cannot go in: those in place stay, the
    // others stay staged (kept, and named by the record for the next run);
    // the new files of run files go. Should the first move fail, every file
    // is as it was and nothing stays beside the places, as after Stage().
    bool PutInPlace(std::string& reason);

    // Check, Stage and PutInPlace in turn; what names the files in the lines
    // ("the renamed files"). A place that cannot take its file ends the run
    // (240) before anything is written, each such place named; so does a
    // failure to stage. A failure while the files go in names each file as
    // new or old, and where the new files not in place are kept, and ends the
    // run. Returns the number of files put in place.
    std::size_t Run(const std::string& what);
    // After Run ended the run: true when a call failed before the first file
    // went in (no place refused its file, none went in).
    bool FailedBeforeTheMoves() const { return mStagingFailed && !mAnyPlaced; }
    // Puts every file of the tree below sourceRoot in its place below
    // targetRoot that way, with the progress line of a copy for each. A name
    // of renamedFrom (a file at the top of the tree that is a new name, with
    // the path of the file that takes it) is added with that file as its
    // modeOf. runFiles: names at the top of the tree that are run files.
    // obsolete: old files that go once every file is in (AddObsolete), or
    // with obsoleteDeferred at the end of the run (DeferObsolete). With
    // moveLines the progress lines are those of a move.
    // Adds every file of the tree below sourceRoot for its place below
    // targetRoot, with the progress line of a copy (or, with moveLines, of a
    // move) for each; renamedFrom and runFiles as for PutTreeInPlace. The
    // sub-folders named in leftOut (relative paths) are not entered. Returns
    // the number of files added.
    std::size_t AddTree(const std::string& sourceRoot, const std::string& targetRoot,
                        const std::map<std::string, std::string>& renamedFrom, const std::set<std::string>& runFiles,
                        bool moveLines, const std::set<std::string>& leftOut = {});
    static std::size_t PutTreeInPlace(const std::string& sourceRoot, const std::string& targetRoot, bool sourcesDropped,
                                      const std::map<std::string, std::string>& renamedFrom,
                                      const std::set<std::string>& runFiles, const std::string& what,
                                      const std::vector<std::string>& obsolete = {}, bool obsoleteDeferred = false,
                                      bool moveLines = false);

    // How each file stands, for the log of a run that failed while the files
    // went in: "new", "old, its new file is kept as >path<", or for a place
    // that held no file "has no file yet, its new file is kept as >path<".
    std::vector<std::string> StateLines() const;
    // Files to put in place after Check() (those left out not counted).
    std::size_t Count() const;
    // The record of the placement while it is on disk; empty otherwise.
    std::string RecordPath() const;

    // A file some placement of this process put in place; created: there
    // was no file in its place before.
    struct PlacedFile
    {
        std::string path;
        bool created = false;
    };
    // Every file put in place in this process, in order. Changed with the
    // ending signals blocked, so a signal handler may read it.
    static const std::vector<PlacedFile>& GetPlacedFiles();

    // For the signal handler, async-signal-safe. While no file of the
    // placement under way has gone in, its new files are removed: every file
    // is old. Once the moves have begun they stay.
    static void RemoveStagedOnSignal();
    // The files of the placement under way once its moves have begun (0
    // before, or with none under way): the place of the i-th, whether it is
    // in place and, while it is not, its kept new file (null for a file that
    // needed no new one). What the folder holds counts: a new file that is no
    // longer beside its place went in, although the signal came before the
    // placement could note it.
    static std::size_t SignalCount();
    static const char* SignalPlace(std::size_t i);
    static bool SignalPlaced(std::size_t i);
    static const char* SignalKept(std::size_t i);
    // A file in place that the list of placed files does not hold yet (the
    // signal overtook the note of its move) and belongs there, and whether it
    // is new; for the handler's table of saved files.
    static bool SignalUnlisted(std::size_t i);
    static bool SignalCreated(std::size_t i);
    // The record the next run in the folder finishes; null when none.
    static const char* SignalRecord();
    // A record that keeps old files of renames for the next run to delete
    // (their leg in whole, the run ended before it deleted them); null when none.
    static const char* SignalRecordOfOldFiles();

private:
    friend class OrvSystemTestState;
    // Forgets the files placed so far: the state at program start.
    static void ForgetPlacedFiles();

    enum class State
    {
        Pending,   // added, not yet looked at
        Unchanged, // its place holds the same bytes: nothing to do
        Staged,    // whole beside its place
        Placed,    // in place
    };
    struct Entry
    {
        std::string source;
        std::string place;  // as the caller named it
        std::string target; // the file written: the place, or the target of the link in its place
        std::string modeOf;
        bool runFile = false;
        bool made = false;
        bool copied = false;
        bool runWritten = false;
        State state = State::Pending;
        bool existed = false;
        std::unique_ptr<OrvReplacingFile> file;
        // What the run had registered its place as, until the moves began.
        std::optional<OrvRunMadeFiles::Kind> released;
    };
    bool StageOne(std::size_t index, std::string& reason);
    std::vector<std::size_t> MoveOrder() const;
    bool BeginRecord(std::string& reason);
    bool CommitRecord(std::string& reason);
    // The leg went nowhere (every file as it was) or in whole.
    void AbandonRecord();
    void CompleteRecord();
    std::vector<std::string> ObsoleteFiles() const;
    std::vector<std::string> DeferredObsoleteFiles() const;
    void DeleteObsolete();
    void DiscardStaged();
    void Withdraw();

    bool mSourcesDropped;
    bool mObsoleteDeferred = false;
    // An old file that could not be deleted: the record keeps it for the next run.
    bool mOldFileKept = false;
    bool mPlacesAreResults = false;
    bool mMovesBegun = false;
    bool mAnyPlaced = false;
    bool mStagingFailed = false;
    std::vector<Entry> mEntries;
    std::vector<std::string> mObsolete;
    std::set<std::string> mObsoleteAtEnd;
    // The run's record that holds this placement's leg (owned by the process).
    OrvPlacementRecord* mRecord = nullptr;
    bool mRecordCommitted = false;
    // Folders made for new files; removed again when nothing went in.
    std::vector<std::string> mMadeFolders;
    // What the signal handler reads, sized once before staging begins: the
    // places, each new file's path once it exists, and whether it is in place.
    std::vector<const char*> mSignalPlaces;
    std::unique_ptr<const char* volatile[]> mSignalStaged;
    std::unique_ptr<volatile int[]> mSignalPlaced;
    // Whether the i-th goes into the list of placed files once in place, and
    // whether there was no file in its place.
    std::vector<int> mSignalListed;
    std::vector<int> mSignalCreated;
    std::string mSignalRecord;
};
