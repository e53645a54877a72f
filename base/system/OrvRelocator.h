#pragma once

#include <functional>
#include <memory>
#include <string>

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
    };

    explicit OrvRelocator(const Settings& settings);
    ~OrvRelocator();
    OrvRelocator(const OrvRelocator&) = delete;
    OrvRelocator& operator=(const OrvRelocator&) = delete;

    int IsActive() const { return mActive; }
    std::string GetDirectory() const;
    // Restores the options and moves every result back. The destructor calls it
    // when the owner did not; an abort on the way is reported there, not thrown.
    void Finish();
    // Restores the options and removes the local working directory without
    // bringing anything back: the work there failed, and its copies of the
    // input folder's files are older than the files they came from.
    void Discard();

private:
    std::unique_ptr<OrvTmpDir> mWorkDir;
    int mActive;
    std::string mInputDir;
    std::function<void(const std::string&, const std::string&)> mRewrite;
};
