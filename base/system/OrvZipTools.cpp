#include "base/system/OrvZipTools.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <utility>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <vector>

#include "base/strings/OrvBaseSettings.h"
#include "base/system/OrvClassTrace.h"
#include "base/system/OrvFileTools.h"
#include "base/system/OrvFilePort.h"
#include "base/system/OrvFolderTools.h"
#include "base/strings/OrvHooks.h"
#include "base/system/OrvStagedPlacement.h"
#include "base/system/OrvSystemCall.h"
#include "base/system/OrvRunTempFolder.h"
#include "base/system/OrvSystemTools.h"
#include "base/system/OrvTmpDir.h"
#include "base/system/OrvTmpFile.h"

namespace fs = std::filesystem;

namespace
{

OrvZipTools::Statics gZipToolsState;

bool Tracing()
{
    return gZipToolsState.trace.On();
}

bool Exists(const std::string& path)
{
    std::error_code ec;
    return !path.empty() && fs::exists(path, ec);
}

bool IsExistingFolder(const std::string& path)
{
    std::error_code ec;
    return !path.empty() && fs::is_directory(path, ec);
}

// The directory part with its trailing delimiter; empty for a bare name.
std::string DirPart(const std::string& path)
{
    const auto pos = path.find_last_of("/\\");
    return pos == std::string::npos || pos == 0 ? (pos == 0 ? std::string("/") : std::string())
                                                : path.substr(0, pos + 1);
}

std::string FileName(const std::string& path)
{
    const auto pos = path.find_last_of("/\\");
    return pos == std::string::npos ? path : path.substr(pos + 1);
}

std::string Absolute(const std::string& path)
{
    if (!path.empty() && path[0] == '/')
        return path;
    return OrvSystemTools::GetUniquePath(OrvSystemTools::GetCurrentWorkingDir() + "/" + path, 0);
}

// A tool named without a directory is looked up in PATH, as the shell would.
bool ToolExists(const std::string& tool)
{
    if (tool.empty())
        return false;
    if (tool.find('/') != std::string::npos)
        return Exists(tool);
    const std::string path = OrvSystemTools::GetEnvVar("PATH");
    size_t start = 0;
    while (start <= path.size())
    {
        const size_t end = path.find(':', start);
        const std::string dir = path.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (!dir.empty() && Exists(dir + "/" + tool))
            return true;
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    return false;
}

std::vector<std::string> Words(const std::string& flags)
{
    return OrvSystemTools::SplitCommandLine(flags);
}

std::string InternalError(const char* function, int line, const std::string& detail)
{
    return OrvHooks::InternalError(function, line, __FILE__, detail);
}

// Lists the names of an archive's entries as the unzip tool stores them, and
// whether any entry is a symbolic link. False when the tool cannot list it.
bool ListEntryNames(const std::string& tool, const std::string& archive, std::vector<std::string>& names,
                    bool& hasLinks)
{
    OrvTmpFile listing("zipEntries.txt", 0);
    OrvSystemTools::ExecOptions options;
    const std::string listingPath = listing.GetPath();
    options.outputFile = listingPath.c_str();
    options.stdoutOnly = true;
    if (OrvSystemTools::ExecuteArgv({tool, "-Z1", archive}, OrvSystemTools::ORV_SYS_WAIT, nullptr, options) != 0)
        return false;
    std::ifstream in(listingPath);
    for (std::string line; std::getline(in, line);)
        names.push_back(line);
    in.close();

    OrvTmpFile details("zipEntryKinds.txt", 0);
    const std::string detailsPath = details.GetPath();
    options.outputFile = detailsPath.c_str();
    if (OrvSystemTools::ExecuteArgv({tool, "-Z", archive}, OrvSystemTools::ORV_SYS_WAIT, nullptr, options) != 0)
        return false;
    std::ifstream kinds(detailsPath);
    hasLinks = false;
    for (std::string line; std::getline(kinds, line);)
        if (!line.empty() && line[0] == 'l')
            hasLinks = true;
    return true;
}

// Puts what the tool wrote on disk.
bool SyncFile(const std::string& path)
{
    const int fd = OrvSystemCall::Open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool synced = OrvSystemCall::Fsync(fd) == 0;
    ::close(fd);
    return synced;
}

// The folder an archive is packed in: registered while it exists, so that it
// goes with the run however it ends, and removed with what it holds on every
// way out of the packing.
class ZipPackingFolder
{
public:
    explicit ZipPackingFolder(std::string path) : mPath(std::move(path))
    {
        if (!mPath.empty())
            OrvRunTempFolder::AddOwnFolder(mPath, true);
    }
    // The packed archive goes on living elsewhere: the folder is not removed here.
    std::string Release() { return std::exchange(mPath, std::string()); }
    ~ZipPackingFolder()
    {
        if (mPath.empty())
            return;
        // Links in it are removed, never followed.
        OrvRunTempFolder::RemoveTree(mPath);
        OrvRunTempFolder::ForgetOwnFolder(mPath);
    }
    ZipPackingFolder(const ZipPackingFolder&) = delete;
    ZipPackingFolder& operator=(const ZipPackingFolder&) = delete;
    const std::string& Path() const { return mPath; }

private:
    std::string mPath;
};

} // namespace

int OrvZipTools::ListEntries(const std::string& archive, std::vector<std::string>& names, bool& hasLinks)
{
    const std::string tool = OrvBaseSettings::Current().unzipTool.value_or("/usr/bin/unzip");
    names.clear();
    hasLinks = false;
    return ListEntryNames(tool.empty() ? "/usr/bin/unzip" : tool, archive, names, hasLinks) ? 0 : 1;
}

std::string OrvZipTools::CheckEntryBelow(const std::string& entry, const std::string& top)
{
    if (entry.empty())
        return "is empty";
    if (entry[0] == '-')
        return "would be taken for an option of the unzip tool";
    if (entry[0] == '/' || entry[0] == '\\')
        return "is an absolute path";
    // Read as a drive on Windows, whatever folder the archive should hold.
    if (entry.size() >= 2 && entry[1] == ':')
        return "is a drive-rooted path";
    for (const char c : entry)
    {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7f)
            return "holds a control character";
        // Some tools take a backslash for a folder delimiter.
        if (c == '\\')
            return "holds a backslash";
    }
    std::vector<std::string> parts;
    size_t start = 0;
    for (;;)
    {
        const size_t slash = entry.find('/', start);
        parts.push_back(entry.substr(start, slash == std::string::npos ? std::string::npos : slash - start));
        if (slash == std::string::npos)
            break;
        start = slash + 1;
    }
    if (top.empty() || top == "." || top == ".." || top.find_first_of("/\\") != std::string::npos)
        return "cannot lie in the folder >" + top + "<";
    if (parts.size() < 2 || parts[0] != top)
        return "lies outside the folder >" + top + "/<";
    for (size_t i = 1; i < parts.size(); ++i)
    {
        if (parts[i] == ".." || parts[i] == ".")
            return "climbs out of its folder";
        // Only a directory entry ends in a delimiter; nothing else is empty.
        if (parts[i].empty() && i + 1 != parts.size())
            return "holds an empty folder name";
    }
    return std::string();
}

bool OrvZipTools::IsUnsafeEntry(const std::string& entry)
{
    if (entry.empty() || entry[0] == '/' || entry[0] == '\\')
        return true;
    if (entry.size() >= 2 && entry[1] == ':')
        return true; // a drive-rooted name from a Windows archive
    std::string part;
    for (size_t i = 0; i <= entry.size(); ++i)
    {
        if (i == entry.size() || entry[i] == '/' || entry[i] == '\\')
        {
            if (part == "..")
                return true;
            part.clear();
        }
        else
        {
            part += entry[i];
        }
    }
    return false;
}

int OrvZipTools::Zip(const std::string& archive, const std::string& sourceDir)
{
    if (Exists(archive))
        OrvHooks::Line(ORV_OUT_WARNING, "OrvZipTools::Zip - " + archive + " - exists, replacing");
    return ZipInPlace(archive, sourceDir, std::string(), std::string());
}

int OrvZipTools::ZipInPlace(const std::string& archive, const std::string& sourceDir, const std::string& folderEntry,
                            const std::string& modeOf)
{
    const std::string context = "OrvZipTools::Zip";
    const std::unique_ptr<PackedArchive> packed = Pack(archive, sourceDir, folderEntry);
    if (packed == nullptr)
        return 0;
    // In place the way a save puts a part, taken over from the packing folder.
    OrvStagedPlacement placement(true);
    placement.Add(packed->Path(), archive, modeOf);
    const std::vector<std::string> refusals = placement.Check();
    std::string reason;
    if (!refusals.empty())
    {
        OrvHooks::AbortWithCode(213, refusals.front() + ", the archive there is left as it was");
        return 0;
    }
    if (!placement.Stage(reason) || !placement.PutInPlace(reason))
    {
        for (const std::string& line : placement.StateLines())
            OrvHooks::PrintSevereWarning(line);
        OrvHooks::AbortWithCode(213,
                                context + " - " + archive + " - " + reason + ", the archive there is left as it was");
        return 0;
    }
    return 0;
}

OrvZipTools::PackedArchive::PackedArchive(std::string folder, std::string file)
    : mFolder(std::move(folder)), mFile(std::move(file))
{
}

OrvZipTools::PackedArchive::~PackedArchive()
{
    // Links in it are removed, never followed.
    OrvRunTempFolder::RemoveTree(mFolder);
    OrvRunTempFolder::ForgetOwnFolder(mFolder);
}

std::unique_ptr<OrvZipTools::PackedArchive> OrvZipTools::Pack(const std::string& archive, const std::string& sourceDir,
                                                              const std::string& folderEntry)
{
    const std::string context = "OrvZipTools::Zip";
    const std::string dir = DirPart(archive);
    if (!IsExistingFolder(dir))
    {
        OrvHooks::AbortWithCode(213, context + " - " + archive + " - cannot be created, directory >" + dir +
                                         "< does not exist");
        return nullptr;
    }
    std::string tool = OrvBaseSettings::Current().zipTool.value_or("");
    if (tool.empty())
    {
        OrvHooks::Line(ORV_OUT_SEVERE_WARNING,
                       InternalError("OrvZipTools::Zip", __LINE__, "QuorelZipTool is not specified"));
        tool = "/usr/bin/zip";
    }
    const std::string flags = OrvBaseSettings::Current().zipToolOptions.value_or("-0 -r -D");

    if (!IsExistingFolder(sourceDir))
    {
        // Packing whatever directory happens to be current would be wrong.
        OrvHooks::AbortWithCode(213, context + " - " + archive + " - cannot be created, directory >" + sourceDir +
                                         "< does not exist");
        return nullptr;
    }
    // The tool writes into a folder of its own beside the archive (its
    // temporary files too), on the archive's file system, so that the
    // archive goes in by one rename.
    ZipPackingFolder packing(OrvFolderTools::CreatePrivateDir(
        dir, "tmp_zip_" + FileName(archive), [](const std::string& path) { OrvStagedPlacement::RecordOwn(path); }));
    if (packing.Path().empty())
    {
        OrvHooks::AbortWithCode(213, "Cannot create temporary directory >" + dir + "tmp_zip_" + FileName(archive) +
                                         "_XXXXXX<");
        return nullptr;
    }
    const std::string packed = packing.Path() + "/" + FileName(archive);
    const std::string command = tool + " " + flags + " \"" + packed + "\" *";

    // No shell expands "*": the program names every entry of the directory.
    std::vector<std::string> entries;
    std::error_code ec;
    for (fs::directory_iterator it(sourceDir, ec), end; !ec && it != end; it.increment(ec))
        entries.push_back(it->path().filename().string());
    std::sort(entries.begin(), entries.end());

    std::vector<std::string> argv{tool};
    for (const auto& w : Words(flags))
        argv.push_back(w);
    argv.push_back(Absolute(packed));
    argv.push_back("--");
    argv.insert(argv.end(), entries.begin(), entries.end());

    OrvHooks::Line(ORV_OUT_INFO, "Starting >" + command + "<");
    OrvSystemTools::ExecOptions options;
    options.workingDir = sourceDir.c_str();
    const int code = OrvSystemTools::ExecuteSystemArgv(argv, options, OrvSystemTools::ORV_SYS_WAIT, command);
    if (code != 0)
    {
        OrvHooks::AbortWithCode(213, "System call >" + command + "< fails with return code >" +
                                         OrvSystemTools::Itoa(code) + "<");
        return nullptr;
    }
    OrvHooks::Line(ORV_OUT_INFO, "Successfully finished >" + command + "<");
    if (!Exists(packed))
    {
        OrvHooks::AbortWithCode(213, context + " - " + archive + " - could not be created");
        return nullptr;
    }
    if (!folderEntry.empty())
        AddFolderEntry(packed, sourceDir, folderEntry);

    // Put on disk before it can replace anything: the tool leaves that to
    // the system.
    if (!SyncFile(packed))
    {
        OrvHooks::AbortWithCode(213, context + " - " + archive +
                                         " - cannot be written whole, the archive there is "
                                         "left as it was");
        return nullptr;
    }
    return std::make_unique<PackedArchive>(packing.Release(), packed);
}

int OrvZipTools::AddFolderEntry(const std::string& archive, const std::string& sourceDir, const std::string& folder)
{
    const std::string context = "OrvZipTools::AddFolderEntry";
    if (!Exists(archive) || !IsExistingFolder(sourceDir + "/" + folder) || folder.empty() ||
        folder.find_first_of("/\\") != std::string::npos || folder[0] == '-')
    {
        OrvHooks::AbortWithCode(213, context + " - " + archive + " - cannot take the folder >" + folder + "< of >" +
                                         sourceDir + "<");
        return 0;
    }
    std::string tool = OrvBaseSettings::Current().zipTool.value_or("");
    if (tool.empty())
        tool = "/usr/bin/zip";
    // Without "-r" the tool takes the folder's own entry only, and without
    // "-D" it does not leave that entry out: the configured options may hold
    // both, so they are not used here.
    const std::string command = tool + " -0 \"" + archive + "\" " + folder;
    OrvHooks::Line(ORV_OUT_INFO, "Starting >" + command + "<");
    OrvSystemTools::ExecOptions options;
    options.workingDir = sourceDir.c_str();
    const int code = OrvSystemTools::ExecuteSystemArgv({tool, "-0", Absolute(archive), "--", folder}, options,
                                                       OrvSystemTools::ORV_SYS_WAIT, command);
    if (code != 0)
    {
        OrvHooks::AbortWithCode(213, "System call >" + command + "< fails with return code >" +
                                         OrvSystemTools::Itoa(code) + "<");
        return 0;
    }
    OrvHooks::Line(ORV_OUT_INFO, "Successfully finished >" + command + "<");
    return 0;
}

int OrvZipTools::Zip(const std::string& archive, const ContentsMap& files)
{
    std::string workingDir = OrvSystemTools::TrimPathDelim(OrvHooks::GetWorkingDir());
    if (workingDir.empty())
        workingDir = OrvSystemTools::GetCurrentWorkingDir();
    OrvTmpDir packaging("tmp_zip_packaging", workingDir, 1);
    if (packaging.Create() != 0)
    {
        OrvHooks::AbortWithCode(213, "Cannot create temporary directory >" + packaging.GetPath() + "<");
        return 0;
    }
    for (const auto& [file, value] : files)
    {
        (void)value;
        const std::string target =
            OrvSystemTools::GetUniquePath(packaging.GetPath() + OrvSystemTools::PathDelimStr() + FileName(file), 0);
        // A file missing from the packing folder would be missing from the archive.
        std::string reason;
        if (!OrvFilePort::CopyFileReplacing(file, target, false, reason))
        {
            OrvHooks::AbortWithCode(213,
                                    "OrvZipTools::Zip - " + archive + " - cannot take >" + file + "< (" + reason + ")");
            return 0;
        }
    }
    return Zip(archive, packaging.GetPath());
}

int OrvZipTools::Unzip(const std::string& archive, const std::string& targetDir, const ContentsMap* entries)
{
    const std::string context = "OrvZipTools::Unzip";
    if (!Exists(archive))
    {
        OrvHooks::Line(ORV_OUT_WARNING, context + " - " + archive + " - does not exists, cannot unpack");
        return 1;
    }
    // Extraction runs the tool the user names: without one the command has
    // no program, fails to start and extracts nothing.
    const std::string tool = OrvBaseSettings::Current().unzipTool.value_or("");
    if (tool.empty())
        OrvHooks::Line(ORV_OUT_SEVERE_WARNING,
                       InternalError("OrvZipTools::Unzip", __LINE__, "QuorelUnzipTool is not specified"));
    const std::string flags = OrvBaseSettings::Current().unzipToolOptions.value_or("-o -q");
    const bool selected = entries && !entries->empty();

    // Nothing may be written outside the target folder: the archive's own names
    // and the names asked for are checked before anything is extracted.
    std::vector<std::string> names;
    bool hasLinks = false;
    if (!tool.empty() && !ListEntryNames(tool, archive, names, hasLinks))
    {
        OrvHooks::Line(ORV_OUT_SEVERE_WARNING,
                       context + " - " + archive + " - cannot be listed, refusing to unpack it");
        return 1;
    }
    if (selected)
        for (const auto& [entry, value] : *entries)
        {
            (void)value;
            // The tool would read such a name as one of its options (another
            // target folder, say) instead of as an entry.
            if (!entry.empty() && entry[0] == '-')
            {
                OrvHooks::Line(ORV_OUT_SEVERE_WARNING, context + " - " + archive + " - refused: the entry >" + entry +
                                                           "< would be taken for an option of the unzip tool");
                return 1;
            }
            names.push_back(entry);
        }
    for (const auto& name : names)
    {
        if (IsUnsafeEntry(name))
        {
            OrvHooks::Line(ORV_OUT_SEVERE_WARNING, context + " - " + archive + " - refused: the entry >" + name +
                                                       "< would be written outside >" + targetDir + "<");
            return 1;
        }
    }
    if (hasLinks)
    {
        OrvHooks::Line(ORV_OUT_SEVERE_WARNING, context + " - " + archive +
                                                   " - refused: it holds symbolic links, which could lead outside >" +
                                                   targetDir + "<");
        return 1;
    }

    std::string command = tool + " " + flags + " \"" + archive + "\" -d " + targetDir;
    // The program's own options come before every name, so that no name can
    // change where the tool writes.
    std::vector<std::string> argv{tool};
    for (const auto& w : Words(flags))
        argv.push_back(w);
    argv.push_back("-d");
    argv.push_back(targetDir);
    argv.push_back(archive);
    if (selected)
        for (const auto& [entry, value] : *entries)
        {
            (void)value;
            command += " \"" + entry + "\"";
            argv.push_back(entry);
        }

    OrvHooks::Line(ORV_OUT_INFO, "Starting >" + command + "<");
    const int code =
        OrvSystemTools::ExecuteSystemArgv(argv, OrvSystemTools::ExecOptions(), OrvSystemTools::ORV_SYS_WAIT, command);
    if (code != 0)
    {
        OrvHooks::Line(ORV_OUT_SEVERE_WARNING,
                       "System call >" + command + "< fails with return code >" + OrvSystemTools::Itoa(code) + "<");
        if (!selected)
            return 1;
    }
    else
    {
        OrvHooks::Line(ORV_OUT_INFO, "Successfully finished >" + command + "<");
    }
    if (Tracing())
    {
        OrvHooks::DebugOutput(context, "After extraction:");
        OrvFolderTools::DumpDir(targetDir, "*", 0, 1, 0, 0, 0);
    }

    int result = 0;
    if (selected)
    {
        for (const auto& [entry, value] : *entries)
        {
            (void)value;
            const std::string path =
                OrvSystemTools::GetUniquePath(targetDir + OrvSystemTools::PathDelimStr() + entry, 0);
            if (Exists(path))
            {
                std::string shown = ">" + entry + "<";
                if (shown.size() < 40)
                    shown += std::string(40 - shown.size(), ' ');
                OrvHooks::Line(ORV_OUT_DEBUG, shown + " does exist after extraction");
            }
            else
            {
                OrvHooks::Line(ORV_OUT_SEVERE_WARNING,
                               ">" + path + "< does not exist after extraction of >" + archive + "<");
                result = 1;
            }
        }
    }
    return result;
}

int OrvZipTools::Read(const std::string& archive, ContentsMap& contents)
{
    const std::string context = "OrvZipTools::Read";
    if (!Exists(archive))
        OrvHooks::Line(ORV_OUT_SEVERE_WARNING, context + " - " + archive + " - does not exist");

    const std::string tool = OrvBaseSettings::Current().unzipTool.value_or("/usr/bin/unzip");
    const std::string flags = OrvBaseSettings::Current().unzipToolOptions.value_or(" -l ");
    if (!ToolExists(tool))
    {
        OrvHooks::AbortWithCode(213, "UNZIP tool >" + tool + "< does not exist (-QuorelUnzipTool = >" +
                                         OrvBaseSettings::Current().unzipTool.value_or("") + "<)");
        return 1;
    }
    OrvTmpFile listing("zipContents.txt", 0);
    const std::string listingPath = listing.GetPath();
    const std::string command = tool + " " + flags + " " + archive + " > " + listingPath;

    std::vector<std::string> argv{tool};
    for (const auto& w : Words(flags))
        argv.push_back(w);
    argv.push_back(archive);

    OrvHooks::Line(ORV_OUT_INFO, "Starting >" + command + "<");
    OrvSystemTools::ExecOptions options;
    options.outputFile = listingPath.c_str();
    options.stdoutOnly = true;
    const int code = OrvSystemTools::ExecuteSystemArgv(argv, options, OrvSystemTools::ORV_SYS_WAIT, command);
    int result = 0;
    if (code != 0)
    {
        OrvHooks::Line(ORV_OUT_SEVERE_WARNING,
                       "System call >" + command + "< fails with return code >" + OrvSystemTools::Itoa(code) + "<");
        result = 1;
    }
    else
    {
        OrvHooks::Line(ORV_OUT_INFO, "Successfully finished >" + command + "<");
    }
    if (Exists(listingPath))
    {
        OrvFileTools::AppendFileToLog(listingPath, "[ZIP CONTENTS]", nullptr, "", 0, 0);
        result = ParseZipContents(listingPath, contents);
    }
    else
    {
        OrvHooks::Line(ORV_OUT_SEVERE_WARNING, context + " - " + archive + " cannot be parsed (II)");
        result = 1;
    }
    return result;
}

namespace
{
bool IsRuler(const std::string& line)
{
    return line.find('-') != std::string::npos && line.find_first_not_of("- ") == std::string::npos;
}

std::vector<std::string> SplitAtTwoBlanks(const std::string& line)
{
    std::vector<std::string> fields;
    size_t start = 0;
    for (;;)
    {
        const size_t pos = line.find("  ", start);
        const std::string piece = line.substr(start, pos == std::string::npos ? std::string::npos : pos - start);
        if (!piece.empty())
            fields.push_back(piece);
        if (pos == std::string::npos)
            break;
        start = pos + 2;
    }
    return fields;
}

// One entry line of an "unzip -l" listing: the byte count right-aligned (at
// least nine columns, more for a larger count), two blanks, the date, one
// blank, the time, two blanks, a flag character (a blank, or "^" for a name
// the tool changed the case of), then the name to the end of the line. The
// name is taken as it stands, blanks at its ends and runs of blanks inside
// included: a name the archive check would refuse must reach that check.
bool ParseEntryLine(const std::string& line, std::string& size, std::string& name)
{
    size_t at = line.find_first_not_of(' ');
    if (at == std::string::npos)
        return false;
    const size_t digits = at;
    while (at < line.size() && line[at] >= '0' && line[at] <= '9')
        ++at;
    if (at == digits || line.compare(at, 2, "  ") != 0)
        return false;
    at += 2;
    // Date and time hold no blank, whatever their layout.
    for (int field = 0; field < 2; ++field)
    {
        const size_t start = at;
        while (at < line.size() && line[at] != ' ')
            ++at;
        if (at == start)
            return false;
        if (field == 0)
        {
            if (line.compare(at, 1, " ") != 0)
                return false;
            at += 1;
        }
    }
    if (line.compare(at, 2, "  ") != 0 || at + 3 >= line.size() || (line[at + 2] != ' ' && line[at + 2] != '^'))
        return false;
    size = line.substr(digits, line.find(' ', digits) - digits);
    name = line.substr(at + 3);
    return true;
}
} // namespace

int OrvZipTools::ParseZipContents(const std::string& listingFile, ContentsMap& contents)
{
    std::ifstream in(listingFile, std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    contents.clear();
    if (text.empty())
    {
        OrvHooks::Line(ORV_OUT_SEVERE_WARNING, listingFile + " is empty");
        return 1;
    }
    return ParseZipListing(text, contents);
}

int OrvZipTools::ParseZipListing(const std::string& listing, ContentsMap& contents)
{
    const std::string context = "OrvZipTools::ParseZipContents";
    contents.clear();
    std::vector<std::string> lines;
    {
        std::istringstream in(listing);
        for (std::string line; std::getline(in, line);)
        {
            if (!line.empty() && line.back() == '\r')
                line.pop_back();
            lines.push_back(line);
        }
    }
    if (lines.empty())
        return 1;
    const bool trace = Tracing();
    for (const auto& line : lines)
    {
        if (trace)
            OrvHooks::DebugOutput(context, "Processing line >" + line + "<");
        // The rulers around the entry lines belong to every listing: no warning.
        if (IsRuler(line))
            continue;
        std::string size;
        std::string name;
        if (!ParseEntryLine(line, size, name))
        {
            // Banner, column header and total line are no entries; a line
            // that looks like one in another layout is reported.
            if (SplitAtTwoBlanks(line).size() == 3)
                OrvHooks::Line(ORV_OUT_WARNING, context + " - Suspicious line >" + line + "< will be omitted");
            continue;
        }
        if (trace)
        {
            OrvHooks::DebugOutput(context, "line = >" + line + "<");
            OrvHooks::DebugOutput(context, "fname = >" + name + "<");
            OrvHooks::DebugOutput(context, "fsize = >" + size + "<");
            OrvHooks::DebugOutput(context, "Adding >" + name + "< => >" + size + "<");
        }
        contents[name] = size;
        std::vector<std::string> pieces;
        std::string piece;
        for (size_t i = 0; i <= name.size(); ++i)
        {
            if (i == name.size() || name[i] == '/')
            {
                if (!piece.empty())
                    pieces.push_back(piece);
                piece.clear();
            }
            else
            {
                piece += name[i];
            }
        }
        if (name.find('/') != std::string::npos && pieces.size() == 2)
        {
            const std::string dir = pieces[0] + "/";
            if (trace)
                OrvHooks::DebugOutput(context, "Adding >" + dir + "< => >0<");
            contents[dir] = "0";
        }
    }
    return 0;
}

OrvZipTools::Statics& OrvZipTools::State()
{
    return gZipToolsState;
}
