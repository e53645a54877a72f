#pragma once

#include <cstdint>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "base/system/OrvZipTools.h"

class AsmNode;
class AsmStruct;
class OrvQLNEntity;
class OrvStagedPlacement;
class OrvZipFile;

// How a kinematics conglomerate is stored.
enum ORV_NXKIN_KIND
{
    ORV_NXKIN_ZIPPED_SIMPLE = 0,
    ORV_NXKIN_ZIPPED_EXACT = 1,
    ORV_NXKIN_UNZIPPED = 2
};

// Whether a set of files is a kinematics, first failing check first.
enum ORV_NXKIN_VALIDITY
{
    ORV_NXKIN_UNKNOWN = 0,
    ORV_NXKIN_NO_ROOT_PRT = 1,
    ORV_NXKIN_NO_DIR = 2,
    ORV_NXKIN_NO_SIM = 3,
    ORV_NXKIN_SIM_AND_FEM = 4,
    ORV_NXKIN_VALID = 999
};

// One NX kinematics: a root part B.prt and beside it a directory B (or a zip
// archive whose single top directory is B/) with the simulation files.
class OrvNXKinematics
{
public:
    OrvNXKinematics(const std::string& rootPartFullName, ORV_NXKIN_KIND kind);
    virtual ~OrvNXKinematics();
    OrvNXKinematics(const OrvNXKinematics&) = delete;
    OrvNXKinematics& operator=(const OrvNXKinematics&) = delete;

    // ---- Names and paths ------------------------------------------------------
    std::string GetRootPartFullName() const { return mRootPartFullName; }
    std::string GetRootPartFileName() const;
    // The directory of the root part joined with the root part's base name.
    std::string GetKinDirFullName() const;
    // The directory's name; with applyScheme the name after renaming.
    std::string GetKinDirName(int applyScheme = 0) const;
    int KinDirExists() const;
    // The archive of the working directory that holds "<dir name>/", else
    // "<dir name>.zip".
    std::string GetZipFileName() const;
    std::string GetZipFullName() const;

    // ---- Files of the kinematics directory, read afresh from disk ---------------
    std::map<std::string, int> GetFiles(bool fullPaths) const;
    std::list<std::string> GetSimFiles() const;
    int GetNumSimFiles() const;
    int GetNumFiles() const;
    std::string GetSimFileFullName(int index) const;
    std::string GetSimFileName(int index) const;
    // "kinematics-directory-name\file-name"; the backslash belongs to the QLN
    // attribute that carries these names.
    std::string GetRelSimFileName(int index) const;
    std::map<std::string, int> GetRelFiles() const;
    bool ContainsFile(const std::string& path) const;
    // The related files as the archive content of a QLN entity.
    void AddContainedFilesTo(OrvQLNEntity* entity) const;

    // ---- Rename scheme ----------------------------------------------------------
    // Old and new base name from the names of the root part's node.
    void SetRenameScheme(AsmStruct& structure);
    void SetRenameScheme(const std::string& oldBaseName, const std::string& newBaseName);
    void GetRenameScheme(std::string& oldBaseName, std::string& newBaseName) const;
    bool HasRenameScheme() const;
    std::string ApplyRenameScheme(const std::string& text) const;
    // The new name of a file of the kinematics: mode 0 the file name, 1 the
    // directory and the file name, 2 the full path.
    std::string GetKinFileNameNew(const std::string& fullPath, int mode) const;
    // A new object for the renamed root part, of the same kind; the caller deletes it.
    OrvNXKinematics* CreateRenamedKinematics() const;
    // Copies the files to their new names, below targetDir (or beside the
    // kinematics directory when it is empty); the renamed ones go into the map.
    // Only for the rename method "NXEdit" or the test switch "DoManualKinCopy".
    int ManualCopy(const std::string& targetDir, std::map<std::string, std::string>& renamed, int allFiles);

    // The first node whose external name is the root part's file name (any
    // case, components included); the run aborts when there is none.
    static AsmNode* FindRootNode(const OrvNXKinematics* kinematics, AsmStruct& structure);

    // ---- Renames of the structure's kinematics, checked before anything is written
    struct RenameRefusal
    {
        int code; // the run's error code: 297 for names that swap or chain, 210 for a name that is taken
        std::string text;
    };
    // What stands against the renames the structure asks of its kinematics
    // and their archives, one refusal each: a new name that another
    // kinematics or archive of the structure holds (a swap or a chain, which
    // the renames do not untangle), or a file or folder in a new name's place
    // that the renames leave alone (the run would replace or empty it).
    static std::vector<RenameRefusal> FindRenameRefusals(AsmStruct& structure);
    // Who of the structure holds the directory of renamed, the kinematics
    // after renaming, besides the kinematics itself: another kinematics of
    // that name, or a part of that name that keeps it. Empty for nobody.
    static std::string FindDirHolder(const OrvNXKinematics* kinematics, const OrvNXKinematics& renamed,
                                     AsmStruct& structure);

    // ---- Flags, kind, order -------------------------------------------------------
    void SetUnzipped() { mIsUnzipped = 1; }
    int IsUnzipped() const { return mIsUnzipped; }
    void SetCloned() { mIsCloned = 1; }
    int IsCloned() const { return mIsCloned; }
    void SetRenamed() { mIsRenamed = 1; }
    int IsRenamed() const { return mIsRenamed; }
    ORV_NXKIN_KIND GetKind() const { return mKind; }
    // Low 32 bits of the hash of the root part path, computed once.
    uint32_t GetHash();
    // True when the other's hash is smaller than this one's.
    bool CompareHash(OrvNXKinematics* other);

    // ---- Validity, dump, loading ------------------------------------------------
    static std::string ValidityAsString(int validity);
    int GetValidity();
    bool IsValid() { return GetValidity() == ORV_NXKIN_VALID; }
    bool IsCandidate() { return GetValidity() > ORV_NXKIN_NO_DIR; }
    // Warns when the kinematics does not validate; returns the code.
    int CheckValidity();
    virtual void Dump(int indent);
    // Opens every ".sim" file in the NX session; one that does not open is a
    // severe warning.
    void LoadSimFiles() const;

    // ---- Archives -----------------------------------------------------------------
    // Extracts the archive (the given entries, or all) into a fresh folder and
    // swaps that in as the kinematics directory; a directory that was there is
    // kept aside. The archive's entries are checked first: one outside
    // "<dir name>/" refuses the archive before anything is extracted.
    void Unzip(const std::map<std::string, std::string>& entries);
    // Packs the kinematics directory into its archive.
    void Zip();
    // Packs it into the archive at that path, which goes in place only once
    // complete, holding every file of the directory; a new archive takes the
    // mode and group of modeOf.
    void Zip(const std::string& archive, const std::string& modeOf);
    // Packs it for the archive at that path as Zip does, without putting the
    // archive in: it waits beside its place for the placement it goes in with.
    std::unique_ptr<OrvZipTools::PackedArchive> Pack(const std::string& archive);
    // Copies the files into a new sub-directory of the empty target.
    void CopyTo(const std::string& targetDir);
    // Moves an existing archive to the new path.
    void RenameZip(const std::string& newPath);
    // Adds that move to a placement (a copy under the new name, the old name
    // an old file of it); false when there is nothing to move.
    bool AddZipRename(const std::string& newPath, OrvStagedPlacement& placement);
    // The files and the directory: removed at once, or handed to the
    // registration for deletion at the end of the run.
    void Cleanup(int now, const std::function<void(const std::string&)>& registerForDeletion);

private:
    // Copies the directory into a packing folder of the run's own and hands
    // that folder to `pack`; false where the run's abort returned first.
    bool PackFromCopy(const std::string& archive, const std::function<void(const std::string&)>& pack);

    OrvZipFile* mpZipFile = nullptr;
    std::string mRootPartFullName;
    std::string mRenameOld;
    std::string mRenameNew;
    int mIsUnzipped = 0;
    int mIsCloned = 0;
    int mIsRenamed = 0;
    uint32_t mHash = 0;
    ORV_NXKIN_KIND mKind;
};
