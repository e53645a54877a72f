/*
 * Collects lines in memory and writes them to disk in groups. The constructor opens the file
 * empty, WriteLn queues a line, and the destructor writes what is still queued before it closes
 * the stream. After the first failed open or write mFailed stays set: later lines are dropped
 * without a second message, and IsGood tells the caller.
 */
#include "base/system/OrvTextFile.h"
#include "base/system/OrvSystemCall.h"
#include "base/system/OrvFilePort.h"

#include <cstdio>
#include <filesystem>

#include "base/strings/OrvHooks.h"
#include "base/system/OrvSystemTools.h"

OrvTextFile::OrvTextFile(const std::string& fileName, int mode)
    : mDebug(OrvSystemTools::TestSwitchIsSetTo("OrvTextFile")), mFileName(fileName)
{
    Open(mode);
}

OrvTextFile::~OrvTextFile()
{
    Close();
}

void OrvTextFile::Trace(const std::string& text) const
{
    if (mDebug)
        OrvHooks::DebugOutput("OrvTextFile", text);
}

void OrvTextFile::ReportFailure(const std::string& what)
{
    // Reported once: the users (error file, monitor file) must not claim a file
    // that was never written.
    if (mFailed)
        return;
    mFailed = true;
    OrvHooks::Line(ORV_OUT_SEVERE_WARNING, "Cannot " + what + " >" + mFileName + "<");
}

void OrvTextFile::Open(int mode)
{
    std::error_code ec;
    if (mode == 1 && std::filesystem::exists(mFileName, ec))
    {
        Trace("Removing " + mFileName);
        if (!OrvSystemTools::TestSwitchIsSetTo("KeepEverything"))
            OrvSystemCall::Unlink(mFileName.c_str());
    }
    // Flush calls this with mode 0 each time; without this return an open file would be truncated
    // again.
    if (mOpen)
        return;
    Trace("Opening  " + mFileName);
    OrvFilePort::OpenNoFollow(mStream, mFileName, std::ios::trunc);
    // Set even if opening failed, so that later flushes do not try again.
    mOpen = 1;
    if (!mStream)
        ReportFailure("open for writing");
}

void OrvTextFile::WriteLn(const std::string& line)
{
    Trace("WriteLn    >" + line + "<");
    mPending.push_back(line);
    // Flush empties the queue, so this holds at each tenth line; nine lines stay in memory.
    if (mPending.size() % 10 == 0)
        Flush();
}

void OrvTextFile::Flush()
{
    Trace("Flushing " + mFileName);
    Open(0);
    for (const auto& line : mPending)
        WriteLnInt(line);
    mPending.clear();
}

void OrvTextFile::WriteLnInt(const std::string& line)
{
    Trace("WriteLnInt >" + line + "<");
    if (mFailed)
        return;
    mStream << line << "\n";
    mStream.flush();
    if (!mStream)
        ReportFailure("write to");
}

void OrvTextFile::Close()
{
    if (!mOpen)
        return;
    // Must run while mOpen is still set: after the reset, its Open(0) would start the file afresh.
    Flush();
    Trace("Closing  " + mFileName);
    mStream.close();
    mOpen = 0;
}
