#include "main/OrvNXImport.h"

#include "asm/AsmStruct.h"
#include "base/log/OrvMeasuredTask.h"
#include "base/log/OrvMeasuredTaskMgr.h"
#include "base/log/OrvQuorel.h"
#include "options/OrvOpt.h"
#include "base/system/OrvStatCache.h"
#include "base/system/OrvSystemTools.h"
#include "main/OrvImportRegistry.h"
#include "nxtools/OrvNXScannerPDM.h"
#include "nxtools/OrvNXSingleton.h"
#include "run/AsmStructPasses.h"

namespace
{
// Large structures are dumped only on request.
void DumpWhenSmall(const std::string& title)
{
    if (g_MasterAsmStruct.GetNumNodes() >= 500 && OrvSystemTools::TestSwitchIsSetTo("EnforceAsmDump") == 0)
        return;
    OrvQuorel::Print(title, "", ORV_OUT_INFO);
    g_MasterAsmStruct.Dump(0);
}
} // namespace

OrvNXImport::OrvNXImport() : mpScanner(std::make_unique<OrvNXScannerPDM>()) {}

OrvNXImport::~OrvNXImport() = default;

OrvSpecImport* OrvNXImport::Create()
{
    return new OrvNXImport();
}

bool OrvNXImport::IsNXFile(const std::string& path)
{
    return path.size() >= 3 && path.compare(path.size() - 3, 3, "prt") == 0;
}

void OrvNXImport::Install()
{
    OrvImportRegistry::AddImporter(ORV_IMPORT_TYPE_NX, &OrvNXImport::Create, &OrvNXImport::IsNXFile);
}

void OrvNXImport::ReadFile(const std::string& fileName)
{
    OrvNXSingleton::GetInstance();
    OrvNXSingleton::GetNXSession();
    // The scan, its drawings, design tables and master data, and the sizes
    // the post-processing reads ask about every part file several times and
    // save none: each file is asked once. Files written through the file
    // tools or by a started program drop the kept answers.
    const OrvStatCache::Scope partFiles;
    if (g_MasterAsmStruct.GetNumNodes() == 0)
    {
        OrvMeasuredTask* task =
            OrvMeasuredTaskMgr::GetInstance()->GetOrCreateTask("OrvNXScannerPDM::CreateAsmStruct", 1);
        const int kinematics = OrvOpt::QuorelKinProcessing() != OrvOptEnum::QuorelKinProcessing::None ? 1 : 0;
        using DesignTables = OrvOptEnum::QuorelDTProcessing;
        const DesignTables designTables = OrvOpt::QuorelDTProcessing();
        const int withDesignTables =
            designTables == DesignTables::All || designTables == DesignTables::OnlyNX2QLN ? 1 : 0;
        mpScanner->CreateAsmStruct(fileName, 0, 0, g_MasterAsmStruct, nullptr, 1, withDesignTables, kinematics, 1, 1,
                                   1);
        DumpWhenSmall("Asm after CreateAsmStruct() (with drawings):");
        if (task != nullptr)
            task->End(1);
    }
    ProcessAsmStructure();
    DumpWhenSmall("Asm after PostProcess():");
}

void OrvNXImport::ProcessAsmStructure()
{
    g_MasterAsmStruct.AddCompLayer();
    g_MasterAsmStruct.ProcessInstanceCounters(0, -2);
    AsmStructPasses::PostProcess(g_MasterAsmStruct);
    OrvQuorel::DebugOutput("", "AsmStruct after ProcessAsmStructure");
    g_MasterAsmStruct.Dump(1);
}
