// Title-block (TBSV) data: written beside the product as "<product base>.xml"
// in the reverse direction, read back onto the product in the forward one.
#include "nxtools/OrvDRWTools.h"

#include <string>

#include "asm/AsmLeafOther.h"
#include "asm/AsmLink.h"
#include "asm/AsmNode.h"
#include "asm/AsmStruct.h"
#include "asm/AsmStructUtils.h"
#include "options/OrvOpt.h"
#include "masterdata/OrvMDManager.h"
#include "base/log/OrvQuorel.h"
#include "base/strings/OrvStringTools.h"
#include "base/system/OrvFileFactory.h"
#include "base/system/OrvFileTools.h"
#include "base/system/OrvSystemTools.h"
#include "qln/OrvQLNEntity.h"
#include "qln/OrvQLNRunModes.h"
#include "run/OrvRunState.h"

namespace
{
OrvDRWTools::Statics gState;

const char* const kTbsvClass = "j0TBPar";
const char* const kProductTbsv = "AsmNodeGenAttr_PROD_TBSV";

void Suppress(OrvQLNEntity* entity, const std::string& label)
{
    OrvQuorel::Print(label + entity->GetPrefixedId() + "|" + entity->GetClass() + "< for *final* qln output");
    entity->SetOutputActivation(ORV_QLN_OUTPUT_SUBPROCESS_ONLY);
}

// The one place a product's TBSV file may lie: "<product base>.xml" in the
// product's own folder, as a unique path.
std::string TbsvPathOf(const AsmNode* product)
{
    return OrvSystemTools::GetUniquePath(OrvFileTools::GetDirPath(product->GetExternalFullPath()) +
                                             OrvFileTools::GetBaseName(product->GetExternalName()) + ".xml",
                                         0);
}

// The product a TBSV file node hands its text to: the father of its only
// father link when that is an NX node; null otherwise.
AsmNode* SingleNXFather(AsmNode* node)
{
    if (node->GetNumFathers() != 1)
        return nullptr;
    AsmNode* father = node->GetFatherLink(0)->GetFather();
    return father != nullptr && AsmStructUtils::NodeIsA(father, 19) != 0 ? father : nullptr;
}
} // namespace

bool OrvDRWTools::Tracing()
{
    if (gState.trace < 0)
        gState.trace = OrvSystemTools::TestSwitchIsSetTo("OrvDRWTools") != 0 ||
                               OrvSystemTools::TestSwitchIsSetTo("ORVQUORDEBUG") != 0
                           ? 1
                           : 0;
    return gState.trace == 1;
}

void OrvDRWTools::Trace(const char* context, const std::string& text, const std::string& detail)
{
    if (Tracing())
        OrvQuorel::DebugOutput(context, text, detail);
}

OrvDRWTools::Statics& OrvDRWTools::State()
{
    return gState;
}

int OrvDRWTools::AddNewDrawingInfoToProductNode_catp2qln(AsmNode* product, const std::string& tbsv)
{
    const char* const context = "OrvDRWTools::AddNewDrawingInfoToProductNode_catp2qln";
    if (product == nullptr)
        return 1;
    Trace(context, "Entering for >" + product->GetProductIdentifier() + "<");
    if (tbsv.empty())
    {
        Trace(context, "Empty TBSV, returning");
        return 0;
    }
    AsmNode* child = CreateDrwChildNode(product);
    if (child == nullptr)
    {
        OrvQuorel::PrintSevereWarning("Cannot add a TBSV child node to >" + product->GetProductIdentifier() + "<");
        return 1;
    }
    if (CreateDrwXMLFile(child, tbsv) != 0)
    {
        OrvQuorel::PrintSevereWarning("Could not write XML file with TBSV contents for >" +
                                      product->GetProductIdentifier() + "<");
        return 1;
    }
    AddTBSVInfoToProductNode(product, tbsv);
    Trace(context, "Exiting  for >" + product->GetProductIdentifier() + "<");
    return 0;
}

AsmNode* OrvDRWTools::CreateDrwChildNode(AsmNode* product)
{
    const char* const context = "OrvDRWTools::CreateDrwChildNode";
    if (product == nullptr)
        return nullptr;
    const std::string name = OrvFileTools::GetBaseName(product->GetExternalName()) + ".xml";
    // Found by its full path: two products of one name in two folders each
    // keep their own file.
    const std::string path = TbsvPathOf(product);
    if (AsmNode* known = g_MasterAsmStruct.FindNodeByUniquePath(path); known != nullptr && known->IsComponent() == 0)
    {
        OrvQuorel::DebugOutput(context, "TBSV node for >" + name + "< already exists");
        return known;
    }
    OrvQuorel::DebugOutput(context, "TBSV node/link for >" + name + "< will be created");
    const std::string productId = product->GetProductIdentifier();
    auto* child = new AsmLeafOther(OrvSystemTools::GetUniquePath(product->GetExternalPath(), 0) + productId, productId);
    try
    {
        child->SetIsExternal(1, 0);
        child->SetId("dummy");
        child->SetExternalName(name, 0);
        child->SetExternalPath(product->GetExternalPath(), 0);
        child->SetExternalNameNew(name, 0);
        child->SetExternalPathNew(product->GetExternalPath(), 0);
        child->SetMetaDataEncodingPerOption();
        child->SetFilenameEncodingPerOption();
        child->SetProductIdentifier(productId);
        child->SetProductLabel(productId + " TBSV");
        child->SetProductRevision("0");
        child->SetProductDefinition("dummy");
    }
    catch (...)
    {
        delete child;
        throw;
    }
    g_MasterAsmStruct.AppendNode(child);
    auto* link = new AsmLink(product, child, 1);
    // A patched QLN file carries the new document with its entities and relation.
    if (OrvQLNRunModes::GetQlnMode() == ORV_QLN_MODE_IMPORT_PATCH)
        OrvMDManager::AddAddtlEntitiesForChild(link);
    return child;
}

int OrvDRWTools::CreateDrwXMLFile(AsmNode* child, const std::string& tbsv)
{
    const char* const context = "OrvDRWTools::CreateDrwXMLFile";
    if (child == nullptr)
        return 2;
    Trace(context, "Entering for >" + child->GetProductIdentifier() + "<");
    const std::string path = OrvSystemTools::GetUniquePath(child->GetExternalFullPath(), 0);
    if (OrvFileTools::FileExists(path) != 0)
    {
        // Only a file this run wrote may be replaced; one that was there
        // before belongs to someone else.
        const auto& made = OrvFileFactory::GetInstance()->GetRegistry();
        // A file with the same text is already what is asked, whether an
        // earlier run or an earlier pass of this one wrote it: writing it
        // again would only register it twice.
        if (OrvFileTools::ReadFileToString(path) == tbsv + "\n")
        {
            if (made.count(path) == 0)
                OrvQuorel::Print("TBSV XML file >" + child->GetExternalName() + "< already holds this text");
            else
                Trace(context, "This run wrote >" + path + "< with the same text already");
            return 0;
        }
        if (made.count(path) == 0)
        {
            OrvQuorel::PrintSevereWarning("Refused to overwrite the existing file >" + path + "<",
                                          "It was not written by this run");
            return 1;
        }
        OrvQuorel::Print("Deleting TBSV XML file >" + child->GetExternalName() + "<");
        OrvFileTools::RemoveFile(path);
    }
    OrvQuorel::Print("Start    writing TBSV XML file >" + child->GetExternalName() + "<");
    ORV_FILE_CHARACTERISTICS characteristics;
    characteristics.category = 2;
    characteristics.subcategory = 10;
    characteristics.description = "TBSV XML file";
    characteristics.textContents = tbsv;
    const int status = OrvFileFactory::GetInstance()->CreateFile(path, characteristics);
    Trace(context, "Exiting  for >" + child->GetProductIdentifier() + "<");
    return status;
}

void OrvDRWTools::AddTBSVInfoToProductNode(AsmNode* node, const std::string& tbsv)
{
    if (node != nullptr && AsmStructUtils::NodeIsA(node, 19) != 0)
        node->SetGenAttr(kProductTbsv, tbsv);
    else
        OrvQuorel::PrintSevereWarning("Trying to add TBSV info to a non-product node");
}

void OrvDRWTools::ProcessTBSVXMLFiles(AsmStruct& asmStruct)
{
    const char* const context = "OrvDRWTools::ProcessTBSVXMLFiles";
    Trace(context, "Entering");
    // The count is read again on every round.
    for (int i = 0; i < asmStruct.GetNumNodes(); ++i)
    {
        Trace(context, "Processing node #" + std::to_string(i));
        AsmNode* node = asmStruct.GetNode(i);
        if (node->GetQlnClass() == kTbsvClass)
            PropagateDrawingInfoToProductNode(node);
    }
    Trace(context, "Exiting");
}

int OrvDRWTools::PropagateDrawingInfoToProductNode(AsmNode* node)
{
    const char* const context = "OrvDRWTools::PropagateDrawingInfoToProductNode";
    if (node == nullptr || node->GetQlnClass() != kTbsvClass)
        return 0;
    const std::string name = node->GetExternalName();
    const std::string path = node->GetExternalFullPath();
    Trace(context, "Entering for >" + name + "<");
    if (OrvFileTools::FileExists(path) == 0)
    {
        OrvQuorel::Output("TBSV handling : >" + path + "< does not exist", "", ORV_OUT_WARNING);
        return 0;
    }
    // The path comes from the input file: any file it names is read, but
    // only the product's own "<base>.xml" is deleted.
    AsmNode* product = SingleNXFather(node);
    const bool ownFile = product != nullptr && OrvSystemTools::GetUniquePath(path, 0) == TbsvPathOf(product);
    const std::string contents = OrvFileTools::ReadFileToString(path);
    Trace(context, "xml file contents:", ">" + contents + "<");
    if (OrvOpt::QuorelDeleteTBSVXMLFile())
    {
        if (ownFile)
            OrvRunState::AddDeleteCandidate(path, "DELETE_EVENTUALLY");
        else
            OrvQuorel::PrintSevereWarning("Refused to delete the TBSV file >" + path + "<",
                                          product != nullptr ? "Only >" + TbsvPathOf(product) + "< belongs to >" +
                                                                   product->GetExternalName() + "<"
                                                             : "It belongs to no single product");
    }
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
    if (OrvOpt::QuorelQlnExport())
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
    if (product == nullptr)
    {
        OrvQuorel::PrintSevereWarning("Did not find a (unique) ASM-PRT for TBSV data of >" + name + "<",
                                      "Respective TBSV info will not be propagated");
        return 1;
    }
    AddTBSVInfoToProductNode(product, contents);
    Trace(context, "Exiting  for >" + name + "<");
    return 0;
}
