#include "run/OrvRunState.h"
#include "nxtools/AsmStructNXPasses.h"
#include "main/OrvDriver.h"
#include "main/OrvDriverUtils.h"
#include "main/OrvMainRun.h"

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "base/strings/OrvError.h"
#include "base/log/OrvLog.h"
#include "base/log/OrvMeasuredTask.h"
#include "base/log/OrvMeasuredTaskMgr.h"
#include "base/log/OrvProcessorInfo.h"
#include "base/log/OrvQuorel.h"
#include "base/strings/OrvStringTools.h"
#include "options/OrvOpt.h"
#include "base/system/OrvFileTools.h"
#include "base/system/OrvFolderTools.h"
#include "base/system/OrvRelocator.h"
#include "base/system/OrvRunMadeFiles.h"
#include "base/system/OrvStagedPlacement.h"
#include "base/system/OrvStatCache.h"
#include "base/system/OrvSystemTools.h"
#include "main/OrvConverter.h"
#include "main/OrvExportRegistry.h"
#include "main/OrvImportRegistry.h"
#include "main/OrvMain.h"
#include "asm/AsmNode.h"
#include "asm/AsmStruct.h"
#include "asm/AsmStructUtils.h"
#include "asm/OrvSpecExport.h"
#include "masterdata/OrvMDManager.h"
#include "nxtools/OrvJtCloneMgr.h"
#include "nxtools/OrvNXKinTools.h"
#include "nxwrapper/ORVNXSession.h"
#include "options/OrvOptionList.h"
#include "options/OrvOptionListItf.h"
#include "options/OrvOutputFiles.h"
#include "options/OrvRunInputs.h"
#include "run/OrvQuorelStats.h"
#include "run/OrvQuorelUtils.h"
#include "run/OrvSubAssManager.h"

namespace
{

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

struct ExportRegistryScope
{
    ~ExportRegistryScope() { OrvExportRegistry::DestroyInstance(); }
};

// Once the structure is read, before the run writes any part or output:
// no file an option names for the run to write may be one of the
// structure's files (a part, its JT file or wrapper, a drawing, an archive),
// under its current name or its new one.
void RefuseOutputsOverStructure()
{
    std::set<std::string> files;
    const auto add = [&files](const std::string& path)
    {
        if (path.empty())
            return;
        files.insert(path);
        // A JT file and its wrapper part go together.
        if (OrvStringTools::EndsWith(path, "_jt.prt", false))
            files.insert(path.substr(0, path.size() - 7) + ".jt");
        else if (OrvStringTools::EndsWith(path, ".jt", false))
            files.insert(path.substr(0, path.size() - 3) + "_jt.prt");
    };
    for (int i = 0; i < g_MasterAsmStruct.GetNumNodes(); ++i)
    {
        if (const AsmNode* node = g_MasterAsmStruct.GetNode(i))
        {
            add(node->GetExternalFullPath());
            add(node->GetExternalFullPathNew());
        }
    }
    OrvOutputFiles::CheckAgainstStructure(*OrvOptionList::Get(), std::vector<std::string>(files.begin(), files.end()));
}
} // namespace

void OrvMainRun()
{
    ExportRegistryScope exporters;
    // From the first dump of the folder to the last, the steps ask about the
    // same part files again and again.
    const OrvStatCache::RunScope partFiles;
    OrvInputFile myImport(OrvRunInputs::InFile());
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
    OrvDriver::PreProcess();

    const int subProcMode = OrvSubAssManager::GetSubProcMode();
    if (subProcMode == SUBPROC_MODE_FN || subProcMode == SUBPROC_MODE_DRW_FN)
    {
        if (!OrvOpt::QuorelActivateSendToOnly())
            OrvQuorel::Abort("Unexpected flow in OrvMain", 1);
        if (OrvOpt::QuorelActivateMetaDataOnly())
        {
            OrvQuorel::ConsoleOutput("QuorelActivateMetaDataOnly - nothing to do in this subproc mode", "",
                                     ORV_OUT_INFO, 1, 0, 0, 0);
        }
        else
        {
            myImport.Read();
            RefuseOutputsOverStructure();
            exporter->PostProcessClosed();
        }
    }
    else if (OrvOpt::QuorelActivateMetaDataOnly())
    {
        myImport.Read();
        RefuseOutputsOverStructure();
        OrvProcessMetaDataOnly();
    }
    else if (OrvOpt::QuorelJTInstantiation() == OrvOptEnum::QuorelJTInstantiation::JtAsWrapperOnly)
    {
        OrvDriverUtils::WrapperizeAll();
    }
    else if (OrvMDManager::GetQlnMode() == ORV_QLN_MODE_IMPORT_PATCH)
    {
        // The pre-processing read the structure of the file to patch.
        RefuseOutputsOverStructure();
        OrvDriver::PatchQLNFile();
    }
    else
    {
        myImport.Read();
        RefuseOutputsOverStructure();
        // Whatever the importer, the walks that follow go through the structure level by level.
        AsmStructUtils::EndRunWhenTooDeep(g_MasterAsmStruct, OrvRunInputs::InFile());
        int proceedMainProc = 1;
        if (OrvOpt::QuorelActivateMetaDataOnly())
        {
            OrvProcessMetaDataOnly();
            proceedMainProc = 0;
        }
        if (OrvOpt::QuorelDrawAssocAnalysis() == OrvOptEnum::QuorelDrawAssocAnalysis::Only)
            proceedMainProc = 0;
        const bool scanOnly = OrvMDManager::GetQlnSubMode() == 1;
        if (scanOnly)
            proceedMainProc = 0;
        if (AsmStructNXPasses::HandleStandaloneDrawings(g_MasterAsmStruct) != 0)
            proceedMainProc = 0;
        bool subAssHandled = false;
        if (OrvRunState::IsActive() != 0 && proceedMainProc != 0 && OrvSubAssManager::SubAssHandlingIsNeeded() != 0)
        {
            subAssHandled = true;
            OrvJtCloneMgr::GetInstance().SwitchBackToSimpleRename();
            // The renamed JT files go in after the pieces' results: a place
            // that cannot take its JT file ends the run before the first piece.
            const std::vector<std::string> refusals = OrvJtCloneMgr::CheckJTRenamePlaces();
            for (std::size_t i = 1; i < refusals.size(); ++i)
                OrvQuorel::PrintSevereWarning(refusals[i]);
            if (!refusals.empty())
                OrvQuorel::AbortWithCode(240, refusals.front(), 1);
            OrvSubAssManager::Process(&proceedMainProc, 1);
            OrvQuorel::DebugOutput("main", "OrvSubAssManager has finished, proceedMainProc = >" +
                                               std::to_string(proceedMainProc) + "<");
            g_MasterAsmStruct.ScanForDrawingNodes(1);
        }
        if (!subAssHandled && !scanOnly)
            OrvQuorelUtils::CreateArtificialRootFile();
        if (proceedMainProc != 0)
        {
            OrvConverter converter(outFmtOrig, &myImport);
            converter.Run();
            exporter->PostProcessOpen();
            // The NX export keeps the product files the run made once it
            // knows every part can be saved; the others keep them once their
            // files are written.
            exporter->WriteAllFiles();
            OrvRunMadeFiles::Keep();
            exporter->PostProcessClosed();
            OrvExportRegistry::WriteSecondExport();
            OrvDriver::PostProcess();
            OrvMeasuredTaskMgr* tasks = OrvMeasuredTaskMgr::GetInstance();
            tasks->FinalizeTask("OrvNXExport::PreProcessOpen");
            tasks->FinalizeTask("OrvNXExport::PreProcessClosed");
            tasks->FinalizeTask("OrvNXExport::OutAddRefBegin");
        }
    }

    OrvMeasuredTaskMgr::GetInstance()->WriteTachometerFile(98);
    OrvFinishRun(OrvRunInputs::InFile(), 1);
    if (OrvSystemTools::TestSwitchIsSetTo("DumpFinallyLoadedParts") != 0 ||
        OrvSystemTools::TestSwitchIsSetTo("DumpLoadedParts") != 0)
        ORVNXSession::DumpLoadedParts(0);
    options->PrintExit();
}

void OrvFinishRun(const std::string& inputPath, int statistics)
{
    if (OrvRunState::GetCustMode() != 1)
        OrvDriver::DeleteOldFiles();
    OrvEndIfOldFilesStay();
    if (statistics != 0 && OrvMDManager::GetQlnMode() != ORV_QLN_MODE_IMPORT_PATCH)
        OrvQuorelStats::DumpProcessedFiles();
    OrvQuorelUtils::LogTaskList(1);
    const std::string& wdir = inputPath;
    if (!wdir.empty())
        OrvFolderTools::DumpDir(wdir, "*", 0, 1, 0, 0, 0);
    OrvNXKinTools::DumpAllKinematics(wdir, 0, 2);

    const std::string procname = OrvProcessorInfo::GetInstance()->GetProductName(0);
    const std::string spid = OrvOpt::QuorelSubProcID();
    if (OrvOpt::QuorelSubProcLevel() > 0)
        *smpFileLog << OrvLogAlways << "\n"
                    << "*** " << procname << " <<SubProc " << spid << ">> finished successfully ! *** "
                    << "\n\n"
                    << std::flush;
    else if (OrvRunState::GetCustMode() == 1)
        *smpFileLog << OrvLogAlways << "\n*** " << procname << " finished successfully ! *** \n"
                    << "\n"
                    << std::flush;

    using ErrorFile = OrvOptEnum::QuorelWriteErrorFile;
    const ErrorFile errorFileMode = OrvOpt::QuorelWriteErrorFile();
    if (errorFileMode == ErrorFile::OnRegisteredError)
        OrvQuorel::WriteErrorFile(OrvQuorel::GetErrorFilePath(), OrvQuorelStats::GetAllWarningTexts());
    else if (errorFileMode == ErrorFile::OnError)
        OrvQuorel::PrintErrorSummary(OrvQuorel::GetErrorFilePath());

    if (OrvSystemTools::TestSwitchIsSetTo("DumpNXSession") != 0)
    {
        OrvQuorelUtils::LogTaskList(1);
        ORVNXSession::Dump(0, 0, 0);
    }
    OrvMeasuredTaskMgr* tasks = OrvMeasuredTaskMgr::GetInstance();
    // A task still measuring at the end is closed so that the summary counts it.
    if (OrvMeasuredTask* active = tasks->GetActiveTask(); active != nullptr && active->IsStarted() != 0)
        active->End(0);
    // The whole run's task ends here, else the rating below reports it unfinished.
    tasks->EndMainTask();
    tasks->DumpSummary(0);
    tasks->RateAllTasks(1);
    OrvSystemTools::TrackMemoryUsage("Final");
    OrvSystemTools::DumpMemoryUsage();
    OrvQuorel::PrintFinalMessage();
    *smpFileLog << OrvLogAlways << "\n" << std::flush;
}

int OrvRunLocalWorkSubProcess(const std::vector<std::string>& args)
{
    // The files only the run writes: the child's come back as its results,
    // but no later run must find them unchanged (it writes its own there).
    const std::string logName = OrvFileTools::GetFileName(OrvOpt::LogFile());
    std::set<std::string> runWritten;
    if (!logName.empty())
        runWritten = {logName, logName + ".monitor"};
    runWritten.insert(OrvFileTools::GetFileName(OrvQuorel::GetErrorFilePath()));
    // A stack object: the local copy goes on every way out, an abort
    // included.
    OrvRelocator relocator({OrvOpt::Text(OrvOptId::QuorelWorkLocally), OrvOpt::QuorelWorkLocallyIn(), OrvOpt::InFile(),
                            &OrvHooks::ReplaceOptionValues, runWritten});
    if (relocator.IsActive() == 0)
        return -1;
    OrvQuorel::ConsoleOutput("Trigger a subprocess for 'local work'", "", ORV_OUT_INFO, 1, 0, 0, 0);
    OrvSubAssManager::SetSubAssMode(SUBASS_MODE_WORK_LOCALLY);

    // The child works on the local copy and does not move again.
    std::vector<std::string> childArgs = args;
    SetWord(childArgs, "-InFile=", OrvOpt::InFile());
    SetWord(childArgs, "-QuorelWorkLocally=", "No");
    OrvSystemTools::ExecOptions exec;
    const std::string workDir = relocator.GetDirectory();
    exec.workingDir = workDir.c_str();
    const int childCode = OrvSystemTools::ExecuteSystemArgv(childArgs, exec, OrvSystemTools::ORV_SYS_WAIT);
    // A child that finished, with warnings or severe warnings in a customer
    // mode that tells them, did the job: what a batch job accepts as
    // finished.
    if (childCode != 0 && childCode != 202 && childCode != 203)
    {
        // Nothing of a failed child comes back: its copies of the input
        // folder's files are as old as the run's start, and what it wrote may
        // be half done. The local copy goes, and the run ends as a failed
        // one (its console shows the child's lines).
        relocator.Discard();
        OrvQuorel::Abort("Subprocess in local directory failed", 1);
    }
    relocator.Finish();
    // This parent never settles the run's inputs: its input is the option,
    // set back to the original folder by now.
    OrvFinishRun(OrvOpt::InFile(), 0);
    // The run's outcome is the child's, as one process would have ended: this
    // parent knows no customer mode of its own, so its own warnings (of the
    // local folder) tell nothing more.
    const int retCode = OrvQuorel::GetErrorCode() != 0 ? OrvQuorel::GetReturnCode() : childCode;
    OrvWriteExitBanner(retCode);
    return retCode;
}

void OrvEndIfOldFilesStay()
{
    if (OrvSystemTools::TestSwitchIsSetTo("OmitDeleteObsoleteFiles") != 0 ||
        OrvSystemTools::TestSwitchIsSetTo("KeepEverything") != 0 || OrvOpt::QuorelActivateMetaDataOnly())
        return;
    const std::vector<std::string> left = OrvStagedPlacement::OldFilesLeft();
    if (left.empty())
        return;
    for (std::size_t i = 1; i < left.size(); ++i)
        OrvQuorel::PrintSevereWarning("The old file >" + left[i] + "< of the renames cannot be deleted");
    OrvQuorel::AbortWithCode(240,
                             "The renames are not complete: the old file >" + left.front() +
                                 "< cannot be deleted; the next run in its folder deletes it",
                             1);
}

void OrvProcessMetaDataOnly()
{
    const bool topLevel = OrvOpt::QuorelSubProcLevel() == 0;
    int proceedMainProc = 1;
    if (topLevel && OrvSubAssManager::SubAssHandlingIsNeeded() != 0)
    {
        proceedMainProc = 0;
        OrvSubAssManager::Process(&proceedMainProc, 1);
    }
    // The pieces may hand the work back to this process.
    if (proceedMainProc != 0)
        OrvDriverUtils::UpdateAllMetaAndMasterData(1, 1);
    if (topLevel)
        OrvDriver::ProcessWriteQLNFile(1);
}
