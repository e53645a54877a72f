/*
 * Maps structure nodes and links to the type names used in the QLN export. A node's master type
 * comes from its product identifier, and its version type is derived from that master type; file
 * and process types come from rule tables. A link is first sorted by IsStructureLink: a structure
 * link joins the father's version to the child's master, any other link joins a document to the
 * child's file. The Check methods pass the computed names on to OrvQLNTypeUtils. The last method
 * decides whether the artificial root belongs in the export.
 */
#include "asm/OrvQLNExportTypes.h"

#include "qln/OrvQLNExportUtils.h"

#include "asm/AsmLink.h"
#include "asm/AsmNode.h"
#include "asm/AsmStruct.h"
#include "asm/AsmStructUtils.h"
#include "base/log/OrvQuorel.h"
#include "options/OrvOpt.h"
#include "base/strings/OrvStringTools.h"
#include "base/system/OrvSystemTools.h"
#include "qln/OrvQLNMappingUtilsSpec.h"
#include "qln/OrvQLNRunModes.h"
#include "qln/OrvQLNTypeUtils.h"

namespace
{
// Reading the type from the node is not supported. The methods below pass 0 when they call each
// other, as the caller's flag was already refused.
void RefuseFromNode(int readFromNode)
{
    if (readFromNode != 0)
        OrvQuorel::Abort("QLN Export : readFromNode is NYI");
}

void RefuseFromLink(int readFromLink)
{
    if (readFromLink != 0)
        OrvQuorel::Abort("QLN Export : readFromLink is NYI");
}

// Asked for every link: the marker's name is made once.
bool IsCollector(AsmNode* node)
{
    static const std::string kCollector = "ASM-NODE-IS-COLLECTOR";
    return node->HasMarker(kCollector) != 0;
}

bool IsA(AsmNode* node, const char* typeText)
{
    return AsmStructUtils::NodeIsA(node, typeText, false) != 0;
}

bool IsA(AsmNode* node, int nodeType)
{
    return AsmStructUtils::NodeIsA(node, nodeType) != 0;
}

// Both relation methods rely on this one test, so a relation's type and its end types stay
// consistent. The link must have a child, which is used without a null test.
bool IsStructureLink(AsmLink* link)
{
    AsmNode* child = link->GetChild();
    const int lu = child->GetLU();
    if (lu != 0 && lu != 4 && lu != 5)
        return false;
    return child->IsComponent() != 0 || IsA(child, "CATProduct") || IsA(child, 21);
}

// File classes by node test, in the order they are tried.
struct FileTypeRule
{
    // Held as a string so that the suffix test, run for many links, need not build one from a
    // literal each time.
    std::string typeText; // empty: test the node kind instead
    int nodeType;
    const char* fileClass;
    bool orLu = false; // an LU file (kinds 2 and 3) also takes this class
};
// The first rule that holds wins, so the order matters. A "CATPart" name with LU 2 is still
// "j0CatPrt", while a node that reaches the "KTVArchive" rule with LU 2 gets "j0CatArc" before its
// node kind is tested.
const FileTypeRule kFileTypeRules[] = {
    {"CATPart", 0, "j0CatPrt"},
    {"CATDrawing", 0, "j0CatDrw"},
    {"model", 0, "j0CTMod"},
    {"cgr", 0, "j0CatCgr"},
    {"txt", 0, "j0CatTxt"},
    {"xml", 0, "j0TBPar"},
    {"tif", 0, "TIFF"},
    {"tiff", 0, "TIFF"},
    {"KTVArchive", 0, "j0CatArc", true},
    {"", 21, "j0NXAsm"},
    {"", 22, "j0NXPrt"},
    {"", 23, "j0NXDrw"},
    {"", 25, "j0JTAsm"},
    {"", 24, "JT"},
    {"", 28, "j0NXKin"},
    {"zip", 0, "j0CatArc"},
};

struct ProcTypeRule
{
    // A null text means that nodeType is tested instead.
    const char* typeText;
    int nodeType;
    const char* procType;
};
const ProcTypeRule kProcTypeRules[] = {
    {"CATProduct", 0, "j03D"}, {"CATPart", 0, "j03D"}, {"CATDrawing", 0, "j0DRAW"}, {"model", 0, "j03D"},
    {"cgr", 0, "j03D"},        {nullptr, 21, "j03D"},  {nullptr, 22, "j03D"},       {nullptr, 23, "j0DRAW"},
    {nullptr, 24, "j03D"},     {nullptr, 25, "j03D"},
};
} // namespace

std::string OrvQLNExportTypes::GetQlnMasterType(AsmNode* node, int readFromNode, std::string& partInfo)
{
    RefuseFromNode(readFromNode);
    // Asked before the collector test, so partInfo is handed over for collectors too, although
    // their type is fixed.
    const std::string best = OrvQLNMappingUtilsSpec::GetBestPartInfoMatch(node->GetProductIdentifier(), partInfo);
    return IsCollector(node) ? "j0PrtMst" : best;
}

std::string OrvQLNExportTypes::GetQlnVersionType(AsmNode* node, int readFromNode)
{
    RefuseFromNode(readFromNode);
    if (IsCollector(node))
        return "j0PrtVer";
    std::string partInfo;
    const std::string version = OrvQLNTypeUtils::GetVersionTypeForMaster(GetQlnMasterType(node, 0, partInfo));
    // The marker text is returned in place of an empty one, so a master type without a version
    // type shows up in the result.
    return version.empty() ? "<unknown master type>" : version;
}

std::string OrvQLNExportTypes::GetNodeFileType(AsmNode* node, int readFromNode)
{
    if (readFromNode != 0)
        OrvQuorel::Abort("OrvQLNExportUtils::GetNodeFileType - readFromNode is NYI");
    const bool lu = node->GetLU() == 2 || node->GetLU() == 3;
    // Every link asks for its child's class: the name is read once and the
    // suffixes tested on it, as the node test by type name does.
    const std::string name = node->GetExternalName();
    const auto endsIn = [&name](const std::string& suffix) { return OrvStringTools::EndsWith(name, suffix, false); };
    static const std::string kProduct = "CATProduct";
    // A "CATProduct" name with LU 2 or 3 is passed over here, matches no suffix in the table and
    // ends as "j0CatArc" through the orLu rule.
    if (endsIn(kProduct) && !lu)
        return "j0CatPrd";
    for (const FileTypeRule& rule : kFileTypeRules)
    {
        // The suffix is tested without its dot, on the external name read above.
        const bool holds = !rule.typeText.empty() ? endsIn(rule.typeText) : IsA(node, rule.nodeType);
        if (holds || (rule.orLu && lu))
            return rule.fileClass;
    }
    if (AsmStructUtils::IsXLSNode(node) != 0)
        return "j0NXDt";
    // An unknown node does not stop the export: it is logged and gets a marker text as its class.
    OrvQuorel::Output("OrvQLNExportUtils::GetNodeFileType does not yet support this type of node : ",
                      node->GetExternalFullPath(), ORV_OUT_WARNING);
    return "<unknown node file type (missing extension?)>";
}

std::string OrvQLNExportTypes::GetJ0dataitemproctype(AsmNode* node, int readFromNode)
{
    RefuseFromNode(readFromNode);
    for (const ProcTypeRule& rule : kProcTypeRules)
    {
        const bool holds = rule.typeText != nullptr ? IsA(node, rule.typeText) : IsA(node, rule.nodeType);
        if (holds)
            return rule.procType;
    }
    // Unlike an unknown file type, this is only a debug message, and the result is empty.
    OrvQuorel::DebugOutput("OrvQLNExportUtils::GetJ0dataitemproctype",
                           "[OMIT-IN-DIFF] type of node not (yet) supported : ", node->GetExternalName(0));
    return "";
}

std::string OrvQLNExportTypes::GetQlnRelType(AsmLink* link, int readFromLink)
{
    RefuseFromLink(readFromLink);
    if (IsStructureLink(link))
    {
        std::string partInfo;
        return OrvQLNTypeUtils::GetAssmStrcFromVersionMaster(GetQlnVersionType(link->GetFather(), 0),
                                                             GetQlnMasterType(link->GetChild(), 0, partInfo));
    }
    // For links outside the structure the folder write mode alone decides, not the nodes at the
    // ends.
    return OrvQLNRunModes::GetQlnFolderWriteMode() == 1 ? "j2Attach" : "j2PbiDti";
}

// left belongs to the father's side and right to the child's. For a non-structure link the left
// type is fixed and the father is not looked at.
void OrvQLNExportTypes::GetQlnRelEndTypes(AsmLink* link, std::string& left, std::string& right, int readFromLink)
{
    RefuseFromLink(readFromLink);
    if (IsStructureLink(link))
    {
        std::string partInfo;
        left = GetQlnVersionType(link->GetFather(), 0);
        right = GetQlnMasterType(link->GetChild(), 0, partInfo);
        return;
    }
    left = "j0ProDoc";
    right = GetNodeFileType(link->GetChild(), 0);
}

std::string OrvQLNExportTypes::CheckNodeFileType(AsmNode* node, int raw, int readFromNode)
{
    RefuseFromNode(readFromNode);
    return OrvQLNTypeUtils::CheckNodeType(GetNodeFileType(node, 0), raw);
}

std::string OrvQLNExportTypes::CheckQlnRelType(AsmLink* link, int raw, int readFromLink)
{
    RefuseFromLink(readFromLink);
    return OrvQLNTypeUtils::CheckRelType(GetQlnRelType(link, 0), raw);
}

// ---------------------------------------------------------------------------
// The artificial root

bool OrvQLNExportTypes::IsArtRootInQln()
{
    // Either the export option or the test switch is enough to go on.
    if (!OrvOpt::QuorelQlnExport() && OrvSystemTools::TestSwitchIsSetTo("AddArtRootInQln") == 0)
        return false;
    // This switch wins over both conditions above.
    if (OrvSystemTools::TestSwitchIsSetTo("OmitArtRootInQln") != 0)
        return false;
    AsmNode* root = g_MasterAsmStruct.GetRootNode();
    if (root == nullptr || root->IsArtificial() == 0)
        return false;
    // A single original root gives false; from two on, the artificial root is kept to join them.
    return g_MasterAsmStruct.GetNumFlaggedOrigRootNodes() > 1;
}
