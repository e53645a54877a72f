#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <utility>
#include <vector>

// The record of a run's renames and of the files it puts in place together
// (OrvStagedPlacement), kept in the folder the run holds until the run ends:
// what lets the next run in that folder finish what a crash, a kill or a
// failed move cut short, the way a journal lets a database finish a
// transaction.
//
// One file ".orvplacement_" and six letters or digits per run, created
// exclusively and only appended to. It names the folders and files the run
// makes for itself ("own", which the next run removes), and each placement as
// a leg: first the places that get new files, the old files that go once every
// new file is in (each with its identity) and the folders made for new files;
// this half is written before the first new file is made, so that the next
// run finds the new files of a leg that never began its moves and removes
// them. Then, once every new file is whole and before the first move, each
// move (the new file, its place, and which file each of them is) and the line
// "commit", put on disk: from then on the leg is finished, never undone. A leg
// whose first move failed is marked "abandoned": every file of it is as it was;
// one whose moves are all in is marked "placed".
//
// Paths below the record's folder are written relative to it, so that a
// folder moved as a whole keeps its record, and every path is written in one
// normal form (no "." or ".." parts, no doubled "/"), the form the reader
// takes; every byte that could end or split a line or a field is written as
// \xHH, so no name can forge a line.
class OrvPlacementRecord
{
public:
    // A file's identity: device and inode, its size and time of change (a
    // file rewritten where it lies keeps its inode), and its time of birth
    // where the file system keeps one (a file made anew may get the inode of
    // one just removed); all 0 for no file.
    struct FileId
    {
        std::uint64_t device = 0;
        std::uint64_t inode = 0;
        std::uint64_t size = 0;
        std::uint64_t modified = 0; // nanoseconds
        std::uint64_t born = 0;     // nanoseconds; 0 where unknown
        bool operator==(const FileId& other) const
        {
            return SameObject(other) && size == other.size && modified == other.modified;
        }
        // The same file, whatever it holds now: a folder's size and time
        // change with what it holds.
        bool SameObject(const FileId& other) const
        {
            return device == other.device && inode == other.inode &&
                   (born == 0 || other.born == 0 || born == other.born);
        }
    };
    struct Move
    {
        std::string staged;   // the new file beside its place
        std::string target;   // the file it replaces or becomes
        FileId stagedId;      // the new file
        FileId oldId;         // the file in its place before the move; none for a new place
        bool runFile = false; // a file only the run reads: it goes with the run that ended
        // A file only the run writes (its log): the next run writes its own
        // there, so it neither checks the place nor puts the new file in.
        bool runWritten = false;
    };
    // A file that is to go (an old file of a rename), or that the run made
    // for itself (a folder it unpacked or packs in), with what it was.
    struct Named
    {
        std::string path;
        FileId id;
        bool identified = true; // false: a record of an earlier version named the path alone
    };
    struct Leg
    {
        std::vector<std::string> targets;
        std::vector<Named> obsolete;
        std::vector<std::string> madeFolders;
        std::vector<Move> moves;
        bool committed = false;
        bool abandoned = false;
        bool placed = false; // every move is in: only old files and run files may be left
        // The moves were recorded and may have begun: the leg is to be finished.
        bool Open() const { return committed && !abandoned; }
    };
    struct Content
    {
        std::vector<Leg> legs;
        std::vector<Named> own;
    };

    OrvPlacementRecord() = default;
    // Closes the record; it stays on disk (Remove() takes it away).
    ~OrvPlacementRecord();
    OrvPlacementRecord(const OrvPlacementRecord&) = delete;
    OrvPlacementRecord& operator=(const OrvPlacementRecord&) = delete;

    // Creates the record in folder. False, with the reason, when it cannot
    // be written: then there is no record.
    bool Open(const std::string& folder, std::string& reason);
    // Whether path lies below the record's folder.
    bool Holds(const std::string& path) const;
    // A folder or file the run made for itself: the next run removes it.
    // Named before it is made, it has no identity yet; named before it is
    // renamed into its path, it takes the identity of what identityOf is now.
    bool AddOwn(const std::string& path, std::string& reason, const std::string& identityOf = std::string());
    // Starts a leg: its places and the old files that go once its new files
    // are in. An old file must lie below the record's folder.
    bool BeginLeg(const std::vector<std::string>& targets, const std::vector<std::string>& obsolete,
                  std::string& reason);
    // A folder made for a new file of the leg: it goes with a leg that never
    // began its moves.
    bool AddMadeFolder(const std::string& path, std::string& reason);
    // Writes the leg's moves and "commit", and puts the record and its folder
    // entry on disk. False, with the reason, when that fails: the leg is then
    // uncommitted (and its new files should be removed).
    bool CommitLeg(const std::vector<Move>& moves, std::string& reason);
    // What the record named as the run's own stays after all (results kept
    // in it for the user): the next run leaves it.
    bool KeepOwn(const std::string& path, std::string& reason);
    // An old file of the committed leg, named after its moves.
    bool AddObsolete(const std::string& path, std::string& reason);
    // The leg's first move failed: every file of it is as it was.
    bool AbandonLeg(std::string& reason);
    // Every move of the leg is in: the next run looks at its old files and
    // run files only, whatever became of its places since.
    bool LegPlaced(std::string& reason);
    // Whether a leg was committed and not abandoned: the next run has work.
    bool HoldsOpenLeg() const { return mOpenLegs > 0; }
    // A placed leg's old files stay until the end of the run: should it be
    // cut short, the next run deletes them.
    void MarkOldFilesLeft() { mOldFilesLeft = true; }
    bool OldFilesLeft() const { return mOldFilesLeft; }
    // Whether the record names anything the next run would act on.
    bool NamesAnything() const { return mOpenLegs > 0 || mOwnNamed || mOldFilesLeft; }
    // Takes the record away (the run's renames are complete, or undone).
    void Remove();
    bool IsOpen() const { return !mPath.empty(); }
    const std::string& Path() const { return mPath; }
    const std::string& Folder() const { return mFolder; }
    // The open descriptor, for a signal handler's last line; -1 when closed.
    int Descriptor() const { return mFd; }

    // The first and second half of a single leg: Open and BeginLeg, and CommitLeg.
    bool Begin(const std::string& folder, const std::vector<std::string>& targets,
               const std::vector<std::string>& obsolete, std::string& reason);
    bool Commit(const std::vector<Move>& moves, std::string& reason);

    // A name a record has.
    static bool IsRecordName(const std::string& name);
    // A new file's name beside its place: "." + the place's name + ".orvtmp_"
    // and six letters or digits.
    static bool IsStagedName(const std::string& name);
    static bool IsStagedNameOf(const std::string& name, const std::string& placeName);
    // Reads the record at path (its folder resolves the relative paths).
    // False, with the reason, when it is no record this run can trust: not a
    // plain file of this user, or a line it cannot read. A last line cut off
    // (the write of the record was cut short) is left out.
    static bool Read(const std::string& path, Content& content, std::string& reason);
    static FileId IdOf(const std::string& path);
    // The one form a path takes in a record: absolute, every link of its
    // existing folders resolved, no "." or ".." parts, no doubled "/".
    static std::string NormalPath(const std::string& path);

    static std::string Escape(const std::string& text);
    static bool Unescape(const std::string& text, std::string& out);

    // What the next run found in its folder and did about it.
    struct Finishing
    {
        std::vector<std::string> done;     // each step, for an INFO line
        std::vector<std::string> warnings; // what the user is to look at: old files it could not tell
        std::vector<std::string> problems; // what keeps a placement from being finished
        std::string record;                // the record of that placement
        // Its new files kept beside their places, each with its place: what
        // giving that placement up would lose.
        std::vector<std::pair<std::string, std::string>> kept;
    };
    // Finishes what every run that ended before left recorded in folder:
    // each open leg's new files still beside their places go in (checked as
    // a save checks a part), its old files go while each is still the file
    // the record names, lies in the folder and belongs to this user, and the
    // folders and files a run made for itself go; a leg that never began its
    // moves goes with the new files it made. Then, with removeLeftovers, the
    // new files that no record names (in folder and beside the places of its
    // records) are removed. Every step is checked before the first: where a
    // record cannot be finished whole, nothing is done and problems names the
    // files.
    // writtenHere: files this run writes itself before it looks (its log): a
    // move a record names into one of them is taken as one of a file only the
    // ended run wrote, whatever version wrote the record.
    static Finishing FinishIn(const std::string& folder, bool removeLeftovers,
                              const std::set<std::string>& writtenHere = {});
    // What the next run would find to do in the record at path if the run
    // that writes it ended now: the old files of its renames still there,
    // and the files only the run read and the folders and files it made for
    // itself that are still there. Nothing where the record cannot be read.
    struct Left
    {
        std::vector<std::string> oldFiles;
        std::vector<std::string> runFiles;
    };
    static Left LeftIn(const std::string& path);
    // What the user can do about a placement that cannot be finished: mend
    // it, or give it up, and which new files that would lose.
    static std::vector<std::string> WayOut(const Finishing& finishing);
    // FinishIn, with a line for each step in the log; a placement it cannot
    // finish ends the run (240) before the run reads anything, naming the
    // way out.
    static void FinishEndedRuns(const std::string& folder, bool removeLeftovers,
                                const std::set<std::string>& writtenHere = {});

private:
    bool WriteAll(const std::string& text, std::string& reason);
    bool Sync(std::string& reason);
    std::string Field(const std::string& path) const;

    std::string mFolder;
    std::string mPath;
    int mFd = -1;
    int mOpenLegs = 0;
    bool mLegCommitted = false;
    bool mOwnNamed = false;
    bool mOldFilesLeft = false;
};
