/*
 * Keeps the run's inputs in one process-wide record that Edit hands out for filling until Settle
 * sets the flag. The getters read that record at any time, settled or not. The folder tests
 * normalise the path they are given but not the stored folder, so the working folders must be
 * stored in the form GetUniquePath returns.
 */
#include "options/OrvRunInputs.h"

#include "base/log/OrvQuorel.h"
#include "base/strings/OrvStringTools.h"
#include "base/system/OrvFileTools.h"
#include "base/system/OrvFolderTools.h"
#include "base/system/OrvSystemTools.h"

namespace
{
std::string UniqueDirOfPath(const std::string& path)
{
    return OrvSystemTools::GetUniquePath(OrvFileTools::GetDirPath(path));
}

bool LiesDirectlyIn(const std::string& path, const std::string& dir)
{
    // An unset folder holds nothing; without this test a path that normalises to empty text would
    // match it.
    if (dir.empty())
        return false;
    return UniqueDirOfPath(path) == dir || OrvSystemTools::GetUniquePath(path) == dir;
}
} // namespace

const std::string& OrvRunInputs::InFile()
{
    // A reference into the shared record, not a copy: until the inputs are settled, later edits
    // show through it.
    return State().value.inFile;
}

std::string OrvRunInputs::InFileDir()
{
    // The flag lets an input folder count as its own folder; OutFileDir passes false.
    return OrvFolderTools::FileDirOf(InFile(), true);
}

bool OrvRunInputs::InFileEndsWith(const std::string& suffix)
{
    return OrvStringTools::EndsWith(InFile(), suffix, false);
}

const std::string& OrvRunInputs::OutFile()
{
    return State().value.outFile;
}

std::string OrvRunInputs::OutFileDir()
{
    return OrvFolderTools::FileDirOf(OutFile(), false);
}

bool OrvRunInputs::IsForward()
{
    return State().value.forward;
}

bool OrvRunInputs::IsReverse()
{
    return State().value.reverse;
}

int OrvRunInputs::CustMode()
{
    return State().value.custMode;
}

int OrvRunInputs::QlnMode()
{
    return State().value.qlnMode;
}

int OrvRunInputs::QlnSubMode()
{
    return State().value.qlnSubMode;
}

const std::string& OrvRunInputs::WorkingDir()
{
    return State().value.workingDir;
}

const std::string& OrvRunInputs::WorkingBaseDir()
{
    return State().value.workingBaseDir;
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
    const std::string& dir = WorkingDir();
    if (dir.empty())
        return false;
    const std::string d = UniqueDirOfPath(path);
    // A folder that already ends in a slash, such as "/", must not get a second one, or nothing
    // would match.
    const std::string prefix = dir.back() == '/' ? dir : dir + "/";
    // With "/w/run1" stored, "/w/run1/sub/a" passes through its folder "/w/run1/sub", while
    // "/w/run1/a" lies directly in the folder and fails.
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

const std::string& OrvRunInputs::RunTempDir()
{
    return State().value.runTempDir;
}

int OrvRunInputs::SubProcLevel()
{
    return State().value.subProcLevel;
}

int OrvRunInputs::SubProcMode()
{
    return State().value.subProcMode;
}

OrvRunInputs::Value& OrvRunInputs::Edit()
{
    // The passes rely on reading the same inputs from start to end.
    if (State().settled)
        OrvQuorel::Abort("Internal error in OrvRunInputs::Edit, the run's inputs are settled", 1);
    // Only the call is checked, so a caller must not keep this reference beyond Settle.
    return State().value;
}

void OrvRunInputs::Settle()
{
    State().settled = true;
}

bool OrvRunInputs::IsSettled()
{
    return State().settled;
}

OrvRunInputs::Statics& OrvRunInputs::State()
{
    // Built on first use, so it is ready even for static initialisers in other files.
    static Statics state;
    return state;
}
