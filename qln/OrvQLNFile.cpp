#include "qln/OrvQLNFile.h"

#include <algorithm>

#include "asm/AsmNode.h"
#include "qln/OrvQLNEntity.h"

namespace
{
std::unique_ptr<OrvQLNFile>& Instance()
{
    static std::unique_ptr<OrvQLNFile> instance;
    return instance;
}
} // namespace

OrvQLNFile* OrvQLNFile::GetInstance()
{
    std::unique_ptr<OrvQLNFile>& instance = Instance();
    if (instance == nullptr)
        instance.reset(new OrvQLNFile());
    return instance.get();
}

void OrvQLNFile::Reset()
{
    Instance().reset();
}

OrvQLNEntity* OrvQLNFile::AdoptEntity(std::unique_ptr<OrvQLNEntity> entity)
{
    mOwnedEntities.push_back(std::move(entity));
    return mOwnedEntities.back().get();
}

int OrvQLNFile::GetNextArtificialId()
{
    return ++mHighestId;
}

void OrvQLNFile::NoteEntityId(int id)
{
    mHighestId = std::max(mHighestId, id);
}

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
        if (std::find(mAddtlEntities.begin(), mAddtlEntities.end(), entity) == mAddtlEntities.end())
            mAddtlEntities.push_back(entity);
    }
}
