// The driver utilities' lookups and checks of single files.

#include "base/log/OrvQuorel.h"
#include "options/OrvOpt.h"
#include "base/system/OrvFileTools.h"
#include "qln/OrvQLNEntity.h"
#include "qln/OrvQLNFile.h"
#include "run/OrvQuorelUtils.h"

std::string OrvQuorelUtils::GetFallbackInstName(std::string& out, const void* /*object*/)
{
    out.clear();
    return out;
}

OrvQLNEntity* OrvQuorelUtils::GetFileEntity(const std::string& file, int byRelativePath)
{
    OrvQLNFile* qln = OrvQLNFile::GetInstance();
    // A missing instance and an unread file are treated alike. Callers get null here and also when
    // no entity matches; only the warning tells the two cases apart.
    if (qln == nullptr || qln->HasBeenRead() == 0)
    {
        OrvQuorel::Output("Internal error in OrvQuorelUtils::GetFileEntity, qln file has not been read", "",
                          ORV_OUT_WARNING);
        return nullptr;
    }
    const std::string attribute = byRelativePath != 0 ? "Relativepath" : "J0originalfilename";
    // The comparison is exact, letter case included. When several file entities carry the same
    // value, the first in the order of GetEntities wins.
    for (OrvQLNEntity* entity : qln->GetEntities())
        if (entity != nullptr && entity->IsFile() != 0 && entity->GetAttrVal(attribute) == file)
            return entity;
    return nullptr;
}

void OrvQuorelUtils::VerifyLowerCasing(const std::string& child, const std::string& father)
{
    using Verify = OrvOptEnum::QuorelVerifyLowerCasing;
    const Verify mode = OrvOpt::QuorelVerifyLowerCasing();
    if (mode == Verify::No)
        return;
    // With the child "/w/Bolt.prt" and the name "/w/bolt.prt" coming back from the file system,
    // the texts differ and the report is built. Equal texts end the check silently.
    const std::string onDisk = OrvFileTools::GetPhysicalFileName(child);
    if (onDisk == child)
        return;
    const std::string childName = OrvFileTools::GetFileName(child);
    // Without a father the report names only the child; otherwise the father comes first, to show
    // which file holds the reference.
    std::string report = father.empty() ? ">" + childName + "< exists on the file system,"
                                        : ">" + OrvFileTools::GetFileName(father) + "< references child file >" +
                                              childName + "< , which exists on the file system,";
    report += "\n             but with different upper/lower casing: >" + onDisk + "<.\n";
    report += "\n             This may mess up subsequent processes,";
    report += "\n             and should be cleaned up via Catia/SendTo or Catia/SaveManagement command prior to "
              "import !";
    // Strict ends the run; any other mode that gets this far only warns, and the caller carries
    // on.
    if (mode == Verify::Strict)
        OrvQuorel::AbortWithCode(251, report);
    else
        OrvQuorel::Output(report, "", ORV_OUT_WARNING);
}
