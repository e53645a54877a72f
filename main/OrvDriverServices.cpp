// The services the driver gives the structure passes: delete candidates, the
// send-to flag, parked duplicates, dummy products and stand-alone drawings.
#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "run/AsmStructPasses.h"
#include "run/OrvRunState.h"
#include "asm/AsmInstanceNames.h"
#include "asm/AsmQLNEntities.h"
#include "asm/AsmNode.h"
#include "asm/AsmStruct.h"
#include "asm/AsmStructUtils.h"
#include "base/log/OrvQuorel.h"
#include "main/OrvDriver.h"
#include "base/strings/OrvStringTools.h"
#include "base/system/OrvFileTools.h"
#include "base/system/OrvSystemTools.h"
#include "formats/xpdm/OrvXPDMImport.h"
#include "main/OrvExportRegistry.h"
#include "main/OrvImportRegistry.h"
#include "formats/plmxml/OrvPLMXMLExport.h"
#include "formats/plmxml/OrvPLMXMLImport.h"
#include "main/OrvNXImport.h"
#include "nxtools/OrvDRWTools.h"
#include "nxtools/OrvJtAttributeTool.h"
#include "nxtools/OrvJtCloneMgr.h"
#include "nxtools/OrvJtMirrorMaker.h"
#include "nxtools/OrvNXExport.h"
#include "nxtools/OrvNXKinMgr.h"
#include "nxtools/OrvNXMetaDataMgr.h"
#include "nxtools/OrvNXScanServices.h"
#include "nxtools/OrvNXScannerPDM.h"
#include "nxwrapper/ORVNXPart.h"
#include "options/OrvRunInputs.h"
#include "masterdata/OrvMDManager.h"
#include "masterdata/OrvMDUtils.h"
#include "qln/OrvQLNRunModes.h"
#include "qln/OrvQLNExportUtils.h"
#include "qln/OrvQLNFile.h"
#include "main/OrvQLNImport.h"
#include "main/OrvQLNExport.h"
#include "main/OrvQLNValidator.h"
#include "run/OrvQuorelStats.h"
#include "run/OrvSubAssManager.h"

// Called from OrvInstallHooks before it fills its own hook tables. Running it again is harmless
// for the registry rows added here, because AddImporter and AddExporter first drop the old row of
// the same type.
void OrvDriver::InstallStructureServices()
{
    OrvNXScannerPDM::InstallStructureServices();
    OrvQLNRunModes::InstallOmitSpecialAttr([](const char* name, const OrvQLNEntity* entity)
                                           { return OrvMDUtils::OmitSpecialAttr(name, entity); });
    // Both entries are set before the table is handed over, so option name mapping and validation
    // are installed together, in one call.
    OrvQLNFile::DriverHooks qlnHooks;
    qlnHooks.mapOptName = OrvDriver::GetMappedOptName;
    qlnHooks.validate = OrvQLNValidator::Process;
    OrvQLNFile::InstallDriverHooks(qlnHooks);
    OrvNXImport::Install();
    // The order of these calls does not decide the probing: AddImporter places each row by its
    // fixed rank, so PLMXML stays last even if another importer registers after it.
    OrvImportRegistry::AddImporter(ORV_IMPORT_TYPE_QLN, &OrvQLNImport::Create, &OrvQLNImport::IsQLNFile);
    OrvImportRegistry::AddImporter(ORV_IMPORT_TYPE_XPDM, &OrvXPDMImport::Create, &OrvXPDMImport::IsXPDMFileName);
    // PLMXML is told by its content, probed after every suffix.
    OrvImportRegistry::AddImporter(ORV_IMPORT_TYPE_PLMXML, &OrvPLMXMLImport::Create, &OrvPLMXMLImport::IsPLMXMLFile);
    // NX is not added here because the registry's state starts with that row. QLN is added before
    // PLMXML, yet the rows end up as NX, PLMXML, QLN.
    OrvExportRegistry::AddExporter(ORV_EXPORT_TYPE_QLN, &OrvQLNExport::Create, &OrvQLNExport::IsQLNFormat);
    OrvExportRegistry::AddExporter(ORV_EXPORT_TYPE_PLMXML, &OrvPLMXMLExport::Create, &OrvPLMXMLExport::IsFormatName);
    // Bound by reference, so the three assignments change the shared service table itself; with a
    // copy they would be lost at the end of this method.
    OrvNXScanServices& nx = OrvNXScanServices::Get();
    nx.deleteArtificialRootFile = OrvDriver::DeleteArtificialRootFile;
    nx.processWriteQLNFile = OrvDriver::ProcessWriteQLNFile;
    nx.deleteOldFiles = OrvDriver::DeleteOldFiles;
}
