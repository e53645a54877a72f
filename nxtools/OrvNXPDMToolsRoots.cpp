// Roots of a product structure, the artificial NX father above several of
// them, part types and JT wrapper names.

#include <list>
#include <vector>

#include "run/OrvRunState.h"
#include "asm/AsmLink.h"
#include "asm/AsmNode.h"
#include "asm/AsmStruct.h"
#include "asm/AsmStructUtils.h"
#include "base/log/OrvQuorel.h"
#include "base/system/OrvSTLTools.h"
#include "base/strings/OrvStringTools.h"
#include "base/system/OrvFileTools.h"
#include "base/system/OrvRunMadeFiles.h"
#include "base/system/OrvStagedPlacement.h"
#include "base/system/OrvSystemTools.h"
#include "nxtools/AsmAddServices.h"
#include "nxtools/OrvNXMetaDataMgr.h"
#include "nxtools/OrvNXPDMTools.h"
#include "nxtools/OrvNXScannerPDM.h"
#include "nxwrapper/ORVNXComponent.h"
#include "nxwrapper/ORVNXObject.h"
#include "nxwrapper/ORVNXPart.h"
#include "nxwrapper/ORVNXSession.h"
#include "run/OrvQuorelStats.h"
#include "run/OrvSubAssManager.h"

namespace
{
const char* const kArtificialRoot = "ARR00000000";
const char* const kFatherPhase = "creating an artificial NX top node";
const char* const kReroutePhase = "to reroute the artificial father to the ASM-PRTs";

void Debug(const char* context, const std::string& text)
{
    OrvQuorel::DebugOutput(context, text);
}

// The father built under another name takes its place the way a save puts a
// part in place: a file there stays until the new one is whole, keeps its
// mode, and one this user may not write is not replaced (the run ends).
void PutFatherInPlace(const std::string& built, const std::string& place)
{
    {
        OrvStagedPlacement placement(true);
        placement.Add(built, place);
        placement.Run("the artificial father >" + OrvFileTools::GetFileName(place) + "<");
    }
    // Left where it was when the place held its bytes already.
    OrvFileTools::RemoveFile(built);
}

// The link of the structure's artificial root to the root whose file is
// path (under its current or its new name), or null.
AsmLink* ArtificialRootLinkTo(const std::string& path)
{
    AsmNode* root = g_MasterAsmStruct.HasArtificialRoot() != 0 ? g_MasterAsmStruct.GetRootNode() : nullptr;
    if (root == nullptr)
        return nullptr;
    const std::string wanted = OrvSystemTools::GetUniquePath(path, 0);
    for (uint64_t i = 0; i < root->GetNumChildren(); ++i)
    {
        AsmLink* link = root->GetChildLink(i);
        AsmNode* child = link != nullptr ? link->GetChild() : nullptr;
        if (child != nullptr && (OrvSystemTools::GetUniquePath(child->GetExternalFullPath(), 0) == wanted ||
                                 OrvSystemTools::GetUniquePath(child->GetExternalFullPathNew(), 0) == wanted))
            return link;
    }
    return nullptr;
}

// A father new to the run got its children, their names and its attributes
// from this run, as the father a run in one process makes does. One of an
// earlier run is built anew, so what changed in it is not known; the father
// that the reroute builds under a passing name replaces one already counted.
bool IsNewToTheRun(const std::string& path, const std::string& baseName)
{
    if (baseName != kArtificialRoot)
        return false;
    const OrvFileStats* known = OrvQuorelStats::FindFileStats(path);
    return known != nullptr ? !known->file_exists : OrvFileTools::FileExists(path) == 0;
}

void RecordFatherChanges(const std::string& path, std::initializer_list<std::pair<bool, QUOR_STATS_TYPE>> changes)
{
    // Saved by now: the file was not there before.
    if (OrvQuorelStats::FindFileStats(path) == nullptr)
        OrvQuorelStats::AddStats(path, QUOR_STATS_FILEEXISTS_NOT);
    for (const auto& [changed, value] : changes)
        if (changed)
            OrvQuorelStats::AddStats(path, value);
}

std::string WorkingDirFile(const std::string& name)
{
    return OrvSystemTools::GetUniquePath(OrvRunState::GetWorkingDir(0) + OrvSystemTools::PathDelimStr() + name);
}
} // namespace

std::string OrvNXPDMTools::CheckForRoot(const std::list<std::string>& candidates)
{
    const char* const context = "OrvNXPDMTools::CheckForRoot";
    if (candidates.size() == 1)
        return candidates.front();
    const bool tracing = IsTracing();
    std::string result;
    OrvNXScannerPDM scanner;
    for (const std::string& candidate : candidates)
    {
        if (tracing)
        {
            Debug(context, "-------------------------------");
            Debug(context, "Processing " + candidate);
        }
        std::vector<std::string> children;
        scanner.GetAllChildren(candidate, 0, 1, children);
        const std::list<std::string> childList(children.begin(), children.end());
        if (tracing)
        {
            Debug(context, "List of all children");
            OrvSTLTools::DumpList(childList, "[CHILD]");
        }
        if (!OrvSTLTools::IsSubset(candidate, candidates, childList))
        {
            if (tracing)
                Debug(context, candidate + " is not father of all the other products ");
            continue;
        }
        if (tracing)
            Debug(context, candidate + " is father of all the other products ");
        if (!result.empty())
        {
            result.clear();
            break;
        }
        result = candidate;
    }
    return result;
}

bool OrvNXPDMTools::IsLoadedInSession(const std::string& name)
{
    const bool loaded = ORVNXSession::IsLoadedPart(name) != 0;
    OrvQuorel::DebugOutput("", ">" + name + "< is " + (loaded ? "" : "NOT") + " loaded in session");
    return loaded;
}

std::string OrvNXPDMTools::CreateArtificialNXFather(const std::list<std::string>& children, const std::string& baseName)
{
    const char* const context = "OrvNXPDMTools::CreateArtificialNXFather";
    const bool tracing = IsTracing();
    OrvQuorel::Print(std::string("Start    ") + kFatherPhase);
    if (tracing)
    {
        OrvQuorel::DebugOutput("", "atop of:");
        OrvSTLTools::DumpList(children, "[ATOP OF]");
    }
    if (children.empty())
        return std::string();

    const std::string path = OrvFileTools::GetDirPath(children.front()) + baseName + ".prt";
    const bool newToRun = IsNewToTheRun(path, baseName);
    // NX makes the new father only under a name no file holds.
    std::string built = path;
    if (OrvFileTools::FileExists(path) != 0 && !IsLoadedInSession(path))
    {
        if (OrvRunMadeFiles::WasMade(path))
        {
            // This run's own file (a product file from the template).
            OrvQuorel::Print("File >" + path + "< already exists and is not loaded, deleting");
            OrvFileTools::RemoveFile(path);
        }
        else
        {
            // The father of an earlier run, or a part of that name: it is
            // replaced once the new father is saved, and stays if that fails.
            built = OrvFileTools::FreeNameBeside(path);
            if (built.empty())
            {
                OrvQuorel::Abort("Cannot create an artificial top document beside >" + path + "<", 1);
                return std::string();
            }
            OrvQuorel::Print("File >" + path + "< already exists and is not loaded, it is replaced by the new one");
        }
    }
    ORVNXPart* father = ORVNXPart::Open(built.c_str(), nullptr, 1, 0, ORV_CLASSIFY_VALIDATE_MODE_NONE, nullptr,
                                        ORV_NXPART_TYPE_PRODUCT);
    if (father == nullptr)
    {
        OrvQuorel::Abort("Cannot create an artificial top document", 1);
        return std::string();
    }
    father->SetTZRType(ORV_NXPART_TYPE_PRODUCT);
    // What the father got, for the run's table.
    bool childAdded = false;
    bool instanceNamed = false;
    bool attributeSet = false;

    for (const std::string& childPath : children)
    {
        if (tracing)
            Debug(context, "CreateArtificialNXFather processing : " + childPath);
        const std::string childName = OrvFileTools::GetFileName(childPath);
        OrvQuorel::PrintInfoForced("Start    opening file  : " + childName);
        // A child that is not there must not be invented as a new empty part.
        ORVNXPart* child = OrvFileTools::FileExists(childPath) != 0
                               ? ORVNXPart::Open(childPath.c_str(), nullptr, 0, 0, ORV_CLASSIFY_VALIDATE_MODE_NONE,
                                                 nullptr, ORV_NXPART_TYPE_UNDEFINED)
                               : nullptr;
        if (child == nullptr)
        {
            OrvQuorel::AbortWithCode(220, "Cannot open document " + childName, 1);
            return std::string();
        }
        if (AsmAddServices::AddComponent(father, child) == nullptr)
        {
            OrvQuorel::Abort("Could not add child to the artificial father", 1);
            return std::string();
        }
        childAdded = true;
        if (tracing)
            Debug(context, "Successfully added ref to : " + childPath);
    }

    // Its instances carry their names, as those of the father a run in one
    // process writes.
    for (int i = 0; i < father->GetNumDirectChildren(ORV_NXOBJECT_CHILDTYPE_NXCOMPONENT_INST); ++i)
    {
        auto* instance =
            static_cast<ORVNXComponent*>(father->GetDirectChild(i, ORV_NXOBJECT_CHILDTYPE_NXCOMPONENT_INST));
        ORVNXPart* child = instance != nullptr ? instance->GetPrototype() : nullptr;
        if (AsmLink* link = child != nullptr ? ArtificialRootLinkTo(GetFullPath(child)) : nullptr)
            instanceNamed = OrvNXMetaDataMgr(instance).SynchFromLink(link) != 0 || instanceNamed;
    }

    // The father carries the part number, label and revision of the
    // structure's artificial root, as the father a conversion writes does.
    if (AsmNode* root = g_MasterAsmStruct.HasArtificialRoot() != 0 ? g_MasterAsmStruct.GetRootNode() : nullptr)
    {
        if (!root->GetProductIdentifier().empty() && father->GetPartNumber() != root->GetProductIdentifier())
        {
            father->SetPartNumber(root->GetProductIdentifier());
            attributeSet = true;
        }
        if (!root->GetProductLabel().empty() && father->GetNomenclature() != root->GetProductLabel())
        {
            father->SetNomenclature(root->GetProductLabel());
            attributeSet = true;
        }
        if (!root->GetProductRevision().empty() && father->GetRevision() != root->GetProductRevision())
        {
            father->SetRevision(root->GetProductRevision());
            attributeSet = true;
        }
    }
    if (father->Save() != 0 || OrvFileTools::FileExists(built) == 0)
    {
        OrvQuorel::Abort("Could not save artificial father document " + path, 1);
        return std::string();
    }
    OrvQuorel::Print("Successfully saved the artificial top node");
    father->SetMarker(PART_IS_DIRTY);
    if (newToRun)
        RecordFatherChanges(path, {{childAdded, QUOR_STATS_C_STRUCT_CHANGED_ADD},
                                   {instanceNamed, QUOR_STATS_ATTRINST_CHANGED},
                                   {attributeSet, QUOR_STATS_ATTR_CHANGED}});

    const int count = father->GetNumDirectChildren(ORV_NXOBJECT_CHILDTYPE_NXCOMPONENT_INST);
    if (count != static_cast<int>(children.size()))
    {
        OrvQuorel::PrintSevereWarning("Artificial root does not have the expected number of children [" +
                                      std::to_string(count) + "|" + std::to_string(children.size()) + "]");
        father->Dump(0, static_cast<dump_type>(0));
    }
    if (built != path)
    {
        // A run that fails before it goes in place takes it away.
        OrvRunMadeFiles::Add(built, OrvRunMadeFiles::Kind::RunFile);
        // NX lets go of the father under its passing name: nothing saves it there again.
        father->Close();
        PutFatherInPlace(built, path);
    }
    OrvQuorel::Print(std::string("Finished ") + kFatherPhase);
    return path;
}

void OrvNXPDMTools::RerouteArtificialRoot()
{
    const char* const context = "OrvNXPDMTools::RerouteArtificialRoot";
    if (IsTracing())
    {
        Debug(context, "Entering");
        g_MasterAsmStruct.Dump(1);
    }
    if (g_MasterAsmStruct.GetNumOrigRootNodes() < 2 || AsmStructUtils::GetAllFiles(g_MasterAsmStruct, 23, 1, 1).empty())
        return;
    OrvQuorel::Print(std::string("Start    ") + kReroutePhase);

    const std::string fileName = std::string(kArtificialRoot) + ".prt";
    const std::string oldFather = WorkingDirFile(fileName);
    // The old father stays until the new one replaces it: a father that
    // cannot be made again leaves the old one where it was.
    const std::string tempName = std::string("TMP_") + kArtificialRoot;
    if (OrvSubAssManager::CreateArtificialRoof(tempName, 0, 0) == 0)
        return;
    const std::string tempFather = WorkingDirFile(tempName + ".prt");
    if (OrvFileTools::FileExists(tempFather) == 0)
        OrvQuorel::PrintSevereWarning(std::string(context) + " - could not recreate the artificial root " + tempFather);
    else
        PutFatherInPlace(tempFather, oldFather);
    if (OrvFileTools::FileExists(oldFather) == 0)
        OrvQuorel::PrintSevereWarning(std::string(context) + " - could not recreate the artificial root " + fileName);
    else
        OrvQuorel::Print(std::string("Finished ") + kReroutePhase);
}

int OrvNXPDMTools::AddTZRType(ORVNXPart* part, ORV_NXPART_TYPE type)
{
    if (part == nullptr)
    {
        OrvQuorel::Abort("Internal error in OrvNXPDMTools::AddTZRType", 1);
        return 1;
    }
    const std::string fileName = GetFileName(part);
    OrvQuorel::DebugOutput("", "Start    to set TZR type  on >" + fileName + "<");
    const ORV_NXPART_TYPE chosen = type != ORV_NXPART_TYPE_UNDEFINED ? type : part->GetBestType();
    if (chosen == ORV_NXPART_TYPE_UNDEFINED)
    {
        OrvQuorel::PrintSevereWarning("Cannot determine 'best type' for " + part->CharacteristicName());
        return 1;
    }
    part->SetTZRType(chosen);
    char typeName[129] = "";
    ORVNXPartClassificator::GetPartTypeAsStringC(chosen, typeName);
    OrvQuorel::Print("Finished to set 'best type' " +
                     OrvStringTools::FillUp(std::string(">") + typeName + "<", 10, false, ' ') + " as TZR type on >" +
                     fileName + "<");
    return 0;
}

std::string OrvNXPDMTools::JtToWrapperName(const std::string& name)
{
    return OrvStringTools::ReplaceTrailingSubString(name, ".jt", "_jt.prt");
}

std::string OrvNXPDMTools::WrapperToJtName(const std::string& name)
{
    return OrvStringTools::ReplaceTrailingSubString(name, "_jt.prt", ".jt");
}

// A node with a father: the root product and the original roots are no
// JT-only sub-assemblies.
bool OrvNXPDMTools::IsJtOnlyAssembly(AsmNode* node)
{
    return node != nullptr && AsmStructUtils::NodeIsA(node, 21) != 0 && HasOnlyDirectJtAsmChildren(node) &&
           node->IsOrigRoot() == 0 && node->IsRoot() == 0;
}

bool OrvNXPDMTools::HasOnlyDirectJtAsmChildren(AsmNode* node)
{
    if (node == nullptr || AsmStructUtils::HasOnlyChildrenOfTypes(node, {24, 25, 21, 41, 29}) == 0)
        return false;
    OrvQuorel::DebugOutput("", node->GetExternalName() + " has only direct JT/ASM children");
    return true;
}

int OrvNXPDMTools::PrepareMirrorPart(const std::string& /*path*/, const ORVNXTransform& /*transform*/,
                                     const std::string& /*refset*/)
{
    return 0;
}
