#include "main/OrvMainRun.h"

#include <memory>

#include "base/log/OrvError.h"
#include "base/log/OrvLog.h"
#include "base/log/OrvMeasuredTaskMgr.h"
#include "base/log/OrvProcessorInfo.h"
#include "base/log/OrvQuorel.h"
#include "base/system/OrvFolderTools.h"
#include "base/system/OrvRelocator.h"
#include "base/system/OrvSystemTools.h"
#include "main/OrvConverter.h"
#include "main/OrvDriverOptions.h"
#include "main/OrvExportRegistry.h"
#include "main/OrvImportRegistry.h"
#include "main/OrvMain.h"
#include "main/OrvSpecExport.h"
#include "masterdata/OrvMDManager.h"
#include "nxwrapper/ORVNXSession.h"
#include "options/OrvOptionList.h"
#include "options/OrvOptionListItf.h"
#include "run/OrvQuorelStats.h"
#include "run/OrvQuorelUtils.h"
#include "run/OrvSubAssManager.h"

namespace
{
using Opt = OrvDriverOptions;

// The registry's exporters die with the main run on every way out.
// Replaces the command-line word of an option, or adds one.
void SetWord(std::vector<std::string>& args, const std::string& prefix, const std::string& value)
{
    for (size_t i = 1; i < args.size(); ++i)
    {
        if (args[i].rfind(prefix, 0) == 0)
        {
            args[i] = prefix + value;
            return;
        }
    }
    args.push_back(prefix + value);
}

// Every recorded statistics warning with its files; empty without any.
std::string WarningTexts()
{
    std::string text;
    for (QUOR_STATS_TYPE value : OrvQuorelStats::GetWarningGroup())
    {
        const OrvQuorelStats::NameList files = OrvQuorelStats::MatchStats(value);
        if (files.empty())
            continue;
        text += OrvQuorelStats::GetWarningText(value) + "\n";
        for (const std::string& file : files)
            text += "    " + file + "\n";
    }
    return text;
}

struct ExportRegistryScope
{
    ~ExportRegistryScope() { OrvExportRegistry::DestroyInstance(); }
};
} // namespace

void OrvMainRun()
{
    ExportRegistryScope exporters;
    OrvInputFile myImport(Opt::Text("InFile"));
    OrvOptionListItf* options = OrvOptionList::Get();
    std::string outFmtOrig;
    std::string outFmt;
    std::string structOutFmt;
    options->SwitchOutFormats(outFmtOrig, outFmt, structOutFmt);
    if (!structOutFmt.empty())
        OrvExportRegistry::SelectSecondExport(structOutFmt);
    OrvExportRegistry::SelectExport(std::string(outFmt));
    OrvSpecExport* exporter = OrvExportRegistry::GetCurrentExport();
    exporter->Initialize();
    options->SetInputFormatByImport(myImport.ProbeImportType());
    options->PrintHeader(outFmtOrig);
    OrvQuorel::PreProcess();

    const int subProcMode = OrvSubAssManager::GetSubProcMode();
    if (subProcMode == SUBPROC_MODE_FN || subProcMode == SUBPROC_MODE_DRW_FN)
    {
        if (!Opt::IsYes("QuorelActivateSendToOnly"))
            OrvQuorel::Abort("Unexpected flow in OrvMain", 1);
        if (Opt::IsYes("QuorelActivateMetaDataOnly"))
        {
            OrvQuorel::ConsoleOutput("QuorelActivateMetaDataOnly - nothing to do in this subproc mode", "",
                                     ORV_OUT_INFO, 1, 0, 0, 0);
        }
        else
        {
            myImport.Read();
            exporter->PostProcessClosed();
        }
    }
    else if (Opt::IsYes("QuorelActivateMetaDataOnly"))
    {
        myImport.Read();
        OrvProcessMetaDataOnly();
    }
    else if (Opt::Text("QuorelJTInstantiation") == "JtAsWrapperOnly")
    {
        OrvQuorel::Abort("(The JT wrapper creation (-QuorelJTInstantiation=JtAsWrapperOnly) is not available)", 1);
    }
    else if (OrvMDManager::GetQlnMode() == ORV_QLN_MODE_IMPORT_PATCH)
    {
        OrvQuorel::PatchQLNFile();
    }
    else
    {
        myImport.Read();
        int proceedMainProc = 1;
        if (Opt::IsYes("QuorelActivateMetaDataOnly"))
        {
            OrvProcessMetaDataOnly();
            proceedMainProc = 0;
        }
        if (Opt::Text("QuorelDrawAssocAnalysis") == "Only")
            proceedMainProc = 0;
        if (OrvMDManager::GetQlnSubMode() == 1)
            proceedMainProc = 0;
        if (proceedMainProc != 0)
        {
            OrvConverter converter(outFmtOrig, &myImport);
            converter.Run();
            exporter->PostProcessOpen();
            exporter->WriteAllFiles();
            exporter->PostProcessClosed();
            OrvExportRegistry::WriteSecondExport();
            OrvMeasuredTaskMgr* tasks = OrvMeasuredTaskMgr::GetInstance();
            tasks->FinalizeTask("OrvNXExport::PreProcessOpen");
            tasks->FinalizeTask("OrvNXExport::PreProcessClosed");
            tasks->FinalizeTask("OrvNXExport::OutAddRefBegin");
        }
    }

    OrvMeasuredTaskMgr::GetInstance()->WriteTachometerFile(98);
    OrvFinishRun(1);
    if (OrvSystemTools::TestSwitchIsSetTo("DumpFinallyLoadedParts") != 0 ||
        OrvSystemTools::TestSwitchIsSetTo("DumpLoadedParts") != 0)
        ORVNXSession::DumpLoadedParts(0);
    options->PrintExit();
}

void OrvFinishRun(int statistics)
{
    if (OrvQuorel::GetCustMode() != 1)
        OrvQuorel::DeleteOldFiles();
    static_cast<void>(statistics);
    OrvQuorelUtils::LogTaskList(1);
    const std::string wdir = Opt::Text("InFile");
    if (!wdir.empty())
        OrvFolderTools::DumpDir(wdir, "*", 0, 1, 0, 0, 0);

    const std::string procname = OrvProcessorInfo::GetInstance()->GetProductName(0);
    const std::string spid = Opt::Text("QuorelSubProcID");
    if (Opt::Int("QuorelSubProcLevel") > 0)
        *smpFileLog << OrvLogAlways << "\n"
                    << "*** " << procname << " <<SubProc " << spid << ">> finished successfully ! *** "
                    << "\n\n"
                    << std::flush;
    else if (OrvQuorel::GetCustMode() == 1)
        *smpFileLog << OrvLogAlways << "\n*** " << procname << " finished successfully ! *** \n"
                    << "\n"
                    << std::flush;

    const std::string errorFileMode = Opt::Text("QuorelWriteErrorFile");
    if (errorFileMode == "OnRegisteredError")
        OrvQuorel::WriteErrorFile(OrvQuorel::GetErrorFilePath(), WarningTexts());
    else if (errorFileMode == "OnError")
        OrvQuorel::PrintErrorSummary(OrvQuorel::GetErrorFilePath());

    if (OrvSystemTools::TestSwitchIsSetTo("DumpNXSession") != 0)
    {
        OrvQuorelUtils::LogTaskList(1);
        ORVNXSession::Dump(0, 0, 0);
    }
    OrvMeasuredTaskMgr* tasks = OrvMeasuredTaskMgr::GetInstance();
    tasks->DumpSummary(0);
    tasks->RateAllTasks(1);
    OrvSystemTools::TrackMemoryUsage("Final");
    OrvSystemTools::DumpMemoryUsage();
    OrvQuorel::PrintFinalMessage();
    *smpFileLog << OrvLogAlways << "\n" << std::flush;
}

int OrvRunLocalWorkSubProcess(const std::vector<std::string>& args)
{
    // A stack object: the results and the child's logs come back and the
    // local copy goes on every way out, an abort included.
    OrvRelocator relocator;
    if (relocator.IsActive() == 0)
        return -1;
    OrvQuorel::ConsoleOutput("Trigger a subprocess for 'local work'", "", ORV_OUT_INFO, 1, 0, 0, 0);
    OrvSubAssManager::SetSubAssMode(SUBASS_MODE_WORK_LOCALLY);

    // The child works on the local copy and does not move again.
    std::vector<std::string> childArgs = args;
    SetWord(childArgs, "-InFile=", Opt::Text("InFile"));
    SetWord(childArgs, "-QuorelWorkLocally=", "No");
    OrvSystemTools::ExecOptions exec;
    const std::string workDir = relocator.GetDirectory();
    exec.workingDir = workDir.c_str();
    const int childCode = OrvSystemTools::ExecuteSystemArgv(childArgs, exec, OrvSystemTools::ORV_SYS_WAIT);
    if (childCode != 0)
    {
        // The child has reported its failure; the parent still brings its
        // logs back, finishes and ends with the child's code.
        try
        {
            OrvQuorel::AbortWithCode(childCode, "Subprocess in local directory failed", 1);
        }
        catch (const OrvError&)
        {
        }
    }
    relocator.Finish();
    OrvFinishRun(0);
    const int retCode = childCode != 0 ? childCode : OrvQuorel::GetReturnCode();
    OrvWriteExitBanner(retCode);
    return retCode;
}

void OrvProcessMetaDataOnly()
{
    OrvQuorel::Abort("(The metadata-only run (-QuorelActivateMetaDataOnly=Yes) is not available)", 1);
}
