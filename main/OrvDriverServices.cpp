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
#include "asm/OrvQLNExportTypes.h"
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

void OrvDriver::InstallStructureServices()
{
    AsmStructServices& services = AsmStructServices::Get();
    OrvNXScannerPDM::InstallStructureServices();
    services.retrieveDummyProduct = OrvSubAssManager::RetrieveDummyProduct;
    OrvQLNRunModes::InstallOmitSpecialAttr([](const char* name, const OrvQLNEntity* entity)
                                           { return OrvMDUtils::OmitSpecialAttr(name, entity); });
    services.addDeleteCandidate = OrvRunState::AddDeleteCandidate;
    services.removeParkedDuplicates = AsmStructPasses::ResolveIdenticalFiles;
    services.setSendToRequired = AsmStructUtils::SetSendToRequired;
    services.getSubProcMode = OrvSubAssManager::GetSubProcMode;
    services.createDefaultEntities = OrvMDManager::CreateDefaultEntities;
    services.createAllDefaultEntities = OrvMDManager::CreateAllDefaultEntities;
    services.synchAsm = OrvMDManager::SynchAsm;
    services.isInWorkingDirs = OrvRunInputs::IsInWorkingDirs;
    services.makePhysical = [](AsmNode* node) { OrvSubAssManager::MakePhysical(node); };
    services.addStats = [](const std::string& path, int type)
    { OrvQuorelStats::AddStats(path, static_cast<QUOR_STATS_TYPE>(type)); };
    services.hasStats = [](int type) { return OrvQuorelStats::HasStats(static_cast<QUOR_STATS_TYPE>(type)) != 0; };
    services.updateStandaloneDrawing = [](AsmNode*, const std::string& path)
    {
        OrvQuorelStats::AddStats(path, QUOR_STATS_FILEEXISTS);
        ORVNXPart* part = ORVNXPart::Open(path.c_str(), nullptr, 0, 0, ORV_CLASSIFY_VALIDATE_MODE_NONE, nullptr,
                                          ORV_NXPART_TYPE_DRAWING);
        if (part == nullptr)
            return false;
        OrvNXMetaDataMgr::AddPartMetaData(part);
        part->Save();
        return true;
    };
    services.getPersistifiedFiles = OrvRunState::GetPersistifiedFiles;
    services.setPersistifiedFile = [](const std::string& path, bool add)
    { add ? OrvRunState::AddPersistifiedFile(path) : OrvRunState::RemovePersistifiedFile(path); };
    services.getQlnProcessType = OrvQLNRunModes::GetQlnProcessType;
    services.setOrUnsetQlnMirrorAttribute = AsmQLNEntities::SetOrUnsetQlnMirrorAttribute;
    services.setArtificialAttributes = AsmQLNEntities::SetArtificialAttributes;
    services.qlnMasterType = [](AsmNode* node)
    {
        std::string partInfo;
        return OrvQLNExportTypes::GetQlnMasterType(node, 0, partInfo);
    };
    services.qlnVersionType = [](AsmNode* node) { return OrvQLNExportTypes::GetQlnVersionType(node, 0); };
    services.nodeFileType = [](AsmNode* node) { return OrvQLNExportTypes::GetNodeFileType(node, 0); };
    services.dataItemProcType = [](AsmNode* node) { return OrvQLNExportTypes::GetJ0dataitemproctype(node, 0); };
    services.secondExportIsPlmxml = []
    {
        OrvSpecExport* second = OrvExportRegistry::GetSecondExport();
        return second != nullptr && second->GetType() == ORV_EXPORT_TYPE_PLMXML;
    };
    // The mirrored copy is written beside the JT file, whose path comes from
    // the input: only inside the run's working directory.
    services.mirrorJtFile = [](const std::string& path)
    {
        if (!OrvRunState::GetWorkingDir().empty() && !OrvRunInputs::IsInWorkingDirOrSubDir(path))
        {
            OrvQuorel::PrintSevereWarning("Refused to mirror >" + path + "<, it lies outside the working directory");
            return std::string();
        }
        return OrvJtMirrorMaker::Process(path);
    };
    services.eraseJtGeoAttrs = OrvJtAttributeTool::EraseGeoAttrs;
    services.useSimpleJtRename = []
    {
        OrvJtCloneMgr& clones = OrvJtCloneMgr::GetInstance();
        if (clones.GetWorkaroundMethod() != ORV_JT_CLONE_WORKAROUND_METHOD_SIMPLE_RENAME)
            clones.SetWorkaroundMethod(ORV_JT_CLONE_WORKAROUND_METHOD_SIMPLE_RENAME);
    };
    OrvQLNFile::DriverHooks qlnHooks;
    qlnHooks.mapOptName = OrvDriver::GetMappedOptName;
    qlnHooks.validate = OrvQLNValidator::Process;
    OrvQLNFile::InstallDriverHooks(qlnHooks);
    OrvNXImport::Install();
    OrvImportRegistry::AddImporter(ORV_IMPORT_TYPE_QLN, &OrvQLNImport::Create, &OrvQLNImport::IsQLNFile);
    OrvImportRegistry::AddImporter(ORV_IMPORT_TYPE_XPDM, &OrvXPDMImport::Create, &OrvXPDMImport::IsXPDMFileName);
    // PLMXML is told by its content, probed after every suffix.
    OrvImportRegistry::AddImporter(ORV_IMPORT_TYPE_PLMXML, &OrvPLMXMLImport::Create, &OrvPLMXMLImport::IsPLMXMLFile);
    OrvExportRegistry::AddExporter(ORV_EXPORT_TYPE_QLN, &OrvQLNExport::Create, &OrvQLNExport::IsQLNFormat);
    OrvExportRegistry::AddExporter(ORV_EXPORT_TYPE_PLMXML, &OrvPLMXMLExport::Create, &OrvPLMXMLExport::IsFormatName);
    OrvNXScanServices& nx = OrvNXScanServices::Get();
    nx.deleteArtificialRootFile = OrvDriver::DeleteArtificialRootFile;
    nx.processWriteQLNFile = OrvDriver::ProcessWriteQLNFile;
    nx.deleteOldFiles = OrvDriver::DeleteOldFiles;
    nx.isArtRootInQln = OrvQLNExportTypes::IsArtRootInQln;
    services.preProcessClosed = OrvNXExport::PreProcessClosed;
    services.replaceTCBasedLinks = OrvNXExport::ReplaceTCBasedLinks;
    services.transientifyAll = OrvNXExport::TransientifyAll;
    services.addTbsvToProduct = OrvDRWTools::AddNewDrawingInfoToProductNode_catp2qln;
}
