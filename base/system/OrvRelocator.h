#pragma once

#include <memory>
#include <string>

class OrvTmpDir;

// Moves a run whose input directory is not local into a local copy of it and,
// at the end, brings every result back.
class OrvRelocator
{
public:
    OrvRelocator();
    ~OrvRelocator();
    OrvRelocator(const OrvRelocator&) = delete;
    OrvRelocator& operator=(const OrvRelocator&) = delete;

    int IsActive() const { return mActive; }
    std::string GetDirectory() const;
    // Restores the options and moves every result back. The destructor calls it
    // when the owner did not; an abort on the way is reported there, not thrown.
    void Finish();

private:
    std::unique_ptr<OrvTmpDir> mWorkDir;
    int mActive;
    std::string mInputDir;
};
