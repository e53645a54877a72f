// The members of OrvNXKinematics that move a kinematics between its archive and
// its directory and clean up after it.
#include <vector>

#include "asm/OrvNXKinematics.h"
#include "base/log/OrvQuorel.h"
#include "base/strings/OrvStringTools.h"
#include "base/system/OrvFilePort.h"
#include "base/system/OrvFileTools.h"
#include "base/system/OrvFolderTools.h"
#include "base/system/OrvRunTempFolder.h"
#include "base/system/OrvStagedPlacement.h"
#include "base/system/OrvSystemTools.h"
#include "base/system/OrvTmpDir.h"
#include "base/system/OrvZipTools.h"

namespace
{

std::string InternalError(const std::string& function, int line, const std::string& detail)
{
    return OrvStringTools::InternalError(function, line, __FILE__, detail);
}

// Paths in run-specific folders differ from run to run.
std::string Shown(const std::string& path)
{
    const std::string directory = OrvFileTools::GetDirPath(path);
    if (OrvStringTools::Contains(directory, "subassy_") || OrvStringTools::Contains(directory, "tmp_"))
        return "<subdir>/" + OrvFileTools::GetFileName(path);
    return path;
}

// Removes the extraction folder when it is no longer needed, on every path out.
class ExtractionFolder
{
public:
    // Registered and named in the run's record while it exists: a run
    // ended during the extraction leaves it to go with the run or the next.
    explicit ExtractionFolder(std::string path) : mPath(std::move(path))
    {
        if (!mPath.empty())
            OrvRunTempFolder::AddOwnFolder(mPath, true);
    }
    ~ExtractionFolder()
    {
        if (!mPath.empty() && OrvFolderTools::IsDir(mPath) != 0)
            OrvFolderTools::RemoveDirRec(mPath);
        if (!mPath.empty())
            OrvRunTempFolder::ForgetOwnFolder(mPath);
    }
    ExtractionFolder(const ExtractionFolder&) = delete;
    ExtractionFolder& operator=(const ExtractionFolder&) = delete;
    const std::string& Path() const { return mPath; }

private:
    std::string mPath;
};

// A folder the run made for itself, registered while this lives: a run
// ended by a signal takes it along.
class KinPackingRegistration
{
public:
    explicit KinPackingRegistration(std::string path) : mPath(std::move(path))
    {
        OrvRunTempFolder::AddOwnFolder(mPath, true);
    }
    ~KinPackingRegistration() { OrvRunTempFolder::ForgetOwnFolder(mPath); }
    KinPackingRegistration(const KinPackingRegistration&) = delete;
    KinPackingRegistration& operator=(const KinPackingRegistration&) = delete;

private:
    std::string mPath;
};

} // namespace

void OrvNXKinematics::Unzip(const std::map<std::string, std::string>& entries)
{
    static const std::string kMethod = "OrvNXKinematics::Unzip";
    const std::string name = GetKinDirName();
    const std::string dir = GetKinDirFullName();
    const std::string zip = GetZipFullName();
    OrvQuorel::DebugOutput(kMethod, "Entering for >" + name + "<");
    const bool zipExists = OrvFileTools::FileExists(zip) != 0;
    const bool dirExists = OrvFolderTools::IsDir(dir) != 0;
    if (IsUnzipped() != 0)
    {
        if (!dirExists)
        {
            OrvQuorel::AbortWithCode(297,
                                     InternalError(kMethod, __LINE__,
                                                   "KIN_ERROR : >" + dir + "< does not exist, even though >" +
                                                       GetZipFileName() + "< was unzipped"),
                                     1);
            return;
        }
        OrvQuorel::DebugOutput(kMethod, ">" + name + "< was already unzipped");
        return;
    }
    if (!zipExists && !dirExists)
    {
        OrvQuorel::PrintSevereWarning("KIN_ERROR : Neither >" + zip + "< nor >" + dir + "< exist");
        return;
    }
    if (!zipExists)
    {
        OrvQuorel::Output(">" + zip + "< does not exist, >" + dir + "< does exist. Is this intended?", "",
                          ORV_OUT_WARNING);
        return;
    }

    // Every entry must lie in the kinematics directory: the archive comes with
    // the input and its names must not steer where anything is written.
    std::vector<std::string> names;
    bool hasLinks = false;
    if (OrvZipTools::ListEntries(zip, names, hasLinks) != 0)
    {
        OrvQuorel::AbortWithCode(297, "Failed to unzip >" + zip + "<", 1);
        return;
    }
    for (const auto& entry : entries)
        names.push_back(entry.first);
    for (const std::string& entry : names)
    {
        const std::string reason = OrvZipTools::CheckEntryBelow(entry, name);
        if (!reason.empty())
        {
            OrvQuorel::AbortWithCode(297, "Refused to unzip >" + zip + "<: the entry >" + entry + "< " + reason, 1);
            return;
        }
    }
    if (hasLinks)
    {
        OrvQuorel::AbortWithCode(297, "Refused to unzip >" + zip + "<: it holds symbolic links", 1);
        return;
    }

    // Extracted into a fresh folder beside the kinematics directory and swapped
    // in only when complete: an interrupted run leaves the old directory whole.
    const std::string parent = dir.substr(0, dir.find_last_of('/'));
    ExtractionFolder fresh(
        OrvFolderTools::CreatePrivateDir(parent, "tmp_unzip_" + name, &OrvRunTempFolder::BeforeMaking));
    if (fresh.Path().empty())
    {
        OrvQuorel::AbortWithCode(297, "Cannot create temporary directory >" + parent + "/tmp_unzip_" + name + "<", 1);
        return;
    }
    const std::string extracted = fresh.Path() + OrvSystemTools::PathDelimStr() + name;
    if (OrvZipTools::Unzip(zip, fresh.Path(), entries.empty() ? nullptr : &entries) != 0 ||
        OrvFolderTools::IsDir(extracted) == 0)
    {
        OrvQuorel::AbortWithCode(297, "Failed to unzip >" + zip + "<", 1);
        return;
    }
    // Named as the run's own, as what it is now, before it takes its name:
    // a run killed or ended by a signal right after leaves it to go, and a
    // folder of that name that is a user's (set aside below) is not taken
    // for it.
    OrvRunTempFolder::AddOwnFolder(dir, true, extracted);
    std::string kept;
    if (OrvFolderTools::SwapInDir(extracted, dir, name + "_before_unzip", kept) != 0)
    {
        OrvRunTempFolder::ForgetOwnFolder(dir);
        OrvQuorel::AbortWithCode(297, "Failed to unzip >" + zip + "<", 1);
        return;
    }
    // The folder is the run's: it goes with the run however it ends, and
    // the next run removes it after a kill instead of taking it for a
    // user's folder.
    OrvRunTempFolder::AddOwnFolder(dir, true);
    // The archive wins, but a directory that was there is someone's work: kept aside.
    if (dirExists)
        OrvQuorel::Output("Both >" + zip + "< and >" + dir + "< exist", "Keeping the directory as >" + kept + "<",
                          ORV_OUT_WARNING);
    SetUnzipped();
    CheckValidity();
    OrvQuorel::DebugOutput(kMethod, "Exiting  for >" + name + "<");
}

void OrvNXKinematics::Zip()
{
    Zip(GetZipFullName(), std::string());
}

bool OrvNXKinematics::PackFromCopy(const std::string& archive, const std::function<void(const std::string&)>& pack)
{
    static const std::string kMethod = "OrvNXKinematics::Zip";
    const std::string name = GetKinDirName();
    const std::string dir = GetKinDirFullName();
    OrvQuorel::DebugOutput(kMethod, "Entering for >" + name + "<");
    if (OrvFolderTools::IsDir(dir) == 0)
    {
        OrvQuorel::AbortWithCode(297, InternalError(kMethod, __LINE__, ">" + dir + "< does not exist"), 1);
        return false;
    }
    // The archive there is replaced only by a complete new one.
    if (OrvFileTools::FileExists(archive) != 0)
        OrvQuorel::Print(">" + archive + "< exists, replacing...");
    CheckValidity();
    OrvTmpDir packaging("tmp_archive_packaging", OrvHooks::GetWorkingDir(), 1);
    if (packaging.Create() != 0)
    {
        OrvQuorel::AbortWithCode(297, "Cannot create temporary directory >" + packaging.GetPath() + "<", 1);
        return false;
    }
    const KinPackingRegistration registered(packaging.GetPath());
    CopyTo(packaging.GetPath());
    pack(packaging.GetPath());
    // Gone while it is still the run's own: a signal on the way takes the rest.
    OrvRunTempFolder::RemoveTree(packaging.GetPath());
    OrvQuorel::DebugOutput(kMethod, "Exiting  for >" + name + "<");
    return true;
}

void OrvNXKinematics::Zip(const std::string& archive, const std::string& modeOf)
{
    const std::string name = GetKinDirName();
    // A kinematics archive holds its folder's own entry too, whatever the
    // packing options leave out: readers of such archives look for it.
    PackFromCopy(archive, [&](const std::string& packing) { OrvZipTools::ZipInPlace(archive, packing, name, modeOf); });
}

std::unique_ptr<OrvZipTools::PackedArchive> OrvNXKinematics::Pack(const std::string& archive)
{
    const std::string name = GetKinDirName();
    std::unique_ptr<OrvZipTools::PackedArchive> packed;
    PackFromCopy(archive, [&](const std::string& packing) { packed = OrvZipTools::Pack(archive, packing, name); });
    return packed;
}

void OrvNXKinematics::CopyTo(const std::string& targetDir)
{
    static const std::string kMethod = "OrvNXKinematics::CopyTo";
    const std::string name = GetKinDirName();
    OrvQuorel::DebugOutput(kMethod, "Entering for >" + name + "<");
    if (OrvFolderTools::IsDir(targetDir) == 0)
    {
        OrvQuorel::AbortWithCode(297, InternalError(kMethod, __LINE__, ">" + targetDir + "< does not exist"), 1);
        return;
    }
    if (!OrvFolderTools::DumpDirContents(targetDir, "").empty())
    {
        OrvQuorel::AbortWithCode(297, InternalError(kMethod, __LINE__, ">" + targetDir + "< is not empty"), 1);
        return;
    }
    const std::string copyDir = OrvSystemTools::GetUniquePath(targetDir + OrvSystemTools::PathDelimStr() + name, 0);
    OrvFolderTools::CreateDir(copyDir);
    for (const auto& entry : GetFiles(true))
    {
        // What is packed from here is the archive: a file that did not come
        // along would be missing from it.
        const std::string target = copyDir + OrvSystemTools::PathDelimStr() + OrvFileTools::GetFileName(entry.first);
        std::string reason;
        if (!OrvFilePort::CopyFileReplacing(entry.first, target, false, reason))
        {
            OrvQuorel::AbortWithCode(297,
                                     kMethod + " - kinematics file >" + entry.first + "< could not be copied to >" +
                                         target + "< (" + reason + ")",
                                     1);
            return;
        }
    }
    OrvQuorel::DebugOutput(kMethod, "Exiting  for >" + name + "<");
}

void OrvNXKinematics::RenameZip(const std::string& newPath)
{
    OrvStagedPlacement placement(false);
    if (AddZipRename(newPath, placement))
        placement.Run("the renamed archive");
}

bool OrvNXKinematics::AddZipRename(const std::string& newPath, OrvStagedPlacement& placement)
{
    static const std::string kMethod = "OrvNXKinematics::RenameZip";
    const std::string zip = GetZipFullName();
    if (OrvFileTools::FileExists(zip) == 0)
    {
        OrvQuorel::DebugOutput(kMethod, ">" + zip + "< does not exist");
        return false;
    }
    if (newPath.empty() || OrvSystemTools::GetUniquePath(newPath, 0) == OrvSystemTools::GetUniquePath(zip, 0))
    {
        OrvQuorel::DebugOutput(kMethod, "No need to handle >" + OrvFileTools::GetFileName(zip) + "< ");
        return false;
    }
    // A file in the new place is none the run renames: it is not replaced
    // (the check before the saves refuses such names; one that came since
    // stays too).
    if (OrvFileTools::FileExists(newPath) != 0 && !OrvFilePort::SameFile(zip, newPath))
    {
        OrvQuorel::AbortWithCode(
            297, kMethod + " - >" + Shown(newPath) + "< exists, >" + Shown(zip) + "< is not moved over it", 1);
        return false;
    }
    OrvQuorel::Print("Moving >" + Shown(zip) + "< to >" + Shown(newPath) + "<");
    // A new name in a folder that is not there is no place the run makes:
    // the copy fails and says so, the archive stays.
    if (OrvFolderTools::IsDir(OrvFileTools::GetDirectory(newPath)) == 0)
    {
        OrvFileTools::OrvCopyFile(zip, newPath, 1);
        return false;
    }
    // The archive goes to its new name the way a save puts a part, with its
    // mode and group, and its old name goes once it is there.
    placement.AddCopy(zip, newPath, zip);
    placement.AddObsolete(zip);
    return true;
}

void OrvNXKinematics::Cleanup(int now, const std::function<void(const std::string&)>& registerForDeletion)
{
    static const std::string kMethod = "OrvNXKinematics::Cleanup";
    const std::string name = GetKinDirName();
    const std::string dir = GetKinDirFullName();
    OrvQuorel::DebugOutput(kMethod, "Entering for >" + name + "<, cleanupNow = >" + std::to_string(now) + "<");
    for (const auto& entry : GetFiles(true))
    {
        if (now != 0)
            OrvFileTools::RemoveFile(entry.first);
        else if (registerForDeletion)
            registerForDeletion(entry.first);
    }
    if (now != 0)
    {
        OrvQuorel::DebugOutput(kMethod, "Removing directory >" + dir + "<");
        OrvFolderTools::RemoveDir(dir, 0);
    }
    else if (registerForDeletion)
    {
        registerForDeletion(dir);
    }
    OrvQuorel::DebugOutput(kMethod, "Exiting  for >" + name + "<");
}
