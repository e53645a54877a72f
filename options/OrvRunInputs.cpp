#include "options/OrvRunInputs.h"

#include "base/strings/OrvHooks.h"
#include "base/strings/OrvOpt.h"
#include "base/system/OrvFileTools.h"
#include "base/system/OrvFolderTools.h"
#include "base/system/OrvRunTempFolder.h"
#include "base/system/OrvSystemTools.h"

namespace
{
std::string UniqueDirOfPath(const std::string& path)
{
    return OrvSystemTools::GetUniquePath(OrvFileTools::GetDirPath(path));
}

bool LiesDirectlyIn(const std::string& path, const std::string& dir)
{
    if (dir.empty())
        return false;
    return UniqueDirOfPath(path) == dir || OrvSystemTools::GetUniquePath(path) == dir;
}
} // namespace

std::string OrvRunInputs::InFile()
{
    return OrvOpt::InFile();
}

std::string OrvRunInputs::InFileDir()
{
    return OrvFolderTools::FileDirOf(InFile(), true);
}

std::string OrvRunInputs::OutFile()
{
    return OrvOpt::OutFile();
}

std::string OrvRunInputs::OutFileDir()
{
    return OrvFolderTools::FileDirOf(OutFile(), false);
}

bool OrvRunInputs::IsForward()
{
    return OrvHooks::IsForwardActive();
}

bool OrvRunInputs::IsReverse()
{
    return OrvHooks::IsReverseActive();
}

int OrvRunInputs::CustMode()
{
    return OrvHooks::GetCustMode();
}

std::string OrvRunInputs::WorkingDir()
{
    return OrvHooks::GetWorkingDir(0);
}

std::string OrvRunInputs::WorkingBaseDir()
{
    return State().workingBaseDir;
}

void OrvRunInputs::SetWorkingBaseDir(const std::string& dir)
{
    State().workingBaseDir = dir;
}

bool OrvRunInputs::IsInWorkingDir(const std::string& path)
{
    return LiesDirectlyIn(path, WorkingDir());
}

bool OrvRunInputs::IsInWorkingBaseDir(const std::string& path)
{
    return LiesDirectlyIn(path, WorkingBaseDir());
}

bool OrvRunInputs::IsInWorkingSubDir(const std::string& path)
{
    // Below the folder means under it at a delimiter: "/w/run10" is not
    // below "/w/run1".
    const std::string dir = WorkingDir();
    if (dir.empty())
        return false;
    const std::string d = UniqueDirOfPath(path);
    const std::string prefix = dir.back() == '/' ? dir : dir + "/";
    return d != dir && d.compare(0, prefix.size(), prefix) == 0;
}

bool OrvRunInputs::IsInWorkingDirOrSubDir(const std::string& path)
{
    return IsInWorkingDir(path) || IsInWorkingSubDir(path);
}

bool OrvRunInputs::IsInWorkingDirs(const std::string& path)
{
    return IsInWorkingBaseDir(path) || IsInWorkingDir(path) || IsInWorkingSubDir(path);
}

std::string OrvRunInputs::RunTempDir()
{
    return OrvRunTempFolder::Get();
}

int OrvRunInputs::SubProcLevel()
{
    return OrvOpt::QuorelSubProcLevel();
}

int OrvRunInputs::SubProcMode()
{
    return OrvOpt::IsSet(OrvOptId::QuorelSubProcMode) ? OrvOpt::Int(OrvOptId::QuorelSubProcMode, kMainSubProcMode)
                                                      : kMainSubProcMode;
}

OrvRunInputs::Statics& OrvRunInputs::State()
{
    static Statics state;
    return state;
}
