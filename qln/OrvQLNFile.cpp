#include "qln/OrvQLNFile.h"

#include <algorithm>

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
