// The members of OrvQLNFile that collect the QLN entities of the assembly
// structure: they need the structure's classes, which lie above the QLN file.
#include "asm/AsmLink.h"
#include "asm/AsmNode.h"
#include "asm/AsmStruct.h"
#include "base/log/OrvQuorel.h"
#include "qln/OrvMDManager.h"
#include "qln/OrvQLNFile.h"

// Feeds the QLN entities attached to assembly nodes and links into the QLN file, with one
// AddAddtlEntity call per entity. The structure overload acts only in QLN mode 1, where it demands
// that the file has been read and passes on just the nodes flagged as new files. It does not visit
// links, which have an overload of their own. From debug level 1 on, the file is dumped before and
// after, so the added entities can be told from the difference.
void OrvQLNFile::AddAddtlEntities(AsmStruct& structure)
{
    const char* context = "OrvQLNFile::AddAddtlEntities";
    if (m_debugLevel >= 1)
    {
        Debug(context, "Entering");
        structure.Dump();
        Dump();
    }
    // Only the export repair writes the entities of the files this run made.
    if (OrvMDManager::GetQlnMode() == 1)
    {
        if (HasBeenRead() == 0)
            OrvQuorel::Abort("Qln file has not yet been read in export repair mode", 1);
        OrvQuorel::DebugOutput(context, "Adding additional Entities to OrvQLNFile");
        for (int i = 0; i < structure.GetNumNodes(); ++i)
        {
            AsmNode* node = structure.GetNode(i);
            if (node == nullptr || node->IsNewFile() == 0)
                continue;
            if (m_debugLevel >= 1)
                Debug(context, "Node >" + node->GetAddressText() + "< represents a newly created file");
            AddAddtlEntities(node);
        }
    }
    if (m_debugLevel >= 1)
    {
        Debug(context, "Exiting");
        Dump();
    }
}

void OrvQLNFile::AddAddtlEntities(AsmNode* node)
{
    if (node == nullptr)
        return;
    if (m_debugLevel >= 1)
        Debug("OrvQLNFile::AddAddtlEntities", "Adding additional entities for node:");
    // The entities are handed over in this order: master, item revision and version first, the
    // folders with their relations next, and the file last. A slot without an entity yields null
    // and is skipped, so a node may fill just some of them.
    const asmnode_qln_slot slots[] = {
        ASMNODE_QLN_MASTER,          ASMNODE_QLN_ITEMREV,       ASMNODE_QLN_VERSION,    ASMNODE_QLN_TO_PRIM_FOLDER,
        ASMNODE_QLN_PRIM_FOLDER,     ASMNODE_QLN_TO_SEC_FOLDER, ASMNODE_QLN_SEC_FOLDER, ASMNODE_QLN_FOLDER_TO_FILE,
        ASMNODE_QLN_VERSION_TO_FILE, ASMNODE_QLN_FILE};
    for (asmnode_qln_slot slot : slots)
        if (OrvQLNEntity* entity = node->GetQlnEntity(slot))
            AddAddtlEntity(entity);
}

void OrvQLNFile::AddAddtlEntities(AsmLink* link)
{
    if (link == nullptr)
        return;
    if (m_debugLevel >= 1)
        Debug("OrvQLNFile::AddAddtlEntities", "Adding additional entities for link >" + link->GetInstanceName() + "<");
    AddAddtlEntity(link->GetQlnEntity());
}
