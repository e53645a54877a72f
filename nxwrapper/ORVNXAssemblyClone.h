#pragma once

#include <map>
#include <string>

#include "nxwrapper/ORVNXPartDependencies.h"

struct UF_CLONE_naming_failures_t;

// Copies an NX assembly with all its parts into a target directory under new
// file names through NX's clone interface. The naming callback NX calls has no
// user data, so the naming map lives in process-wide state: one clone at a time.
class ORVNXAssemblyClone
{
public:
    ORVNXAssemblyClone();
    // Opens the root file; when it cannot be opened the clone has no root part.
    explicit ORVNXAssemblyClone(const char* rootFile);
    ~ORVNXAssemblyClone();
    ORVNXAssemblyClone(const ORVNXAssemblyClone&) = delete;
    ORVNXAssemblyClone& operator=(const ORVNXAssemblyClone&) = delete;

    int SetupRoot(const std::string& rootSpec);
    int SetupRootC(const char* rootSpec);
    int SetupRootAndLoad(const std::string& rootSpec);
    // 0, or 1040001 when the directory does not exist (the previous one stays).
    int SetupTargetDir(const std::string& directory);
    int SetupTargetDirC(const char* directory);
    // Every root dependency to a file of the same name; 0, 1040002 or 1040003.
    int CreateDefaultMap(std::map<std::string, std::string>& sourceTargetMap);
    // The same into caller arrays of at least (entries + 1) slots of 512 bytes; also 210.
    int CreateDefaultMap(char** sources, char** targets);
    // Adds the pairs to the naming map (targets confined to the target directory; a bare
    // name is put there and written back into the caller's map); 0, 1040004 or NX's code.
    int SetupMap(std::map<std::string, std::string>& sourceTargetMap);
    int SetupMap(char** sources, char** targets);
    int ReleaseMap();
    // The target of the source into the buffer (3468 bytes); the empty text when unknown.
    int AskMapForTarget(const char* source, char* target);

    // 0 done, 1040007 no target directory, 1040008 naming failures, 1040009 not started.
    int Run(bool dryRun);
    int ReportNamingFailures(UF_CLONE_naming_failures_t* failures);
    int ShowLogMapArray();
    void Dump(int indent);

private:
    void* mTheRootPart;
    std::string mTargetDir;
    std::string mTheRootPartSpec;
    ORVNXPartDependencies mRootPartDependencies;
    std::map<std::string, ORVNXPartDependencyElement_s*> mRootDependencies;
    std::map<std::string, std::string> mCloneNamingMap;
};

// NX's naming callback of a clone run: the mapped target, else the input's file name
// in the target directory. Always 0.
int ORVNXAssemblyCloneUserNameFunc(int kind, const char* input, char** output);
