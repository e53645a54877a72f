/*
 * Calls the stack dump from the bottom of a recursion of known depth, with a sink that gathers the
 * text and standard output captured. The newlines in the sink then give the number of frames.
 * Capture has to start before the dump and be read after it, because the same text is expected in
 * both places.
 */
#include "base/system/OrvCallStackDump.h"

#include <gtest/gtest.h>

#include <string>

#include "base/strings/OrvIStringBuffer.h"

namespace
{

struct Sink : OrvIStringBuffer
{
    void Append(const char* text) override { collected += text; }
    std::string collected;
};

// Puts depth + 1 frames of its own on the stack before the dump: a depth of 3 means calls for 3,
// 2, 1 and 0, hence the minimum of 4 lines.
__attribute__((noinline)) int Recurse(int depth, Sink& sink)
{
    if (depth == 0)
        return OrvCallStackDump(&sink);
    const int result = Recurse(depth - 1, sink);
    asm volatile("" ::: "memory"); // keeps the recursion from being folded
    return result;
}

TEST(OrvCallStackDumpTest, NullSinkGivesNothing)
{
    testing::internal::CaptureStdout();
    EXPECT_EQ(OrvCallStackDump(nullptr), 0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

TEST(OrvCallStackDumpTest, OneLinePerFrameWithPaddedNames)
{
    Sink sink;
    testing::internal::CaptureStdout();
    EXPECT_EQ(Recurse(3, sink), 0);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(out, sink.collected);
    ASSERT_FALSE(sink.collected.empty());
    size_t lines = 0;
    size_t start = 0;
    for (size_t end; (end = sink.collected.find('\n', start)) != std::string::npos; start = end + 1)
    {
        const std::string line = sink.collected.substr(start, end - start);
        ++lines;
        EXPECT_GE(line.size(), 52u) << line; // name padded to 50, then " :"
        EXPECT_NE(line.find(" :"), std::string::npos) << line;
    }
    EXPECT_GE(lines, 4u);
    EXPECT_NE(sink.collected.find("Recurse"), std::string::npos);
}

TEST(OrvCallStackDumpTest, DeepStacksAreCutAtOneHundredFrames)
{
    Sink sink;
    testing::internal::CaptureStdout();
    // 151 calls of Recurse alone exceed the limit of 100 lines.
    Recurse(150, sink);
    testing::internal::GetCapturedStdout();
    size_t lines = 0;
    for (char c : sink.collected)
        lines += c == '\n';
    EXPECT_EQ(lines, 100u);
}

} // namespace
