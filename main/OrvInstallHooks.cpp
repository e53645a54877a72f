#include "main/OrvInstallHooks.h"

#include "run/OrvRunState.h"
#include "main/OrvDriver.h"
#include "asm/AsmNode.h"
#include "asm/AsmStruct.h"
#include "asm/AsmStructUtils.h"
#include "asm/OrvSpecExport.h"
#include "base/log/OrvQuorel.h"
#include "base/strings/OrvHooks.h"
#include "main/OrvExportRegistry.h"
#include "nxtools/OrvJtCloneMgr.h"
#include "nxtools/OrvNXPDMTools.h"
#include "options/OrvOptionValue.h"
#include "nxwrapper/ORVNXObjectManager.h"
#include "nxwrapper/ORVNXPart.h"
#include "run/OrvQuorelStats.h"
#include "run/OrvQuorelUtils.h"
#include "run/OrvSubAssManager.h"

void OrvInstallHooks()
{
    OrvQuorel::InstallHooks();
    OrvRunState::InstallHooks();
    OrvOptionValue::InstallHooks();
    OrvNXPDMTools::InstallHooks();
    // The structure passes reach the driver, master data and sub-assembly code through these.
    OrvDriver::InstallStructureServices();

    OrvHooks::Table& table = OrvHooks::Installed();
    table.atHome = &OrvQuorelUtils::IsAtHome;
    table.taskList = &OrvQuorelUtils::LogTaskList;
    table.stackTrace = &OrvQuorelUtils::DumpStackTrace;
    table.toleratedFiles = []
    {
        std::vector<std::string> names;
        for (const auto& [node, unused] :
             AsmStructUtils::GetNodesWithMarker(g_MasterAsmStruct, "ASM-NODE-CANNOT-BE-LOADED-AND-IS-TOLERATED"))
            names.push_back(node->GetExternalName());
        return names;
    };
    table.fileNodeHasMarker = [](const std::string& fileName, const std::string& marker)
    {
        const AsmNode* byName = g_MasterAsmStruct.FindNodeByExtName(fileName, 0, 0);
        const AsmNode* byNewName = g_MasterAsmStruct.FindNodeByExtName(fileName, 1, 0);
        return (byName != nullptr && byName->HasMarker(marker)) ||
               (byNewName != nullptr && byNewName->HasMarker(marker));
    };
    // The processed-files report: the NX part type of a file and the run's renames.
    OrvQuorelStats::Hooks& stats = OrvQuorelStats::InstalledHooks();
    stats.partType = [](const std::string& path, AsmNode* node)
    {
        ORVNXObject* object = ORVNXObjectManager::GetInstance().GetC(path.c_str(), ORV_NXOBJECT_CLASSID_NXPART);
        if (auto* part = dynamic_cast<ORVNXPart*>(object))
            return OrvNXPDMTools::GetPartType(part);
        return OrvNXPDMTools::GetBestType(path, node);
    };
    // Pieces of a split run: their QLN files (the NX tools install the roof's father).
    OrvSubAssManager::Hooks& subAss = OrvSubAssManager::GetHooks();
    subAss.getExporter = [](const std::string& format) { return OrvExportRegistry::Get(format); };
    subAss.setQlnExportForSubProc = &OrvDriver::SetQlnExportForSubProc;
    subAss.getProgramDir = &OrvDriver::GetProgramDir;
    subAss.rerouteArtificialRoot = OrvNXPDMTools::RerouteArtificialRoot;
    subAss.deleteArtificialRootFile = OrvDriver::DeleteArtificialRootFile;
    subAss.writeQlnFile = OrvDriver::ProcessWriteQLNFile;
    // The renamed JT files of a run in pieces go in after the pieces' results,
    // and their old files go with the others.
    subAss.deleteOldFiles = []
    {
        OrvJtCloneMgr::FinishJTRenames();
        OrvDriver::DeleteOldFiles();
    };
    table.afterLineActions["SAVEALL"] = []
    {
        if (OrvSpecExport* exporter = OrvExportRegistry::Get("NX"))
            exporter->WriteAllFiles();
    };
}
