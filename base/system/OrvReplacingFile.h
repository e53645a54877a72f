#pragma once

#include <ostream>
#include <streambuf>
#include <string>
#include <vector>

// The one way a run replaces or creates a file: the content goes into a new
// file beside the target, created exclusively under a name nobody can guess,
// and takes the target's place in one rename only when every write, the flush
// and the close succeeded. A crash, a full disk or an exception leaves the old
// file or the new one, never a torn one and never none. The new file keeps the
// mode of the file it replaces, and its group where the user may set it. A
// file the user may not write is not replaced. A symbolic link in the target's
// place is replaced itself: nothing planted there can send the write elsewhere.
class OrvReplacingFile : public std::ostream
{
public:
    // Opens the new file beside target; IsOpen() tells whether that worked and
    // Reason() why not.
    explicit OrvReplacingFile(const std::string& target, std::size_t blockSize = 1 << 20);
    // Drops the new file unless Commit() put it in place.
    ~OrvReplacingFile() override;
    OrvReplacingFile(const OrvReplacingFile&) = delete;
    OrvReplacingFile& operator=(const OrvReplacingFile&) = delete;

    bool IsOpen() const { return mBuffer.Fd() >= 0; }
    // Writes what is left, closes the new file and renames it over the target.
    // False (with Reason()) when anything failed; the target is then untouched.
    // sync puts the data on disk before the rename.
    bool Commit(bool sync = false);
    // Commit in two steps, for files that go in place together: Stage()
    // completes the new file beside the target (written, mode and group set,
    // closed), PutInPlace() renames it over the target. Between the two the
    // new file is whole; a failure of either leaves the target untouched.
    bool Stage(bool sync = false);
    bool PutInPlace();
    // Takes the file source as the new file, by a rename that moves no data
    // (the source is gone afterwards); false, with nothing changed, when the
    // source is no regular file or lies on another file system: then write
    // the content instead. A file taken over that does not go in place goes
    // back to the source's name.
    bool TakeOver(const std::string& source);
    // The staged file stays where it is when the object goes (it may be the
    // only copy of what it holds); TempPath() names it.
    void Keep() { mKeep = true; }
    // Drops the new file; the target stays as it is.
    void Discard();
    // The mode the file gets in place of the one it replaces (a copy keeps its source's).
    void SetMode(unsigned mode) { mMode = mode; }
    // The group the new file gets where the user may set it (-1: as made).
    void SetGroup(long group) { mGroup = group; }
    // True when a file was in the target's place when this was opened.
    bool Replaces() const { return mReplaces; }
    const std::string& Reason() const { return mReason; }
    const std::string& FinalPath() const { return mFinalPath; }
    const std::string& TempPath() const { return mTempPath; }

private:
    // Removes the new file, or gives a file taken over back to its source.
    void DropNewFile();

    class Buffer : public std::streambuf
    {
    public:
        explicit Buffer(std::size_t blockSize);
        void Attach(int fd) { mFd = fd; }
        int Fd() const { return mFd; }
        // Writes what is gathered; false once any write failed.
        bool Flush();
        // Gives the block back: nothing more is written (a staged file waits
        // with many others for its move).
        void Drop();
        int Error() const { return mError; }

    protected:
        int_type overflow(int_type c) override;
        int sync() override;

    private:
        int mFd = -1;
        // The block starts small and grows up to the block size while the
        // file does: a block of a megabyte for every file, small ones too,
        // cost more than writing them.
        std::size_t mLimit;
        std::vector<char> mBlock;
        int mError = 0;
    };

    Buffer mBuffer;
    std::string mFinalPath;
    std::string mTempPath;
    std::string mReason;
    // The source of a file taken over, while it is not in place.
    std::string mTakenFrom;
    unsigned mMode = 0;
    // The group of the file replaced; -1 when there was none.
    long mGroup = -1;
    bool mReplaces = false;
    bool mStaged = false;
    bool mKeep = false;
};
