#include "main/OrvExportRegistry.h"

#include <new>

#include "base/strings/OrvError.h"
#include "base/log/OrvLog.h"
#include "base/strings/OrvStrUtils.h"
#include "asm/OrvSpecExport.h"
#include "nxtools/OrvNXExport.h"

namespace
{
// One row per exporter, probed in order; the row of zeros ends the table.
struct ExportFactoryRow
{
    long long type;
    OrvSpecExport* (*create)();
    bool (*accepts)(const std::string& formatName);
};

OrvSpecExport* CreateNXExport()
{
    return new (std::nothrow) OrvNXExport();
}
bool AcceptsNX(const std::string& formatName)
{
    return OrvStrMatchNoCase(formatName, "NX");
}

const ExportFactoryRow kExportFactory[] = {
    {ORV_EXPORT_TYPE_NX, &CreateNXExport, &AcceptsNX},
    {0, nullptr, nullptr},
};
} // namespace

OrvExportRegistry* OrvExportRegistry::smpInstance = nullptr;
OrvSpecExport* OrvExportRegistry::smpCurrentExport = nullptr;
OrvSpecExport* OrvExportRegistry::smpSecondExport = nullptr;

OrvExportRegistry* OrvExportRegistry::GetInstance()
{
    if (smpInstance == nullptr)
        smpInstance = new OrvExportRegistry();
    return smpInstance;
}

void OrvExportRegistry::DestroyInstance()
{
    delete smpInstance;
    smpInstance = nullptr;
}

OrvExportRegistry::~OrvExportRegistry()
{
    for (OrvSpecExport* exporter : mExports)
        delete exporter;
}

long long OrvExportRegistry::ProbeType(const std::string& formatName)
{
    for (const ExportFactoryRow* row = kExportFactory; row->type != 0; ++row)
        if (row->accepts(formatName))
            return row->type;
    return 0;
}

OrvSpecExport* OrvExportRegistry::Get(const std::string& formatName)
{
    const long long type = ProbeType(formatName);
    for (OrvSpecExport* exporter : GetInstance()->mExports)
        if (static_cast<long long>(exporter->GetType()) == type)
            return exporter;
    return CreateExport(formatName, true);
}

OrvSpecExport* OrvExportRegistry::CreateExport(const std::string& formatName, bool keep)
{
    for (const ExportFactoryRow* row = kExportFactory; row->type != 0; ++row)
    {
        if (!row->accepts(formatName))
            continue;
        OrvSpecExport* exporter = row->create();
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
    smpCurrentExport = Select(formatName);
}

void OrvExportRegistry::SelectSecondExport(const std::string& formatName)
{
    smpSecondExport = Select(formatName);
}

OrvSpecExport* OrvExportRegistry::GetCurrentExport()
{
    return smpCurrentExport;
}

OrvSpecExport* OrvExportRegistry::GetSecondExport()
{
    return smpSecondExport;
}

void OrvExportRegistry::ResetSecondExport()
{
    smpSecondExport = nullptr;
}

void OrvExportRegistry::WriteSecondExport()
{
    if (smpSecondExport != nullptr && smpSecondExport->GetType() == ORV_EXPORT_TYPE_PLMXML)
        smpSecondExport->OutOpen(nullptr, "");
}

void OrvExportRegistry::ResetForTests()
{
    DestroyInstance();
    smpCurrentExport = nullptr;
    smpSecondExport = nullptr;
}
