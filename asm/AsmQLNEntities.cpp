/*
 * Passes entities already attached to nodes and links on to the single OrvQLNFile instance, and
 * edits attribute values on such entities. The structure-level call walks the nodes and gives
 * those that stand for new files to the node-level call, which hands their entities over slot by
 * slot; the link-level call hands over one relation. No state is kept here: it lies in the QLN
 * file, the entities and the run mode. The attribute setters work on one entity directly and leave
 * the file's list alone.
 */
#include "asm/AsmQLNEntities.h"

#include "asm/AsmLink.h"
#include "asm/AsmNode.h"
#include "asm/AsmStruct.h"
#include "base/log/OrvQuorel.h"
#include "base/strings/OrvStringTools.h"
#include "options/OrvOpt.h"
#include "qln/OrvQLNRunModes.h"
#include "qln/OrvQLNEntity.h"
#include "qln/OrvQLNFile.h"

// In a run mode other than 1 the structure is left alone and only the debug output remains. In
// mode 1 the nodes are taken in list order, which is therefore also the order in which their
// entities reach the file.
void AsmQLNEntities::AddAddtlEntities(AsmStruct& structure)
{
    OrvQLNFile* file = OrvQLNFile::GetInstance();
    const char* context = "OrvQLNFile::AddAddtlEntities";
    if (file->GetDebugLevel() >= 1)
    {
        OrvQuorel::DebugOutput(context, "Entering");
        structure.Dump();
        file->Dump();
    }
    // Only the export repair writes the entities of the files this run made.
    if (OrvQLNRunModes::GetQlnMode() == 1)
    {
        // Additional entities follow the scanned ones, so the file has to be read before anything
        // is added; otherwise the run is aborted.
        if (file->HasBeenRead() == 0)
            OrvQuorel::Abort("Qln file has not yet been read in export repair mode", 1);
        OrvQuorel::DebugOutput(context, "Adding additional Entities to OrvQLNFile");
        for (int i = 0; i < structure.GetNumNodes(); ++i)
        {
            AsmNode* node = structure.GetNode(i);
            if (node == nullptr || node->IsNewFile() == 0)
                continue;
            if (file->GetDebugLevel() >= 1)
                OrvQuorel::DebugOutput(context,
                                       "Node >" + node->GetAddressText() + "< represents a newly created file");
            AddAddtlEntities(node);
        }
    }
    if (file->GetDebugLevel() >= 1)
    {
        OrvQuorel::DebugOutput(context, "Exiting");
        file->Dump();
    }
}

void AsmQLNEntities::AddAddtlEntities(AsmNode* node)
{
    OrvQLNFile* file = OrvQLNFile::GetInstance();
    if (node == nullptr)
        return;
    if (file->GetDebugLevel() >= 1)
        OrvQuorel::DebugOutput("OrvQLNFile::AddAddtlEntities", "Adding additional entities for node:");
    // The array fixes the order of the hand-over: a folder's relation stands before the folder,
    // and the file entity comes last. An empty slot is skipped, so a node with just a master and a
    // file adds two entities.
    const asmnode_qln_slot slots[] = {
        ASMNODE_QLN_MASTER,          ASMNODE_QLN_ITEMREV,       ASMNODE_QLN_VERSION,    ASMNODE_QLN_TO_PRIM_FOLDER,
        ASMNODE_QLN_PRIM_FOLDER,     ASMNODE_QLN_TO_SEC_FOLDER, ASMNODE_QLN_SEC_FOLDER, ASMNODE_QLN_FOLDER_TO_FILE,
        ASMNODE_QLN_VERSION_TO_FILE, ASMNODE_QLN_FILE};
    for (asmnode_qln_slot slot : slots)
        if (OrvQLNEntity* entity = node->GetQlnEntity(slot))
            file->AddAddtlEntity(entity);
}

void AsmQLNEntities::AddAddtlEntities(AsmLink* link)
{
    OrvQLNFile* file = OrvQLNFile::GetInstance();
    if (link == nullptr)
        return;
    if (file->GetDebugLevel() >= 1)
        OrvQuorel::DebugOutput("OrvQLNFile::AddAddtlEntities",
                               "Adding additional entities for link >" + link->GetInstanceName() + "<");
    file->AddAddtlEntity(link->GetQlnEntity());
}

// The value matters only when setting. Without a node or a file entity nothing changes and a debug
// line is the only trace, so callers get no sign of it.
void AsmQLNEntities::SetOrUnsetQlnMirrorAttribute(AsmNode* node, int set, const std::string& value)
{
    const std::string context = "OrvNXMetaDataMgr::SetOrUnsetQlnMirrorAttribute";
    const std::string attribute = "j0NXMirrorSource";
    OrvQLNEntity* file = node != nullptr ? node->GetQlnFileEntity() : nullptr;
    if (file == nullptr)
    {
        OrvQuorel::DebugOutput(context, "Missing qln entity");
        return;
    }
    if (set != 0)
    {
        file->SetAttrVal(attribute, value, ORV_QLN_ATTR_ENCODING_UTF8);
        return;
    }
    if (file->HasAttr(attribute) == 0 || file->IsAttrActive(attribute) == 0)
        return;
    // The warning is written before the switch-off, so that it quotes the value while the
    // attribute is still active.
    OrvQuorel::Output("Deactivating mirror attribute " + attribute + " = >" + file->GetAttrVal(attribute) + "< on >" +
                          node->GetExternalName() + "<",
                      "", ORV_OUT_WARNING);
    file->ActivateAttr(attribute, 0);
}

std::string AsmQLNEntities::GetArtificialAssemblyText(const std::string& partNumber)
{
    return "Artificial Assembly File for [" + partNumber + "]";
}

void AsmQLNEntities::SetArtificialAttributes(OrvQLNEntity* entity, const std::string& partNumber,
                                             const std::string& fileName)
{
    const int mode = OrvQLNRunModes::GetQlnMode();
    if (entity == nullptr || (mode != 1 && mode != 4))
        return;
    // The class is looked at first: an assembly entity gets the assembly texts whatever its file
    // name is, and the ".jt" ending matters for the other classes only.
    const bool assembly = entity->GetClass() == "j0NXAsm";
    const bool jt = OrvStringTools::EndsWith(fileName, ".jt");
    if (!assembly && !jt)
        return;
    const std::string creator =
        std::string("Created during Quellin ") + (OrvOpt::QuorelQlnExport() ? "export" : "import") + " processing";
    if (assembly)
    {
        entity->SetAttrVal("Dataitemdesc", GetArtificialAssemblyText(partNumber), ORV_QLN_ATTR_ENCODING_UTF8);
        entity->SetAttrVal("J0creator", creator, ORV_QLN_ATTR_ENCODING_UTF8);
        return;
    }
    const std::string mirroredTag = "_TZR_MIRRORED";
    const bool mirrored = OrvStringTools::Contains(fileName, mirroredTag);
    const bool wrapper = OrvOpt::QuorelJTInstantiation() == OrvOptEnum::QuorelJTInstantiation::JtAsWrapper;
    if (!mirrored && !wrapper)
        return;
    // With the wrapper option, "a_TZR_MIRRORED.jt" gives "Wrapper PRT for Mirrored JT from
    // [a.jt]"; without it the text is "Mirrored JT from [a.jt]". A plain "a.jt" gets this far only
    // with the wrapper option.
    const std::string description = std::string(wrapper ? "Wrapper PRT for " : "") + (mirrored ? "Mirrored " : "") +
                                    "JT from [" + OrvStringTools::ReplaceSubString(fileName, mirroredTag, "") + "]";
    entity->SetAttrVal("Dataitemdesc", description, ORV_QLN_ATTR_ENCODING_UTF8);
    entity->SetAttrVal("J0creator", creator, ORV_QLN_ATTR_ENCODING_UTF8);
    if (mirrored && wrapper)
    {
        // A mirrored JT that is wrapped is stored as a part, so its paths follow: "x/a.jt" becomes
        // "x/a_jt.prt". An attribute the entity lacks is not added.
        for (const char* name : {"Relativepath", "Workingrelativepath"})
        {
            if (entity->HasAttr(name) != 0)
            {
                entity->SetAttrVal(name, OrvStringTools::ReplaceSubString(entity->GetAttrVal(name), ".jt", "_jt.prt"),
                                   ORV_QLN_ATTR_ENCODING_UTF8);
            }
        }
    }
}
