/*
 * Checks how tasks are timed, estimated and rated, how the manager activates them and shares out
 * progress, and how the progress file is written, read and shown. Tests move the clock by hand, or
 * install one that steps at each read, so measured times are exact. The file holds one line such
 * as 37||1250||****: percent, overall seconds, and one star per step of quality. Manager,
 * tachometer and options keep their state between the steps of a test, so a test that needs
 * several setups resets the manager and initializes it again.
 */
#include "TaskTestFixture.h"

#include "base/system/OrvTime.h"
#include "base/strings/OrvStringTools.h"
#include "base/log/OrvMeasuredTask.h"
#include "tests/support/OrvLogTestState.h"

#include <unistd.h>

// ---------------------------------------------------------------------------
// Influencing parameters
// ---------------------------------------------------------------------------

TEST_F(TaskTest, ParameterEstimates)
{
    const std::string dir = TempDir();
    MakeFile(dir + "/a.prt", 150000000);
    MakeFile(dir + "/b.prt", 100000000);
    // These three must not match the filter "prt": it respects case, and it looks at the last
    // suffix only, which for a.prt.bak is bak.
    MakeFile(dir + "/a.PRT", 1);
    MakeFile(dir + "/a.prt.bak", 1);
    MakeFile(dir + "/readme", 1);
    fs::create_directory(dir + "/sub");
    MakeFile(dir + "/sub/c.prt", 5);

    const std::map<std::string, int> prt = {{"prt", 1}};
    OrvInfluencingParameter size("t", "FILESIZE", ORV_INFLUPARAM_FILESIZE, 1);
    size.AddInfluencingDirItems(dir + "/a.prt", &prt); // a file stands for its folder
    EXPECT_EQ(size.GetItems().size(), 2u);
    // File sizes are normalized to units of 100,000,000 bytes. The two parts make 2.5 units, and
    // 2.5 times the factor 20 gives 50 seconds.
    size.SetFactor(20.0);
    EXPECT_EQ(size.ComputeEstimateSecs(), 50);
    EXPECT_EQ(size.GetEstimateString(), "[FILESIZE : 50 secs]");

    OrvInfluencingParameter all("t", "FILECOUNT", ORV_INFLUPARAM_FILECOUNT, 1);
    all.AddInfluencingDirItems(dir);
    EXPECT_EQ(all.GetItems().size(), 5u); // files only, the folder's own level
    all.AddItem(dir + "/a.prt");          // the same path counts twice
    all.SetFactor(3.0);
    // Counts are normalized to units of 100 files: five found plus one added again make 6, so
    // 0.06.
    EXPECT_DOUBLE_EQ(all.NormalizedSize(), 0.06);
    EXPECT_EQ(all.ComputeEstimateSecs(), 0); // 0.18 truncated

    OrvInfluencingParameter empty("t", "FILESIZE", ORV_INFLUPARAM_FILESIZE, 1);
    EXPECT_EQ(empty.ComputeEstimateSecs(), 0);
    // A missing single item is left out of the list, while a missing folder in the next call is
    // reported with a warning.
    empty.AddExistingItem(dir + "/missing.prt");
    EXPECT_TRUE(empty.GetItems().empty());
    empty.AddInfluencingDirItems(dir + "/nowhere");
    EXPECT_NE(mConsole.str().find("@@ WARNING : OrvInfluencingParameter::AddInfluencingDirItems - input >" + dir +
                                  "/nowhere< does not exist\n"),
              std::string::npos);
    EXPECT_EQ(OrvInfluencingParameter::GetCategoryName(0), "<UNKNOWN II>");
    EXPECT_EQ(OrvInfluencingParameter::GetCategoryName(3), "<UNKNOWN II>");

    // Sizes add up past 4 GB (sparse files, no disk space taken).
    fs::create_directory(dir + "/big");
    // The sum is 6,000,000,000 bytes, or 60 units. A 32-bit sum would wrap to 1,705,032,704 and
    // give about 17.
    MakeFile(dir + "/big/a.prt", 3000000000u);
    MakeFile(dir + "/big/b.prt", 3000000000u);
    OrvInfluencingParameter large("t", "FILESIZE", ORV_INFLUPARAM_FILESIZE, 1);
    large.AddInfluencingDirItems(dir + "/big");
    EXPECT_DOUBLE_EQ(large.NormalizedSize(), 60.0);
}

// Instances below the roots: a part used twice counts twice, the roots do not
// count, and a cycle in the data ends the walk instead of the process.
// ---------------------------------------------------------------------------
// Measured task
// ---------------------------------------------------------------------------

TEST_F(TaskTest, SegmentsAccumulate)
{
    OrvMeasuredTask task("T", 0);
    EXPECT_EQ(task.GetTotalMSecs(), 0u);
    EXPECT_EQ(task.GetRunningMSecs(), 0u);
    EXPECT_NE(task.GetSummaryLine(0).find("[WasNeverStarted] "), std::string::npos);
    // A task that is not accumulated stays out of the manager's bookkeeping of the one active
    // task, so this test sees only the task's own timing.
    task.SetAccumulated(0);
    task.Start();
    mNowMs += 1500;
    task.End(0);
    task.Start();
    mNowMs += 1000;
    // 1500 ms from the closed segment plus 1000 ms of the open one.
    EXPECT_EQ(task.GetTotalMSecs(), 2500u); // includes the running segment
    mNowMs += 1700;
    task.End(1);
    // The second segment lasted 1000 + 1700 = 2700 ms, which makes 4200 in total. Seconds are cut
    // to 4, and the running time covers the last segment only.
    EXPECT_EQ(task.GetTotalMSecs(), 4200u);
    EXPECT_EQ(task.GetTotalSecs(), 4u);
    EXPECT_EQ(task.GetRunningMSecs(), 2700u);
    // The finished task reports its measured 4 seconds as expected, although its estimate is still
    // the default of 1.
    EXPECT_EQ(task.GetExpectedSecs(), 4);
    EXPECT_EQ(task.GetEstimateSecs(), 1);
    EXPECT_EQ(task.GetRatingString(), "");
}

TEST_F(TaskTest, TickWrapBetweenStartAndEnd)
{
    mNowMs = (int64_t{1} << 40) - 296; // the low 32 bits are 296 below the wrap
    OrvMeasuredTask task("T", 0);
    task.SetAccumulated(0);
    // Seen in 32 bits, the clock goes from 4294967000 to 704. The difference must still be 1000
    // ms.
    task.Start();
    mNowMs += 1000;
    task.End(0);
    EXPECT_EQ(task.GetTotalMSecs(), 1000u);
}

TEST_F(TaskTest, EstimateIsTheAverageOfItsParameters)
{
    // The estimate is (1 + sum) / number of parameters in whole seconds, and at least 1. For 50
    // and 30 that is 81 / 2 = 40; for three zeros 1 / 3 gives 0 and is raised to 1. With no
    // parameters it is 1 as well.
    struct Case
    {
        std::vector<int> seconds;
        int increment;
        int expected;
    } cases[] = {{{}, 0, 1}, {{50}, 0, 51}, {{50, 30}, 0, 40}, {{50, 30}, 2, 42}, {{0, 0, 0}, 0, 1}};
    for (const Case& c : cases)
    {
        OrvMeasuredTask task("T", 0);
        for (int s : c.seconds)
            task.AddInfluencingParameter(Seconds(s));
        task.UpdateEstimate();
        // The increment comes on top of the average: 40 + 2 = 42. It is set after UpdateEstimate,
        // so the average is already in place.
        if (c.increment != 0)
            task.SetAbsIncrement(c.increment);
        EXPECT_EQ(task.GetEstimateSecs(), c.expected) << c.seconds.size();
    }
}

TEST_F(TaskTest, Rating)
{
    // The rating follows measured time against the estimate. 10 of 100 is still -1 while 6 of 100
    // is -2; 133 of 100 still counts as met, 140 is 1, and just over ten times the estimate is 2.
    struct Case
    {
        int measured;
        int estimate;
        int rating;
    } cases[] = {{3, 4, 0},     {6, 100, -2},  {10, 100, -1}, {60, 100, -1},
                 {120, 100, 0}, {133, 100, 0}, {140, 100, 1}, {1001, 100, 2}};
    for (const Case& c : cases)
    {
        OrvMeasuredTask task("T", 0);
        task.SetAccumulated(0);
        task.SetEstimate(c.estimate);
        task.Start();
        mNowMs += 1000LL * c.measured;
        task.End(0);
        EXPECT_EQ(task.GetRating(), c.rating) << c.measured << "/" << c.estimate;
        // End(0) only pauses the task, so the text stays unfinished although the number can
        // already be asked for.
        EXPECT_EQ(task.GetRatingString(), "<NOT FINALIZED>");
    }
}

TEST_F(TaskTest, MisuseIsReportedAndTimingGoesOn)
{
    OrvMeasuredTask task("T", 0);
    task.SetAccumulated(0);
    task.Start();
    // Of the calls from here on, only End(1) is in order. The second Start, the End after
    // finalizing and the Start of a finalized task each give their own warning.
    task.Start();
    task.End(1);
    task.End(0);
    task.Start();
    const std::string console = mConsole.str();
    EXPECT_NE(console.find("@@ WARNING!: [MEASURED TASK] Starting >T< a second time before End()!\n"),
              std::string::npos);
    EXPECT_NE(console.find("@@ WARNING!: [MEASURED TASK] Finished >T< a second time before a restart!\n"),
              std::string::npos);
    EXPECT_NE(console.find("@@ WARNING!: [MEASURED TASK] Starting the finalized task >T<!\n"), std::string::npos);
    // The last Start was reported but still took effect: the warnings do not block the call.
    EXPECT_EQ(task.IsStarted(), 1);
}

// ---------------------------------------------------------------------------
// Manager: registry and activation
// ---------------------------------------------------------------------------

TEST_F(TaskTest, MeasuringOffHandsOutNothing)
{
    mOptions->Set("QuorelDoMeasureTasks", "0");
    Mgr()->Initialize();
    // The 7 shows that the out value is not touched when no task is handed out, so a caller must
    // not rely on it being set to 0.
    int created = 7;
    EXPECT_EQ(Mgr()->GetOrCreateTask("T", 1, &created), nullptr);
    EXPECT_EQ(created, 7);
    EXPECT_EQ(Mgr()->GetTask("T"), nullptr);
    Mgr()->SetupMainTask("in.qln");
    Mgr()->WriteTachometerFile(50);
    EXPECT_EQ(Mgr()->GetEstimateInSeconds(), 0);
    EXPECT_EQ(mFile.str().find("[MEASURED TASK]"), std::string::npos);
    EXPECT_FALSE(Exists(mTachometer));
}

TEST_F(TaskTest, GetOrCreateAndDuplicates)
{
    int created = 0;
    OrvMeasuredTask* task = Mgr()->GetOrCreateTask("A", 1, &created);
    ASSERT_NE(task, nullptr);
    EXPECT_EQ(created, 1);
    EXPECT_EQ(task->IsStarted(), 1);
    // Asking to start a task that is already running returns the same task and does not start it
    // again, hence no warning about a second start.
    EXPECT_EQ(Mgr()->GetOrCreateTask("A", 1, &created), task);
    EXPECT_EQ(created, 0);
    EXPECT_EQ(mConsole.str().find("a second time"), std::string::npos);
    task->End(0);
    Mgr()->GetOrCreateTask("A", 1, &created);
    EXPECT_EQ(task->IsStarted(), 1); // a paused task is resumed

    auto* twin = new OrvMeasuredTask("A", 0);
    // A second task may be registered under the same name. A lookup then returns the later one and
    // warns, so names should be unique.
    Mgr()->AddTask(twin);
    Clear();
    EXPECT_EQ(Mgr()->GetTask("A"), twin);
    EXPECT_EQ(mConsole.str(), "@@ WARNING!: Found two managed tasks with name >A<\n");
    // Removal takes out one entry, the first one. The twin is left, and the lookup has no
    // duplicate to report any more.
    Mgr()->RemoveTask("A");
    Clear();
    EXPECT_EQ(Mgr()->GetTask("A"), twin);
    EXPECT_EQ(mConsole.str(), "");
    task->End(1); // still valid after its removal
}

TEST_F(TaskTest, OneActiveAccumulatedTask)
{
    OrvMeasuredTask* a = Mgr()->GetOrCreateTask("A", 1);
    // Activating B while A is active gives a warning, but B takes over. A keeps running and is not
    // made active again when B ends.
    OrvMeasuredTask* b = Mgr()->GetOrCreateTask("B", 1);
    EXPECT_NE(mConsole.str().find("@@ WARNING!: Trying to activate task >B< while task >A< is already active\n"),
              std::string::npos);
    EXPECT_EQ(Mgr()->GetActiveTask(), b);
    b->End(1);
    EXPECT_EQ(Mgr()->GetActiveTask(), nullptr);
    Clear();
    // B's end already cleared the active slot, so A finds no active task to give up and the
    // manager reports a wrong state.
    a->End(1);
    EXPECT_EQ(mConsole.str(), "@@ WARNING!: Wrong state in OrvMeasuredTaskMgr::SetTaskActivation\n");

    Clear();
    a->Start();
    b->Start();
    a->End(0);
    // Restarting finalized tasks gives warnings as well, so only a part of the output is looked
    // for. A's end clears the slot even though B, which is still running, held it.
    EXPECT_NE(mConsole.str().find("Trying to deactivate task >A< while task >B< is active"), std::string::npos);
    EXPECT_EQ(Mgr()->GetActiveTask(), nullptr);

    Clear();
    Mgr()->RateAllTasks(0);
    EXPECT_EQ(mConsole.str(), "");
    Mgr()->GetOrCreateTask("Never", 0);
    Mgr()->GetOrCreateTask("Open", 1);
    Clear();
    // Only the call with 1 reports open tasks. "Never" was not started, and A and B count as
    // finalized since their earlier End(1) although both were started again, so "Open" is the only
    // one named.
    Mgr()->RateAllTasks(1);
    EXPECT_EQ(mConsole.str(),
              "@@ WARNING : Task >Open< has been started, but has not been finalized until the very end\n");
}

TEST_F(TaskTest, CalibrationFactorFromPasses)
{
    // The calibration file goes into the working directory, so that is created first.
    TempDir();
    // The factor is 400 divided by the number of passes counted in about two seconds. At 5 ms a
    // pass, 401 passes are needed to get beyond 2000 ms, giving 0.9975062; at 100 ms there are 21
    // passes and 19.0476190.
    struct Case
    {
        int stepMs;
        const char* line;
    } cases[] = {
        {5, "@@ INFO    : [MEASURED TASK] Calibration factor = 0.9975062 (ct = 401)"},
        {100,
         "@@ WARNING : [MEASURED TASK] Suspicious calibration factor = 19.0476190 (ct = 21), progress bar may show "
         "unrealistic measures"},
    };
    for (const Case& c : cases)
    {
        // The first case expects an INFO line, which a lower verbosity would drop.
        mOptions->Set("QuorelVerbosity", "Info");
        int64_t now = mNowMs;
        // The clock moves with each read instead of with real time, so the number of passes does
        // not depend on the machine.
        OrvLogContext::SetClock([&now, &c] { return now += c.stepMs; });
        Clear();
        Mgr()->Calibrate();
        EXPECT_NE(mConsole.str().find(std::string(c.line) + "\n"), std::string::npos) << mConsole.str();
        // The calibration file lives only while the calibration runs.
        for (const auto& entry : fs::directory_iterator(TempDir()))
            EXPECT_EQ(entry.path().string().find("CalibrationFile"), std::string::npos);
    }
}

TEST_F(TaskTest, TriggerRewritesAtMostEveryDelta)
{
    Mgr()->DeltaWriteTachometerFile();
    EXPECT_FALSE(Exists(mTachometer)); // delta 0: never

    OrvLogTestState::ResetMeasuredTaskMgr();
    mOptions->Set("QuorelWriteTachometerDelta", "1");
    Mgr()->Initialize();
    Mgr()->DeltaWriteTachometerFile();
    EXPECT_TRUE(Exists(mTachometer));
    // The file is removed so that its presence after a later call proves a new write.
    fs::remove(mTachometer);
    AdvanceSeconds(1);
    Mgr()->DeltaWriteTachometerFile();
    // One second is not more than the delta of 1, so nothing is written; after two seconds the
    // next call writes again.
    EXPECT_FALSE(Exists(mTachometer));
    AdvanceSeconds(1);
    Mgr()->DeltaWriteTachometerFile();
    EXPECT_TRUE(Exists(mTachometer));

    OrvLogTestState::ResetMeasuredTaskMgr();
    fs::remove(mTachometer);
    // A run that tracks another file does not write its own, even though the delta of 1 is still
    // set in the options.
    mOptions->Set("QuorelTrackTachometerFile", TempDir() + "/other.txt");
    Mgr()->Initialize();
    Mgr()->DeltaWriteTachometerFile();
    EXPECT_FALSE(Exists(mTachometer));
}

// ---------------------------------------------------------------------------
// Manager: estimates and sums
// ---------------------------------------------------------------------------

TEST_F(TaskTest, SumsWithAndWithoutCalibration)
{
    // With no tasks the sums fall back to small non-zero values, and a missing main task counts as
    // 1 ms run out of 10 s expected. Only the measured totals are 0.
    EXPECT_EQ(Mgr()->GetEstimateInSeconds(), 1);
    EXPECT_EQ(Mgr()->GetTotalEstimateSecs(), 1);
    EXPECT_EQ(Mgr()->GetTotalSecs(), 0);
    EXPECT_EQ(Mgr()->GetTotalMSecs(), 0u);
    EXPECT_EQ(Mgr()->GetMainTaskExpectedSecs(), 10);
    EXPECT_EQ(Mgr()->GetMainTaskRunningMSecs(), 1u);

    Mgr()->GetOrCreateTask("A", 0)->SetEstimate(3);
    int64_t now = mNowMs;
    OrvLogContext::SetClock([&now] { return now += 5; });
    Mgr()->Calibrate();                          // factor 400/401
    EXPECT_EQ(Mgr()->GetEstimateInSeconds(), 2); // 2.99 truncated

    OrvLogTestState::ResetMeasuredTaskMgr();
    // With this switch Calibrate leaves the estimates as they are, so 3 stays 3 instead of being
    // cut to 2.
    mOptions->Set("QuorelGenericTestSwitch", "DontCalibrateTasks");
    Mgr()->Initialize();
    Mgr()->GetOrCreateTask("A", 0)->SetEstimate(3);
    Mgr()->Calibrate();
    EXPECT_EQ(Mgr()->GetEstimateInSeconds(), 3);
}

TEST_F(TaskTest, MainTaskFromInputFile)
{
    const std::string dir = TempDir();
    // The suffixes alternate, which gives 25 .jt and 25 .prt files of 2,000,000 bytes each.
    for (int i = 0; i < 50; ++i)
        MakeFile(dir + "/p" + std::to_string(i) + (i % 2 ? ".prt" : ".jt"), 2000000);
    MakeFile(dir + "/in.qln", 2000000);
    const std::string input = dir + "/in.qln";
    mOptions->Set("QuorelVerbosity", "Info");
    Mgr()->SetupMainTask(input);
    OrvMeasuredTask* main = Mgr()->GetMainTask();
    ASSERT_NE(main, nullptr);
    // The 600 comes from the input file, at 300 seconds for each 1,000,000 bytes. The sum 751 over
    // three parameters is 250.33 and is cut to 250.
    EXPECT_EQ(main->GetEstimateSecs(), 250); // (1 + 100 + 50 + 600) / 3
    EXPECT_EQ(main->IsStarted(), 1);
    EXPECT_EQ(main->IsAccumulated(), 0);
    // The main task runs but is not accumulated, so it leaves the active slot free for the tasks
    // below it.
    EXPECT_EQ(Mgr()->GetActiveTask(), nullptr);
    EXPECT_EQ(Mgr()->GetEstimateQuality(), 2);
    // Nothing accumulated yet: the total estimate is 1 second.
    EXPECT_NE(mConsole.str().find("| OrvMain/OrigEstimate = 0/1000 ********** TOO SHORT **********"),
              std::string::npos);
}

// ---------------------------------------------------------------------------
// Progress
// ---------------------------------------------------------------------------

TEST_F(TaskTest, ProgressIsComputedAndNeverDecreases)
{
    // -1 asks for a computed progress, while other values are taken as given. 1 ms of 10,000 is
    // 0.01 percent, written as 0.
    Mgr()->WriteTachometerFile(-1); // no main task: 1 ms of 10 s
    EXPECT_EQ(ReadFile(mTachometer), "0||10||*\n");
    Mgr()->WriteTachometerFile(50);
    // A smaller value does not reach the file, which keeps 50; the rejected 35 is only remembered
    // as the decreased progress.
    Mgr()->WriteTachometerFile(35);
    EXPECT_EQ(ReadFile(mTachometer), "50||10||*\n");
    EXPECT_EQ(Mgr()->GetDecreasedProgress(), 35);

    // The top process takes over what a child wrote.
    Mgr()->SetEstimateQuality(4);
    {
        std::ofstream child(mTachometer);
        child << "60||100||****\n";
    }
    // 55 is below the 60 found in the file, so 60 stays. The 100 after it is larger and goes
    // through.
    Mgr()->WriteTachometerFile(55);
    EXPECT_EQ(ReadFile(mTachometer).substr(0, 4), "60||");
    Mgr()->WriteTachometerFile(100);
    EXPECT_EQ(ReadFile(mTachometer).substr(0, 5), "100||");
    // No half-written file is ever left beside it.
    int files = 0;
    for (const auto& entry : fs::directory_iterator(TempDir()))
        files += entry.path().filename() == "tachometer.txt" ? 0 : 1;
    EXPECT_EQ(files, 0);
}

TEST_F(TaskTest, DecreaseIsShownInTheTraceDisplay)
{
    mOptions->Set("QuorelGenericTestSwitch", "OrvMeasuredTaskMgr");
    Mgr()->Initialize();
    Mgr()->WriteTachometerFile(50);
    Clear();
    Mgr()->WriteTachometerFile(35);
    EXPECT_NE(mConsole.str().find(" [DECREASG.PRGRS. 35]"), std::string::npos);
}

TEST_F(TaskTest, ChildMapsIntoItsRange)
{
    // A child's percentage is mapped onto the range from min to max: 50 percent of 40 to 70 is 40
    // + 15 = 55. A result of 100 is held at 99, since a child's end is not the end of the whole
    // run. The time 300 and the quality come from the parent's file.
    struct Case
    {
        int level;
        const char* min;
        const char* max;
        int fixed;
        const char* expected; // file content after the write
    } cases[] = {
        {1, "40", "70", 100, "70||300||****\n"},
        {1, "40", "100", 100, "99||300||****\n"},
        {1, "40", "70", 50, "55||300||****\n"},
        {2, "40", "70", 50, "10||300||****\n"}, // deeper children write nothing
    };
    for (const Case& c : cases)
    {
        // Each case gets a new manager and a parent file at 10, so the higher progress of the case
        // before cannot hold this one up.
        OrvLogTestState::ResetMeasuredTaskMgr();
        Mgr()->Initialize();
        {
            std::ofstream parent(mTachometer);
            parent << "10||300||****\n";
        }
        mOptions->Set("QuorelSubProcLevel", std::to_string(c.level));
        mOptions->Set("QuorelSubProcMTRangeMin", c.min);
        mOptions->Set("QuorelSubProcMTRangeMax", c.max);
        Mgr()->WriteTachometerFile(c.fixed);
        EXPECT_EQ(ReadFile(mTachometer), c.expected) << c.level << " " << c.min << "-" << c.max;
    }
    // A parent file of quality 1 or less is not usable: nothing is written.
    OrvLogTestState::ResetMeasuredTaskMgr();
    Mgr()->Initialize();
    {
        std::ofstream parent(mTachometer);
        parent << "10||300||*\n";
    }
    mOptions->Set("QuorelSubProcLevel", "1");
    // The range 40 to 70 is still set from the last case, so a write would show 70; the unchanged
    // 10 proves there was none.
    Mgr()->WriteTachometerFile(100);
    EXPECT_EQ(ReadFile(mTachometer), "10||300||*\n");
}

TEST_F(TaskTest, SubprocessTasksAndRanges)
{
    const std::string dir = TempDir();
    MakeFile(dir + "/in.qln", 5996667); // main estimate (1 + 1799) / 3 = 600
    const std::string input = dir + "/in.qln";
    Mgr()->SetupMainTask(input);
    ASSERT_EQ(Mgr()->GetMainTask()->GetEstimateSecs(), 600);
    OrvMeasuredTask* running = Mgr()->GetOrCreateTask("OrvSubAssManager::InitClassifiedRootNodes", 1);

    Mgr()->SetupForSubprocs(0, 0, 0); // no sub-process: nothing to share out
    EXPECT_EQ(Mgr()->IsSetUpForSubprocs(), 0);

    // The three counts add up to five sub-processes, whose tasks are numbered from 1, while the
    // table below starts at 0.
    Mgr()->SetupForSubprocs(3, 1, 1);
    EXPECT_EQ(Mgr()->GetNumSubProcs(), 5);
    EXPECT_EQ(Mgr()->IsSetUpForSubprocs(), 1);
    const int expected[] = {520, 260, 260, 260, 600};
    for (int i = 1; i <= 5; ++i)
        EXPECT_EQ(Mgr()->GetSubprocTask(i)->GetEstimateSecs(), expected[i - 1]) << i;
    EXPECT_EQ(Mgr()->GetTask("OrvSubprocPreparation")->GetEstimateSecs(), 780);
    // Setting up the sub-processes takes the active slot away from the task started above,
    // although that task has not been ended.
    EXPECT_EQ(Mgr()->GetActiveTask(), nullptr);
    running->End(1); // the phase still holds its task

    Clear();
    EXPECT_EQ(Mgr()->GetSubprocTask(9), nullptr);
    EXPECT_NE(mConsole.str().find("@@ WARNING : OrvMeasuredTaskMgr::GetSubprocTask index=9 > mNumSubProcs=5\n"),
              std::string::npos);
    EXPECT_NE(mConsole.str().find("Trying to access non-existing task OrvSubproc_9"), std::string::npos);
    // An index past the last sub-process gives warnings and a null task, and its range ends at 0,
    // so callers must check the index first.
    EXPECT_EQ(Mgr()->GetSubprocRangeMax(9), 0);

    OrvTachometer* tachometer = OrvTachometer::GetInstance();
    // The upper end is the current progress plus the child's share of the overall time: 100 of
    // 1000 seconds is 10 percent, so 20 becomes 30. The end is held at 95, unless that falls below
    // the current progress; then it is one above it, as with 97 and 98.
    struct Case
    {
        int overallTime;
        int progress;
        int taskSeconds;
        int expected;
    } cases[] = {
        {0, 0, 2, 95},       // overall 0 counts as 1 second
        {1000, 97, 100, 98}, // 95 would be below the current 97
        {1000, 20, 0, 20},   // no share: the child maps onto one value
        {1000, 20, 100, 30},
    };
    for (const Case& c : cases)
    {
        tachometer->SetEstimatedOverallTime(c.overallTime);
        // Setting 0 leaves an overall time of 1, so a reset is used to get the state where no time
        // was set.
        if (c.overallTime == 0)
            OrvLogTestState::ResetTachometer();
        tachometer->SetEstimatedOverallProgress(c.progress);
        Mgr()->GetSubprocTask(2)->SetEstimate(c.taskSeconds);
        EXPECT_EQ(Mgr()->GetSubprocRangeMin(), c.progress);
        EXPECT_EQ(Mgr()->GetSubprocRangeMax(2), c.expected) << c.overallTime << " " << c.progress;
    }
}

// ---------------------------------------------------------------------------
// Progress-meter file
// ---------------------------------------------------------------------------

TEST_F(TaskTest, FileFormatAndReaders)
{
    OrvTachometer* tachometer = OrvTachometer::GetInstance();
    tachometer->SetTachometerFile(mTachometer);
    tachometer->SetEstimatedOverallTime(1250);
    tachometer->SetEstimatedOverallProgress(37);
    tachometer->WriteTachometerFile(4);
    EXPECT_EQ(ReadFile(mTachometer), "37||1250||****\n");
    EXPECT_EQ(tachometer->ReadTachometerFileEstimatedOverallProgress(), 37);

    // The number of stars is the quality, and a carriage return at the end is not counted. A line
    // with single bars gives zeros throughout, while a wrong number of lines gives the defaults 0,
    // 100 and 1.
    struct Case
    {
        const char* content;
        int progress;
        int seconds;
        int quality;
        const char* warning;
    } cases[] = {
        {"37||1250||\n", 37, 1250, 0, nullptr},
        {"-5||10||**\r\n", -5, 10, 2, nullptr},
        {"37|1250|****\n", 0, 0, 0, "Wrong input >37|1250|****< for DisAssembleProgressLine"},
        {"1||2||*\n3||4||*\n", 0, 100, 1, "has an unexpected number of lines (2)"},
        {"", 0, 100, 1, "has an unexpected number of lines (0)"},
    };
    for (const Case& c : cases)
    {
        {
            // Binary mode keeps the \r\n of the second case as it stands.
            std::ofstream out(mTachometer, std::ios::binary);
            out << c.content;
        }
        Clear();
        // Starting at -1 shows that each of the three values is set in every case, including the
        // failing ones.
        int progress = -1, seconds = -1, quality = -1;
        tachometer->DisassembleTachometerFile(progress, seconds, quality);
        EXPECT_EQ(progress, c.progress) << c.content;
        EXPECT_EQ(seconds, c.seconds) << c.content;
        EXPECT_EQ(quality, c.quality) << c.content;
        if (c.warning != nullptr)
        {
            EXPECT_NE(mConsole.str().find(c.warning), std::string::npos) << mConsole.str();
        }
    }
    fs::remove(mTachometer);
    int progress = -1, seconds = -1, quality = -1;
    tachometer->DisassembleTachometerFile(progress, seconds, quality);
    // A missing file falls back to the same 100 seconds as one with a wrong number of lines.
    EXPECT_EQ(seconds, 100);
    tachometer->SetEstimatedOverallTime(0);
    EXPECT_EQ(tachometer->GetEstimatedOverallTime(), 1);
}

TEST_F(TaskTest, DisplayLineAndItsLog)
{
    const std::string dir = TempDir();
    mOptions->Set("QuorelConsoleLogPrefix", "SP1");
    {
        std::ofstream out(mTachometer);
        out << "37||1250||****\n";
    }
    OrvTachometer::DisplayTachometerFile(mTachometer, 0);
    // 63 percent of 1250 seconds is 787.5, shown rounded as 788. The bar is 100 characters wide,
    // one for each percent.
    const std::string display = " 37% Remaining: 788s " + std::string(37, '#') + std::string(63, '_') +
                                "   [37||1250||****] [<no active task>]";
    EXPECT_EQ(Lines(mConsole)[0], "SP1 @@ INFO    : " + display);
    AdvanceSeconds(5);
    OrvTachometer::DisplayTachometerFile(mTachometer, 0);
    OrvTachometer::DisplayTachometerFile(mTachometer, 0);
    std::vector<std::string> log;
    std::istringstream in(ReadFile(dir + "/TachometerFile.txt"));
    for (std::string line; std::getline(in, line);)
        log.push_back(line);
    ASSERT_EQ(log.size(), 7u); // 1, then 5 for five seconds, then 1 in the same second
    // The clock has moved on by five seconds since the first line was logged, so its time is that
    // much earlier.
    EXPECT_EQ(log[0], "[" + OrvTime::TimeOfDay(mNowMs / 1000 - 5) + "]SP1 " + display);

    EXPECT_EQ(OrvTachometer::FormatDisplayLine("100||60||****", 0).substr(0, 21), "100% Remaining:   0s ");
    Clear();
    // Progress above 100 is not cut: 150 marks are drawn, and filling up to 100 leaves a negative
    // length, which is reported. The second argument, when not 0, adds the note about decreased
    // progress.
    const std::string wide = OrvTachometer::FormatDisplayLine("150||60||****", 3);
    EXPECT_NE(wide.find(std::string(150, '#') + "  "), std::string::npos);
    EXPECT_NE(wide.find(" [DECREASG.PRGRS. 3]"), std::string::npos);
    EXPECT_NE(mConsole.str().find("OrvStringTools::FillUp : maxlen < 0"), std::string::npos);
}

TEST_F(TaskTest, KeptFileIsNotReplaced)
{
    OrvTachometer* tachometer = OrvTachometer::GetInstance();
    tachometer->SetTachometerFile(mTachometer);
    {
        std::ofstream out(mTachometer);
        out << "1||2||**\n";
    }
    // With this switch the old file is not deleted. The write needs that step first, so 50 never
    // arrives and the old line stays.
    mOptions->Set("QuorelGenericTestSwitch", "KeepEverything");
    tachometer->SetEstimatedOverallProgress(50);
    tachometer->WriteTachometerFile(3);
    EXPECT_EQ(ReadFile(mTachometer), "1||2||**\n");
    EXPECT_NE(mConsole.str().find(mTachometer + " cannot be deleted"), std::string::npos);
}

TEST_F(TaskTest, FailedWriteNamesItsReason)
{
    OrvTachometer* tachometer = OrvTachometer::GetInstance();
    const std::string missing = TempDir() + "/nowhere/tacho.txt";
    tachometer->SetTachometerFile(missing);
    tachometer->WriteTachometerFile(3);
    EXPECT_NE(mConsole.str().find(missing + " cannot be written (No such file or directory)"), std::string::npos);
    // There was no old file to delete, and that alone is no failure; only the write into the
    // missing folder is reported, with the system's reason.
    EXPECT_EQ(mConsole.str().find("cannot be deleted"), std::string::npos);
}

TEST_F(TaskTest, TrackingDisplaysACopy)
{
    const std::string other = TempDir() + "/other.txt";
    // A period of 0 keeps the rounds from waiting in between.
    mOptions->Set("QuorelTrackTachometerFilePeriod", "0");
    mOptions->Set("QuorelTrackTachometerFile", other);
    OrvTachometer::TrackTachometerFileRounds(other, 2); // missing: nothing shown
    EXPECT_EQ(mConsole.str().find("Remaining"), std::string::npos);
    {
        std::ofstream out(other);
        out << "5||100||**\n";
    }
    OrvTachometer::TrackTachometerFileRounds(other, 1);
    EXPECT_NE(mConsole.str().find("  5% Remaining:  95s #####"), std::string::npos);
    // The line for a tracked file leaves out the active task, which belongs to the process that
    // tracks and not to the one that writes the file.
    EXPECT_EQ(mConsole.str().find("active task"), std::string::npos);
    EXPECT_FALSE(Exists(other + ".tmp"));
    OrvTachometer::TrackTachometerFile(""); // returns at once
}

TEST_F(TaskTest, TrackingCopyDoesNotWriteThroughAPlantedLink)
{
    const std::string other = TempDir() + "/other.txt";
    const std::string victim = TempDir() + "/victim.txt";
    {
        std::ofstream out(victim);
        out << "keep\n";
    }
    {
        std::ofstream out(other);
        out << "7||100||**\n";
    }
    // A link already sits at the name used for the copy. Opening that name for writing would
    // follow it and replace the text of victim.txt, so the copy has to be made without going
    // through it, and the progress must still be shown.
    ASSERT_EQ(::symlink(victim.c_str(), (other + ".tmp").c_str()), 0);
    mOptions->Set("QuorelTrackTachometerFilePeriod", "0");
    mOptions->Set("QuorelTrackTachometerFile", other);
    OrvTachometer::TrackTachometerFileRounds(other, 1);
    EXPECT_NE(mConsole.str().find("  7% Remaining:  93s #######"), std::string::npos);
    EXPECT_EQ(ReadFile(victim), "keep\n");
    // The check follows links and the target still exists, so false means that the link itself was
    // removed.
    EXPECT_FALSE(Exists(other + ".tmp"));
}
