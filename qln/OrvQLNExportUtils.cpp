/*
 * Numbers keys for the whole process: a map remembers them, and the QLN file's highest entity id
 * supplies the next number.
 */
#include "qln/OrvQLNExportUtils.h"

#include <unordered_map>

#include "qln/OrvQLNFile.h"

namespace
{
std::unordered_map<std::string, std::string>& Ids()
{
    static std::unordered_map<std::string, std::string> ids;
    return ids;
}
} // namespace

std::string OrvQLNExportUtils::GetIntQLNID(const std::string& key)
{
    auto found = Ids().find(key);
    if (found != Ids().end())
        return found->second;
    OrvQLNFile* file = OrvQLNFile::GetInstance();
    const int number = file->GetHighestEntityId() + 1;
    file->SetHighestEntityId(number);
    return Ids().emplace(key, std::to_string(number)).first->second;
}

void OrvQLNExportUtils::ResetIds()
{
    // The file's highest id stays raised, so a key asked for again gets a new number.
    Ids().clear();
}
