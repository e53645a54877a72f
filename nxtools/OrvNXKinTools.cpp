#include "nxtools/OrvNXKinTools.h"

#include "asm/AsmNode.h"
#include "asm/OrvNXKinematics.h"
#include "base/log/OrvQuorel.h"
#include "base/system/OrvFileTools.h"
#include "base/system/OrvFolderTools.h"
#include "base/system/OrvSystemTools.h"
#include "options/OrvOptionValue.h"
#include "qln/OrvQLNEntity.h"

namespace
{
bool& NoneFound()
{
    static bool none = false;
    return none;
}
} // namespace

void OrvNXKinTools::DumpAllKinematics(const std::string& directory, int withFiles, int indent)
{
    if (NoneFound() || OrvOptionValue::Text("QuorelJTInstantiation") == "JtAsWrapperOnly")
        return;
    int found = 0;
    for (const std::string& part : OrvFolderTools::ScanDir(directory, ".prt$", 1, 0, nullptr))
    {
        OrvNXKinematics kinematics(part, ORV_NXKIN_UNZIPPED);
        if (!OrvFolderTools::IsDir(kinematics.GetKinDirFullName()) || kinematics.GetNumSimFiles() == 0)
            continue;
        ++found;
        OrvQuorel::Print("Kinematics >" + kinematics.GetKinDirName() + "< in >" + directory + "<");
        if (withFiles)
            kinematics.Dump(indent + 2);
    }
    if (found == 0)
        NoneFound() = true;
}

void OrvNXKinTools::DeactivateContainedFiles(AsmNode* node)
{
    OrvQLNEntity* entity = node != nullptr ? node->GetQlnFileEntity() : nullptr;
    if (entity != nullptr && entity->HasAttr("Containedfiles"))
        entity->SetActivationAttr("Containedfiles", 0);
}

void OrvNXKinTools::ResetForTests()
{
    NoneFound() = false;
}
