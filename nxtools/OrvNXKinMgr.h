#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

class AsmStruct;
class OrvNXKinematics;

// The entry point of the kinematics for the run: a reverse scan binds the
// kinematics of the scanned directory to the structure; after a forward import
// the archive nodes are unpacked and bound; the NX export loads their
// simulation files.
class OrvNXKinMgr
{
public:
    static OrvNXKinMgr& GetInstance();
    ~OrvNXKinMgr();
    OrvNXKinMgr(const OrvNXKinMgr&) = delete;
    OrvNXKinMgr& operator=(const OrvNXKinMgr&) = delete;

    // Every valid kinematics of the directory whose root part is a node of the
    // structure is bound to that node and to a new archive node below it.
    void ProcessScan(const std::string& directory, AsmStruct& structure);
    // For every kinematics archive node: unzips its archive into the
    // kinematics directory (the unpacked files go at the end of the run),
    // checks that the kinematics can be cloned and binds it to the node. A
    // kinematics that cannot be cloned ends the run (297). Nothing for a
    // metadata-only run, nor for a QLN export that neither loads nor saves
    // kinematics.
    void PreProcess(AsmStruct& structure);
    // Loads the ".sim" files of every kinematics bound to an archive node of
    // the structure; nothing under the test switch "DontPreLoadKins" or when
    // no kinematics needs loading.
    void LoadKins(AsmStruct& structure);
    // Forgets the kinematics found by the last scan (they stay with their nodes).
    void Cleanup();
    void Dump(int indent);

private:
    friend class OrvNXToolsTestState;

    OrvNXKinMgr() = default;
    void Init(const std::string& directory);
    void FindAllKinematics();
    void AttachToAsm(AsmStruct& structure, int useNewNames);

    static OrvNXKinMgr* mpInstance;
    std::string mScanDir;
    std::map<OrvNXKinematics*, int> mKinematics;
    // Every kinematics the manager made: nodes point to them to the end of the run.
    std::vector<std::unique_ptr<OrvNXKinematics>> mMade;
};
