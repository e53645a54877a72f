#pragma once

#include <list>
#include <map>
#include <string>

class OrvNXKinematics;

enum ORV_NXEDITREFS_STATUS
{
    ORV_NXEDITREFS_SUCCESS = 0,
    ORV_NXEDITREFS_FAILURE = 1
};

// Runs NX's part file reference editor, which rewrites the references stored
// in part files from a mapping of old to new file names. One part file
// (single mode) or several of one directory (multi mode) per run; the editor
// gets three list files written beside the (first) part file.
class OrvNXEditRefs
{
public:
    OrvNXEditRefs();

    int IsActive() const { return mActive; }
    void SetExecutableFromOpts();
    void SetExecutable(const std::string& path);
    std::string GetExecutable() const { return mExecutable; }
    void SetInFile(const std::string& path);
    void AddInFile(const std::string& path);
    std::string GetFirstInFile() const;
    void AddFileRefMapping(const std::string& oldName, const std::string& newName);
    void WriteFilesToProcessFile();
    void WriteFileRefMappingFile();
    void WriteSpecRefMappingFile();
    int Setup();
    // 0 when the editor ran with exit code 0 or was not run, 1 when it failed.
    int Run();
    int Finalize();
    void Dump(int) {}
    void Process(const std::string& file);
    void Process(const std::list<std::string>& files);
    // Forgets the in-files; the mappings, the executable and the status stay.
    // Each cycle (Setup to Finalize) starts with the status 0.
    void ResetProcessMode();
    ORV_NXEDITREFS_STATUS GetStatus() const { return mStatus; }
    void SetKinematics(OrvNXKinematics* kinematics) { mpKin = kinematics; }

private:
    void WriteList(const std::string& function, const std::string& file, const std::list<std::string>& lines);

    std::string mExecutable;
    int mInFileMode = 0; // 0 none, 1 single, 2 multi
    std::string mInFile;
    std::string mBackupFile;
    std::map<std::string, std::string> mInFiles;
    std::map<std::string, std::string> mFileRefMapping;
    std::string mFilesToProcessFile;
    std::string mFileRefMappingFile;
    std::string mSpecRefMappingFile;
    int mShortPath = 1;
    int mActive = 1;
    ORV_NXEDITREFS_STATUS mStatus = ORV_NXEDITREFS_SUCCESS;
    // The editor ran in this cycle and failed: the one case a backup is restored.
    OrvNXKinematics* mpKin = nullptr;
};
