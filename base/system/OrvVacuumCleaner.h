#pragma once

#include <list>
#include <string>

// Leaves a directory as it found it: every top-level file that appears between
// construction and destruction is deleted.
class OrvVacuumCleaner
{
public:
    explicit OrvVacuumCleaner(const std::string& directory);
    ~OrvVacuumCleaner();
    OrvVacuumCleaner(const OrvVacuumCleaner&) = delete;
    OrvVacuumCleaner& operator=(const OrvVacuumCleaner&) = delete;

    std::string GetDirectory() const { return mDirectory; }

private:
    std::list<std::string> ScanFiles() const;

    std::string mDirectory;
    int mValid = 0;
    std::list<std::string> mFiles;
};
