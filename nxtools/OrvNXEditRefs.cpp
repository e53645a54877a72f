/*
 * Rewrites the file references inside NX parts by running an external editor on text lists.
 * Callers register old-to-new names first; Process then chooses the executable, takes one file or
 * a list of files, and goes through Setup, Run and Finalize in that order. Setup writes three list
 * files next to the first input, Run passes them to the editor, and Finalize deletes them. Single
 * mode (mInFileMode 1) and multi mode (2) exclude each other until ResetProcessMode, and only
 * single mode has a backup to restore. The steps report failure to each other through mStatus.
 */
#include "nxtools/OrvNXEditRefs.h"

#include <vector>

#include "asm/OrvNXKinematics.h"
#include "base/log/OrvQuorel.h"
#include "options/OrvOpt.h"
#include "base/strings/OrvStringTools.h"
#include "base/system/OrvFileTools.h"
#include "base/system/OrvSystemTools.h"

namespace
{

// Appended to the directory from QuorelNXEditRefsAbsPath; QuorelNXEditRefsRelPath has to bring the
// file name itself.
const char* const kEditorName = "part_file_reference_editor";

// The line comes in as an argument because __LINE__ written here would give this line for every
// caller.
std::string Location(const char* function, int line, const std::string& detail)
{
    return OrvStringTools::InternalError(function, line, __FILE__, detail);
}

// The editor knows JT files by the names of their wrapper parts.
std::string JtToWrapperName(const std::string& name)
{
    // Cuts the three characters of ".jt", so "bolt.jt" becomes "bolt_jt.prt"; other names pass
    // unchanged.
    if (OrvStringTools::EndsWith(name, ".jt"))
        return name.substr(0, name.size() - 3) + "_jt.prt";
    return name;
}

// The 0 stands where other calls pass mShortPath; SetExecutable resolves the path again with that
// setting.
std::string Unique(const std::string& path)
{
    return OrvSystemTools::GetUniquePath(path, 0);
}

// The editor reads its lists line by line and splits mappings at "==>": a
// name holding either, or a quote of its command line, would change what it
// edits.
void RefuseListBreakers(const char* function, const std::string& name)
{
    // Only the full "==>" counts: "a=>b.prt" passes, "a==>b.prt" aborts.
    if (name.find("==>") == std::string::npos && name.find_first_of("\"\r\n") == std::string::npos)
        return;
    OrvQuorel::Abort(std::string(function) + " - Refusing the name >" + name +
                         "< for the reference editor: it holds \"==>\", a quote or a line break",
                     1);
}

} // namespace

// Short paths are the default; the test switch turns them off for the input file and the
// executable.
OrvNXEditRefs::OrvNXEditRefs() : mShortPath(OrvSystemTools::TestSwitchIsSetTo("OmitTildificationForNXEditTool") ? 0 : 1)
{
}

void OrvNXEditRefs::SetExecutableFromOpts()
{
    if (!mActive)
        return;
    const bool relative = OrvOpt::IsSet(OrvOptId::QuorelNXEditRefsRelPath);
    const bool absolute = OrvOpt::IsSet(OrvOptId::QuorelNXEditRefsAbsPath);
    if (relative && absolute)
    {
        OrvQuorel::Abort(Location("OrvNXEditRefs::SetExecutableFromOpts", __LINE__,
                                  "Please do *NOT* specify options -QuorelNXEditRefsRelPath and "
                                  "-QuorelNXEditRefsAbsPath in parallel !"),
                         1);
        return;
    }
    // With neither option set the else branch is taken as well, so the relative path is the
    // default.
    if (absolute)
        SetExecutable(Unique(OrvOpt::QuorelNXEditRefsAbsPath() + OrvSystemTools::PathDelimStr() + kEditorName));
    else
        SetExecutable(Unique(OrvFileTools::GetDirPath(OrvFileTools::GetProgramPath()) + OrvSystemTools::PathDelimStr() +
                             OrvOpt::QuorelNXEditRefsRelPath()));
}

// Candidates are tried in order: the given path, an executable set earlier that still exists, then
// a file of the same name in NXBIN below UGII_BASE_DIR. If none exists, the run aborts with code
// 211.
void OrvNXEditRefs::SetExecutable(const std::string& path)
{
    if (!mActive)
        return;
    if (!mExecutable.empty())
        OrvQuorel::Print("Overwritting current executable >" + mExecutable + "< with >" + path + "<", "",
                         ORV_OUT_WARNING);
    if (OrvFileTools::FileExists(path))
        mExecutable = OrvSystemTools::GetUniquePath(path, mShortPath);
    if (!mExecutable.empty() && OrvFileTools::FileExists(mExecutable))
        return;
    const std::string base = OrvSystemTools::GetEnvVar("UGII_BASE_DIR");
    if (!base.empty())
    {
        // Only the file name of the requested path is kept: "tools/ed" is looked up as NXBIN/ed
        // below the base directory. The member is assigned before the check so that the abort
        // message can name this candidate.
        mExecutable = OrvSystemTools::GetUniquePath(base + "/NXBIN/" + OrvFileTools::GetFileName(path), mShortPath);
        if (OrvFileTools::FileExists(mExecutable))
        {
            OrvQuorel::Print("Option provided NXEdit was not present, continue with executable located in >" + base +
                             "<");
            return;
        }
    }
    OrvQuorel::AbortWithCode(211, "OrvNXEditRefs::SetExecutable - >" + mExecutable + "< does not exist", 1);
}

// A second call in single mode replaces the file, so one object can process files one after the
// other without ResetProcessMode. Changing over from a list does need the reset.
void OrvNXEditRefs::SetInFile(const std::string& path)
{
    if (!mActive)
        return;
    if (mInFileMode == 2)
    {
        OrvQuorel::Abort(Location("OrvNXEditRefs::SetInFile", __LINE__, "Use in single OR in multi mode!"), 1);
        return;
    }
    RefuseListBreakers("OrvNXEditRefs::SetInFile", path);
    mInFileMode = 1;
    mInFile = OrvSystemTools::GetUniquePath(path, mShortPath);
    if (!OrvFileTools::FileExists(mInFile))
        OrvQuorel::Abort("OrvNXEditRefs::SetInFile - >" + mInFile + "< does not exist", 1);
}

void OrvNXEditRefs::AddInFile(const std::string& path)
{
    if (!mActive)
        return;
    if (mInFileMode == 1)
    {
        OrvQuorel::Abort(Location("OrvNXEditRefs::AddInFile", __LINE__, "Use in single OR in multi mode!"), 1);
        return;
    }
    RefuseListBreakers("OrvNXEditRefs::AddInFile", path);
    mInFileMode = 2;
    const std::string unique = OrvSystemTools::GetUniquePath(path, mShortPath);
    if (!OrvFileTools::FileExists(unique))
    {
        OrvQuorel::Abort("OrvNXEditRefs::AddInFile - >" + unique + "< does not exist", 1);
        return;
    }
    // The key is the path as given; the resolved form serves only the existence check. Adding the
    // same path twice leaves one entry.
    mInFiles[path] = "1";
}

// In multi mode the directory of this one file stands for all: the lists are written there, the
// editor starts there, and the directory mappings point there. The files of a list therefore have
// to share one directory.
std::string OrvNXEditRefs::GetFirstInFile() const
{
    if (mInFileMode == 1)
        return mInFile;
    return mInFiles.empty() ? std::string() : mInFiles.begin()->first;
}

void OrvNXEditRefs::AddFileRefMapping(const std::string& oldName, const std::string& newName)
{
    if (!mActive)
        return;
    RefuseListBreakers("OrvNXEditRefs::AddFileRefMapping", oldName);
    RefuseListBreakers("OrvNXEditRefs::AddFileRefMapping", newName);
    // Looked up before the assignment so that the warning can still show the old target. The last
    // mapping for a name wins, and repeating an identical pair gives no warning.
    const auto known = mFileRefMapping.find(oldName);
    if (known != mFileRefMapping.end() && known->second != newName)
        OrvQuorel::Print("Resetting file mapping for >" + oldName + "< (from >" + known->second + "< to >" + newName +
                             "<",
                         "", ORV_OUT_WARNING);
    mFileRefMapping[oldName] = newName;
    OrvQuorel::DebugOutput("OrvNXEditRefs::AddFileRefMapping",
                           OrvStringTools::FillUp(oldName, 30, false, ' ') + " := >" + newName + "<");
}

void OrvNXEditRefs::WriteList(const std::string& function, const std::string& file, const std::list<std::string>& lines)
{
    // Lines are only ever appended below, so a list left from an earlier cycle has to go first or
    // its entries would be edited again.
    if (OrvFileTools::FileExists(file))
        OrvFileTools::RemoveFile(file);
    // An empty mapping is nothing to edit: Run says so and skips the editor.
    if (lines.empty())
        return;
    for (const std::string& line : lines)
        OrvFileTools::OrvAppendLine(file, line);
    if (!OrvFileTools::FileExists(file))
        OrvQuorel::Abort(function + " - Could not write >" + file + "<", 1);
}

void OrvNXEditRefs::WriteFilesToProcessFile()
{
    std::list<std::string> lines;
    // Single mode writes the resolved path, multi mode bare file names that the editor finds
    // through its working directory.
    if (mInFileMode == 1)
        lines.push_back(mInFile);
    else
        for (const auto& entry : mInFiles)
            lines.push_back(OrvFileTools::ExtractFileName(entry.first));
    WriteList("OrvNXEditRefs::WriteFilesToProcessFile", mFilesToProcessFile, lines);
}

void OrvNXEditRefs::WriteFileRefMappingFile()
{
    std::list<std::string> lines;
    // Both sides are converted: "bolt.jt" to "nut.jt" is written as "bolt_jt.prt==>nut_jt.prt".
    for (const auto& [oldName, newName] : mFileRefMapping)
        lines.push_back(JtToWrapperName(oldName) + "==>" + JtToWrapperName(newName));
    WriteList("OrvNXEditRefs::WriteFileRefMappingFile", mFileRefMappingFile, lines);
}

// Maps each old name to the directory of its reference instead of to a new name. With the inputs
// in /work, "arm.prt" gives "arm.prt==>/work"; a ".sim" entry gets the kinematics directory
// appended, so mpKin must be set before Setup once such a name is mapped.
void OrvNXEditRefs::WriteSpecRefMappingFile()
{
    const std::string directory = OrvStringTools::RemoveTrailingDelimiter(OrvFileTools::GetDirPath(GetFirstInFile()));
    // Without mappings the directory is never written, so its characters do not matter then.
    if (!mFileRefMapping.empty())
        RefuseListBreakers("OrvNXEditRefs::WriteSpecRefMappingFile", directory);
    std::list<std::string> lines;
    for (const auto& entry : mFileRefMapping)
    {
        std::string line = JtToWrapperName(entry.first) + "==>" + directory;
        if (OrvStringTools::EndsWith(entry.first, ".sim"))
        {
            if (mpKin == nullptr)
            {
                OrvQuorel::Abort(Location("OrvNXEditRefs::WriteSpecRefMappingFile", __LINE__, "mpKin == NULL"), 1);
                return;
            }
            const std::string kinDir = mpKin->GetKinDirName(1);
            RefuseListBreakers("OrvNXEditRefs::WriteSpecRefMappingFile", kinDir);
            line += OrvSystemTools::PathDelimStr() + kinDir;
        }
        lines.push_back(line);
    }
    WriteList("OrvNXEditRefs::WriteSpecRefMappingFile", mSpecRefMappingFile, lines);
}

// Returns 0 even when the backup fails; that failure travels in mStatus, which makes Run skip the
// editor and Finalize restore.
int OrvNXEditRefs::Setup()
{
    if (!mActive)
        return 0;
    // The status survives from earlier cycles: after a failure the editor
    // runs for no later file of this object.
    if (mInFileMode == 1)
    {
        mBackupFile = mInFile + ".bck";
        OrvFileTools::OrvCopyFile(mInFile, mBackupFile, 0);
        if (!OrvFileTools::FileExists(mBackupFile))
        {
            OrvQuorel::PrintSevereWarning("OrvNXEditRefs::Setup: cannot create backup file >" + mBackupFile +
                                          "<, skip the handling");
            mStatus = ORV_NXEDITREFS_FAILURE;
        }
    }
    // The list names extend the full input name: "/work/a.prt" gives "/work/a.prt.infiles.txt".
    const std::string first = GetFirstInFile();
    mFilesToProcessFile = first + ".infiles.txt";
    mFileRefMappingFile = first + ".fileref.txt";
    mSpecRefMappingFile = first + ".specref.txt";
    WriteFilesToProcessFile();
    WriteFileRefMappingFile();
    WriteSpecRefMappingFile();
    return 0;
}

// Returns 1 only when the editor ends with a nonzero code. Skipped runs return 0 and leave mStatus
// as it was, so callers have to read the status to tell success from a skip.
int OrvNXEditRefs::Run()
{
    if (!mActive || mStatus == ORV_NXEDITREFS_FAILURE)
        return 0;
    if (mFileRefMapping.empty())
    {
        OrvQuorel::Print("No need to call NXEditRefs with an empty reference mapping", "", ORV_OUT_WARNING);
        return 0;
    }
    // An argument vector, started in the part files' directory: names with
    // blanks or quotes reach the editor unchanged, and the program's own
    // current directory stays.
    const std::vector<std::string> argv = {mExecutable, "-edit", OrvFileTools::ExtractFileName(mFilesToProcessFile),
                                           OrvFileTools::ExtractFileName(mFileRefMappingFile),
                                           OrvFileTools::ExtractFileName(mSpecRefMappingFile)};
    // Shown in the editor's own command-line form; it is started from the vector.
    const std::string command = mExecutable + " -edit \"" + argv[2] + "\" \"" + argv[3] + "\" \"" + argv[4] + "\"";
    OrvQuorel::DebugOutput("OrvNXEditRefs::Run", "Now starting >" + command + "<");
    // The lists are copied to the log now because Finalize deletes them.
    OrvFileTools::AppendFileToLog(mFilesToProcessFile, "[FILES_TO_PROCESS]  ", nullptr, "", 0, 0);
    OrvFileTools::AppendFileToLog(mFileRefMappingFile, "[FILE_REF_MAPPING]  ", nullptr, "", 0, 0);
    OrvFileTools::AppendFileToLog(mSpecRefMappingFile, "[FILE_SPEC_MAPPING] ", nullptr, "", 0, 0);
    const std::string directory = OrvStringTools::RemoveTrailingDelimiter(OrvFileTools::GetDirPath(GetFirstInFile()));
    OrvSystemTools::ExecOptions options;
    // Only a pointer is stored, so the string directory has to live until the call below returns.
    options.workingDir = directory.c_str();
    // Waiting is required: Finalize removes the lists, and possibly restores the input, right
    // after this.
    const int code = OrvSystemTools::ExecuteSystemArgv(argv, options, OrvSystemTools::ORV_SYS_WAIT, command);
    if (code != 0)
    {
        OrvQuorel::PrintSevereWarning("System call fails with return code >" + std::to_string(code) + "<",
                                      "[OMIT-IN-DIFF] >" + command + "<");
        mStatus = ORV_NXEDITREFS_FAILURE;
        return 1;
    }
    mStatus = ORV_NXEDITREFS_SUCCESS;
    return 0;
}

int OrvNXEditRefs::Finalize()
{
    if (!mActive)
        return 0;
    const std::string gone = "Severe error in OrvNXEditRefs::Finalize, >";
    if (mInFileMode == 1)
    {
        // A missing backup (Setup could not make it) replaces nothing: the
        // copy leaves the untouched file where it is.
        if (mStatus == ORV_NXEDITREFS_FAILURE)
        {
            OrvQuorel::Print("Restoring backup >" + mBackupFile + "<", "", ORV_OUT_WARNING);
            OrvFileTools::OrvCopyFile(mBackupFile, mInFile, 0);
        }
        // Checked before the backup is deleted, so that a vanished input still has its copy on
        // disk when this aborts.
        if (!OrvFileTools::FileExists(mInFile))
            OrvQuorel::Abort(gone + mInFile + "< has gone with the wind", 1);
        if (OrvFileTools::FileExists(mBackupFile))
            OrvFileTools::RemoveFile(mBackupFile);
    }
    else if (mInFileMode == 2)
    {
        // Multi mode can only check that the files still exist; changes of a failed editor run are
        // not undone.
        for (const auto& entry : mInFiles)
            if (!OrvFileTools::FileExists(entry.first))
                OrvQuorel::Abort(gone + entry.first + "< has gone with the wind", 1);
    }
    OrvFileTools::RemoveFile(mFilesToProcessFile);
    OrvFileTools::RemoveFile(mFileRefMappingFile);
    OrvFileTools::RemoveFile(mSpecRefMappingFile);
    return 0;
}

void OrvNXEditRefs::Process(const std::string& file)
{
    const std::string text = "call nx_edit_references on the file >" + OrvFileTools::GetFileName(file) + "<";
    OrvQuorel::Print("Start    to " + text);
    SetExecutableFromOpts();
    SetInFile(file);
    // The return values are ignored on purpose of the flow: Finalize has to follow a failed Run
    // too, since it restores the input. A failure does not abort here, unlike in the list version.
    Setup();
    Run();
    Finalize();
    OrvQuorel::Print("Finished to " + text);
}

void OrvNXEditRefs::Process(const std::list<std::string>& files)
{
    // Without an input GetFirstInFile is empty, and the list files would have no part name or
    // directory to be built from.
    if (files.empty())
        return;
    std::string text = "call nx_edit_references on multiple (" + std::to_string(files.size()) + ") files";
    if (files.size() > 50)
        text += ", this may take some time. Please be patient...";
    OrvQuorel::PrintInfoForced("Start    to " + text);
    SetExecutableFromOpts();
    // Entries add up across calls, so ResetProcessMode belongs between two separate lists.
    for (const std::string& file : files)
        AddInFile(file);
    Setup();
    Run();
    Finalize();
    OrvQuorel::Print("Finished to " + text);
    // Tested after Finalize so that the list files are already removed. It aborts because no
    // backups exist to fall back on.
    if (mStatus == ORV_NXEDITREFS_FAILURE)
        OrvQuorel::AbortWithCode(272,
                                 Location("OrvNXEditRefs::Process", __LINE__,
                                          "Failure from usage of nx_edit_references; consider to use the classic "
                                          "UF_Clone by setting -QuorelRenameMethod=UF_Clone"),
                                 1);
}

// Clears the inputs and the mode only. The name mapping, the executable and mStatus stay, so an
// earlier failure still keeps Run from starting the editor.
void OrvNXEditRefs::ResetProcessMode()
{
    mInFile.clear();
    mInFiles.clear();
    mInFileMode = 0;
}
