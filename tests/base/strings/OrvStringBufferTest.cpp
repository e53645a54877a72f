/*
 * Checks text sinks: one appends to a caller's string up to an optional limit, the other collects
 * text and passes it to a stream in larger pieces. Both are driven by appends whose sizes sit
 * exactly at and just past the boundary.
 */
#include <gtest/gtest.h>

#include <cwchar>
#include <sstream>
#include <string>

#include "base/strings/OrvBufferedStreamWriter.h"
#include "base/strings/OrvStringBuffer.h"

TEST(StringBufferTest, LimitWritesMarkerOnceThenDrops)
{
    std::string target;
    OrvStringBuffer sink(target, 10);
    OrvIStringBuffer& asInterface = sink;
    asInterface.Append("123456");
    // Exactly 10 characters still fit; the limit is inclusive.
    asInterface.Append("7890");
    EXPECT_EQ(target, "1234567890");
    asInterface.Append("x");
    // The marker has 11 characters and comes on top of the limit: 10 + 11 = 21. The "x" itself is
    // dropped.
    EXPECT_EQ(target, "1234567890 ...[more]\n");
    EXPECT_EQ(target.size(), 21u);
    asInterface.Append("y");
    EXPECT_EQ(target.size(), 21u);
}

TEST(StringBufferTest, LimitCountsWhatTheTargetHeldBefore)
{
    std::string target = "12345678";
    OrvStringBuffer sink(target, 10);
    // 8 + 3 would pass 10, so the piece is dropped whole instead of being cut to the 2 characters
    // that fit.
    sink.Append("abc");
    EXPECT_EQ(target, "12345678 ...[more]\n");

    std::string unlimited;
    OrvStringBuffer all(unlimited);
    for (int i = 0; i < 1000; ++i)
        all.Append("0123456789");
    EXPECT_EQ(unlimited.size(), 10000u);
}

TEST(BufferedStreamWriterTest, FlushesBeforeTheBufferWouldPassTheThreshold)
{
    std::ostringstream stream;
    {
        OrvBufferedStreamWriter writer(&stream);
        writer.Append(std::string(4090, 'a'));
        // 4090 + 6 = 4096 reaches the threshold without passing it, so nothing is written yet.
        writer.Append(std::string(6, 'b'));
        EXPECT_TRUE(stream.str().empty());
        // One more would make 4097: the 4096 held go out first and "c" stays behind.
        writer.Append("c");
        EXPECT_EQ(stream.str().size(), 4096u);
        writer.Append(std::string(5000, 'd'));
        // Only the "c" went out; the 5000 characters are held although they exceed the threshold
        // on their own.
        EXPECT_EQ(stream.str().size(), 4097u);
        writer.Flush();
        EXPECT_EQ(stream.str().size(), 9097u);
        writer.AppendLine("");
        // The end of the scope destroys the writer, which writes these last lines without a Flush.
        writer.AppendLine("tail");
    }
    EXPECT_EQ(stream.str().substr(9097), "\ntail\n");
}

TEST(BufferedStreamWriterTest, FlushFlushesTheStream)
{
    // Counts the stream's flushes: the text must leave the stream's own
    // buffer too, not only the writer's.
    struct Counting : std::stringbuf
    {
        int syncs = 0;
        int sync() override
        {
            ++syncs;
            return std::stringbuf::sync();
        }
    } buffer;
    std::ostream stream(&buffer);
    OrvBufferedStreamWriter writer(&stream);
    writer.AppendLine("entity");
    // A line end alone triggers no flush.
    EXPECT_EQ(buffer.syncs, 0);
    writer.Flush();
    EXPECT_EQ(buffer.syncs, 1);
    EXPECT_EQ(buffer.str(), "entity\n");
}

TEST(BufferedStreamWriterTest, ClearDropsAndNoStreamDiscards)
{
    std::ostringstream stream;
    OrvBufferedStreamWriter writer(&stream);
    writer.Append("dropped");
    writer.Clear();
    // Without the Clear this Flush would write "dropped".
    writer.Flush();
    EXPECT_TRUE(stream.str().empty());

    OrvBufferedStreamWriter nowhere;
    nowhere.AppendLine("gone");
    nowhere.Flush();
}

TEST(StringBufferTest, NewWideString)
{
    wchar_t* wide = OrvNewWideString("abc");
    EXPECT_EQ(std::wcscmp(wide, L"abc"), 0);
    // The caller owns the array and must release it with delete[].
    delete[] wide;
    wchar_t* empty = OrvNewWideString("");
    EXPECT_EQ(empty[0], L'\0');
    delete[] empty;
}
