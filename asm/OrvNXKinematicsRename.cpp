// The members of OrvNXKinematics that carry a kinematics through a rename.
#include "asm/AsmNode.h"
#include "asm/AsmStruct.h"
#include "asm/OrvNXKinematics.h"
#include "base/log/OrvQuorel.h"
#include "options/OrvOpt.h"
#include "base/strings/OrvStringTools.h"
#include "base/system/OrvFileTools.h"
#include "base/system/OrvFolderTools.h"
#include "base/system/OrvSTLTools.h"
#include "base/system/OrvSystemTools.h"
#include "options/OrvOptionValue.h"

namespace
{

std::string KinRenameError(const std::string& function, int line, const std::string& detail)
{
    return OrvStringTools::InternalError(function, line, __FILE__, detail);
}

} // namespace

AsmNode* OrvNXKinematics::FindRootNode(const OrvNXKinematics* kinematics, AsmStruct& structure)
{
    const std::string name = kinematics->GetRootPartFileName();
    AsmNode* node = structure.FindNodeByExtName(name, 0, 0);
    if (node == nullptr)
        OrvQuorel::AbortWithCode(
            297,
            KinRenameError("OrvNXKinTools::GetKinAsmRootNode", __LINE__,
                           "Did not find asm root >" + name + "< for NXKin >" + kinematics->GetKinDirName() + "<"),
            1);
    return node;
}

void OrvNXKinematics::SetRenameScheme(AsmStruct& structure)
{
    AsmNode* root = FindRootNode(this, structure);
    if (root == nullptr)
        return;
    SetRenameScheme(OrvFileTools::GetBaseName(root->GetExternalName()),
                    OrvFileTools::GetBaseName(root->GetExternalNameNew()));
}

void OrvNXKinematics::SetRenameScheme(const std::string& oldBaseName, const std::string& newBaseName)
{
    mRenameOld = oldBaseName;
    mRenameNew = newBaseName;
}

void OrvNXKinematics::GetRenameScheme(std::string& oldBaseName, std::string& newBaseName) const
{
    oldBaseName = mRenameOld;
    newBaseName = mRenameNew;
    if (mRenameOld.empty() || mRenameNew.empty())
        OrvQuorel::AbortWithCode(297,
                                 KinRenameError("OrvNXKinematics::GetRenameScheme", __LINE__,
                                                "Wrong renaming scheme, forgot to call SetRenameScheme()"),
                                 1);
}

bool OrvNXKinematics::HasRenameScheme() const
{
    std::string oldName;
    std::string newName;
    GetRenameScheme(oldName, newName);
    return oldName != newName;
}

std::string OrvNXKinematics::ApplyRenameScheme(const std::string& text) const
{
    std::string oldName;
    std::string newName;
    GetRenameScheme(oldName, newName);
    if (oldName.empty())
        return text;
    // One pass over the original text: the old name in its own case, else in
    // lower case (NX writes some file names so). What was put in is never
    // looked at again, so "cell" -> "cell_2" gives "cell_2", not "cell_2_2".
    const std::string oldLower = OrvStringTools::ToLower(oldName);
    const std::string newLower = OrvStringTools::ToLower(newName);
    std::string result;
    bool lowerCase = false;
    for (size_t at = 0; at < text.size();)
    {
        if (text.compare(at, oldName.size(), oldName) == 0)
        {
            result += newName;
            at += oldName.size();
        }
        else if (text.compare(at, oldLower.size(), oldLower) == 0)
        {
            result += newLower;
            at += oldLower.size();
            lowerCase = true;
        }
        else
        {
            result += text[at++];
        }
    }
    if (lowerCase)
        OrvQuorel::DebugOutput("OrvNXKinematics::ApplyRenameScheme",
                               "lower case scenario: [" + text + "] => [" + result + "]");
    return result;
}

std::string OrvNXKinematics::GetKinFileNameNew(const std::string& fullPath, int mode) const
{
    static const std::string kMethod = "OrvNXKinematics::GetKinFileNameNew";
    const std::string dir = OrvFileTools::GetDirPath(fullPath);
    if (dir.empty())
    {
        OrvQuorel::Abort(KinRenameError(kMethod, __LINE__, "Expected a full path instead >" + fullPath + "<"), 1);
        return std::string();
    }
    const std::string parent = OrvFolderTools::StepUpPath(dir, 1, "");
    std::string name = OrvFileTools::ExtractFileName(fullPath);
    // Simulation results keep their names: the ".sim" file finds them by name.
    if (!OrvStringTools::EndsWith(fullPath, ".afu"))
        name = ApplyRenameScheme(name);
    const std::string result = OrvSystemTools::GetUniquePath(
        parent + OrvSystemTools::PathDelimStr() + GetKinDirName(1) + OrvSystemTools::PathDelimStr() + name, 0);
    if (mode == 0)
        return OrvFileTools::GetFileName(result);
    if (mode == 1 || mode == 2)
    {
        const std::string resultDir = OrvFileTools::GetDirectory(result);
        if (resultDir.empty())
        {
            OrvQuorel::AbortWithCode(297, KinRenameError(kMethod, __LINE__, ">" + result + "< is not a full path"), 1);
            return std::string();
        }
        if (mode == 2)
            return result;
        return OrvFileTools::GetLastPathComponent(resultDir) + OrvSystemTools::PathDelimStr() +
               OrvFileTools::GetFileName(result);
    }
    OrvQuorel::AbortWithCode(297, KinRenameError(kMethod, __LINE__, "Bad index " + std::to_string(mode)), 1);
    return std::string();
}

OrvNXKinematics* OrvNXKinematics::CreateRenamedKinematics() const
{
    return new OrvNXKinematics(OrvFileTools::GetDirPath(mRootPartFullName) + GetKinDirName(1) + ".prt", mKind);
}

int OrvNXKinematics::ManualCopy(const std::string& targetDir, std::map<std::string, std::string>& renamed, int allFiles)
{
    static const std::string kMethod = "OrvNXKinematics::ManualCopy";
    if (OrvSystemTools::TestSwitchIsSetTo("DoManualKinCopy") == 0 &&
        OrvOpt::QuorelRenameMethod() != OrvOptEnum::QuorelRenameMethod::NXEdit)
        return 0;
    OrvQuorel::DebugOutput(kMethod, "Entering for >" + GetKinDirName() + "<");
    std::map<std::string, std::string> copied;
    for (const auto& entry : GetFiles(true))
    {
        const std::string& source = entry.first;
        if (allFiles == 0 && (OrvStringTools::EndsWith(source, ".sim") || OrvStringTools::EndsWith(source, ".afu")))
        {
            OrvQuorel::DebugOutput(kMethod, "Omit    >" + source + "<");
            continue;
        }
        const std::string target =
            !targetDir.empty() ? OrvSystemTools::GetUniquePath(
                                     targetDir + OrvSystemTools::PathDelimStr() + GetKinFileNameNew(source, 1), 0)
                               : GetKinFileNameNew(source, 2);
        if (OrvFileTools::FileExists(target) != 0)
        {
            OrvQuorel::DebugOutput(kMethod, "Target  >" + target + "< already exists (maybe via prior UF_clone())");
            continue;
        }
        OrvQuorel::DebugOutput(kMethod, "Copying >" + source + "< to >" + target + "<");
        OrvFileTools::OrvCopyFile(source, target, 0);
        if (OrvFileTools::ExtractFileName(source) != OrvFileTools::ExtractFileName(target))
            copied[source] = OrvFileTools::ExtractFileName(target);
        if (OrvFileTools::FileExists(target) == 0)
        {
            OrvQuorel::AbortWithCode(
                297, kMethod + " - kinematics file >" + source + "< could not be copied to >" + target + "<", 1);
            return 0;
        }
    }
    OrvSTLTools::MergeMap(renamed, copied);
    OrvQuorel::DebugOutput(kMethod, "Exiting  for >" + GetKinDirName() + "<");
    return 0;
}
