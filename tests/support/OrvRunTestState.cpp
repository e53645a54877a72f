/*
 * Resets the static state of the run layer and lets a test hand in the renamed old files. What
 * counts as run state lies partly in the run's inputs, so ResetRunState puts back both and leaves
 * the inputs unsettled.
 */
#include "tests/support/OrvRunTestState.h"

#include "run/AsmStructPasses.h"
#include "options/OrvRunInputs.h"
#include "tests/support/OrvOptionsTestState.h"
#include "run/OrvQuorelStats.h"
#include "run/OrvRunState.h"
#include "run/OrvSubAssManager.h"

void OrvRunTestState::ResetRunState()
{
    OrvRunState::State() = OrvRunState::Statics();
    // The folder, the mode and the directions are kept with the run's inputs.
    OrvOptionsTestState::UnsettleRunInputs();
    OrvRunInputs::Value& inputs = OrvRunInputs::Edit();
    // Supplies the defaults for the four fields below only; the QLN modes and other inputs keep
    // what a test has set.
    const OrvRunInputs::Value fresh;
    inputs.workingDir = fresh.workingDir;
    inputs.custMode = fresh.custMode;
    inputs.forward = fresh.forward;
    inputs.reverse = fresh.reverse;
}

void OrvRunTestState::ResetSubAssManager()
{
    OrvSubAssManager::State() = OrvSubAssManager::Statics();
    // The classification, the copy and the roof keep their state outside State(), so each is put
    // back separately.
    OrvSubAssManager::ClassifyHolder().reset();
    OrvSubAssManager::CopyStateOf() = OrvSubAssManager::CopyStatics();
    OrvSubAssManager::RoofStateOf() = OrvSubAssManager::RoofStatics();
}

void OrvRunTestState::SetRenamedOldFiles(const std::vector<std::string>& paths)
{
    // Replaces the list and does not add to it. ResetSubAssManager overwrites it, so call that
    // first.
    OrvSubAssManager::State().renamedOldFiles = paths;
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
