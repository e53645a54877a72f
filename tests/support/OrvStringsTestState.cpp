/*
 * Overwrites the string tools' statics, the hook table and the base settings with default ones,
 * and drops the scratch buffer pool.
 */
#include "tests/support/OrvStringsTestState.h"

#include "base/strings/OrvBaseSettings.h"
#include "base/strings/OrvHooks.h"
#include "base/strings/OrvScratchBufferPool.h"
#include "base/strings/OrvStringTools.h"

void OrvStringsTestState::ResetStringTools()
{
    OrvStringTools::State() = OrvStringTools::Statics();
}

void OrvStringsTestState::ResetHooks()
{
    OrvHooks::Installed() = OrvHooks::Table();
    OrvBaseSettings::Set(OrvBaseSettings());
    // Comes last, so that no answer cached under the former hooks or settings is kept.
    OrvHooks::ResetTestSwitchCache();
}

void OrvStringsTestState::ResetScratchBufferPool()
{
    OrvScratchBufferPool::Holder().reset();
}
