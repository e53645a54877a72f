/*
 * Overwrites the master-data statics with fresh ones; the manager's reset takes the QLN run modes
 * and the utilities along.
 */
#include "tests/support/OrvMasterDataTestState.h"

#include "masterdata/OrvMDManager.h"
#include "masterdata/OrvMDUtils.h"
#include "tests/support/OrvQLNTestState.h"

void OrvMasterDataTestState::ResetMDManager()
{
    OrvMDManager::State() = OrvMDManager::Statics();
    // This also leaves the run's inputs unsettled, with both QLN modes at 0.
    OrvQLNTestState::ResetRunModes();
    ResetMDUtils();
}

void OrvMasterDataTestState::ResetMDUtils()
{
    OrvMDUtils::State() = OrvMDUtils::Statics();
}
