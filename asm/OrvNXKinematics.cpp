#include "asm/OrvNXKinematics.h"

#include <list>

#include "base/log/OrvQuorel.h"
#include "base/strings/OrvHooks.h"
#include "base/strings/OrvStringTools.h"
#include "nxwrapper/ORVNXPart.h"
#include "qln/OrvQLNEntity.h"
#include "base/system/OrvFileTools.h"
#include "base/system/OrvFolderTools.h"
#include "base/system/OrvSystemTools.h"

OrvNXKinematics::OrvNXKinematics(const std::string& rootPartFullName, ORV_NXKIN_KIND kind)
    : mRootPartFullName(rootPartFullName), mKind(kind)
{
}

std::string OrvNXKinematics::GetKinDirFullName() const
{
    return OrvSystemTools::GetUniquePath(OrvFileTools::GetDirectory(mRootPartFullName) +
                                             OrvSystemTools::PathDelimStr() +
                                             OrvFileTools::GetBaseName(mRootPartFullName),
                                         0);
}

std::string OrvNXKinematics::GetKinDirName() const
{
    return OrvFileTools::GetLastPathComponent(GetKinDirFullName());
}

std::map<std::string, int> OrvNXKinematics::GetFiles(bool fullPaths) const
{
    std::map<std::string, int> files;
    for (const std::string& path : OrvFolderTools::ScanDir(GetKinDirFullName(), "*", 1, 0, nullptr))
        files[fullPaths ? path : OrvFileTools::GetFileName(path)] = 1;
    return files;
}

std::map<std::string, int> OrvNXKinematics::GetRelFiles() const
{
    std::map<std::string, int> files;
    for (const auto& entry : GetFiles(true))
    {
        const std::string directory = OrvFileTools::GetLastPathComponent(OrvFileTools::GetDirPath(entry.first));
        files[directory + "\\" + OrvFileTools::GetFileName(entry.first)] = 1;
    }
    return files;
}

std::vector<std::string> OrvNXKinematics::GetSimFileNames() const
{
    std::vector<std::string> names;
    for (const auto& entry : GetFiles(false))
    {
        const std::string& name = entry.first;
        if (name.size() > 4 && OrvStringTools::ToLower(name.substr(name.size() - 4)) == ".sim")
            names.push_back(name);
    }
    return names; // already in name order (map keys)
}

int OrvNXKinematics::GetNumSimFiles() const
{
    return static_cast<int>(GetSimFileNames().size());
}

std::string OrvNXKinematics::GetRelSimFileName(int index) const
{
    const std::vector<std::string> names = GetSimFileNames();
    if (index < 0 || index >= static_cast<int>(names.size()))
        return std::string();
    return GetKinDirName() + "\\" + names[static_cast<size_t>(index)];
}

uint32_t OrvNXKinematics::GetHash()
{
    if (mHash == 0)
        mHash = static_cast<uint32_t>(static_cast<uint64_t>(OrvSystemTools::GetHash(mRootPartFullName)) & 0xFFFFFFFFu);
    return mHash;
}

bool OrvNXKinematics::CompareHash(OrvNXKinematics* other)
{
    return other->GetHash() < GetHash();
}

void OrvNXKinematics::AddContainedFilesTo(OrvQLNEntity* entity) const
{
    if (entity == nullptr)
    {
        OrvHooks::Abort(OrvHooks::InternalError("OrvNXKinematics::AddContainedFilesTo", __LINE__, "OrvNXKinematics.cpp",
                                                "NULL ptr"));
        return;
    }
    std::list<std::string> names;
    for (const auto& [name, flag] : GetRelFiles())
    {
        (void)flag;
        names.push_back(name);
    }
    entity->AddContainedFiles(names);
}

void OrvNXKinematics::LoadSimFiles() const
{
    for (int i = 0; i < GetNumSimFiles(); ++i)
    {
        const std::string path = GetSimFileFullName(i);
        const std::string name = OrvFileTools::GetFileName(path);
        ORVNXPart* part =
            ORVNXPart::Open(path.c_str(), nullptr, 0, 0, ORV_CLASSIFY_VALIDATE_MODE_NONE, "", ORV_NXPART_TYPE_KIN);
        if (part != nullptr)
            OrvQuorel::PrintInfoForced("Successfully loaded simulation file >" + name + "<");
        else
            OrvQuorel::PrintSevereWarning("Failed to load simulation file >" + name +
                                          "<, transience switches may result in corrupted kinematics");
    }
}
