#pragma once

#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>

#include "base/system/OrvPlacementRecord.h"

class OrvTmpDir;

// Moves a run whose input directory is not local into a local copy of it and,
// at the end, brings every result back.
class OrvRelocator
{
public:
    // What the move needs of the run: the mode ("No", "Smart" or another
    // word for always), the folder to work in (empty: the system's temporary
    // folder), the input path, and how every option value that names one
    // folder comes to name the other.
    struct Settings
    {
        std::string mode;
        std::string parentDir;
        std::string inFile;
        std::function<void(const std::string& find, const std::string& replacement)> rewrite;
        // Names of files only the run itself writes (its log): they come
        // back, but are no place a later run must find unchanged.
        std::set<std::string> runWritten;
    };

    explicit OrvRelocator(const Settings& settings);
    ~OrvRelocator();
    OrvRelocator(const OrvRelocator&) = delete;
    OrvRelocator& operator=(const OrvRelocator&) = delete;

    int IsActive() const { return mActive; }
    std::string GetDirectory() const;
    // Restores the options and puts every result in the input directory the
    // way a save puts a part: every place is checked (a file this user may
    // not write is not replaced), every result is whole beside its place
    // before the first goes in, and a replaced file keeps its mode. A copy
    // the work left as it was brings nothing back: the file it came from may
    // have changed since. A file the work deleted (or renamed) goes from the
    // input directory too, as an old file of that placement, while it is
    // still the file that was copied. What cannot come back stays in a kept
    // folder. The destructor calls it when the owner did not; an abort on the
    // way is reported there, not thrown.
    void Finish();
    // Restores the options and removes the local working directory without
    // bringing anything back: the work there failed, and its copies of the
    // input folder's files are older than the files they came from.
    void Discard();

private:
    // Ends the move and gives the options their input folder back; returns the working directory.
    std::string Deactivate();

    std::unique_ptr<OrvTmpDir> mWorkDir;
    int mActive;
    std::string mInputDir;
    std::function<void(const std::string&, const std::string&)> mRewrite;
    // The copies of the input directory's files, as they were made, and the
    // files they were made from, as they were then.
    std::map<std::string, OrvPlacementRecord::FileId> mCopies;
    std::map<std::string, OrvPlacementRecord::FileId> mOriginals;
    std::set<std::string> mRunWritten;
};
