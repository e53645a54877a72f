#pragma once

#include <string>

// The QLN mode that the pre-processing decides for the exporter type and the
// run's options (InFile, QuorelQlnExport, QuorelPatchQlnFile,
// QuorelWriteQlnFile); 0 when no rule applies.
int OrvDecideQlnMode(int exportType);
// Sets the run's QLN submode and mode: the scan-only and JT-wrapper options
// first, then the mode of OrvDecideQlnMode, read with QuorelQlnExport as the
// user gave it. A mode that contradicts the JT-wrapper mode ends the run.
void OrvSetQlnModes(int exportType);

// Names of environment variables that steer programs and the loader; an
// option must not be able to overwrite them.
bool OrvIsSystemEnvVar(const std::string& name);
