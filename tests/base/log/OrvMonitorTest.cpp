/*
 * Checks the call monitor, which pairs Enter with Exit and sums calls and milliseconds under a key
 * made of function name and entry line. The clock is the fixture's mNowMs, moved by hand, so the
 * expected durations are exact. The monitor is a singleton: the tests set their options first,
 * then fetch the instance, feed it calls and compare the trace lines, the statistics or the
 * monitor file.
 */
#include "LogTestFixture.h"

#include "base/log/OrvMonitor.h"

class MonitorTest : public LogTest
{
protected:
    void SetUp() override
    {
        LogTest::SetUp();
        // Removes an instance left by an earlier test, so that GetInstance runs after this test's
        // options are set.
        OrvMonitor::DeleteInstance();
        mOptions->Set("QuorelVerbosity", "Info");
    }
    void TearDown() override
    {
        OrvMonitor::DeleteInstance();
        LogTest::TearDown();
    }
};

TEST_F(MonitorTest, OffDoesNothing)
{
    mOptions->Set("LogFile", TempDir() + "/run.log");
    OrvMonitor* monitor = OrvMonitor::GetInstance();
    EXPECT_FALSE(monitor->IsActive());
    monitor->Enter("Shape.cpp", 1, "Shape::Area");
    monitor->Exit("Shape.cpp", 2, "Shape::Area");
    monitor->DumpStatistics();
    EXPECT_TRUE(monitor->GetStatistics().empty());
    EXPECT_EQ(mConsole.str(), "");
    EXPECT_FALSE(Exists(TempDir() + "/run.log.monitor"));
}

TEST_F(MonitorTest, CallsAndTimesPerEntryPoint)
{
    mOptions->Set("OrvMonitor", "ResultLog");
    OrvMonitor* monitor = OrvMonitor::GetInstance();
    monitor->Enter("src/Shape.cpp", 120, "Shape::Area");
    mNowMs += 3;
    // A name without "::" gets the last part of the path in front, hence the key "Tools::Load
    // [7]".
    monitor->Enter("/src/Tools", 7, "Load");
    mNowMs += 4;
    monitor->Exit("/src/Tools", 9, "Load");
    monitor->Exit("src/Shape.cpp", 150, "Shape::Area");
    monitor->Enter("src/Shape.cpp", 120, "Shape::Area");
    mNowMs += 5;
    monitor->Exit("src/Shape.cpp", 180, "Shape::Area");

    const auto& stats = monitor->GetStatistics();
    ASSERT_EQ(stats.size(), 2u);
    EXPECT_EQ(stats.at("Shape::Area [120]").mCalls, 2);
    // Nested time is included: 3 + 4 ms in the first call and 5 ms in the second make 12.
    EXPECT_EQ(stats.at("Shape::Area [120]").mMilliseconds, 12);
    EXPECT_EQ(stats.at("Tools::Load [7]").mMilliseconds, 4);
    EXPECT_EQ(monitor->GetDepth(), 0);
    const std::vector<std::string> lines = Lines(mConsole);
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(lines[0], "@@ INFO    : [MONITOR]   1-> >Shape::Area [120]<");
    EXPECT_EQ(lines[1], "@@ INFO    : [MONITOR]     2-> >Tools::Load [7]<");
    EXPECT_EQ(lines[2], "@@ INFO    : [MONITOR]     2<- >Tools::Load [7]< ");

    Clear();
    monitor->DumpStatistics();
    const std::vector<std::string> table = Lines(mConsole);
    ASSERT_EQ(table.size(), 6u);
    EXPECT_EQ(table[1], "@@ INFO    : [MONITOR] Start    dumping the run-time statistics");
    // The key column is 60 wide: 17 characters and 43 blanks.
    EXPECT_EQ(table[3], "@@ INFO    : [MONITOR] " + std::string("Shape::Area [120]") + std::string(43, ' ') +
                            "|       2|         12");
    EXPECT_EQ(table[5], "@@ " + std::string(62, '-'));
}

TEST_F(MonitorTest, MonitorFileGroupingAndMisuse)
{
    const std::string log = TempDir() + "/run.log";
    mOptions->Set("OrvMonitor", "MonitorLog");
    mOptions->Set("LogFile", log);
    OrvMonitor* monitor = OrvMonitor::GetInstance();
    monitor->Enter("a.cpp", 10, "A::Run");
    mNowMs += 1234;
    monitor->Exit("a.cpp", 20, "A::Run");
    monitor->Enter("a.cpp", 10, "A::Run");
    monitor->Exit("a.cpp", 30, "B::Other"); // exit of another function, without an entry line
    monitor->Exit("a.cpp", 40, "A::Run");   // one exit too many
    // The unmatched exits are reported, and the depth still ends at 0 instead of going negative.
    EXPECT_EQ(monitor->GetDepth(), 0);
    monitor->DumpStatistics();
    OrvMonitor::DeleteInstance();
    const std::string content = ReadFile(log + ".monitor");
    EXPECT_NE(content.find("  1-> >A::Run [10]<\n"), std::string::npos);
    EXPECT_NE(content.find("Internal error in OrvMonitor::Exit f1 = >A::Run< f2 = >B::Other<\n"), std::string::npos);
    EXPECT_NE(content.find("Internal error in OrvMonitor::GetEntryFunctionId for >B::Other<\n"), std::string::npos);
    // Thousands are grouped, so 1234 ms reads "1.234"; the second call adds no time because the
    // clock stood still.
    EXPECT_NE(content.find("A::Run [10]" + std::string(49, ' ') + "|       2|      1.234\n"), std::string::npos)
        << content;
    EXPECT_NE(content.find("@@ --------------------------------------------------------------\n"), std::string::npos);
    // Only in the file: the log gets nothing.
    EXPECT_EQ(mConsole.str(), "");
}

TEST_F(MonitorTest, EmptyStatisticsShowOnlyTheFrame)
{
    mOptions->Set("OrvMonitor", "FullLog");
    mOptions->Set("LogFile", TempDir() + "/run.log");
    OrvMonitor::GetInstance()->DumpStatistics();
    // The frame alone takes four lines; two functions make six in the table above.
    EXPECT_EQ(Lines(mConsole).size(), 4u);
    EXPECT_EQ(OrvMonitor::GetFunctionId("C:\\src\\Tools", 7, "Load"), "Tools::Load [7]");
}
