#pragma once

#include <memory>
#include <vector>

class AsmStruct;
class OrvNXKinematics;

// The kinematics of the run: after an import the archive nodes are unpacked
// into the working directory and bound to their kinematics; the NX export
// loads their simulation files.
class OrvNXKinMgr
{
public:
    static OrvNXKinMgr& GetInstance();

    // For every kinematics archive node: unzips the archive (the unpacked
    // files go at the end of the run), checks that the kinematics can be
    // cloned and binds it to the node. A kinematics that cannot be cloned
    // ends the run (297). Nothing for a metadata-only run, nor for a QLN
    // export that neither loads nor saves kinematics.
    void PreProcess(AsmStruct& asmStruct);

    // Loads the ".sim" files of every kinematics bound to an archive node of
    // the structure; nothing under the test switch "DontPreLoadKins" or when
    // no kinematics needs loading.
    void LoadKins(AsmStruct& structure);

    // Drops the kinematics made so far (tests).
    void ResetForTests();

private:
    OrvNXKinMgr() = default;
    // The nodes only point to their kinematics.
    std::vector<std::unique_ptr<OrvNXKinematics>> mKinematics;
};
