// The product files of the structure and the environment lines of the
// driver utilities.
#include "run/OrvRunState.h"
#include "run/OrvQuorelUtils.h"

#include <cstdlib>
#include <list>
#include <map>
#include <string>

#include "asm/AsmNode.h"
#include "asm/AsmStruct.h"
#include "asm/AsmStructUtils.h"
#include "base/log/OrvQuorel.h"
#include "options/OrvOpt.h"
#include "base/system/OrvSTLTools.h"
#include "base/strings/OrvStringTools.h"
#include "base/system/OrvFileTools.h"
#include "base/system/OrvRunMadeFiles.h"
#include "base/system/OrvSystemTools.h"
#include "nxwrapper/ORVNXPart.h"
#include "nxwrapper/ORVNXPartClassificator.h"
#include "qln/OrvQLNRunModes.h"
#include "run/OrvProductCreationList.h"
#include "run/OrvQuorelStats.h"
#include "run/OrvSubAssManager.h"

// ---------------------------------------------------------------------------
// Missing product files

namespace
{
// Creation, the permission check and the later clean-up all compare against this one name, so they
// must keep sharing it.
const char* const kArtificialRootFile = "ARR00000000.prt";

std::string WorkFile(const std::string& name)
{
    // The name is appended without a separator, so the directory text must already end in one.
    // GetUniquePath is applied here as in InWorkingDir, which compares paths as text.
    return OrvSystemTools::GetUniquePath(OrvRunState::GetWorkingDir(1) + name, 0);
}

// The names come from a list file or the structure: a file is only made
// inside the working directory.
bool InWorkingDir(const std::string& path)
{
    const std::string work = OrvSystemTools::GetUniquePath(OrvRunState::GetWorkingDir(0), 0);
    // The added slash keeps sibling folders out: with the working directory "/w/run",
    // "/w/run/a.prt" passes and "/w/run2/a.prt" does not. An empty working directory refuses every
    // path.
    return !work.empty() && path.compare(0, work.size() + 1, work + "/") == 0;
}

bool MakeFromTemplate(const std::string& path)
{
    if (OrvOpt::QuorelQlnExport())
    {
        // A QLN export only needs a placeholder: a dummy product, made as
        // every dummy product is.
        OrvSubAssManager::RetrieveDummyProductInt(path);
        // The retrieval gives no result that is used here, so success is read from the disk.
        return OrvFileTools::FileExists(path) != 0;
    }
    const std::string templateName = OrvOpt::QuorelNXASMTemplateName();
    ORVNXPart* part = ORVNXPart::Open(path.c_str(), nullptr, 1, 0, ORV_CLASSIFY_VALIDATE_MODE_NONE,
                                      templateName.c_str(), ORV_NXPART_TYPE_PRODUCT);
    if (part == nullptr)
    {
        OrvQuorel::PrintSevereWarning("Failed   to create a new file >" + path + "< from template >" + templateName +
                                      "<");
        return false;
    }
    bool made = true;
    // A failed save does not return at once: the part is open by now and still gets its marker
    // below, and false goes back to the caller, which then tries the fallback template.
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
    // This overload belongs to the sub-process: level 0, or the local re-run at any level, is a
    // programming error here. The overloads that start from a structure have the opposite
    // condition and return early in a sub-process, so the two kinds never work in the same process
    // mode.
    if (OrvOpt::QuorelSubProcLevel() < 1 || OrvSubAssManager::GetSubProcMode() == SUBPROC_MODE_W_LOC)
        OrvQuorel::Abort("Internal error in " + context, 1);
    if (listFile.empty() || OrvFileTools::FileExists(listFile) == 0)
        OrvQuorel::AbortWithCode(211, "Internal error in " + context + ", >" + listFile + "< does not exist", 1);
    OrvQuorel::DebugOutput(context, "Start    scanning >" + listFile + "< for product files to be created");
    // A refused name costs only a warning and the loop goes on, whereas a name that is accepted
    // but cannot be made ends the whole run with 211. Permission 0 means that the artificial root
    // file is passed over even when the list names it.
    for (const std::string& name : OrvProductCreationList::Read(listFile))
    {
        // The list names files of the working directory, nothing else.
        if (OrvProductCreationList::CanHold(name))
            CreateMissingProductFile(WorkFile(name), 0);
        else
            OrvQuorel::PrintSevereWarning("Refused to create >" + OrvStringTools::ShowControlChars(name) +
                                          "<, it is no plain file name");
    }
    OrvQuorel::DebugOutput(context, "Exiting");
}

void OrvQuorelUtils::CreateMissingProductFiles(AsmStruct& structure)
{
    const std::string context = "OrvQuorelUtils::CreateMissingProductFiles";
    // Only the top-level process (or the local re-run of the whole job)
    // makes product files; drop mode never does.
    if (OrvOpt::QuorelSubProcLevel() > 0 && OrvSubAssManager::GetSubProcMode() != SUBPROC_MODE_W_LOC)
        return;
    if (OrvOpt::QuorelActivateMetaDataOnly())
        return;
    if (OrvQLNRunModes::GetQlnProcessType() == 1)
    {
        OrvQuorel::DebugOutput(context, "For drop mode, never create missing products");
        return;
    }
    OrvQuorel::DebugOutput(context, "Entering");
    for (int i = 0; i < structure.GetNumNodes(); ++i)
    {
        AsmNode* node = structure.GetNode(i);
        if (node == nullptr || node->HasMarker("ORV_NXPART_TURNS_TRANSIENT") || AsmStructUtils::NodeIsA(node, 21) == 0)
            continue;
        const std::string path = node->GetExternalFullPath();
        // Nodes that share a path lead to one file: after the first has been made, the second
        // finds it on disk and is skipped here.
        if (path.empty() || OrvFileTools::FileExists(path) != 0)
            continue;
        CreateMissingProductFile(path, 1);
    }
    OrvQuorel::DebugOutput(context, "Exiting");
}

std::vector<std::string> OrvQuorelUtils::CreateMissingProductFilesNonVLM(AsmStruct& structure)
{
    const std::string context = "OrvQuorelUtils::CreateMissingProductFilesNonVLM";
    std::vector<std::string> names;
    if (OrvOpt::QuorelSubProcLevel() > 0 && OrvSubAssManager::GetSubProcMode() != SUBPROC_MODE_W_LOC)
        return names;
    if (OrvOpt::QuorelActivateMetaDataOnly())
        return names;
    if (OrvQLNRunModes::GetQlnProcessType() == 1)
    {
        OrvQuorel::DebugOutput(context, "For drop mode, never create missing products");
        return names;
    }
    OrvQuorel::DebugOutput(context, "Entering");
    for (int i = 0; i < structure.GetNumNodes(); ++i)
    {
        AsmNode* node = structure.GetNode(i);
        if (node == nullptr || node->IsComponent() != 0)
            continue;
        const std::string path = node->GetExternalFullPath();
        if (!OrvStringTools::EndsWith(path, "CATProduct", true) || OrvFileTools::FileExists(path) != 0)
            continue;
        // Made from the assembly template and opened, as every missing
        // product file: a bare copy of the product template would never be
        // opened by the run, so the product would lack its number and
        // metadata, and the closing report could not tell its type.
        names.push_back(OrvFileTools::GetFileName(path));
        // The name was recorded before this call. The result therefore lists the files found
        // missing, including one that the call declines to make, such as a path outside the
        // working directory.
        CreateMissingProductFile(path, 1);
    }
    OrvQuorel::DebugOutput(context, "Exiting");
    return names;
}

// The structure walks, the list file and the artificial root all end up here. First come the
// checks that return without making anything; then the file is made from the template, failing
// that copied from the fallback template, and failing that the run is aborted. A normal return
// therefore means that the file exists or that one of the checks declined it.
void OrvQuorelUtils::CreateMissingProductFile(const std::string& path, int artificialRootPermission)
{
    const std::string context = "OrvQuorelUtils::CreateMissingProductFile";
    if (OrvOpt::QuorelActivateMetaDataOnly() || OrvSystemTools::TestSwitchIsSetTo("ShrinkAsmToExistingFiles") != 0)
        return;
    OrvQuorel::DebugOutput(context, "Entering for >" + path + "<");
    if (artificialRootPermission == 0 && OrvStringTools::EndsWith(path, kArtificialRootFile))
    {
        OrvQuorel::DebugOutput(context, "Exiting  soon for >" + path + "<");
        return;
    }
    // The structure walks have tested drop mode already, but the list-file overload and
    // CreateArtificialRootFile rely on this test.
    if (OrvQLNRunModes::GetQlnProcessType() == 1)
    {
        OrvQuorel::DebugOutput(context, "For drop mode, never create missing products");
        return;
    }
    // An existing file is left as it is. This must come before the template is used, and it also
    // keeps such files out of the statistics and the clean-up list below.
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
    // Counted once all checks are passed and before the attempt, so a file enters the statistics
    // even if making it fails.
    OrvQuorelStats::AddStats(path, QUOR_STATS_FILEEXISTS_NOT);
    bool made = MakeFromTemplate(path);
    // The disk has the last word: a reported success without a file still counts as a failure and
    // leads to the fallback.
    if (OrvFileTools::FileExists(path) == 0)
    {
        OrvQuorel::PrintSevereWarning("Failed to generate new file >" + path + "< from template");
        made = false;
    }
    if (!made)
    {
        // Resolved as the product files of the structure resolve it.
        std::string refusal;
        // Four outcomes follow: a refusal text, no template named, a template that exists, and one
        // that does not. Only the existing one is copied. The copy does not change made, which is
        // why the check after this block asks the disk again.
        const std::string fallback = OrvSubAssManager::GetProductTemplate(refusal);
        if (!refusal.empty())
            OrvQuorel::PrintSevereWarning(refusal);
        else if (fallback.empty())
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
    // The run ends here: the text names the option that points to a template.
    if (OrvFileTools::FileExists(path) == 0)
        OrvQuorel::AbortWithCode(211,
                                 "Failed to generate new file >" + path + "<, name an existing template part with -" +
                                     (OrvOpt::QuorelQlnExport() ? "QuorelCPTemplate" : "QuorelNXASMTemplateName") +
                                     "=<full path>",
                                 1);
    // A copy of the template holds nothing of the run yet: a run that fails
    // before its saves takes it away again.
    OrvRunMadeFiles::Add(path);
    // In a reverse run the artificial root file is also listed for deletion, unless the test
    // switch "KeepARR000" is set.
    if (OrvFileTools::GetFileName(path) == kArtificialRootFile && OrvRunState::IsReverseActive() &&
        OrvSystemTools::TestSwitchIsSetTo("KeepARR000") == 0)
        OrvRunState::AddDeleteCandidate(path, "DELETE_EVENTUALLY");
    OrvQuorel::DebugOutput(context, "Exiting");
}

void OrvQuorelUtils::CreateArtificialRootFile()
{
    // A structure with one real root needs no artificial one above it. Permission 1 is required,
    // since 0 would make the call return on exactly this file name.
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
    // Unset and empty stay distinct: an unset variable returns the marker text and logs " = <not
    // set>", an empty one returns an empty text and logs " = >< ".
    out = value == nullptr ? std::string("<ORV_UNSET_STRING>") : std::string(value);
    // Only the log line is masked. Both out and the returned text hold the real value, so a caller
    // that prints them must do its own masking.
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
    // The tag "A" gives "NX system logfile [A]           = >"; an empty tag drops the brackets as
    // well. The text ends with an open ">", so the value can follow directly.
    out = "NX system logfile " + (tag.empty() ? std::string() : "[" + tag + "]") + "           = >";
    return out;
}

// ---------------------------------------------------------------------------
// Product info files

void OrvQuorelUtils::WriteElecProductInfo(const std::map<std::string, std::string>& types)
{
    // The option holds the path of the output file; when it is empty, nothing is looked up or
    // written.
    const std::string path = OrvOpt::QuorelElectricTypes();
    if (path.empty())
        return;
    const std::string phase = "writing the info file for 'electrical' products/parts";
    OrvQuorel::Print("Start    " + phase);
    std::list<std::string> lines;
    for (const auto& [name, type] : types)
    {
        AsmNode* node = g_MasterAsmStruct.FindNodeByExtName(name, 0, 0);
        // An unknown name costs a warning and its own line only; the remaining entries are still
        // written.
        if (node == nullptr)
        {
            OrvQuorel::PrintSevereWarning(">" + name + "< pretends to be an 'electrical' product/part of type >" +
                                          type + "<, but it is not part of the master struct");
            continue;
        }
        const std::string id = node->GetId();
        // A node with the id "17" and the type "WIRE" gives the line "17|WIRE". The name goes only
        // to the debug output, so readers of the file must find the product by its node id.
        lines.push_back(id + "|" + type);
        OrvQuorel::DebugOutput("", id + "|" + name + "|" + type);
    }
    OrvSTLTools::DumpList(lines, "[ELEC PRODUCTS]");
    // Called even when no entry matched, then with an empty list.
    OrvFileTools::WriteLinesToFile(lines, path);
    OrvQuorel::Print("Finished " + phase);
}

// No product kind but the electrical one has an info file yet.
void OrvQuorelUtils::WriteSimpleProductInfo(const std::map<std::string, std::string>& /*types*/) {}

void OrvQuorelUtils::PostProcessHookA(AsmNode* /*root*/, int, int) {}

void OrvQuorelUtils::PostProcessHookB(AsmNode* /*root*/, int, std::map<std::string, std::string>& /*texts*/) {}

void OrvQuorelUtils::PostProcessHookC(AsmNode* /*root*/, int, std::map<std::string, std::string>& /*texts*/) {}
