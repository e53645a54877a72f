/*
 * Runs the passes over the assembly structure that need the NX or JT files behind its nodes:
 * opening them, preparing closed ones, adding orphan files, replacing mirrored JT instances, and
 * saving and renaming drawings that stand alone. The recursive walks share visited sets in one
 * static state, which also caches the answers of the two "needs" questions. Lookups by file name,
 * the orphan pass and those two questions work on the global master structure, while other passes
 * take a structure or a node. SynchFrom carries data from an opened part into its node.
 */
#include "nxtools/AsmStructNXPasses.h"

#include <cstdint>
#include <cstdlib>
#include <vector>

#include "asm/AsmLeafNXDrw.h"
#include "asm/AsmLeafNXJT.h"
#include "asm/AsmLeafNXPart.h"
#include "asm/AsmLink.h"
#include "asm/AsmNode.h"
#include "asm/AsmNodeNX.h"
#include "asm/AsmStruct.h"
#include "asm/AsmStructUtils.h"
#include "base/log/OrvMeasuredTaskMgr.h"
#include "base/log/OrvQuorel.h"
#include "base/strings/OrvHooks.h"
#include "base/strings/OrvStringTools.h"
#include "base/system/OrvFileTools.h"
#include "base/system/OrvSystemTools.h"
#include "masterdata/OrvMDManager.h"
#include "masterdata/OrvOrphanManager.h"
#include "nxtools/OrvJtAttributeTool.h"
#include "nxtools/OrvJtCloneMgr.h"
#include "nxtools/OrvJtMirrorMaker.h"
#include "nxtools/OrvNXExport.h"
#include "nxtools/OrvNXMetaDataMgr.h"
#include "nxtools/OrvNXPartAttributes.h"
#include "nxtools/OrvNXScannerPDM.h"
#include "nxtools/OrvNXSingleton.h"
#include "nxwrapper/ORVNXComponent.h"
#include "nxwrapper/ORVNXDrawing.h"
#include "nxwrapper/ORVNXPart.h"
#include "nxwrapper/ORVNXPartClassificator.h"
#include "nxwrapper/ORVNXSession.h"
#include "nxwrapper/ORVNXTransform.h"
#include "options/OrvOpt.h"
#include "options/OrvOption.h"
#include "options/OrvOptionValue.h"
#include "options/OrvRunInputs.h"
#include "qln/OrvQLNEntity.h"
#include "qln/OrvQLNRunModes.h"
#include "run/OrvQuorelStats.h"
#include "run/OrvRunState.h"

AsmStructNXPasses::Statics& AsmStructNXPasses::State()
{
    // The visited sets hold nodes of the global master structure, which may
    // be destroyed at exit after this file's statics: never destroyed.
    static Statics* state = new Statics();
    return *state;
}

// ---------------------------------------------------------------------------
// NX sub-tree loading

namespace
{

// A file the NX session can open: it exists and has an NX extension (exact case).
bool NXPassesCanOpen(const std::string& path)
{
    if (path.empty())
        return false;
    if (OrvFileTools::FileExists(path) == 0)
    {
        OrvQuorel::DebugOutput("", ">" + path + "< does not exist");
        return false;
    }
    // The comparison is exact, so "a.prt" is accepted and "a.PRT" is not. A file refused for its
    // extension leaves no debug line, unlike a missing one.
    const std::string suffix = OrvFileTools::GetExtension(path);
    return suffix == "prt" || suffix == "jt" || suffix == "sim";
}

// Gives the node's part in one of three ways: a file NX can open is opened with the type the node
// expects; otherwise a node marked for transient creation is opened from the template; otherwise
// the result is null. A null result does not stop the walk in LoadSubTree.
ORVNXPart* OpenAndRecord(AsmNode* node, const std::string& path, int mode, int jtFlag, bool outermost)
{
    const std::string revision = node->GetRevisionTag();
    ORVNXPart* part = nullptr;
    auto memoryPoint = [&]
    {
        // Only the node the walk started from takes a memory reading, not the nodes below it.
        if (outermost)
            OrvSystemTools::TrackMemoryUsage("After opening >" + OrvFileTools::GetFileName(path) + "<");
    };
    if (NXPassesCanOpen(path))
    {
        // With jtFlag 0 a JT file is left closed, and it is not entered in the statistics either.
        if (jtFlag == 0 && OrvStringTools::EndsWith(path, ".jt", true))
            return nullptr;
        part = ORVNXPart::Open(path.c_str(), revision.c_str(), 0, 0, static_cast<ORV_CLASSIFY_VALIDATE_MODE>(mode),
                               nullptr, static_cast<ORV_NXPART_TYPE>(node->GetExpectedNXPartType()));
        memoryPoint();
        // Counted even if Open gave no part, since the entry is about the file and not about the
        // outcome.
        OrvQuorelStats::AddStats(path, QUOR_STATS_FILEEXISTS);
    }
    else if (node->HasMarker("ORV_NXPART_CREATION_AS_TRANSIENT_ASM") != 0)
    {
        // The path names no file that NX can open, so the part is opened as a product with the
        // template, and the path is counted as not existing.
        const std::string templateFile = OrvOpt::QuorelCPTemplate();
        part = ORVNXPart::Open(path.c_str(), revision.c_str(), 0, 1, static_cast<ORV_CLASSIFY_VALIDATE_MODE>(mode),
                               templateFile.c_str(), ORV_NXPART_TYPE_PRODUCT);
        memoryPoint();
        OrvQuorelStats::AddStats(path, QUOR_STATS_FILEEXISTS_NOT);
    }
    return part;
}

int ClassificationMode()
{
    return static_cast<int>(OrvNXSingleton::GetInstance()->GetClassificationAndValidation());
}

} // namespace

int AsmStructNXPasses::LoadSubTree(const std::string& fileName, int mode, int jtFlag)
{
    const std::string name = OrvFileTools::GetFileName(fileName);
    // The directory is dropped: the node is looked up by its file name alone.
    AsmNode* node = g_MasterAsmStruct.FindNodeByExtName(name, 0, 0);
    if (node == nullptr)
    {
        OrvQuorel::Output("AsmStructUtils::LoadSubTree - cannot find node for >" + name + "<", "", ORV_OUT_WARNING);
        // A found node gives 0 as well, so the warning is the only sign that nothing was loaded.
        return 0;
    }
    return LoadSubTree(node, mode, jtFlag, "");
}

// Walks the tree depth first and opens each node once per walk, however many fathers lead to it.
// By default a father is opened before its children; the switch LoadBottomUp turns that round. The
// return value is 0 in every case and says nothing about failed opens.
int AsmStructNXPasses::LoadSubTree(AsmNode* node, int mode, int jtFlag, const std::string& marker)
{
    if (node == nullptr)
        return 0;
    std::unordered_set<AsmNode*>& visited = State().loadVisited;
    // Must be read before the insertion below, after which the set is never empty. An empty set
    // means that no walk is running, so this call started one and has to clear the set at its end.
    const bool outermost = visited.empty();
    ORVNXPart* part = nullptr;
    // The set also ends the walk on a cycle.
    if (visited.insert(node).second)
    {
        OrvMeasuredTaskMgr::GetInstance()->DeltaWriteTachometerFile();
        const std::string path = node->GetExternalFullPath();
        const bool bottomUp = OrvSystemTools::TestSwitchIsSetTo("LoadBottomUp") != 0;
        const bool traced = OrvSystemTools::TestSwitchIsSetTo("AsmStructUtils::LoadSubTree") != 0;
        // The children are walked whether or not this node was opened, so one file that cannot be
        // opened does not cut off the tree below it.
        auto children = [&]
        {
            for (uint64_t i = 0; i < node->GetNumChildren(); ++i)
                LoadSubTree(node->GetChildLink(i)->GetChild(), mode, jtFlag, marker);
        };
        if (bottomUp)
            children();
        if (traced)
        {
            OrvQuorel::PrintInfoForced("AsmStructUtils::LoadSubTree before (eventually) opening " + path);
            ORVNXSession::Dump(0, 0, 0);
        }
        // The marker limits the opening, not the descent: a marked node below an unmarked one is
        // still reached. An empty marker opens all nodes.
        if (marker.empty() || node->HasMarker(marker) != 0)
            part = OpenAndRecord(node, path, mode, jtFlag, outermost);
        // Done straight after the opening, which in the default order is before any child is
        // opened.
        if (part != nullptr && OrvSystemTools::TestSwitchIsSetTo("PAVIX-7334") == 0)
            OrvNXExport::ReplaceTCBasedLinks(part, node);
        if (traced)
        {
            OrvQuorel::PrintInfoForced("AsmStructUtils::LoadSubTree after  (eventually) having opened " + path);
            ORVNXSession::Dump(0, 0, 0);
        }
        if (!bottomUp)
            children();
    }
    // The part is null for a node that this walk has met before, so its views are not dumped
    // twice.
    if (part != nullptr && OrvSystemTools::TestSwitchIsSetTo("DumpDrawingViews") != 0)
    {
        ORVNXDrawing drawing(*part);
        drawing.Dump(0);
    }
    // Only the outermost call may clear. If an inner call did, a cycle A, B, A would never end,
    // because A would be forgotten when the walk comes back to it. If nobody did, the next walk
    // would skip every node seen in this one.
    if (outermost)
        visited.clear();
    return 0;
}

void AsmStructNXPasses::LoadComplete(AsmStruct& structure)
{
    const int mode = ClassificationMode();
    std::vector<AsmNode*> roots;
    structure.GetRootNodes(roots);
    // Each root is a walk of its own with a fresh visited set, so a node below two roots goes
    // through the opening step twice.
    for (AsmNode* root : roots)
    {
        // The switch turns the flag to 0, which leaves JT files closed; without it they are opened
        // as well.
        const int jtFlag = OrvSystemTools::TestSwitchIsSetTo("dontLoadSubTreeWithJTs") != 0 ? 0 : 1;
        LoadSubTree(root, mode, jtFlag, "");
    }
}

int AsmStructNXPasses::PreProcessClosedSubTree(const std::string& fileName)
{
    const std::string name = OrvFileTools::GetFileName(fileName);
    AsmNode* node = g_MasterAsmStruct.FindNodeByExtName(name, 0, 0);
    if (node == nullptr)
    {
        OrvQuorel::Output("AsmStructUtils::PreProcessClosedSubTree - cannot find node for >" + name + "<", "",
                          ORV_OUT_WARNING);
        // As in LoadSubTree by name, a missing node costs a warning and returns the same 0 as
        // success.
        return 0;
    }
    return PreProcessClosedSubTree(node);
}

// Handles the children before their father, so a file is prepared only after the files below it. A
// cycle is the exception: there the node met again is skipped while its own call is still running.
int AsmStructNXPasses::PreProcessClosedSubTree(AsmNode* node)
{
    if (node == nullptr)
        return 0;
    // A set of its own, apart from the one for loading, so neither walk hides nodes from the
    // other.
    std::unordered_set<AsmNode*>& visited = State().preProcessVisited;
    const bool outermost = visited.empty();
    if (visited.insert(node).second)
    {
        const std::string path = node->GetExternalFullPath();
        for (uint64_t i = 0; i < node->GetNumChildren(); ++i)
            PreProcessClosedSubTree(node->GetChildLink(i)->GetChild());
        // A node without a file that NX can open is skipped itself, but its children have been
        // handled already.
        if (NXPassesCanOpen(path))
            OrvNXExport::PreProcessClosed(node);
    }
    if (outermost)
        visited.clear();
    return 0;
}

// ---------------------------------------------------------------------------
// Transientification and kinematics questions

// The NX export's checking pass sets the marker; this counts what it marked.
int AsmStructNXPasses::NeedsTransientifications()
{
    Statics& state = State();
    // A negative value means "not asked yet". The first answer is kept for the run, so nodes that
    // change later do not alter it, and the checking pass does not run twice.
    if (state.transientifications >= 0)
        return state.transientifications;
    OrvNXExport::TransientifyAll(0, 0);
    state.transientifications = AsmStructUtils::GetNumNodesWithMarker(g_MasterAsmStruct, "ORV_NXPART_TURNS_TRANSIENT");
    const int count = state.transientifications;
    OrvQuorel::Print("Found " + std::to_string(count) + (count == 1 ? " node which is " : " nodes which are ") +
                         "subject to transientification",
                     "", ORV_OUT_INFO);
    return count;
}

int AsmStructNXPasses::NeedsKinematicLoadAndSave()
{
    Statics& state = State();
    if (state.kinematicLoadAndSave >= 0)
        return state.kinematicLoadAndSave;
    // Without such nodes the answer is settled here, and the checking pass behind
    // NeedsTransientifications is not started.
    if (AsmStructUtils::HasNodesOfType(g_MasterAsmStruct, 28) == 0)
    {
        state.kinematicLoadAndSave = 0;
        return 0;
    }
    int answer = 0;
    std::string reason;
    // The source of the answer depends on the kind of run: a qln export looks for a recorded
    // persistification and gives 0 or 1, other runs take over the count of transientifications.
    // Three marked nodes thus return 3, so callers should test against 0 and not against 1.
    if (OrvOpt::QuorelQlnExport())
    {
        answer = OrvQuorelStats::HasStats(QUOR_STATS_WAS_PERSISTIFIED) != 0 ? 1 : 0;
        reason = answer != 0 ? "(at least one persistification is in place)" : "(no persistification is in place)";
    }
    else
    {
        answer = NeedsTransientifications();
        reason = answer != 0 ? "(at least one transientification is in place)" : "(no transientification is in place)";
    }
    state.kinematicLoadAndSave = answer;
    OrvQuorel::Print("Pre-load (+save) of kinematics will" + std::string(answer != 0 ? " " : " not ") +
                         "be necessary " + reason,
                     "", ORV_OUT_INFO);
    return answer;
}

// ---------------------------------------------------------------------------
// Orphan parts and drawings

void AsmStructNXPasses::CreateOrphansAsm(std::map<std::string, std::string>& geometry,
                                         std::map<std::string, std::string>& drawings)
{
    using ScanOrphans = OrvOptEnum::QuorelScanOrphans;
    const ScanOrphans scan = OrvOpt::QuorelScanOrphans();
    if (scan == ScanOrphans::No || scan == ScanOrphans::Unlisted)
        return;
    // A missing option counts as depth 0, and so does a value that atoi cannot read. From depth 1
    // on, orphans are added only if the structure is still empty.
    OrvOption* depthOption = OrvOptionValue::Find(OrvOptId::QuorelMaxScanDepth);
    const int maxDepth = depthOption == nullptr ? 0 : std::atoi(depthOption->GetValue().c_str());
    if (maxDepth >= 1 && g_MasterAsmStruct.GetNumNodes() > 0)
    {
        OrvQuorel::Print("Do not add orphans to a non-empty Asm, this makes no sense for QuorelMaxScanDepth > 0", "",
                         ORV_OUT_INFO);
        return;
    }
    OrvQuorel::DebugOutput("", "Start    AsmStructUtils::CreateOrphansAsm");
    // Taken before any orphan is added, because the collector names further down depend on whether
    // the structure held nodes at the start.
    const bool empty = g_MasterAsmStruct.GetNumNodes() == 0;
    const int mode = ClassificationMode();

    // Adds the files of one map as nodes. Only the keys, which are the paths, are read; the mapped
    // values play no part here.
    auto addOrphans = [mode](const std::map<std::string, std::string>& files, bool drawing)
    {
        for (const auto& entry : files)
        {
            const std::string& path = entry.first;
            const std::string name = OrvFileTools::GetFileName(path);
            if (g_MasterAsmStruct.FindNodeByExtName(name, 0, 0) != nullptr)
            {
                OrvQuorel::DebugOutput("", std::string(drawing ? "DRW part >" : "Geo part >") + name +
                                               "< is already contained in the internal assembly structure");
                continue;
            }
            OrvQuorel::Print(std::string(drawing ? "Adding the orphan drawing >" : "Adding the orphan geo part >") +
                                 name + "< to the internal assembly structure",
                             "", ORV_OUT_INFO);
            // JT files are not opened; NX parts and drawings are, to read their data.
            const bool opened = drawing || OrvStringTools::EndsWith(name, ".prt", true);
            // The flag and the extension choose the node class: a drawing becomes AsmLeafNXDrw, a
            // .prt file AsmLeafNXPart, and everything else AsmLeafNXJT, whatever its extension.
            AsmNode* node = nullptr;
            if (drawing)
                node = new AsmLeafNXDrw(path);
            else if (opened)
                node = new AsmLeafNXPart(path);
            else
                node = new AsmLeafNXJT(path);
            if (opened)
            {
                const ORV_NXPART_TYPE type = drawing ? ORV_NXPART_TYPE_DRAWING : ORV_NXPART_TYPE_PART;
                ORVNXPart* part = ORVNXPart::Open(path.c_str(), nullptr, 0, 0,
                                                  static_cast<ORV_CLASSIFY_VALIDATE_MODE>(mode), nullptr, type);
                // A file that does not open still becomes a node; it then lacks the data that
                // SynchFrom would have read from the part.
                if (part != nullptr)
                {
                    SynchFrom(node, part, nullptr);
                    node->SetNXPart(part);
                }
            }
            // The collector step further down finds the orphans by these two markers.
            node->SetMarker(drawing ? "ASM-NODE-IS-DRW-ORPHAN" : "ASM-NODE-IS-GEO-ORPHAN", "");
            g_MasterAsmStruct.AppendNode(node);
            // The entry is built from the working directory and the file name, not from the path
            // given in the map.
            OrvQuorelStats::AddStats(OrvSystemTools::GetUniquePath(OrvHooks::GetWorkingDir(1) + name),
                                     QUOR_STATS_FILEEXISTS);
        }
    };
    // DrwGeo and GeoDrw do the same: geometry is added first and drawings second, whichever the
    // name puts first.
    if (scan == ScanOrphans::Geo || scan == ScanOrphans::DrwGeo || scan == ScanOrphans::GeoDrw)
        addOrphans(geometry, false);
    if (scan == ScanOrphans::Drw || scan == ScanOrphans::DrwGeo || scan == ScanOrphans::GeoDrw)
        addOrphans(drawings, true);

    if (OrvHooks::GetCustMode() == 1 || OrvSystemTools::TestSwitchIsSetTo("AddOrphanCollectorNodes") != 0)
    {
        // The count is taken once, so nodes appended while the loop runs are not visited by it.
        const int count = g_MasterAsmStruct.GetNumNodes();
        for (int i = 0; i < count; ++i)
        {
            AsmNode* node = g_MasterAsmStruct.GetNode(i);
            if (node->HasMarker("ASM-NODE-IS-GEO-ORPHAN") == 0 && node->HasMarker("ASM-NODE-IS-DRW-ORPHAN") == 0)
                continue;
            const std::string partNumber = GetOrphanPartNumber(node);
            // An identifier that the node already has is kept as it is, even where the collector
            // uses a shortened number.
            if (node->GetProductIdentifier().empty())
                node->SetProductIdentifier(partNumber);
            // With part number 4711, a structure that was empty at the start gives a collector
            // "4711"; one that already held nodes gives "NON-ASSIGNABLE FILE(s) FOR 4711". The
            // switch below drops the prefix in both cases.
            std::string prefix = empty ? std::string() : std::string("NON-ASSIGNABLE FILE(s) FOR ");
            if (OrvSystemTools::TestSwitchIsSetTo("OnlyUsePartNumberForOrphans") != 0)
                prefix.clear();
            // Orphans with the same part number ask for the same collector name, for instance a
            // part and its drawing.
            AsmNode* collector =
                OrvOrphanManager::GetInstance()->GetCollectorNode(prefix + partNumber, prefix, partNumber);
            new AsmLink(collector, node, 1);
        }
    }
    if (AsmStructUtils::IsTraced())
        g_MasterAsmStruct.Dump(1);
    OrvQuorel::DebugOutput("", "Finished AsmStructUtils::CreateOrphansAsm");
}

// Derives the number under which an orphan is collected: the product identifier without a file
// suffix, or else the file's base name, cut down to its assembly part if it splits into a name and
// a counter. It is no plain getter, since it may extend a marker of the node.
std::string AsmStructNXPasses::GetOrphanPartNumber(AsmNode* node)
{
    const char* context = "AsmStructUtils::GetOrphanPartNumber";
    std::string partNumber = node->GetProductIdentifier();
    OrvQuorel::DebugOutput(context, "geo-partnumber (I)  = >" + partNumber + "<");
    // The suffixes are tried one after the other on what is left: "A.prt.CATDrawing" loses both
    // and gives "A", while "A.CATDrawing.prt" loses only ".prt".
    for (const char* suffix : {".CATDrawing", ".prt", ".tif", ".tiff"})
        partNumber = OrvStringTools::ReplaceTrailingSubString(partNumber, suffix, "");
    // Reached when the node has no identifier, and also when the identifier was nothing but a
    // suffix.
    if (partNumber.empty())
        partNumber = OrvFileTools::GetBaseName(node->GetExternalName());
    std::string assembly;
    std::string counter;
    const int structured = OrvStringTools::SplitNameAndNumber(partNumber, assembly, counter);
    OrvQuorel::DebugOutput(context, "geo-partnumber (II) = >" + partNumber + "<");
    OrvQuorel::DebugOutput(context,
                           "asm-partnumber      = >" + assembly + "<, isVelmoraPN = " + std::to_string(structured));
    // A number that does not split is used whole, and the marker stays as it is.
    if (structured == 0)
        return partNumber;
    std::string choice;
    // The note is added to the recorded choice, so a second call for the same node would add it a
    // second time. A node without the marker gets none.
    if (node->GetMarker("ASM-NODE-PARTNUM-CHOICE", choice) != 0)
        node->SetMarker("ASM-NODE-PARTNUM-CHOICE", choice + " (minus geo counter >" + counter + "<)");
    // The whole number stands in if the split left no assembly part, so a number that was there is
    // not lost.
    return assembly.empty() ? partNumber : assembly;
}

// ---------------------------------------------------------------------------
// JT mirrors

namespace
{

// The mirror at the XY plane: the identity with -1 in the third row and
// third column of the rotation. It is its own inverse.
ORVNXTransform XYPlaneMirror()
{
    ORVNXTransform mirror;
    mirror.SetIdentity();
    // Indices count from 0. The point (1, 2, 3) goes to (1, 2, -3), and applying the mirror again
    // brings it back.
    mirror.Set(2, 2, -1.0);
    return mirror;
}

std::string MirroredJtName(const std::string& path)
{
    // For a file "bracket.jt" the result is "bracket_TZR_MIRRORED.jt", a file name without a
    // directory.
    return OrvFileTools::GetBaseName(path) + "_TZR_MIRRORED" + ".jt";
}

// A name from input data that becomes part of a file path: one leaf name.
bool IsOneLeafName(const std::string& name)
{
    // Refuses "", ".", ".." and names such as "sub/a.jt" or "..\a.jt"; a name such as "a.jt"
    // passes.
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
           name.find('\\') == std::string::npos;
}

// The mirrored copy is written beside the JT file, whose path comes from
// the input: only inside the run's working directory. "" when nothing was written.
std::string MirrorJtFile(const std::string& path)
{
    if (!OrvRunState::GetWorkingDir().empty() && !OrvRunInputs::IsInWorkingDirOrSubDir(path))
    {
        // A refusal does not end the run. The caller sees the empty result and leaves out the
        // attribute step, but still creates the twin node.
        OrvQuorel::PrintSevereWarning("Refused to mirror >" + path + "<, it lies outside the working directory");
        return std::string();
    }
    return OrvJtMirrorMaker::Process(path);
}

void UseSimpleJtRename()
{
    OrvJtCloneMgr& clones = OrvJtCloneMgr::GetInstance();
    if (clones.GetWorkaroundMethod() != ORV_JT_CLONE_WORKAROUND_METHOD_SIMPLE_RENAME)
        clones.SetWorkaroundMethod(ORV_JT_CLONE_WORKAROUND_METHOD_SIMPLE_RENAME);
}

} // namespace

// Rids the structure of mirrored instances of JT nodes, in one of two ways. In removal mode the
// mirrored links are deleted. Otherwise the node gets a twin that stands for the mirrored
// geometry, the mirrored links are led to the twin, and the mirror is taken out of their
// transforms. Nothing happens unless the mirror method is FileCopy.
void AsmStructNXPasses::ScanForJTMirrorParts(AsmStruct& structure)
{
    const bool removal = !OrvOpt::QuorelQlnExport() && OrvQLNRunModes::GetQlnProcessType() != 3;
    if (OrvOpt::QuorelJTMirrorMethod() != OrvOptEnum::QuorelJTMirrorMethod::FileCopy)
        return;
    const char* context = "AsmStruct::ScanForJTMirrorParts";
    const bool traced = OrvSystemTools::TestSwitchIsSetTo(context) != 0;
    if (traced)
    {
        OrvQuorel::DebugOutput(context, "Asm in the beginning");
        g_MasterAsmStruct.Dump(1);
    }
    if (OrvSystemTools::TestSwitchIsSetTo(std::string("Omit") + context) != 0)
        return;
    const auto internalError = [context](const std::string& detail)
    { return "Internal error in " + std::string(context) + " --- " + detail; };
    // Removing links or discarding a node can change the node list under the running index, so
    // that a node might be passed over. The walk is therefore repeated until a pass removes
    // nothing. It comes to an end because each repeat leaves fewer mirrored links than before.
    for (bool repeat = true; repeat;)
    {
        repeat = false;
        for (int i = 0; i < structure.GetNumNodes(); ++i)
        {
            AsmNode* node = structure.GetNode(i);
            if (AsmStructUtils::NodeIsA(node, 24) == 0)
                continue;
            const std::string oldPath = node->GetExternalFullPath();
            const std::string newPath = node->GetExternalFullPathNew();
            const uint64_t fathers = node->GetNumFathers();
            // The links are gathered first, because removing or rerouting them changes the father
            // list that this loop indexes.
            std::vector<AsmLink*> mirrored;
            for (uint64_t f = 0; f < fathers; ++f)
            {
                AsmLink* link = node->GetFatherLink(f);
                if (link->IsMirror() == 0)
                    continue;
                OrvQuorel::DebugOutput(context, "Found a mirror trafo pointing to >" + node->GetExternalName() +
                                                    "<, idx = " + std::to_string(f));
                mirrored.push_back(link);
            }
            if (mirrored.empty())
                continue;
            if (removal)
            {
                // All warnings come before the first removal. They only report: a link whose
                // father lacks the marker is removed like the others.
                for (AsmLink* link : mirrored)
                {
                    if (link->GetFather()->HasMarker("ASM-NODE-IS-PARKED-PRODUCT") == 0)
                    {
                        OrvQuorel::Output("Found a mirror trafo pointing from NON-TRANSIENT||NON-PARKED >" +
                                              link->GetFather()->GetExternalName() + "< to >" +
                                              node->GetExternalName() + "<.",
                                          "", ORV_OUT_WARNING);
                    }
                }
                for (AsmLink* link : mirrored)
                {
                    OrvQuorel::Print("Found a mirror trafo pointing from >" + link->GetFather()->GetExternalName() +
                                         "< to >" + node->GetExternalName() +
                                         "<. Remove this instance (this may affect higher-level MML)",
                                     "", ORV_OUT_INFO);
                    structure.RemoveLink(link);
                }
                // The node list may have changed, so another pass is needed; the twin steps below
                // do not apply in removal mode.
                repeat = true;
                continue;
            }

            UseSimpleJtRename();
            // The old and the new path each give a mirrored name, because the twin, like its
            // original, has a present name and one it will take later.
            const std::string oldMirror = MirroredJtName(oldPath);
            const std::string newMirror = MirroredJtName(newPath);
            const ORVNXTransform mirror = XYPlaneMirror();
            OrvQuorel::DebugOutput(context, "'Un-mirrorize' the JT asm node >" + node->GetExternalName() + "< to >" +
                                                oldMirror + "<");
            // If the JT file is missing, only the file work is left out; the structure is
            // corrected all the same.
            if (OrvFileTools::FileExists(oldPath) != 0)
            {
                const std::string result = MirrorJtFile(oldPath);
                // Only a copy that was really written has attributes to erase.
                if (!result.empty())
                    OrvJtAttributeTool::EraseGeoAttrs(result);
            }
            // The twin starts as a copy of the node and is appended at the end, so the running
            // pass still visits it. By then its links carry no mirror any more and it is left
            // alone.
            AsmNode* twin = AsmNode::Create(*node, false);
            structure.AppendNode(twin);
            twin->SetIsNewFile(1);
            // The twin must not keep what the copy took over from the original: its entities are
            // reset, it is renamed, and only then are its own entities created. The link loop
            // below needs the twin's file entity and aborts without it.
            twin->ResetQlnEntities();
            twin->Rename(OrvFileTools::GetBaseName(newMirror), oldMirror, newMirror, {});
            OrvMDManager::CreateDefaultEntities(twin);
            for (AsmLink* link : mirrored)
            {
                link->RerouteToChild(twin);
                // The twin's geometry already contains the mirror, so the placement has to lose
                // it, or the instance would be mirrored twice. A link that does nothing but flip
                // z, with the diagonal (1, 1, -1), is left with the identity.
                if (link->Subtract(mirror) != 0)
                {
                    OrvQuorel::AbortWithCode(270, "Failed to correct a mirror transformation to >" + oldMirror + "<",
                                             1);
                    return;
                }
                OrvQLNEntity* relation = link->GetQlnEntity();
                OrvQLNEntity* twinFile = twin->GetQlnFileEntity();
                if (relation == nullptr || twinFile == nullptr)
                {
                    OrvQuorel::Abort(internalError("Missing qln entity on link"), 1);
                    return;
                }
                // The relation's right side has to follow the link to the twin, or the qln data
                // would still name the original file.
                relation->SetAttrVal("Right-r", twinFile->GetPrefixedId(), ORV_QLN_ATTR_ENCODING_UTF8);
            }
            // The count was taken before the rerouting. With 3 fathers and 3 mirrored links nobody
            // uses the original any more and it goes; with 2 of 3 mirrored it stays for the third.
            if (mirrored.size() == fathers)
            {
                if (node->GetNumFathers() != 0)
                {
                    OrvQuorel::AbortWithCode(270,
                                             internalError(">" + node->GetExternalName() + "< still has >" +
                                                           std::to_string(node->GetNumFathers()) + "< fathers"),
                                             1);
                    return;
                }
                // The file entity is reached through the node, so its output is switched off
                // before the node is discarded.
                if (OrvQLNEntity* file = node->GetQlnFileEntity())
                    file->SetOutputActivation(ORV_QLN_OUTPUT_NEVER);
                OrvQuorel::DebugOutput(context, "Delete the original JT asm node >" + node->GetExternalName() + "<");
                structure.DiscardNode(node);
                repeat = true;
                // The name is joined to the working directory to form the path of a delete
                // candidate, so a name that could lead out of that directory is not entered.
                if (IsOneLeafName(node->GetExternalName()))
                {
                    OrvRunState::AddDeleteCandidate(
                        OrvSystemTools::GetUniquePath(OrvHooks::GetWorkingDir(1) + node->GetExternalName()),
                        "DELETE_EVENTUALLY");
                }
            }
        }
    }
    if (traced)
    {
        OrvQuorel::DebugOutput(context, "Asm in the end");
        g_MasterAsmStruct.Dump(1);
    }
}

// ---------------------------------------------------------------------------
// Standalone drawings

int AsmStructNXPasses::HandleStandaloneDrawings(AsmStruct& structure)
{
    // The result tells whether the structure holds only drawings, not whether anything was done:
    // it is 1 even if the switch below leaves the files untouched.
    if (!structure.HoldsOnlyDrawings())
        return 0;
    if (OrvSystemTools::TestSwitchIsSetTo("NoStandaloneDWGHandling") == 0)
    {
        OrvQuorel::Print("The synch structure contains *only* drawings (# = " +
                             std::to_string(structure.GetNumNodes()) + "), process just meta data + file rename",
                         "", ORV_OUT_INFO);
        // Every drawing is opened and every new name looked at before the
        // first save: a drawing that cannot be written, or a new name that
        // would replace a file the renames leave alone, ends the run with
        // every drawing as it was.
        std::vector<std::pair<std::string, ORVNXPart*>> drawings;
        std::vector<std::string> renamed;
        std::vector<AsmStructUtils::FileRename> renames;
        for (int i = 0; i < structure.GetNumNodes(); ++i)
        {
            AsmNode* node = structure.GetNode(i);
            const std::string path = node->GetExternalFullPath();
            if (OrvFileTools::FileExists(path) == 0)
            {
                OrvQuorel::Print(path + " does not exist, nothing to do", "", ORV_OUT_INFO);
                // A missing file is neither saved nor renamed, as it enters none of the lists.
                continue;
            }
            OrvQuorelStats::AddStats(path, QUOR_STATS_FILEEXISTS);
            ORVNXPart* part = ORVNXPart::Open(path.c_str(), nullptr, 0, 0, ORV_CLASSIFY_VALIDATE_MODE_NONE, nullptr,
                                              ORV_NXPART_TYPE_DRAWING);
            // The null part is recorded all the same and skipped when saving. The rename below is
            // still gathered, so a drawing that cannot be opened can still take its new name.
            if (part == nullptr)
                OrvQuorel::PrintSevereWarning("Cannot open standalone drawing " + path, "");
            drawings.emplace_back(path, part);
            // The names come from the input: the rename refuses anything but
            // plain names inside the working directory.
            AsmStructUtils::FileRename rename;
            // If no pair of paths results, the drawing is still given its meta data and saved, but
            // keeps its name.
            if (OrvFileTools::RenamePaths(OrvHooks::GetWorkingDir(0), node->GetExternalName(),
                                          node->GetExternalNameNew(), rename.from, rename.to))
            {
                renames.push_back(rename);
                renamed.push_back("Renaming >" + node->GetExternalName() + "< to >" + node->GetExternalNameNew() + "<");
            }
        }
        std::vector<std::string> failures;
        for (const auto& [path, part] : drawings)
        {
            std::string reason;
            // The write check comes last and fills in the reason; parts whose failure is tolerated
            // or that are not due for saving are not asked.
            if (part != nullptr && part->SaveFailureIsTolerated() == 0 && part->IsDueForSave() != 0 &&
                part->CanWriteSaveFile(reason) == 0)
                failures.push_back("Failed to save >" + path + "<. Part could not be saved, " + reason);
        }
        // Starts at 1 because the first failure becomes the abort text: of three failures, two are
        // printed as warnings and the first ends the run.
        for (std::size_t i = 1; i < failures.size(); ++i)
            OrvQuorel::PrintSevereWarning(failures[i]);
        if (!failures.empty())
            OrvQuorel::AbortWithCode(240, failures.front(), 1);
        const std::string what = "the renamed drawings";
        AsmStructUtils::CheckRenames(renames, what);
        for (const auto& [path, part] : drawings)
        {
            if (part == nullptr)
                continue;
            // Must come before Save, or the meta data would not be in the saved file.
            OrvNXMetaDataMgr::AddPartMetaData(part);
            part->Save();
        }
        // The drawings take their new names together, once saved.
        for (const std::string& line : renamed)
            OrvQuorel::Print(line, "", ORV_OUT_INFO);
        AsmStructUtils::PutRenamesInPlace(renames, what);
    }
    return 1;
}

// ---------------------------------------------------------------------------
// A node's data from its part

// Fills the product data from the opened part's PDM attributes.
void AsmStructNXPasses::SynchFrom(AsmNode* node, ORVNXPart* part, ORVNXComponent* component)
{
    // Only NX nodes can be filled this way; for a node of another class, or a null node, the run
    // is aborted.
    if (dynamic_cast<AsmNodeNX*>(node) == nullptr)
    {
        OrvQuorel::Abort("Schouldn't be here...", 1);
        return;
    }
    if (part != nullptr)
    {
        node->SetNXPart(part);
        node->SetExternalNameRefd(part->GetRefdFileName());
    }
    const bool iso8859 = OrvSystemTools::TestSwitchIsSetTo("Mantis6506") != 0;
    // The encoding recorded here has to match the getters chosen below: 1 goes with the ISO8859
    // variants, 2 with the others. Changing one without the other would mislabel the texts.
    node->SetMetaDataEncoding(iso8859 ? 1 : 2);
    if (part != nullptr)
    {
        // The text says where the part number came from. It is passed along with the part number
        // query and then stored as a marker, which GetOrphanPartNumber may extend later.
        std::string choice = "Part Property <PARTNUMBER>";
        std::string revision;
        std::string label;
        std::string identifier;
        std::string labelEn;
        revision =
            iso8859 ? OrvNXPartAttributes::GetRevisionISO8859(part, 1) : OrvNXPartAttributes::GetRevision(part, 1);
        label = iso8859 ? OrvNXPartAttributes::GetNomenclatureISO8859(part, 1)
                        : OrvNXPartAttributes::GetNomenclature(part, 1);
        identifier = iso8859 ? OrvNXPartAttributes::GetPartNumberISO8859(part, 1, choice)
                             : OrvNXPartAttributes::GetPartNumber(part, 1, choice);
        labelEn = iso8859 ? OrvNXPartAttributes::GetNomenclatureEnISO8859(part)
                          : OrvNXPartAttributes::GetNomenclatureEn(part);
        node->SetProductRevision(revision);
        node->SetProductLabel(label);
        node->SetProductIdentifier(identifier);
        // An empty English label leaves the node's present one alone, whereas revision, label and
        // identifier are set even if empty.
        if (!labelEn.empty())
            node->SetProductLabelEn(labelEn);
        node->SetMarker("ASM-NODE-PARTNUM-CHOICE", choice);
        if (part->HasAttribute("TZR_Catalog_Document") != 0)
            node->SetMarker("ASM-NODE-IS-CATALOG-PART", "");
        OrvNXScannerPDM::AddUserPropsToNode(part, node, 1);
        return;
    }
    // Reached only without a part: if both are given, the part wins and the component is not
    // looked at.
    if (component != nullptr)
    {
        // A broken component: all it still tells is the file its link points to, so
        // the product data is made up from that name and marked as unknown.
        const std::string suffix = component->IsNXSuppressed() != 0 ? " (suppressed)" : "";
        // A suppressed component whose link points to "bolt.prt" gets the identifier "bolt" and
        // the revision "(unknown revision for broken instance >bolt<) (suppressed)".
        const std::string base = OrvFileTools::GetBaseName(component->GetBrokenLinkFileName());
        node->SetProductIdentifier(base);
        node->SetProductRevision("(unknown revision for broken instance >" + base + "<)" + suffix);
        node->SetProductLabel("(unknown nomenclature for broken instance >" + base + "<)" + suffix);
        node->SetMarker("ASM-NODE-PARTNUM-CHOICE", "Filename (without extension)");
        return;
    }
    // With neither a part nor a component there is nothing to fill the node from, which counts as
    // an error of the caller.
    OrvQuorel::Abort("Internal error in AsmNodeNX::SynchFrom", 1);
}
