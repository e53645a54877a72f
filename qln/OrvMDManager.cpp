// The run's QLN mode of OrvMDManager; the default entities, which need the
// assembly nodes, are built in asm/.
#include "qln/OrvMDManager.h"

#include <string>

#include "options/OrvOptionValue.h"
#include "qln/OrvQLNRunModes.h"

namespace
{
int g_QlnMode = ORV_QLN_MODE_UNKNOWN;
int g_QlnFolderWriteMode = 0;
bool g_FtrExtMaster = false;

// The QLN entities read the mode through the run-mode table; whoever sets the
// mode links this file, so the table is filled before the first read.
[[maybe_unused]] const bool g_QlnModesInstalled = []
{
    OrvQLNRunModes::Install(&OrvMDManager::GetQlnMode, nullptr, nullptr, nullptr);
    return true;
}();
} // namespace

int OrvMDManager::GetQlnSubMode()
{
    if (OrvOptionValue::Text("QuorelScanDisallowed") == "Only")
        return 1;
    return OrvOptionValue::Text("QuorelJTInstantiation") == "JtAsWrapperOnly" ? 2 : 0;
}

int OrvMDManager::GetQlnMode()
{
    return g_QlnMode;
}

void OrvMDManager::SetQlnMode(int mode)
{
    g_QlnMode = mode;
}

void OrvMDManager::SetQlnFolderWriteMode(int mode)
{
    g_QlnFolderWriteMode = mode;
}

int OrvMDManager::GetQlnFolderWriteMode()
{
    return g_QlnFolderWriteMode;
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
    g_QlnMode = ORV_QLN_MODE_UNKNOWN;
    g_QlnFolderWriteMode = 0;
}
