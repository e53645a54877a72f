/*
 * Works out the directory, archive name, file lists and validity of a kinematics from the path of
 * its root part. File lists are not cached: each request scans the directory again, so the answers
 * follow what is on disk at that moment. The scan with full paths also feeds the relative names
 * that a QLN entity receives as its archive content. Two results are kept between calls, the hash
 * and the archive object used to validate the exact zipped kind, which is why GetHash and
 * GetValidity are not const. Names after a rename need the rename scheme to be set first.
 */
#include "asm/OrvNXKinematics.h"

#include <list>

#include "base/log/OrvQuorel.h"
#include "base/strings/OrvHooks.h"
#include "base/strings/OrvStringTools.h"
#include "base/system/OrvFileTools.h"
#include "base/system/OrvFolderTools.h"
#include "base/system/OrvSystemTools.h"
#include "base/system/OrvZipFile.h"
#include "base/system/OrvZipFileMgr.h"
#include "nxwrapper/ORVNXPart.h"
#include "qln/OrvQLNEntity.h"

// Only stores its arguments. A path with no file behind it is accepted here and shows up later as
// a GetValidity code.
OrvNXKinematics::OrvNXKinematics(const std::string& rootPartFullName, ORV_NXKIN_KIND kind)
    : mRootPartFullName(rootPartFullName), mKind(kind)
{
}

// The archive object stays with the archive manager.
OrvNXKinematics::~OrvNXKinematics() = default;

// ---- Names and paths ----------------------------------------------------------

std::string OrvNXKinematics::GetRootPartFileName() const
{
    return OrvFileTools::ExtractFileName(mRootPartFullName);
}

// A root part "/w/B.prt" gives "/w/B". The result comes from the path alone, so the directory need
// not exist.
std::string OrvNXKinematics::GetKinDirFullName() const
{
    return OrvSystemTools::GetUniquePath(OrvFileTools::GetDirectory(mRootPartFullName) +
                                             OrvSystemTools::PathDelimStr() +
                                             OrvFileTools::GetBaseName(mRootPartFullName),
                                         0);
}

// A nonzero applyScheme needs an earlier SetRenameScheme, because ApplyRenameScheme aborts the run
// while the old or new name is empty.
std::string OrvNXKinematics::GetKinDirName(int applyScheme) const
{
    const std::string name = OrvFileTools::GetLastPathComponent(GetKinDirFullName());
    return applyScheme != 0 ? ApplyRenameScheme(name) : name;
}

int OrvNXKinematics::KinDirExists() const
{
    return OrvFileTools::IsExistingDir(GetKinDirFullName()) != 0 ? 1 : 0;
}

// A result does not prove that the archive exists: with no match in the working directory the name
// is merely built from the directory name. GetValidity therefore tests the full path with
// FileExists before relying on it.
std::string OrvNXKinematics::GetZipFileName() const
{
    const std::string dirName = GetKinDirName();
    std::string found;
    for (const std::string& path : OrvFolderTools::ScanDir(OrvHooks::GetWorkingDir(), "*.zip", 1, 0, nullptr))
    {
        OrvZipFile* archive = OrvZipFileMgr::GetInstance()->GetZipFile(path);
        if (archive == nullptr || archive->Contains(dirName + "/") == 0)
            continue;
        const std::string name = OrvFileTools::GetFileName(path);
        // The first hit in scan order wins and later ones only warn. If a.zip is scanned before
        // b.zip and both hold "B/", the result is a.zip and the warning names both.
        if (found.empty())
        {
            found = name;
            continue;
        }
        OrvQuorel::PrintSevereWarning("Found two zip files ( " + found + " , " + name +
                                          " ) which appear to be a kinematic zip for >" + dirName +
                                          "<, because they contain a directory >" + dirName + "/<",
                                      "Only >" + found + "< will be respected !");
    }
    return found.empty() ? dirName + ".zip" : found;
}

std::string OrvNXKinematics::GetZipFullName() const
{
    // No delimiter is inserted here, so the join relies on GetDirPath ending its result with one.
    return OrvFileTools::GetDirPath(mRootPartFullName) + GetZipFileName();
}

// ---- Files ----------------------------------------------------------------------

std::map<std::string, int> OrvNXKinematics::GetFiles(bool fullPaths) const
{
    // The map serves as a sorted set: the value 1 is a mere marker and the keys carry the
    // information.
    std::map<std::string, int> files;
    for (const std::string& path : OrvFolderTools::ScanDir(GetKinDirFullName(), "*", 1, 0, nullptr))
        files[fullPaths ? path : OrvFileTools::GetFileName(path)] = 1;
    return files;
}

std::list<std::string> OrvNXKinematics::GetSimFiles() const
{
    return OrvFolderTools::ScanDir(GetKinDirFullName(), "*.sim", 1, 0, nullptr);
}

int OrvNXKinematics::GetNumSimFiles() const
{
    return static_cast<int>(GetSimFiles().size());
}

int OrvNXKinematics::GetNumFiles() const
{
    return static_cast<int>(GetFiles(true).size());
}

// The index counts from 0, so two files allow 0 and 1. Every failure gives an empty string, which
// callers must test for.
std::string OrvNXKinematics::GetSimFileFullName(int index) const
{
    // A missing directory is answered quietly, while a directory without .sim files or an index
    // out of range gives a severe warning.
    if (KinDirExists() == 0)
        return std::string();
    const std::list<std::string> sims = GetSimFiles();
    if (sims.empty())
    {
        OrvQuorel::PrintSevereWarning("Found NO .sim file in subdirectory >" + GetKinDirFullName() + "<");
        return std::string();
    }
    if (index < 0 || index >= static_cast<int>(sims.size()))
    {
        OrvQuorel::PrintSevereWarning("Found [" + std::to_string(sims.size()) + "] .sim files in subdirectory >" +
                                      GetKinDirFullName() + "<, cannot access the " + std::to_string(index) + ".th");
        return std::string();
    }
    auto it = sims.begin();
    std::advance(it, index);
    return *it;
}

std::string OrvNXKinematics::GetSimFileName(int index) const
{
    return OrvFileTools::ExtractFileName(GetSimFileFullName(index));
}

std::string OrvNXKinematics::GetRelSimFileName(int index) const
{
    return GetKinDirName() + "\\" + GetSimFileName(index);
}

std::map<std::string, int> OrvNXKinematics::GetRelFiles() const
{
    std::map<std::string, int> files;
    for (const auto& entry : GetFiles(true))
    {
        // The directory part is taken from each file's own path: "/w/B/x.sim" becomes "B\x.sim".
        const std::string directory = OrvFileTools::GetLastPathComponent(OrvFileTools::GetDirPath(entry.first));
        files[directory + "\\" + OrvFileTools::GetFileName(entry.first)] = 1;
    }
    return files;
}

// Only the file name counts and the directory of the given path is ignored: "/other/x.sim" is
// reported as contained when the kinematics directory has an x.sim.
bool OrvNXKinematics::ContainsFile(const std::string& path) const
{
    return GetFiles(false).count(OrvFileTools::GetFileName(path)) != 0;
}

void OrvNXKinematics::AddContainedFilesTo(OrvQLNEntity* entity) const
{
    if (entity == nullptr)
    {
        OrvHooks::Abort(
            OrvHooks::InternalError("OrvNXKinematics::AddContainedFilesTo", __LINE__, __FILE__, "NULL ptr"));
        // The abort can return to its caller, so this keeps the null pointer from being used
        // below.
        return;
    }
    std::list<std::string> names;
    for (const auto& entry : GetRelFiles())
        names.push_back(entry.first);
    entity->AddContainedFiles(names);
}

// ---- Order ------------------------------------------------------------------------

uint32_t OrvNXKinematics::GetHash()
{
    // Zero means "not computed yet". A path whose low 32 bits happen to be zero is hashed again on
    // each call, with the same result.
    if (mHash == 0)
        mHash = static_cast<uint32_t>(static_cast<uint64_t>(OrvSystemTools::GetHash(mRootPartFullName)) & 0xFFFFFFFFu);
    return mHash;
}

// Puts larger hashes first: with 9 here and 5 in the other object the result is true, and with
// equal hashes it is false both ways round. The other pointer must not be null.
bool OrvNXKinematics::CompareHash(OrvNXKinematics* other)
{
    return other->GetHash() < GetHash();
}

// ---- Validity, dump, loading ----------------------------------------------------

std::string OrvNXKinematics::ValidityAsString(int validity)
{
    switch (validity)
    {
    case ORV_NXKIN_UNKNOWN: return "UNKNOWN";
    case ORV_NXKIN_NO_ROOT_PRT: return "The referred root prt does not exist";
    case ORV_NXKIN_NO_DIR: return "A directory with the expected name does not exist";
    case ORV_NXKIN_NO_SIM: return "No .sim file is present in the subdirectory";
    case ORV_NXKIN_SIM_AND_FEM:
        return "A .sim file is present in the subdirectory, but also a .fem file. This actually appears to be a FEM "
               "simulation, rather than a kinematics simulation.";
    case ORV_NXKIN_VALID: return "VALID";
    default: return "<unknown>";
    }
}

// The checks run in a fixed order and the first failure decides the code. The order of the code
// values matters too, since IsCandidate accepts whatever is greater than ORV_NXKIN_NO_DIR.
int OrvNXKinematics::GetValidity()
{
    if (OrvFileTools::FileExists(mRootPartFullName) == 0)
        return ORV_NXKIN_NO_ROOT_PRT;
    const std::string dir = GetKinDirFullName();
    // For this kind the presence of the archive is enough; its content is not looked at.
    if (mKind == ORV_NXKIN_ZIPPED_SIMPLE)
        return OrvFileTools::FileExists(GetZipFullName()) != 0 ? ORV_NXKIN_VALID : ORV_NXKIN_UNKNOWN;
    if (mKind == ORV_NXKIN_ZIPPED_EXACT)
    {
        if (OrvFileTools::FileExists(GetZipFullName()) == 0)
            return ORV_NXKIN_UNKNOWN;
        // Asked for afresh: each lookup of the name warns of a second
        // archive that holds the folder.
        if (mpZipFile == nullptr)
            mpZipFile = OrvZipFileMgr::GetInstance()->GetZipFile(GetZipFullName());
        // The member stays null after a failed lookup, so the next validation tries again.
        if (mpZipFile == nullptr)
            return ORV_NXKIN_UNKNOWN;
        const auto dirs = mpZipFile->GetDirectories(0);
        if (dirs.size() != 1 || dirs.begin()->first != dir)
            return ORV_NXKIN_NO_DIR;
        if (mpZipFile->GetFiles(0, ".sim").empty())
            return ORV_NXKIN_NO_SIM;
        if (!mpZipFile->GetFiles(0, ".fem").empty())
            return ORV_NXKIN_SIM_AND_FEM;
        return ORV_NXKIN_VALID;
    }
    if (OrvFileTools::FileExists(dir) == 0 || OrvFolderTools::IsDir(dir) == 0)
        return ORV_NXKIN_NO_DIR;
    return GetNumSimFiles() == 0 ? ORV_NXKIN_NO_SIM : ORV_NXKIN_VALID;
}

// Warns and carries on: an invalid kinematics does not end the run here, and the caller decides
// what to do with the returned code.
int OrvNXKinematics::CheckValidity()
{
    const int validity = GetValidity();
    if (!IsValid())
        OrvQuorel::Output(">" + GetKinDirName() +
                              "< does not seem to be a valid NX kinematic file conglomerate, reason: [" +
                              ValidityAsString(validity) + "]",
                          "", ORV_OUT_WARNING);
    return validity;
}

void OrvNXKinematics::Dump(int indent)
{
    // A negative indent counts as 0. The .sim files are listed twice below, once on their own and
    // once among the files of the directory.
    const std::string pad = OrvStringTools::FillUp("", indent > 0 ? indent : 0, false, ' ');
    OrvQuorel::Print(pad + "Start    dumping NX kinematic");
    OrvQuorel::Print(pad + "RootPartFullName  = >" + mRootPartFullName + "<");
    const std::list<std::string> sims = GetSimFiles();
    OrvQuorel::Print(pad + "#SimFiles         = >" + std::to_string(sims.size()) + "<");
    for (const std::string& sim : sims)
        OrvQuorel::Print(pad + "SimFile           = >" + sim + "<");
    for (const auto& entry : GetFiles(true))
        OrvQuorel::Print(pad + "File              = >" + entry.first + "<");
    OrvQuorel::Print(pad + "Validity          = >" + ValidityAsString(GetValidity()) + "<");
    OrvQuorel::Print(pad + "Finished dumping NX kinematic");
}

// A file that does not open gives a warning and the loop goes on, so one failure does not keep the
// remaining simulations from being loaded.
void OrvNXKinematics::LoadSimFiles() const
{
    for (const std::string& path : GetSimFiles())
    {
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
