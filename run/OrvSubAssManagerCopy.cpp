// Copying the files of a piece into its work folder and back.
#include "run/OrvSubAssManager.h"

#include <algorithm>
#include <map>
#include <set>

#include "asm/AsmLink.h"
#include "asm/AsmNode.h"
#include "asm/AsmStruct.h"
#include "asm/AsmStructUtils.h"
#include "base/log/OrvQuorel.h"
#include "options/OrvOpt.h"
#include "base/strings/OrvStringTools.h"
#include "base/system/OrvDeferredRelease.h"
#include "base/system/OrvStagedPlacement.h"
#include "base/system/OrvFileTools.h"
#include "base/system/OrvFolderTools.h"
#include "base/system/OrvSystemTools.h"

namespace
{
using CopyState = OrvSubAssManager::CopyStatics;

// The one copy state, built on first use and shared by the setters below, CopyData and
// CopyDataInternal. It outlives a run, so whatever a run must not inherit has to be cleared at its
// start.
CopyState& Copy()
{
    static CopyState state;
    return state;
}

bool CopyTraced()
{
    return OrvSubAssManager::IsTracing() || OrvSystemTools::TestSwitchIsSetTo("SAMCopyData") != 0;
}

// The caller builds both strings before the check is made, so the node accessors in the arguments
// run even when tracing is off.
void CopyTracing(const std::string& text, const std::string& detail = "")
{
    if (CopyTraced())
        OrvQuorel::Print(text, detail);
}

// Looks for the marks anywhere in the path. The answer only changes the wording of messages, not
// what gets copied.
bool CopyInSubProcFolder(const std::string& directory)
{
    return OrvStringTools::Contains(directory, "subassy_") || OrvStringTools::Contains(directory, "tmp_");
}

// A name from the structure that names a file directly in a folder: no
// folder part, no "." or "..", no control character.
bool IsPlainFileName(const std::string& name)
{
    if (name.empty() || name == "." || name == ".." || name == "/NULL")
        return false;
    // The cast matters where char is signed: a byte such as 0xC3 would be negative there, fall
    // below 0x20 and make a name with accents count as having a control character.
    return std::none_of(name.begin(), name.end(),
                        [](char c) { return c == '/' || c == '\\' || static_cast<unsigned char>(c) < 0x20; });
}

// Cuts the path at each '/' and looks for a piece that is exactly "..". So "a/../b" is found,
// while "a..b" passes.
bool HasParentStep(const std::string& path)
{
    const std::string corrected = OrvSystemTools::CorrectPathDelim(path);
    std::size_t start = 0;
    // With "<=" the piece after the last '/' is tested too, even an empty one. That piece ends at
    // size(), which puts start at size() + 1 and ends the loop.
    while (start <= corrected.size())
    {
        const std::size_t end = std::min(corrected.find('/', start), corrected.size());
        if (corrected.compare(start, end - start, "..") == 0 && end - start == 2)
            return true;
        start = end + 1;
    }
    return false;
}

// The result also serves as key and value in state.copied, which compares plain text. Build paths
// for CopyDataInternal here, so that one file keeps one spelling.
std::string Join(const std::string& directory, const std::string& name)
{
    return OrvSystemTools::TrimPathDelim(directory) + OrvSystemTools::PathDelimStr() + name;
}

bool CopiesProducts(int mode)
{
    return mode != SUBPROC_MODE_ONLY_PART_MD && mode != SUBPROC_MODE_ONLY_PART_MD_ODD &&
           mode != SUBPROC_MODE_ONLY_PART_MD_EVEN;
}
} // namespace

// Walks the tree depth first: the node's own files, then its children through recursion. Only the
// outermost call may pass topLevel, because that resets the shared state. Every path returns 0;
// serious errors go through Abort, so the return value tells the caller nothing about skipped
// files.
int OrvSubAssManager::CopyData(int mode, bool topLevel, bool copyOtherDtFiles, AsmNode* node,
                               const std::string& sourceDir, const std::string& targetDir, bool useOldNames,
                               int classifiedDepth, bool skipClassifiedChildren)
{
    IsTracing();
    CopyState& state = Copy();
    // Comes before the reset, so a top-level call without a node leaves the counter and the maps
    // of the previous run untouched.
    if (node == nullptr)
        return 0;
    if (topLevel)
    {
        state.counter = 0;
        OrvQuorel::PrintInfoForced("Start    to copy data from .../" + OrvFileTools::GetLastPathComponent(sourceDir),
                                   CopyInSubProcFolder(targetDir) ? std::string()
                                                                  : "                        to .../" +
                                                                        OrvFileTools::GetLastPathComponent(targetDir));
    }
    const bool traced = CopyTraced();
    const std::string prefix = OrvOpt::QuorelConsoleLogPrefix();
    // The folder and tree dumps need three things: tracing, a non-empty console prefix, and a
    // switch named like that prefix.
    const bool dumps = traced && !prefix.empty() && OrvSystemTools::TestSwitchIsSetTo(prefix) != 0;
    CopyTracing("Entering for node " + node->GetExternalName());
    if (topLevel)
    {
        CopyTracing("srcdir      = " + sourceDir);
        CopyTracing("tgtdir      = " + targetDir);
        CopyTracing("copyOtherDt = " + std::to_string(copyOtherDtFiles ? 1 : 0));
        CopyTracing("useOldNames = " + std::to_string(useOldNames ? 1 : 0));
        if (dumps)
        {
            CopyTracing("The current srcdir:");
            OrvFolderTools::DumpDir(sourceDir, "*", 0, 1, 0, 0, 0);
            CopyTracing("The current tgtdir:");
            OrvFolderTools::DumpDir(targetDir, "*", 0, 1, 0, 0, 0);
            CopyTracing("The current Asm:");
            VerticalAsmDump(g_MasterAsmStruct.GetRootNode(), 1, 0);
        }
    }
    else if (classifiedDepth != 0)
        CopyTracing("underClassf = " + std::to_string(classifiedDepth));
    // Without this, a second run would take nodes and files of the first for done and leave them
    // out. The holder, the placement and the source-dropped flag are not reset here; they stay as
    // their setters left them.
    if (topLevel)
    {
        state.copied.clear();
        state.walked.clear();
    }
    if (topLevel && (mode == SUBPROC_MODE_ASM_MD || mode == SUBPROC_MODE_RFC) && copyOtherDtFiles &&
        !OrvOpt::QuorelQlnExport())
    {
        if (CopyAnalysisFiles(mode, sourceDir, targetDir) != 0)
            OrvQuorel::Abort("Error in OrvSubAssManager::CopyData");
    }
    // The depth is part of the key because the limits on children depend on it: a node met at
    // depth 0 and again at depth 1 is walked twice. Capping at 2 is enough, since the limits below
    // only ask whether the depth is above 0 or above 1.
    state.walked.insert({node, std::min(classifiedDepth, 2)});

    const std::string name = useOldNames ? node->GetExternalName() : node->GetExternalNameNew();
    // Names come from the input file: only a plain name stays inside the
    // two folders.
    if (IsPlainFileName(name))
    {
        CopyDataInternal(mode, node, Join(sourceDir, name), Join(targetDir, name), useOldNames);
        // Such a node has a second file beside its own: for "wheel.jt" also "wheel_jt.prt". If it
        // is not in the source folder, CopyDataInternal just traces that and goes on.
        if (AsmStructUtils::NodeIsA(node, 24) != 0)
        {
            const std::string wrapper = OrvStringTools::ReplaceTrailingSubString(name, ".jt", "_jt.prt");
            CopyDataInternal(mode, node, Join(sourceDir, wrapper), Join(targetDir, wrapper), useOldNames);
        }
    }
    else if (!name.empty() && name != "/NULL")
        OrvQuorel::PrintSevereWarning("OrvSubAssManager::CopyData - refused to copy >" + name +
                                      "<, which is no plain file name");

    // Counts the classified nodes on the path down to and including this one. In other modes the
    // value is handed on unchanged.
    int depth = classifiedDepth;
    if ((mode == SUBPROC_MODE_ASM_MD || mode == SUBPROC_MODE_RFC) && node->IsClassified() != 0)
        ++depth;
    // RFC limits the children from the first classified node on, ASM_MD only from the second. With
    // one classified node inside another, ASM_MD still copies all children of the outer one (depth
    // 1) but not those of the inner one (depth 2).
    const bool restricted = (mode == SUBPROC_MODE_RFC && depth > 0) || (mode == SUBPROC_MODE_ASM_MD && depth > 1);
    for (uint64_t i = 0; i < node->GetNumChildren(); ++i)
    {
        AsmNode* child = node->GetChildLink(i)->GetChild();
        if (child == nullptr)
            continue;
        if (skipClassifiedChildren && child->IsClassified() != 0)
        {
            CopyTracing("Do not copy classified child >" + child->GetExternalName() + "<");
            continue;
        }
        // Skipping a child drops its whole branch. Unless the switch is set, children outside
        // class 26 are still copied.
        if (restricted &&
            (AsmStructUtils::NodeIsA(child, 26) != 0 || OrvSystemTools::TestSwitchIsSetTo("DontCopyProductsUCRN") != 0))
        {
            CopyTracing("Do not copy non-product file >" + child->GetExternalName() + "<",
                        "underneath node >" + node->GetExternalName() + "</>" + node->GetProductIdentifier() +
                            "< which is child of a classified node" +
                            (depth == 2 ? " (which also is a child of a cl.node)" : ""));
            continue;
        }
        // A shared child is walked once: its files and those below it are
        // the same on every path.
        if (state.walked.count({child, std::min(depth, 2)}) != 0)
            continue;
        if (traced)
            OrvQuorel::IncreaseIndent();
        // The two false arguments keep the counter and maps alive and stop the analysis files from
        // being copied again for each node.
        CopyData(mode, false, false, child, sourceDir, targetDir, useOldNames, depth, skipClassifiedChildren);
        if (traced)
            OrvQuorel::DecreaseIndent();
    }
    CopyTracing("Exiting  for node " + node->GetExternalName());
    if (topLevel && dumps)
    {
        CopyTracing("The final tgtdir:");
        OrvFolderTools::DumpDir(targetDir, "*", 0, 1, 0, 0, 0);
    }
    return 0;
}

// Handles one file: it is skipped, found already done, queued in the placement, or copied at once.
// The order of the checks matters, since the map has to be asked before the disk. It returns 0 in
// all cases, also when nothing was copied.
int OrvSubAssManager::CopyDataInternal(int mode, AsmNode* node, const std::string& sourcePath,
                                       const std::string& targetPath, bool useOldNames)
{
    const char* context = "OrvSubAssManager::CopyDataInternal";
    IsTracing();
    CopyState& state = Copy();
    // Relies on the order of the mode constants: everything from ONLY_PART_MD to FN is accepted,
    // and RFC is let through separately. A new mode has to fit that range or be added here.
    if (mode < SUBPROC_MODE_ONLY_PART_MD || mode > SUBPROC_MODE_FN)
    {
        if (mode != SUBPROC_MODE_RFC)
        {
            OrvQuorel::Abort("Internal error V in OrvSubAssManager::CopyDataInternal");
            return 0;
        }
    }
    if (node == nullptr)
        return 0;
    const std::string display = useOldNames ? node->GetExternalName() : node->GetExternalNameNew();
    // Nodes of class 26 are copied in every accepted mode, all others only when the mode is not
    // one of the part-only ones.
    const bool wanted = AsmStructUtils::NodeIsA(node, 26) != 0 || CopiesProducts(mode);
    if (!wanted)
    {
        CopyTracing("No need to copy file " + OrvFileTools::ExtractFileName(sourcePath) +
                    " to subdir for this update mode");
        return 0;
    }
    // CopyData has checked the bare name, but this also covers the folders. A source or target
    // folder given as "../work" therefore gets every file refused with a warning.
    if (!IsPlainFileName(OrvFileTools::ExtractFileName(sourcePath)) ||
        !IsPlainFileName(OrvFileTools::ExtractFileName(targetPath)) || HasParentStep(sourcePath) ||
        HasParentStep(targetPath))
    {
        OrvQuorel::PrintSevereWarning(std::string(context) + " - refused to copy >" + sourcePath + "< to >" +
                                      targetPath + "<, a name leads out of its folder");
        return 0;
    }
    // A file handed over is no longer in the source folder: the map answers first.
    auto copied = state.copied.find(sourcePath);
    // Only the same source with the same target counts as done. The same source for another target
    // is copied again, and its map entry then names the newer target.
    const bool copiedBefore = copied != state.copied.end() && copied->second == targetPath;
    if (!copiedBefore && OrvFileTools::FileExists(sourcePath) == 0)
    {
        CopyTracing("Source file >" + sourcePath + "< does not exist");
        return 0;
    }
    if (copiedBefore)
        CopyTracing("Source file >" + sourcePath + "< was already copied to >" + targetPath + "<");
    else if (node->IsComponent() != 0)
    {
        // A component is expected to share a file that an earlier node already brought over. A
        // component whose source file is missing does not get here, as that case returned above.
        OrvQuorel::Abort("Internal error for >" + sourcePath +
                         "< which was not yet copied but is encountered in component >" + node->GetProductIdentifier() +
                         "|" + node->GetAddressText() + "<");
        return 0;
    }
    else
    {
        ++state.counter;
        std::string shown = display;
        for (const char* suffix : {".opt", ".log", ".qln"})
            if (OrvStringTools::EndsWith(display, suffix))
                shown = "<" + OrvFileTools::GetExtension(display) + " file>";
        const std::string progress = OrvStringTools::CounterText(state.counter, -1) + " Start    to copy " +
                                     OrvStringTools::FillUp(">" + shown + "<", 30, false, ' ');
        const uint64_t size = OrvFileTools::GetFileSize(sourcePath);
        // Every tenth file and every file above 10000000 bytes is printed even in quiet output,
        // the size only for the large ones. Number 20 with 5000 bytes is forced without a size,
        // number 7 with 12000000 bytes is forced with it.
        if (state.counter % 10 != 0 && size <= 10000000)
            OrvQuorel::Print(progress);
        else
            OrvQuorel::PrintInfoForced(
                size > 10000000 ? progress + "  " + OrvFileTools::GetFileSizeStr(sourcePath) + " bytes" : progress);
        if (state.placement != nullptr)
        {
            // A file that gets a new name stands for its old file: a new
            // place takes that file's mode and group.
            const std::string oldName = node->GetExternalName();
            // With old name "a.prt" and target "/w/b.prt" this gives "/w/a.prt". It stays empty
            // when old names are in use, when the name does not change, or when the old name is
            // not plain.
            const std::string modeOf =
                !useOldNames && oldName != OrvFileTools::ExtractFileName(targetPath) && IsPlainFileName(oldName)
                    ? Join(OrvFileTools::GetDirectory(targetPath), oldName)
                    : std::string();
            // The file is only registered here, so the hand-over flag and the holder play no part.
            // The map entry is still made, so that a later node with the same file does not add it
            // twice.
            state.placement->Add(sourcePath, targetPath, modeOf);
            state.copied[sourcePath] = targetPath;
            return 0;
        }
        if (state.sourceDropped)
            OrvFileTools::HandOverFile(sourcePath, targetPath);
        else
            OrvFileTools::OrvCopyFile(sourcePath, targetPath, 0);
        if (state.holder != nullptr)
            state.holder->Hold(targetPath);
        state.copied[sourcePath] = targetPath;
    }
    // A file found in the map may only be queued so far; the existence test below would abort on
    // it.
    if (state.placement != nullptr)
        return 0;
    // Runs for files copied earlier in the run as well, so a target that has vanished since then
    // is noticed.
    if (OrvFileTools::FileExists(targetPath) == 0)
        OrvQuorel::Abort(std::string(context) + " - Target file >" + targetPath + "< does not exist after copy");
    return 0;
}

// Returns 1 for a mode it does not serve, otherwise the sum of the results per kind. These files
// bypass CopyDataInternal: they get no entry in state.copied and do not raise its counter.
int OrvSubAssManager::CopyAnalysisFiles(int mode, const std::string& sourceDir, const std::string& targetDir)
{
    IsTracing();
    if (mode != SUBPROC_MODE_ASM_MD && mode != SUBPROC_MODE_RFC)
    {
        OrvQuorel::PrintSevereWarning(
            "Copying ALL CATParts and/or DT files should not be necessary for subprocessing in this mode");
        return 1;
    }
    const std::string infoFile = OrvOpt::QuorelLogSubProcInfoFile();
    if (OrvStringTools::EndsWith(infoFile, "txt"))
        OrvQuorel::PrintSevereWarning("QuorelLogSubProcInfoFile = " + infoFile, "This will mess up MML/DT/TBSV info");
    int result = 0;
    if (OrvOpt::QuorelMMLAnalysis() != OrvOptEnum::QuorelMMLAnalysis::No &&
        OrvSystemTools::TestSwitchIsSetTo("CopyPartsForMMLAnalysis") != 0)
        result += CopyAllFilesOfKind(mode, "CATPart", "for MML analysis", sourceDir, targetDir);
    for (const char* extension : {"txt", "xls", "xlsx", "xlsm"})
        result += CopyAllFilesOfKind(mode, extension, "for Design Table analysis", sourceDir, targetDir);
    return result;
}

int OrvSubAssManager::CopyAllFilesOfKind(int /*mode*/, const std::string& extension, const std::string& purpose,
                                         const std::string& sourceDir, const std::string& targetDir)
{
    IsTracing();
    std::string shown = targetDir;
    if (CopyInSubProcFolder(targetDir))
        shown = "subdir";
    else if (targetDir.size() > 30)
        shown = ".../" + OrvFileTools::GetLastPathComponent(targetDir);
    OrvQuorel::Print("Start    to copy ALL " + extension + " files (if any) " + purpose + " to " + shown);
    // The "$" ties the pattern to the end of the name, so "xls$" does not take in "a.xlsx"; that
    // is why the caller passes each extension separately.
    const std::list<std::string> files = OrvFolderTools::CopyDirRec(sourceDir, targetDir, "", 0, extension + "$", 0, 1);
    OrvQuorel::Print("Finished to copy " + std::to_string(files.size()) + " " + extension + " file" +
                     (files.size() == 1 ? "" : "s"));
    return 0;
}

// Set this before CopyData. It holds for all later runs until it is changed, and has no effect
// while a placement is set.
void OrvSubAssManager::SetCopySourceDropped(bool dropped)
{
    Copy().sourceDropped = dropped;
}

// Only the pointer is kept, and nothing here deletes it. The holder must outlive the copying, or
// be set back to nullptr first.
void OrvSubAssManager::SetCopyHolder(OrvDeferredRelease* holder)
{
    Copy().holder = holder;
}

// A non-null placement turns copying into queuing: CopyDataInternal then adds pairs of paths and
// writes no file itself. The object stays with the caller and must live as long as it is set.
void OrvSubAssManager::SetCopyPlacement(OrvStagedPlacement* placement)
{
    Copy().placement = placement;
}

// Gives out the live state, not a snapshot: the next top-level CopyData with a node empties its
// maps and sets the counter to 0.
OrvSubAssManager::CopyStatics& OrvSubAssManager::CopyStateOf()
{
    return Copy();
}
