#include "masterdata/OrvMDManager.h"

#include <string>

#include "options/OrvOptionValue.h"
#include "qln/OrvQLNRunModes.h"

namespace
{
bool g_FtrExtMaster = false;
} // namespace

int OrvMDManager::GetQlnSubMode()
{
    return OrvQLNRunModes::GetQlnSubMode();
}

int OrvMDManager::GetQlnMode()
{
    return OrvQLNRunModes::GetQlnMode();
}

void OrvMDManager::SetQlnMode(int mode)
{
    OrvQLNRunModes::SetQlnMode(mode);
}

void OrvMDManager::SetQlnFolderWriteMode(int mode)
{
    OrvQLNRunModes::SetQlnFolderWriteMode(mode);
}

int OrvMDManager::GetQlnFolderWriteMode()
{
    return OrvQLNRunModes::GetQlnFolderWriteMode();
}

void OrvMDManager::Initialize()
{
    g_FtrExtMaster = OrvOptionValue::Text("QuorelMetaDataMaster") == "V5FtrExt";
}

bool OrvMDManager::IsFtrExtMaster()
{
    return g_FtrExtMaster;
}

void OrvMDManager::Reset()
{
    g_FtrExtMaster = false;
    OrvQLNRunModes::Reset();
}
