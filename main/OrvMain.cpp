#include "run/OrvRunState.h"
#include "main/OrvDriver.h"
#include "main/OrvDriverUtils.h"
#include "main/OrvMain.h"

#include <cerrno>
#include <cstring>
#include <iostream>
#include <list>
#include <memory>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "base/strings/OrvError.h"
#include "base/log/OrvLog.h"
#include "base/log/OrvMeasuredTaskMgr.h"
#include "base/log/OrvMessageCatalogue.h"
#include "base/log/OrvProcessStatus.h"
#include "base/log/OrvMonitor.h"
#include "base/log/OrvProcessorInfo.h"
#include "base/log/OrvQuorel.h"
#include "base/log/OrvTachometer.h"
#include "options/OrvOpt.h"
#include "options/OrvRunInputs.h"
#include "base/strings/OrvStringTools.h"
#include "formats/xml/OrvPath.h"
#include "base/system/OrvFileTools.h"
#include "base/system/OrvFolderTools.h"
#include "base/system/OrvSystemTools.h"
#include "base/system/OrvVacuumCleaner.h"
#include "base/system/OrvFilePort.h"
#include "base/system/OrvFolderLock.h"
#include "base/system/OrvPlacementRecord.h"
#include "base/system/OrvRunMadeFiles.h"
#include "base/system/OrvRunTempFolder.h"
#include "base/system/OrvSignalNote.h"
#include "base/system/OrvStagedPlacement.h"
#include "base/system/OrvTmpFile.h"
#include "main/OrvInstallHooks.h"
#include "main/OrvMainRun.h"
#include "nxtools/OrvNXScannerPDM.h"
#include "nxtools/OrvNXSingleton.h"
#include "nxwrapper/ORVNXLoadOptions.h"
#include "nxwrapper/ORVNXObjectManager.h"
#include "nxwrapper/ORVNXPart.h"
#include "nxwrapper/ORVNXSetup.h"
#include "nxwrapper/ORVNXSysUtils.h"
#include "nxwrapper/ORVNXSysUtilsFiles.h"
#include "asm/AsmStruct.h"
#include "qln/OrvQLNFile.h"
#include "base/system/OrvConfig.h"
#include "options/OrvOptionList.h"
#include "options/OrvOptionListImpl.h"
#include "nxtools/OrvNXObjectUtils.h"
#include "run/OrvQuorelStats.h"
#include "run/OrvQuorelUtils.h"
#include "run/OrvSubAssManager.h"

namespace
{

const std::string kBannerSeparator = "@@ " + std::string(62, '-');

void Warning(const std::string& text)
{
    OrvQuorel::ConsoleOutput(text, "", ORV_OUT_WARNING, 1, 0, 0, 0);
}

// The global option list points at the run's list only while OrvMain runs.
struct OptionListInstallation
{
    ~OptionListInstallation() { OrvOptionList::Set(nullptr); }
};

// Lines held for a log file that never opened (the run ended before) go
// with the run.
struct HeldLogLines
{
    HeldLogLines() { smpFileLog->HoldUntilOpened(); }
    ~HeldLogLines() { smpFileLog->TakeHeld(); }
};

// Asked to leave every temporary result on disk for inspection.
bool KeepsTemporaryFiles()
{
    return OrvOpt::KeepBatchConversionTmpDir() || OrvSystemTools::TestSwitchIsSetTo("KeepEverything");
}

// The end-of-process clean-up: wrapper objects, the QLN file and the master
// structure (left to the process's end), call statistics, vacuum cleaners and
// the final progress mark. It runs on every way out of the run, early returns
// included, so that no temporary file is left behind.
class EndOfProcess
{
public:
    ~EndOfProcess()
    {
        try
        {
            Run();
        }
        catch (...)
        {
            // Leaving through a foreign exception: the clean-up is best effort.
        }
    }

    // A run that ends before it touched anything has nothing to clean up.
    void Skip() { mDone = true; }
    // The run ended by an error: what its record names for the next run stays.
    void Failed() { mFailed = true; }

    void AddCleaner(const std::string& directory)
    {
        mCleaners.push_back(std::make_unique<OrvVacuumCleaner>(directory));
    }

    void Run()
    {
        if (mDone)
            return;
        mDone = true;
        ORVNXObjectManager::ReleaseAtExit();
        OrvMonitor::GetInstance()->DumpStatistics();
        OrvMonitor::DeleteInstance();
        for (auto& cleaner : mCleaners)
        {
            Warning("Executing vacuum cleaner for directory >" + cleaner->GetDirectory() + "<");
            cleaner.reset();
        }
        mCleaners.clear();
        OrvSubAssManager::RemoveRunFolder();
        // Work folders of pieces that an error or a failed child left behind.
        if (!KeepsTemporaryFiles())
            OrvRunTempFolder::RemoveOwnFolders();
        // The record of the run's renames goes with its last old file; a
        // run that failed before it deleted them leaves them to the next, as
        // does one that could not remove what it made for itself.
        for (const OrvStagedPlacement::KeptRecord& record : OrvStagedPlacement::EndRun(mFailed, KeepsTemporaryFiles()))
        {
            const std::string folder = OrvSystemTools::TrimPathDelim(OrvFileTools::GetDirectory(record.path));
            if (record.renames)
            {
                OrvQuorel::PrintInfoForced("The next run in >" + folder +
                                           "< finishes the renames this run recorded in >" + record.path + "<");
                continue;
            }
            for (const std::string& path : record.left)
                Warning("Could not remove >" + path + "<, which this run made for itself; the next run in >" + folder +
                        "< removes it, as >" + record.path + "< records");
        }
        OrvMeasuredTaskMgr::GetInstance()->WriteTachometerFile(100);
        if (!KeepsTemporaryFiles())
            OrvRunTempFolder::Remove();
        OrvQLNFile::ReleaseAtExit();
        g_MasterAsmStruct.ReleaseAtExit();
    }

private:
    std::vector<std::unique_ptr<OrvVacuumCleaner>> mCleaners;
    bool mDone = false;
    bool mFailed = false;
};

// A second run in the working folder of a first would save over the parts
// the first is saving: it ends at once, before it writes anything (its log
// included). Sub-processes work under the lock of their parent.
bool LockWorkingFolder(OrvFolderLock& lock, std::string& held)
{
    if (OrvOpt::QuorelSubProcLevel() > 0)
        return true;
    std::string in = OrvOpt::InFile();
    if (in.empty())
        return true;
    if (in[0] != '/' && in[0] != '\\')
        in = OrvSystemTools::GetCurrentWorkingDir() + "/" + in;
    const std::string folder = OrvSystemTools::GetUniquePath(OrvFileTools::GetDirPath(in));
    if (folder.empty() || OrvFolderTools::IsDir(folder) == 0)
        return true;
    if (lock.Lock(folder))
    {
        held = folder;
        return true;
    }
    if (!lock.Taken())
    {
        // Not a rival run: the run goes on unlocked, and says why.
        OrvQuorel::DebugOutput("LockWorkingFolder", "The folder >" + folder + "< is not locked", lock.Reason());
        return true;
    }
    OrvQuorel::ConsoleOutput("Another run works in the folder >" + folder + "<",
                             "This run ends without touching anything there", ORV_OUT_SEVERE_WARNING);
    return false;
}

// A run killed while NX saved a part left the hidden copy of that save beside
// the part; the run that holds the folder next is the first that can tell it
// belongs to nobody.
void RemoveStaleSaveCopies(const std::string& folder)
{
    if (folder.empty())
        return;
    std::vector<std::string> removed;
    ORVNXSysUtils_RemoveStaleSaveCopies(folder, removed);
    for (const std::string& name : removed)
        OrvQuorel::PrintInfoForced("Removed >" + name + "<, a copy of a save that an ended run left behind");
}

// The folders a run makes for itself in its folder, by the names their
// makers give them: the clone folders of a rename (a temporary folder's name,
// the process id and a number, and in a folder others may write a random
// tail), the folders that hold replaced files until
// their space is given back, and the work folders, the common result folder
// and the children's folder of a run in pieces.
bool IsWorkFolderOfARun(const std::string& name)
{
    static const std::regex shapes(
        R"(tmp_clone_dir_.*_[0-9]+_[0-9]+(_[A-Za-z0-9]{6})?|\.orvrelease_[A-Za-z0-9]{6})"
        R"(|subassy_(workdir__|cmn_rdir_)_.*_l[0-9]+_c[0-9]+_p.+|QuorSubProc_[A-Za-z0-9]{6})");
    return std::regex_match(name, shapes);
}

// What a run that ended before this one (killed, or failed while its files
// went in) left in the folder this run holds now, before anything is read:
// the placement it had begun is finished (or, where that cannot be, the run
// ends here, naming the files), and the new files no placement will put in
// place and its work folders go. A run asked to keep everything keeps the
// stray new files and work folders of ended runs; a placement's record is
// still finished or taken away, and a killed save's copy still goes.
void FinishWhatEndedRunsLeft(const std::string& folder)
{
    if (folder.empty())
        return;
    const bool keep = KeepsTemporaryFiles();
    // The run's log is open already: no record's move may go into it.
    std::set<std::string> written;
    if (!OrvOpt::LogFile().empty())
        written.insert(OrvSystemTools::GetUniquePath(OrvOpt::LogFile(), 0));
    OrvPlacementRecord::FinishEndedRuns(folder, !keep, written);
    RemoveStaleSaveCopies(folder);
    if (keep)
        return;
    for (const std::string& name : OrvRunTempFolder::RemoveEndedRunsFolders(folder, IsWorkFolderOfARun))
        OrvQuorel::PrintInfoForced("Removed >" + name + "<, a work folder that an ended run left behind");
    for (const std::string& name : OrvRunTempFolder::RemoveEndedRunsFiles(folder, OrvTmpFile::IsLeftOverName))
        OrvQuorel::PrintInfoForced("Removed >" + name + "<, a temporary file that an ended run left behind");
}

void AddVacuumCleaners(EndOfProcess& end, const std::string& vacopt)
{
    if (vacopt.empty())
        return;
    for (const std::string& item : OrvStringTools::TokenizeBracketed(vacopt, "("))
    {
        std::string tmpDir = OrvSystemTools::ReplaceEnvVars(item);
        // Other runs keep their files in the shared temporary folder: this
        // run cleans only its own folder in there.
        if (!OrvRunTempFolder::Get().empty() && OrvFilePort::SameFile(tmpDir, OrvRunTempFolder::SharedFolder()))
            tmpDir = OrvRunTempFolder::Get();
        if (OrvFileTools::FileExists(tmpDir) != 0)
        {
            std::string text = "Adding a vacuum cleaner for directory >" + OrvStringTools::Visible(tmpDir) + "<";
            if (item != tmpDir)
                text += " (" + OrvStringTools::Visible(item) + ")";
            Warning(text);
            end.AddCleaner(tmpDir);
        }
        else
        {
            Warning("Option -CleanupTempDirs=>" + OrvStringTools::Visible(vacopt) +
                    "< references non-existing directory >" + OrvStringTools::Visible(tmpDir) +
                    "<, this will be ignored");
        }
    }
}

void ReportFailedNXStart()
{
    const std::string rule(32, '=');
    OrvQuorel::ConsoleOutput(rule, " ", ORV_OUT_SEVERE_WARNING);
    OrvQuorel::ConsoleOutput("Failure from UFInitialize() !", " ", ORV_OUT_SEVERE_WARNING);
    OrvQuorel::ConsoleOutput(rule, " ", ORV_OUT_SEVERE_WARNING);
    OrvQuorel::ConsoleOutput("This is the current environment:", " ", ORV_OUT_INFO);
    // Secret-looking values are masked by the dump.
    OrvDriverUtils::DumpEnvironment(0, 0, 1);
    OrvQuorel::ConsoleOutput(rule, "", ORV_OUT_SEVERE_WARNING);
}

// A run that ends by an error takes away the files it made for itself: new
// product files from the template as long as it has not saved, the files
// only it reads always.
void RemoveFilesMadeForTheRun()
{
    if (OrvSystemTools::TestSwitchIsSetTo("KeepEverything") != 0 || OrvRunMadeFiles::Count() == 0)
        return;
    const std::vector<std::string> removed = OrvRunMadeFiles::RemoveUnchanged();
    if (removed.empty())
        return;
    OrvQuorel::PrintInfoForced("Removing the " + std::to_string(removed.size()) +
                               " file(s) this run made for itself, as it fails");
    for (const std::string& path : removed)
        OrvQuorel::PrintInfoForced("Removed >" + path + "<");
}

// A run that fails after it saved parts names each of them, so that the user
// knows what it changed.
void ReportSavedFiles()
{
    // The copies a piece saved change the user's files only when its parent
    // puts them in place; the parent's table names what it put there.
    if (OrvSubAssManager::WorksOnCopies())
        return;
    std::vector<OrvQuorelStats::SavedFile> saved;
    // Renamed parts and the results of pieces go in place the save's way. A
    // file the run made and took away again is no change it leaves behind.
    for (const ORVNXPart::SavedFile& file : ORVNXPart::GetSavedFiles())
        if (OrvFileTools::FileExists(file.path) != 0)
            saved.push_back(OrvQuorelStats::SavedFile{file.path, file.created});
    for (const OrvStagedPlacement::PlacedFile& file : OrvStagedPlacement::GetPlacedFiles())
        if (OrvFileTools::FileExists(file.path) != 0)
            saved.push_back(OrvQuorelStats::SavedFile{file.path, file.created});
    try
    {
        OrvQuorelStats::DumpSavedFiles(saved);
    }
    catch (const OrvError&)
    {
        // The run ends with its first error; the table is a courtesy.
    }
}

// An error that did not pass through Abort has registered nothing: without
// this the run would end with 0, a failure reported as success.
void RegisterFailure()
{
    OrvQuorel::SetStatus(204);
    OrvQuorel::SetErrorCodeIfUnset(210);
}

} // namespace

void OrvWriteExitBanner(int retCode)
{
    const std::string product = OrvProcessorInfo::GetInstance()->GetProductName(0);
    const std::string elTime = OrvProcessorInfo::GetInstance()->GetElapsedTime();
    const std::string elapsed = elTime == "00:00" ? std::string() : " after [" + elTime + "] ";
    const std::string detail = retCode == 0 ? std::string() : "return code = [" + std::to_string(retCode) + "]";
    OrvQuorel::ConsoleOutput("Exiting " + product + " at " + OrvSystemTools::ETimeStamp() + elapsed, detail,
                             ORV_OUT_INFO, 2, 1, 1, 0);
}

void OrvPrintUsage()
{
    try
    {
        const OrvProcessorInfo* info = OrvProcessorInfo::GetInstance();
        *smpConsoleLog << OrvLogError << "No input parameters specified / No options file specified" << std::endl;
        *smpConsoleLog << OrvLogError << info->GetProductName(0) << std::endl;
        *smpConsoleLog << OrvLogError << "Version: " << info->GetVersion() << std::endl;
        *smpConsoleLog << OrvLogError << "" << std::endl;
    }
    catch (...)
    {
        // The usage text is the last thing such a call does; nothing to save.
    }
}

extern "C" int OrvMain(int argc, char** argv)
{
    OrvInstallHooks();
    const std::string sys = "NX";
    const std::string via = OrvProcessorInfo::GetInstance()->GetProductName(0);
    std::cout << kBannerSeparator << "\n"
              << "@@ INFO    : Starting " << sys << " processing via " << via << " (R"
              << OrvProcessorInfo::GetInstance()->GetVersion() << ")\n"
              << kBannerSeparator << std::endl;

    OrvOptionListImpl optList;
    smpConsoleLog = &smConsoleLog;
    smpFileLog = &smFileLog;
    smpCompressedLog = &smCompressedLog;
    // Until the log file is open, lines go to the console once only; the log
    // file gets them when it opens.
    smpFileLog->SetStream(nullptr);
    HeldLogLines held;
    smpCompressedLog->SetStream(nullptr);

    if (argc <= 1)
    {
        OrvPrintUsage();
        return 0;
    }

    OrvDriver::SetProgramPath(argv[0]);

    OptionListInstallation installation;
    OrvFolderLock folderLock;
    std::string lockedFolder;
    EndOfProcess end;
    try
    {
        OrvConfig& config = OrvConfig::GetInstance();
        if (config.GetValue("ORV_EXECUTABLE").empty())
            config.Add("ORV_EXECUTABLE", OrvDriver::GetProgramPath());
        OrvSystemTools::SetLocaleToEnglish();

        OrvOptionList::Set(&optList);
        optList.ProcessCmdLine(argc, argv);
        smpConsoleLog->SetVerbosity(OrvOpt::Text(OrvOptId::QuorelVerbosity));
        if (!LockWorkingFolder(folderLock, lockedFolder))
        {
            end.Skip();
            return 204;
        }
        // The next run in the folder looks for the records of placements here.
        OrvStagedPlacement::SetRecordFolder(lockedFolder);
        // The signals are taken before the temporary folder is made: one that
        // comes right after takes it along. Without a temporary folder of its
        // own the run still takes the other folders it makes along when a
        // signal ends it, and says why its temporary files lie in the shared
        // folder.
        OrvSignalNote::SetProductName(OrvProcessorInfo::GetInstance()->GetProductName(0));
        OrvRunTempFolder::RemoveOnSignals(KeepsTemporaryFiles());
        if (!OrvRunTempFolder::Create())
        {
            const std::string reason = std::strerror(errno);
            OrvQuorel::Output("The run's own temporary folder cannot be made in >" + OrvRunTempFolder::SharedFolder() +
                                  "< (" + reason + "), its temporary files go into that folder",
                              "", ORV_OUT_WARNING);
        }
        optList.SwitchAsmMap();
        optList.PerformChecks(0);
        optList.SetLogStream(2);
        optList.WriteOptions("Externally specified options at program start:");
        smpFileLog->SetVerbosity(OrvOpt::Text(OrvOptId::QuorelVerbosity));
        OrvProcessStatus::GetInstance()->RaiseEscalationThresholds();
        optList.StopOnRefusedValues();
        FinishWhatEndedRunsLeft(lockedFolder);

        const std::string vacopt = OrvOpt::CleanupTempDirs();
        AddVacuumCleaners(end, vacopt);

        const std::string tachofile = OrvOpt::QuorelTrackTachometerFile();
        if (!tachofile.empty())
            OrvTachometer::TrackTachometerFile(tachofile);

        const int localCode = OrvRunLocalWorkSubProcess(std::vector<std::string>(argv, argv + argc));
        if (localCode >= 0)
            return localCode;

        if (OrvSystemTools::OddVlmHacks({OrvOpt::OpenLastFileOf(), OrvOpt::OpenLastFileOfType(),
                                         OrvOpt::DiffLastFileOf(), OrvOpt::MergeTZRMsgFile(),
                                         OrvOpt::ExecuteCommand()}) != 0)
        {
            OrvQuorel::ConsoleOutput("Bye", "", ORV_OUT_INFO, 1, 0, 1, 0);
            return 0;
        }
        if (OrvSystemTools::TestSwitchIsSetTo("VeuillezTesterMoi") != 0)
            OrvPath::SelfTest();
        ORVNXSysUtils_InitGenericTestSwitch(OrvOpt::QuorelGenericTestSwitch().c_str());
        if (OrvSystemTools::TestSwitchIsSetTo("KeepStandardOptions") != 0)
            ORVNXLoadOptions::Deactivate();

        if (ORVNXSetup::UFInitialize(argc, argv) != 0)
        {
            ReportFailedNXStart();
            return 1;
        }

        try
        {
            OrvCheckModeAndOptions();
        }
        catch (const OrvError&)
        {
            // The checks have reported the reason already.
            return 204;
        }
        // Named after the evaluation, which selects the customer mode. A
        // piece's note goes to its parent's console behind its label, and
        // names no copy it saved as a changed file.
        OrvSignalNote::SetProductName(OrvProcessorInfo::GetInstance()->GetProductName(0));
        const std::string consolePrefix = OrvOpt::QuorelConsoleLogPrefix();
        OrvSignalNote::SetConsolePrefix(consolePrefix.empty() ? consolePrefix : consolePrefix + " ");
        OrvSignalNote::SetSavesAreCopies(OrvSubAssManager::WorksOnCopies());

        OrvNXObjectUtils::SetupObjectTracking();
        OrvMeasuredTaskMgr* tasks = OrvMeasuredTaskMgr::GetInstance();
        tasks->SetupMainTask(OrvOpt::InFile());
        tasks->Calibrate();
        tasks->WriteTachometerFile(1);

        // The flat scan answers its question instead of a conversion.
        if (OrvOpt::QuorelScanFlat() == OrvOptEnum::QuorelScanFlat::Yes)
        {
            OrvNXSingleton::GetInstance();
            OrvNXSingleton::GetNXSession();
            OrvRunInputs::Settle();
            OrvNXScannerPDM::FlatScan();
        }
        else if (OrvSubAssManager::GetSubProcMode() == SUBPROC_MODE_PRD_CRTN)
        {
            // Warnings or errors of the creation count in the return code,
            // and the clean-up and exit banner follow as for any run.
            OrvRunInputs::Settle();
            OrvQuorelUtils::CreateMissingProductFiles(OrvOpt::QuorelProductCreationFile());
            OrvFinishRun(OrvRunInputs::InFile(), 0);
        }
        else
        {
            OrvMainRun();
        }
    }
    catch (const OrvError& error)
    {
        OrvProcessStatus::GetInstance()->Raise(1);
        OrvMessageCatalogue::Report(21, error.GetMessage().c_str());
        RegisterFailure();
        RemoveFilesMadeForTheRun();
        ReportSavedFiles();
        end.Failed();
    }

    end.Run();
    const int retCode = OrvQuorel::GetReturnCode();
    OrvWriteExitBanner(retCode);
    return retCode;
}

void OrvCheckModeAndOptions()
{
    const std::string qlnfile = OrvOpt::InFile();
    if (OrvOpt::QuorelPatchQlnFile() || OrvOpt::QuorelScanDisallowed() == OrvOptEnum::QuorelScanDisallowed::Only)
    {
        if (OrvFileTools::FileExists(qlnfile) != 0)
        {
            OrvDriver::EvaluateOptions();
            return;
        }
        OrvQuorel::Abort("File/directory subject to patch/scan does not exist : " + qlnfile, 1);
    }

    const std::string infile = qlnfile;
    using Format = OrvOptEnum::OutFormat;
    const std::string outfmt = OrvOpt::Text(OrvOptId::OutFormat);
    const Format format = OrvOpt::OutFormat();
    // Read before the evaluation, which switches it.
    const OrvOptEnum::AsmMap asmMap = OrvOpt::AsmMap();
    const std::string suffix = OrvFileTools::GetExtension(infile);
    // Forward suffixes count in either case: "QLN" is a QLN file as "qln" is.
    const std::string lowerSuffix = OrvStringTools::ToLower(suffix);
    // The evaluation decides the direction the checks below ask for.
    OrvDriver::EvaluateOptions();
    if (OrvRunState::IsActive() != 0)
    {
        // Named after the evaluation, which selects the customer mode.
        const std::string product = OrvProcessorInfo::GetInstance()->GetProductName(0);
        const bool formatFits =
            format == Format::CATIA || format == Format::NX || format == Format::CREO || format == Format::SW;
        if (!formatFits || asmMap != OrvOptEnum::AsmMap::CC6)
            OrvQuorel::AbortWithCode(
                211, "(Disallowed option combination for " + product + " (repair), OutFormat = >" + outfmt + "<)", 1);
        // STEP files have no importer: refused here rather than failing later.
        const bool suffixFits = lowerSuffix == "qln" || lowerSuffix == "plmxml" || lowerSuffix == "xpdm";
        if (!suffixFits)
            OrvQuorel::AbortWithCode(
                211, "(Disallowed input file for " + product + " (repair), suffix = >" + suffix + "<)", 1);
    }

    if (OrvRunState::IsReverseActive())
    {
        // A missing input would only show as an empty scan and an output that
        // cannot be written: it is named before anything is read.
        const std::string input = OrvOpt::InFile();
        if (OrvFileTools::FileExists(input) == 0 && OrvFolderTools::IsDir(input) == 0)
            OrvQuorel::AbortWithCode(220, "Input file >" + input + "< does not exist", 1);
        const std::string product = OrvProcessorInfo::GetInstance()->GetProductName(0);
        const std::string infmt = "NX";
        const std::string conversion = " (" + infmt + "->" + outfmt + " conversion)";
        const bool formatFits = outfmt == "STEP-AP214" || outfmt == "QLN" || outfmt == "PLMXML" || outfmt == "TXT";
        if (!formatFits)
            OrvQuorel::AbortWithCode(211, "(Disallowed option combination for " + product + conversion + ")", 1);
        // Exact: a reverse input "GEARBOX.PRT" is no part file of this run.
        const bool suffixFits = suffix == "prt" || suffix == "plmxml";
        if (!suffixFits)
        {
            if (OrvFolderTools::IsDir(infile) != 0)
                OrvQuorel::ConsoleOutput("Infile is a directory, scanning complete contents of", infile, ORV_OUT_INFO,
                                         1, 0, 0, 0);
            else
                OrvQuorel::AbortWithCode(
                    211, "(Disallowed input file for " + product + conversion + ", suffix = >" + suffix + "<)", 1);
        }
    }
}
