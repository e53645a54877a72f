// The default QLN entities of OrvMDManager, built from the assembly nodes;
// the run's QLN mode lives in qln/.
#include "options/OrvOptionValue.h"
#include "masterdata/OrvMDManager.h"

#include <memory>
#include <string>

#include "asm/AsmNode.h"
#include "asm/AsmStructUtils.h"
#include "base/strings/OrvStringTools.h"
#include "base/log/OrvQuorel.h"
#include "asm/AsmStruct.h"
#include "base/system/OrvFileTools.h"
#include "qln/OrvQLNEntity.h"
#include "qln/OrvQLNFile.h"
#include "qln/OrvQLNTypeUtils.h"

namespace
{

std::string RespDomain()
{
    return OrvOptionValue::Text("QuorelRespDomain");
}

// A new internal entity with the next free id, owned by the QLN file. It keeps
// its id even when the node's slot is taken and the entity is attached nowhere.
OrvQLNEntity* NewEntity(const std::string& type)
{
    OrvQLNFile* file = OrvQLNFile::GetInstance();
    auto entity = std::make_unique<OrvQLNEntity>(OrvQLNTypeUtils::Qlnify(type), ORV_QLN_SOURCE_INTERNAL);
    entity->SetId(std::to_string(file->GetNextArtificialId()), 0);
    return file->AdoptEntity(std::move(entity));
}

OrvQLNEntity* NewRelation(const std::string& type, OrvQLNEntity* left, OrvQLNEntity* right)
{
    OrvQLNEntity* relation = NewEntity(type);
    relation->SetAttrValUTF8("Left-r", left->GetPrefixedId());
    relation->SetAttrValUTF8("Right-r", right->GetPrefixedId());
    relation->SetAttrValUTF8("Class1", left->GetType());
    relation->SetAttrValUTF8("Class2", right->GetType());
    return relation;
}

// The file class of the node's document.
std::string FileType(AsmNode* node)
{
    if (node->HasClassId(ASMNODE_NXPROD) != 0)
        return "j0NXAsm";
    if (node->HasClassId(ASMNODE_LEAF_NXPART) != 0)
        return "j0NXPrt";
    if (node->HasClassId(ASMNODE_LEAF_NXDRW) != 0)
        return "j0NXDrw";
    if (node->HasClassId(ASMNODE_LEAF_NX_KIN_ARC) != 0)
        return "j0NXKin";
    if (AsmStructUtils::NodeIsA(node, 25) != 0)
        return "j0JTAsm";
    if (node->HasClassId(ASMNODE_LEAF_NX_JT) != 0)
        return "JT";
    return "File";
}
} // namespace

void OrvMDManager::CreateDefaultEntities(AsmNode* node)
{
    if (node == nullptr)
        return;
    const OrvQLNAttrEncoding encoding =
        node->GetMetaDataEncoding() == 1 ? ORV_QLN_ATTR_ENCODING_ISO8859 : ORV_QLN_ATTR_ENCODING_UTF8;
    const int lu = node->GetLU();
    const bool isProduct =
        AsmStructUtils::NodeIsA(node, "CATProduct", true) != 0 || AsmStructUtils::NodeIsA(node, 21) != 0;
    const bool isArchive = lu >= 1 && lu <= 3;
    const bool isComponent = node->IsComponent() != 0;
    const bool isPdmItem = lu == 4 || lu == 5 || (lu == 0 && (isComponent || isProduct));

    const std::string partNumber = node->GetProductIdentifier();
    const std::string label = node->GetProductLabel();
    const std::string labelEn = node->GetProductLabelEn();
    const std::string revision = node->GetProductRevision();
    const std::string respDomain = RespDomain();
    std::string documentName =
        GetQlnMode() == ORV_QLN_MODE_IMPORT_REPAIR ? node->GetExternalNameNew() : node->GetExternalName();
    if (isArchive)
        documentName = partNumber + ".KTVArchive";

    OrvQLNEntity* master = nullptr;
    OrvQLNEntity* version = nullptr;
    if (isPdmItem)
    {
        OrvQLNEntity* entity = NewEntity("j0PrtMst");
        entity->SetAttrVal("Nomenclature", label, encoding);
        entity->SetAttrVal("Partnumber", partNumber, encoding);
        entity->SetAttrVal("J0nomenclature", label, encoding);
        entity->SetAttrVal("J0respdomain", respDomain, encoding);
        entity->SetAttrVal("J0shrpartnomb", partNumber, encoding);
        node->SetQlnMasterEntity(entity, 0);
        master = node->GetQlnMasterEntity();

        entity = NewEntity("j0PrtVer");
        entity->SetAttrVal("Nomenclature", label, encoding);
        entity->SetAttrVal("Partnumber", partNumber, encoding);
        entity->SetAttrVal("J0nomenclature", label, encoding);
        if (!labelEn.empty())
            entity->SetAttrVal("J0nomenclature_en_us", labelEn, encoding);
        entity->SetAttrVal("J0changedescription", "", encoding);
        entity->SetAttrVal("J0lieferantsnr", partNumber, encoding);
        entity->SetAttrVal("J0lieferantver", revision, encoding);
        entity->SetAttrVal("J0respdomain", respDomain, encoding);
        entity->SetAttrVal("J0shrpartnomb", partNumber, encoding);
        node->SetQlnVersionEntity(entity, 0);
        version = node->GetQlnVersionEntity();

        node->SetQlnItemrevEntity(NewRelation("ItemRev", master, version), 0);
    }

    OrvQLNEntity* folder = nullptr;
    if (isPdmItem && isProduct)
    {
        OrvQLNEntity* entity = NewEntity("j0ProDoc");
        entity->SetAttrVal("J0documenttype", "j0BTBP", encoding);
        node->SetQlnPrimFolderEntity(entity, 0);
        folder = node->GetQlnPrimFolderEntity();
        node->SetQlnToPrimFolderEntity(NewRelation("j2PProDc", version, folder), 0);
    }

    if (isComponent)
        return;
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
    std::string unmirrored = node->GetExternalName();
    for (size_t at = unmirrored.find("_TZR_MIRRORED"); at != std::string::npos; at = unmirrored.find("_TZR_MIRRORED"))
        unmirrored.erase(at, 13);
    OrvQLNEntity* entity = NewEntity(FileType(node));
    entity->SetAttrVal("J0nomenclature", "document file for NX: " + documentName, encoding);
    entity->SetAttrVal("Dataitemdesc", description, encoding);
    entity->SetAttrVal("J0dataitemproctype", AsmStructUtils::NodeIsA(node, 23) != 0 ? "j0DRAW" : "j03D", encoding);
    entity->SetAttrVal("Relativepath", documentName, encoding);
    entity->SetAttrVal("Workingrelativepath", documentName, encoding);
    entity->SetAttrVal("J0originalfilename", unmirrored, encoding);
    node->SetQlnFileEntity(entity, 0);
    OrvQLNEntity* file = node->GetQlnFileEntity();

    if (isPdmItem && isProduct)
        node->SetQlnFolderToFileEntity(NewRelation("j2Attach", folder, file), 0);
    if (isPdmItem)
    {
        OrvQLNEntity* folderToFile = node->GetQlnFolderToFileEntity();
        if (folderToFile == nullptr || folderToFile->GetSource() == ORV_QLN_SOURCE_INTERNAL)
            node->SetQlnVersionToFileEntity(NewRelation("j2PbiDti", version, file), 0);
    }
}

void OrvMDManager::CreateAllDefaultEntities()
{
    const int count = g_MasterAsmStruct.GetNumNodes();
    for (int i = 0; i < count; ++i)
    {
        if (i % 100 == 0)
            OrvQuorel::Print("Creating default entity " + OrvStringTools::CounterText(i, count), "", ORV_OUT_INFO);
        CreateDefaultEntities(g_MasterAsmStruct.GetNode(i));
    }
}
