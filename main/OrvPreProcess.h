#pragma once

#include <string>

// The QLN mode that the pre-processing decides for the exporter type and the
// run's options (InFile, QuorelQlnExport, QuorelPatchQlnFile,
// QuorelWriteQlnFile, QuorelJTInstantiation); 0 when no rule applies. Reads
// QuorelQlnExport as it was before the pre-processing switches it.
int OrvDecideQlnMode(int exportType);

// Names of environment variables that steer programs and the loader; an
// option must not be able to overwrite them.
bool OrvIsSystemEnvVar(const std::string& name);
