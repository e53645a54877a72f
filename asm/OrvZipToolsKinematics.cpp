// The member of OrvZipTools that reads the files of a kinematics folder.
#include "base/strings/OrvHooks.h"
#include "base/system/OrvZipTools.h"
#include "asm/OrvNXKinematics.h"

namespace
{
// Adds the files of a kinematics object to a QLN entity by reducing its name and flag pairs to a
// list of names, which goes to the list overload of AddContainedFiles. The flag plays no part in
// the choice. A null kinematics object is reported through the abort hook and adds nothing.
std::string InternalError(const char* function, int line, const std::string& detail)
{
    return OrvHooks::InternalError(function, line, "OrvZipTools.cpp", detail);
}
} // namespace

void OrvZipTools::AddContainedFiles(OrvQLNEntity* entity, OrvNXKinematics* kinematics)
{
    if (!kinematics)
    {
        OrvHooks::Abort(InternalError("OrvZipTools::AddContainedFiles", __LINE__, "NULL ptr"));
        return;
    }
    std::list<std::string> names;
    for (const auto& [name, flag] : kinematics->GetRelFiles())
    {
        (void)flag;
        names.push_back(name);
    }
    AddContainedFiles(entity, names);
}
