// The default QLN entities of OrvMDManager, built from the assembly nodes;
// the run's QLN mode lives in qln/.
#include "options/OrvOptionValue.h"
#include "base/strings/OrvOpt.h"
#include "masterdata/OrvMDManager.h"

#include <memory>
#include <string>

#include "asm/AsmLink.h"
#include "asm/AsmNode.h"
#include "asm/AsmStruct.h"
#include "asm/AsmStructUtils.h"
#include "asm/OrvNXKinematics.h"
#include "base/log/OrvQuorel.h"
#include "base/strings/OrvStringTools.h"
#include "base/system/OrvFileTools.h"
#include "base/system/OrvFolderTools.h"
#include "base/system/OrvSystemTools.h"
#include "masterdata/OrvMDUtils.h"
#include "qln/OrvQLNEntity.h"
#include "qln/OrvQLNExportUtils.h"
#include "qln/OrvQLNFile.h"
#include "qln/OrvQLNTypeUtils.h"

namespace
{
const char* const kContext = "OrvMDManager::CreateDefaultEntities";
const char* const kUnknownFileType = "<unknown node file type (missing extension?)>";

// A new internal entity with the next free id, owned by the QLN file. It is
// made only for an empty slot, so that no entity is left attached nowhere.
OrvQLNEntity* NewEntity(const std::string& type)
{
    auto entity = std::make_unique<OrvQLNEntity>(type, ORV_QLN_SOURCE_INTERNAL);
    OrvQLNEntity* made = OrvQLNFile::GetInstance()->AdoptEntity(std::move(entity));
    made->SetArtificialIDs();
    return made;
}

void AbortInternal(const char* number)
{
    OrvQuorel::Abort(std::string("Internal error (") + number + ") in " + kContext, 1);
}

// Where the node lies as seen from the root's folder: the parent relative
// path ("." in the root's folder) and the folder part of "Relativepath".
// The root of a walk over all nodes, asked once for the walk: each entity a
// node receives makes the structure find its roots afresh.
AsmNode*& WalkRoot()
{
    static AsmNode* root = nullptr;
    return root;
}

void RelativeFolder(AsmNode* node, bool repair, std::string& parentPath, std::string& folder)
{
    parentPath.clear();
    folder.clear();
    AsmNode* root = WalkRoot();
    if (root == nullptr)
        root = g_MasterAsmStruct.GetNumNodes() > 0 ? g_MasterAsmStruct.GetRootNode() : nullptr;
    if (root == nullptr)
        return;
    const std::string rootDir = repair ? root->GetExternalPathNew() : root->GetExternalPath();
    const std::string nodeDir = repair ? node->GetExternalPathNew() : node->GetExternalPath();
    const std::string relative = OrvFolderTools::GetRelativePath(nodeDir, rootDir);
    if (relative == "./" || relative == ".\\")
    {
        parentPath = ".";
        return;
    }
    parentPath = relative;
    folder = relative;
    if (folder.compare(0, 2, "./") == 0 || folder.compare(0, 2, ".\\") == 0)
        folder.erase(0, 2);
}

std::string FatherPartNumber(AsmNode* node)
{
    if (node->GetNumFathers() == 0)
        return "";
    AsmNode* father = node->GetFatherLink(0)->GetFather();
    return father != nullptr ? father->GetProductIdentifier() : "";
}
} // namespace

void OrvMDManager::CreateDefaultEntities(AsmNode* node)
{
    if (node == nullptr)
        return;
    const bool trace = TraceIsOn();
    const bool repair = GetQlnMode() == ORV_QLN_MODE_IMPORT_REPAIR;
    const OrvQLNAttrEncoding encoding = OrvQLNFile::GetQLNOutEncoding() == ORV_QLN_ATTR_ENCODING_ISO8859
                                            ? ORV_QLN_ATTR_ENCODING_ISO8859
                                            : ORV_QLN_ATTR_ENCODING_UTF8;
    if (trace)
    {
        OrvQuorel::DebugOutput(kContext, "start");
        OrvQuorel::DebugOutput(kContext, "Creating a default qln entity for node " + node->GetExternalName());
        node->DumpInfo();
        OrvQuorel::DebugOutput(kContext, std::string("will use ") + (repair ? "new" : "old") + " AsmNode extnames");
        OrvQuorel::DebugOutput(kContext, "encoding = " + std::to_string(static_cast<int>(encoding)));
    }

    const AsmStructServices& services = AsmStructServices::Get();
    const std::string fileClass = services.nodeFileType(node);
    if (fileClass == kUnknownFileType)
    {
        OrvQuorel::PrintSevereWarning("Cannot create default entities for >" + node->GetExternalName() +
                                      "<, fileType = " + fileClass);
        return;
    }

    const int lu = node->GetLU();
    const bool isProduct =
        AsmStructUtils::NodeIsA(node, "CATProduct", false) != 0 || AsmStructUtils::NodeIsA(node, 21) != 0;
    const bool isArchive = lu >= 1 && lu <= 3;
    const bool isComponent = node->IsComponent() != 0;
    const bool isPdmItem = lu == 4 || lu == 5 || (lu == 0 && (isComponent || isProduct));
    const bool isUuidDocument = lu == 0 && (isProduct || AsmStructUtils::NodeIsA(node, "CATPart", false) != 0 ||
                                            AsmStructUtils::NodeIsA(node, 22) != 0);

    const std::string partNumber = node->GetProductIdentifier();
    const std::string label = node->GetProductLabel();
    const std::string labelEn = node->GetProductLabelEn();
    const std::string productRevision = node->GetProductRevision();
    const std::string revision = OrvQLNExportUtils::GetRevFromRevSeq(productRevision);
    const std::string sequence = OrvQLNExportUtils::GetSeqFromRevSeq(productRevision);
    std::string documentName = repair ? node->GetExternalNameNew() : node->GetExternalName();
    const std::string unmirrored = OrvStringTools::ReplaceSubString(node->GetExternalName(), "_TZR_MIRRORED", "");
    std::string parentPath;
    std::string folderPath;
    RelativeFolder(node, repair, parentPath, folderPath);
    std::string description = partNumber;
    if (!isPdmItem)
    {
        description = label;
        if (description.empty())
        {
            description = documentName;
            OrvFileTools::RemoveExtension(description);
        }
    }
    if (isArchive)
        documentName = partNumber + ".KTVArchive";

    OrvQLNEntity* master = node->GetQlnMasterEntity();
    OrvQLNEntity* version = node->GetQlnVersionEntity();
    if (isPdmItem)
    {
        const std::string respDomain = OrvOpt::QuorelRespDomain();
        if (master == nullptr)
        {
            OrvQLNEntity* entity = NewEntity(OrvQLNTypeUtils::CheckNodeType(services.qlnMasterType(node), 0));
            entity->SetAttrVal("Nomenclature", label, encoding);
            entity->SetAttrVal("Partnumber", partNumber, encoding);
            entity->SetAttrVal("J0nomenclature", label, encoding);
            entity->SetAttrValUnlessSpecial("J0respdomain", respDomain, encoding);
            entity->SetAttrValUnlessSpecial("J0shrpartnomb", partNumber, encoding);
            node->SetQlnMasterEntity(entity, 0);
            master = node->GetQlnMasterEntity();
        }
        if (version == nullptr)
        {
            OrvQLNEntity* entity = NewEntity(OrvQLNTypeUtils::CheckNodeType(services.qlnVersionType(node), 0));
            if (!sequence.empty())
                entity->SetAttrVal("Sequence", sequence, encoding);
            if (!revision.empty())
                entity->SetAttrVal("Revision", revision, encoding);
            entity->SetAttrVal("Nomenclature", label, encoding);
            entity->SetAttrVal("Partnumber", partNumber, encoding);
            entity->SetAttrVal("J0nomenclature", label, encoding);
            if (!labelEn.empty())
                entity->SetAttrVal("J0nomenclature_en_us", labelEn, encoding);
            entity->SetAttrVal("J0changedescription", "", encoding);
            entity->SetAttrVal("J0lieferantsnr", partNumber, encoding);
            entity->SetAttrVal("J0lieferantver", productRevision, encoding);
            entity->SetAttrValUnlessSpecial("J0respdomain", respDomain, encoding);
            entity->SetAttrValUnlessSpecial("J0shrpartnomb", partNumber, encoding);
            node->SetQlnVersionEntity(entity, 0);
            version = node->GetQlnVersionEntity();
        }
        if (node->GetQlnItemrevEntity() == nullptr)
        {
            OrvQLNEntity* itemRev = NewEntity(OrvQLNTypeUtils::Qlnify("ItemRev"));
            itemRev->SetLeftId(master->GetPrefixedId());
            itemRev->SetRightId(version->GetPrefixedId());
            itemRev->SetLeftClass(master->GetType());
            itemRev->SetRightClass(version->GetType());
            node->SetQlnItemrevEntity(itemRev, 0);
        }
    }

    OrvQLNEntity* folder = nullptr;
    const bool withFolder = isPdmItem && isProduct;
    if (withFolder)
    {
        folder = node->GetQlnPrimFolderEntity();
        if (folder == nullptr)
        {
            OrvQLNEntity* entity = NewEntity(OrvQLNTypeUtils::CheckNodeType("j0ProDoc", 0));
            if (!sequence.empty())
                entity->SetAttrVal("Sequence", sequence, encoding);
            if (!revision.empty())
                entity->SetAttrVal("Revision", revision, encoding);
            entity->SetAttrVal("Documentdescription", OrvMDUtils::GetFolderDescription(0, partNumber, label), encoding);
            entity->SetAttrVal("J0documenttype", "j0BTBP", encoding);
            node->SetQlnPrimFolderEntity(entity, 0);
            folder = node->GetQlnPrimFolderEntity();
        }
        if (node->GetQlnToPrimFolderEntity() == nullptr)
        {
            OrvQLNEntity* relation = CreateDefaultRelEntity(nullptr, version, folder);
            if (relation == nullptr)
            {
                AbortInternal("X");
                return;
            }
            node->SetQlnToPrimFolderEntity(relation, 0);
        }
    }

    if (isComponent)
    {
        if (trace)
            OrvQuorel::DebugOutput(kContext, "end");
        return;
    }

    OrvQLNEntity* file = node->GetQlnFileEntity();
    if (file == nullptr)
    {
        OrvQLNEntity* entity = NewEntity(OrvQLNTypeUtils::CheckNodeType(fileClass, 0));
        if (!sequence.empty())
            entity->SetAttrVal("Sequence", sequence, encoding);
        entity->SetAttrVal("J0nomenclature", "document file for NX: " + documentName, encoding);
        entity->SetAttrVal("Dataitemdesc", description, encoding);
        entity->SetAttrVal("J0dataitemproctype", services.dataItemProcType(node), encoding);
        entity->SetAttrVal("Parentrelativepath", parentPath, encoding);
        entity->SetAttrVal("Relativepath", folderPath + documentName, encoding);
        entity->SetAttrVal("Workingrelativepath", folderPath + documentName, encoding);
        services.setArtificialAttributes(entity, partNumber, documentName);
        entity->SetAttrVal("J0originalfilename", folderPath + unmirrored, encoding);
        if (isUuidDocument)
            entity->SetAttrVal("J0catiav5uuid", node->GetDocUUID(), encoding);
        if (!isPdmItem && !isArchive)
            entity->SetAttrVal("J0programversion", "5", encoding);
        if (!isPdmItem)
        {
            std::string name;
            std::string number;
            const std::string fatherPartNumber = FatherPartNumber(node);
            if (OrvStringTools::SplitNameAndNumber(partNumber, name, number) != 0)
            {
                entity->SetAttrVal("J0ctmodsnr", name, encoding);
                entity->SetAttrVal("J0ctmodnumber", number, encoding);
            }
            else if (!fatherPartNumber.empty())
                entity->SetAttrVal("J0ctmodsnr",
                                   node->HasMarker("ASM-NODE-IS-GEO-ORPHAN") != 0 ? partNumber : fatherPartNumber,
                                   encoding);
        }
        if (OrvHooks::IsReverseActive() && AsmStructUtils::NodeIsA(node, 28) != 0 && node->GetKinematics() != nullptr)
            node->GetKinematics()->AddContainedFilesTo(entity);
        node->SetQlnFileEntity(entity, 0);
        file = node->GetQlnFileEntity();
    }

    if (!OrvOpt::QuorelQlnExport() && node->HasMarker("ORV_NON_EXISTING_ROOT_PRODUCT_IN_MS") != 0)
    {
        OrvQuorel::Print("Suppress QLN entity          >" + file->GetPrefixedId() + "|" + file->GetClass() +
                         "< for *final* qln output");
        file->SetOutputActivation(ORV_QLN_OUTPUT_SUBPROCESS_ONLY);
    }

    if (isPdmItem)
    {
        if (withFolder && node->GetQlnFolderToFileEntity() == nullptr)
        {
            OrvQLNEntity* relation = CreateDefaultRelEntity(nullptr, folder, file);
            if (relation == nullptr)
            {
                AbortInternal("XII");
                return;
            }
            node->SetQlnFolderToFileEntity(relation, 0);
        }
        OrvQLNEntity* folderToFile = node->GetQlnFolderToFileEntity();
        if (node->GetQlnVersionToFileEntity() == nullptr &&
            (folderToFile == nullptr || folderToFile->GetSource() == ORV_QLN_SOURCE_INTERNAL))
        {
            OrvQLNEntity* relation = CreateDefaultRelEntity(nullptr, version, file);
            if (relation == nullptr)
            {
                AbortInternal("XIII");
                return;
            }
            node->SetQlnVersionToFileEntity(relation, 0);
        }
    }

    if (trace)
    {
        OrvQuorel::DebugOutput(kContext,
                               "Entity for AsmNode " + node->GetAddressText() + " after (over)write of meta data : ");
        node->DumpInfo();
        OrvQuorel::DebugOutput(kContext, "end");
    }
}

void OrvMDManager::CreateAllDefaultEntities()
{
    struct RootForTheWalk
    {
        RootForTheWalk()
        {
            WalkRoot() = g_MasterAsmStruct.GetNumNodes() > 0 ? g_MasterAsmStruct.GetRootNode() : nullptr;
        }
        ~RootForTheWalk() { WalkRoot() = nullptr; }
    } rootForTheWalk;
    for (int i = 0; i < g_MasterAsmStruct.GetNumNodes(); ++i)
    {
        if ((i + 1) % 100 == 0)
            OrvQuorel::PrintInfoForced("Creating default entity " +
                                       OrvStringTools::CounterText(i + 1, g_MasterAsmStruct.GetNumNodes()));
        CreateDefaultEntities(g_MasterAsmStruct.GetNode(i));
    }
}
