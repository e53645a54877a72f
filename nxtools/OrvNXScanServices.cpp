#include "nxtools/OrvNXScanServices.h"

OrvNXScanServices& OrvNXScanServices::Get()
{
    static OrvNXScanServices services;
    return services;
}

void OrvNXScanServices::Reset()
{
    Get() = OrvNXScanServices();
}

int OrvNXScanServices::SubProcMode()
{
    const OrvNXScanServices& services = Get();
    return services.getSubProcMode ? services.getSubProcMode() : 1;
}

void OrvNXScanServices::AddStats(const std::string& path, int value, const std::string* detail)
{
    const OrvNXScanServices& services = Get();
    if (services.addStats)
        services.addStats(path, value, detail);
}

void OrvNXScanServices::DeleteArtificialRootFile()
{
    const OrvNXScanServices& services = Get();
    if (services.deleteArtificialRootFile)
        services.deleteArtificialRootFile();
}

void OrvNXScanServices::ProcessWriteQLNFile(int copy)
{
    const OrvNXScanServices& services = Get();
    if (services.processWriteQLNFile)
        services.processWriteQLNFile(copy);
}

int OrvNXScanServices::DeleteOldFiles()
{
    const OrvNXScanServices& services = Get();
    return services.deleteOldFiles ? services.deleteOldFiles() : 0;
}

void OrvNXScanServices::StripJtBrep(const std::string& path)
{
    const OrvNXScanServices& services = Get();
    if (services.stripJtBrep)
        services.stripJtBrep(path);
}

bool OrvNXScanServices::TrsfcnSubprocIsNeeded()
{
    const OrvNXScanServices& services = Get();
    return services.trsfcnSubprocIsNeeded ? services.trsfcnSubprocIsNeeded() : false;
}
