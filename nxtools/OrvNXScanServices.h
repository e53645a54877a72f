#pragma once

#include <functional>

// The driver's steps that the NX export's post-processing calls after the
// parts of an update are saved: they belong to the program's top layer (the
// QLN export and the driver's file clean-up). The driver fills them at
// start-up; an empty hook is a step this build does not have.
struct OrvNXScanServices
{
    std::function<void()> deleteArtificialRootFile;
    std::function<void(int copy)> processWriteQLNFile;
    std::function<int()> deleteOldFiles;

    static OrvNXScanServices& Get();

    static void DeleteArtificialRootFile();
    static void ProcessWriteQLNFile(int copy);
    static int DeleteOldFiles();
};
