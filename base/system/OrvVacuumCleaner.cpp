#include "base/system/OrvVacuumCleaner.h"

#include <cstdio>
#include <filesystem>
#include <map>

#include "base/system/OrvFileTools.h"
#include "base/system/OrvFolderTools.h"
#include "base/strings/OrvHooks.h"
#include "base/system/OrvSystemTools.h"

namespace fs = std::filesystem;

OrvVacuumCleaner::OrvVacuumCleaner(const std::string& directory)
{
    std::error_code ec;
    if (directory.empty() || !fs::exists(directory, ec))
    {
        OrvHooks::Line(ORV_OUT_SEVERE_WARNING, "Cannot clean to non-existing >" + directory + "<");
        return;
    }
    if (!fs::is_directory(directory, ec))
    {
        OrvHooks::Line(ORV_OUT_SEVERE_WARNING, "Cannot clean non-directory path >" + directory + "<");
        return;
    }
    mValid = 1;
    mDirectory = directory;
    mFiles = ScanFiles();
}

std::list<std::string> OrvVacuumCleaner::ScanFiles() const
{
    return OrvFolderTools::ScanDir(mDirectory, "*", 1, 0, nullptr);
}

OrvVacuumCleaner::~OrvVacuumCleaner()
{
    if (!mValid || OrvSystemTools::TestSwitchIsSetTo("OmitVacuumCleaning"))
        return;
    std::map<std::string, int> differences;
    for (const auto& f : mFiles)
        differences[f] |= 1;
    for (const auto& f : ScanFiles())
        differences[f] |= 2;
    for (const auto& [path, where] : differences)
    {
        if (where == 1)
        {
            OrvHooks::Line(ORV_OUT_WARNING, "Suspicious flow in OrvVacuumCleaner, itor = >" + path + "<");
        }
        else if (where == 2)
        {
            OrvHooks::DebugOutput("OrvVacuumCleaner [OMIT-IN-DIFF]", "Deleting >" + path + "<");
            OrvFileTools::RemoveFile(path);
        }
    }
}
