#include "nxtools/OrvNXKinTools.h"

#include <list>

#include "asm/AsmNode.h"
#include "asm/OrvNXKinematics.h"
#include "base/log/OrvQuorel.h"
#include "base/strings/OrvStringTools.h"
#include "base/system/OrvFileTools.h"
#include "base/system/OrvFolderTools.h"
#include "base/system/OrvSystemTools.h"
#include "options/OrvOptionValue.h"
#include "qln/OrvQLNEntity.h"

namespace
{
// -1 before the first dump, then the number the last dump found.
int& LastDumpCount()
{
    static int count = -1;
    return count;
}

bool HasFileEndingIn(const std::list<std::string>& names, const std::string& suffix)
{
    for (const std::string& name : names)
        if (OrvStringTools::EndsWith(OrvStringTools::ToLower(name), suffix))
            return true;
    return false;
}
} // namespace

void OrvNXKinTools::DumpAllKinematics(const std::string& path, int onlyValid, int kinds)
{
    if (LastDumpCount() == 0)
        return;
    if (OrvOptionValue::Text("QuorelJTInstantiation") == "JtAsWrapperOnly")
        return;
    if (path.empty() || OrvFileTools::FileExists(path) == 0)
    {
        OrvQuorel::Output(">" + path + "< does not exist", "", ORV_OUT_WARNING);
        return;
    }
    const std::string dir = OrvFolderTools::IsDir(path) != 0 ? path : OrvFileTools::GetDirPath(path);
    std::list<std::string> found;
    // Zipped kinematics are not looked for: only folders beside their root part.
    if (kinds != 1)
    {
        for (const std::string& name : OrvFolderTools::ScanDir(dir, "*", 2, 1, nullptr))
        {
            const std::string kinDir = dir + "/" + name;
            if (OrvFileTools::FileExists(dir + "/" + name + ".prt") == 0)
                continue;
            const std::list<std::string> files = OrvFolderTools::ScanDir(kinDir, "*", 1, 1, nullptr);
            const bool valid = HasFileEndingIn(files, ".sim") && !HasFileEndingIn(files, ".fem");
            if (!valid)
            {
                OrvQuorel::Output("Detected a file conglomerate in subdir [" + name +
                                      "] that looks like an NX kinematics, but cannot be processed",
                                  "Reason: no single simulation without its model", ORV_OUT_WARNING);
                if (onlyValid != 0)
                    continue;
            }
            found.push_back(kinDir);
        }
    }
    for (const std::string& kinDir : found)
        OrvFolderTools::DumpDir(kinDir, "*", 0, 1, 0, 0, 0);
    LastDumpCount() = static_cast<int>(found.size());
}

void OrvNXKinTools::DeactivateContainedFiles(AsmNode* node)
{
    OrvQLNEntity* entity = node != nullptr ? node->GetQlnFileEntity() : nullptr;
    if (entity != nullptr && entity->HasAttr("Containedfiles"))
        entity->SetActivationAttr("Containedfiles", 0);
}

void OrvNXKinTools::ResetForTests()
{
    LastDumpCount() = -1;
}
