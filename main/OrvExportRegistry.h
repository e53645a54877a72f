#pragma once

#include <string>
#include <vector>

#include "asm/OrvSpecExport.h"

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
    // A PLMXML second export writes the whole master structure.
    static void WriteSecondExport();

    ~OrvExportRegistry();
    OrvExportRegistry(const OrvExportRegistry&) = delete;
    OrvExportRegistry& operator=(const OrvExportRegistry&) = delete;

    // One row per exporter, probed in the fixed order NX, PLMXML, QLN.
    struct Row
    {
        long long type;
        CreateFn create;
        AcceptsFn accepts;
    };
    // The class's process-wide state.
    struct Statics
    {
        // With the built-in NX row.
        Statics();

        std::vector<Row> rows;
        OrvExportRegistry* instance = nullptr;
        OrvSpecExport* currentExport = nullptr;
        OrvSpecExport* secondExport = nullptr;
    };

private:
    friend class OrvMainTestState;
    static Statics& State();

    OrvExportRegistry() = default;
    static long long ProbeType(const std::string& formatName);
    static OrvSpecExport* Select(const std::string& formatName);

    std::vector<OrvSpecExport*> mExports;
};
