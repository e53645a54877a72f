#include "nxtools/OrvDRWTools.h"

#include <string>

#include "asm/AsmLink.h"
#include "asm/AsmNode.h"
#include "asm/AsmStruct.h"
#include "asm/AsmStructUtils.h"
#include "base/log/OrvQuorel.h"
#include "base/strings/OrvStringTools.h"
#include "base/system/OrvFileTools.h"
#include "options/OrvOptionValue.h"
#include "qln/OrvQLNEntity.h"

namespace
{
const char* const kTbsvClass = "j0TBPar";
const char* const kProductTbsv = "AsmNodeGenAttr_PROD_TBSV";

void Suppress(OrvQLNEntity* entity, const std::string& label)
{
    OrvQuorel::Print(label + entity->GetPrefixedId() + "|" + entity->GetClass() + "< for *final* qln output");
    entity->SetOutputActivation(ORV_QLN_OUTPUT_SUBPROCESS_ONLY);
}
} // namespace

void OrvDRWTools::ProcessTBSVXMLFiles(AsmStruct& asmStruct)
{
    // The count is read again on every round.
    for (int i = 0; i < asmStruct.GetNumNodes(); ++i)
    {
        AsmNode* node = asmStruct.GetNode(i);
        if (node->GetQlnClass() == kTbsvClass)
            PropagateDrawingInfoToProductNode(node);
    }
}

int OrvDRWTools::PropagateDrawingInfoToProductNode(AsmNode* node)
{
    const char* const context = "OrvDRWTools::PropagateDrawingInfoToProductNode";
    if (node == nullptr || node->GetQlnClass() != kTbsvClass)
        return 0;
    const std::string name = node->GetExternalName();
    const std::string path = node->GetExternalFullPath();
    if (OrvFileTools::FileExists(path) == 0)
    {
        OrvQuorel::Output("TBSV handling : >" + path + "< does not exist", "", ORV_OUT_WARNING);
        return 0;
    }
    const std::string contents = OrvFileTools::ReadFileToString(path);
    if (OrvOptionValue::Bool("QuorelDeleteTBSVXMLFile") && AsmStructServices::Get().addDeleteCandidate)
        AsmStructServices::Get().addDeleteCandidate(path, "DELETE_EVENTUALLY");
    if (contents.empty() || contents == "\n")
        return 0;
    const uint64_t fathers = node->GetNumFathers();
    if (fathers >= 2)
    {
        OrvQuorel::PrintSevereWarning("TBSV aux file >" + name + "< is shared (#fathers = " + std::to_string(fathers) +
                                          ")",
                                      "This is not supported, TBSV info will not be propagated to the products");
        return 1;
    }
    if (fathers == 0)
    {
        OrvQuorel::PrintSevereWarning(std::string("Internal error (IV) in ") + context);
        return 1;
    }
    AsmLink* link = node->GetFatherLink(0);
    if (OrvOptionValue::Bool("QuorelQlnExport"))
    {
        OrvQLNEntity* file = node->GetQlnFileEntity();
        OrvQLNEntity* relation = link->GetQlnEntity();
        if (file != nullptr && relation != nullptr)
        {
            Suppress(file, "Suppress QLN entity          >");
            Suppress(relation, "Suppress QLN relation entity >");
        }
        else
            OrvQuorel::PrintSevereWarning(
                OrvStringTools::InternalError(context, __LINE__, __FILE__, "Missing QLN entity"));
    }
    if (node->HasMarker("ASM-NODE-IS-INVALID-DUMMY-TBSV") != 0)
    {
        const int dummies = AsmStructUtils::GetNumNodesWithMarker(g_MasterAsmStruct, "ASM-NODE-IS-INVALID-DUMMY-TBSV");
        if (dummies > 1)
        {
            OrvQuorel::PrintSevereWarning("Do NOT propagate TBSV info for TBSV node >" + node->GetProductIdentifier() +
                                          "<, because multiple (" + std::to_string(dummies) +
                                          ") such nodes are present");
            return 1;
        }
    }
    AsmNode* father = link->GetFather();
    if (father == nullptr || AsmStructUtils::NodeIsA(father, 19) == 0)
    {
        OrvQuorel::PrintSevereWarning("Did not find a (unique) ASM-PRT for TBSV data of >" + name + "<",
                                      "Respective TBSV info will not be propagated");
        return 1;
    }
    father->SetGenAttr(kProductTbsv, contents);
    return 0;
}
