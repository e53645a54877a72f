#pragma once

#include <string>
#include <vector>

#include "main/OrvSpecExport.h"

// Turns an output format name into an exporter. The registry keeps every
// exporter it creates, so one object per format serves the whole run (the
// main walk, sub-assembly files, the final QLN file), and deletes them at
// the end of the run. The current and the second export point into it.
class OrvExportRegistry
{
public:
    using CreateFn = OrvSpecExport* (*)();
    using AcceptsFn = bool (*)(const std::string& formatName);

    static OrvExportRegistry* GetInstance();
    // Adds the row of an exporter type (the NX row is built in); a second
    // row for a type replaces the first. Rows keep the probe order NX,
    // PLMXML, QLN whatever order they are added in.
    static void AddExporter(OrvExportType type, CreateFn create, AcceptsFn accepts);
    // Deletes every kept exporter, then the registry. The current and second
    // export pointers are left as they are and must not be used afterwards.
    static void DestroyInstance();

    // The kept exporter of the format's type, created and kept when there is
    // none; null for a format no exporter accepts.
    static OrvSpecExport* Get(const std::string& formatName);
    // A new exporter of the format, kept by the registry only when asked.
    static OrvSpecExport* CreateExport(const std::string& formatName, bool keep = false);

    // Both end the run with an OrvError for a format no exporter accepts.
    static void SelectExport(const std::string& formatName);
    static void SelectSecondExport(const std::string& formatName);
    static OrvSpecExport* GetCurrentExport();
    static OrvSpecExport* GetSecondExport();
    static void ResetSecondExport();
    // A PLMXML second export writes the whole master structure.
    static void WriteSecondExport();

    // Destroys the registry and forgets the current and second export (tests).
    static void ResetForTests();

    ~OrvExportRegistry();
    OrvExportRegistry(const OrvExportRegistry&) = delete;
    OrvExportRegistry& operator=(const OrvExportRegistry&) = delete;

private:
    OrvExportRegistry() = default;
    static long long ProbeType(const std::string& formatName);
    static OrvSpecExport* Select(const std::string& formatName);

    std::vector<OrvSpecExport*> mExports;
    static OrvExportRegistry* smpInstance;
    static OrvSpecExport* smpCurrentExport;
    static OrvSpecExport* smpSecondExport;
};
