// One child of the program: its option set, its run and its judgement.
#include "run/OrvRunState.h"
#include "run/OrvSubAssManager.h"

#include <algorithm>
#include <fstream>

#include "asm/AsmNode.h"
#include "asm/AsmStruct.h"
#include "base/log/OrvMeasuredTask.h"
#include "base/log/OrvMeasuredTaskMgr.h"
#include "base/log/OrvProcessorInfo.h"
#include "base/log/OrvQuorel.h"
#include "options/OrvOpt.h"
#include "base/strings/OrvStringTools.h"
#include "base/system/OrvRunTempFolder.h"
#include "base/system/OrvDeferredRelease.h"
#include "base/system/OrvStagedPlacement.h"
#include "base/system/OrvFileTools.h"
#include "base/system/OrvFolderTools.h"
#include "base/system/OrvRunMadeFiles.h"
#include "base/system/OrvSystemTools.h"
#include "options/OrvOption.h"
#include "options/OrvOptionValue.h"
#include "options/OrvRunInputs.h"
#include "run/OrvBatchJob.h"
#include "run/OrvQuorelStats.h"
#include "run/OrvQuorelUtils.h"
#include "nxwrapper/ORVNXSession.h"

namespace
{
using Settings = std::vector<std::pair<OrvOptId, std::string>>;

// What each sub-process mode forces on its child, in order.
Settings ModeOptions(int mode, OrvOptEnum::QuorelSubAssHandling parentHandling)
{
    // SetSubProcOptions applies these after the parent's options were copied, so a forced value
    // takes the place of an inherited one. An option not listed for a mode keeps what the parent
    // had.
    switch (mode)
    {
    case SUBPROC_MODE_ONLY_PART_MD:
    case SUBPROC_MODE_ONLY_PART_MD_ODD:
    case SUBPROC_MODE_ONLY_PART_MD_EVEN:
    {
        Settings settings{{OrvOptId::QuorelSubAssHandling, "Never"},
                          {OrvOptId::QuorelActivateSendTo, "No"},
                          {OrvOptId::QuorelActivateMetaDataOnly, "Yes"}};
        // Only the two half modes set QuorelMDOddEven; the plain mode leaves it as inherited.
        if (mode == SUBPROC_MODE_ONLY_PART_MD_ODD)
            settings.emplace_back(OrvOptId::QuorelMDOddEven, "OnlyOdd");
        if (mode == SUBPROC_MODE_ONLY_PART_MD_EVEN)
            settings.emplace_back(OrvOptId::QuorelMDOddEven, "OnlyEven");
        return settings;
    }
    case SUBPROC_MODE_ASM_MD:
    {
        Settings settings{{OrvOptId::QuorelSubAssHandling, "No"}, {OrvOptId::QuorelActivateSendTo, "No"}};
        // The parent's handling decides here: under PerGenericLDH a structure piece gets the same
        // link setting as the roof piece, otherwise it keeps the inherited one.
        if (parentHandling == OrvOptEnum::QuorelSubAssHandling::PerGenericLDH)
            settings.emplace_back(OrvOptId::QuorelCleanBrokenLinks, "PerMaster");
        return settings;
    }
    case SUBPROC_MODE_FN:
        // This is the one mode that forces QuorelActivateSendTo to Yes; the structure, part,
        // transience and MML pieces force it to No, which leaves the renaming to this pass.
        return {{OrvOptId::QuorelSubAssHandling, "No"},      {OrvOptId::QuorelActivateSendTo, "Yes"},
                {OrvOptId::QuorelActivateSendToOnly, "Yes"}, {OrvOptId::QuorelDisallowDesignMode, "Yes"},
                {OrvOptId::QuorelDisallowCacheMode, "No"},   {OrvOptId::QuorelLogInstances, "No"}};
    case SUBPROC_MODE_TRSFCN:
        // Design table, metadata and MML work are all switched off, so that the child is left with
        // the transience switch alone.
        return {{OrvOptId::QuorelTransienceSwitchMode, "Only"}, {OrvOptId::QuorelActivateSendTo, "No"},
                {OrvOptId::QuorelSwitchExtNames, "No"},         {OrvOptId::QuorelLogInstances, "No"},
                {OrvOptId::QuorelSubAssHandling, "Never"},      {OrvOptId::QuorelJtBrepStripperOptions, "<skip>"},
                {OrvOptId::QuorelDTProcessing, "None"},         {OrvOptId::QuorelMDProcessing, "None"},
                {OrvOptId::QuorelMetaDataProcessing, "None"},   {OrvOptId::QuorelMMLAnalysis, "ForceNo"}};
    case SUBPROC_MODE_RFC:
        return {{OrvOptId::QuorelSubAssHandling, "No"},
                {OrvOptId::QuorelActivateSendTo, "No"},
                {OrvOptId::QuorelCleanBrokenLinks, "PerMaster"}};
    case SUBPROC_MODE_MML_A:
    case SUBPROC_MODE_MML_A_AFC:
        // Both MML modes share these settings and differ only in the last value, Only or OnlyAFC.
        return {{OrvOptId::QuorelSubAssHandling, "Never"},
                {OrvOptId::QuorelActivateSendTo, "No"},
                {OrvOptId::QuorelActivateSendToOnly, "No"},
                {OrvOptId::QuorelDisallowDesignMode, "No"},
                {OrvOptId::QuorelDisallowCacheMode, "Yes"},
                {OrvOptId::QuorelDTProcessing, "None"},
                {OrvOptId::QuorelMDProcessing, "None"},
                {OrvOptId::QuorelMetaDataProcessing, "None"},
                {OrvOptId::QuorelMMLAnalysis, mode == SUBPROC_MODE_MML_A ? "Only" : "OnlyAFC"}};
    case SUBPROC_MODE_DRW_A:
        // The input is the file named by QuorelSubProcAsmFile; ProcessSubAssy writes no piece file
        // for this mode.
        return {{OrvOptId::QuorelSubAssHandling, "Never"},
                {OrvOptId::QuorelDrawAssocAnalysis, "Only"},
                {OrvOptId::QuorelReverse, "No"},
                {OrvOptId::InFile, OrvOpt::QuorelSubProcAsmFile()},
                {OrvOptId::OutFormat, "CATIA"},
                {OrvOptId::QuorelCatProductQLNVersions, "(dummy)"}};
    case SUBPROC_MODE_DRW_FN:
        return {{OrvOptId::QuorelSubAssHandling, "Never"}, {OrvOptId::QuorelActivateSendToOnly, "Yes"}};
    case SUBPROC_MODE_UUID:
        return {{OrvOptId::QuorelSubAssHandling, "Never"}, {OrvOptId::QuorelRecoverUUIDImport, "Yes"},
                {OrvOptId::QuorelAllInOneHandling, "No"},  {OrvOptId::QuorelSendBBox, "No"},
                {OrvOptId::QuorelSwitchExtNames, "No"},    {OrvOptId::QuorelMetaDataProcessing, "NoBB"},
                {OrvOptId::QuorelMDProcessing, "NoBB"}};
    case SUBPROC_MODE_PRD_CRTN: return {{OrvOptId::QuorelSubAssHandling, "Never"}};
    // SUBPROC_MODE_W_LOC ends up here and has nothing forced on it beyond the general settings.
    default: return {};
    }
}

// Test-switch words a mode switches on in the parent and passes on.
std::vector<std::string> ModeWords(int mode)
{
    switch (mode)
    {
    case SUBPROC_MODE_ASM_MD:
    case SUBPROC_MODE_RFC: return {"OmitCheckForLinkStatus"};
    case SUBPROC_MODE_FN:
    case SUBPROC_MODE_TRSFCN: return {"DontClassifyAndValidatePrts", "OmitCheckForLinkStatus"};
    default: return {};
    }
}

void ChildTracing(const std::string& context, const std::string& text)
{
    if (OrvSubAssManager::IsTracing())
        OrvQuorel::DebugOutput(context, text);
}

// The lines of a file, each whole however long.
std::vector<std::string> ReadAllLines(const std::string& path)
{
    // A file that cannot be opened gives an empty list, and every search in it then finds nothing.
    std::vector<std::string> lines;
    std::ifstream in(path, std::ios::binary);
    std::string line;
    while (std::getline(in, line))
    {
        // The file is read in binary, so a carriage return stays at the end of the line. It has to
        // go because CheckSuccess compares the success line character by character.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

bool AnyLineContains(const std::vector<std::string>& lines, const std::string& text)
{
    for (const std::string& line : lines)
        if (line.find(text) != std::string::npos)
            return true;
    return false;
}

// Number (1-based) of the last line holding the text, 0 when none.
std::size_t LastLineWith(const std::vector<std::string>& lines, const std::string& text)
{
    for (std::size_t i = lines.size(); i > 0; --i)
        if (lines[i - 1].find(text) != std::string::npos)
            return i;
    return 0;
}
} // namespace

// The order carries the meaning: first the parent's options are copied, then the child's own
// values, the values of the mode, the test switch words and last the part-only values are laid
// over them. A step moved ahead of the copy could be undone by it.
void OrvSubAssManager::SetSubProcOptions(OrvBatchJob& job, int mode, const std::string& label,
                                         const std::string& workDir, const std::string& basePath,
                                         const std::string& logFile, const std::string& optionFile,
                                         const std::string& subProcId, int mainProcCounter)
{
    const std::string context = "OrvSubAssManager::ProcessSubAssy";
    const std::string shortDesc = GetModeShortDesc(mode);
    std::set<std::string> omit;
    // Only the send-to pass inherits the wish for a written QLN file; for the other pieces it is
    // dropped.
    if (mode != SUBPROC_MODE_FN)
    {
        omit.insert({OrvOpt::Name(OrvOptId::QuorelWriteQlnFile), OrvOpt::Name(OrvOptId::QuorelWriteQlnFileExtended)});
        ChildTracing(context, "Omit option QuorelWriteQlnFile         for mode >" + shortDesc + "<");
        ChildTracing(context, "Omit option QuorelWriteQlnFileExtended for mode >" + shortDesc + "<");
    }
    if (mode == SUBPROC_MODE_W_LOC)
    {
        omit.insert(OrvOpt::Name(OrvOptId::LogFile));
        ChildTracing(context, "Omit option LogFile for mode >" + shortDesc + "<");
    }
    ChildTracing(context, "Creating a new batch job, but omit the following options:");
    for (const std::string& name : omit)
        ChildTracing(context, name);
    job.CopyOptions(omit);

    // This mode works on the run's own input, as no piece file was made for it.
    if (mode == SUBPROC_MODE_W_LOC)
        job.SetInFile(OrvRunInputs::InFile());
    else
    {
        ChildTracing(context, "Creating a new batch job, qlnfile = " + basePath);
        job.SetInFile(basePath);
    }
    job.SetOptionFile(optionFile);

    const int level = OrvOpt::QuorelSubProcLevel();
    job.SetOption(OrvOptId::LogFile, logFile);
    job.SetOption(OrvOptId::OutFile, workDir);
    job.SetOption(OrvOptId::QuorelSubProcMode, std::to_string(mode));
    // The main process is level 0, so its children get 1 and their children 2. OpenSubProcInfoFile
    // tells a sub-process from the main process by this number.
    job.SetOption(OrvOptId::QuorelSubProcLevel, std::to_string(level + 1));
    job.SetOption(OrvOptId::QuorelSubProcID, subProcId);
    // Set for every mode, so that a child does not inherit the parent's wish to work locally.
    job.SetOption(OrvOptId::QuorelWorkLocally, "No");

    OrvMeasuredTaskMgr* tasks = OrvMeasuredTaskMgr::GetInstance();
    const bool transientFromMain = mode == SUBPROC_MODE_TRSFCN && level == 0;
    // A child measures its tasks only when it has been given a range for them. The transience pass
    // started by the main process gets one even without a set-up for sub-processes, with a fixed
    // upper end of 99.
    if (tasks != nullptr && (tasks->IsSetUpForSubprocs() != 0 || transientFromMain))
    {
        tasks->WriteTachometerFile(-1);
        job.SetOption(OrvOptId::QuorelSubProcMTRangeMin, std::to_string(tasks->GetSubprocRangeMin()));
        job.SetOption(OrvOptId::QuorelSubProcMTRangeMax,
                      transientFromMain ? std::string("99")
                                        : std::to_string(tasks->GetSubprocRangeMax(mainProcCounter)));
    }
    else
        job.SetOption(OrvOptId::QuorelDoMeasureTasks, "No");

    const std::string parentPrefix = OrvOpt::QuorelConsoleLogPrefix();
    // Prefixes grow with the nesting. With an empty parent prefix, label [2|5] and short text S
    // give "[2|5][S]"; a child of that process then shows "[2|5][S] " followed by its own label
    // and text.
    job.SetOption(OrvOptId::QuorelConsoleLogPrefix,
                  parentPrefix + (parentPrefix.empty() ? "" : " ") + label + "[" + shortDesc + "]");
    job.SetOption(OrvOptId::QuorelQlnValidation, "None");

    const std::string up = ".." + OrvSystemTools::PathDelimStr();
    const std::string goUp = OrvOpt::QuorelSubProcGoUp();
    // These modes run in a folder of their own, one level further down, so their paths need one
    // more step up. From an empty go-up text they get "../" as QuorelSubProcGoUp and "../../" as
    // QuorelRelPathPNF; the other modes get only "../" for the latter. The modes must be those of
    // HasWorkDirectory.
    if (mode == SUBPROC_MODE_ASM_MD || mode == SUBPROC_MODE_FN || mode == SUBPROC_MODE_RFC)
    {
        job.SetOption(OrvOptId::QuorelSubProcGoUp, up + goUp);
        job.SetOption(OrvOptId::QuorelRelPathPNF, up + up + goUp);
    }
    else
        job.SetOption(OrvOptId::QuorelRelPathPNF, up + goUp);

    for (const auto& [name, value] : ModeOptions(mode, OrvOpt::QuorelSubAssHandling()))
        job.SetOption(name, value);

    const std::vector<std::string> words = ModeWords(mode);
    if (!words.empty())
    {
        // The words are switched on in this process first and stay on after the piece; the child
        // then receives the complete text.
        OrvOption* testSwitch = OrvOptionValue::Find(OrvOptId::QuorelGenericTestSwitch);
        for (const std::string& word : words)
        {
            // The test for the word keeps a second piece of the same mode from adding it again. A
            // value "A" becomes "A_OmitCheckForLinkStatus" once and then stays.
            if (testSwitch != nullptr && !OrvStringTools::Contains(testSwitch->GetValue(), word))
            {
                // Test switch answers are cached, so the cache is dropped before and after the
                // change; otherwise this process could go on using answers from the old text.
                OrvSystemTools::ResetTestSwitchCache();
                testSwitch->SwitchValue(testSwitch->GetValue() + "_" + word);
            }
            OrvSystemTools::ResetTestSwitchCache();
        }
        job.SetOption(OrvOptId::QuorelGenericTestSwitch, OrvOpt::QuorelGenericTestSwitch());
    }

    if (mode == SUBPROC_MODE_ONLY_PART_MD || mode == SUBPROC_MODE_ONLY_PART_MD_ODD ||
        mode == SUBPROC_MODE_ONLY_PART_MD_EVEN)
    {
        const std::pair<OrvOptId, int> partOnly[] = {
            {OrvOptId::QuorelMDProcessing, GetMDProcessingGivenExternally()},
            {OrvOptId::QuorelMetaDataProcessing, GetMetaDataProcessingGivenExternally()}};
        // A value the user gave has already reached the child with the copied options, so nothing
        // is set for it. Only a value that was not given is narrowed to OnlyPart.
        for (const auto& [id, external] : partOnly)
        {
            const std::string name = OrvOpt::Name(id);
            const std::string current = OrvOpt::Text(id);
            if (external != 0)
                OrvQuorel::Print(std::string(name) + " is specified externally and set to " + current,
                                 "Do not set it to OnlyPart for the subproc");
            else
            {
                OrvQuorel::Print(std::string(name) + " is not specified externally and set to " + current,
                                 "Set it to OnlyPart for the subproc");
                job.SetOption(id, "OnlyPart");
            }
        }
    }
}

void OrvSubAssManager::RunChild(OrvBatchJob& job, const std::string& shortText, const std::string& rootName)
{
    job.ProcessBatchJob();
    OrvQuorel::Print("The batch job finished with return code " + std::to_string(job.GetReturnCode()));
    // The option is looked up in the set first because a job without a log file has no such entry;
    // the path then stays empty.
    const std::string logFile =
        job.GetOptions().count(OrvOpt::Name(OrvOptId::LogFile)) != 0 ? job.GetOption(OrvOptId::LogFile) : std::string();
    // The child's word comes first: whatever its end, its log and its error
    // records reach this run before the verdict.
    OrvQuorel::Print("This is the log for the subproc >>>>", "", ORV_OUT_INFO, 2);
    if (OrvFileTools::FileExists(logFile) != 0)
        OrvFileTools::AppendFileToLog(logFile, shortText, nullptr, "", 0, 0);
    OrvQuorel::Print("<<<< End of log for subproc", "", ORV_OUT_INFO, 2);
    // The verdict is kept and not acted on yet: a child that was rejected for the way it ended is
    // reported by AbortIfRejected first, and the missing success line counts only after that.
    const int success = CheckSuccess(job);
    job.AbortIfRejected();
    if (success == 0)
    {
        OrvQuorel::Print("Logfile of subprocess : ", logFile);
        OrvQuorel::AbortWithCode(212, "Error processing (sub)assembly " + (rootName.empty() ? "" : ": " + rootName), 1);
        return;
    }
    OrvQuorel::Print("Successfully processed subprocess " + (rootName.empty() ? "" : "with root : " + rootName));
    // What the piece did to its files belongs to this run's table.
    OrvQuorelStats::TakePieceFileRecords(job.GetOption(OrvOptId::QuorelSubProcID));
}

// Judges the child by its log alone; the return code is RunChild's concern. A failed verdict does
// not end the function early once the log has been read, so that error records and memory figure
// are still taken over.
int OrvSubAssManager::CheckSuccess(OrvBatchJob& job)
{
    const std::string context = "OrvSubAssManager::CheckSuccess";
    int success = 1;
    const std::string product = OrvProcessorInfo::GetInstance()->GetProductName(0);
    const std::string logFile = job.GetOption(OrvOptId::LogFile);
    // Everything below is read from the log, so without one there is nothing to carry over from
    // it.
    if (OrvFileTools::FileExists(logFile) == 0)
    {
        OrvQuorel::PrintSevereWarning("Logfile >" + logFile + "< for subprocess does not exist");
        return 0;
    }
    const std::string id = job.GetOption(OrvOptId::QuorelSubProcID);
    // The id belongs to the line because a child's log also holds the copied logs of its own
    // children, whose success lines carry other ids. The text, with its closing blank, must equal
    // what the child prints.
    const std::string message = "*** " + product + " <<SubProc " + id + ">> finished successfully ! *** ";
    const std::vector<std::string> lines = ReadAllLines(logFile);
    // The line is found by containment but has to equal the message in full later on. A line with
    // a prefix in front of the message, as in a copied log, is therefore no success.
    const std::size_t found = LastLineWith(lines, message);
    const std::string match = found == 0 ? std::string() : lines[found - 1];
    OrvQuorel::DebugOutput(context, "logfile  = >" + logFile + "<");
    OrvQuorel::DebugOutput(context, "sucmsg   = >" + message + "<");
    OrvQuorel::DebugOutput(context, "match    = >" + match + "<");
    OrvQuorel::DebugOutput(context, "contains = >" + std::to_string(found) + "<");

    const std::string memoryText = "Max. memory usage (" + id + ")";
    // The cumulated line is looked for first because the shorter text is also part of it; the
    // plain line is only the fallback.
    std::size_t memoryLine = LastLineWith(lines, memoryText + "(cumulated)");
    if (memoryLine == 0)
        memoryLine = LastLineWith(lines, memoryText);
    if (memoryLine != 0)
    {
        const std::vector<std::string> words = OrvStringTools::TokenizeToVector(lines[memoryLine - 1], " ", 1);
        // The figure is expected as the seventh of nine words. A line of any other shape is
        // ignored, and the memory figure stays as it was.
        if (words.size() == 9)
        {
            std::string figure = words[6];
            // The dots only group the digits: 1.234.567 becomes 1234567.
            figure.erase(std::remove(figure.begin(), figure.end(), '.'), figure.end());
            // Digits only and at most 17 of them: such a number fits into a long long, so stoll
            // cannot throw on it.
            if (!figure.empty() && figure.find_first_not_of("0123456789") == std::string::npos && figure.size() < 18)
                OrvQuorel::SetMaxSubProcMemoryUsage(std::stoll(figure));
        }
    }

    if (found == 0 || match != message)
    {
        OrvQuorel::PrintSevereWarning("Subprocess did NOT finish successfully",
                                      "(Final success message [" + message + "] is not contained)");
        // A child that gave its reason for exiting has explained itself. Only one that ended
        // without a word has its NX system log brought over.
        if (!AnyLineContains(lines, "Exiting " + product + " due to the following fact"))
        {
            std::string label;
            OrvQuorelUtils::GetNXSystemLogfileLabel(label, id);
            const std::size_t sysLogLine = LastLineWith(lines, label);
            if (sysLogLine != 0)
            {
                std::string line = lines[sysLogLine - 1];
                OrvQuorel::DebugOutput(context, "matchsyslog (1) = >" + line + "<");
                // The path stands between the last ">" and the closing character: from a line
                // ending in ">/t/x.syslog<" the last character is dropped and /t/x.syslog is left.
                // Without a ">" the search gives npos, npos + 1 is 0, and the whole line is taken.
                line.pop_back();
                const std::string path = line.substr(line.rfind('>') + 1);
                if (OrvFileTools::FileExists(path) != 0)
                    OrvFileTools::AppendFileToLog(path, "[" + id + "][NX SYSTEM LOG]", nullptr, "", 0, 0);
                else
                    OrvQuorel::Print(">" + path + "< does not exist");
            }
        }
        // No return here, because the error records below must be taken over for a failed child
        // too.
        success = 0;
    }

    const std::string prefix = job.GetOption(OrvOptId::QuorelConsoleLogPrefix);
    // Errors reported by the child do not change the verdict: with its success line present the
    // piece still counts as done, and the run goes on with a severe warning.
    if (AnyLineContains(lines, " occurred, see summary below."))
    {
        OrvQuorel::GetErrorInfoFromFile();
        OrvQuorel::PrintSevereWarning("Subprocess >" + prefix + "< finished with error(s)");
    }
    else if (AnyLineContains(lines, " finished successfully, but with WARNING(s)."))
        OrvQuorel::Print("Subprocess finished with warning(s): ", "[OMIT-IN-DIFF] >" + prefix + "<", ORV_OUT_WARNING);
    return success;
}

void OrvSubAssManager::SetupSubProcInfoFile()
{
    const std::string context = "OrvSubAssManager::SetupSubProcInfoFile";
    const OrvOptId id = OrvOptId::QuorelLogSubProcInfoFile;
    std::string path = OrvOpt::Text(id);
    // Only a path the user did not give is made up. It is stored as an option so that CopyOptions
    // hands it to each child and all of them write to the same file.
    if (!OrvOpt::IsSet(id))
    {
        const std::string folder = GetRunFolder();
        if (folder.empty())
        {
            OrvQuorel::AbortWithCode(211, "Cannot create the subprocess info file", 1);
            return;
        }
        path = folder + OrvSystemTools::PathDelimStr() + "QuorSubProcInfo.log";
        ChildTracing(context, "Setting QuorelLogSubProcInfoFile to " + path);
        OrvOpt::Set(id, path);
    }
    // The length test comes first because size() - 3 would wrap round for a shorter path and
    // compare would throw. The last three letters alone count, in lower case and without a dot.
    if (path.size() >= 3 && path.compare(path.size() - 3, 3, "txt") == 0)
    {
        OrvQuorel::AbortWithCode(211,
                                 "QuorelLogSubProcInfoFile ends with 'design table extension' .txt, this will mess up "
                                 "subproc result gathering",
                                 1);
        return;
    }
    // Marked before the old file is removed, so that ProcessSubAssy does not come here again and
    // delete the records of earlier pieces.
    MarkInfoFileSetUp();
    OrvFileTools::RemoveFile(path);
    OrvQuorelStats::RestartPieceFileRecords();
    // Only the main process puts the file on the list for deletion; a sub-process must leave it to
    // the processes above, which still read from it.
    if (OrvOpt::QuorelSubProcLevel() == 0 && !OrvSystemTools::TestSwitchIsSetTo("KeepSubProcInfoFile"))
        OrvRunState::AddDeleteCandidate(path, "DELETE_EVENTUALLY");
}

std::unique_ptr<std::ofstream> OrvSubAssManager::OpenSubProcInfoFile(const std::string& name, std::string& path)
{
    // When this returns null, path is left as the caller passed it. When the opening below fails,
    // path has been set although the result is null as well.
    if (!OrvOpt::IsSet(OrvOptId::QuorelLogSubProcInfoFile) || OrvOpt::QuorelSubProcLevel() <= 0)
        return nullptr;
    path = OrvOpt::QuorelLogSubProcInfoFile();
    OrvQuorel::DebugOutput("OrvSubAssManager::OpenSubProcInfoFile",
                           "(Append-)opening " + name + " output file " + path);
    // Appending matters, because the children of a run share this file one after the other and
    // must keep what the earlier ones wrote.
    std::unique_ptr<std::ofstream> stream(OrvFileTools::OpenForAppend(path));
    if (stream == nullptr || !stream->is_open())
    {
        OrvQuorel::PrintSevereWarning("Cannot open file for logging, " + name + " will be incomplete : ", path);
        return nullptr;
    }
    return stream;
}

namespace
{
// The modes that work on copies in a folder of their own. The answer governs the making of the
// folder, the copying in and the bringing back, so a mode added here also needs its go-up paths in
// SetSubProcOptions.
bool HasWorkDirectory(int mode)
{
    return mode == SUBPROC_MODE_ASM_MD || mode == SUBPROC_MODE_FN || mode == SUBPROC_MODE_RFC;
}

// For the other modes a missing node is an internal error, since their input, data or messages are
// built from it.
bool MayRunWithoutNode(int mode)
{
    return mode == SUBPROC_MODE_TRSFCN || mode == SUBPROC_MODE_MML_A || mode == SUBPROC_MODE_MML_A_AFC ||
           mode == SUBPROC_MODE_DRW_FN || mode == SUBPROC_MODE_UUID || mode == SUBPROC_MODE_PRD_CRTN ||
           mode == SUBPROC_MODE_W_LOC;
}

// Callers pass null when no tasks are measured.
void StartTask(OrvMeasuredTask* task)
{
    if (task != nullptr)
        task->Start();
}

// How CopyData copies during one call: holding the copies, or handing the
// files over from a folder that goes next.
class CopyManner
{
public:
    // The three settings belong to the whole process, and each object sets all of them. Two
    // objects alive at once would overwrite each other, so each one encloses a single CopyData
    // call.
    CopyManner(OrvDeferredRelease* holder, bool sourceDropped, OrvStagedPlacement* placement = nullptr)
    {
        OrvSubAssManager::SetCopyHolder(holder);
        OrvSubAssManager::SetCopySourceDropped(sourceDropped);
        OrvSubAssManager::SetCopyPlacement(placement);
    }
    ~CopyManner()
    {
        // Puts back the defaults, not the former values. Without this a later copy could use a
        // holder or placement that no longer exists.
        OrvSubAssManager::SetCopyHolder(nullptr);
        OrvSubAssManager::SetCopySourceDropped(false);
        OrvSubAssManager::SetCopyPlacement(nullptr);
    }
    CopyManner(const CopyManner&) = delete;
    CopyManner& operator=(const CopyManner&) = delete;
};
} // namespace

// The order is fixed: count and name the piece, make its folder, write its input, copy its files
// in, run the child, bring the results back and clean up. Everything placed after RunChild relies
// on a child that ended well.
int OrvSubAssManager::ProcessSubAssy(AsmNode* node, int mode, const std::string& resultDir)
{
    const std::string context = "OrvSubAssManager::ProcessSubAssy";
    const int level = OrvOpt::QuorelSubProcLevel();
    // Counted before the number is read, because label, id and stop options all use the piece's
    // own number; the first piece is 1. Pieces started at level 0 also raise the main process
    // counter.
    CountPiece(level == 0);
    const int runCounter = GetRunCounter();
    ChildTracing(context, "Entering with mode >" + GetModeShortDesc(mode) + "<");
    OrvMeasuredTaskMgr* tasks = OrvMeasuredTaskMgr::GetInstance();
    OrvMeasuredTask* preparation = tasks != nullptr ? tasks->GetTask("OrvSubprocPreparation") : nullptr;
    StartTask(preparation);
    if (node == nullptr && !MayRunWithoutNode(mode))
    {
        OrvQuorel::Abort("Internal error III in " + context, 1);
        return 1;
    }
    std::string longDesc;
    std::string shortDesc;
    GetModeDescs(mode, longDesc, shortDesc);
    const std::string longText = "[" + longDesc + "]";
    const std::string shortText = "[" + shortDesc + "]";
    if (!HasWorkDirectory(mode))
        OrvQuorel::Print("For " + longText + " we do not work in a subdir");
    // The second piece of five is labelled [2|5]. The MML modes show [2|?] in place of the planned
    // number.
    const std::string label =
        "[" + std::to_string(runCounter) + "|" +
        (mode == SUBPROC_MODE_MML_A || mode == SUBPROC_MODE_MML_A_AFC ? std::string("?")
                                                                      : std::to_string(GetNumSubProcs())) +
        "]";
    OrvTime start;
    OrvSystemTools::Time(start);
    if (OrvSystemTools::TestSwitchIsSetTo("DumpNXSession") != 0)
    {
        OrvQuorelUtils::LogTaskList(1);
        ORVNXSession::Dump(0, 0, 0);
    }
    std::string detail;
    std::string rootName;
    if (node != nullptr)
    {
        rootName = node->GetExternalName();
        detail = "for the (sub)assembly >" + rootName +
                 (node->IsComponent() != 0 ? "|" + node->GetProductIdentifier() : std::string()) + "<";
    }
    OrvQuorel::Print("[MAJORPROC] " + label + " Start    processing " + longText, detail, ORV_OUT_INFO, 1, 1, 1);
    OrvSystemTools::DebugSleep(5);

    const std::string pid = std::to_string(OrvSystemTools::GetPID());
    std::string subProcId;
    // The process id keeps apart the files of runs going on at the same time, and the address text
    // those of different nodes within one run.
    if (node != nullptr)
        subProcId = pid + "_" + node->GetAddressText();
    else
    {
        // Product files are made before the import has built the structure.
        std::vector<AsmNode*> roots;
        // Several pieces without a node may share the same first root, so the run counter is added
        // to tell them apart. Process 4711 without any root gives "4711__2" for its second piece.
        g_MasterAsmStruct.GetRootNodes(roots);
        subProcId = pid + "_" + (roots.empty() ? std::string() : roots.front()->GetAddressText()) + "_" +
                    std::to_string(runCounter);
    }
    const std::string workingDir = OrvSystemTools::TrimPathDelim(OrvRunState::GetWorkingDir(0));
    std::string workDir = workingDir;
    if (HasWorkDirectory(mode))
    {
        workDir = GetSubProcPath(mode, workingDir, "subassy_workdir__", subProcId);
        // A result other than 0 means that the folder could not be made.
        if (OrvFolderTools::EnsureDir(workDir, 1) != 0)
        {
            OrvQuorel::AbortWithCode(211, "Error creating the temporary working directory : " + workDir, 1);
            return 1;
        }
        // Copies of the user's parts: they go with the run should the piece fail.
        OrvRunTempFolder::AddOwnFolder(workDir);
    }
    else if (mode == SUBPROC_MODE_W_LOC)
        workDir = OrvSystemTools::TrimPathDelim(OrvFileTools::GetDirectory(OrvRunInputs::InFile()));
    workDir = OrvSystemTools::GetUniquePath(workDir, 0);
    const std::string extension = OrvFileTools::GetExtension(OrvRunInputs::InFile());
    // The base name also names log and option file, so 4711_ab.qln leads to 4711_ab.qln.log.
    // SUBPROC_MODE_DRW_A writes no input of its own and needs no extension.
    const std::string baseName = subProcId + (mode == SUBPROC_MODE_DRW_A ? std::string() : "." + extension);
    const std::string basePath = workDir + OrvSystemTools::PathDelimStr() + baseName;
    // The child's log and option file lie in the run's own folder, where
    // nobody else can plant a log with a success line.
    const std::string folder = GetRunFolder();
    if (folder.empty())
    {
        OrvQuorel::AbortWithCode(211, "Cannot create the files of the subprocess " + subProcId, 1);
        return 1;
    }
    // The callers with a mode of their own have no decision that set the
    // info file up; without it the child's error records would be lost.
    if (level == 0 && !InfoFileIsSetUp())
        SetupSubProcInfoFile();
    const std::string logFile = folder + OrvSystemTools::PathDelimStr() + baseName + ".log";
    const std::string optionFile = folder + OrvSystemTools::PathDelimStr() + baseName + ".opt";

    // Stays the plain path for the two modes that write no input; for the others
    // CreateQLNForSubassembly replaces it with the file it really made.
    std::string childInput = basePath;
    if (mode != SUBPROC_MODE_DRW_A && mode != SUBPROC_MODE_W_LOC)
    {
        CreateQLNForSubassembly(mode, node, basePath, &childInput);
        // Without a folder of its own the piece's input lies beside the
        // user's files: it goes with the run also when the child fails or a
        // signal ends the run.
        if (!HasWorkDirectory(mode))
        {
            // A written piece carries the internal prefix, so childInput then differs from
            // basePath and both names are put on the list. After a plain copy they are one and the
            // same file.
            OrvRunMadeFiles::Add(childInput, OrvRunMadeFiles::Kind::RunFile);
            if (basePath != childInput)
                OrvRunMadeFiles::Add(basePath, OrvRunMadeFiles::Kind::RunFile);
        }
    }
    // The child replaces the piece's copies one by one; held, they give their
    // space back together once the piece is done.
    OrvDeferredRelease copies(folder);
    if (HasWorkDirectory(mode))
    {
        // The block ends the holding before the child is started, so that only this copy is held
        // and not the copying back of the results.
        const CopyManner manner(&copies, false);
        CopyData(mode, true, true, node, workingDir, workDir, true, 0, false);
    }
    if (IsTracing())
    {
        OrvFolderTools::DumpDir(workDir, "*", 0, 1, 0, 0, 0);
        ChildTracing(context, "Creating a new batch job, workDir = " + workDir);
    }

    OrvBatchJob job;
    job.SetTmpDir(workDir);
    // The child is given childInput and not basePath, because a written piece lies under the
    // prefixed name.
    SetSubProcOptions(job, mode, label, workDir, childInput, logFile, optionFile, subProcId, GetMainProcCounter());
    // What only the parent writes stays the parent's.
    for (OrvOptId parentOnly : {OrvOptId::LogFileCompressed, OrvOptId::CleanupTempDirs})
        job.EraseOption(parentOnly);
    if (mode == SUBPROC_MODE_PRD_CRTN)
        job.EraseOption(OrvOptId::QuorelTrackTachometerFile);
    if (IsTracing())
    {
        ChildTracing(context, "Creating a new batch job, options : ");
        job.DumpOptions();
        ChildTracing(context, "Now starting the batch job");
    }
    const std::string childPrefix = job.GetOption(OrvOptId::QuorelConsoleLogPrefix);
    // The run can be stopped by the number of the piece or by its full console prefix, such as
    // "[2|5][S]". This comes after input and options are ready, so they can be looked at just as
    // the child would get them.
    if (OrvOpt::QuorelStopBeforeSubProc() == runCounter)
        OrvQuorel::Abort("Hups, Stopping subprocessing right before subproc #" + std::to_string(runCounter), 1);
    if (OrvOpt::QuorelStopBeforeSubProc2() == childPrefix)
        OrvQuorel::Abort("Hups, Stopping subprocessing right before subproc >" + childPrefix + "<", 1);
    if (preparation != nullptr)
    {
        // The preparation is timed piece by piece and closed for good only when the last planned
        // piece has been reached.
        preparation->End(0);
        if (tasks != nullptr && runCounter == tasks->GetNumSubProcs())
            preparation->Finalize();
    }
    OrvMeasuredTask* pieceTask = nullptr;
    // Chosen by the same counter that gave the child its upper range in SetSubProcOptions, so the
    // parent's task and the child's range belong to the same piece.
    if (tasks != nullptr && tasks->IsSetUpForSubprocs() != 0)
        pieceTask = tasks->GetSubprocTask(GetMainProcCounter());
    StartTask(pieceTask);
    // A failed child ends the run in this call, before any of its files could be copied over the
    // user's.
    RunChild(job, shortText, rootName);
    if (pieceTask != nullptr)
    {
        pieceTask->End(1);
        tasks->DumpSummary(0);
    }
    if (IsTracing())
        OrvFolderTools::DumpDir(workDir, "*", 0, 1, 0, 0, 0);
    if (OrvOpt::QuorelStopAfterSubProc() == runCounter)
        OrvQuorel::Abort("Hups, Stopping subprocessing!", 1);
    if (OrvOpt::QuorelStopAfterSubProc2() == childPrefix)
        OrvQuorel::Abort("Hups, Stopping subprocessing (2) !", 1);
    if (HasWorkDirectory(mode))
    {
        // Without a result folder the files go back to where they were copied from.
        const std::string target = resultDir.empty() ? workingDir : resultDir;
        // A structure piece gives back its own files, not those of the
        // classified pieces below it.
        const bool structurePiece = mode == SUBPROC_MODE_ASM_MD || mode == SUBPROC_MODE_RFC;
        if (resultDir.empty())
        {
            // Straight into the user's folder: the files go in the way a save
            // puts a part in place, all of them whole before the first goes in.
            OrvStagedPlacement placement(job.CleanupRemovesTmpDir());
            {
                // In this manner CopyData only gathers the files. The block ends before Run, so
                // the process-wide pointer to the placement is cleared before the files go in.
                const CopyManner manner(nullptr, false, &placement);
                CopyData(mode, true, false, node, workDir, target, structurePiece, 0, structurePiece);
            }
            // The old files of the renames are old once the renamed files are
            // in: they go at the end of the run, as in one process, and the
            // run's record leaves them to the next run should this one end
            // before.
            if (mode == SUBPROC_MODE_FN)
            {
                // The old files are named only after the renamed ones were gathered and before
                // Run, which handles both together.
                for (const std::string& oldFile : State().renamedOldFiles)
                    placement.AddObsolete(oldFile, true);
                // Once the renamed files begin to go in, the father the pass
                // went through is one of the results.
                placement.PlacesAreResults();
            }
            // Must come before the clean-up, since the gathered files still lie in the work
            // folder.
            placement.Run(mode == SUBPROC_MODE_FN ? "the renamed files" : "the results of the piece");
        }
        else
        {
            // The work folder is removed next: its files need not be written again.
            const CopyManner manner(nullptr, job.CleanupRemovesTmpDir());
            // Handing the files over by renaming is allowed only if the clean-up really removes
            // the work folder; the job is asked, and otherwise the files are copied.
            CopyData(mode, true, false, node, workDir, target, structurePiece, 0, structurePiece);
        }
        if (IsTracing())
            OrvFolderTools::DumpDir(target, "*", 0, 1, 0, 0, 0);
        job.Cleanup(true);
        // Forgotten only after the clean-up, so that a run ending in between still has the folder
        // on its list for removal.
        OrvRunTempFolder::ForgetOwnFolder(workDir);
    }
    else
        job.Cleanup(false);
    // Left until the results are in place and the folder is cleaned up, so that giving back the
    // space does not hold up the piece itself.
    copies.Release();
    ChildTracing(context, "Exiting");
    OrvQuorel::Print("[MAJORPROC] " + label + " Finished processing " + longText, detail, ORV_OUT_INFO, 1, 1, 1);
    OrvSystemTools::DumpTimeDiff(start, "", 0);
    // Reached only by a piece that went through, which tells ProcessSubAssyList to go on with the
    // next node. The returns of 1 above matter only should an abort come back.
    return 0;
}
