#pragma once

#include <string>
#include <vector>

class OrvOptionListItf;

// The files a run writes by an option's name: its log, error file and
// progress file, the file of a reverse run, the QLN and info files it
// writes. None of them may replace a file the run reads, and each is
// checked before anything is written, against what the run knows then. At
// the start (before the log opens or an old error file goes) that is the
// input and the existing files of the kinds a structure's files have: NX
// parts and drawings, JT files, archives; once the structure is read, every
// file of it. A clash ends the run with code 211, naming the option and the
// file. Pieces of a run in pieces are checked by their parent.
class OrvOutputFiles
{
public:
    struct Output
    {
        std::string option; // as the user writes it, "-LogFile"
        std::string path;   // where the run writes it
    };

    // The outputs the options name for this run, in the option table's
    // order; the log under logFile, the name it opens (or opened) under.
    static std::vector<Output> Named(OrvOptionListItf& options, const std::string& logFile);

    // Before the first output is written or removed (a reverse run's output
    // file, whose name the option checks settle, waits for the structure).
    static void CheckAtStart(OrvOptionListItf& options, const std::string& logFile);
    // Once the run knows the files of its structure, before it writes any of
    // them or an output: structureFiles are the paths of its parts, JT
    // files, drawings and archives, current and new names.
    static void CheckAgainstStructure(OrvOptionListItf& options, const std::vector<std::string>& structureFiles);

    // An existing file of a kind a structure's files have, told by its
    // suffix in any case: what NX opens (".prt", ".jt", ".sim") and the
    // archives of kinematics (".zip").
    static bool IsOfStructureKind(const std::string& path);
};
