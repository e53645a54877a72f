// Whether a run is split into pieces, and the driver that runs them.
#include "run/OrvRunState.h"
#include "run/AsmStructPasses.h"
#include "run/OrvSubAssManager.h"

#include <memory>
#include <string>
#include <vector>

#include "asm/AsmNode.h"
#include "asm/AsmStruct.h"
#include "asm/AsmStructUtils.h"
#include "asm/OrvQLNExportTypes.h"
#include "base/log/OrvMeasuredTaskMgr.h"
#include "base/log/OrvQuorel.h"
#include "options/OrvOpt.h"
#include "base/strings/OrvStringTools.h"
#include "base/system/OrvFileTools.h"
#include "base/system/OrvFolderTools.h"
#include "base/system/OrvRunMadeFiles.h"
#include "base/system/OrvRunTempFolder.h"
#include "base/system/OrvStagedPlacement.h"
#include "base/system/OrvSystemTools.h"
#include "options/OrvOption.h"
#include "options/OrvOptionValue.h"
#include "options/OrvRunInputs.h"

namespace
{
// Any NX document kind: product, part, drawing, JT and JT assembly.
const int kAnyNXDocument = 19;
// Passed as father name to CreateArtificialRoof, which appends ".prt": the father of several roots
// is looked for and made as ARR00000000.prt beside the first root.
const char* const kArtificialRoot = "ARR00000000";

// Callers build the text before the tracing check is made, so an expensive argument costs its time
// even in a run without tracing.
void DriverTracing(const std::string& context, const std::string& text)
{
    if (OrvSubAssManager::IsTracing())
        OrvQuorel::DebugOutput(context, text);
}

// Multiplies the four thresholds by the 64-bit factor and writes the products back into the
// options, so that later readers of these options meet the scaled values. A threshold of 1000 with
// a factor of 4 is stored as the text "4000".
void ScaleCriticalSizes()
{
    const int factor = OrvOpt::QuorelCrit64bitFactor();
    for (OrvOptId id : {OrvOptId::QuorelCritAssSizeMDUpdate, OrvOptId::QuorelCritAssSizeRepair,
                        OrvOptId::QuorelCritAssSizeImportScan, OrvOptId::QuorelCritDrawCount})
    {
        OrvOption* option = OrvOptionValue::Find(id);
        if (option == nullptr)
            continue;
        // The product is formed in 64 bits, because thresholds are compared with file sizes in
        // bytes and may pass the range of an int.
        option->SwitchValue(std::to_string(OrvSubAssManager::GetSizeThreshold(id) * static_cast<int64_t>(factor)));
    }
}

void AddDeleteCandidate(const std::string& path)
{
    OrvRunState::AddDeleteCandidate(path, "DELETE_EVENTUALLY");
}

void Call(const std::function<void()>& hook)
{
    if (hook)
        hook();
}

// Does nothing when no task manager exists. SubAssHandlingIsNeeded calls it on its regular ways
// out, but not on the early returns for Never, UUID repair and reverse runs.
void RaiseEstimateQuality()
{
    if (OrvMeasuredTaskMgr* tasks = OrvMeasuredTaskMgr::GetInstance())
        tasks->SetEstimateQuality(static_cast<ORV_TASKMEASURE_QTY>(4));
}

// The node list of a mode; `rule` names the rule that chose it.
std::vector<AsmNode*> NodeList(int mode, std::string& rule)
{
    std::vector<AsmNode*> nodes;
    if (mode == SUBASS_MODE_PER_CLASSIFIED_ROOTS)
    {
        // This comes before the test for an artificial root, because SubAssHandlingIsNeeded may
        // have put one above the assembly before it classified the nodes. The classified nodes
        // remain the pieces in that case.
        rule = "Handling PerClassifiedRoots, #rootnodes = ";
        return OrvSubAssManager::GetClassifiedRootNodes();
    }
    // Under an artificial root the original roots are the pieces, not the father made above them.
    // Modes whose single piece needs no node can also get a filled list here; Process passes a
    // null node for them and uses the list only for its trace.
    if (g_MasterAsmStruct.HasArtificialRoot() != 0 && mode != SUBASS_MODE_ONLY_PART_META &&
        mode != SUBASS_MODE_PART_META_HALVES)
    {
        rule = "Asm has an artificial root, #rootnodes = ";
        g_MasterAsmStruct.GetOrigRootNodes(nodes);
        return nodes;
    }
    rule = "Asm has no artificial root, #rootnodes = ";
    switch (mode)
    {
    case SUBASS_MODE_PER_ROOT:
    case SUBASS_MODE_NO_PART_META:
    case SUBASS_MODE_ONLY_PART_META:
    case SUBASS_MODE_PART_META_HALVES:
    case SUBASS_MODE_DRW_ASSOC_PER_ROOT:
    case SUBASS_MODE_TRANSIENTIFICATION: g_MasterAsmStruct.GetRootNodes(nodes); break;
    case SUBASS_MODE_MML_ANALYSIS:
    case SUBASS_MODE_MML_ANALYSIS_AFC:
    case SUBASS_MODE_DRW_FILE_RENAME:
    case SUBASS_MODE_UUID_REPAIR:
    case SUBASS_MODE_PRODUCT_CREATION:
    // These modes start one piece for the whole run, so an empty list is the regular answer and no
    // error. A mode missing from this switch aborts.
    case SUBASS_MODE_WORK_LOCALLY: break;
    default: OrvQuorel::Abort("Internal error I in OrvSubAssManager::Process", 1);
    }
    return nodes;
}

// With send-to, a file whose new name differs from its current one goes at
// the end of the run; names that differ only in case stay.
// Old files the switches that keep obsolete files keep are no old files of
// a placement.
std::vector<std::string> KeptObsolete(const std::vector<std::string>& oldFiles)
{
    // Filters only the list handed to the placement. The delete candidates that
    // RegisterRenamedFiles has registered by then are not taken back here.
    if (OrvSystemTools::TestSwitchIsSetTo("OmitDeleteObsoleteFiles") != 0 ||
        OrvSystemTools::TestSwitchIsSetTo("KeepEverything") != 0 || OrvOpt::QuorelActivateMetaDataOnly())
        return {};
    return oldFiles;
}

// The old files of the renames: they go at the end of the run, and the
// placement of the renamed files names them for a next run.
std::vector<std::string> RegisterRenamedFiles()
{
    std::vector<std::string> oldFiles;
    for (int i = 0; i < g_MasterAsmStruct.GetNumNodes(); ++i)
    {
        AsmNode* node = g_MasterAsmStruct.GetNode(i);
        if (node == nullptr)
            continue;
        // Both names pass through GetUniquePath with the same arguments, so that a mere difference
        // in spelling the path does not count as a rename.
        const std::string current = OrvSystemTools::GetUniquePath(node->GetUniqueExternalFullPath(), 0);
        const std::string renamed = OrvSystemTools::GetUniquePath(node->GetUniqueExternalFullPathNew(), 0);
        if (current == renamed)
            continue;
        // 2: the names differ in case only.
        if (OrvStringTools::CompareIgnoreCase(current, renamed) == 2)
        {
            // On a file system that ignores case both names mean the same file, and deleting the
            // old one would remove the renamed one too. The pair is therefore reported and not
            // registered for deletion.
            OrvQuorel::Print("The following source/target names are only equal modulo upper/lower case", "",
                             ORV_OUT_WARNING);
            OrvQuorel::Print("SRC = >" + current + "<", "", ORV_OUT_WARNING);
            OrvQuorel::Print("TGT = >" + renamed + "<", "", ORV_OUT_WARNING);
        }
        else
        {
            // The candidate is registered whether or not the file exists, while the returned list
            // names existing files only.
            AddDeleteCandidate(current);
            if (OrvFileTools::FileExists(current) != 0)
                oldFiles.push_back(current);
        }
    }
    return oldFiles;
}
} // namespace

// Walks through all original roots without stopping at the first hit, so that each component root
// gets its warning. With needChildren set, a component root without children is still reported but
// does not turn the answer to 1.
int OrvSubAssManager::HasComponentRootNode(int needChildren)
{
    int answer = 0;
    std::vector<AsmNode*> roots;
    for (AsmNode* root : g_MasterAsmStruct.GetOrigRootNodes(roots))
    {
        if (root == nullptr || root->IsComponent() == 0)
            continue;
        OrvQuorel::Print("Found a root node which represents a component, SNR = >" + root->GetProductIdentifier() +
                             "<, #children = " + std::to_string(root->GetNumChildren()),
                         "", ORV_OUT_WARNING);
        if (needChildren == 0 || root->GetNumChildren() > 0)
            answer = 1;
    }
    return answer;
}

// Returns 1 when Process has pieces to run and 0 when the run goes on in one process. It is more
// than a query: on its way it may scale the thresholds, create an artificial root, switch options,
// and store the mode and the number of sub-processes that later steps rely on.
int OrvSubAssManager::SubAssHandlingIsNeeded()
{
    using Handling = OrvOptEnum::QuorelSubAssHandling;
    const Handling handling = OrvOpt::QuorelSubAssHandling();
    // A first guess only. The steps below can clear it, and the qln branch can set it even when
    // the handling is No.
    bool active = handling != Handling::No;
    bool perRoot = handling == Handling::PerRoot;
    bool perClassifiedRoots = false;
    const bool onlyPartMeta = handling == Handling::OnlyPartMeta;
    int result = 0;
    if (handling == Handling::Never)
    {
        OrvQuorel::Print("Subassembly handling is disallowed, proceed as usual");
        return 0;
    }
    // Level 0 is the main process, and higher levels are pieces. Thresholds are scaled at the top
    // level or in a piece that works locally; the other pieces leave them as they find them.
    const int level = OrvOpt::QuorelSubProcLevel();
    const int subProcMode = GetSubProcMode();
    if (OrvSystemTools::IsWinOS64() != 0 && OrvSystemTools::IsAPI64() != 0 &&
        (level <= 0 || subProcMode == SUBPROC_MODE_W_LOC))
        ScaleCriticalSizes();
    if (OrvOpt::QuorelRecoverUUIDImport())
    {
        OrvQuorel::Print("Subassembly handling is disabled for UUID repair, proceed as usual");
        return 0;
    }
    if (OrvRunState::IsReverseActive())
    {
        // The size only decides whether the messages are printed, since a reverse run returns 0
        // either way. A threshold of zero or less switches the messages off.
        const int64_t critical = GetSizeThreshold(OrvOptId::QuorelCritAssSizeImportScan);
        const int64_t size = AsmStructUtils::GetAsmSize(g_MasterAsmStruct, 1, kAnyNXDocument);
        if (size > critical && critical > 0)
        {
            OrvQuorel::Print(
                "(Non-CATDrawing) files of the to-be-processed assembly have a critical overall size of >" +
                    OrvStringTools::GroupDigits(std::to_string(size), ".", 3) + "< Bytes",
                "which implies that subprocess handling (for CATDrawing associativity analysis) IS needed, "
                "if any drawings are present");
            // The drawing associations of NX parts are analysed while the
            // parts are scanned, in this process: no piece would do more.
            OrvQuorel::Print("Drawing associativity of NX parts is analysed in the main process, proceed as usual");
        }
        return 0;
    }
    // A component is stored inside its parent product and has no document of its own, so it cannot
    // serve as the root of a piece. The argument 0 makes a component without children count as
    // well, and one such root turns off the splitting for all roots.
    if (perRoot && HasComponentRootNode(0) != 0)
    {
        OrvQuorel::Print("Subassembly handling >PerRoot/PerGenericLDH< gets disabled, because at least one root node "
                         "represents a CATIA component",
                         "Either remove this import portion, or import it with a physical top CATProduct",
                         ORV_OUT_WARNING);
        active = false;
        perRoot = false;
    }
    // A piece started for a classified root must not split its part again, or the sub-processes
    // would nest. A piece that works locally is exempt from this rule.
    if (handling == Handling::PerGenericLDH && level > 0 && subProcMode != SUBPROC_MODE_W_LOC)
        active = false;
    // Classification takes place only in the main process and only for qln input. It is also tried
    // with the handling set to No if a qln export is wanted, so that setting alone does not rule
    // out pieces.
    if ((handling == Handling::PerGenericLDH || (handling == Handling::No && OrvOpt::QuorelQlnExport())) &&
        level == 0 && OrvRunInputs::InFileEndsWith("qln"))
    {
        // The dumps below start at one root node, and so does the roof piece later, so several
        // roots first need a common father.
        if (g_MasterAsmStruct.GetNumRootNodes() > 1)
        {
            OrvQuorel::Print("Asm has more than one root nodes, create an artificial root");
            AsmStructPasses::CreateArtificialRoot(g_MasterAsmStruct);
        }
        // Zero means that the classification worked. Any other value leaves the active flag as it
        // was and starts no pieces per classified root.
        if (InitClassifiedRootNodes() == 0)
        {
            OrvQuorel::Print("Final view of classifieds+to-be-pruned sections:");
            VerticalAsmDump(g_MasterAsmStruct.GetRootNode(), 1, 0);
            const int count = GetNumClassifiedRootNodes();
            if (count < 1)
                active = false;
            else
            {
                OrvQuorel::PrintInfoForced("To-be-processed assembly decomposes into " + std::to_string(count) +
                                               " sub-assemblies + 1 roof assembly,",
                                           "which implies that subprocess handling ('per classified root') IS needed");
                OrvQuorel::Print("Final view of classifieds+to-be-pruned sections (stop at classifieds):");
                VerticalAsmDump(g_MasterAsmStruct.GetRootNode(), 1, 1);
                // One classified node is enough to switch the handling on, even if it was off
                // before.
                active = true;
                perClassifiedRoots = true;
                if (OrvOption* option = OrvOptionValue::Find(OrvOptId::QuorelCleanInvalidCSTs))
                    option->SwitchValue("No");
            }
        }
    }
    if (!active)
    {
        OrvQuorel::DebugOutput("", "Subassembly handling is inactive or not needed, proceed as usual");
        // With this switch set the run ends here when no pieces are needed, instead of going on
        // with the whole assembly.
        if (OrvSystemTools::TestSwitchIsSetTo("OnlyCheckLDH") != 0)
        {
            OrvQuorel::PrintSevereWarning("ENFORCE_CRASH !!!");
            OrvQuorel::Abort("Stopping after the subassembly check (OnlyCheckLDH)", 1);
        }
        RaiseEstimateQuality();
        return 0;
    }
    if (perRoot || perClassifiedRoots)
    {
        // The info file and the mode are set up before the count is tested, so they are in place
        // even when the answer turns out to be 0.
        SetupSubProcInfoFile();
        int count = 0;
        if (perRoot)
        {
            SetSubAssModeInternal(SUBASS_MODE_PER_ROOT);
            count = g_MasterAsmStruct.GetNumOrigRootNodes();
        }
        else
        {
            SetSubAssModeInternal(SUBASS_MODE_PER_CLASSIFIED_ROOTS);
            count = GetNumClassifiedRootNodes();
        }
        const bool sendTo = OrvOpt::QuorelActivateSendTo();
        // A single root is the whole assembly, so splitting per root pays only from two on. A
        // single classified node still leaves a roof above it, which makes two separate jobs.
        if ((perRoot && count > 1) || (perClassifiedRoots && count > 0))
        {
            // One process for each piece, one more for the rename pass with send-to, and one more
            // for the roof with classified roots. Three classified roots with send-to give 3 + 1 +
            // 1 = 5; three plain roots without send-to give 3.
            SetNumSubProcs(count + (sendTo ? 1 : 0) + (perClassifiedRoots ? 1 : 0));
            std::string text = "Subassembly handling " +
                               std::string(perRoot ? "(per root)" : "(per classified roots)") +
                               " is active and needed (" + std::to_string(count);
            text += perRoot ? " root nodes)" : std::string(" classified root node") + (count > 1 ? "s" : "") + ")";
            std::string detail =
                "Delegate job to " + std::to_string(count) + " [" + GetModeShortDesc(SUBPROC_MODE_ASM_MD) + "]";
            if (perClassifiedRoots)
                detail += " + 1 [" + GetModeShortDesc(SUBPROC_MODE_RFC) + "]";
            if (sendTo)
                detail += " + 1 [" + GetModeShortDesc(SUBPROC_MODE_FN) + "]";
            detail += " sub-processes";
            OrvQuorel::Print(text, detail, ORV_OUT_INFO, 1, 1, 1);
            result = 1;
            if (OrvMeasuredTaskMgr* tasks = OrvMeasuredTaskMgr::GetInstance())
                tasks->SetupForSubprocs(count, perClassifiedRoots ? 1 : 0, sendTo ? 1 : 0);
        }
        else
            OrvQuorel::Print("Subassembly handling is active but not needed",
                             perRoot ? "(effectively only one root node)" : "(effectively no classified node)");
    }
    else if (onlyPartMeta)
    {
        OrvQuorel::Print("Partial assembly handling is active, handle only ASM-PRTs/DRW-PRTs in the main process");
        SetSubAssModeInternal(SUBASS_MODE_ONLY_PART_META);
        result = 1;
        // Remembers for each of the two options whether the user gave it. The order of ids,
        // notGiven and given must agree, because the entries are paired by index and handed on by
        // position.
        int given[2] = {0, 0};
        const OrvOptId ids[2] = {OrvOptId::QuorelMDProcessing, OrvOptId::QuorelMetaDataProcessing};
        const char* const notGiven[2] = {"QuorelMDProcessing is not specified externally  and set to ",
                                         "QuorelMetaDataProcessing is not specified externally and set to "};
        for (int i = 0; i < 2; ++i)
        {
            // Read before the switch below, so that the message shows the value the option had
            // until now.
            const std::string current = OrvOpt::Text(ids[i]);
            if (OrvOpt::IsSet(ids[i]))
            {
                given[i] = 1;
                OrvQuorel::Print(std::string(OrvOpt::Name(ids[i])) + " is specified externally and set to " + current,
                                 "Do not set it to OnlyProduct for the major proc");
            }
            else
            {
                OrvQuorel::Print(notGiven[i] + current, "Set it to OnlyProduct for the major proc");
                // Only an option the user did not set is changed; a given value is respected and
                // merely reported.
                if (OrvOption* option = OrvOptionValue::Find(ids[i]))
                    option->SwitchValue("OnlyProduct");
            }
        }
        SetMDOptionsGivenExternally(given[0], given[1]);
    }
    RaiseEstimateQuality();
    return result;
}

// Runs the pieces of the mode chosen before. The proceed flag tells the caller whether the main
// process still has work: 1 after modes that cover only a share of it, 0 where the pieces take it
// over. A nonzero result means failure.
int OrvSubAssManager::Process(int* proceedMainProc, int resetCounters)
{
    const std::string context = "OrvSubAssManager::Process";
    int ignored = 0;
    // A caller that passes null does not want the answer; a local variable takes it, so that the
    // code below can write without a check.
    int& proceed = proceedMainProc != nullptr ? *proceedMainProc : ignored;
    if (resetCounters != 0)
        ResetCounters();
    // This must precede the collection of nodes. Placed below their models, drawings do not appear
    // as roots and get no piece of their own.
    g_MasterAsmStruct.ScanForDrawingNodes(0);
    const int mode = GetSubAssMode();
    DriverTracing(context, "Entering with subass mode >" + std::to_string(mode) + "<");
    std::string rule;
    const std::vector<AsmNode*> nodes = NodeList(mode, rule);
    DriverTracing(context, rule + std::to_string(nodes.size()));

    // Pieces that work in place save parts: from then on the product files
    // the run made belong to its results. Pieces of a huge assembly work on
    // copies, which come back after the last of them; product creation makes
    // the files the run needs before it has any result.
    if (mode != SUBASS_MODE_PER_ROOT && mode != SUBASS_MODE_PER_CLASSIFIED_ROOTS &&
        mode != SUBASS_MODE_PRODUCT_CREATION)
        OrvRunMadeFiles::Keep();
    int result = 0;
    switch (mode)
    {
    case SUBASS_MODE_ONLY_PART_META:
    case SUBASS_MODE_PART_META_HALVES:
    case SUBASS_MODE_DRW_ASSOC_PER_ROOT:
    case SUBASS_MODE_TRANSIENTIFICATION:
        proceed = 1;
        for (AsmNode* node : nodes)
        {
            // The first piece that fails ends the loop, and its result is returned.
            if (result != 0)
                break;
            switch (mode)
            {
            case SUBASS_MODE_ONLY_PART_META: result = ProcessSubAssy(node, SUBPROC_MODE_ONLY_PART_MD, ""); break;
            case SUBASS_MODE_PART_META_HALVES:
                // The part metadata is split into an odd and an even half, one after the other.
                // The even half starts only if the odd one returned 0.
                result = ProcessSubAssy(node, SUBPROC_MODE_ONLY_PART_MD_ODD, "");
                if (result == 0)
                    result = ProcessSubAssy(node, SUBPROC_MODE_ONLY_PART_MD_EVEN, "");
                break;
            case SUBASS_MODE_DRW_ASSOC_PER_ROOT: result = ProcessSubAssy(node, SUBPROC_MODE_DRW_A, ""); break;
            default: result = ProcessSubAssy(node, SUBPROC_MODE_TRSFCN, ""); break;
            }
        }
        return result;
    case SUBASS_MODE_DRW_FILE_RENAME: proceed = 1; return ProcessSubAssy(nullptr, SUBPROC_MODE_DRW_FN, "");
    case SUBASS_MODE_MML_ANALYSIS: proceed = 0; return ProcessSubAssy(nullptr, SUBPROC_MODE_MML_A, "");
    case SUBASS_MODE_MML_ANALYSIS_AFC: proceed = 0; return ProcessSubAssy(nullptr, SUBPROC_MODE_MML_A_AFC, "");
    case SUBASS_MODE_UUID_REPAIR: proceed = 0; return ProcessSubAssy(nullptr, SUBPROC_MODE_UUID, "");
    case SUBASS_MODE_PRODUCT_CREATION: proceed = 0; return ProcessSubAssy(nullptr, SUBPROC_MODE_PRD_CRTN, "");
    case SUBASS_MODE_WORK_LOCALLY: proceed = 0; return ProcessSubAssy(nullptr, SUBPROC_MODE_W_LOC, "");
    case SUBASS_MODE_NO_PART_META:
        OrvQuorel::Abort("Subass handling [NO PARTMETA] via OrvSubAssManager::Process() is NYI", 1);
        return 1;
    case SUBASS_MODE_PER_ROOT:
    case SUBASS_MODE_PER_CLASSIFIED_ROOTS: break;
    default: OrvQuorel::Abort("Internal error II in " + context, 1); return 1;
    }

    // Everything from here on serves the two modes that split the assembly; their results are
    // gathered, put in place and then finished in this process.
    proceed = 0;
    const bool sendTo = OrvOpt::QuorelActivateSendTo();
    std::vector<std::string> renamedOldFiles;
    const std::string workingDir = OrvSystemTools::TrimPathDelim(OrvRunState::GetWorkingDir(0));
    if (sendTo)
    {
        // The rename piece works on copies, among which an unrelated file of
        // a new name is missing: the pieces obey the check of one process,
        // before anything is written.
        const std::string collision =
            AsmStructUtils::FindRenameCollision(AsmStructUtils::GetPlannedRenames(g_MasterAsmStruct), workingDir);
        if (!collision.empty())
        {
            OrvQuorel::Abort(collision, 1);
            return 1;
        }
        // The old files are looked up before any piece runs, while the folder still shows the
        // state before the run. The list is needed again only in the rename pass further down.
        renamedOldFiles = RegisterRenamedFiles();
    }
    OrvQuorel::Print(std::string("Gather the") + (mode == SUBASS_MODE_PER_CLASSIFIED_ROOTS ? " [RFC] and" : "") +
                         " [ASM-MD] subproc results in a common result dir",
                     "because copying back the SubProc<n> results may disturb SubProc<n+1>");
    // The process number in the name keeps two runs in the same working directory from sharing one
    // result folder.
    const std::string resultDir =
        GetSubProcPath(SUBPROC_MODE_ASM_MD, workingDir, "subassy_cmn_rdir_", std::to_string(OrvSystemTools::GetPID()));
    if (OrvFolderTools::EnsureDir(resultDir, 1) != 0)
    {
        OrvQuorel::AbortWithCode(211, "Error creating the common result directory : " + resultDir, 1);
        return 1;
    }
    // A piece that fails leaves the gathered results of the others: they go
    // with the run, which then changes none of the user's parts.
    OrvRunTempFolder::AddOwnFolder(resultDir);
    // The roof is processed before its pieces and puts its results into the same folder, so one
    // copy-back serves them all.
    if (mode == SUBASS_MODE_PER_CLASSIFIED_ROOTS)
        ProcessRoof(resultDir);
    ProcessSubAssyList(nodes, resultDir);
    if (OrvOpt::QuorelJTInstantiation() == OrvOptEnum::QuorelJTInstantiation::JtAsWrapper)
        for (const std::string& jt : OrvFolderTools::ScanDir(workingDir, "jt$", 1, 0, nullptr))
            AddDeleteCandidate(jt);
    OrvQuorel::PrintInfoForced("Start    to copy all files from common result dir to root dir");
    // The results go in the way a save puts a part in place, all of them
    // whole before the first replaces anything. The common result folder is
    // removed right after: its files are handed over.
    // The renames come later, in the rename pass: no file is old yet.
    OrvStagedPlacement::PutTreeInPlace(resultDir, workingDir, OrvFolderTools::RemovesDirs(), {}, {},
                                       "the results of the pieces");
    // Only now are the product files the run made part of its results: a
    // refused copy-back leaves every part as it was, and them gone.
    OrvRunMadeFiles::Keep();
    if (IsTracing())
        OrvFolderTools::DumpDir(workingDir, "*", 0, 1, 0, 0, 0);
    // Removed first and forgotten afterwards: until the folder is gone it stays registered, so an
    // end of the run in between can still clear it away.
    OrvFolderTools::RemoveDir(resultDir, 0);
    OrvRunTempFolder::ForgetOwnFolder(resultDir);
    // Leaves before the father is made, the rename pass and all hooks, including the one that
    // deletes old files. Runs per classified root do not take this exit.
    if (OrvOpt::QuorelActivateMetaDataOnly() && mode == SUBASS_MODE_PER_ROOT)
    {
        OrvQuorel::Print("QuorelActivateMetaDataOnly=Yes, skip the [RFC] process");
        return 0;
    }
    const Hooks& hooks = GetHooks();
    // Asked once and used twice: it has the father made now and later decides whether that father
    // is rerouted or its file deleted.
    const bool artRootInQln = OrvQLNExportTypes::IsArtRootInQln();
    // The father above several roots is made again over the pieces'
    // results, so that it holds what it holds after a run in one process.
    if (sendTo || artRootInQln || g_MasterAsmStruct.HasArtificialRoot() != 0)
        CreateArtificialRoof(kArtificialRoot, 1, 1);
    if (sendTo)
    {
        OrvTime start;
        OrvSystemTools::Time(start);
        OrvQuorel::Print("[MAJORPROC] Start    processing of complete assembly ", "", ORV_OUT_INFO, 1, 1, 1);
        // The rename pass finds the old files in this shared state instead of a parameter. They
        // are set just before it and cleared right after, so that no later placement takes them
        // for its own.
        State().renamedOldFiles = KeptObsolete(renamedOldFiles);
        result = ProcessFullAssy();
        State().renamedOldFiles.clear();
        OrvQuorel::Print("[MAJORPROC] Finished processing of complete assembly ", "", ORV_OUT_INFO, 1, 1, 1);
        OrvSystemTools::DumpTimeDiff(start, "", 0);
    }
    Call(hooks.logInstancesOfPieces);
    // If the artificial root belongs in the qln file but no reroute hook is installed, nothing
    // happens, and the file of the root is kept. It is deleted only when the qln file does not
    // want it.
    if (artRootInQln && hooks.rerouteArtificialRoot)
        hooks.rerouteArtificialRoot();
    else if (!artRootInQln)
        Call(hooks.deleteArtificialRootFile);
    // The artificial root is settled before the qln file is written, and old files are deleted
    // only after that, as the last hook.
    if (OrvOpt::QuorelQlnExport() && hooks.writeQlnFile)
        hooks.writeQlnFile(0);
    Call(hooks.deleteOldFiles);
    DriverTracing(context, "Exiting");
    return result;
}

// Runs one metadata piece after the other and stops at the first nonzero result, which it returns.
// An empty list returns 0.
int OrvSubAssManager::ProcessSubAssyList(const std::vector<AsmNode*>& nodes, const std::string& resultDir)
{
    int result = 0;
    for (AsmNode* node : nodes)
    {
        if (result != 0)
            break;
        result = ProcessSubAssy(node, SUBPROC_MODE_ASM_MD, resultDir);
    }
    return result;
}

// Runs the part above the classified nodes as a piece of its own. By default it gets the root of
// the full structure; with the CreatePrunedRoofAsm switch it gets a copy in which the classified
// nodes remain but have lost their children.
int OrvSubAssManager::ProcessRoof(const std::string& resultDir)
{
    if (g_MasterAsmStruct.GetNumRootNodes() > 1)
    {
        OrvQuorel::Print("Asm has more than one root nodes, create an artificial root");
        AsmStructPasses::CreateArtificialRoot(g_MasterAsmStruct);
    }
    AsmNode* roof = g_MasterAsmStruct.GetRootNode();
    // Declared outside the branch because roof may point into this copy, which has to live until
    // ProcessSubAssy has returned.
    std::unique_ptr<AsmStruct> pruned;
    if (OrvSystemTools::TestSwitchIsSetTo("CreatePrunedRoofAsm") != 0)
    {
        // Pruning works on a copy, since the master structure must keep its subtrees for the
        // pieces and the rename pass that follow.
        pruned.reset(g_MasterAsmStruct.CopyStruct(&g_MasterAsmStruct));
        if (pruned == nullptr)
        {
            OrvQuorel::Abort("Internal error, cannot copy AsmStruct", 1);
            return 1;
        }
        // This refuses a master structure that does not have exactly one root, which is why the
        // artificial root is created further up.
        if (CreatePrunedRoofAsm(pruned.get()) != 0)
        {
            OrvQuorel::AbortWithCode(300, "Cannot create artificial roof structure, or structure has multiple roots",
                                     1);
            return 1;
        }
        roof = pruned->GetRootNode();
    }
    return ProcessSubAssy(roof, SUBPROC_MODE_RFC, resultDir);
}

// Hands the whole assembly to the rename piece, without a common result folder because no other
// piece runs beside it. The return value is 0 in every case and says nothing about the piece.
int OrvSubAssManager::ProcessFullAssy()
{
    DriverTracing("OrvSubAssManager::ProcessFullAssy", "Entering");
    ProcessSubAssy(g_MasterAsmStruct.GetRootNode(), SUBPROC_MODE_FN, "");
    DriverTracing("OrvSubAssManager::ProcessFullAssy", "Exiting");
    return 0;
}

std::string OrvSubAssManager::GetSubProcPath(int mode, const std::string& directory, const std::string& prefix,
                                             const std::string& suffix)
{
    // The level is raised by one because the path belongs to a process one level below this one.
    // At level 0, with run counter 2 and suffix 77, the name ends in "_l1_c2_p77". An empty
    // directory adds no delimiter, so the text starts with the prefix.
    const std::string text = (directory.empty() ? std::string() : directory + OrvSystemTools::PathDelimStr()) + prefix +
                             "_" + GetModeShortDesc(mode) + "_l" + std::to_string(OrvOpt::QuorelSubProcLevel() + 1) +
                             "_c" + std::to_string(GetRunCounter()) + "_p" + suffix;
    return OrvSystemTools::GetUniquePath(text, 0);
}
