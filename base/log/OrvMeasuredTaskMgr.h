#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "base/log/OrvTachometer.h"

class OrvMeasuredTask;

// Owns the measured tasks of a run: registry, the one active accumulated
// task, calibration, estimates and their sums, the summary table and the
// progress written into the progress-meter file. With task measuring off
// every operation returns at once and hands out no task.
class OrvMeasuredTaskMgr
{
public:
    static OrvMeasuredTaskMgr* GetInstance();

    virtual ~OrvMeasuredTaskMgr();

    // ---- Registry, activation, calibration
    void Initialize();
    int IsMeasuring() const { return mDoMeasureTasks; }
    OrvMeasuredTask* GetOrCreateTask(const std::string& name, int start, int* created = nullptr);
    OrvMeasuredTask* GetTask(const std::string& name);
    void RemoveTask(const std::string& name);
    void FinalizeTask(const std::string& name);
    void SetTaskActivation(OrvMeasuredTask* task, int activate);
    void SetEstimateQuality(ORV_TASKMEASURE_QTY quality) { mEstimateQuality = quality; }
    ORV_TASKMEASURE_QTY GetEstimateQuality() const { return mEstimateQuality; }
    void Calibrate();
    double GetCalibrationFactor() const { return mCalibrationFactor; }
    void DeltaWriteTachometerFile();
    // From now on the run writes no progress file (its place holds a file the run reads).
    void DropTachometerFile();
    void EndMainTask();
    void RateAllTasks(int flag);

    // ---- Estimates
    void AddFileParameter(OrvMeasuredTask* task, const std::string& file, double factor);
    void AddDirItemsParameter(OrvMeasuredTask* task, const std::string& path,
                              const std::map<std::string, int>& extensions, double factor, int category);
    OrvMeasuredTask* GetOrCreateTaskForFile(const std::string& file, const std::string& name, int start, double factor);
    OrvMeasuredTask* GetOrCreateTaskForDirItems(const std::string& path, const std::map<std::string, int>& extensions,
                                                const std::string& name, int start, double factor, int category);

    // The main task measures the run's input (a file or a folder).
    void SetupMainTask(const std::string& input);
    // The QLN mode of the run decides which tasks are set up (the estimates
    // that count the master structure: OrvTaskEstimates).
    void SetupEstimatesForFiles(int qlnMode);

    int GetEstimateInSeconds();
    int GetTotalEstimateSecs();
    int GetTotalSecs();
    uint32_t GetTotalMSecs();
    int GetMainTaskExpectedSecs();
    uint32_t GetMainTaskRunningMSecs();
    void DumpSummary(int indent);

    // ---- Progress and sub-process tasks
    void WriteTachometerFile(int fixedProgress);
    void SetupForSubprocs(int count, int first, int last);
    OrvMeasuredTask* GetSubprocTask(int index);
    int GetSubprocRangeMin();
    int GetSubprocRangeMax(int index);
    static std::string GetSubprocTaskName(int index);
    void AddTask(OrvMeasuredTask* task);
    OrvMeasuredTask* GetActiveTask() const { return mActiveTask; }
    OrvMeasuredTask* GetMainTask() const { return mMainTask; }
    int GetNumSubProcs() const { return mNumSubProcs; }
    int IsSetUpForSubprocs() const { return mIsSetUpForSubprocs; }
    const std::vector<OrvMeasuredTask*>& GetTasks() const { return mTasks; }
    int GetLastProgress() const { return mLastProgress; }
    int GetDecreasedProgress() const { return mDecreasedProgress; }

private:
    friend class OrvLogTestState;
    OrvMeasuredTaskMgr();
    OrvMeasuredTaskMgr(const OrvMeasuredTaskMgr&) = delete;
    OrvMeasuredTaskMgr& operator=(const OrvMeasuredTaskMgr&) = delete;

    int Scale(int sum) const;
    void Trace(int level, const std::string& text);
    // Takes a task out of the list without invalidating pointers to it.
    void Retire(OrvMeasuredTask* task);

    int mDebugLevel = 0;
    int mDoMeasureTasks = 0;
    ORV_TASKMEASURE_QTY mEstimateQuality = 1;
    int mDoCalibrate = 0;
    double mCalibrationFactor = 1.0;
    OrvMeasuredTask* mActiveTask = nullptr;
    OrvMeasuredTask* mMainTask = nullptr;
    std::vector<OrvMeasuredTask*> mTasks;
    std::string mTachometerFile;
    int mIsSetUpForSubprocs = 0;
    int mNumSubProcs = 0;

    // Tasks taken out of the list; callers may still hold them, so they
    // live as long as the manager.
    std::vector<OrvMeasuredTask*> mRetiredTasks;
    // State of the rate-limited trigger.
    int mDelta = -1;
    int64_t mLastRewrite = 0;
    std::string mTrackFile = "-1";
    // Progress last handed to the progress-meter file, and the computed
    // value of the latest call when it was lower.
    int32_t mLastProgress = 0;
    int32_t mDecreasedProgress = 0;

    static OrvMeasuredTaskMgr* smpInstance;
};
