#pragma once

#include <string>

class AsmNode;

// Finding kinematics in a directory and adjusting the QLN data of their
// archive nodes.
class OrvNXKinTools
{
public:
    // Dumps the folder of every NX kinematics found at the path (a directory,
    // or the directory of a file) into the log: a root part "<name>.prt" with
    // its simulation data in the sub-directory "<name>" beside it. Once a dump
    // has found nothing, later calls do nothing; nothing either for JT
    // wrapper-only runs. onlyValid 0 also dumps folders that look like a
    // kinematics but lack their single simulation file; kinds 1 (zipped only)
    // finds nothing, as zipped kinematics are not looked for.
    static void DumpAllKinematics(const std::string& path, int onlyValid, int kinds);
    // The file list of the node's QLN file entity no longer goes out: the
    // renamed archive holds other names.
    static void DeactivateContainedFiles(AsmNode* node);

    static void ResetForTests();
};
