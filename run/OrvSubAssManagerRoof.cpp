// The roof above the pieces: the artificial father product, the pruned roof
// structure and the dummy product files.
#include "run/OrvRunState.h"
#include "run/AsmStructPasses.h"
#include "run/OrvSubAssManager.h"

#include <set>

#include "asm/AsmNode.h"
#include "asm/AsmStruct.h"
#include "asm/AsmStructUtils.h"
#include "base/log/OrvQuorel.h"
#include "options/OrvOpt.h"
#include "base/system/OrvFilePort.h"
#include "base/system/OrvFileTools.h"
#include "base/system/OrvRunMadeFiles.h"
#include "base/system/OrvRunTempFolder.h"
#include "base/system/OrvSystemTools.h"
#include "nxwrapper/ORVNXLoadOptions.h"
#include "options/OrvRunInputs.h"
#include "qln/OrvQLNRunModes.h"
#include "run/OrvQuorelStats.h"

namespace
{
using RoofState = OrvSubAssManager::RoofStatics;

RoofState& Roof()
{
    static RoofState state;
    return state;
}

void RoofDebug(const char* context, const std::string& text, const std::string& detail = "")
{
    if (OrvSubAssManager::IsTracing())
        OrvQuorel::DebugOutput(context, text, detail);
}

// Brings the drawings back to where CreateArtificialRoof found them, on every
// way out.
class DrawingLayout
{
public:
    DrawingLayout(AsmStruct& structure, int drawingsToTop) : mStructure(structure)
    {
        const int status = structure.GetNXDrawingNodesStatus();
        const bool change = (drawingsToTop == 1 && status == 0) || (drawingsToTop == 0 && status != 0);
        // Drawings never placed before have no layout to go back to.
        if (change && (status == 0 || status == 1))
            mRestore = status;
        if (change)
            structure.ScanForDrawingNodes(drawingsToTop);
    }
    ~DrawingLayout()
    {
        if (mRestore >= 0)
            mStructure.ScanForDrawingNodes(mRestore);
    }
    DrawingLayout(const DrawingLayout&) = delete;
    DrawingLayout& operator=(const DrawingLayout&) = delete;

private:
    AsmStruct& mStructure;
    int mRestore = -1;
};

// NX opens the roots without their components while the father is made, and
// loads components again afterwards, however the making ends.
class NoComponentLoad
{
public:
    NoComponentLoad() { ORVNXLoadOptions::BeginNoComponentLoad(); }
    ~NoComponentLoad() { ORVNXLoadOptions::EndNoComponentLoad(); }
    NoComponentLoad(const NoComponentLoad&) = delete;
    NoComponentLoad& operator=(const NoComponentLoad&) = delete;
};

// How the template's path came about, for a message that names it.
std::string TemplateOrigin()
{
    const std::string value = OrvOpt::QuorelCPTemplate();
    std::string origin = "-QuorelCPTemplate=" + value;
    if (!value.empty() && value[0] == '.')
    {
        const auto& programDir = OrvSubAssManager::GetHooks().getProgramDir;
        origin += ", taken from the program's folder >" + (programDir ? programDir() : std::string()) + "<";
    }
    return origin;
}

} // namespace

std::string OrvSubAssManager::GetProductTemplate(std::string& refusal)
{
    refusal.clear();
    const std::string value = OrvOpt::QuorelCPTemplate();
    if (value.empty() || value[0] != '.')
        return value;
    const auto& programDir = GetHooks().getProgramDir;
    const std::string path = OrvSystemTools::GetUniquePath((programDir ? programDir() : std::string()) +
                                                           OrvSystemTools::PathDelimStr() + value);
    // A program built or unpacked below the temporary folder would take
    // its template from a folder anyone may plant files in.
    for (const std::string& temporary : {OrvRunTempFolder::SharedFolder(), OrvRunTempFolder::Get()})
    {
        if (!temporary.empty() && OrvFilePort::LiesIn(temporary, path))
        {
            refusal = "Template prt >" + path + "< lies in the temporary folder >" + temporary +
                      "<, where others may put files, and is not used (" + TemplateOrigin() +
                      "): name the product template with -QuorelCPTemplate=<full path>";
            return std::string();
        }
    }
    return path;
}

int OrvSubAssManager::CreateArtificialRoof(const std::string& fatherName, int drawingsToTop, int useCurrentNames)
{
    const char* context = "OrvSubAssManager::CreateArtificialRoof";
    if (IsTracing())
    {
        RoofDebug(context, "Entering");
        g_MasterAsmStruct.Dump(1);
    }
    int result = 0;
    {
        DrawingLayout layout(g_MasterAsmStruct, drawingsToTop);
        AsmStructPasses::CreateArtificialRoot(g_MasterAsmStruct);
        std::vector<AsmNode*> roots;
        if (g_MasterAsmStruct.HasArtificialRoot() != 0)
            g_MasterAsmStruct.GetHiddenSecondLevelRootNodes(roots);
        else
            g_MasterAsmStruct.GetRootNodes(roots);
        std::list<std::string> rootPaths;
        for (AsmNode* root : roots)
        {
            // Below their models a drawing is no root of the father.
            if (drawingsToTop == 0 && AsmStructUtils::NodeIsA(root, 23) != 0)
                continue;
            const std::string path =
                useCurrentNames == 1 ? root->GetExternalFullPath() : root->GetExternalFullPathNew();
            RoofDebug(context, "Adding root " + path);
            rootPaths.push_back(path);
        }
        result = CreateArtificialRoof(fatherName, rootPaths, useCurrentNames);
    }
    if (IsTracing())
    {
        RoofDebug(context, "Exiting");
        g_MasterAsmStruct.Dump(1);
    }
    return result;
}

int OrvSubAssManager::CreateArtificialRoof(const std::string& fatherName, const std::list<std::string>& rootPaths,
                                           int /*useCurrentNames*/)
{
    const char* context = "OrvSubAssManager::CreateArtificialRoof";
    IsTracing();
    if (rootPaths.size() < 2)
        return 0;
    AsmNode* root = g_MasterAsmStruct.GetRootNode();
    if (root != nullptr)
    {
        const std::string existing = OrvSystemTools::TrimPathDelim(root->GetExternalPath()) +
                                     OrvSystemTools::PathDelimStr() + fatherName + ".prt";
        if (OrvFileTools::FileExists(existing) != 0)
            OrvQuorel::DebugOutput(context, "Artificial father product already exists, re-use it", existing);
    }
    const auto& createFather = GetHooks().createArtificialNXFather;
    if (!createFather)
    {
        OrvQuorel::Abort(std::string(context) + " - the NX tools that create the artificial father are not available");
        return 0;
    }
    // The user's geometry files stay in their folder: NX does not load the
    // roots' components at all while the father gets them as children.
    OrvQuorel::PrintInfoForced("Loading the roots without their components",
                               "to avoid the load of geo parts during creation of an artificial father");
    const std::string what = "creating an artificial father ASM-PRT [" + fatherName + "]";
    OrvQuorel::PrintInfoForced("Start    " + what);
    // The father goes beside the first root; one there before is not made here.
    const std::string place = OrvFileTools::GetDirPath(rootPaths.front()) + fatherName + ".prt";
    const bool existed = OrvFileTools::FileExists(place) != 0;
    std::string made;
    {
        NoComponentLoad bracket;
        made = createFather(rootPaths, fatherName);
    }
    // Made for the piece that follows, not one of the results: a run that
    // fails takes it away again, also when it made the father before.
    if (!existed || OrvRunMadeFiles::WasMade(made))
        OrvRunMadeFiles::Add(made, OrvRunMadeFiles::Kind::RunFile);
    OrvQuorel::Print("Finished " + what);
    return 1;
}

int OrvSubAssManager::CreatePrunedRoofAsm(AsmStruct* structure)
{
    const char* context = "OrvSubAssManager::CreatePrunedRoofAsm";
    IsTracing();
    if (structure == nullptr)
        return 1;
    const bool dumpEntry = IsTracing() && OrvSystemTools::TestSwitchIsSetTo("DebugCreatePrunedRoofAsm") != 0;
    if (dumpEntry)
    {
        RoofDebug(context, "Entering with asm:");
        VerticalAsmDump(structure->GetRootNode(), 1, 0);
    }
    if (g_MasterAsmStruct.GetNumRootNodes() != 1)
    {
        OrvQuorel::PrintSevereWarning("Called OrvSubAssManager::CreatePrunedRoofAsm with a multi-root asm");
        return 1;
    }
    std::set<std::string>& pruned = Roof().pruned;
    for (bool again = true; again;)
    {
        again = false;
        for (int i = 0; i < structure->GetNumNodes() && !again; ++i)
        {
            AsmNode* node = structure->GetNode(i);
            if (node == nullptr)
                continue;
            const std::string address = node->GetAddressText();
            RoofDebug(context, "Traverse of node " + address);
            if (node->IsClassified() == 0)
            {
                RoofDebug(context, "node is not classified : " + address);
                continue;
            }
            if (!pruned.insert(address).second)
            {
                RoofDebug(context, "Subsequent traverse of classified node " + address);
                continue;
            }
            RoofDebug(context, "1st traverse of classified node " + address);
            if (node->GetNumChildren() > 0)
            {
                structure->PruneSubTree(node, 1, 1);
                again = true;
            }
        }
    }
    if (IsTracing())
    {
        RoofDebug(context, "Asm after prune of classified root node subtress (sac = TRUE)");
        VerticalAsmDump(structure->GetRootNode(), 1, 1);
        RoofDebug(context, "Asm after prune of classified root node subtress (sac = FALSE)");
        VerticalAsmDump(structure->GetRootNode(), 1, 0);
    }
    return 0;
}

int OrvSubAssManager::RetrieveDummyProductInt(const std::string& path)
{
    const char* context = "OrvSubAssManager::RetrieveDummyProductInt";
    IsTracing();
    if (OrvQLNRunModes::GetQlnProcessType() == 1)
    {
        OrvQuorel::DebugOutput(context, "For drop mode, never retrieve dummy products");
        return 0;
    }
    if (OrvFileTools::FileExists(path) != 0)
    {
        OrvQuorelStats::AddStats(path, QUOR_STATS_FILEEXISTS);
        OrvQuorel::Print("Called RetrieveDummyProductInt for an existing file : ", path);
    }
    else if (!OrvRunInputs::IsInWorkingDirs(path))
    {
        // The path is made of names from the input.
        OrvQuorel::PrintSevereWarning(std::string(context) + " - refused to create >" + path +
                                      "< outside the run's folders");
        return 0;
    }
    else
    {
        OrvQuorelStats::AddStats(path, QUOR_STATS_FILEEXISTS_NOT);
        OrvRunState::AddPersistifiedFile(path);
        std::string refusal;
        const std::string templateFile = GetProductTemplate(refusal);
        if (!refusal.empty())
        {
            OrvQuorel::AbortWithCode(211, refusal);
            return 0;
        }
        if (templateFile.empty() || OrvFileTools::FileExists(templateFile) == 0)
        {
            OrvQuorel::AbortWithCode(211, "Template prt >" + templateFile + "< does not exist (" + TemplateOrigin() +
                                              "): name an existing product template with "
                                              "-QuorelCPTemplate=<full path>");
            return 0;
        }
        OrvQuorel::Print("Start    to copy template >" + OrvFileTools::ExtractFileName(templateFile) + "< to " +
                         OrvFileTools::ExtractFileName(path));
        OrvFileTools::OrvCopyFile(templateFile, path, 0);
        if (OrvFileTools::FileExists(path) == 0)
            OrvQuorel::Abort(std::string(context) + " - Target file >" + path +
                             "< does not exist after copy, emptyCP = " + templateFile);
        // A copy of the template holds nothing of the run yet: a run that
        // fails before its saves takes it away again, so that a rerun does
        // not take it for a real part.
        OrvRunMadeFiles::Add(path);
    }
    if (OrvFileTools::FileExists(path) == 0)
        OrvQuorel::Output("Template CATProduct >" + path + "< could not be copied/created", "", ORV_OUT_WARNING);
    RoofDebug(context, "Retrieved/Created dummy document >" + path + "<");
    return 0;
}

OrvSubAssManager::RoofStatics& OrvSubAssManager::RoofStateOf()
{
    return Roof();
}
