#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

class AsmStruct;
class OrvQLNEntity;
class OrvTmpDir;

// How a kinematics conglomerate is stored.
enum ORV_NXKIN_KIND
{
    ORV_NXKIN_ZIPPED_SIMPLE = 0,
    ORV_NXKIN_ZIPPED_EXACT = 1,
    ORV_NXKIN_UNZIPPED = 2
};

// One NX kinematics: a root part B.prt and beside it a directory B (or a zip
// archive of it) with the simulation files.
class OrvNXKinematics
{
public:
    OrvNXKinematics(const std::string& rootPartFullName, ORV_NXKIN_KIND kind);

    std::string GetRootPartFullName() const { return mRootPartFullName; }
    ORV_NXKIN_KIND GetKind() const { return mKind; }
    // The directory of the root part joined with the root part's base name.
    std::string GetKinDirFullName() const;
    std::string GetKinDirName() const;

    // Plain files directly inside the kinematics directory, read afresh from
    // disk: full paths or file names as keys, every value 1.
    std::map<std::string, int> GetFiles(bool fullPaths) const;
    // "kinematics-directory-name\file-name" for each file; the backslash belongs
    // to the QLN attribute that carries these names.
    std::map<std::string, int> GetRelFiles() const;
    // The related files as the archive content of a QLN entity.
    void AddContainedFilesTo(OrvQLNEntity* entity) const;
    // The ".sim" files of the kinematics directory in name order, counted
    // afresh on every call (the directory may change between calls).
    int GetNumSimFiles() const;
    // "kinematics-directory-name\file-name" of the index-th ".sim" file; empty
    // for an index out of range.
    std::string GetRelSimFileName(int index) const;

    // Low 32 bits of the hash of the root part path, computed once.
    uint32_t GetHash();
    // True when the other's hash is smaller than this one's.
    bool CompareHash(OrvNXKinematics* other);

    // ---- Renaming -------------------------------------------------------------
    // Old and new base name from the names of the root part's node.
    void SetRenameScheme(AsmStruct& structure);
    void SetRenameScheme(const std::string& oldBaseName, const std::string& newBaseName);
    int HasRenameScheme() const;
    // The sub-directory's name, with the rename scheme applied when asked.
    std::string GetKinDirName(int applyScheme) const;
    std::string GetRootPartFileName() const;
    // A new object for the renamed root part, of the same kind; the caller deletes it.
    OrvNXKinematics* CreateRenamedKinematics() const;
    // The new name of a file of the kinematics: form 0 the file name, 1 the
    // sub-directory and the file name, 2 the full path.
    std::string GetKinFileNameNew(const std::string& fullPath, int form) const;
    std::string GetSimFileFullName(int index) const;
    int GetNumFiles() const;
    int ContainsFile(const std::string& path) const;
    // 999 valid; 0 archive missing, 1 root part missing, 2 no sub-directory,
    // 3 no ".sim" file.
    int IsValid() const;
    std::string GetZipFullName() const;
    // Packs the sub-directory into the archive under its directory entry.
    void Zip();
    // Moves an existing archive to the new path.
    void RenameZip(const std::string& newPath);
    // The files of the sub-directory and the directory: deleted at once, or
    // registered for deletion at the end of the run.
    void Cleanup(int now);
    // Copies the files to their new names below the directory (or beside the
    // sub-directory without one); the renamed ones go into the map. Only for
    // the rename method "NXEdit" or the test switch "DoManualKinCopy".
    int ManualCopy(OrvTmpDir* directory, std::map<std::string, std::string>& renamed, int allFiles);
    int IsUnzipped() const { return mUnzipped; }
    void SetUnzipped(int unzipped) { mUnzipped = unzipped; }
    int IsRenamed() const { return mRenamed; }
    void SetRenamed() { mRenamed = 1; }
    int IsCloned() const { return mCloned; }
    void SetCloned() { mCloned = 1; }
    void Dump(int indent) const;
    // Opens every ".sim" file in the NX session; a file that does not open
    // is a severe warning.
    void LoadSimFiles() const;

private:
    std::string ApplyScheme(const std::string& name) const;

    std::vector<std::string> GetSimFileNames() const;

    std::string mRootPartFullName;
    uint32_t mHash = 0;
    ORV_NXKIN_KIND mKind;
    std::string mOldBaseName;
    std::string mNewBaseName;
    int mUnzipped = 0;
    int mRenamed = 0;
    int mCloned = 0;
};
