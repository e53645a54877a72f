#pragma once

#include <string>
#include <vector>

// The main run, after the checks: exporter and input, pre-processing, the
// special modes or the conversion, and the run finish.
void OrvMainRun();

// Final processing of a run on that input; a non-zero flag asks for the
// report of processed files.
void OrvFinishRun(const std::string& inputPath, int statistics);

// Runs the whole job as a child in a local copy of the input folder when the
// options ask for it, and returns the run's return code; -1 when the job is
// not relocated. The copy is removed on every way out; the child's files (its
// logs included) come back when it succeeds. A failed child aborts the run
// (OrvError), and nothing of it comes back.
int OrvRunLocalWorkSubProcess(const std::vector<std::string>& args);

// The renames are complete only once their old files are gone: an old file
// that could not be deleted keeps the run's record, and the run ends (240)
// for the next run in the folder to delete it. A run that keeps old files
// on purpose (the switches that keep them, a metadata-only run) goes on.
void OrvEndIfOldFilesStay();

// After the input was read, only metadata and master data are updated.
void OrvProcessMetaDataOnly();
