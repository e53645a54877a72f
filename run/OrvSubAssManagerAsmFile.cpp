// Internal assembly files, the input file of a piece, and the vertical dump
// that shows how an assembly is cut into pieces.
#include "run/OrvSubAssManager.h"

#include <unordered_set>

#include "asm/AsmLink.h"
#include "asm/AsmNode.h"
#include "asm/AsmStruct.h"
#include "asm/AsmStructUtils.h"
#include "asm/OrvSpecExport.h"
#include "base/log/OrvQuorel.h"
#include "options/OrvOpt.h"
#include "base/strings/OrvStringTools.h"
#include "base/system/OrvFileTools.h"
#include "base/system/OrvFolderTools.h"
#include "base/system/OrvSystemTools.h"
#include "options/OrvRunInputs.h"
#include "qln/OrvQLNEntity.h"
#include "qln/OrvQLNFile.h"

namespace
{
// Both WriteAsmFile and CreateQLNForSubassembly build names with this prefix: the second works out
// beforehand which file the first will write, so the two must stay in step. A piece asked for as
// /w/a.qln becomes /w/quorel_internal_asm.a.qln.
const char* const kInternalPrefix = "quorel_internal_asm.";

// Callers join their texts before the switch is asked, so even an untraced run pays for building
// the strings.
void Trace(const char* context, const std::string& text, const std::string& detail = "")
{
    if (OrvSubAssManager::IsTracing())
        OrvQuorel::DebugOutput(context, text, detail);
}

// The hook stays empty until start-up installs it, and calling an empty std::function throws, so
// without a driver the flag is simply not set.
void SetQlnExportForSubProc(int flag)
{
    if (OrvSubAssManager::GetHooks().setQlnExportForSubProc)
        OrvSubAssManager::GetHooks().setQlnExportForSubProc(flag);
}

// The name under which the QLN exporter writes a file asked for as path.
std::string WrittenName(const std::string& path)
{
    // A job read from a.plmxml therefore has its piece looked for as a.qln.
    return OrvFileTools::ReplaceExtension(path, "qln");
}

// The marks are searched for in the whole path, so a parent folder with "tmp_" in its name counts
// too. The answer only decides how WriteAsmFile prints the target.
bool InSubProcFolder(const std::string& directory)
{
    return OrvStringTools::Contains(directory, "subassy_") || OrvStringTools::Contains(directory, "tmp_");
}

// Puts the exporter and the global writing switches back on every way out,
// an abort of the exporter included.
class ExportSettings
{
public:
    // Only remembers the present settings; WriteAsmFile changes them afterwards, so the object
    // must exist before the first change. The exporter is dereferenced here and must not be null.
    explicit ExportSettings(OrvSpecExport* exporter)
        : mExporter(exporter), mWriteMode(exporter->GetWriteAsmFile()), mEncoding(OrvQLNFile::GetQLNOutEncoding())
    {
    }
    ~ExportSettings()
    {
        // These two go back to fixed neutral values, not to what was set before, so an outer write
        // with a serialization of its own would lose it if writes were nested.
        SetQlnExportForSubProc(0);
        OrvQLNEntity::SetSerializationMode(ORV_QLN_SER_UNDEFINED);
        if (mWriteMode != write_asm_file_none)
            mExporter->SetWriteAsmFile(mWriteMode);
        OrvQLNFile::SetQLNOutEncoding(mEncoding);
    }
    // A copy would put the settings back a second time, possibly in the middle of a later write.
    ExportSettings(const ExportSettings&) = delete;
    ExportSettings& operator=(const ExportSettings&) = delete;

private:
    OrvSpecExport* mExporter;
    write_asm_file mWriteMode;
    int mEncoding;
};

// Fixed width keeps the two size columns of the dump in line: 1234567 is grouped to 1.234.567,
// which is 9 characters, and filled with 3 blanks to 12 inside the brackets.
std::string SizeField(int64_t size)
{
    return "[" + OrvStringTools::FillUp(OrvStringTools::GroupDigits(std::to_string(size), ".", 3), 12, true, ' ') + "]";
}

// One level of the dump; a sub-assembly reached again is shown by its line
// only, so that shared sub-assemblies do not multiply the dump.
void DumpLevel(AsmNode* node, int level, int stopAtClassifieds, std::unordered_set<AsmNode*>& expanded)
{
    std::string prefix = std::to_string(level) + " ";
    if (OrvSystemTools::TestSwitchIsSetTo("VerticalAsmDumpWAddr") != 0)
        prefix += node->GetAddressText() + " ";
    // Level 3 gives "3 | |-": one bar for level 2 and the branch for the node itself. Level 1 gets
    // the number alone.
    for (int l = 2; l <= level; ++l)
        prefix += l < level ? "| " : "|-";
    const int classification = node->GetClassification();
    const bool classified = node->IsClassified() != 0;
    // The two sizes differ only in the third argument. Their order must match the heading
    // VerticalAsmDump prints, which calls the first one the size including ASM-PRTs.
    const int64_t first = AsmStructUtils::GetAssemblySize(*node, 1, 19, stopAtClassifieds, "");
    const int64_t second = AsmStructUtils::GetAssemblySize(*node, 1, 26, stopAtClassifieds, "");
    const bool exists = OrvFileTools::FileExists(node->GetExternalFullPath()) != 0;
    // A name in parentheses means that the node's file is not on disk.
    std::string line = prefix + (exists ? node->GetExternalName() : "(" + node->GetExternalName() + ")");
    line += node->IsInRoof() != 0 ? "*" : " ";
    line += node->IsComponent() != 0 ? " [COMP:" + node->GetProductIdentifier() + "] " : " ";
    // Every classification other than CLASSIF_BY_TYPE is shown as BY SIZE.
    if (classified)
        line += std::string(" [ISCLASSIFIED ") + (classification == CLASSIF_BY_TYPE ? "BY TYPE" : "BY SIZE") + "] ";
    else
        line += " ";
    line = OrvStringTools::FillUp(line, 75, false, ' ') + SizeField(first) + SizeField(second);
    OrvQuorel::Print(line, "");
    // The check comes after the node's own line, so a classified node still appears with its sizes
    // and only what lies below it is left out.
    if (stopAtClassifieds != 0 && classified)
    {
        OrvQuorel::Print(prefix + "-- stopAtClassifieds=TRUE, omit prune section --", "");
        return;
    }
    if (classified)
        OrvQuorel::Print(prefix + "----------- Start of prune section -----------", "");
    // The node is entered before its children are walked, so a structure that leads back to the
    // node prints it once more and stops there instead of recursing on.
    if (expanded.insert(node).second)
    {
        for (uint64_t i = 0; i < node->GetNumChildren(); ++i)
        {
            AsmNode* child = node->GetChildLink(i)->GetChild();
            // Links without a child are passed over, and the depth limit bounds the recursion.
            if (child != nullptr && level < AsmStructUtils::kMaxDepth)
                DumpLevel(child, level + 1, stopAtClassifieds, expanded);
        }
    }
    // Printed for a repeated node as well, so that each start line has its end line.
    if (classified)
        OrvQuorel::Print(prefix + "----------- End   of prune section -----------", "");
}
} // namespace

// Sets the global writing switches, has the exporter write, and then looks for the target on disk.
// The result is 0 on every path; a failure shows only through Abort.
int OrvSubAssManager::WriteAsmFile(AsmNode* node, const std::string& path, int subProcMode, int writeMode)
{
    const char* context = "OrvSubAssManager::WriteAsmFile";
    IsTracing();
    if (node == nullptr)
    {
        OrvQuorel::Abort("Internal error XI in OrvSubAssManager::WriteAsmFile");
        return 0;
    }
    if (writeMode != write_asm_file_classic && writeMode != write_asm_file_asm)
    {
        OrvQuorel::Abort("OrvSubAssManager::WriteAsmFileis NYI for this write mode");
        return 0;
    }
    // The exporter writes QLN files whatever the run's input was (PLMXML, an
    // upper-case suffix): the piece's file is looked for under that name.
    const std::string written = WrittenName(path);
    std::string target =
        writeMode == write_asm_file_asm ? OrvFileTools::AddPrefixToFileName(written, kInternalPrefix) : written;
    Trace(context, "Creating (sub)assembly QLN file for >" + node->GetExternalName() + "< : ", target);
    // The exporter writes beside the old file and renames over it, so an
    // existing file goes only when the new one is whole.
    if (OrvFileTools::FileExists(target) != 0)
        Trace(context, "Deleting existing file " + target);
    OrvSpecExport* exporter = GetHooks().getExporter ? GetHooks().getExporter("QLN") : nullptr;
    if (exporter == nullptr)
    {
        OrvQuorel::Abort("Cannot create QLN export via factory", 1);
        return 0;
    }
    {
        // The inner block ends the life of this object right after the write, so the checks below
        // already run with the global switches put back.
        ExportSettings restore(exporter);
        const int serialization =
            subProcMode == SUBPROC_MODE_FN ? ORV_QLN_SER_FINAL_OUTPUT : ORV_QLN_SER_SUBPROC_INFILE;
        SetQlnExportForSubProc(serialization);
        OrvQLNEntity::SetSerializationMode(serialization);
        int mode = writeMode;
        // The test switches override the caller's mode, and target has to change with it or the
        // existence check would look for the wrong file. With both switches on, the classic file
        // wins because it is tested last.
        if (OrvSystemTools::TestSwitchIsSetTo("WriteOnlyAsmFile") != 0)
        {
            mode = write_asm_file_asm;
            target = OrvFileTools::AddPrefixToFileName(written, kInternalPrefix);
        }
        if (OrvSystemTools::TestSwitchIsSetTo("WriteOnlyClassicFile") != 0)
        {
            mode = write_asm_file_classic;
            target = written;
        }
        exporter->SetWriteAsmFile(static_cast<write_asm_file>(mode));
        // The exporter gets the name without the prefix in both modes; the check on target relies
        // on it to add the prefix for the internal file.
        exporter->OutOpen(nullptr, written);
        exporter->WriteNodeFiles(node);
    }
    const std::string directory = OrvFileTools::GetDirPath(target);
    OrvQuorel::Print("Created (sub)assembly QLN file for >" + node->GetExternalName() + "< : ",
                     "[OMIT-IN-DIFF] " +
                         (InSubProcFolder(directory) ? "<subdir>/" + OrvFileTools::GetFileName(target) : target));
    if (IsTracing())
    {
        OrvFolderTools::DumpDir(directory, "qln$", 0, 1, 0, 0, 0);
        if (OrvSystemTools::TrimPathDelim(node->GetExternalPath()) != OrvSystemTools::TrimPathDelim(directory))
            OrvFolderTools::DumpDir(node->GetExternalPath(), "qln$", 0, 1, 0, 0, 0);
    }
    if (OrvFileTools::FileExists(target) == 0)
        OrvQuorel::Abort("Did not write subproc qln file >" + target + "<");
    return 0;
}

int OrvSubAssManager::CreateQLNForSubassembly(int subProcMode, AsmNode* node, const std::string& target,
                                              std::string* childInput)
{
    const char* context = "OrvSubAssManager::CreateQLNForSubassembly";
    IsTracing();
    Trace(context, "Entering");
    bool copyWhole = false;
    switch (subProcMode)
    {
    case SUBPROC_MODE_ONLY_PART_MD:
    case SUBPROC_MODE_ONLY_PART_MD_ODD:
    case SUBPROC_MODE_ONLY_PART_MD_EVEN:
    {
        AsmNode* root = g_MasterAsmStruct.GetNumRootNodes() == 1 ? g_MasterAsmStruct.GetRootNode() : nullptr;
        // Only the sole root of the master structure stands for the whole job. With two roots, or
        // a node further down, the piece is written from the structure.
        copyWhole = root != nullptr && node != nullptr && root->GetAddressText() == node->GetAddressText();
        break;
    }
    case SUBPROC_MODE_MML_A:
    case SUBPROC_MODE_MML_A_AFC:
    case SUBPROC_MODE_DRW_FN:
    case SUBPROC_MODE_UUID:
    case SUBPROC_MODE_PRD_CRTN: copyWhole = true; break;
    default: break;
    }
    // Postfixed product names exist only in the structure, so the piece is
    // written from it; a job without a node has nothing to write from and
    // keeps its copy.
    if (copyWhole && node != nullptr && OrvOpt::QuorelCPPostfixing() == OrvOptEnum::QuorelCPPostfixing::Yes &&
        OrvOpt::QuorelQlnExport())
        copyWhole = false;
    // The child reads a written piece as the internal structure file: the
    // classic file holds no structure.
    const std::string input =
        copyWhole ? target : OrvFileTools::AddPrefixToFileName(WrittenName(target), kInternalPrefix);
    // A leftover file under this name would satisfy the existence check even if nothing new had
    // been written.
    if (OrvFileTools::FileExists(input) != 0)
    {
        OrvQuorel::Output(">" + input + "< already exists, now delete it", "", ORV_OUT_WARNING);
        OrvFileTools::RemoveFile(input);
    }
    if (copyWhole)
    {
        const std::string inFile = OrvRunInputs::InFile();
        OrvFileTools::OrvCopyFile(inFile, target, 0);
        if (OrvFileTools::FileExists(target) == 0)
            OrvQuorel::Abort("Could not copy subproc qln file >" + target + "< from >" + inFile + "<");
    }
    else
        WriteAsmFile(node, target, subProcMode, write_asm_file_asm);
    // For a target /w/7.plmxml the caller gets that same path after a copy, but
    // /w/quorel_internal_asm.7.qln after a write.
    if (childInput != nullptr)
        *childInput = input;
    Trace(context, "Exiting");
    return 0;
}

void OrvSubAssManager::VerticalAsmDump(AsmNode* node, int level, int stopAtClassifieds)
{
    IsTracing();
    if (node == nullptr || OrvSystemTools::TestSwitchIsSetTo("OmitVerticalAsmDump") != 0)
        return;
    const int count = g_MasterAsmStruct.GetNumNodes();
    // The count is that of the whole master structure, not of the part below the node: 1000 nodes
    // are still dumped in full, 1001 are not. A dump that stops at classified nodes is not
    // limited.
    if (stopAtClassifieds == 0 && count > 1000 && OrvSystemTools::TestSwitchIsSetTo("EnforceVerticalAsmDump") == 0)
    {
        OrvQuorel::Print("Omit the deep dump for huge structure with >" + std::to_string(count) +
                             "< nodes (unless -quts=EnforceVerticalAsmDump is set)",
                         "");
        return;
    }
    if (level == 1)
    {
        OrvQuorel::Print("[first size = incl. ASM-PRTs] [second size = without ASM-PRTs]", "");
        OrvQuorel::Print("Only for generic LDH: nodes with an asterisk (*) 'can be seen from the root'", "");
    }
    // The set lives for one call, so each dump expands every sub-assembly afresh.
    std::unordered_set<AsmNode*> expanded;
    DumpLevel(node, level, stopAtClassifieds, expanded);
}
