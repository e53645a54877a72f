#pragma once

#include <cstdint>
#include <iostream>
#include <ostream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

class OrvLog;

// A manipulator with an int argument (field width, precision).
struct OrvLogManip
{
    OrvLog& (*mFunction)(OrvLog&, int);
    int mArgument;
};

// A levelled output stream: output whose message level exceeds the
// verbosity is dropped; each line can start with an indentation.
class OrvLog
{
public:
    // constexpr, so the three global logs are ready before any static
    // initialiser of another file writes into them.
    constexpr OrvLog() : mVerbosity(1), mMessageLevel(1), mLineStart(false), mStream(&std::cout) {}
    ~OrvLog();

    OrvLog(const OrvLog&) = delete;
    OrvLog& operator=(const OrvLog&) = delete;

    void SetStream(std::ostream* stream) { mStream = stream; }
    std::ostream* GetStream() const { return mStream; }

    // Until the log gets its stream, what is written to it is kept, so that
    // lines written before the log file opens are not lost; TakeHeld hands
    // them over (to be written into the opened file) and ends the holding.
    void HoldUntilOpened();
    bool IsHolding() const { return mHeld != nullptr; }
    std::string TakeHeld();

    void SetVerbosity(const std::string& text);
    void SetVerbosity(int verbosity) { mVerbosity = verbosity; }
    int GetVerbosity() const { return mVerbosity; }

    void SetMessageLevel(int level) { mMessageLevel = level; }
    int GetMessageLevel() const { return mMessageLevel; }

    bool IsActive() const { return mStream != nullptr && mVerbosity >= mMessageLevel; }
    void BeginValue();

    OrvLog& operator<<(const std::string& text);
    OrvLog& operator<<(const char* text);
    OrvLog& operator<<(int value);
    OrvLog& operator<<(unsigned int value);
    OrvLog& operator<<(long value);
    OrvLog& operator<<(unsigned long value);
    OrvLog& operator<<(long long value);
    OrvLog& operator<<(unsigned long long value);
    OrvLog& operator<<(float value);
    OrvLog& operator<<(double value);
    OrvLog& operator<<(const void* value);
    OrvLog& operator<<(char value);
    OrvLog& operator<<(unsigned char value);
    OrvLog& operator<<(std::ostream& (*manipulator)(std::ostream&));
    OrvLog& operator<<(OrvLog& (*manipulator)(OrvLog&));
    OrvLog& operator<<(const OrvLogManip& manipulator);

    // The bytes, state and flush of `<< OrvLogAlways << text << std::flush`.
    // Lines go through here one by one, so a stream in its plain state gets
    // the text straight into its buffer, without the formatting layer.
    void WriteFlushed(std::string_view text);

    char Fill(char fill);
    int Width(int width);

    void DashLine(int count = 50);

    int SetIndent(int width);
    int PushIndent(int width);
    int PopIndent();
    const std::string& GetIndentation() const { return mIndentation; }

private:
    int UpdateIndent();

    template <typename T> OrvLog& WriteValue(const T& value)
    {
        if (!IsActive())
            return *this;
        BeginValue();
        *mStream << value;
        return *this;
    }

    int mVerbosity;
    int mMessageLevel;
    bool mLineStart;
    std::string mIndentation;
    std::vector<int> mIndentStack;
    std::ostream* mStream;
    std::ostringstream* mHeld = nullptr;
};

// Level manipulators: the following output is written at that level.
OrvLog& OrvLogAlways(OrvLog& log);
OrvLog& OrvLogError(OrvLog& log);
OrvLog& OrvLogWarning(OrvLog& log);
OrvLog& OrvLogInfo(OrvLog& log);
OrvLog& OrvLogTrace(OrvLog& log);
OrvLog& OrvLogDashLine(OrvLog& log);

OrvLogManip OrvLogSetw(int width);
OrvLogManip OrvLogSetprecision(int precision);

// The three process-wide logs and the handles through which the program
// reaches them. The handles point at the logs from the start, so that
// lines written before the driver's start-up are not lost.
extern OrvLog smConsoleLog;
extern OrvLog smFileLog;
extern OrvLog smCompressedLog;
extern OrvLog* smpConsoleLog;
extern OrvLog* smpFileLog;
extern OrvLog* smpCompressedLog;
