/*
 * Maps output format names to exporter objects through a table of rows, each with a type, a
 * factory and an acceptance test. A lookup probes the rows in rank order, then reuses the kept
 * exporter of that type or creates one. The rows, the registry instance and the two selected
 * exports share one process-wide state. Exporters have to be registered before a format is
 * selected, because an unknown format ends in an exception.
 */
#include "main/OrvExportRegistry.h"

#include <algorithm>
#include <new>

#include "base/strings/OrvError.h"
#include "base/log/OrvLog.h"
#include "base/strings/OrvStrUtils.h"
#include "asm/OrvSpecExport.h"
#include "nxtools/OrvNXExport.h"

namespace
{
using ExportFactoryRow = OrvExportRegistry::Row;

// A failed allocation gives null instead of an exception. CreateExport does not keep a null, and
// Select then treats it like an unsupported format.
OrvSpecExport* CreateNXExport()
{
    return new (std::nothrow) OrvNXExport();
}
bool AcceptsNX(const std::string& formatName)
{
    return OrvStrMatchNoCase(formatName, "NX");
}

// Gives NX 0, PLMXML 1 and QLN 2. A type not listed gets 3, the distance to the end, and so sorts
// behind them.
int Rank(long long type)
{
    static const long long kOrder[] = {ORV_EXPORT_TYPE_NX, ORV_EXPORT_TYPE_PLMXML, ORV_EXPORT_TYPE_QLN};
    const auto* found = std::find(std::begin(kOrder), std::end(kOrder), type);
    return static_cast<int>(found - std::begin(kOrder));
}

// Built on first use, so registration works even from the initialisation of another static object.
OrvExportRegistry::Statics& FileState()
{
    static OrvExportRegistry::Statics state;
    return state;
}

std::vector<ExportFactoryRow>& Rows()
{
    return FileState().rows;
}
} // namespace

OrvExportRegistry::Statics::Statics() : rows{{ORV_EXPORT_TYPE_NX, &CreateNXExport, &AcceptsNX}} {}

OrvExportRegistry::Statics& OrvExportRegistry::State()
{
    return FileState();
}

void OrvExportRegistry::AddExporter(OrvExportType type, CreateFn create, AcceptsFn accepts)
{
    std::vector<ExportFactoryRow>& rows = Rows();
    rows.erase(
        std::remove_if(rows.begin(), rows.end(), [type](const ExportFactoryRow& row) { return row.type == type; }),
        rows.end());
    // Finds the first row of a higher rank and inserts before it. With NX and QLN present, PLMXML
    // has rank 1, QLN is the first above it, and the new row lands between them.
    const auto at = std::find_if(rows.begin(), rows.end(),
                                 [type](const ExportFactoryRow& row) { return Rank(row.type) > Rank(type); });
    rows.insert(at, ExportFactoryRow{type, create, accepts});
}

OrvExportRegistry* OrvExportRegistry::GetInstance()
{
    if (State().instance == nullptr)
        State().instance = new OrvExportRegistry();
    return State().instance;
}

void OrvExportRegistry::DestroyInstance()
{
    // The destructor frees the kept exporters. The rows stay, so a later Get starts with a new,
    // empty registry.
    delete State().instance;
    State().instance = nullptr;
}

OrvExportRegistry::~OrvExportRegistry()
{
    for (OrvSpecExport* exporter : mExports)
        delete exporter;
}

long long OrvExportRegistry::ProbeType(const std::string& formatName)
{
    for (const ExportFactoryRow& row : Rows())
        if (row.accepts(formatName))
            return row.type;
    return 0;
}

OrvSpecExport* OrvExportRegistry::Get(const std::string& formatName)
{
    const long long type = ProbeType(formatName);
    // Compared by type, not by name, so "NX" and "nx" share one exporter.
    for (OrvSpecExport* exporter : GetInstance()->mExports)
        if (static_cast<long long>(exporter->GetType()) == type)
            return exporter;
    return CreateExport(formatName, true);
}

OrvSpecExport* OrvExportRegistry::CreateExport(const std::string& formatName, bool keep)
{
    for (const ExportFactoryRow& row : Rows())
    {
        if (!row.accepts(formatName))
            continue;
        OrvSpecExport* exporter = row.create();
        // An exporter that is not kept belongs to the caller.
        if (keep && exporter != nullptr)
            GetInstance()->mExports.push_back(exporter);
        return exporter;
    }
    return nullptr;
}

OrvSpecExport* OrvExportRegistry::Select(const std::string& formatName)
{
    OrvSpecExport* exporter = Get(formatName);
    if (exporter != nullptr)
        return exporter;
    const std::string text = "@@ Output format not supported - execution stopped.\n"
                             "@@ Reason: This module does not support the chosen output format.\n"
                             "@@ " +
                             std::string(62, '-');
    *smpConsoleLog << OrvLogError << text << "\n";
    throw OrvError(text);
}

void OrvExportRegistry::SelectExport(const std::string& formatName)
{
    // If Select throws, the assignment does not happen and the earlier selection stays.
    State().currentExport = Select(formatName);
}

void OrvExportRegistry::SelectSecondExport(const std::string& formatName)
{
    State().secondExport = Select(formatName);
}

OrvSpecExport* OrvExportRegistry::GetCurrentExport()
{
    return State().currentExport;
}

OrvSpecExport* OrvExportRegistry::GetSecondExport()
{
    return State().secondExport;
}

void OrvExportRegistry::WriteSecondExport()
{
    // Does nothing without a second export or for one of another type.
    if (State().secondExport != nullptr && State().secondExport->GetType() == ORV_EXPORT_TYPE_PLMXML)
        State().secondExport->OutOpen(nullptr, "");
}
