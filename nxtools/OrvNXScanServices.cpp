/*
 * Passes each static call on to the matching hook of one shared instance, and does nothing where
 * that hook is empty.
 */
#include "nxtools/OrvNXScanServices.h"

OrvNXScanServices& OrvNXScanServices::Get()
{
    static OrvNXScanServices services;
    return services;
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
    // An empty hook gives 0, which a filled one may return as well.
    return services.deleteOldFiles ? services.deleteOldFiles() : 0;
}
