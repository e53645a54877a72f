/*
 * Declares a stopwatch for one phase that can be started and ended several times and is finalized
 * at the end. Parameters and a fixed increment lead to an estimate, and the measured milliseconds
 * add up beside it for the rating and the summary. The expected order is Start(), End(), then
 * Finalize(), or End() with a nonzero argument in place of the last two.
 */
#pragma once

#include <cstdint>
#include <vector>
#include <string>

class OrvInfluencingParameter;

// One named, timed phase of a run with an estimate of its duration. Run
// segments accumulate: a task can be ended and started again.
class OrvMeasuredTask
{
public:
    OrvMeasuredTask();
    OrvMeasuredTask(const std::string& name, int start);
    virtual ~OrvMeasuredTask();

    // The destructor deletes the parameters, so a copy sharing the pointers would delete them a
    // second time.
    OrvMeasuredTask(const OrvMeasuredTask&) = delete;
    OrvMeasuredTask& operator=(const OrvMeasuredTask&) = delete;

    void Init();
    void SetName(const std::string& name) { mName = name; }
    const std::string& GetName() const { return mName; }
    void SetAccumulated(int accumulated) { mAccumulated = accumulated; }
    int IsAccumulated() const { return mAccumulated; }

    void AddInfluencingParameter(OrvInfluencingParameter* parameter);
    void SetAbsIncrement(int seconds);
    void SetEstimate(int seconds);
    void UpdateEstimate();
    void ComputeEstimate();

    void Start();
    void End(int finalize);
    void Finalize();

    uint32_t GetRunningMSecs() const;
    uint32_t GetRunningSecs() const { return GetRunningMSecs() / 1000; }
    uint32_t GetTotalMSecs() const;
    uint32_t GetTotalSecs() const { return GetTotalMSecs() / 1000; }

    int WasStarted() const { return mWasStarted; }
    int IsStarted() const { return mIsStarted; }
    int IsEnded() const { return mIsEnded; }
    int IsFinalized() const { return mIsFinalized; }
    int GetExpectedSecs() const { return mExpectedSecs; }
    int GetEstimateSecs() const { return mEstimateSecs; }
    const std::string& GetStartTimeStamp() const { return mStartTimeStamp; }
    const std::string& GetEndTimeStamp() const { return mEndTimeStamp; }

    int GetRating() const;
    std::string GetRatingString() const;
    std::string GetParamsString();
    std::string GetSummaryLine(int indent);
    void Dump(int indent);

private:
    std::string mName;
    int mDebugLevel = 0;
    int mWasStarted = 0;
    int mIsStarted = 0;
    int mIsEnded = 0;
    int mIsFinalized = 0;
    int64_t mStartTime = 0;
    int64_t mEndTime = 0;
    uint32_t mStartTickMSecs = 0;
    uint32_t mEndTickMSecs = 0;
    // Sum of the ended segments; the running one is added on reading.
    uint32_t mTotalTimeMSecs = 0;
    std::string mStartTimeStamp;
    std::string mEndTimeStamp;
    std::vector<OrvInfluencingParameter*> mInfluencingParameters; // owned, each once
    int mEstimateValid = 0;
    // The estimate at first, the measured seconds once the task is finalized.
    int mExpectedSecs = 1;
    // Not touched by finalizing.
    int mEstimateSecs = 1;
    int mAbsIncSecs = 0;
    // Not 0: counted in the manager's sums and registered there as the active task while running.
    int mAccumulated = 1;
};
