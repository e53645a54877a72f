#pragma once

#include <string>

// The run's inputs: the input and output paths with their folders, the
// directions, the customer mode, the working folders, the run's temporary
// folder and the sub-process level and mode. Every layer from here up asks
// for them here, so that what the run works on is decided in one place.
// Each is read where the run keeps it (the options, the run's state behind
// OrvHooks, the run's temporary folder); the working base folder is kept
// here.
class OrvRunInputs
{
public:
    OrvRunInputs() = delete;

    // The mode of a process that is no sub-process (QuorelSubProcMode unset).
    static constexpr int kMainSubProcMode = 1;

    // The input file (or folder), absolute once the options are evaluated.
    static std::string InFile();
    // The input's folder with a trailing delimiter; an input folder is its
    // own folder, a bare name lies in the current folder.
    static std::string InFileDir();
    // The output file as given: it is printed in that spelling.
    static std::string OutFile();
    // The output's folder with a trailing delimiter (the current folder for
    // a bare name).
    static std::string OutFileDir();

    // The forward direction; its first query evaluates the options.
    static bool IsForward();
    static bool IsReverse();
    // 0 while no direction is active.
    static int CustMode();

    // The folder of the input, empty while unset.
    static std::string WorkingDir();
    // The working folder of the main process, which its sub-processes
    // inherit; empty while unset.
    static std::string WorkingBaseDir();
    static void SetWorkingBaseDir(const std::string& dir);
    // Whether the path lies directly in that folder (or is the folder).
    static bool IsInWorkingDir(const std::string& path);
    static bool IsInWorkingBaseDir(const std::string& path);
    // Below the working folder, not in it: "/w/run10/a" is not below "/w/run1".
    static bool IsInWorkingSubDir(const std::string& path);
    static bool IsInWorkingDirOrSubDir(const std::string& path);
    // In the working base folder, the working folder or below it: where the
    // run may make files whose names come from its input.
    static bool IsInWorkingDirs(const std::string& path);

    // The run's own temporary folder, empty before it is made.
    static std::string RunTempDir();
    // 0 for the main process, the depth of a sub-process otherwise.
    static int SubProcLevel();
    // QuorelSubProcMode when set, else kMainSubProcMode.
    static int SubProcMode();

public:
    // Process-wide state; a fresh one is the state at process start.
    struct Statics
    {
        std::string workingBaseDir;
    };

private:
    friend class OrvOptionsTestState;
    static Statics& State();
};
