#pragma once

#include <string>

// Diagnostics of a run that only the driver asks for.

// Dumps the folder of every NX kinematics found at the path (a directory, or
// the directory of a file) into the log: a root part "<name>.prt" with its
// simulation data in the sub-directory "<name>" beside it. Once a dump has
// found nothing, later calls do nothing; nothing either for JT wrapper-only
// runs. onlyValid 0 also dumps folders that look like a kinematics but lack
// their single simulation file; kinds 1 (zipped only) finds nothing, as
// zipped kinematics are not looked for.
void OrvDumpAllKinematics(const std::string& path, int onlyValid, int kinds);
// Back to the state at process start (tests).
void OrvResetKinematicsDump();

// Hands the comma lists of QuorelTrackNXObjectTags and
// QuorelTrackNXObjectPtrs to the wrapper's object manager, whose objects with
// those tags or addresses then trace what happens to them.
void OrvSetupObjectTracking();
