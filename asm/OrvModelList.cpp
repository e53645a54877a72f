/*
 * Creates, finds and deletes models in a list kept in order of insertion, and tracks which one is
 * current. Lookups are linear and by key, and deletions reset the current pointer when it would be
 * left dangling.
 */
#include "asm/OrvModelList.h"

#include "asm/OrvModel.h"

OrvModelList* OrvModelList::smpInstance = nullptr;

OrvModelList* OrvModelList::GetInstance()
{
    if (smpInstance == nullptr)
        smpInstance = new OrvModelList();
    return smpInstance;
}

OrvModelList::~OrvModelList()
{
    Clear();
}

OrvModel* OrvModelList::AddModel(int type, const std::string& key)
{
    // Keys are not checked for duplicates; FindModel returns the earliest match.
    mModels.push_back(new OrvModel(type, key, false));
    return mModels.back();
}

OrvModel* OrvModelList::FindModel(const std::string& key) const
{
    for (OrvModel* model : mModels)
        if (model->GetKey() == key)
            return model;
    return nullptr;
}

OrvModel* OrvModelList::FindModelOrDefault(const std::string& key) const
{
    OrvModel* lastDefault = nullptr;
    for (OrvModel* model : mModels)
    {
        // An exact key match wins at once, even for "/NULL"; the default is considered only after
        // the whole list has been searched.
        if (model->GetKey() == key)
            return model;
        if (model->IsDefault())
            lastDefault = model;
    }
    return key == "/NULL" ? lastDefault : nullptr;
}

OrvModel* OrvModelList::GetDefaultModel() const
{
    // Returns the first flagged model, while the "/NULL" lookup takes the last, so the two differ
    // when several are flagged.
    for (OrvModel* model : mModels)
        if (model->IsDefault())
            return model;
    return nullptr;
}

long long OrvModelList::GetCurrentModelId() const
{
    return mCurrent == nullptr ? 0 : static_cast<long long>(mCurrent->GetId());
}

bool OrvModelList::SetCurrentModel(const std::string& key)
{
    // An unknown key does not keep the previous choice: the current model becomes null and the
    // result is false.
    mCurrent = FindModelOrDefault(key);
    return mCurrent != nullptr;
}

void OrvModelList::RemoveModel(const std::string& key)
{
    for (auto it = mModels.begin(); it != mModels.end(); ++it)
    {
        if ((*it)->GetKey() != key)
            continue;
        if (*it == mCurrent)
            mCurrent = nullptr;
        delete *it;
        mModels.erase(it);
        // Ends after the first match, because erase has invalidated the iterator; further models
        // with the same key remain.
        return;
    }
}

void OrvModelList::Clear()
{
    for (OrvModel* model : mModels)
        delete model;
    mModels.clear();
    mCurrent = nullptr;
}
