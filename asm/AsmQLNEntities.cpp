#include "asm/AsmQLNEntities.h"

#include "asm/AsmLink.h"
#include "asm/AsmNode.h"
#include "asm/AsmStruct.h"
#include "base/log/OrvQuorel.h"
#include "qln/OrvQLNRunModes.h"
#include "qln/OrvQLNFile.h"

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
