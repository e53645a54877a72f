#pragma once

#include <memory>
#include <vector>

class AsmStruct;
class OrvNXKinematics;

// The kinematics of an imported structure: its archive nodes are unpacked
// into the working directory and bound to their kinematics.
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

    // Drops the kinematics made so far (tests).
    void ResetForTests();

private:
    OrvNXKinMgr() = default;
    // The nodes only point to their kinematics.
    std::vector<std::unique_ptr<OrvNXKinematics>> mKinematics;
};
