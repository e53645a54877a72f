#include "base/system/OrvTmpFile.h"
#include "base/system/OrvSystemCall.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <regex>
#include <vector>

#include "base/system/OrvFileTools.h"
#include "base/system/OrvRunTempFolder.h"
#include "base/strings/OrvHooks.h"
#include "base/system/OrvSystemTools.h"

namespace
{
OrvTmpFile::Statics gTmpFileState;
} // namespace

OrvTmpFile::OrvTmpFile(const std::string& name, int keep) : mKeep(keep)
{
    mName = std::string(OrvSystemTools::Itoa(OrvSystemTools::GetPID())) + "_" +
            OrvSystemTools::Itoa(gTmpFileState.fileCounter) + "_" + name;
    ++gTmpFileState.fileCounter;
    std::string dir = OrvSystemTools::TrimPathDelim(OrvHooks::GetWorkingDir());
    if (dir.empty())
        dir = ".";
    mPath = OrvSystemTools::GetUniquePath(dir + OrvSystemTools::PathDelimStr() + mName, 0);

    struct stat dirStat
    {
    };
    const bool shared = ::stat(dir.c_str(), &dirStat) == 0 && (dirStat.st_mode & S_IWOTH);
    if (shared)
    {
        // A folder shared with other users: a fresh file under an unpredictable
        // name, created here, instead of a predictable one that someone may hold.
        const std::string stem = dir + "/" + OrvSystemTools::Itoa(OrvSystemTools::GetPID()) + "_" +
                                 OrvSystemTools::Itoa(gTmpFileState.fileCounter - 1) + "_XXXXXX_";
        std::string pattern = stem + name;
        std::vector<char> buffer(pattern.begin(), pattern.end());
        buffer.push_back('\0');
        const int fd = OrvSystemCall::MakeTempFile(buffer.data(), O_CLOEXEC, static_cast<int>(name.size() + 1));
        if (fd >= 0)
        {
            ::close(fd);
            mPath = OrvSystemTools::GetUniquePath(buffer.data(), 0);
            mName = mPath.substr(mPath.find_last_of('/') + 1);
            Own();
            return;
        }
    }
    if (OrvFileTools::FileExists(mPath))
        OrvFileTools::RemoveFile(mPath);
    Own();
}

void OrvTmpFile::Own()
{
    // A file the run makes for itself in a user's folder goes with the run
    // however it ends (the next run removes what a kill left, by its name).
    if (!mKeep)
        OrvRunTempFolder::AddOwnFile(mPath);
}

OrvTmpFile::~OrvTmpFile()
{
    if (!mKeep && OrvFileTools::FileExists(mPath))
        OrvFileTools::RemoveFile(mPath);
    if (!mKeep)
        OrvRunTempFolder::ForgetOwnFile(mPath);
}

bool OrvTmpFile::IsLeftOverName(const std::string& name)
{
    // The names the program gives its temporary files, behind the process
    // id and the counter (and, in a shared folder, six letters or digits).
    static const std::regex shapes(R"([0-9]+_[0-9]+_([A-Za-z0-9]{6}_)?)"
                                   R"((zipContents\.txt|zipEntries\.txt|zipEntryKinds\.txt|CalibrationFile\.txt)"
                                   R"(|__syslogcopy__|4715_TaskList\.raw|4715_TaskList\.txt))");
    return std::regex_match(name, shapes);
}

int OrvTmpFile::AppendLine(const std::string& line)
{
    OrvFileTools::OrvAppendLine(mPath, line);
    if (!OrvFileTools::FileExists(mPath))
    {
        OrvHooks::Line(ORV_OUT_SEVERE_WARNING, "Cannot append a line to >" + mPath + "<");
        return 1;
    }
    return 0;
}

OrvTmpFile::Statics& OrvTmpFile::State()
{
    return gTmpFileState;
}
