/*
 * Keeps the register of measured tasks and turns their times and estimates into one progress
 * figure for the tachometer file. Initialize() reads the options, Calibrate() measures the speed
 * of the machine, SetupMainTask() and SetupEstimatesForFiles() create tasks with estimates, and
 * running tasks report back through SetTaskActivation(). WriteTachometerFile() sets the main
 * task's running time against the expected time and holds the last progress when the new one is
 * lower. With sub-processes, SetupForSubprocs() swaps the phase tasks for sub-process tasks. While
 * mDoMeasureTasks is 0 no task is created or looked up.
 */
#include "base/log/OrvMeasuredTaskMgr.h"

#include <algorithm>
#include <vector>

#include "base/log/OrvInfluencingParameter.h"
#include "base/log/OrvLogContext.h"
#include "base/strings/OrvBaseSettings.h"
#include "base/system/OrvSystemTools.h"
#include "base/log/OrvMeasuredTask.h"
#include "base/log/OrvQuorel.h"
#include "base/log/OrvTachometer.h"
#include "base/strings/OrvStringTools.h"
#include "base/system/OrvTmpFile.h"

OrvMeasuredTaskMgr* OrvMeasuredTaskMgr::smpInstance = nullptr;

namespace
{
const char* const kTaskMgrPrefix = "[MEASURED TASK] ";
const char* const kProgressFn = "OrvMeasuredTaskMgr::WriteTachometerFile";
const char* const kSubprocFn = "OrvMeasuredTaskMgr::SetupForSubprocs";

typedef std::map<std::string, int> Extensions;
const Extensions kPrt = {{"prt", 1}};
const Extensions kJt = {{"jt", 1}};
const Extensions kPrtJt = {{"prt", 1}, {"jt", 1}};

// One task of the file-based set-up: its first parameter is given to a task
// that the look-up creates, the second to the task in any case.
struct FileTaskRow
{
    const char* name;
    const Extensions* firstExtensions;
    int firstCategory;
    double firstFactorMode1; // modes 1 and 2 (and 5)
    double firstFactorMode4;
    const Extensions* secondExtensions; // null: none
    int secondCategory;
    double secondFactorMode1;
    double secondFactorMode4;
};

// Used for modes 1 and 4. Mode 4 lowers some of the weights: for OrvNXExport::PreProcessClosed the
// file size factor goes from 100 to 1 and the file count factor from 10 to 1.
const FileTaskRow kForwardFileTasks[] = {
    {"OrvNXExport::PreProcessClosed", &kJt, ORV_INFLUPARAM_FILESIZE, 100.0, 1.0, &kJt, ORV_INFLUPARAM_FILECOUNT, 10.0,
     1.0},
    {"OrvNXExport::OutOpen", &kPrtJt, ORV_INFLUPARAM_FILESIZE, 50.0, 50.0, &kJt, ORV_INFLUPARAM_FILECOUNT, 50.0, 1.0},
    {"OrvNXExport::RemoveInstanceLinks", &kPrt, ORV_INFLUPARAM_FILECOUNT, 2.0, 2.0, nullptr, 0, 0.0, 0.0},
    {"OrvNXExport::WriteAllFiles", &kPrt, ORV_INFLUPARAM_FILESIZE, 200.0, 200.0, &kPrt, ORV_INFLUPARAM_FILECOUNT, 20.0,
     20.0},
};

// Used for modes 2 and 5, which both take the mode 1 factors; the mode 4 columns repeat the same
// numbers.
const FileTaskRow kReverseFileTasks[] = {
    {"OrvNXScannerPDM::GetRootDocuments", &kPrt, ORV_INFLUPARAM_FILESIZE, 20.0, 20.0, &kPrt, ORV_INFLUPARAM_FILECOUNT,
     50.0, 50.0},
    {"OrvNXScannerPDM::CreateAsmStruct", &kPrt, ORV_INFLUPARAM_FILESIZE, 5.0, 5.0, &kPrt, ORV_INFLUPARAM_FILECOUNT,
     50.0, 50.0},
    {"OrvQLNExport::WriteAllFiles", &kPrtJt, ORV_INFLUPARAM_FILECOUNT, 10.0, 10.0, nullptr, 0, 0.0, 0.0},
};

void TaskInfo(const std::string& text)
{
    OrvQuorel::Print(text, "", 3, 1, 0, 0, 0);
}

void Warning(const std::string& text)
{
    OrvQuorel::Output(text, "", 2, 1, 0, 0, 0);
}

void TaskSevere(const std::string& text)
{
    OrvQuorel::PrintSevereWarning(text, "", 0, 1, 0, 0, 0);
}

std::string InternalError(const std::string& function, int line, const std::string& message)
{
    return OrvStringTools::InternalError(function, line, __FILE__, message);
}
} // namespace

// ---------------------------------------------------------------------------
// Instance
// ---------------------------------------------------------------------------

OrvMeasuredTaskMgr* OrvMeasuredTaskMgr::GetInstance()
{
    if (smpInstance == nullptr)
        smpInstance = new OrvMeasuredTaskMgr();
    return smpInstance;
}

OrvMeasuredTaskMgr::OrvMeasuredTaskMgr() = default;

OrvMeasuredTaskMgr::~OrvMeasuredTaskMgr()
{
    // Removal moves a task from the first list to the second, so deleting both lists frees it
    // once.
    for (OrvMeasuredTask* task : mTasks)
        delete task;
    for (OrvMeasuredTask* task : mRetiredTasks)
        delete task;
}

void OrvMeasuredTaskMgr::Trace(int level, const std::string& text)
{
    if (mDebugLevel >= level)
        TaskInfo(kTaskMgrPrefix + text);
}

void OrvMeasuredTaskMgr::Retire(OrvMeasuredTask* task)
{
    // A retired task must not stay active, or the next task to start would be reported as clashing
    // with it. The object itself lives on until the manager is destroyed, so pointers handed out
    // earlier by GetOrCreateTask() remain valid.
    if (task == mActiveTask)
        mActiveTask = nullptr;
    mRetiredTasks.push_back(task);
}

// ---------------------------------------------------------------------------
// Registry and activation
// ---------------------------------------------------------------------------

void OrvMeasuredTaskMgr::Initialize()
{
    mDebugLevel = 0;
    mDoMeasureTasks = OrvBaseSettings::Current().measureTasks ? 1 : 0;
    mCalibrationFactor = 1.0;
    mDoCalibrate = OrvHooks::TestSwitchIsSetTo("DontCalibrateTasks") ? 0 : 1;
    mActiveTask = nullptr;
    mMainTask = nullptr;
    mTachometerFile = OrvBaseSettings::Current().tachometerFile;
    OrvTachometer::GetInstance()->SetTachometerFile(mTachometerFile);
    // The quality rises as better estimates arrive: 2 after SetupMainTask(), 3 or 4 after
    // SetupEstimatesForFiles().
    mEstimateQuality = 1;
    mNumSubProcs = 0;
    mIsSetUpForSubprocs = 0;
    if (OrvHooks::TestSwitchIsSetTo("OrvMeasuredTaskMgr") || OrvHooks::TestSwitchIsSetTo("ORVQLNDEBUG"))
        mDebugLevel = 1;
    if (OrvHooks::TestSwitchIsSetTo("OrvMeasuredTaskMgr2"))
        mDebugLevel = 2;
}

OrvMeasuredTask* OrvMeasuredTaskMgr::GetOrCreateTask(const std::string& name, int start, int* created)
{
    // created is not written on this way out, so callers set it to 0 before the call.
    if (mDoMeasureTasks == 0)
        return nullptr;
    if (created != nullptr)
        *created = 0;
    OrvMeasuredTask* task = GetTask(name);
    if (task == nullptr)
    {
        if (created != nullptr)
            *created = 1;
        task = new OrvMeasuredTask(name, start);
        AddTask(task);
    }
    // A new task was already started by its constructor when start is set, so this starts only an
    // existing task that is idle; starting twice would log a severe warning.
    if (start != 0 && task->IsStarted() == 0)
        task->Start();
    return task;
}

OrvMeasuredTask* OrvMeasuredTaskMgr::GetTask(const std::string& name)
{
    if (mDoMeasureTasks == 0)
        return nullptr;
    // The search runs through the whole list to report a name used twice; in that case the later
    // task is returned.
    OrvMeasuredTask* found = nullptr;
    for (OrvMeasuredTask* task : mTasks)
    {
        if (task->GetName() != name)
            continue;
        if (found != nullptr)
            TaskSevere("Found two managed tasks with name >" + name + "<");
        found = task;
    }
    return found;
}

void OrvMeasuredTaskMgr::RemoveTask(const std::string& name)
{
    if (mDoMeasureTasks == 0)
        return;
    for (auto it = mTasks.begin(); it != mTasks.end(); ++it)
        if ((*it)->GetName() == name)
        {
            mRetiredTasks.push_back(*it);
            // erase() invalidates the iterator, so the loop ends here; a second task of the same
            // name would stay in the list.
            mTasks.erase(it);
            return;
        }
}

void OrvMeasuredTaskMgr::FinalizeTask(const std::string& name)
{
    if (mDoMeasureTasks == 0)
        return;
    if (OrvMeasuredTask* task = GetTask(name))
        task->Finalize();
}

// Called from Start() and End() of accumulated tasks, so that one is active at a time and their
// times do not overlap in the sums. A breach is logged as a severe warning, but the state still
// changes: the new task becomes active, or none is.
void OrvMeasuredTaskMgr::SetTaskActivation(OrvMeasuredTask* task, int activate)
{
    if (mDoMeasureTasks == 0)
        return;
    if (activate != 0)
    {
        if (task != nullptr && mActiveTask != nullptr)
            TaskSevere("Trying to activate task >" + task->GetName() + "< while task >" + mActiveTask->GetName() +
                       "< is already active");
        mActiveTask = task;
        return;
    }
    if (task == nullptr || mActiveTask == nullptr)
        TaskSevere("Wrong state in OrvMeasuredTaskMgr::SetTaskActivation");
    else if (task->GetName() != mActiveTask->GetName())
        TaskSevere("Trying to deactivate task >" + task->GetName() + "< while task >" + mActiveTask->GetName() +
                   "< is active");
    mActiveTask = nullptr;
}

// Counts how many rounds of arithmetic, memory and file work fit into two seconds of the log
// clock. A replacement clock has to move on, since nothing else ends the loop.
void OrvMeasuredTaskMgr::Calibrate()
{
    if (mDoMeasureTasks == 0)
        return;
    TaskInfo(std::string(kTaskMgrPrefix) + "Start    to calibrate the task measurement manager");
    OrvTmpFile file("CalibrationFile.txt", 0);
    double x = 10000000000.0;
    const uint32_t start = OrvLogContext::TickMSecs();
    uint32_t elapsed = 0;
    int count = 1;
    while (elapsed < 2000)
    {
        elapsed = OrvLogContext::TickMSecs() - start;
        x = x / 2.12542;
        x = x * 2.03296;
        std::vector<char> bytes(3333);
        const std::string blanks(3331, ' ');
        std::copy(blanks.begin(), blanks.end(), bytes.begin());
        file.AppendLine(std::string(OrvSystemTools::Ftoa(x, "%.7f")) + blanks);
        ++count;
    }
    // 400 rounds stand for factor 1.0. A machine that manages 800 gets 0.5 and so half the
    // estimated seconds, one that manages 200 gets 2.0. The limits 40 and 4000 correspond to
    // factors of 10 and 0.1. The count starts at 1, so the divisor is not zero.
    mCalibrationFactor = 400.0 / count;
    const std::string shown =
        std::string(OrvSystemTools::Ftoa(mCalibrationFactor, "%.7f")) + " (ct = " + std::to_string(count) + ")";
    if (count < 40 || count > 4000)
        Warning(std::string(kTaskMgrPrefix) + "Suspicious calibration factor = " + shown +
                ", progress bar may show unrealistic measures");
    else
        TaskInfo(std::string(kTaskMgrPrefix) + "Calibration factor = " + shown);
}

void OrvMeasuredTaskMgr::DeltaWriteTachometerFile()
{
    if (mDoMeasureTasks == 0)
        return;
    // -1 means the option has not been read yet. An interval of 0 or less switches the periodic
    // writing off.
    if (mDelta == -1)
        mDelta = OrvBaseSettings::Current().tachometerDelta;
    if (mDelta <= 0)
        return;
    const int64_t now = OrvLogContext::Now();
    // More than mDelta seconds must have passed: with 5, a write at second 100 is followed by the
    // next at 106 at the earliest.
    if (now - mLastRewrite <= mDelta)
        return;
    // Stamped before the write, so a call that comes in while the write is logging its lines finds
    // the interval still running and returns.
    mLastRewrite = now;
    if (mTrackFile == "-1")
        mTrackFile = OrvBaseSettings::Current().trackedTachometerFile;
    if (mTrackFile.empty())
        WriteTachometerFile(-1);
}

void OrvMeasuredTaskMgr::EndMainTask()
{
    // Ending with 1 also finalizes the main task, so its measured time becomes the expected one.
    // Without measuring, mMainTask is null and nothing happens.
    if (mMainTask != nullptr)
        mMainTask->End(1);
}

void OrvMeasuredTaskMgr::RateAllTasks(int flag)
{
    if (mDoMeasureTasks == 0)
        return;
    for (OrvMeasuredTask* task : mTasks)
        if (flag != 0 && task->IsFinalized() == 0 && task->WasStarted() != 0)
            Warning("Task >" + task->GetName() + "< has been started, but has not been finalized until the very end");
}

// ---------------------------------------------------------------------------
// Estimates
// ---------------------------------------------------------------------------

void OrvMeasuredTaskMgr::AddFileParameter(OrvMeasuredTask* task, const std::string& file, double factor)
{
    if (mDoMeasureTasks == 0 || task == nullptr)
        return;
    // The task takes ownership of the parameter. File and factor have to be in place before
    // UpdateEstimate(), which asks the parameter for its seconds; adding alone only marks the
    // estimate as stale.
    auto* parameter = new OrvInfluencingParameter(
        task->GetName(), OrvInfluencingParameter::GetCategoryName(ORV_INFLUPARAM_FILESIZE), ORV_INFLUPARAM_FILESIZE, 1);
    parameter->AddItem(file);
    parameter->SetFactor(factor);
    task->AddInfluencingParameter(parameter);
    task->UpdateEstimate();
}

void OrvMeasuredTaskMgr::AddDirItemsParameter(OrvMeasuredTask* task, const std::string& path,
                                              const std::map<std::string, int>& extensions, double factor, int category)
{
    // Same sequence as in AddFileParameter(), with the items gathered from a path. A null task is
    // accepted, so callers can pass on the result of a look-up unchecked.
    if (mDoMeasureTasks == 0 || task == nullptr)
        return;
    auto* parameter =
        new OrvInfluencingParameter(task->GetName(), OrvInfluencingParameter::GetCategoryName(category), category, 1);
    parameter->AddInfluencingDirItems(path, &extensions);
    parameter->SetFactor(factor);
    task->AddInfluencingParameter(parameter);
    task->UpdateEstimate();
}

OrvMeasuredTask* OrvMeasuredTaskMgr::GetOrCreateTaskForFile(const std::string& file, const std::string& name, int start,
                                                            double factor)
{
    int created = 0;
    OrvMeasuredTask* task = GetOrCreateTask(name, start, &created);
    // The parameter is added to a newly created task alone; adding it again at a later look-up
    // would change the average behind the estimate.
    if (task != nullptr && created != 0)
        AddFileParameter(task, file, factor);
    return task;
}

OrvMeasuredTask* OrvMeasuredTaskMgr::GetOrCreateTaskForDirItems(const std::string& path,
                                                                const std::map<std::string, int>& extensions,
                                                                const std::string& name, int start, double factor,
                                                                int category)
{
    int created = 0;
    OrvMeasuredTask* task = GetOrCreateTask(name, start, &created);
    if (task != nullptr && created != 0)
        AddDirItemsParameter(task, path, extensions, factor, category);
    return task;
}

void OrvMeasuredTaskMgr::SetupMainTask(const std::string& input)
{
    if (mDoMeasureTasks == 0)
        return;
    if (!OrvHooks::IsReverseActive())
    {
        mMainTask = GetOrCreateTaskForDirItems(input, kPrtJt, "OrvMain", 0, 100.0, ORV_INFLUPARAM_FILESIZE);
        // Adds a second parameter to the size-based one, so the main estimate is the average of a
        // file size and a file count figure.
        AddDirItemsParameter(mMainTask, input, kPrtJt, 100.0, ORV_INFLUPARAM_FILECOUNT);
        // An input ending in qln adds its own size as a third parameter, and the average is then
        // over three.
        if (OrvStringTools::EndsWith(input, "qln", false))
            AddFileParameter(mMainTask, input, 30000.0);
    }
    else
    {
        mMainTask = GetOrCreateTaskForDirItems(input, kPrtJt, "OrvMain", 0, 50.0, ORV_INFLUPARAM_FILESIZE);
        AddDirItemsParameter(mMainTask, input, kPrtJt, 75.0, ORV_INFLUPARAM_FILECOUNT);
    }
    if (mMainTask != nullptr)
    {
        // Has to come before Start(), which registers accumulated tasks as active: the main task
        // spans the phases, so it would clash with them there and its time would be counted twice
        // in the sums.
        mMainTask->SetAccumulated(0);
        mMainTask->Start();
    }
    SetEstimateQuality(2);
    DumpSummary(0);
}

void OrvMeasuredTaskMgr::SetupEstimatesForFiles(int qlnMode)
{
    if (mDoMeasureTasks == 0)
        return;
    const std::string what = "setting up the time estimates for tasks depending on the files present in the working "
                             "directory";
    OrvQuorel::PrintInfoForced("Start    " + what, "");
    const std::string dir = OrvHooks::GetWorkingDir(0);
    auto setUp = [&](const FileTaskRow& row, bool mode4, int absIncrement)
    {
        OrvMeasuredTask* task =
            GetOrCreateTaskForDirItems(dir, *row.firstExtensions, row.name, 0,
                                       mode4 ? row.firstFactorMode4 : row.firstFactorMode1, row.firstCategory);
        // A second set-up for the same task adds this parameter again and so changes the average.
        if (row.secondExtensions != nullptr)
            AddDirItemsParameter(task, dir, *row.secondExtensions,
                                 mode4 ? row.secondFactorMode4 : row.secondFactorMode1, row.secondCategory);
        if (task != nullptr && absIncrement > 0)
            task->SetAbsIncrement(absIncrement);
    };
    if (qlnMode == 1 || qlnMode == 4)
    {
        for (const FileTaskRow& row : kForwardFileTasks)
            setUp(row, qlnMode == 4, 0);
        SetEstimateQuality(3);
    }
    else if (qlnMode == 2 || qlnMode == 5)
    {
        for (const FileTaskRow& row : kReverseFileTasks)
            setUp(row, false, 2);
        // From quality 4 on WriteTachometerFile() uses the sum over the tasks instead of the main
        // task's estimate; the forward modes stop at 3 and stay with the main task.
        SetEstimateQuality(4);
    }
    OrvQuorel::PrintInfoForced("Finished " + what, "");
    DumpSummary(0);
}

// ---------------------------------------------------------------------------
// Sums and summary
// ---------------------------------------------------------------------------

int OrvMeasuredTaskMgr::Scale(int sum) const
{
    if (mDoCalibrate == 0)
        return sum;
    // Fractions are cut off: 7 seconds at factor 0.5 become 3.
    return static_cast<int>(sum * mCalibrationFactor);
}

int OrvMeasuredTaskMgr::GetEstimateInSeconds()
{
    if (mDoMeasureTasks == 0)
        return 0;
    const std::string fn = "OrvMeasuredTaskMgr::GetEstimateInSeconds";
    int sum = 0;
    for (OrvMeasuredTask* task : mTasks)
    {
        if (task->IsAccumulated() == 0)
            continue;
        // Finalized tasks contribute their measured seconds and the others their estimate, so the
        // sum takes in real durations as the run goes on.
        sum += task->GetExpectedSecs();
        if (mDebugLevel >= 1)
            TaskInfo(kTaskMgrPrefix + fn + " - accumulate " +
                     OrvStringTools::FillUp(std::to_string(task->GetExpectedSecs()), 3, true, ' ') + " secs for task " +
                     task->GetName() + (task->IsFinalized() != 0 ? " [FINALIZED]" : ""));
    }
    const int scaled = Scale(sum);
    if (mDoCalibrate != 0 && mDebugLevel >= 1)
        TaskInfo(kTaskMgrPrefix + fn + " - calibrate the accumulation with factor " +
                 std::string(OrvSystemTools::Ftoa(mCalibrationFactor, "%.7f")) +
                 " , result = " + std::to_string(scaled));
    // At least 1, so that a nonzero duration is left to divide by.
    return scaled == 0 ? 1 : scaled;
}

int OrvMeasuredTaskMgr::GetTotalEstimateSecs()
{
    if (mDoMeasureTasks == 0)
        return 0;
    int sum = 0;
    // Uses the estimates that finalizing does not change; this makes the sum the reference for the
    // summary, unlike GetEstimateInSeconds().
    for (OrvMeasuredTask* task : mTasks)
        if (task->IsAccumulated() != 0)
            sum += task->GetEstimateSecs();
    const int scaled = Scale(sum);
    return scaled == 0 ? 1 : scaled;
}

int OrvMeasuredTaskMgr::GetTotalSecs()
{
    if (mDoMeasureTasks == 0)
        return 0;
    // Each task is cut to whole seconds before adding, so two tasks of 1600 ms give 2 here but
    // 3200 in GetTotalMSecs() (at factor 1.0).
    int sum = 0;
    for (OrvMeasuredTask* task : mTasks)
        if (task->IsAccumulated() != 0 && task->WasStarted() != 0)
            sum += static_cast<int>(task->GetTotalSecs());
    return Scale(sum);
}

uint32_t OrvMeasuredTaskMgr::GetTotalMSecs()
{
    if (mDoMeasureTasks == 0)
        return 0;
    uint32_t sum = 0;
    for (OrvMeasuredTask* task : mTasks)
        if (task->IsAccumulated() != 0 && task->WasStarted() != 0)
            sum += task->GetTotalMSecs();
    if (mDoCalibrate == 0)
        return sum;
    return static_cast<uint32_t>(sum * mCalibrationFactor);
}

int OrvMeasuredTaskMgr::GetMainTaskExpectedSecs()
{
    return mMainTask != nullptr ? mMainTask->GetExpectedSecs() + 10 : 10;
}

uint32_t OrvMeasuredTaskMgr::GetMainTaskRunningMSecs()
{
    return mMainTask != nullptr ? mMainTask->GetRunningMSecs() : 1;
}

void OrvMeasuredTaskMgr::DumpSummary(int indent)
{
    if (mDoMeasureTasks == 0)
        return;
    const std::string p = std::string(indent > 0 ? static_cast<std::size_t>(indent) : 0, ' ') + kTaskMgrPrefix;
    const std::string sep = p + "|-----------------------------------------|-------------|-------|-------|";
    if (mDoCalibrate != 0)
        TaskInfo(sep + " calibration = " + std::string(OrvSystemTools::Ftoa(mCalibrationFactor, "%.7f")) +
                 " (*single* estd times are for c=1.0, *total* estd time for real c)");
    else
        TaskInfo(sep);
    TaskInfo(p + "|                                         |       msecs |  secs | estd  |");
    TaskInfo(sep);
    for (OrvMeasuredTask* task : mTasks)
        task->GetSummaryLine(indent);
    TaskInfo(sep);
    const int totalEstimate = GetTotalEstimateSecs();
    TaskInfo(p + "| Total                                   |  " +
             OrvStringTools::FillUp(std::to_string(GetTotalMSecs()), 10, true, ' ') + " | " +
             OrvStringTools::FillUp(std::to_string(GetTotalSecs()), 5, true, ' ') + " | " +
             OrvStringTools::FillUp(std::to_string(totalEstimate), 5, true, ' ') + " | ");
    TaskInfo(sep);
    if (OrvMeasuredTask* main = GetTask("OrvMain"))
    {
        const uint32_t m = main->GetTotalMSecs();
        // 64 bits, because the product in milliseconds could leave the range of int. With a total
        // of 100 seconds, more than 110000 ms is marked too long and less than 60000 ms too short.
        const int64_t e = static_cast<int64_t>(totalEstimate) * 1000;
        std::string line = p + "| OrvMain/OrigEstimate = " + std::to_string(m) + "/" + std::to_string(e);
        if (m > 1.1 * static_cast<double>(e))
            line += " ********** TOO LONG **********";
        if (0.6 * static_cast<double>(e) > m)
            line += " ********** TOO SHORT **********";
        TaskInfo(line);
        TaskInfo(sep);
    }
}

// ---------------------------------------------------------------------------
// Progress and sub-process tasks
// ---------------------------------------------------------------------------

void OrvMeasuredTaskMgr::DropTachometerFile()
{
    mTachometerFile.clear();
    OrvTachometer::GetInstance()->SetTachometerFile(mTachometerFile);
}

void OrvMeasuredTaskMgr::WriteTachometerFile(int fixedProgress)
{
    if (mDoMeasureTasks == 0 || mTachometerFile.empty())
        return;
    // Level 0 is the top process and writes its own progress, level 1 writes into the range it was
    // given, and deeper levels stay silent.
    const int level = OrvBaseSettings::Current().subProcLevel;
    if (level > 1)
        return;
    const std::string fn = kProgressFn;
    OrvTachometer* tachometer = OrvTachometer::GetInstance();

    const bool fromMain = mEstimateQuality < 4;
    int64_t estimate = static_cast<int64_t>(fromMain ? GetMainTaskExpectedSecs() : GetEstimateInSeconds()) * 1000;
    const int64_t running = GetMainTaskRunningMSecs();
    Trace(1, fn + " - (E) = current GetEstimateInSeconds() = " + std::to_string(estimate / 1000) + " secs " +
                 (fromMain ? "(per OrvMain::estd + 10)" : ""));
    Trace(1, fn + " - (M) = Main() is running for          = " + std::to_string(running / 1000) + " secs ");
    // Once the estimate is overrun it is moved just past the running time, which keeps the
    // percentage below 100: 200000 ms running gives 200000 * 100 / 200001 = 99.
    if (running > estimate)
        estimate = running + 1;
    int32_t progress = estimate > 0 ? static_cast<int32_t>(running * 100 / estimate) : 0;
    if (fixedProgress != -1)
        progress = fixedProgress;
    Trace(1, fn +
                 (fixedProgress == -1 ? " - (M/E) current progress               = "
                                      : " - fixed defined current progress       = ") +
                 std::to_string(progress) + " % ");
    Trace(1, fn + " - s_lastProgress                       = " + std::to_string(mLastProgress) + " % ");
    // The top process reads the file back because a sub-process may have written a higher figure
    // since; taking over the higher value keeps the next write from falling behind it.
    if (level == 0 && mLastProgress > 0)
    {
        const int fileProgress = tachometer->ReadTachometerFileEstimatedOverallProgress();
        Trace(1, fn + " - s_lastProgressFile                   = " + std::to_string(fileProgress) + " % ");
        if (fileProgress > mLastProgress)
            mLastProgress = fileProgress;
    }
    Trace(1, fn + " - s_lastProgress                       = " + std::to_string(mLastProgress) + " % ");
    mDecreasedProgress = 0;
    // The written progress does not go back. With 40 computed after 55, 55 is written and 40 is
    // kept in mDecreasedProgress for the display; a fixed progress is held to the same rule.
    if (progress < mLastProgress)
    {
        mDecreasedProgress = progress;
        if (mDebugLevel >= 1)
            Warning(kTaskMgrPrefix + fn + " - decreasing actual progress " + std::to_string(progress) +
                    "% vs last written progress " + std::to_string(mLastProgress) + "%");
        progress = mLastProgress;
    }
    mLastProgress = progress;
    if (mDebugLevel >= 2)
        OrvQuorel::DebugOutput("",
                               std::string(kTaskMgrPrefix) + "=================================== runs for " +
                                   std::to_string(running) + " | total est. " + std::to_string(estimate) +
                                   " | progress in percent " + std::to_string(progress) + " =====",
                               "", 0, 1, 0, 0, 0);
    if (level == 1)
    {
        const int rangeMin = OrvBaseSettings::Current().subProcRangeMin;
        const int rangeMax = OrvBaseSettings::Current().subProcRangeMax;
        // Maps the 0 to 100 of this process onto its part of the whole: with a range of 20 to 60,
        // 50 percent becomes 40.
        int accumulated = static_cast<int>(rangeMin + (rangeMax - rangeMin) * progress / 100.0);
        if (accumulated >= 100)
            accumulated = 99;
        if (mDebugLevel >= 2)
        {
            OrvQuorel::PrintInfoForced(std::string(kTaskMgrPrefix) +
                                       "=================================== iRangeMin            " +
                                       std::to_string(rangeMin));
            OrvQuorel::PrintInfoForced(std::string(kTaskMgrPrefix) +
                                       "=================================== iRangeMax            " +
                                       std::to_string(rangeMax));
            OrvQuorel::PrintInfoForced(std::string(kTaskMgrPrefix) +
                                       "=================================== iProgressAccumulated " +
                                       std::to_string(accumulated));
        }
        int fileProgress = 0;
        int fileSeconds = 0;
        ORV_TASKMEASURE_QTY fileQuality = 0;
        tachometer->DisassembleTachometerFile(fileProgress, fileSeconds, fileQuality);
        // Time and quality are taken over from the file, so a sub-process changes the progress
        // alone. While the file's quality is 1 or less nothing is written.
        if (fileQuality > 1)
        {
            tachometer->SetEstimatedOverallTime(fileSeconds);
            tachometer->SetEstimatedOverallProgress(accumulated);
            tachometer->WriteTachometerFile(fileQuality);
        }
    }
    else
    {
        tachometer->SetEstimatedOverallTime(static_cast<int>(estimate / 1000));
        tachometer->SetEstimatedOverallProgress(progress);
        tachometer->WriteTachometerFile(mEstimateQuality);
    }
    if (mDebugLevel >= 1)
        tachometer->DisplayTachometerFile(mDecreasedProgress);
}

void OrvMeasuredTaskMgr::SetupForSubprocs(int count, int first, int last)
{
    if (mDoMeasureTasks == 0 || OrvBaseSettings::Current().subProcLevel >= 1)
        return;
    // The first and last process may be extra ones on top of count; with 4 and both flags set n is
    // 6.
    const int n = count + (first != 0 ? 1 : 0) + (last != 0 ? 1 : 0);
    // Without sub-processes there is nothing to share out.
    if (n < 1)
        return;
    mNumSubProcs = n;
    const std::string fn = kSubprocFn;
    Trace(1, fn + " - before reset");
    if (mDebugLevel >= 1)
        DumpSummary(0);
    std::vector<OrvMeasuredTask*> kept;
    for (OrvMeasuredTask* task : mTasks)
    {
        // The main task stays because it carries the running time and the estimate used below; the
        // phase tasks leave the sums, since the sub-process tasks take their place.
        if (task == mMainTask)
            kept.push_back(task);
        else
            Retire(task);
    }
    mTasks = kept;

    const int mainEstimateMSecs = mMainTask != nullptr ? mMainTask->GetEstimateSecs() * 1000 : 0;
    // Twice an equal share plus 20 seconds: 600 seconds over 6 processes give 100000 * 2 + 20000
    // ms, that is 220 seconds.
    const int subprocEstimateMSecs = (mainEstimateMSecs / n) * 2 + 20000;
    const int subprocEstimateSecs = subprocEstimateMSecs / 1000;
    Trace(1, fn + " - mainEstimateMSecs    = " + std::to_string(mainEstimateMSecs));
    Trace(1, fn + " - subprocEstimateMSecs = " + std::to_string(subprocEstimateMSecs));
    Trace(1, fn + " - subprocEstimateSecs  = " + std::to_string(subprocEstimateSecs));
    for (int i = 1; i <= n; ++i)
    {
        int created = 0;
        const std::string name = GetSubprocTaskName(i);
        OrvMeasuredTask* task = GetOrCreateTask(name, 0, &created);
        if (created == 0)
            Warning("Measured task >" + name + "< already exists, subproc measures will be messed up");
        // An extra first process gets double the usual time, an extra last one the whole main
        // estimate: in the example above 440 and 600 seconds beside 220.
        int estimate = subprocEstimateSecs;
        if (first != 0 && i == 1)
            estimate = 2 * subprocEstimateSecs;
        else if (last != 0 && i == n)
            estimate = mainEstimateMSecs / 1000;
        if (task != nullptr)
            task->SetEstimate(estimate);
    }
    // Preparation is a task of its own with three shares, 660 seconds in the same example, and
    // counts in the sums.
    if (OrvMeasuredTask* preparation = GetOrCreateTask("OrvSubprocPreparation", 0))
        preparation->SetEstimate(3 * subprocEstimateSecs);
    Trace(1, fn + " - final");
    if (mDebugLevel >= 1)
        DumpSummary(0);
    // Written only now, when the new tasks and estimates are in place, since the figure may be
    // drawn from their sum; -1 asks for the computed progress.
    WriteTachometerFile(-1);
    mIsSetUpForSubprocs = 1;
}

std::string OrvMeasuredTaskMgr::GetSubprocTaskName(int index)
{
    return "OrvSubproc_" + std::to_string(index);
}

OrvMeasuredTask* OrvMeasuredTaskMgr::GetSubprocTask(int index)
{
    if (mDoMeasureTasks == 0)
        return nullptr;
    const std::string fn = "OrvMeasuredTaskMgr::GetSubprocTask";
    // An index above the count is only reported here; the look-up goes on and ends in null when no
    // such task exists.
    if (index > mNumSubProcs)
        Warning(fn + " index=" + std::to_string(index) + " > mNumSubProcs=" + std::to_string(mNumSubProcs));
    const std::string name = GetSubprocTaskName(index);
    OrvMeasuredTask* task = GetTask(name);
    if (task == nullptr)
        TaskSevere(InternalError(fn, __LINE__, "Trying to access non-existing task " + name));
    return task;
}

int OrvMeasuredTaskMgr::GetSubprocRangeMin()
{
    // The lower end is the progress the tachometer holds at the time of the call, so the answer
    // changes as the run moves on.
    const int value = OrvTachometer::GetInstance()->GetEstimatedOverallProgress();
    Trace(2, "OrvMeasuredTaskMgr::GetSubprocRangeMin - subRangeMin  = " + std::to_string(value));
    return value;
}

int OrvMeasuredTaskMgr::GetSubprocRangeMax(int index)
{
    if (mDoMeasureTasks == 0)
        return 0;
    const std::string fn = "OrvMeasuredTaskMgr::GetSubprocRangeMax";
    OrvMeasuredTask* task = GetSubprocTask(index);
    if (task == nullptr)
    {
        TaskSevere(InternalError(fn, __LINE__, "Trying to access non-existing task " + GetSubprocTaskName(index)));
        return 0;
    }
    const OrvTachometer* tachometer = OrvTachometer::GetInstance();
    const int subEstimate = task->GetExpectedSecs();
    int mainEstimate = tachometer->GetEstimatedOverallTime();
    if (mainEstimate == 0)
        mainEstimate = 1;
    const int mainProgress = tachometer->GetEstimatedOverallProgress();
    Trace(2, fn + " - index        = " + std::to_string(index));
    Trace(2, fn + " - subEstimate  = " + std::to_string(subEstimate));
    Trace(2, fn + " - mainEstimate = " + std::to_string(mainEstimate));
    Trace(2, fn + " - mainProgress = " + std::to_string(mainProgress));
    // The task's share of the overall time is added to the present progress: at 10 percent, 220 of
    // 880 seconds add 25 and give 35.
    int subRangeMax = static_cast<int>(mainProgress + static_cast<double>(subEstimate) / mainEstimate * 100.0);
    Trace(2, fn + " - subRangeMax  = " + std::to_string(subRangeMax));
    if (subRangeMax > 100)
    {
        // An overshoot such as 90 + 25 = 115 falls back to 95, while exactly 100 is kept.
        subRangeMax = 95;
        Trace(1, fn + " - subRangeMax (2) = " + std::to_string(subRangeMax));
    }
    const int rangeMin = GetSubprocRangeMin();
    if (subRangeMax < rangeMin)
    {
        // The fallback to 95 can lie below the start of the range: at progress 97 the end becomes
        // 98, so the range is not reversed.
        subRangeMax = rangeMin + 1;
        Trace(1, fn + " - subRangeMax (3) = " + std::to_string(subRangeMax));
    }
    return subRangeMax;
}

void OrvMeasuredTaskMgr::AddTask(OrvMeasuredTask* task)
{
    // From here on the manager owns the task and deletes it at the end. While measuring is off the
    // pointer is not stored and stays with the caller. Names are not checked; GetTask() reports
    // duplicates.
    if (mDoMeasureTasks != 0 && task != nullptr)
        mTasks.push_back(task);
}
