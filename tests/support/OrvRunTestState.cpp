#include "tests/support/OrvRunTestState.h"

#include "run/AsmStructPasses.h"
#include "run/OrvQuorelStats.h"
#include "run/OrvRunState.h"
#include "run/OrvSubAssManager.h"

void OrvRunTestState::ResetRunState()
{
    OrvRunState::State() = OrvRunState::Statics();
}

void OrvRunTestState::ResetSubAssManager()
{
    OrvSubAssManager::State() = OrvSubAssManager::Statics();
    OrvSubAssManager::ClassifyHolder().reset();
    OrvSubAssManager::CopyStateOf() = OrvSubAssManager::CopyStatics();
    OrvSubAssManager::RoofStateOf() = OrvSubAssManager::RoofStatics();
}

void OrvRunTestState::ResetStats()
{
    OrvQuorelStats::Instance().Init();
}

void OrvRunTestState::ResetStatsHooks()
{
    OrvQuorelStats::Instance().mHooks = OrvQuorelStats::DefaultHooks();
}

void OrvRunTestState::ResetStructPasses()
{
    AsmStructPasses::State() = AsmStructPasses::Statics();
}
