// Printing and recording what NX could not load.

#include <gtest/gtest.h>

#include <string>

#include "NxWrapperTestSupport.h"
#include "nxsim/PartLoadStatus.h"
#include "nxwrapper/ORVNXError.h"
#include "nxwrapper/ORVNXObjectManager.h"
#include "nxwrapper/ORVNXPartLoadStatus.h"

namespace
{

class ORVNXPartLoadStatusTest : public nxwrappertest::WrapperTest
{
protected:
    bool LogHas(const std::string& text) { return log_.str().find(text) != std::string::npos; }
    // Counts log lines that contain the text, so two hits on one line count once.
    int CountLines(const std::string& text)
    {
        int n = 0;
        for (const std::string& line : Lines())
            if (line.find(text) != std::string::npos)
                ++n;
        return n;
    }
};

TEST_F(ORVNXPartLoadStatusTest, RecordsEveryUnloadedPartAndPrintsThem)
{
    // Each entry gives path, status code and description. The first describes a missing file, the
    // other two a real load failure, which matters for the error message checked below.
    NXOpen::PartLoadStatus nxStatus({{"/d/a.prt", 1, "Failed to find file using current search options"},
                                     {"/d/b.prt", 2, "File is not a valid part file"},
                                     {"/d/c.prt", 3, "Part version is newer than the current release"}});
    // A known start value, so that the message seen after Print must have come from Print.
    ORVNXError::SetLastNXErrorMessage("before");
    ORVNXPartLoadStatus status(&nxStatus);
    // Recorded at construction, before anything is printed.
    EXPECT_EQ(log_.str().find("PartName"), std::string::npos);
    // The status holds full paths, but the object manager is asked by bare file name.
    for (const char* name : {"a.prt", "b.prt", "c.prt"})
        EXPECT_TRUE(ORVNXObjectManager::GetInstance().IsUnloadablePart(name, nullptr)) << name;
    EXPECT_EQ(status.HasUnloadedParts(), 3);

    // The argument 2 appears as two blanks in front of the printed lines.
    status.Print(2);
    EXPECT_EQ(CountLines("  # of unloaded parts = >3<"), 1);
    EXPECT_EQ(CountLines("  PartName    = >"), 3);
    EXPECT_EQ(CountLines("  Status      = >"), 3);
    // The last description that is more than a missing file explains the failure.
    EXPECT_EQ(ORVNXError::GetLastNXErrorMessage(),
              "Last NXOpen error message = >Part version is newer than the current release<");

    EXPECT_EQ(status.IsUnloadedPart("/d/b.prt"), 1);
    // The comparison is case-sensitive.
    EXPECT_EQ(status.IsUnloadedPart("/d/B.prt"), 0);
}

TEST_F(ORVNXPartLoadStatusTest, EmptyAndNullStatuses)
{
    NXOpen::PartLoadStatus empty;
    ORVNXPartLoadStatus clean(&empty);
    // A status without unloaded parts prints nothing at all, whereas the null status below logs an
    // error.
    clean.Print(0);
    EXPECT_EQ(log_.str(), "");

    ORVNXPartLoadStatus none(nullptr);
    // A null status is accepted by the constructor and answers like an empty one.
    EXPECT_EQ(none.HasUnloadedParts(), 0);
    EXPECT_EQ(none.IsUnloadedPart("a.prt"), 0);
    none.Print(0);
    EXPECT_TRUE(LogHas("Cannot dump NULL part load status"));

    NXOpen::PartLoadStatus missing({{"/d/a.prt", 1, "Failed to find file using current search options"}});
    ORVNXError::SetLastNXErrorMessage("unchanged");
    ORVNXPartLoadStatus(&missing).Print(0);
    // A missing file alone does not replace the last error message, so an earlier and more telling
    // cause survives.
    EXPECT_EQ(ORVNXError::GetLastNXErrorMessage(), "unchanged");
}

} // namespace
