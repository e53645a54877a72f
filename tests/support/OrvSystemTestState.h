#pragma once
// Puts the process-wide state of one class of base/system back to its state at
// program start, so that tests do not depend on their order. Only tests,
// benchmarks and fuzz targets link it; the program never goes back.

class OrvSystemTestState
{
public:
    // Also empties the test-switch cache.
    static void ResetSystemTools();
    static void ResetFileTools();
    static void ResetFolderTools();
    static void ResetSTLTools();
    // Also forgets the files once held open for writing.
    static void ResetStatCache();
    // Drops the instance, so that the next use loads the INI file afresh.
    static void ResetConfig();
    // Forgets every registered file.
    static void ResetFileFactory();
    static void ResetTmpFile();
    static void ResetTmpDir();
    static void ResetZipTools();
    // Deletes the archive manager with the archives it holds.
    static void ResetZipFileMgr();
    // No call fails, the count starts again.
    static void ResetSystemFault();
    // Forgets the files a run made for itself, leaving them on disk.
    static void ResetRunMadeFiles();
    // Forgets the files placements put in place; placements record
    // themselves beside their places again.
    static void ResetStagedPlacement();
    // The run's own folders and its waited child are forgotten (the folders stay).
    static void ResetRunTempFolder();
};
