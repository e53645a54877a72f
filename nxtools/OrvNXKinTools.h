#pragma once

#include <string>

class AsmNode;

// Finding kinematics in a directory and adjusting the QLN data of their
// archive nodes.
class OrvNXKinTools
{
public:
    // Logs every kinematics of the directory (a part beside a sub-directory of
    // its base name that holds a ".sim" file) with its files; once a call has
    // found none, later calls log nothing.
    static void DumpAllKinematics(const std::string& directory, int withFiles, int indent);
    // The file list of the node's QLN file entity no longer goes out: the
    // renamed archive holds other names.
    static void DeactivateContainedFiles(AsmNode* node);

    static void ResetForTests();
};
