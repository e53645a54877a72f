/*
 * Times a named phase of a run in one or more segments and keeps an estimate of its length beside
 * the measured time. Start() and End() take ticks from OrvLogContext, add each segment to the
 * total and tell OrvMeasuredTaskMgr which accumulated task is active. The estimate is the average
 * of the influencing parameters plus a fixed increment, worked out again after it was marked
 * invalid. Finalize() then replaces the expected time by the measured one but keeps the estimate,
 * so that GetRating() can compare the two.
 */
#include "base/log/OrvMeasuredTask.h"

#include <algorithm>
#include <cstdio>
#include <ctime>

#include "base/log/OrvInfluencingParameter.h"
#include "base/log/OrvLogContext.h"
#include "base/system/OrvTime.h"
#include "base/system/OrvSystemTools.h"
#include "base/strings/OrvStringTools.h"
#include "base/log/OrvMeasuredTaskMgr.h"
#include "base/log/OrvQuorel.h"

namespace
{
const char* const kPrefix = "[MEASURED TASK] ";

void Info(const std::string& text)
{
    OrvQuorel::Print(text, "", 3, 1, 0, 0, 0);
}

void Debug(const std::string& text)
{
    OrvQuorel::DebugOutput("", text, "", 0, 1, 0, 0, 0);
}

void Severe(const std::string& text)
{
    OrvQuorel::PrintSevereWarning(text, "", 0, 1, 0, 0, 0);
}
} // namespace

OrvMeasuredTask::OrvMeasuredTask()
{
    Init();
}

OrvMeasuredTask::OrvMeasuredTask(const std::string& name, int start)
{
    // Init() clears the name, so it has to run before SetName(), and Start() comes last because
    // its messages carry the name.
    Init();
    SetName(name);
    if (start != 0)
        Start();
}

OrvMeasuredTask::~OrvMeasuredTask()
{
    // The task owns its parameters; AddInfluencingParameter() lets a pointer in once, so none is
    // deleted twice.
    for (OrvInfluencingParameter* parameter : mInfluencingParameters)
        delete parameter;
}

void OrvMeasuredTask::Init()
{
    mName.clear();
    mWasStarted = mIsStarted = mIsEnded = mIsFinalized = 0;
    mStartTimeStamp = "--:--:--";
    mEndTimeStamp = "--:--:--";
    mStartTickMSecs = mEndTickMSecs = mTotalTimeMSecs = 0;
    mExpectedSecs = 1;
    mEstimateSecs = 1;
    mEstimateValid = 0;
    mAbsIncSecs = 0;
    mAccumulated = 1;
    mDebugLevel = 0;
    if (OrvHooks::TestSwitchIsSetTo("OrvMeasuredTask") || OrvHooks::TestSwitchIsSetTo("ORVQLNDEBUG"))
        mDebugLevel = 1;
    // Tested last so that the higher level wins when several switches are set.
    if (OrvHooks::TestSwitchIsSetTo("OrvMeasuredTask2"))
        mDebugLevel = 2;
}

void OrvMeasuredTask::AddInfluencingParameter(OrvInfluencingParameter* parameter)
{
    if (parameter == nullptr)
        return;
    if (mDebugLevel >= 2)
        Debug(kPrefix + mName + " - Adding influencing parameter (" + parameter->GetDescription() + ")");
    if (std::find(mInfluencingParameters.begin(), mInfluencingParameters.end(), parameter) ==
        mInfluencingParameters.end())
        mInfluencingParameters.push_back(parameter);
    // Only marks the estimate as stale; callers that need the new figure at once follow up with
    // UpdateEstimate().
    mEstimateValid = 0;
}

void OrvMeasuredTask::SetAbsIncrement(int seconds)
{
    mAbsIncSecs = seconds;
    UpdateEstimate();
}

void OrvMeasuredTask::SetEstimate(int seconds)
{
    // Sets both figures directly; a later UpdateEstimate() on a task that is not finalized
    // computes them anew from the parameters and overwrites these.
    mExpectedSecs = seconds;
    mEstimateSecs = seconds;
}

void OrvMeasuredTask::UpdateEstimate()
{
    mEstimateValid = 0;
    ComputeEstimate();
}

void OrvMeasuredTask::ComputeEstimate()
{
    if (mIsFinalized != 0)
    {
        // The measured time takes the place of the expectation, while mEstimateSecs keeps the
        // original figure for the rating and the summary.
        mExpectedSecs = static_cast<int>(GetTotalSecs());
        return;
    }
    if (mEstimateValid != 0)
        return;
    mEstimateValid = 1;
    // The sum starts at 1 so that a task without parameters still gets one second. Parameters of
    // 20 and 31 seconds give 52, averaged to 26; an increment of 2 makes it 28.
    int sum = 1;
    for (OrvInfluencingParameter* parameter : mInfluencingParameters)
        sum += parameter->ComputeEstimateSecs();
    const int n = static_cast<int>(mInfluencingParameters.size());
    if (n > 1)
        sum /= n;
    // Integer division can bring it to 0: two parameters of 0 seconds give 1 / 2 = 0.
    if (sum == 0)
        sum = 1;
    sum += mAbsIncSecs;
    mExpectedSecs = sum;
    mEstimateSecs = sum;
    if (mDebugLevel >= 2)
    {
        std::string text =
            kPrefix + mName + " - Estimate the total time to " + std::to_string(mEstimateSecs) + " seconds";
        if (n >= 2)
            text += " (as the average of " + std::to_string(n) + " InfluParams)";
        Debug(text);
    }
}

void OrvMeasuredTask::Start()
{
    mWasStarted = 1;
    if (mDebugLevel >= 2)
        Debug(std::string(kPrefix) + "Starting >" + mName + "<, mTotalTimeMSecs = " + std::to_string(mTotalTimeMSecs));
    if (mIsStarted != 0)
        Severe(std::string(kPrefix) + "Starting >" + mName + "< a second time before End()!");
    if (mIsFinalized != 0)
        Severe(std::string(kPrefix) + "Starting the finalized task >" + mName + "<!");
    mStartTime = OrvLogContext::Now();
    mStartTimeStamp = OrvTime::TimeOfDay(mStartTime);
    mStartTickMSecs = OrvLogContext::TickMSecs();
    mIsStarted = 1;
    mIsEnded = 0;
    // A task that is not accumulated, like the main task, runs alongside the others and so does
    // not claim to be the active one.
    if (mAccumulated != 0)
        OrvMeasuredTaskMgr::GetInstance()->SetTaskActivation(this, 1);
}

void OrvMeasuredTask::End(int finalize)
{
    if (mIsEnded != 0)
        Severe(std::string(kPrefix) + "Finished >" + mName + "< a second time before a restart!");
    mEndTime = OrvLogContext::Now();
    mEndTimeStamp = OrvTime::TimeOfDay(mEndTime);
    mEndTickMSecs = OrvLogContext::TickMSecs();
    // Unsigned subtraction gives the right length even when the tick wraps within the segment:
    // from 0xFFFFFF00 to 0x00000100 is 512 ms.
    mTotalTimeMSecs += mEndTickMSecs - mStartTickMSecs;
    // Has to be cleared before Finalize(): while it is set, GetTotalMSecs() adds the running
    // segment on top of the total, which already contains it.
    mIsStarted = 0;
    mIsEnded = 1;
    if (mDebugLevel >= 2)
        Debug(std::string(kPrefix) + "Finished >" + mName + "< mTotalTimeMSecs = " + std::to_string(mTotalTimeMSecs));
    if (mAccumulated != 0)
        OrvMeasuredTaskMgr::GetInstance()->SetTaskActivation(this, 0);
    if (finalize != 0)
        Finalize();
}

void OrvMeasuredTask::Finalize()
{
    mIsFinalized = 1;
    UpdateEstimate();
}

uint32_t OrvMeasuredTask::GetRunningMSecs() const
{
    if (mWasStarted == 0)
        return 0;
    // Between segments this is the length of the last one, not 0.
    if (mIsStarted == 0)
        return mEndTickMSecs - mStartTickMSecs;
    return OrvLogContext::TickMSecs() - mStartTickMSecs;
}

uint32_t OrvMeasuredTask::GetTotalMSecs() const
{
    if (mWasStarted == 0)
        return 0;
    if (mIsStarted == 0)
        return mTotalTimeMSecs;
    return mTotalTimeMSecs + GetRunningMSecs();
}

int OrvMeasuredTask::GetRating() const
{
    const int m = static_cast<int>(GetTotalSecs());
    const int e = mEstimateSecs;
    if (m <= 5 && e <= 5)
        return 0;
    // An estimate of 0 cannot arise from ComputeEstimate; SetEstimate may
    // give one, and then any measured time is too long.
    if (e <= 0)
        return 2;
    // Measured time over estimate: 20 s against 10 s is 2.0 and rates 1, 3 s against 40 s is 0.075
    // and rates -2. From 0.75 to 1.33 the estimate counts as met.
    const double r = static_cast<double>(m) / e;
    if (r < 0.1)
        return -2;
    if (r < 0.75)
        return -1;
    if (r > 10.0)
        return 2;
    if (r > 1.33)
        return 1;
    return 0;
}

std::string OrvMeasuredTask::GetRatingString() const
{
    if (mIsFinalized == 0)
        return "<NOT FINALIZED>";
    switch (GetRating())
    {
    case -2: return "*** TOO SHORT ***";
    case -1: return "TOO  SHORT";
    case 1: return "TOO  LONG";
    case 2: return "*** TOO LONG  ***";
    default: return "";
    }
}

std::string OrvMeasuredTask::GetParamsString()
{
    std::string text;
    for (OrvInfluencingParameter* parameter : mInfluencingParameters)
        text += parameter->GetEstimateString();
    if (mAbsIncSecs > 0)
        text += "[AbsInc = " + std::to_string(mAbsIncSecs) + " secs]";
    return text;
}

std::string OrvMeasuredTask::GetSummaryLine(int indent)
{
    std::string line = std::string(indent > 0 ? static_cast<std::size_t>(indent) : 0, ' ');
    line += kPrefix;
    line += "| ";
    // The field widths 40, 10, 5 and 5 match the columns of the header that
    // OrvMeasuredTaskMgr::DumpSummary() prints.
    line += OrvStringTools::FillUp(mName, 40, false, ' ');
    line += "|  ";
    line += OrvStringTools::FillUp(std::to_string(GetTotalMSecs()), 10, true, ' ');
    line += " | ";
    line += OrvStringTools::FillUp(std::to_string(GetTotalSecs()), 5, true, ' ');
    line += " | ";
    line += OrvStringTools::FillUp(std::to_string(mEstimateSecs), 5, true, ' ');
    line += " | ";
    line += GetParamsString();
    if (mIsFinalized != 0)
        line += "[Finalized] ";
    if (mWasStarted == 0)
        line += "[WasNeverStarted] ";
    if (mAccumulated == 0)
        line += "[NotAccumulated] ";
    Info(line);
    return line;
}

void OrvMeasuredTask::Dump(int indent)
{
    const std::string prefix = std::string(indent > 0 ? static_cast<std::size_t>(indent) : 0, ' ') + kPrefix;
    Info(prefix + std::string(33, '='));
    Info(prefix + "name        = >" + mName + "<");
    Info(prefix + "isStarted   = >" + std::to_string(mIsStarted) + "<");
    Info(prefix + "isEnded     = >" + std::to_string(mIsEnded) + "<");
    Info(prefix + "estimate    = >" + std::to_string(mExpectedSecs) + "< secs");
    Info(prefix + "running for = >" + std::to_string(GetRunningSecs()) + "< secs");
    const float ratio =
        mExpectedSecs != 0 ? static_cast<float>(GetRunningSecs()) / static_cast<float>(mExpectedSecs) : 0.0f;
    Info(prefix + "run/est     = >" + std::string(OrvSystemTools::Ftoa(ratio, "%.7f")) + "<");
}
