#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The record of files going in place together (OrvStagedPlacement), kept
// beside them until the last is in: what lets the next run in that folder
// finish a placement that a crash, a kill or a failed move cut short, the way
// a journal lets a database finish a transaction.
//
// One file ".orvplacement_" and six letters or digits, created exclusively.
// Its first half names the places that get new files and the old files that
// go once every new file is in; it is written before the first new file is
// made, so that the next run finds the new files of a placement that never
// began its moves and removes them. Its second half, written once every new
// file is whole and put on disk before the first move, names each move (the
// new file, its place, and which file each of them is) and ends with the line
// "commit": from then on the placement is finished, never undone.
//
// Paths below the record's folder are written relative to it, so that a
// folder moved as a whole keeps its record; every byte that could end or
// split a line or a field is written as \xHH, so no name can forge a line.
class OrvPlacementRecord
{
public:
    // A file's identity: device and inode, and its size and time of change
    // (a file rewritten where it lies keeps its inode); all 0 for no file.
    struct FileId
    {
        std::uint64_t device = 0;
        std::uint64_t inode = 0;
        std::uint64_t size = 0;
        std::uint64_t modified = 0; // nanoseconds
        bool operator==(const FileId& other) const
        {
            return device == other.device && inode == other.inode && size == other.size && modified == other.modified;
        }
    };
    struct Move
    {
        std::string staged;   // the new file beside its place
        std::string target;   // the file it replaces or becomes
        FileId stagedId;      // the new file
        FileId oldId;         // the file in its place before the move; none for a new place
        bool runFile = false; // a file only the run reads: it goes with the run that ended
    };
    struct Content
    {
        std::vector<std::string> targets;
        std::vector<std::string> obsolete;
        std::vector<Move> moves;
        bool committed = false;
    };

    OrvPlacementRecord() = default;
    // Closes the record; it stays on disk (Remove() takes it away).
    ~OrvPlacementRecord();
    OrvPlacementRecord(const OrvPlacementRecord&) = delete;
    OrvPlacementRecord& operator=(const OrvPlacementRecord&) = delete;

    // Creates the record in folder with its first half. False, with the
    // reason, when it cannot be written: then there is no record.
    bool Begin(const std::string& folder, const std::vector<std::string>& targets,
               const std::vector<std::string>& obsolete, std::string& reason);
    // Writes the moves and "commit", and puts the record and its folder entry
    // on disk. False, with the reason, when that fails: the record is then
    // uncommitted (and should be removed).
    bool Commit(const std::vector<Move>& moves, std::string& reason);
    // Takes the record away (the placement is complete, or undone).
    void Remove();
    bool IsOpen() const { return !mPath.empty(); }
    const std::string& Path() const { return mPath; }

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

    static std::string Escape(const std::string& text);
    static bool Unescape(const std::string& text, std::string& out);

    // What the next run found in its folder and did about it.
    struct Finishing
    {
        std::vector<std::string> done;     // each step, for an INFO line
        std::vector<std::string> problems; // what keeps a placement from being finished
        std::string record;                // the record of that placement
    };
    // Finishes every placement that a run ended before left recorded in
    // folder: each committed record's new files still beside their places go
    // in (checked as a save checks a part), its old files go, and the record
    // goes; an uncommitted record goes with the new files it names. Then, with
    // removeLeftovers, the new files that no record names (in folder and
    // beside the places of its records) are removed. Where a record cannot be
    // finished, nothing more is done: problems names the files.
    static Finishing FinishIn(const std::string& folder, bool removeLeftovers);
    // FinishIn, with a line for each step in the log; a placement it cannot
    // finish ends the run (240) before the run reads anything.
    static void FinishEndedRuns(const std::string& folder, bool removeLeftovers);

private:
    bool WriteAll(const std::string& text, std::string& reason);
    std::string Field(const std::string& path) const;

    std::string mFolder;
    std::string mPath;
    int mFd = -1;
};
