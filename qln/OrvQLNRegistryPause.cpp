/*
 * Counts the living pause objects, so nested pauses stay active until the last one ends.
 */
#include "qln/OrvQLNRegistryPause.h"

namespace
{
int g_Pauses = 0;
}

OrvQLNRegistryPause::OrvQLNRegistryPause()
{
    ++g_Pauses;
}

OrvQLNRegistryPause::~OrvQLNRegistryPause()
{
    --g_Pauses;
}

bool OrvQLNRegistryPause::IsActive()
{
    return g_Pauses > 0;
}
