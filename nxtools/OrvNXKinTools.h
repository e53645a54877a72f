#pragma once

#include <string>

// Finds NX kinematics on disk: a root part "<name>.prt" with its simulation
// data in the sub-directory "<name>" beside it.
class OrvNXKinTools
{
public:
    OrvNXKinTools() = delete;

    // Dumps the folder of every kinematics found at the path (a directory, or
    // the directory of a file) into the log. Once a dump has found nothing,
    // later calls do nothing; nothing either for JT wrapper-only runs.
    // onlyValid 0 also dumps folders that look like a kinematics but lack
    // their simulation file; kinds 1 (zipped only) finds nothing.
    static void DumpAllKinematics(const std::string& path, int onlyValid, int kinds);

    // Back to the state at process start (tests).
    static void Reset();
};
