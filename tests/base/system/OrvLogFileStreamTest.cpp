// The log file's own stream: what reaches the file and when, pieces longer
// than its block, and the failures it reports.

#include "OrvFileTestSupport.h"
#include "base/system/OrvLogFileStream.h"

#include <iomanip>

namespace
{

using OrvLogFileStreamTest = orvtest::FileToolsTest;

// Nothing reaches the file before a flush; at a flush all that was gathered
// does, formatted output included. A piece longer than the block goes out
// at once, behind what was gathered before it.
TEST_F(OrvLogFileStreamTest, GatheredUntilFlushedAndLongPiecesWhole)
{
    const std::string file = Path("run.log");
    OrvLogFileStream out(file, std::ios::trunc);
    ASSERT_TRUE(out.IsOpen());
    out << "@@ INFO    : " << std::setw(4) << 7 << ' ' << 2.5;
    EXPECT_EQ(Read(file), "");
    out << std::endl;
    EXPECT_EQ(Read(file), "@@ INFO    :    7 2.5\n");

    const std::string longLine = std::string(20000, 'x') + "\n";
    out << "head ";
    out.write(longLine.data(), static_cast<std::streamsize>(longLine.size()));
    EXPECT_EQ(Read(file), "@@ INFO    :    7 2.5\nhead " + longLine);

    // Unflushed output fills the block and goes out block by block; the
    // rest follows at the flush.
    std::string many;
    for (int i = 0; i < 3000; ++i)
        many += "line " + std::to_string(i) + "\n";
    for (char c : many)
        out.put(c);
    out.flush();
    EXPECT_TRUE(out.good());
    EXPECT_EQ(Read(file), "@@ INFO    :    7 2.5\nhead " + longLine + many);
}

// Append keeps what is there, truncate empties; what is left is written
// when the stream ends.
TEST_F(OrvLogFileStreamTest, OpenModesAndWriteAtEnd)
{
    const std::string file = Path("plain.log");
    Write(file, "first\n");
    {
        OrvLogFileStream out(file, std::ios::app);
        ASSERT_TRUE(out.IsOpen());
        out << "second\n";
    }
    EXPECT_EQ(Read(file), "first\nsecond\n");
    {
        OrvLogFileStream out(file, std::ios::trunc);
        out << "new\n";
    }
    EXPECT_EQ(Read(file), "new\n");
}

// A place that cannot be opened leaves the stream closed and failed; a write
// that fails sets the stream bad, as a file stream does.
TEST_F(OrvLogFileStreamTest, FailuresShowInTheStreamState)
{
    const std::string victim = Path("victim.txt");
    Write(victim, "secret\n");
    ASSERT_EQ(::symlink(victim.c_str(), Path("link.log").c_str()), 0);
    for (const std::string& place : {Path("link.log"), mDir, Path("missing/run.log")})
    {
        OrvLogFileStream out(place, std::ios::trunc);
        EXPECT_FALSE(out.IsOpen()) << place;
        EXPECT_TRUE(out.fail()) << place;
        out << "lost" << std::flush;
    }
    EXPECT_EQ(Read(victim), "secret\n");

    if (::access("/dev/full", W_OK) != 0)
        GTEST_SKIP() << "no /dev/full";
    OrvLogFileStream full("/dev/full", std::ios::app);
    ASSERT_TRUE(full.IsOpen());
    full << "line" << std::flush;
    EXPECT_TRUE(full.bad());
    const std::string longLine(10000, 'y');
    OrvLogFileStream fullAgain("/dev/full", std::ios::app);
    fullAgain.write(longLine.data(), static_cast<std::streamsize>(longLine.size()));
    EXPECT_TRUE(fullAgain.bad());
}

} // namespace
