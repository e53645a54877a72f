/*
 * Checks that numbered messages are filled with arguments, filtered by verbosity and written
 * between rows of stars, and that they raise a process status. The tests call the catalogue or the
 * status object directly and then read the fixture's streams or the status. The status is a
 * singleton that outlives a test, so it is reset before each one.
 */
#include "LogTestFixture.h"

#include "base/log/OrvMessageCatalogue.h"
#include "base/log/OrvProcessStatus.h"

namespace
{
const std::string kStars = "@@ " + std::string(62, '*');
}

class CatalogueTest : public LogTest
{
protected:
    void SetUp() override
    {
        LogTest::SetUp();
        OrvProcessStatus::GetInstance()->Reset();
    }
};

TEST_F(CatalogueTest, ErrorMessageBannerAndStatus)
{
    OrvMessageCatalogue::Report(21, "something failed", nullptr);
    const std::string banner = "\n" + kStars + "\n@@ something failed\n" + kStars + "\n";
    EXPECT_EQ(mFile.str(), banner);
    EXPECT_EQ(mConsole.str(), banner);
    // The status id and the exit code are separate numbers: id 10 leads to exit code 2.
    EXPECT_EQ(OrvProcessStatus::GetInstance()->GetCurrent(), 10);
    EXPECT_EQ(OrvProcessStatus::GetInstance()->GetExitCode(), 2);
}

TEST_F(CatalogueTest, FilteringByVerbosity)
{
    struct Case
    {
        // 53 needs "Info" while 52 passes at "Warning"; 64 and -1 stay silent even at "Trace".
        int number;
        const char* verbosity;
        bool written;
    } cases[] = {
        {52, "Error", false},   {52, "Warning", true}, {53, "Warning", false}, {53, "Info", true},
        {53, "warn_ng", false}, {51, "Error", true},   {64, "Trace", false},   {-1, "Trace", false},
    };
    for (const Case& c : cases)
    {
        mOptions->Set("QuorelVerbosity", c.verbosity);
        Clear();
        OrvMessageCatalogue::Report(c.number, "x");
        EXPECT_EQ(!mFile.str().empty(), c.written) << c.number << " " << c.verbosity;
    }
}

TEST_F(CatalogueTest, ArgumentsUpToNullAndAtMostFive)
{
    // Five arguments meet six placeholders, so the last one becomes empty.
    EXPECT_EQ(OrvMessageCatalogue::Format("%s-%s-%s-%s-%s-%s", {"1", "2", "3", "4", "5"}), "1-2-3-4-5-");
    EXPECT_EQ(OrvMessageCatalogue::Format("code %d, 100%%", {"42"}), "code 42, 100%");
    mOptions->Set("QuorelVerbosity", "Info");
    OrvMessageCatalogue::Report(7, "a", nullptr, "ignored");
    // The null pointer ends the argument list, so the second placeholder gives "()" and "ignored"
    // is dropped.
    EXPECT_NE(mFile.str().find("@@ 3D NULL vector in context of instance a ()\n"), std::string::npos);
    Clear();
    std::string six[] = {"1", "2", "3", "4", "5", "6"};
    OrvMessageCatalogue::Report(43, six[0], six[1], six[2], six[3], six[4], six[5]);
    EXPECT_NE(mFile.str().find("@@ Sewing Faces: 1 2\n"), std::string::npos);
    Clear();
    OrvMessageCatalogue::Report(48, "7");
    EXPECT_NE(mFile.str().find("return code 7"), std::string::npos);
}

TEST_F(CatalogueTest, StatusWeightsAndEscalation)
{
    OrvProcessStatus* status = OrvProcessStatus::GetInstance();
    status->Raise(10);
    status->Raise(4); // lighter: ignored
    EXPECT_EQ(status->GetCurrent(), 10);
    // Ids are not ordered by weight: 1 replaces 10, but 11 does not replace 1.
    status->Raise(1);
    status->Raise(11);
    status->Raise(42); // unknown id
    EXPECT_EQ(status->GetCurrent(), 1);
    EXPECT_EQ(status->GetExitCode(), 8);

    // Escalation after more accepted raises than the threshold.
    status->Reset();
    for (int i = 0; i < 5; ++i)
        status->Raise(5);
    EXPECT_EQ(status->GetCurrent(), 5);
    // The sixth accepted raise of 5 turns the status into 7.
    status->Raise(5);
    EXPECT_EQ(status->GetCurrent(), 7);

    status->Reset();
    status->RaiseEscalationThresholds();
    for (int i = 0; i < 100; ++i)
        status->Raise(5);
    // With raised thresholds 100 raises are still tolerated and the 101st escalates.
    EXPECT_EQ(status->GetCurrent(), 5);
    status->Raise(5);
    EXPECT_EQ(status->GetCurrent(), 7);

    // An ignored raise does not count towards the escalation.
    status->Reset();
    status->Raise(1);
    for (int i = 0; i < 10; ++i)
        status->Raise(5);
    EXPECT_EQ(status->FindEntry(5)->mCount, 0);
}
