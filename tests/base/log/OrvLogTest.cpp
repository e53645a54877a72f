/*
 * Checks the level filter, indentation, number formatting and null-stream behaviour of the log by
 * comparing the exact text that reaches a stream. Most tests go through LogUnderTest, which ties a
 * log to a string stream, and then feed it manipulators and values. Level and indentation are
 * state of the log and outlive a single statement, so the order of the writes matters. The last
 * test drives two such pairs through the same steps and compares text, stream state and level.
 */
#include <gtest/gtest.h>

#include <sstream>

#include "base/log/OrvLog.h"

namespace
{
// The log is given the address of out, so an instance must stay where it was built; the tests
// create it as a local and do not copy it.
struct LogUnderTest
{
    OrvLog log;
    std::ostringstream out;
    LogUnderTest() { log.SetStream(&out); }
};
} // namespace

TEST(OrvLog, LevelManipulatorsAgainstVerbosityWarning)
{
    LogUnderTest t;
    t.log.SetVerbosity("Warning");
    t.log << OrvLogInfo << "info" << std::endl;
    t.log << OrvLogWarning << "warning" << std::endl;
    t.log << OrvLogAlways << "always" << std::endl;
    t.log << OrvLogTrace << "trace" << std::endl;
    // The level stays until it is set again, across lines.
    t.log << "still trace" << std::endl;
    t.log << OrvLogError << "error" << std::endl;
    EXPECT_EQ(t.out.str(), "warning\nalways\nerror\n");
}

TEST(OrvLog, VerbosityTexts)
{
    // Matching ignores case, and "W_rning" and "Warn ng" still count as Warning. The shorter
    // "Warn" does not match and ends at 1, like other unknown texts.
    struct Case
    {
        const char* text;
        int verbosity;
    } cases[] = {
        {"Error", 1}, {"Warning", 2}, {"warning", 2}, {"WARNING", 2}, {"W_rning", 2}, {"Warn ng", 2},
        {"Info", 3},  {"Trace", 4},   {"trace", 4},   {"Debug", 1},   {"Warn", 1},    {"", 1},
    };
    for (const Case& c : cases)
    {
        OrvLog log;
        // Starting from 4 shows that an unknown text sets 1 instead of keeping the old value.
        log.SetVerbosity(4);
        log.SetVerbosity(c.text);
        EXPECT_EQ(log.GetVerbosity(), c.verbosity) << c.text;
    }
}

TEST(OrvLog, IndentationAtLineStartsOnly)
{
    LogUnderTest t;
    t.log.SetVerbosity(4);
    // PushIndent returns the depth, not the width. Widths add up: 2 + 4 puts six spaces before
    // "ab", and after one pop "c" gets two. "first" gets none, because a new log is not yet at a
    // line start.
    EXPECT_EQ(t.log.PushIndent(2), 1);
    EXPECT_EQ(t.log.PushIndent(4), 2);
    t.log << "first" << std::endl
          << "a"
          << "b" << std::endl;
    EXPECT_EQ(t.log.PopIndent(), 1);
    t.log << "c" << std::endl;
    EXPECT_EQ(t.log.PopIndent(), 0);
    EXPECT_EQ(t.log.PopIndent(), 0); // empty stack: nothing changes
    t.log << "d" << std::endl;
    EXPECT_EQ(t.out.str(), "first\n      ab\n  c\nd\n");
    EXPECT_EQ(t.log.SetIndent(3), 1);
    EXPECT_EQ(t.log.GetIndentation(), "   ");
}

TEST(OrvLog, DroppedLineEndStillStartsANewLine)
{
    LogUnderTest t;
    t.log.SetVerbosity("Warning");
    t.log.PushIndent(2);
    t.log << OrvLogAlways << "x";
    t.log << OrvLogTrace << std::endl; // dropped, but the next value is a line start
    t.log << OrvLogAlways << "y" << std::endl;
    // The line end never reached the stream, so y follows x directly, yet with the two spaces of a
    // line start.
    EXPECT_EQ(t.out.str(), "x  y\n");
}

TEST(OrvLog, NumbersPointersAndFormatting)
{
    LogUnderTest t;
    t.log.SetVerbosity(1);
    const int64_t seconds = -1234567890123LL;
    const uint64_t big = 18446744073709551615ULL;
    // The width of 5 holds for the 42 alone and gives three blanks before it; the bar after it is
    // not padded. Precision 3 counts all digits, so 3.14159 becomes 3.14.
    t.log << OrvLogAlways << seconds << " " << big << " " << 'c' << " " << OrvLogSetw(5) << 42 << "|"
          << OrvLogSetprecision(3) << 3.14159 << std::endl;
    EXPECT_EQ(t.out.str(), "-1234567890123 18446744073709551615 c    42|3.14\n");
    // Fill returns the previous character, here a blank, and the new one stays in force for the
    // padded 7.
    EXPECT_EQ(t.log.Fill('*'), ' ');
    t.log << OrvLogSetw(4) << 7;
    EXPECT_EQ(t.out.str(), "-1234567890123 18446744073709551615 c    42|3.14\n***7");
}

TEST(OrvLog, NullStreamSwitchesOffButLevelsStillChange)
{
    OrvLog log;
    log.SetStream(nullptr);
    log.SetVerbosity(4);
    log << OrvLogTrace << "nothing" << std::endl;
    log.DashLine(10);
    EXPECT_FALSE(log.IsActive());
    EXPECT_EQ(log.GetMessageLevel(), 4);
    std::ostringstream out;
    log.SetStream(&out);
    // The level is still the trace set while the stream was null, and verbosity 4 lets it pass.
    // Neither dash call ends its line, so 50 and 3 dashes join up.
    log << OrvLogDashLine;
    log.DashLine(3);
    EXPECT_EQ(out.str(), std::string(50, '-') + "---");
}

// The direct write must leave the same bytes and state as the formatting
// chain it replaces, in every state a stream can be in.
TEST(OrvLog, WriteFlushedMatchesTheChain)
{
    struct Case
    {
        const char* name;
        void (*prepare)(OrvLog& log, std::ostringstream& out);
    } cases[] = {
        {"plain", [](OrvLog&, std::ostringstream&) {}},
        {"indented line start",
         [](OrvLog& log, std::ostringstream&)
         {
             log.PushIndent(2);
             log << std::flush;
         }},
        {"indented mid-line",
         [](OrvLog& log, std::ostringstream&)
         {
             log.PushIndent(2);
             log << OrvLogAlways << "x";
         }},
        {"field width", [](OrvLog&, std::ostringstream& out) { out.width(12); }},
        {"failed stream", [](OrvLog&, std::ostringstream& out) { out.setstate(std::ios::failbit); }},
        {"unit-buffered",
         [](OrvLog& log, std::ostringstream& out)
         {
             out.setf(std::ios::unitbuf);
             log.PushIndent(1);
             log << std::flush;
         }},
        {"below verbosity", [](OrvLog& log, std::ostringstream&) { log.SetVerbosity(-1); }},
    };
    for (const Case& c : cases)
    {
        LogUnderTest chain;
        LogUnderTest direct;
        c.prepare(chain.log, chain.out);
        c.prepare(direct.log, direct.out);
        // Both logs start from the trace level, so a direct write that forgot to switch to the
        // always level would show in the level comparison.
        chain.log << OrvLogTrace;
        direct.log << OrvLogTrace;
        chain.log << OrvLogAlways << std::string("line\n") << std::flush;
        direct.log.WriteFlushed("line\n");
        EXPECT_EQ(direct.out.str(), chain.out.str()) << c.name;
        // A failed stream takes no text, so in that case the outputs alone say little and the
        // state bits have to be compared too.
        EXPECT_EQ(direct.out.rdstate(), chain.out.rdstate()) << c.name;
        EXPECT_EQ(direct.log.GetMessageLevel(), chain.log.GetMessageLevel()) << c.name;
        // Both end at a line start: the next value is indented alike.
        chain.log << "next";
        direct.log << "next";
        EXPECT_EQ(direct.out.str(), chain.out.str()) << c.name;
    }
}
