#pragma once

#include <string>

// The run's inputs: the input and output paths with their folders, the
// directions, the customer mode, the QLN modes, the working folders, the
// run's temporary folder and the sub-process level and mode. The driver
// fills them once through Edit() while it evaluates the options and
// settles them before the first pass; from then on they never change, so
// every layer from here up reads the same inputs for the whole run.
// Options that input data may switch (QLN notes, labels) are no inputs of
// this kind: they stay options.
class OrvRunInputs
{
public:
    OrvRunInputs() = delete;

    // The mode of a process that is no sub-process (QuorelSubProcMode unset).
    static constexpr int kMainSubProcMode = 1;

    // What Edit() fills; a fresh one is the state at process start.
    struct Value
    {
        // Absolute once the driver stored it; empty before.
        std::string inFile;
        // As given: it is printed in that spelling.
        std::string outFile;
        bool forward = true;
        bool reverse = false;
        int custMode = 0;
        int qlnMode = 0;
        int qlnSubMode = 0;
        std::string workingDir;
        std::string workingBaseDir;
        std::string runTempDir;
        int subProcLevel = 0;
        int subProcMode = kMainSubProcMode;
    };

    // The input file (or folder).
    static const std::string& InFile();
    // The input's folder with a trailing delimiter; an input folder is its
    // own folder, a bare name lies in the current folder.
    static std::string InFileDir();
    // Whether the input's name ends in the suffix, in either case: an input
    // "X.QLN" runs as "x.qln" does.
    static bool InFileEndsWith(const std::string& suffix);
    static const std::string& OutFile();
    // The output's folder with a trailing delimiter (the current folder for
    // a bare name).
    static std::string OutFileDir();

    static bool IsForward();
    static bool IsReverse();
    // As stored; the run's state reads 0 while no direction is active.
    static int CustMode();
    // What the run does with QLN data (ORV_QLN_MODE) and its submode.
    static int QlnMode();
    static int QlnSubMode();

    // The folder of the input, empty while unset.
    static const std::string& WorkingDir();
    // The working folder of the main process, which its sub-processes
    // inherit; empty while unset.
    static const std::string& WorkingBaseDir();
    // Whether the path lies directly in that folder (or is the folder).
    static bool IsInWorkingDir(const std::string& path);
    static bool IsInWorkingBaseDir(const std::string& path);
    // Below the working folder, not in it: "/w/run10/a" is not below "/w/run1".
    static bool IsInWorkingSubDir(const std::string& path);
    static bool IsInWorkingDirOrSubDir(const std::string& path);
    // In the working base folder, the working folder or below it: where the
    // run may make files whose names come from its input.
    static bool IsInWorkingDirs(const std::string& path);

    // The run's own temporary folder, empty when it has none.
    static const std::string& RunTempDir();
    // 0 for the main process, the depth of a sub-process otherwise.
    static int SubProcLevel();
    // QuorelSubProcMode when set, else kMainSubProcMode.
    static int SubProcMode();

    // The inputs being built; once settled, asking for them is an internal
    // error that ends the run.
    static Value& Edit();
    // Freezes the inputs before the first pass.
    static void Settle();
    static bool IsSettled();

public:
    // Process-wide state; a fresh one is the state at process start.
    struct Statics
    {
        Value value;
        bool settled = false;
    };

private:
    friend class OrvOptionsTestState;
    static Statics& State();
};
