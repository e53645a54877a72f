/*
 * Puts the logging singletons and statics back, by overwriting their members in place or, for the
 * task manager, by deleting the instance. The four resets do not call one another, so a test calls
 * those whose classes it has touched.
 */
#include "tests/support/OrvLogTestState.h"

#include "base/log/OrvLogContext.h"
#include "base/log/OrvMeasuredTaskMgr.h"
#include "base/log/OrvQuorel.h"
#include "base/log/OrvTachometer.h"
#include "nxwrapper/ORVNXSysUtils.h"

void OrvLogTestState::ResetQuorel()
{
    OrvQuorel& self = OrvQuorel::Instance();
    self.mStatus = 3;
    self.mErrorCode = 0;
    self.mSevereWarnings.clear();
    self.mNumSevereWarnings = 0;
    self.mSevereWarningKeys.clear();
    self.mMaxMemoryUsage = -1;
    self.mMaxSubProcMemoryUsage = -1;
    OrvQuorel::WriterOf() = OrvQuorel::WriterState();
}

void OrvLogTestState::ResetLogContext()
{
    OrvLogContext::SetClock(nullptr);
    ORVNXSysUtils_SetConsoleWarningCount(0);
}

void OrvLogTestState::ResetTachometer()
{
    OrvTachometer* self = OrvTachometer::GetInstance();
    self->mEstimatedOverallTime = 0;
    self->mEstimatedOverallProgress = 0;
    self->mTachometerFile.clear();
    OrvTachometer::State() = OrvTachometer::Statics();
}

void OrvLogTestState::ResetMeasuredTaskMgr()
{
    delete OrvMeasuredTaskMgr::smpInstance;
    // Without the null a second reset would delete the same object twice. Deleting null does
    // nothing, so a reset before first use is allowed.
    OrvMeasuredTaskMgr::smpInstance = nullptr;
}
