#include "run/OrvQuorelUtils.h"

#include <cstdlib>
#include <list>
#include <vector>

#include "asm/AsmStruct.h"
#include "base/log/OrvQuorel.h"
#include "base/strings/OrvStringBuffer.h"
#include "base/strings/OrvStringTools.h"
#include "base/system/OrvCallStackDump.h"
#include "base/system/OrvFileTools.h"
#include "base/system/OrvFolderTools.h"
#include "base/system/OrvSystemTools.h"
#include "base/system/OrvTmpFile.h"
#include "options/OrvOptionInputPolicy.h"
#include "options/OrvOptionValue.h"
#include "nxwrapper/ORVNXPart.h"
#include "nxwrapper/ORVNXPartClassificator.h"
#include "run/OrvQuorelStats.h"
#include "run/OrvSubAssManager.h"

// This build never runs in its makers' development environment.
bool OrvQuorelUtils::IsAtHome()
{
    return false;
}

std::string OrvQuorelUtils::OptionHook(const std::string& text)
{
    return OrvOptionValue::SwitchFromLabel(text);
}

void OrvQuorelUtils::DumpStackTrace()
{
    if (OrvSystemTools::TestSwitchIsSetTo("DumpStackTrace") != 0)
        return;
    std::string text;
    OrvStringBuffer sink(text);
    if (OrvCallStackDump(&sink) != 0)
    {
        OrvQuorel::Output("Cannot inquire the stack trace", "", ORV_OUT_WARNING, 1, 0, 0, 0);
        return;
    }
    const std::string frame(52, '-');
    OrvQuorel::Output(frame, "", ORV_OUT_INFO, 1, 0, 0, 0);
    for (const std::string& line : OrvStringTools::Tokenize(text, "\n", 1))
        OrvQuorel::Output(line, "", ORV_OUT_INFO, 1, 0, 0, 0);
    OrvQuorel::Output(frame, "", ORV_OUT_INFO, 1, 0, 0, 0);
}

namespace
{
// Copies the listing into the log in task-list mode (numbered, memory summed,
// own process marked) and closes it with the sum line under the heading.
void LogTaskBlock(const std::string& listing, const std::string& heading, const std::string& filter)
{
    int lastLength = 0;
    const int64_t sum = OrvFileTools::AppendFileToLog(listing, "", &lastLength, filter, 1, 1);
    if (sum > 0)
        OrvQuorel::Output(
            OrvStringTools::FillUp(heading + " USE  " + OrvStringTools::GroupDigits(std::to_string(sum), ".", 3) + " K",
                                   lastLength - 13, true, ' '),
            "", ORV_OUT_INFO, 1, 0, 0, 0);
}
} // namespace

void OrvQuorelUtils::LogTaskList(int ownOnly)
{
    if (OrvSystemTools::TestSwitchIsSetTo("DoTaskLogging") == 0)
        return;
    std::string folder = OrvSystemTools::TrimPathDelim(OrvQuorel::GetWorkingDir(0));
    if (folder.empty())
        OrvSystemTools::GetOSTempFolder(folder);
    folder = OrvStringTools::OrvGetShortPathName(folder, 1);
    if (OrvFolderTools::IsDir(folder) == 0)
    {
        OrvQuorel::DebugOutput("", ">" + folder + "< does not exist, cannot log tasks", "", 0, 1, 0, 0, 0);
        return;
    }
    if (OrvStringTools::StartsWith(folder, "\\\\", true) || OrvStringTools::StartsWith(folder, "//", true))
        return;

    // The system's process table, one row per process ending in the unit " K"
    // after the memory column, as the task-list reader expects. The temporary
    // files get safe names of their own and go when this call ends.
    OrvTmpFile raw("4715_TaskList.raw", 0);
    OrvTmpFile listing("4715_TaskList.txt", 0);
    OrvSystemTools::Execute(std::vector<std::string>{"ps", "-e", "-o", "comm=,pid=,tty=,sess=,rss="},
                            OrvSystemTools::ORV_SYS_WAIT, nullptr, raw.GetPath().c_str());
    bool listed = false;
    if (OrvFileTools::FileExists(raw.GetPath()) != 0)
    {
        for (const std::string& line : OrvFileTools::ReadLines(raw.GetPath()))
        {
            if (OrvStringTools::Trim(line).empty())
                continue;
            listing.AppendLine(line + " K");
            listed = true;
        }
    }
    if (!listed)
    {
        OrvQuorel::Output("Cannot log the current tasks, >" + listing.GetPath() + "< n'existe pas", "", ORV_OUT_INFO, 1,
                          0, 0, 0);
    }
    else
    {
        if (ownOnly == 0)
        {
            const std::string heading = "[ALL RUNNING PROCESSES]";
            OrvQuorel::Output(heading + ":", "", ORV_OUT_INFO, 1, 0, 0, 0);
            LogTaskBlock(listing.GetPath(), heading, "");
        }
        const std::string program = OrvFileTools::GetFileName(OrvFileTools::GetProgramPath());
        LogTaskBlock(listing.GetPath(), "[ALL " + program + " PROCESSES]", program);
    }
    OrvSystemTools::CheckSpace(0, OrvQuorel::GetWorkingDir(0), "");
}

// ---------------------------------------------------------------------------
// Missing product files

namespace
{
const char* const kArtificialRootFile = "ARR00000000.prt";

std::string WorkFile(const std::string& name)
{
    return OrvSystemTools::GetUniquePath(OrvQuorel::GetWorkingDir(1) + name, 0);
}

// The names come from a list file or the structure: a file is only made
// inside the working directory.
bool InWorkingDir(const std::string& path)
{
    const std::string work = OrvSystemTools::GetUniquePath(OrvQuorel::GetWorkingDir(0), 0);
    return !work.empty() && path.compare(0, work.size() + 1, work + "/") == 0;
}

bool MakeFromTemplate(const std::string& path)
{
    if (OrvOptionValue::Bool("QuorelQlnExport"))
    {
        // A QLN export only needs a placeholder: the product template.
        const std::string templateFile = OrvOptionValue::Text("QuorelCPTemplate");
        if (templateFile.empty() || OrvFileTools::FileExists(templateFile) == 0)
            return false;
        OrvFileTools::OrvCopyFile(templateFile, path, 0);
        return OrvFileTools::FileExists(path) != 0;
    }
    const std::string templateName = OrvOptionValue::Text("QuorelNXASMTemplateName");
    ORVNXPart* part = ORVNXPart::Open(path.c_str(), nullptr, 1, 0, ORV_CLASSIFY_VALIDATE_MODE_NONE,
                                      templateName.c_str(), ORV_NXPART_TYPE_PRODUCT);
    if (part == nullptr)
    {
        OrvQuorel::PrintSevereWarning("Failed   to create a new file >" + path + "< from template >" + templateName +
                                      "<");
        return false;
    }
    bool made = true;
    if (part->Save() != 0)
    {
        OrvQuorel::PrintSevereWarning("Failed   to save new file >" + path + "<");
        made = false;
    }
    part->SetMarker(PART_IS_DIRTY);
    return made;
}
} // namespace

void OrvQuorelUtils::CreateMissingProductFiles(const std::string& listFile)
{
    const std::string context = "OrvQuorelUtils::CreateMissingProductFiles";
    if (OrvOptionValue::Int("QuorelSubProcLevel") < 1 || OrvSubAssManager::GetSubProcMode() == SUBPROC_MODE_W_LOC)
        OrvQuorel::Abort("Internal error in " + context, 1);
    if (listFile.empty() || OrvFileTools::FileExists(listFile) == 0)
        OrvQuorel::AbortWithCode(211, "Internal error in " + context + ", >" + listFile + "< does not exist", 1);
    OrvQuorel::DebugOutput(context, "Start    scanning >" + listFile + "< for product files to be created");
    for (const auto& [name, count] : OrvFileTools::ReadLinesToMap(listFile))
    {
        static_cast<void>(count);
        if (!OrvStringTools::Trim(name).empty())
            CreateMissingProductFile(WorkFile(name), 0);
    }
    OrvQuorel::DebugOutput(context, "Exiting");
}

void OrvQuorelUtils::CreateMissingProductFile(const std::string& path, int artificialRootPermission)
{
    const std::string context = "OrvQuorelUtils::CreateMissingProductFile";
    if (OrvOptionValue::Bool("QuorelActivateMetaDataOnly") ||
        OrvSystemTools::TestSwitchIsSetTo("ShrinkAsmToExistingFiles") != 0)
        return;
    OrvQuorel::DebugOutput(context, "Entering for >" + path + "<");
    if (artificialRootPermission == 0 && OrvStringTools::EndsWith(path, kArtificialRootFile))
    {
        OrvQuorel::DebugOutput(context, "Exiting  soon for >" + path + "<");
        return;
    }
    if (AsmStructServices::Get().getQlnProcessType() == 1)
    {
        OrvQuorel::DebugOutput(context, "For drop mode, never create missing products");
        return;
    }
    if (OrvFileTools::FileExists(path) != 0)
    {
        OrvQuorel::DebugOutput(context, ">" + OrvFileTools::GetFileName(path) + "< does exist",
                               "[OMIT-IN-DIFF] " + path);
        return;
    }
    if (!InWorkingDir(path))
    {
        OrvQuorel::PrintSevereWarning("Refused to create >" + path + "<, it lies outside the working directory");
        return;
    }
    OrvQuorelStats::AddStats(path, QUOR_STATS_FILEEXISTS_NOT);
    bool made = MakeFromTemplate(path);
    if (OrvFileTools::FileExists(path) == 0)
    {
        OrvQuorel::PrintSevereWarning("Failed to generate new file >" + path + "< from template");
        made = false;
    }
    if (!made)
    {
        const std::string fallback = OrvOptionValue::Text("QuorelCPTemplate");
        if (fallback.empty())
            OrvQuorel::PrintSevereWarning("Specify an existing fallback template prt file via "
                                          "-QuorelCPTemplate=<fullpath to xyz.prt>",
                                          "to (hopefully) overcome this issue");
        else if (OrvFileTools::FileExists(fallback) != 0)
        {
            OrvQuorel::Print("Fallback: picking up template file >" + fallback + "<", "", ORV_OUT_WARNING);
            OrvFileTools::OrvCopyFile(fallback, path, 0);
        }
        else
            OrvQuorel::PrintSevereWarning("Cannot pickup non-existing fallback template file >" + fallback + "<");
    }
    if (OrvFileTools::FileExists(path) == 0)
        OrvQuorel::AbortWithCode(211, "Failed to generate new file >" + path + "<", 1);
    if (OrvFileTools::GetFileName(path) == kArtificialRootFile && OrvQuorel::IsReverseActive() &&
        OrvSystemTools::TestSwitchIsSetTo("KeepARR000") == 0)
        AsmStructServices::Get().addDeleteCandidate(path, "DELETE_EVENTUALLY");
    OrvQuorel::DebugOutput(context, "Exiting");
}

void OrvQuorelUtils::CreateArtificialRootFile()
{
    if (g_MasterAsmStruct.GetNumRealRootNodes() > 1)
        CreateMissingProductFile(WorkFile(kArtificialRootFile), 1);
}

// ---------------------------------------------------------------------------
// Environment lines

std::string OrvQuorelUtils::DumpEnvVar(std::string& out, const std::string& name, const std::string& description,
                                       int printMode)
{
    static_cast<void>(description);
    const char* value = std::getenv(name.c_str());
    out = value == nullptr ? std::string("<ORV_UNSET_STRING>") : std::string(value);
    const std::string shown = OrvSystemTools::IsSecretName(name) ? std::string("***") : out;
    const std::string line = OrvStringTools::FillUp(name, 28, false, ' ') +
                             (value == nullptr ? std::string(" = <not set>") : " = >" + shown + "< ");
    if (printMode != 0)
        OrvQuorel::Print(line);
    else
        OrvQuorel::PrintInfoForced(line);
    return out;
}

std::string OrvQuorelUtils::GetNXSystemLogfileLabel(std::string& out, const std::string& tag)
{
    out = "NX system logfile " + (tag.empty() ? std::string() : "[" + tag + "]") + "           = >";
    return out;
}
