#pragma once

// The entry of ORVNXMain: one job from start banner to exit banner. Returns
// the run's return code (may exceed 255; the process exit status is mapped
// by main).
extern "C" int OrvMain(int argc, char** argv);

// What a call without arguments prints.
void OrvPrintUsage();

// Direction, output format and input suffix must fit each other; a misfit
// ends the run through OrvQuorel::AbortWithCode with the code 211. Ends with
// the option evaluation.
void OrvCheckModeAndOptions();

// "Exiting ..." with the elapsed time once the main run stored it, and the
// return code when it is not 0.
void OrvWriteExitBanner(int retCode);
