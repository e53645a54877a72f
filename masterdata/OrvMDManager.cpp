#include "masterdata/OrvMDManager.h"

namespace {
int g_QlnMode = ORV_QLN_MODE_UNKNOWN;
}

int OrvMDManager::GetQlnMode() { return g_QlnMode; }

void OrvMDManager::SetQlnMode(int mode) { g_QlnMode = mode; }

void OrvMDManager::Reset() { g_QlnMode = ORV_QLN_MODE_UNKNOWN; }
