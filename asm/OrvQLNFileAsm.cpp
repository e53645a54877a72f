// The member of OrvQLNFile that collects the QLN entities of an assembly node.
#include <algorithm>

#include "asm/AsmNode.h"
#include "qln/OrvQLNFile.h"

void OrvQLNFile::AddAddtlEntities(AsmNode* node)
{
    if (node == nullptr)
        return;
    const asmnode_qln_slot slots[] = {
        ASMNODE_QLN_MASTER,          ASMNODE_QLN_ITEMREV,       ASMNODE_QLN_VERSION,    ASMNODE_QLN_TO_PRIM_FOLDER,
        ASMNODE_QLN_PRIM_FOLDER,     ASMNODE_QLN_TO_SEC_FOLDER, ASMNODE_QLN_SEC_FOLDER, ASMNODE_QLN_FOLDER_TO_FILE,
        ASMNODE_QLN_VERSION_TO_FILE, ASMNODE_QLN_FILE};
    for (asmnode_qln_slot slot : slots)
    {
        OrvQLNEntity* entity = node->GetQlnEntity(slot);
        if (entity == nullptr)
            continue;
        if (std::find(m_addtlEntities.begin(), m_addtlEntities.end(), entity) == m_addtlEntities.end())
            m_addtlEntities.push_back(entity);
    }
}
