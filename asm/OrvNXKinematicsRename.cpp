// The members of OrvNXKinematics that carry a kinematics through a rename.
#include "asm/AsmNode.h"
#include "asm/AsmStruct.h"
#include "asm/OrvNXKinematics.h"
#include "base/log/OrvQuorel.h"
#include "base/strings/OrvStringTools.h"
#include "base/system/OrvFileTools.h"
#include "base/system/OrvFolderTools.h"
#include "base/system/OrvSystemTools.h"
#include "base/system/OrvTmpDir.h"
#include "base/system/OrvZipTools.h"
#include "options/OrvOptionValue.h"

namespace
{

std::string Join(const std::string& directory, const std::string& name)
{
    return OrvSystemTools::GetUniquePath(directory + OrvSystemTools::PathDelimStr() + name, 0);
}

void AddDeleteCandidate(const std::string& path)
{
    AsmStructServices& services = AsmStructServices::Get();
    if (services.addDeleteCandidate)
        services.addDeleteCandidate(path, "DELETE_EVENTUALLY");
}

std::string KinLabel(const std::string& path)
{
    const std::string directory = OrvFileTools::GetDirPath(path);
    if (OrvStringTools::Contains(directory, "subassy_") || OrvStringTools::Contains(directory, "tmp_"))
        return "<subdir>/" + OrvFileTools::GetFileName(path);
    return path;
}

} // namespace

void OrvNXKinematics::SetRenameScheme(AsmStruct& structure)
{
    AsmNode* root = structure.FindNodeByExtName(GetRootPartFileName(), 0, 1);
    if (root == nullptr)
        return;
    SetRenameScheme(OrvFileTools::GetBaseName(root->GetExternalName()),
                    OrvFileTools::GetBaseName(root->GetExternalNameNew()));
}

void OrvNXKinematics::SetRenameScheme(const std::string& oldBaseName, const std::string& newBaseName)
{
    mOldBaseName = oldBaseName;
    mNewBaseName = newBaseName;
}

int OrvNXKinematics::HasRenameScheme() const
{
    return !mNewBaseName.empty() && mOldBaseName != mNewBaseName ? 1 : 0;
}

std::string OrvNXKinematics::ApplyScheme(const std::string& name) const
{
    if (!HasRenameScheme() || mOldBaseName.empty())
        return name;
    std::string result = name;
    for (size_t at = result.find(mOldBaseName); at != std::string::npos;
         at = result.find(mOldBaseName, at + mNewBaseName.size()))
        result.replace(at, mOldBaseName.size(), mNewBaseName);
    return result;
}

std::string OrvNXKinematics::GetKinDirName(int applyScheme) const
{
    const std::string name = GetKinDirName();
    return applyScheme ? ApplyScheme(name) : name;
}

std::string OrvNXKinematics::GetRootPartFileName() const
{
    return OrvFileTools::GetFileName(mRootPartFullName);
}

OrvNXKinematics* OrvNXKinematics::CreateRenamedKinematics() const
{
    auto* renamed =
        new OrvNXKinematics(Join(OrvFileTools::GetDirectory(mRootPartFullName), GetKinDirName(1) + ".prt"), mKind);
    renamed->mUnzipped = mUnzipped;
    return renamed;
}

std::string OrvNXKinematics::GetKinFileNameNew(const std::string& fullPath, int form) const
{
    if (OrvFileTools::ExtractFileName(fullPath).empty())
    {
        OrvQuorel::Abort("Expected a full path instead >" + fullPath + "<", 1);
        return fullPath;
    }
    const std::string name = OrvFileTools::GetFileName(fullPath);
    // Simulation results keep their names: the ".sim" file finds them by name.
    const std::string newName =
        OrvStringTools::ToLower(OrvFileTools::GetExtension(name)) == "afu" ? name : ApplyScheme(name);
    if (form == 0)
        return newName;
    const std::string relative = GetKinDirName(1) + OrvSystemTools::PathDelimStr() + newName;
    if (form == 1)
        return relative;
    return Join(OrvFileTools::GetDirectory(mRootPartFullName), relative);
}

std::string OrvNXKinematics::GetSimFileFullName(int index) const
{
    const std::vector<std::string> names = GetSimFileNames();
    if (index < 0 || index >= static_cast<int>(names.size()))
        return std::string();
    return Join(GetKinDirFullName(), names[static_cast<size_t>(index)]);
}

int OrvNXKinematics::GetNumFiles() const
{
    return static_cast<int>(GetFiles(true).size());
}

int OrvNXKinematics::ContainsFile(const std::string& path) const
{
    const std::string unique = OrvSystemTools::GetUniquePath(path, 0);
    return OrvSystemTools::GetUniquePath(OrvFileTools::GetDirectory(unique), 0) == GetKinDirFullName() ? 1 : 0;
}

int OrvNXKinematics::IsValid() const
{
    if (!OrvFileTools::FileExists(mRootPartFullName))
        return 1;
    if (mKind != ORV_NXKIN_UNZIPPED)
        return OrvFileTools::FileExists(GetZipFullName()) ? 999 : 0;
    if (!OrvFolderTools::IsDir(GetKinDirFullName()))
        return 2;
    return GetNumSimFiles() > 0 ? 999 : 3;
}

std::string OrvNXKinematics::GetZipFullName() const
{
    return GetKinDirFullName() + ".zip";
}

void OrvNXKinematics::Zip()
{
    const std::string archive = GetZipFullName();
    if (!OrvFolderTools::IsDir(GetKinDirFullName()))
    {
        OrvQuorel::AbortWithCode(297,
                                 "Cannot zip the kinematics >" + GetKinDirName() + "<, its directory >" +
                                     GetKinDirFullName() + "< does not exist",
                                 1);
        return;
    }
    if (OrvFileTools::FileExists(archive))
    {
        OrvQuorel::Print(">" + archive + "< exists, removing...");
        OrvFileTools::RemoveFile(archive);
    }
    // The archive holds the sub-directory's files below its directory entry.
    OrvTmpDir packaging("tmp_archive_packaging", OrvQuorel::GetWorkingDir(), 1);
    if (packaging.Create() != 0)
    {
        OrvQuorel::AbortWithCode(297, "Cannot create temporary directory >" + packaging.GetPath() + "<", 1);
        return;
    }
    OrvFolderTools::CopyDirRec(GetKinDirFullName(), Join(packaging.GetPath(), GetKinDirName()), "", 0, "*", 0, 1);
    OrvZipTools::Zip(archive, packaging.GetPath());
}

void OrvNXKinematics::RenameZip(const std::string& newPath)
{
    const std::string archive = GetZipFullName();
    if (!OrvFileTools::FileExists(archive))
    {
        OrvQuorel::DebugOutput("OrvNXKinematics::RenameZip", ">" + archive + "< does not exist");
        return;
    }
    if (newPath.empty() || OrvSystemTools::GetUniquePath(newPath, 0) == archive)
    {
        OrvQuorel::DebugOutput("OrvNXKinematics::RenameZip",
                               "No need to handle >" + OrvFileTools::GetFileName(archive) + "< ");
        return;
    }
    OrvQuorel::Print("Moving >" + KinLabel(archive) + "< to >" + KinLabel(newPath) + "<");
    OrvFileTools::OrvCopyFile(archive, newPath, 1);
}

void OrvNXKinematics::Cleanup(int now)
{
    const std::string directory = GetKinDirFullName();
    for (const auto& [file, unused] : GetFiles(true))
    {
        (void)unused;
        if (now)
            OrvFileTools::RemoveFile(file);
        else
            AddDeleteCandidate(file);
    }
    if (!OrvFolderTools::IsDir(directory))
        return;
    if (now)
        OrvFolderTools::RemoveDir(directory, 0);
    else
        AddDeleteCandidate(directory);
}

int OrvNXKinematics::ManualCopy(OrvTmpDir* directory, std::map<std::string, std::string>& renamed, int allFiles)
{
    static const std::string kMethod = "OrvNXKinematics::ManualCopy";
    if (OrvSystemTools::TestSwitchIsSetTo("DoManualKinCopy") == 0 &&
        OrvOptionValue::Text("QuorelRenameMethod") != "NXEdit")
        return 0;
    std::map<std::string, std::string> copied;
    for (const auto& [source, unused] : GetFiles(true))
    {
        (void)unused;
        const std::string extension = OrvStringTools::ToLower(OrvFileTools::GetExtension(source));
        if (!allFiles && (extension == "sim" || extension == "afu"))
        {
            OrvQuorel::DebugOutput(kMethod, "Omit    >" + OrvFileTools::GetFileName(source) + "<");
            continue;
        }
        const std::string target = directory != nullptr ? Join(directory->GetPath(), GetKinFileNameNew(source, 1))
                                                        : GetKinFileNameNew(source, 2);
        if (OrvFileTools::FileExists(target))
        {
            OrvQuorel::DebugOutput(kMethod, "Target  >" + target + "< already exists (maybe via prior UF_clone())");
            continue;
        }
        OrvQuorel::DebugOutput(kMethod, "Copying >" + source + "< to >" + target + "<");
        OrvFolderTools::CreateDir(OrvFileTools::GetDirectory(target));
        OrvFileTools::OrvCopyFile(source, target, 0);
        if (!OrvFileTools::FileExists(target))
        {
            OrvQuorel::AbortWithCode(
                297, kMethod + " - kinematics file >" + source + "< could not be copied to >" + target + "<", 1);
            return 0;
        }
        if (OrvFileTools::GetFileName(target) != OrvFileTools::GetFileName(source))
            copied[source] = OrvFileTools::GetFileName(target);
    }
    renamed.insert(copied.begin(), copied.end());
    return 0;
}

void OrvNXKinematics::Dump(int indent) const
{
    const std::string pad(static_cast<size_t>(indent > 0 ? indent : 0), ' ');
    OrvQuorel::Print(pad + "Kinematics root part  : >" + mRootPartFullName + "<");
    OrvQuorel::Print(pad + "Number of sim files   : " + std::to_string(GetNumSimFiles()));
    for (int i = 0; i < GetNumSimFiles(); ++i)
        OrvQuorel::Print(pad + "  sim file            : >" + GetSimFileFullName(i) + "<");
    for (const auto& [file, unused] : GetFiles(true))
    {
        (void)unused;
        OrvQuorel::Print(pad + "  file                : >" + file + "<");
    }
    OrvQuorel::Print(pad + "Validity              : " + std::to_string(IsValid()));
}
