// The run's QLN mode of OrvMDManager; the default entities, which need the
// assembly nodes, are built in masterdata/.
#include "qln/OrvMDManager.h"

namespace
{
int g_QlnMode = ORV_QLN_MODE_UNKNOWN;
} // namespace

int OrvMDManager::GetQlnMode()
{
    return g_QlnMode;
}

void OrvMDManager::SetQlnMode(int mode)
{
    g_QlnMode = mode;
}

void OrvMDManager::Reset()
{
    g_QlnMode = ORV_QLN_MODE_UNKNOWN;
}
