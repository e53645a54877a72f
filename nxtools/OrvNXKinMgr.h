#pragma once

class AsmStruct;

// The kinematics manager of the run: loads the simulation files of the
// structure's kinematics when the NX export opens its output.
class OrvNXKinMgr
{
public:
    static OrvNXKinMgr& GetInstance();

    // Loads the ".sim" files of every kinematics bound to an archive node of
    // the structure; nothing under the test switch "DontPreLoadKins" or when
    // no kinematics needs loading.
    void LoadKins(AsmStruct& structure);

private:
    OrvNXKinMgr() = default;
};
