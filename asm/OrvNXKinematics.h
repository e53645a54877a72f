#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

// How a kinematics conglomerate is stored.
enum ORV_NXKIN_KIND
{
    ORV_NXKIN_ZIPPED_SIMPLE = 0,
    ORV_NXKIN_ZIPPED_EXACT = 1,
    ORV_NXKIN_UNZIPPED = 2
};

// One NX kinematics: a root part B.prt and beside it a directory B (or a zip
// archive of it) with the simulation files. Only the names, the file lists
// and the hash order are here so far.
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

private:
    std::vector<std::string> GetSimFileNames() const;

    std::string mRootPartFullName;
    uint32_t mHash = 0;
    ORV_NXKIN_KIND mKind;
};
