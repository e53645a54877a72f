// The files an NX part depends on, and the check of a product structure
// against them after an update.

#include <initializer_list>
#include <list>
#include <map>
#include <set>
#include <vector>

#include "asm/AsmNode.h"
#include "asm/AsmStruct.h"
#include "asm/AsmStructUtils.h"
#include "base/log/OrvMeasuredTask.h"
#include "base/log/OrvMeasuredTaskMgr.h"
#include "base/log/OrvQuorel.h"
#include "options/OrvOpt.h"
#include "base/system/OrvSTLTools.h"
#include "base/strings/OrvStringTools.h"
#include "base/system/OrvFileTools.h"
#include "base/system/OrvSystemTools.h"
#include "nxtools/OrvNXPDMTools.h"
#include "nxwrapper/ORVNXPartDependencies.h"
#include "nxwrapper/ORVNXSysUtils.h"
#include "options/OrvOptionValue.h"
#include "run/OrvSubAssManager.h"

namespace
{
// Compares the files an NX part depends on with the nodes of a product structure and reports the
// differences in the log; neither side is changed. CheckDependentPrtsOfRoots picks the fatherless
// nodes of two classes and hands each path to CheckDependentPrts. That method takes the dependent
// files from GetDependentPrtsAsMap, which fills its keys from GetDependentPrts, and looks each
// node up in them. With the QLN export on, it also goes the other way, from the files to the
// nodes. A list that cannot be read goes to OrvQuorel::Abort, with an empty list as the return
// value.
const char* const kArtificialRootName = "ARR00000000.prt";

// The name shown in the trace: temporary sub-assembly folders say so instead
// of their long generated paths.
std::string TraceName(const std::string& path)
{
    // Only the directory is searched, so a file whose own name holds "tmp_" keeps its full path.
    // For example "/work/subassy_3/a.prt" is shown as "<subdir>/a.prt".
    const std::string directory = OrvFileTools::GetDirPath(path);
    if (directory.find("subassy_") != std::string::npos || directory.find("tmp_") != std::string::npos)
        return "<subdir>/" + OrvFileTools::GetFileName(path);
    return path;
}

// The wrapper hands dependent files out in name buffers of a fixed size: a
// longer name is refused as it would be there.
int CheckEntryLengths(const std::map<std::string, ORVNXPartDependencyElement_s*>& entries)
{
    // Both the key and the referencing part name must fit. size() does not count the closing null
    // character, so a name of exactly kEntryBuffer characters is already too long, hence the >=
    // below. The first long name ends the scan with 210.
    for (const auto& [key, record] : entries)
        for (const std::string* text : std::initializer_list<const std::string*>{&key, &record->referencingPartName})
            if (text->size() >= ORVNXPartDependencies::kEntryBuffer)
            {
                ORVNXSysUtils_LogError("List entry for dependent files exceeds maximum size of " +
                                           std::to_string(ORVNXPartDependencies::kEntryBuffer),
                                       *text);
                return 210;
            }
    return 0;
}
} // namespace

// Retrieve reads the records, Get filters them into a map sorted by file name, and the list is
// built from its keys. The result therefore comes in key order, except that the part itself may
// stand in front.
std::list<std::string> OrvNXPDMTools::GetDependentPrts(const std::string& path, int onlyReferencedByRoot, int fullPaths,
                                                       int includeMissingFiles, int includeRemoteFiles,
                                                       ORV_NXPART_TYPE partType, ORV_NXPART_REF_TYPE refType,
                                                       int dumpList)
{
    const char* const context = "OrvNXPDMTools::GetDependentPrts";
    const bool tracing = IsTracing();
    if (tracing)
        OrvQuorel::DebugOutput(context, "Entering for " + path);

    ORVNXPartDependencies dependencies(path.c_str());
    // Only the files are asked for: a record per occurrence held an update's
    // largest assemblies ten times over, at the run's peak.
    dependencies.SetOneComponentRecordPerPart(!tracing);
    // Must succeed before Dump and Get, which work on the records it collects.
    if (dependencies.Retrieve(refType) != 0)
    {
        OrvQuorel::Abort("Error retrieving dependent files of >" + path + "<", 1);
        return {};
    }
    // Dumped before the filter runs, so the trace shows what was retrieved and not just what the
    // flags let through.
    if (tracing)
        dependencies.Dump(0);
    // The records are filtered once: counting them first and then copying
    // them filtered the whole list twice.
    std::map<std::string, ORVNXPartDependencyElement_s*> kept;
    int rc =
        dependencies.Get(kept, onlyReferencedByRoot, 1, includeMissingFiles, includeRemoteFiles, partType, refType);
    // The length check runs only on a list that Get delivered, and its error code shares the abort
    // below.
    if (rc == 0)
        rc = CheckEntryLengths(kept);
    if (rc != 0)
    {
        OrvQuorel::Abort("Error getting dependent files of >" + path + "<", 1);
        return {};
    }

    std::list<std::string> result;
    // Without full paths, two files of the same name in different directories give the same entry
    // twice in the list.
    const auto entry = [fullPaths](const std::string& file)
    { return fullPaths != 0 ? file : OrvFileTools::GetFileName(file); };
    // For these two reference types the part counts as one of its own files and heads the list.
    // CheckDependentPrts relies on this: the node of the checked part finds itself among the
    // dependencies.
    if (refType == ORV_NXPART_REF_TYPE_COMPONENT || refType == ORV_NXPART_REF_TYPE_ANY)
        result.push_back(entry(path));
    for (const auto& [file, record] : kept)
        result.push_back(entry(file));

    if (tracing)
        OrvQuorel::DebugOutput(context, "Exiting  for " + TraceName(path));
    // The switch forces the dump even for callers that pass 0.
    if (dumpList != 0 || OrvSystemTools::TestSwitchIsSetTo("EnforceDumpDependentFiles") != 0)
        OrvSTLTools::DumpList(result, "[DEPENDENT FILES]");
    return result;
}

// Only the keys carry information, the value is "1" throughout. Entries that occur twice in the
// list become one key, and the order is that of the map.
std::map<std::string, std::string> OrvNXPDMTools::GetDependentPrtsAsMap(const std::string& path,
                                                                        int onlyReferencedByRoot, int fullPaths,
                                                                        int includeMissingFiles, int includeRemoteFiles,
                                                                        ORV_NXPART_TYPE partType,
                                                                        ORV_NXPART_REF_TYPE refType, int dumpList)
{
    std::map<std::string, std::string> result;
    for (const std::string& file : GetDependentPrts(path, onlyReferencedByRoot, fullPaths, includeMissingFiles,
                                                    includeRemoteFiles, partType, refType, dumpList))
        result[file] = "1";
    return result;
}

void OrvNXPDMTools::CheckDependentPrtsOfRoots(AsmStruct* structure)
{
    if (structure == nullptr || OrvSubAssManager::CurrentModeRequires(2) == 0)
        return;
    for (int i = 0; i < structure->GetNumNodes(); ++i)
    {
        AsmNode* node = structure->GetNode(i);
        // Nodes below another node are left out, because the check of a root asks for more than
        // its direct references.
        if (node->GetNumFathers() == 0 &&
            (AsmStructUtils::NodeIsA(node, 21) != 0 || AsmStructUtils::NodeIsA(node, 23) != 0))
            CheckDependentPrts(node->GetUniqueExternalFullPath(), structure);
    }
}

// Looks up each node among the dependent files first, then, for the QLN export only, each
// dependent file among the nodes. A null structure stands for the global master structure.
void OrvNXPDMTools::CheckDependentPrts(const std::string& path, AsmStruct* given)
{
    if (OrvOpt::QuorelDataProcessing() == OrvOptEnum::QuorelDataProcessing::None)
        return;
    const std::string fileName = OrvFileTools::GetFileName(path);
    const int subProcMode = OrvSubAssManager::GetSubProcMode();
    // Asked before the general mode test, so that a skipped product leaves a line in the log. The
    // switch brings the check back for this mode.
    if (subProcMode == 12 && IsTypeOf(path, ORV_NXPART_TYPE_PRODUCT) != 0 &&
        OrvSystemTools::TestSwitchIsSetTo("EnforceCheckDependentPrts") == 0)
    {
        OrvQuorel::Print(fileName + " is not checked for consistency in subproc [" +
                         OrvSubAssManager::GetModeLongDesc(12) + "]");
        return;
    }
    if (OrvSubAssManager::CurrentModeRequires(2) == 0)
        return;

    AsmStruct* structure = given != nullptr ? given : &g_MasterAsmStruct;
    // From here on each way out has to end the task by hand, as the early return below does.
    OrvMeasuredTask* task = OrvMeasuredTaskMgr::GetInstance()->GetOrCreateTask("OrvNXPDMTools::CheckDependentPrts", 1);
    const std::string shownName = OrvFileTools::ExtractFileName(path);
    OrvQuorel::PrintInfoForced("Start    checking the consistency for >" + shownName + "<");
    // A missing file is no error: the comparison is left out, but the closing message and the end
    // of the task still follow.
    const bool exists = OrvFileTools::FileExists(path) != 0;
    if (!exists)
        OrvQuorel::Print("[INFOWARNING] File " + path + " does not exist");
    if (OrvSystemTools::TestSwitchIsSetTo("OmitDoubleCheck") != 0)
    {
        OrvQuorel::Print("Omit double-check, return");
        if (task != nullptr)
            task->End(1);
        return;
    }

    // NX cannot list the dependencies of a file that is not there; asking
    // would end an otherwise good run with an internal error.
    if (exists)
    {
        // Full paths are needed because the nodes are looked up by full path. Missing and remote
        // files are included, and so are files referenced below the root, so that a node counts as
        // absent only if no level refers to it.
        std::map<std::string, std::string> dependencies =
            GetDependentPrtsAsMap(path, 0, 1, 1, 1, ORV_NXPART_TYPE_ANY, ORV_NXPART_REF_TYPE_COMPONENT, 1);
        const bool jtAsWrapper = OrvOpt::QuorelJTInstantiation() == OrvOptEnum::QuorelJTInstantiation::JtAsWrapper;
        using SendDrawings = OrvOptEnum::QuorelSendDrawings;
        const SendDrawings sendDrawings = OrvOpt::QuorelSendDrawings();
        for (int i = 0; i < structure->GetNumNodes(); ++i)
        {
            AsmNode* node = structure->GetNode(i);
            if (node->HasClassId(1015) != 0)
                continue;
            std::string name = node->GetExternalName();
            std::string fullPath = node->GetExternalFullPath();
            if (node->IsComponent() != 0)
            {
                OrvQuorel::Output("Detected a component of >" + name + "< in the Asm", "", ORV_OUT_WARNING);
                continue;
            }
            // In this mode the part files refer to the wrapper and not to the JT file, so "a.jt"
            // is looked up as "a_jt.prt".
            if (jtAsWrapper && (AsmStructUtils::NodeIsA(node, 24) != 0 || AsmStructUtils::NodeIsA(node, 25) != 0))
            {
                name = JtToWrapperName(name);
                fullPath = JtToWrapperName(fullPath);
            }
            if (dependencies.count(fullPath) != 0)
            {
                OrvQuorel::Print("Master structure refers to " +
                                 OrvStringTools::FillUp(">" + name + "<", 30, false, ' ') +
                                 " - this is also a dependent file");
                continue;
            }
            // Tested after the lookup: a drawing that is a dependent file is still reported as
            // such, one that is not is passed over silently.
            if (IsTypeOf(fullPath, ORV_NXPART_TYPE_DRAWING) != 0)
                continue;
            const std::string text = "Master structure refers to >" + name +
                                     "< but this is NOT a dependent file (or only a dep.file outside the working dir)!";
            if (OrvFileTools::FileExists(fullPath) == 0)
            {
                OrvQuorel::Print(text, "This should be okay, document is NOT present in repair directory");
                continue;
            }
            // Starts as a warning and is only ever lowered to an information by the cases below.
            int type = ORV_OUT_WARNING;
            std::string suffix;
            if (OrvFileTools::IsXLSFile(fullPath) != 0 || OrvFileTools::HasExtension(fullPath, "xml") != 0 ||
                OrvFileTools::HasExtension(fullPath, "zip") != 0)
                type = ORV_OUT_INFO;
            if (fileName == kArtificialRootName && sendDrawings != SendDrawings::No && sendDrawings != SendDrawings::no)
            {
                type = ORV_OUT_INFO;
                suffix = " (but the artificial root is not sendto-processed when sending drawings)";
            }
            // A case conflict replaces the suffix set for the artificial root, but leaves the
            // message type as it is.
            std::string physical;
            if (OrvFileTools::FileHasCaseConflict(fullPath, physical) != 0)
                suffix = " (This appears to be a upper/lower casing conflict)";
            OrvQuorel::Output(text, "Document IS present in repair directory" + suffix, type);
        }

        if (OrvOpt::QuorelQlnExport())
        {
            std::set<std::string> nodePaths;
            std::string rootPath;
            // The paths go in as the structure holds them, with JT names unchanged. The root
            // directory comes from the first root node that has a path.
            for (int i = 0; i < structure->GetNumNodes(); ++i)
            {
                AsmNode* node = structure->GetNode(i);
                nodePaths.insert(node->GetExternalFullPath());
                if (rootPath.empty() && node->IsRoot() != 0)
                    rootPath = node->GetExternalPath();
            }
            for (const auto& [key, unused] : dependencies)
            {
                const std::string label = OrvStringTools::FillUp(">" + key + "<", 80, false, ' ');
                // The reverse of the renaming above: the key "/w/a_jt.prt" is looked up as
                // "/w/a.jt", since the node set holds JT names.
                const std::string lookup = OrvStringTools::EndsWith(key, "_jt.prt") ? WrapperToJtName(key) : key;
                if (nodePaths.count(lookup) != 0)
                    continue;
                if (OrvFileTools::GetDirPath(lookup) == rootPath)
                {
                    // A file that belongs in the root directory but is not on disk is passed over
                    // without a message.
                    if (OrvFileTools::FileExists(lookup) != 0)
                        OrvQuorel::Output("Dependent file " + label,
                                          "is present in root directory, but not part of the master structure",
                                          OrvStringTools::StartsWith(OrvFileTools::GetFileName(lookup), "BB_")
                                              ? ORV_OUT_INFO
                                              : ORV_OUT_WARNING);
                }
                else if (!OrvStringTools::StartsWith(key, "<unknown path>"))
                    OrvQuorel::Print("Dependent file " + label, "is not present in root directory");
            }
        }
    }

    OrvQuorel::PrintInfoForced("Finished checking the consistency for >" + shownName + "<");
    if (task != nullptr)
        task->End(1);
}
