#include "nxtools/OrvNXDTTools.h"

#include <algorithm>
#include <cstddef>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>

#include "run/OrvRunState.h"
#include "asm/AsmLeafOther.h"
#include "asm/AsmLink.h"
#include "asm/AsmNode.h"
#include "asm/AsmStruct.h"
#include "asm/AsmStructUtils.h"
#include "base/log/OrvQuorel.h"
#include "base/log/OrvSubProcInfoFile.h"
#include "options/OrvOpt.h"
#include "base/strings/OrvOptionGeneration.h"
#include "base/strings/OrvStringTools.h"
#include "base/system/OrvFileTools.h"
#include "base/system/OrvFolderTools.h"
#include "base/system/OrvStagedPlacement.h"
#include "base/system/OrvSystemTools.h"
#include "nxwrapper/ORVNXPart.h"
#include "run/OrvQuorelStats.h"
#include "run/OrvSubAssManager.h"
#include "run/QuorStatsType.h"

namespace
{
const char* const kDTTag = "<DT        INFO>";
const char* const kStepUpCondition = "subassy_workdir__";

OrvNXDTTools::Statics& DTToolsState()
{
    static OrvNXDTTools::Statics state;
    return state;
}

bool DTTracing()
{
    int& trace = DTToolsState().trace;
    if (trace < 0)
        trace = OrvSystemTools::TestSwitchIsSetTo("OrvNXDTTools") != 0 ||
                        OrvSystemTools::TestSwitchIsSetTo("ORVQUORDEBUG") != 0
                    ? 1
                    : 0;
    return trace == 1;
}

void DTDebug(const char* context, std::string_view text, std::string_view detail = {})
{
    if (DTTracing())
        OrvQuorel::DebugOutput(context, text, detail);
}

// By serial number: an address may come back for a node made later.
std::set<int>& DTVisited()
{
    return DTToolsState().visited;
}

bool StartsWithTag(const std::string& line)
{
    return line.compare(0, std::char_traits<char>::length(kDTTag), kDTTag) == 0;
}

// The options the analysis asks for every node, read again only after an
// option changed.
struct DTOptions
{
    bool skipAnalysis = false;
    int maxDesignTableRefs = 0;
    std::string designTableDir;
};

const DTOptions& CurrentDTOptions()
{
    static unsigned generation = 0;
    static DTOptions options;
    if (generation != OrvOptionGeneration::Current())
    {
        options.skipAnalysis = OrvOpt::QuorelQlnExport() ||
                               OrvSystemTools::TestSwitchIsSetTo("OmitAddDesignTables") != 0 ||
                               OrvOpt::QuorelMMLAnalysis() == OrvOptEnum::QuorelMMLAnalysis::Only ||
                               OrvOpt::QuorelMMLAnalysis() == OrvOptEnum::QuorelMMLAnalysis::OnlyAFC;
        options.maxDesignTableRefs = OrvOpt::QuorelMaxDesignTableRefs();
        options.designTableDir = OrvOpt::QuorelVlmDesignTableDir();
        generation = OrvOptionGeneration::Current();
    }
    return options;
}

bool SkipAnalysis(const char* context)
{
    if (CurrentDTOptions().skipAnalysis)
    {
        OrvQuorel::DebugOutput(context, "Omit checking for attached design tables");
        return true;
    }
    return false;
}

std::string NodeName(AsmNode* node, int useNewNames)
{
    return useNewNames == 1 ? node->GetExternalNameNew() : node->GetExternalName();
}

std::string NodeFullPath(AsmNode* node, int useNewNames)
{
    return useNewNames == 1 ? node->GetExternalFullPathNew() : node->GetExternalFullPath();
}

void DumpStructure(const char* context, const std::string& text, AsmStruct* asmStruct)
{
    if (!DTTracing())
        return;
    OrvQuorel::DebugOutput(context, text);
    asmStruct->Dump(1);
}

void DumpNode(const char* context, const std::string& text, AsmNode* node)
{
    if (!DTTracing())
        return;
    OrvQuorel::DebugOutput(context, text);
    node->DumpInfo();
    node->DumpDTDocs(0);
}

std::string DTInternalError(const char* method, int line, const std::string& reason)
{
    return OrvStringTools::InternalError(method, line, __FILE__, reason);
}

// A name a document may be copied to: a file name of the working folder,
// nothing that climbs out of it.
bool DTIsPlainFileName(const std::string& name)
{
    return !name.empty() && name != "." && name != ".." && name.find_first_of("/\\") == std::string::npos &&
           name.find('\0') == std::string::npos;
}

// A document the repair renames as a design table: a spreadsheet, and no
// file of the structure. A formula or a String may name a part, a JT file or
// another file of the structure as well (the reference rule takes any
// suffix of letters where a path stands); such a file gets its name, if
// any, with the structure, and copying it here would leave the saved
// assemblies naming a deleted file.
bool IsDesignTable(const std::string& fileName)
{
    if (OrvFileTools::IsXLSFile(fileName) == 0)
        return false;
    for (int i = 0; i < g_MasterAsmStruct.GetNumNodes(); ++i)
    {
        const AsmNode* node = g_MasterAsmStruct.GetNode(i);
        if (node != nullptr && (node->GetExternalName() == fileName || node->GetExternalNameNew() == fileName))
            return false;
    }
    return true;
}

std::string TablePath(const std::string& path)
{
    return OrvSystemTools::GetUniquePath(path, 0);
}
} // namespace

OrvNXDTTools::Statics& OrvNXDTTools::State()
{
    return DTToolsState();
}

// ---------------------------------------------------------------- analysis

void OrvNXDTTools::AddDesignTablesToGlobalAsm(AsmStruct* asmStruct, int useNewNames, int addOnlyDeps)
{
    const char* const context = "OrvNXDTTools::AddDesignTablesToGlobalAsm";
    DTDebug(context, "Entering with useNewNames = " + std::to_string(useNewNames));
    using Processing = OrvOptEnum::QuorelDTProcessing;
    const Processing processing = OrvOpt::QuorelDTProcessing();
    if (asmStruct == nullptr || processing == Processing::None || processing == Processing::OnlyNXRepair)
        return;
    if (OrvOpt::QuorelScanDisallowed() == OrvOptEnum::QuorelScanDisallowed::Only)
        return;
    if (SkipAnalysis(context))
        return;
    if (OrvSubAssManager::GetSubProcMode() == 6)
    {
        if (addOnlyDeps == 0)
            OrvQuorel::PrintSevereWarning("Get DT info from file is NYI when addOnlyDeps=FALSE");
        GetDesignTablesFromFile(asmStruct, useNewNames, addOnlyDeps);
        DumpStructure(context, "Asm after reading design tables from file", asmStruct);
        return;
    }
    std::string infoFile;
    std::unique_ptr<std::ofstream> info = OrvSubAssManager::OpenSubProcInfoFile("design table info", infoFile);
    OrvQuorel::PrintInfoForced("Start    checking for design table associations");
    DTDebug(context, std::string("(add only dependencies = ") + (addOnlyDeps != 0 ? "yes" : "no") + ")");
    // The visited nodes stay for the run: a node is analysed once, also over
    // several calls.
    std::vector<AsmNode*> roots;
    for (AsmNode* root : asmStruct->GetRootNodes(roots))
        AddDesignTablesToAsmStruct(asmStruct, root, useNewNames, addOnlyDeps, info.get());
    if (info)
    {
        info->close();
        OrvQuorel::Print("Info file >" + infoFile + "< after DT analysis");
        OrvFileTools::AppendFileToLog(infoFile, "[INFOFILE-DT] ", nullptr, "", 0, 0, OrvQuorelStats::PieceFileTag);
    }
    DumpStructure(context, "Asm after checking for attached design tables", asmStruct);
    OrvQuorel::Print("Finished checking for design table associations");
    DTDebug(context, "Exiting");
}

namespace
{
// The walk below a node: whether to analyse at all was asked once at its top.
void AddDesignTablesBelow(AsmStruct* asmStruct, AsmNode* node, int useNewNames, int addOnlyDeps,
                          std::ostream* infoStream)
{
    const char* const context = "OrvNXDTTools::AddDesignTablesToAsmStruct";
    if (node == nullptr)
        return;
    if (!DTVisited().insert(node->GetSerialNo()).second)
    {
        DTDebug(context, "Already visited...");
        return;
    }
    // The design-table nodes hung below a node during its analysis are leaves:
    // the walk takes the children as they stand before it.
    std::vector<AsmNode*> children;
    children.reserve(node->GetNumChildren());
    for (uint64_t i = 0; i < node->GetNumChildren(); ++i)
        children.push_back(node->GetChildLink(i)->GetChild());
    for (AsmNode* child : children)
        AddDesignTablesBelow(asmStruct, child, useNewNames, addOnlyDeps, infoStream);
    // NX drawings are not analysed.
    static const std::vector<int> kDrawingKinds{21, 22};
    if (AsmStructUtils::NodeIsA(node, kDrawingKinds) != 0)
        OrvNXDTTools::AddDesignTablesToAsmNode(asmStruct, node, useNewNames, addOnlyDeps, infoStream);
    DTDebug(context, "Exiting");
}
} // namespace

void OrvNXDTTools::AddDesignTablesToAsmStruct(AsmStruct* asmStruct, AsmNode* node, int useNewNames, int addOnlyDeps,
                                              std::ostream* infoStream)
{
    if (node == nullptr || SkipAnalysis("OrvNXDTTools::AddDesignTablesToAsmStruct"))
        return;
    AddDesignTablesBelow(asmStruct, node, useNewNames, addOnlyDeps, infoStream);
}

void OrvNXDTTools::AddDesignTablesToAsmNode(AsmStruct* asmStruct, AsmNode* node, int useNewNames, int addOnlyDeps,
                                            std::ostream* infoStream)
{
    const char* const context = "OrvNXDTTools::AddDesignTablesToAsmNode";
    const std::string name = NodeName(node, useNewNames);
    const std::string fullPath = NodeFullPath(node, useNewNames);
    if (SkipAnalysis(context))
        return;
    if (OrvFileTools::FileExists(fullPath) == 0)
        return;
    std::vector<std::string> documents;
    std::vector<std::string> aliases;
    std::vector<int> activations;
    GetDesignTables(node, useNewNames, documents, aliases, activations);
    if (documents.size() != aliases.size() || documents.size() != activations.size())
        OrvQuorel::PrintSevereWarning(DTInternalError(context, __LINE__, "Inconsistent array sizes"));
    const std::size_t count = std::min(documents.size(), std::min(aliases.size(), activations.size()));
    // Nearly every part has no design table: the root's folder is found only for one that has.
    std::string rootDir;
    if (count > 0)
    {
        std::vector<AsmNode*> roots;
        g_MasterAsmStruct.GetRootNodes(roots);
        if (!roots.empty())
            rootDir = OrvSystemTools::GetUniquePath(useNewNames == 1 ? roots.front()->GetExternalPathNew()
                                                                     : roots.front()->GetExternalPath());
    }
    for (std::size_t i = 0; i < count; ++i)
    {
        std::string document = documents[i];
        const std::string& alias = aliases[i];
        const int activation = activations[i];
        OrvQuorel::Print(name + " has an attached (" + (activation != 0 ? "active" : "inactive") +
                             ") design table document : ",
                         document);
        OrvQuorel::Print("design table document alias = >" + alias + "<");
        const std::string workDir = OrvRunState::GetWorkingDir(0);
        const std::string file = OrvFileTools::ExtractFileName(document);
        DTDebug(context, "dtdoc    = " + document);
        DTDebug(context, "dtdir    = " + workDir);
        DTDebug(context, "dtfile   = " + file);
        DTDebug(context, "dtalias  = " + alias);
        DTDebug(context, "rootdir  = " + rootDir);
        std::string refusal;
        if (OrvFileTools::FileExists(document) == 0)
        {
            OrvQuorelStats::AddStats(fullPath, QUOR_STATS_HAS_BROKEN_DT, &file);
        }
        else if (workDir != rootDir)
        {
            if (!OrvOpt::QuorelAllowSubFolder())
                refusal =
                    "Dependent (existing) DT document >" + document + "< is not within the directory of the Asm root";
            else if (OrvFolderTools::IsSubPath(OrvSystemTools::GetUniquePath(rootDir),
                                               OrvSystemTools::GetUniquePath(workDir)) == 0)
                refusal = "Dependent (existing) DT document >" + document + "< is not within a subdir of the Asm root";
        }
        if (!refusal.empty())
        {
            OrvQuorel::Print(refusal, "do not add it to the assembly master structure", ORV_OUT_WARNING);
            continue;
        }
        OrvQuorel::DebugOutput("", "design table document >" + file + "< was validated",
                               "and will be added to the assembly master structure (at node : " + name + ")");
        document = OrvFolderTools::StepUpPath(document, 1, kStepUpCondition);
        AddDesignTableToAsmNode(asmStruct, node, useNewNames, document, alias, activation, addOnlyDeps);
        if (infoStream != nullptr)
            *infoStream << GetDTInfoLine(OrvFolderTools::StepUpPath(fullPath, 1, kStepUpCondition), document, alias,
                                         activation)
                        << '\n';
    }
    DumpStructure(context, "Asm after checking for attached design tables for " + name, asmStruct);
}

void OrvNXDTTools::AddDesignTableToAsmNode(AsmStruct* asmStruct, AsmNode* node, int useNewNames,
                                           const std::string& document, const std::string& alias, int activation,
                                           int addOnlyDeps)
{
    const char* const context = "OrvNXDTTools::AddDesignTableToAsmNode";
    DumpNode(context, "Node before DT addition:", node);
    if (addOnlyDeps == 0 && asmStruct != nullptr)
    {
        AsmNode* tableNode = asmStruct->FindNodeByUniquePath(document);
        if (tableNode != nullptr)
        {
            OrvQuorel::Print("design table doc " + document + " has already been assigned to the master structure",
                             "Please check if this DT is derived from more than one V5 input documents, and keep "
                             "only one instantiation for Quellin",
                             ORV_OUT_WARNING);
        }
        else
        {
            tableNode = new AsmLeafOther("design table File", "design table File");
            tableNode->SetFilename(document);
            tableNode->SetId(tableNode->GetAddressText());
            const std::string fileName = OrvFileTools::GetFileName(document);
            const std::string workDir = OrvRunState::GetWorkingDir(0);
            tableNode->SetExternalName(fileName, 0);
            tableNode->SetExternalPath(workDir, 0);
            tableNode->SetExternalNameNew(fileName, 0);
            tableNode->SetExternalPathNew(workDir, 0);
            tableNode->SetMetaDataEncoding(1);
            tableNode->SetProductIdentifier("design table for " + NodeName(node, useNewNames));
            tableNode->SetProductRevision("");
            tableNode->SetProductLabel(OrvSystemTools::TestSwitchIsSetTo("UseLongDTAlias") != 0 ? alias
                                                                                                : "designtable");
            asmStruct->AppendNode(tableNode);
        }
        AsmStructUtils::AddAsLeaf(*tableNode, *node);
    }
    node->AddDTDoc(document, activation);
    DumpNode(context, "Node after DT addition:", node);
}

void OrvNXDTTools::GetDesignTables(AsmNode* node, int useNewNames, std::vector<std::string>& documents,
                                   std::vector<std::string>& aliases, std::vector<int>& activations)
{
    documents.clear();
    aliases.clear();
    activations.clear();
    const std::string name = NodeName(node, useNewNames);
    const std::string label = "read design table info for                 >" + name + "<";
    OrvQuorel::Print("Start    to " + label);
    ORVNXPart* part = node->GetNXPart();
    if (part == nullptr)
    {
        if (node->HasMarker("ASM-NODE-CANNOT-BE-LOADED-AND-IS-TOLERATED") == 0)
            OrvQuorel::PrintSevereWarning("OrvNXDTTools::GetDesignTables - No NX part for node >" + name + "<");
        return;
    }
    if (DTTracing())
        part->DumpExpressions(0);
    // One block of record buffers serves every call: asked for each part of
    // the structure, fresh buffers of the full capacity cost more than the
    // query. The wrapper terminates every text it writes; nothing past the
    // records it reports is read.
    const DTOptions& options = CurrentDTOptions();
    const int capacity = std::max(0, options.maxDesignTableRefs);
    const std::size_t size = static_cast<std::size_t>(capacity);
    constexpr std::size_t stride = ORVNXPart::kDTDocNameBuffer + ORVNXPart::kDTExprNamesBuffer;
    static std::vector<char> buffers;
    static std::vector<orv_dt_info> records;
    if (records.size() != size)
    {
        buffers.assign(size * stride, '\0');
        records.resize(size);
        for (std::size_t i = 0; i < size; ++i)
            records[i] = {&buffers[i * stride], &buffers[i * stride + ORVNXPart::kDTDocNameBuffer], 0};
    }
    int count = capacity;
    const std::string& variable = options.designTableDir;
    if (part->GetRefdExprDocInfoC(variable.c_str(), 1, records.empty() ? nullptr : records.data(), count) != 0)
    {
        OrvQuorel::PrintSevereWarning("Could not completely " + label);
        return;
    }
    for (int i = 0; i < count && i < capacity; ++i)
    {
        const orv_dt_info& record = records[static_cast<std::size_t>(i)];
        documents.emplace_back(record.docName);
        aliases.emplace_back(record.exprNames);
        activations.push_back(record.isValid);
    }
    OrvQuorel::Print("Finished to " + label);
}

// ---------------------------------------------------------------- records of the info file

std::string OrvNXDTTools::GetDTInfoLine(const std::string& nodePath, const std::string& document,
                                        const std::string& alias, int activation)
{
    // Fields are escaped by the frame: a path or an alias with the separator or
    // a line break cannot cut or forge a record.
    const std::string separator = OrvSubProcInfoFile::Separator;
    return kDTTag + separator + OrvSubProcInfoFile::EscapeField(nodePath) + separator +
           OrvSubProcInfoFile::EscapeField(document) + separator + OrvSubProcInfoFile::EscapeField(alias) + separator +
           std::to_string(activation);
}

int OrvNXDTTools::ParseDTInfoLine(const std::string& line, std::string& nodePath, std::string& document,
                                  std::string& alias, int& activation)
{
    if (!StartsWithTag(line))
    {
        OrvQuorel::PrintSevereWarning("Invalid token line >" + line + "<");
        return 1;
    }
    const std::vector<std::string> tokens = OrvSubProcInfoFile::SplitRecord(line);
    if (tokens.size() <= 4)
    {
        OrvQuorel::PrintSevereWarning("Invalid too short token line >" + line + "<");
        return 1;
    }
    nodePath = tokens[1];
    document = tokens[2];
    alias = tokens[3];
    // The decimal number at the start of the field; 0 when it starts with none.
    const std::string& field = tokens[4];
    std::size_t digits = 0;
    while (digits < field.size() && field[digits] >= '0' && field[digits] <= '9')
        ++digits;
    activation = digits == 0 ? 0 : std::stoi(field.substr(0, std::min<std::size_t>(digits, 9)));
    return 0;
}

void OrvNXDTTools::GetDesignTablesFromFile(AsmStruct* asmStruct, int useNewNames, int addOnlyDeps)
{
    const char* const context = "OrvNXDTTools::GetDesignTablesFromFile";
    const std::string file = OrvOpt::QuorelLogSubProcInfoFile();
    if (file.empty() || OrvFileTools::FileExists(file) == 0)
    {
        OrvQuorel::PrintSevereWarning("Cannot properly pick up DT info, I lack " + file);
        return;
    }
    OrvQuorel::DebugOutput(context, "Picking up design table info from the file " + file + " with these DT contents:");
    OrvFileTools::AppendFileToLog(file, "[INFOFILE-DT] ", nullptr, kDTTag, 0, 0);
    // One index for the whole file, not a walk over the structure per line; a
    // name it lacks is still searched (a node the pass itself added).
    const auto nodes = asmStruct != nullptr ? AsmStructUtils::GetPhysicalNodesByExtName(*asmStruct, 0)
                                            : std::unordered_map<std::string, AsmNode*>();
    // Equal lines count once, in ascending order of their text.
    for (const auto& [line, unused] : OrvFileTools::ReadLinesToMap(file))
    {
        (void)unused;
        if (!StartsWithTag(line))
            continue;
        DTDebug(context, "current line  = >" + line + "<");
        std::string nodePath;
        std::string document;
        std::string alias;
        int activation = 0;
        if (ParseDTInfoLine(line, nodePath, document, alias, activation) != 0)
        {
            OrvQuorel::PrintSevereWarning("Cannot parse DT information from line", ">" + line + "<");
            continue;
        }
        DTDebug(context, "current extname   = " + nodePath);
        const std::string name = OrvFileTools::GetFileName(nodePath);
        const auto found = nodes.find(name);
        AsmNode* node = found != nodes.end() ? found->second : asmStruct->FindPhysicalNodeByExtName(name, 0);
        if (node == nullptr)
        {
            OrvQuorel::PrintSevereWarning("Cannot get node matching >" + nodePath +
                                          "<, design table info may be incomplete");
            continue;
        }
        OrvQuorel::DebugOutput(
            "",
            "design table document >" + document + "< (new name) was read from file with activation (" +
                std::to_string(activation) + ")",
            "and will be added to the assembly master structure (at node : " + NodeName(node, useNewNames) + ")");
        OrvQuorel::DebugOutput("", "design table will be added with name >" + document + "<");
        AddDesignTableToAsmNode(asmStruct, node, useNewNames, document, alias, activation, addOnlyDeps);
    }
}

// ---------------------------------------------------------------- rename and repair

std::string OrvNXDTTools::ProcessDTFileRename(const std::string& fileName)
{
    const char* const context = "OrvNXDTTools::ProcessDTFileRename";
    OrvQuorel::DebugOutput(context, "Processing DT >" + fileName + "<");
    const std::string workDir = OrvRunState::GetWorkingDir(0);
    const std::string& delimiter = OrvSystemTools::PathDelimStr();
    const std::string oldPath = OrvSystemTools::GetUniquePath(workDir + delimiter + fileName);
    if (OrvFileTools::FileExists(oldPath) == 0)
    {
        OrvQuorel::DebugOutput(context, "DT >" + fileName + "< does NOT exist in the working dir");
        return "";
    }
    OrvQuorel::DebugOutput(context, "DT >" + fileName + "< exists in working dir");
    if (!IsDesignTable(fileName))
    {
        OrvQuorel::DebugOutput(context, "DT >" + fileName + "< is no design table, it is not renamed as one");
        return "";
    }
    const std::string newName = AsmStructUtils::GetNewSendtoName(fileName);
    if (newName == fileName)
        return "";
    // A new name comes from the input's send-to names: it names a file of the
    // working folder, never a path that leads out of it.
    if (!DTIsPlainFileName(newName))
    {
        OrvQuorel::PrintSevereWarning("Refusing to rename DT doc >" + fileName + "< to >" + newName +
                                      "<, the new name is no plain file name");
        return "";
    }
    if (!IsDesignTable(newName))
    {
        OrvQuorel::PrintSevereWarning("Refusing to rename DT doc >" + fileName + "< to >" + newName +
                                      "<, the new name is no design table");
        return "";
    }
    const std::string newPath = OrvSystemTools::GetUniquePath(workDir + delimiter + newName);
    // Two parts may read one table: it is renamed once.
    for (const AsmStructUtils::FileRename& rename : State().renames)
        if (TablePath(rename.from) == TablePath(oldPath))
            return OrvFileTools::GetFileName(rename.to);
    OrvQuorel::Print("Rename DT doc >" + fileName + "< to >" + newName + "<");
    OrvQuorel::DebugOutput(context, oldPath);
    OrvQuorel::DebugOutput(context, newPath);
    // The copy is made once every part's tables are known (MakeRenamedTables),
    // the way the run's other renames go in.
    State().renames.push_back(AsmStructUtils::FileRename{oldPath, newPath});
    return newName;
}

void OrvNXDTTools::MakeRenamedTables()
{
    Statics& state = State();
    if (state.made == state.renames.size())
        return;
    // Checked all at once, before any part is saved: a new name that is a
    // file no rename of the run takes away ends the run, as does a place
    // this user may not write.
    const std::string what = "the renamed design tables";
    const std::vector<AsmStructUtils::FileRename> fresh(state.renames.begin() + static_cast<std::ptrdiff_t>(state.made),
                                                        state.renames.end());
    AsmStructUtils::CheckRenames(fresh, what);
    std::set<std::string> leaving;
    for (const AsmStructUtils::FileRename& rename : state.renames)
        leaving.insert(TablePath(rename.from));
    // The formulas the saves write name the new tables: where the name is
    // free, the copy is there before the saves, a file the run made (a run
    // that fails before its saves removes it). A name another table leaves
    // (a swap, a chain) takes its copy after the saves, with the run's other
    // renames, all staged before the first goes in. The old files go at the
    // end of the run.
    OrvStagedPlacement placement(false);
    for (const AsmStructUtils::FileRename& rename : fresh)
    {
        if (OrvFileTools::FileExists(rename.to) == 0)
            placement.AddMade(rename.from, rename.to, rename.from);
        else if (leaving.count(TablePath(rename.to)) != 0)
            state.pending.push_back(rename);
    }
    state.made = state.renames.size();
    if (placement.Count() != 0)
        placement.Run(what);
}

void OrvNXDTTools::AddTableRenamesTo(OrvStagedPlacement& placement)
{
    Statics& state = State();
    for (const AsmStructUtils::FileRename& rename : state.pending)
        placement.AddCopy(rename.from, rename.to, rename.from);
    std::set<std::string> newNames;
    for (const AsmStructUtils::FileRename& rename : state.renames)
        newNames.insert(TablePath(rename.to));
    // An old file goes unless another table took its name; the placement's
    // record names it until the end of the run deletes it.
    for (const AsmStructUtils::FileRename& rename : state.renames)
    {
        if (newNames.count(TablePath(rename.from)) != 0 || OrvFileTools::FileExists(rename.from) == 0)
            continue;
        placement.AddObsolete(rename.from, true);
        OrvRunState::AddDeleteCandidate(rename.from, "DELETE_DEFINTIVELY");
    }
    state.renames.clear();
    state.made = 0;
    state.pending.clear();
}

void OrvNXDTTools::FinishTableRenames()
{
    if (State().renames.empty())
        return;
    OrvStagedPlacement placement(false);
    AddTableRenamesTo(placement);
    if (placement.Count() != 0)
        placement.Run("the renamed design tables");
}

void OrvNXDTTools::ProcessDTRepair(AsmNode* node)
{
    const char* const context = "OrvNXDTTools::ProcessDTRepair";
    if (node == nullptr)
        return;
    const std::string name = node->GetExternalName();
    const std::string fullPath = node->GetExternalFullPath();
    const std::string label = "processing design table validation/reroute on >" + name + "<";
    OrvQuorel::Print("Start    " + label);
    ORVNXPart* part = node->GetNXPart();
    if (part == nullptr)
    {
        if (OrvFileTools::FileExists(fullPath) != 0)
            OrvQuorel::Print(std::string(context) + " - node = >" + name + "< does not have an attached NX part", "",
                             ORV_OUT_WARNING);
        return;
    }
    std::vector<std::string> documents;
    std::vector<std::string> aliases;
    std::vector<int> activations;
    GetDesignTables(node, 0, documents, aliases, activations);
    // The new names come first, so they are decided even when the check below
    // ends the run. A document that is no design table is left as the
    // formula names it, a String the user wrote included.
    std::map<std::string, std::string> renamed;
    std::set<std::string> otherFiles;
    for (const std::string& document : documents)
    {
        const std::string file = OrvFileTools::GetFileName(document);
        if (!IsDesignTable(file))
        {
            OrvQuorel::DebugOutput(context, ">" + file + "< is no design table, references to it are left alone");
            otherFiles.insert(file);
            continue;
        }
        const std::string newName = ProcessDTFileRename(file);
        if (!newName.empty())
            renamed[file] = newName;
    }
    if (otherFiles.size() < documents.size())
    {
        const bool adaptable = OrvSystemTools::TestSwitchIsSetTo("OmitCanInternalizeExpressions") != 0 ||
                               part->CanInternalizeExpressions() != 0;
        // A run told to go on after the abort skips the internalisation and
        // goes on with the reroute.
        if (!adaptable)
            OrvQuorel::AbortWithCode(293, std::string(context) + " - Cannot adapt at least one expression of >" + name +
                                              "<.");
        else
        {
            const int result = part->InternalizeExpressions(OrvOpt::QuorelVlmDesignTableDir().c_str(), &otherFiles);
            if (result == -1)
            {
                OrvQuorel::Print("At least one expression within >" + name + "< was changed");
                OrvQuorelStats::AddStats(fullPath, QUOR_STATS_ASSOC_CHANGED);
            }
            else if (result == 0)
                OrvQuorel::DebugOutput(context, "No expression internalization change on >" + name + "<");
            else if (result == 4711)
                OrvQuorel::PrintSevereWarning(std::string(context) +
                                              " - Could not properly modify at least one expression of >" + name + "<");
        }
    }
    for (const auto& [oldName, newName] : renamed)
    {
        const int result = part->RerouteExpressions(oldName.c_str(), newName.c_str());
        if (result == -1)
            OrvQuorelStats::AddStats(fullPath, QUOR_STATS_ASSOC_CHANGED);
        else if (result == 0)
            OrvQuorel::DebugOutput(context, "No expression reroute on >" + name + "<");
        else if (result == 4711)
            OrvQuorel::PrintSevereWarning(std::string(context) +
                                          " - Could not properly reroute at least one expression of >" + name + "<");
    }
    OrvQuorel::PrintInfoForced("Finished " + label);
}
