/*
 * Implements a levelled log over an exchangeable output stream, with three process-wide instances.
 * A level manipulator sets the message level, which stays in force until it is changed; each value
 * then passes through WriteValue, which drops it if there is no stream or the verbosity is below
 * that level. BeginValue puts the indentation before the first value of a line. A line ends for
 * this purpose with a stream manipulator or with WriteFlushed, not with a newline character inside
 * the text.
 */
#include "base/log/OrvLog.h"

#include <cctype>
#include <iomanip>
#include <iostream>

// constinit makes it a compile error if a change to OrvLog ever calls for initialization at run
// time.
constinit OrvLog smConsoleLog;
constinit OrvLog smFileLog;
constinit OrvLog smCompressedLog;
OrvLog* smpConsoleLog = &smConsoleLog;
OrvLog* smpFileLog = &smFileLog;
OrvLog* smpCompressedLog = &smCompressedLog;

namespace
{
// Same length, case ignored; a blank or an underscore on either side
// matches any character.
bool MatchNoCase(const std::string& a, const char* b)
{
    std::string other(b);
    if (a.size() != other.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
    {
        const char ca = a[i];
        const char cb = other[i];
        if (ca == ' ' || ca == '_' || cb == ' ' || cb == '_')
            continue;
        if (std::tolower(static_cast<unsigned char>(ca)) != std::tolower(static_cast<unsigned char>(cb)))
            return false;
    }
    return true;
}

// Skipped on an inactive log: the value that follows is dropped as well, and a width set for it
// would stay in the stream and hit a later value.
OrvLog& ApplySetw(OrvLog& log, int width)
{
    if (log.IsActive())
        *log.GetStream() << std::setw(width);
    return log;
}

OrvLog& ApplySetprecision(OrvLog& log, int precision)
{
    if (log.IsActive())
        *log.GetStream() << std::setprecision(precision);
    return log;
}
} // namespace

OrvLog::~OrvLog()
{
    delete mHeld;
}

void OrvLog::HoldUntilOpened()
{
    if (mHeld == nullptr)
        mHeld = new std::ostringstream;
    // A second call starts afresh and discards what was held so far.
    mHeld->str(std::string());
    mStream = mHeld;
}

std::string OrvLog::TakeHeld()
{
    if (mHeld == nullptr)
        return std::string();
    std::string text = mHeld->str();
    // The stream is cleared only while it still is the held buffer, which is deleted next; one set
    // through SetStream in the meantime is kept. Once cleared, the log drops its output until it
    // gets a stream again.
    if (mStream == mHeld)
        mStream = nullptr;
    delete mHeld;
    mHeld = nullptr;
    return text;
}

// Error, Warning, Info and Trace give 1 to 4, and unknown text gives 1. The loop does not stop at
// a match, so the last one wins: five underscores fit both Error and Trace and end as 4.
void OrvLog::SetVerbosity(const std::string& text)
{
    mVerbosity = 1;
    static const char* const names[] = {"Error", "Warning", "Info", "Trace"};
    for (int i = 0; i < 4; ++i)
        if (MatchNoCase(text, names[i]))
            mVerbosity = i + 1;
}

// A new log has mLineStart false, so its first line stays without indentation until something has
// ended a line.
void OrvLog::BeginValue()
{
    if (mLineStart && mStream != nullptr && !mIndentation.empty())
    {
        // A field width set for the value must not go to the indentation.
        const std::streamsize width = mStream->width(0);
        *mStream << mIndentation;
        mStream->width(width);
    }
    mLineStart = false;
}

OrvLog& OrvLog::operator<<(const std::string& text)
{
    return WriteValue(text);
}
OrvLog& OrvLog::operator<<(const char* text)
{
    // A null char pointer must not reach a standard stream, so a marker text is written instead.
    return WriteValue(text ? text : "(null)");
}
OrvLog& OrvLog::operator<<(int value)
{
    return WriteValue(value);
}
OrvLog& OrvLog::operator<<(unsigned int value)
{
    return WriteValue(value);
}
OrvLog& OrvLog::operator<<(long value)
{
    return WriteValue(value);
}
OrvLog& OrvLog::operator<<(unsigned long value)
{
    return WriteValue(value);
}
OrvLog& OrvLog::operator<<(long long value)
{
    return WriteValue(value);
}
OrvLog& OrvLog::operator<<(unsigned long long value)
{
    return WriteValue(value);
}
OrvLog& OrvLog::operator<<(float value)
{
    return WriteValue(value);
}
OrvLog& OrvLog::operator<<(double value)
{
    return WriteValue(value);
}
OrvLog& OrvLog::operator<<(const void* value)
{
    return WriteValue(value);
}
OrvLog& OrvLog::operator<<(char value)
{
    return WriteValue(value);
}
OrvLog& OrvLog::operator<<(unsigned char value)
{
    return WriteValue(value);
}

// The message level stays 0 afterwards, so output that follows without a level manipulator is
// written at that level too.
void OrvLog::WriteFlushed(std::string_view text)
{
    mMessageLevel = 0;
    std::ostream* stream = mStream;
    std::streambuf* buffer = stream != nullptr ? stream->rdbuf() : nullptr;
    // A field width, a tied or unit-buffered stream or an error state is the
    // formatting layer's business.
    if (buffer == nullptr || !IsActive() || stream->rdstate() != std::ios::goodbit || stream->tie() != nullptr ||
        stream->width() != 0 || (stream->flags() & std::ios::unitbuf) != 0)
    {
        WriteValue(text);
        *this << std::flush;
        return;
    }
    const auto put = [stream, buffer](std::string_view piece)
    {
        const auto size = static_cast<std::streamsize>(piece.size());
        // Writing to the buffer directly bypasses the stream's own error handling, so a short
        // write has to set badbit by hand.
        if (buffer->sputn(piece.data(), size) == size)
            return true;
        stream->setstate(std::ios::badbit);
        return false;
    };
    // The chain stops at the first failure: no text after a failed indentation, and no sync unless
    // all bytes were accepted.
    if ((!mLineStart || mIndentation.empty() || put(mIndentation)) && put(text) && buffer->pubsync() == -1)
        stream->setstate(std::ios::badbit);
    // The formatted path above sets the same flag through its std::flush.
    mLineStart = true;
}

// A std::flush in the middle of a line counts as its end too, so the next value begins with the
// indentation.
OrvLog& OrvLog::operator<<(std::ostream& (*manipulator)(std::ostream&))
{
    if (IsActive())
        manipulator(*mStream);
    // Set even when the line itself was dropped, so the next line that is
    // written starts with its indentation.
    mLineStart = true;
    return *this;
}

// Runs on an inactive log as well; otherwise a log silenced by its message level could not be
// given a lower one.
OrvLog& OrvLog::operator<<(OrvLog& (*manipulator)(OrvLog&))
{
    return manipulator(*this);
}

OrvLog& OrvLog::operator<<(const OrvLogManip& manipulator)
{
    return manipulator.mFunction(*this, manipulator.mArgument);
}

// Returns the previous fill character, with which a caller can restore the stream; a blank stands
// in when there is none.
char OrvLog::Fill(char fill)
{
    if (mStream == nullptr)
        return ' ';
    return mStream->fill(fill);
}

int OrvLog::Width(int width)
{
    if (mStream == nullptr)
        return 0;
    return static_cast<int>(mStream->width(width));
}

void OrvLog::DashLine(int count)
{
    if (mStream == nullptr || count <= 0)
        return;
    *mStream << std::string(static_cast<std::size_t>(count), '-');
}

int OrvLog::SetIndent(int width)
{
    mIndentStack.clear();
    mIndentStack.push_back(width);
    return UpdateIndent();
}

int OrvLog::PushIndent(int width)
{
    mIndentStack.push_back(width);
    return UpdateIndent();
}

int OrvLog::PopIndent()
{
    if (!mIndentStack.empty())
        mIndentStack.pop_back();
    return UpdateIndent();
}

// Rebuilds the indentation from the whole stack, so a pop brings back the earlier one exactly.
// Widths 2, 4 and -1 give six blanks and a result of 3, the depth: an entry that adds no blanks
// still takes a place and needs its own pop.
int OrvLog::UpdateIndent()
{
    mIndentation.clear();
    for (int width : mIndentStack)
        if (width > 0)
            mIndentation.append(static_cast<std::size_t>(width), ' ');
    return static_cast<int>(mIndentStack.size());
}

// Level 0 passes at every verbosity from 0 up. At the initial verbosity of 1 errors pass too,
// while warnings are dropped.
OrvLog& OrvLogAlways(OrvLog& log)
{
    log.SetMessageLevel(0);
    return log;
}
OrvLog& OrvLogError(OrvLog& log)
{
    log.SetMessageLevel(1);
    return log;
}
OrvLog& OrvLogWarning(OrvLog& log)
{
    log.SetMessageLevel(2);
    return log;
}
OrvLog& OrvLogInfo(OrvLog& log)
{
    log.SetMessageLevel(3);
    return log;
}
OrvLog& OrvLogTrace(OrvLog& log)
{
    log.SetMessageLevel(4);
    return log;
}
OrvLog& OrvLogDashLine(OrvLog& log)
{
    log.DashLine(50);
    return log;
}

// Only packs the function with its argument; the stream changes when the result is written into a
// log.
OrvLogManip OrvLogSetw(int width)
{
    return OrvLogManip{&ApplySetw, width};
}
OrvLogManip OrvLogSetprecision(int precision)
{
    return OrvLogManip{&ApplySetprecision, precision};
}
