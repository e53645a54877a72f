/*
 * Gives each model a process-wide number and keeps its own copies of styling records by object id.
 * Records are cloned on the way in and deleted on replacement, clearing or destruction, so callers
 * keep ownership of what they pass.
 */
#include "asm/OrvModel.h"

#include "base/log/OrvLog.h"
#include "base/strings/OrvStyling.h"

namespace
{
OrvModel::Statics gState;
}

// The counter is raised before use, so the first model gets id 1 and 0 stays free to mean no
// model.
OrvModel::OrvModel(int type, const std::string& key, bool isDefault)
    : mType(type), mKey(key), mId(++gState.lastModelId), mDefault(isDefault)
{
}

OrvModel::~OrvModel()
{
    ClearStylings();
}

void OrvModel::AddStyling(int id, const OrvStyling* styling)
{
    if (styling == nullptr)
        return;
    // Cloned before the old record is deleted, so passing the very record already stored under
    // this id still works.
    OrvStyling* copy = styling->Clone();
    auto found = mStylings.find(id);
    if (found != mStylings.end())
    {
        delete found->second;
        found->second = copy;
    }
    else
        mStylings.emplace(id, copy);
}

void OrvModel::ClearStylings()
{
    for (auto& entry : mStylings)
        delete entry.second;
    mStylings.clear();
}

// The model keeps ownership; the pointer is good until that id is restyled or the stylings are
// cleared.
const OrvStyling* OrvModel::GetStyling(int id) const
{
    auto found = mStylings.find(id);
    return found == mStylings.end() ? nullptr : found->second;
}

void OrvModel::Dump(OrvLog* log) const
{
    if (log == nullptr)
        return;
    *log << "OrvModel - " << mKey << "\n";
    *log << std::string(40, '=') << "\n";
    *log << "Name:           " << mName << "\n";
    *log << "Description:    " << mDescription << "\n";
    *log << "ID:             " << static_cast<long long>(mId) << "\n";
    *log << "\n";
}

OrvModel::Statics& OrvModel::State()
{
    return gState;
}
