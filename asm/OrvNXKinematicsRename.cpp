// The members of OrvNXKinematics that carry a kinematics through a rename.
#include <memory>
#include <set>

#include "asm/AsmNode.h"
#include "asm/AsmStruct.h"
#include "asm/AsmStructUtils.h"
#include "asm/OrvNXKinematics.h"
#include "base/log/OrvQuorel.h"
#include "options/OrvOpt.h"
#include "base/strings/OrvStringTools.h"
#include "base/system/OrvFilePort.h"
#include "base/system/OrvFileTools.h"
#include "base/system/OrvFolderTools.h"
#include "base/system/OrvSTLTools.h"
#include "base/system/OrvSystemTools.h"
#include "options/OrvOptionValue.h"

namespace
{

// The caller passes its own function name and line, because __LINE__ used in here would give the
// place of this helper.
std::string KinRenameError(const std::string& function, int line, const std::string& detail)
{
    return OrvStringTools::InternalError(function, line, __FILE__, detail);
}

} // namespace

// Callers must still test for null, since the abort can return. SetRenameScheme does so before it
// reads names from the node.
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

namespace
{

// Something is in the place: a file, a folder or a link (dangling or not).
bool KinPlaceTaken(const std::string& path)
{
    return OrvFileTools::FileExists(path) != 0 || OrvFilePort::IsSymLink(path);
}

} // namespace

// Compares the directory wanted after the rename with the directories the other kinematics have
// now, not with their future ones. If A becomes B while B becomes C, B still holds the name and A
// is refused, which is how chains and swaps are found.
std::string OrvNXKinematics::FindDirHolder(const OrvNXKinematics* kinematics, const OrvNXKinematics& renamed,
                                           AsmStruct& structure)
{
    const std::string directory = renamed.GetKinDirFullName();
    for (AsmNode* node : AsmStructUtils::GetNodesOfTypeSorted(structure, 28))
    {
        const OrvNXKinematics* other = node->GetKinematics();
        // The object itself is left out by pointer, so a second object for the same directory
        // still counts as a holder.
        if (other != nullptr && other != kinematics && other->GetKinDirFullName() == directory)
            return "the kinematics >" + other->GetKinDirName() + "< of the structure";
    }
    const std::string rootPart = OrvSystemTools::GetUniquePath(renamed.GetRootPartFullName(), 0);
    for (int i = 0; i < structure.GetNumNodes(); ++i)
    {
        AsmNode* node = structure.GetNode(i);
        // Both paths must match: a part that has this path now but is renamed away does not hold
        // the name, nor does one that only moves to it.
        if (node->GetUniqueExternalFullPath() == rootPart && node->GetUniqueExternalFullPathNew() == rootPart)
            return "the part >" + node->GetExternalName() + "< of the structure";
    }
    return std::string();
}

std::vector<OrvNXKinematics::RenameRefusal> OrvNXKinematics::FindRenameRefusals(AsmStruct& structure)
{
    std::vector<RenameRefusal> refusals;
    const std::vector<AsmNode*> archives = AsmStructUtils::GetNodesOfTypeSorted(structure, 28);
    // Holds the present paths of the archives that get a new name. It must be complete before the
    // main loop, because an archive may collide with one that comes later in the list.
    std::set<std::string> renamedArchives;
    for (AsmNode* node : archives)
        if (node->GetExternalName() != node->GetExternalNameNew())
            renamedArchives.insert(node->GetUniqueExternalFullPath());
    for (AsmNode* node : archives)
    {
        // The kinematics' folder first, then its archive.
        const OrvNXKinematics* kinematics = node->GetKinematics();
        // Without its root part the rename ends the run itself, saying so.
        const AsmNode* root =
            kinematics != nullptr ? structure.FindNodeByExtName(kinematics->GetRootPartFileName(), 0, 0) : nullptr;
        // Without a root node both base names stay empty and the folder check is skipped, but the
        // archive check further down still runs for this node.
        const std::string oldBase = root != nullptr ? OrvFileTools::GetBaseName(root->GetExternalName()) : "";
        const std::string newBase = root != nullptr ? OrvFileTools::GetBaseName(root->GetExternalNameNew()) : "";
        if (!oldBase.empty() && !newBase.empty() && oldBase != newBase)
        {
            // The structure's kinematics is const and must keep its own scheme, so the new name is
            // tried on a temporary object. The scheme has to be set before
            // CreateRenamedKinematics, which aborts the run without one.
            OrvNXKinematics probe(kinematics->GetRootPartFullName(), kinematics->GetKind());
            probe.SetRenameScheme(oldBase, newBase);
            const std::unique_ptr<OrvNXKinematics> renamed(probe.CreateRenamedKinematics());
            const std::string head = "Cannot rename the kinematics >" + kinematics->GetKinDirName() + "< to >" +
                                     renamed->GetKinDirName() + "<: ";
            const std::string holder = FindDirHolder(kinematics, *renamed, structure);
            const std::string directory = renamed->GetKinDirFullName();
            // The holder is asked for first because its directory usually exists on disk as well;
            // tested the other way round, a swap would be reported with code 210 instead of 297.
            if (!holder.empty())
                refusals.push_back({297, head + "the name belongs to " + holder});
            else if (KinPlaceTaken(directory))
                refusals.push_back(
                    {210, head + ">" + directory +
                              "< exists and is not renamed itself, the renamed kinematics would replace it"});
        }
        const std::string oldArchive = node->GetUniqueExternalFullPath();
        const std::string newArchive = node->GetUniqueExternalFullPathNew();
        // An archive whose name or path does not change is left out; otherwise it would find its
        // own file in the new place and be refused.
        if (node->GetExternalName() != node->GetExternalNameNew() && !newArchive.empty() && newArchive != oldArchive)
        {
            const std::string head =
                "Cannot rename >" + node->GetExternalName() + "< to >" + node->GetExternalNameNew() + "<: ";
            // Moved one by one, archives that swap or chain their names
            // would overwrite each other.
            if (renamedArchives.count(newArchive) != 0)
                refusals.push_back({297, head + "it is the name of another archive the structure renames"});
            else if (KinPlaceTaken(newArchive))
                refusals.push_back({210, head + "the file >" + newArchive +
                                             "< exists and is not renamed itself, it would be overwritten"});
        }
    }
    return refusals;
}

// Root names "B.prt" and "C.prt" give the scheme "B" to "C". When no root node is found, the
// scheme set before stays as it was.
void OrvNXKinematics::SetRenameScheme(AsmStruct& structure)
{
    AsmNode* root = FindRootNode(this, structure);
    if (root == nullptr)
        return;
    SetRenameScheme(OrvFileTools::GetBaseName(root->GetExternalName()),
                    OrvFileTools::GetBaseName(root->GetExternalNameNew()));
}

// Takes the names unchecked; an empty one is reported only when GetRenameScheme is next called.
void OrvNXKinematics::SetRenameScheme(const std::string& oldBaseName, const std::string& newBaseName)
{
    mRenameOld = oldBaseName;
    mRenameNew = newBaseName;
}

void OrvNXKinematics::GetRenameScheme(std::string& oldBaseName, std::string& newBaseName) const
{
    // Filled before the check, so after an abort that returns the caller may hold empty names.
    oldBaseName = mRenameOld;
    newBaseName = mRenameNew;
    if (mRenameOld.empty() || mRenameNew.empty())
        OrvQuorel::AbortWithCode(297,
                                 KinRenameError("OrvNXKinematics::GetRenameScheme", __LINE__,
                                                "Wrong renaming scheme, forgot to call SetRenameScheme()"),
                                 1);
}

// Tells whether the names differ, not whether a scheme was set: calling it before SetRenameScheme
// aborts the run.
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
    // An empty old name would match at each position without moving on, and the loop below would
    // never end.
    if (oldName.empty())
        return text;
    // One pass over the original text: the old name in its own case, else in
    // lower case (NX writes some file names so). What was put in is never
    // looked at again, so "cell" -> "cell_2" gives "cell_2", not "cell_2_2".
    const std::string oldLower = OrvStringTools::ToLower(oldName);
    const std::string newLower = OrvStringTools::ToLower(newName);
    std::string result;
    bool lowerCase = false;
    // Each branch moves the position forward. With "Cell" to "Arm", "Cell_cell.sim" becomes
    // "Arm_arm.sim": the first four characters match exactly, "_" is copied, "cell" matches in
    // lower case and the rest is copied. "CELL" matches neither form and stays.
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
            // Told only where the lower-case pass changed the name.
            lowerCase = lowerCase || newLower != oldLower;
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

// With the scheme "B" to "C" and "/" as delimiter, "/w/B/B_1.sim" leads to "/w/C/C_1.sim". Mode 0
// returns "C_1.sim", mode 1 "C/C_1.sim" and mode 2 the full path. Nothing is read from or written
// to disk for this.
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
    // The directory is renamed even when the file name is kept, so "/w/B/B_1.afu" becomes
    // "/w/C/B_1.afu".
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

// Only the new path and the kind go into the new object; flags and rename scheme start out empty.
// The directory name follows from the root part's base name, so the new object's path methods
// point to the renamed directory at once.
OrvNXKinematics* OrvNXKinematics::CreateRenamedKinematics() const
{
    return new OrvNXKinematics(OrvFileTools::GetDirPath(mRootPartFullName) + GetKinDirName(1) + ".prt", mKind);
}

// The source files stay where they are. The return value is 0 on each path, so a failed copy shows
// only through the abort.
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
        // Without allFiles the simulation files and their results are left out, and they do not
        // appear in the map either.
        if (allFiles == 0 && (OrvStringTools::EndsWith(source, ".sim") || OrvStringTools::EndsWith(source, ".afu")))
        {
            OrvQuorel::DebugOutput(kMethod, "Omit    >" + source + "<");
            continue;
        }
        const std::string target =
            !targetDir.empty() ? OrvSystemTools::GetUniquePath(
                                     targetDir + OrvSystemTools::PathDelimStr() + GetKinFileNameNew(source, 1), 0)
                               : GetKinFileNameNew(source, 2);
        // An existing target is neither overwritten nor entered in the map. This also covers a
        // scheme that changes nothing, where source and target are the same file.
        if (OrvFileTools::FileExists(target) != 0)
        {
            OrvQuorel::DebugOutput(kMethod, "Target  >" + target + "< already exists (maybe via prior UF_clone())");
            continue;
        }
        OrvQuorel::DebugOutput(kMethod, "Copying >" + source + "< to >" + target + "<");
        OrvFileTools::OrvCopyFile(source, target, 0);
        // Maps the full source path to the bare new file name, and only where the name changed; an
        // .afu file is copied but not recorded.
        if (OrvFileTools::ExtractFileName(source) != OrvFileTools::ExtractFileName(target))
            copied[source] = OrvFileTools::ExtractFileName(target);
        // The target was absent before the copy, so finding it now shows that the copy created it.
        if (OrvFileTools::FileExists(target) == 0)
        {
            OrvQuorel::AbortWithCode(
                297, kMethod + " - kinematics file >" + source + "< could not be copied to >" + target + "<", 1);
            return 0;
        }
    }
    // Merged only after the whole loop: when a copy fails, the caller's map stays untouched,
    // although files copied earlier remain on disk.
    OrvSTLTools::MergeMap(renamed, copied);
    OrvQuorel::DebugOutput(kMethod, "Exiting  for >" + GetKinDirName() + "<");
    return 0;
}
