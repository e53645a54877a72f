/*
 * Writes facts about the running program to the log: NX session variables, compile-time defines,
 * the call stack and the process table. It also hands option settings found in a label to the
 * option code. The functions are static and share no state here, so they can be called in any
 * order. The longest path is the task list: the output of ps goes into one temporary file, is
 * rewritten row by row into a second, and that one is copied into the log once or twice, with a
 * memory sum.
 */
#include "run/OrvQuorelUtils.h"

#include <list>
#include <vector>

#include "run/OrvRunState.h"
#include "base/log/OrvQuorel.h"
#include "base/strings/OrvStringBuffer.h"
#include "base/strings/OrvStringTools.h"
#include "base/system/OrvCallStackDump.h"
#include "base/system/OrvFileTools.h"
#include "base/system/OrvFolderTools.h"
#include "base/system/OrvSystemTools.h"
#include "base/system/OrvTmpFile.h"
#include "options/OrvOptionValue.h"
#include "nxwrapper/ORVNXSession.h"

// This build never runs in its makers' development environment.
bool OrvQuorelUtils::IsAtHome()
{
    return false;
}

void OrvQuorelUtils::DumpSessionVar(const std::string& name, const std::string& description, int printMode)
{
    static_cast<void>(description);
    // The buffer starts as 256 zero bytes and its last byte is zeroed again after the call. A
    // value that fills the buffer is thus cut to 255 characters, and reading it as a C string
    // cannot run past the end.
    std::vector<char> value(256, '\0');
    ORVNXSession::GetSessionVar(name.c_str(), value.data(), value.size());
    value.back() = '\0';
    const std::string line = OrvStringTools::FillUp(name, 28, false, ' ') + " = >" + value.data() + "< ";
    if (printMode != 0)
        OrvQuorel::Print(line);
    else
        OrvQuorel::PrintInfoForced(line);
}

void OrvQuorelUtils::DumpCompilerDefine(const std::string& name)
{
    OrvQuorel::PrintInfoForced("#define " + OrvStringTools::FillUp(">" + name + "<", 25, false, ' ') + " is set");
}

// What tells a log of a debug, sanitized or optimised build from another.
void OrvQuorelUtils::DumpCompilerDefines()
{
    // Each check below is settled when this source file is compiled, so the block shows the flags
    // used for this file.
    OrvQuorel::PrintInfoForced("Start    dumping compiler defines");
#ifdef NDEBUG
    // With NDEBUG defined the standard assert macro expands to nothing.
    DumpCompilerDefine("NDEBUG");
#endif
#ifdef __OPTIMIZE__
    DumpCompilerDefine("__OPTIMIZE__");
#endif
#ifdef __SANITIZE_ADDRESS__
    DumpCompilerDefine("__SANITIZE_ADDRESS__");
#endif
#ifdef _GLIBCXX_ASSERTIONS
    DumpCompilerDefine("_GLIBCXX_ASSERTIONS");
#endif
#ifdef __linux__
    DumpCompilerDefine("__linux__");
#endif
#ifdef __x86_64__
    DumpCompilerDefine("__x86_64__");
#endif
    OrvQuorel::PrintInfoForced("Finished dumping compiler defines");
}

std::string OrvQuorelUtils::OptionHook(const std::string& text)
{
    return OrvOptionValue::SwitchFromLabel(text);
}

void OrvQuorelUtils::DumpStackTrace()
{
    if (OrvSystemTools::TestSwitchIsSetTo("DumpStackTrace") != 0)
        return;
    std::string text;
    OrvStringBuffer sink(text);
    // A nonzero result means no usable trace: one warning is logged and the framed block is left
    // out altogether.
    if (OrvCallStackDump(&sink) != 0)
    {
        OrvQuorel::Output("Cannot inquire the stack trace", "", ORV_OUT_WARNING, 1, 0, 0, 0);
        return;
    }
    const std::string frame(52, '-');
    OrvQuorel::Output(frame, "", ORV_OUT_INFO, 1, 0, 0, 0);
    // The trace arrives as one text and is split at the newlines, so that each stack line becomes
    // a log entry of its own.
    for (const std::string& line : OrvStringTools::Tokenize(text, "\n", 1))
        OrvQuorel::Output(line, "", ORV_OUT_INFO, 1, 0, 0, 0);
    OrvQuorel::Output(frame, "", ORV_OUT_INFO, 1, 0, 0, 0);
}

namespace
{
// Copies the listing into the log in task-list mode (numbered, memory summed,
// own process marked) and closes it with the sum line under the heading.
void LogTaskBlock(const std::string& listing, const std::string& heading, const std::string& filter)
{
    int lastLength = 0;
    // Besides the sum this call sets lastLength, which aligns the closing line: a length of 80
    // asks FillUp for 80 - 13 = 67. With a sum of 0 no closing line is written.
    const int64_t sum = OrvFileTools::AppendFileToLog(listing, "", &lastLength, filter, 1, 1);
    if (sum > 0)
        OrvQuorel::Output(
            OrvStringTools::FillUp(heading + " USE  " + OrvStringTools::GroupDigits(std::to_string(sum), ".", 3) + " K",
                                   lastLength - 13, true, ' '),
            "", ORV_OUT_INFO, 1, 0, 0, 0);
}
} // namespace

void OrvQuorelUtils::LogTaskList(int ownOnly)
{
    if (OrvSystemTools::TestSwitchIsSetTo("DoTaskLogging") == 0)
        return;
    std::string folder = OrvSystemTools::TrimPathDelim(OrvRunState::GetWorkingDir(0));
    if (folder.empty())
        OrvSystemTools::GetOSTempFolder(folder);
    folder = OrvFileTools::OrvGetShortPathName(folder, 1);
    if (OrvFolderTools::IsDir(folder) == 0)
    {
        OrvQuorel::DebugOutput("", ">" + folder + "< does not exist, cannot log tasks", "", 0, 1, 0, 0, 0);
        return;
    }
    // A path that starts with two slashes or backslashes names a network share; the task list is
    // skipped there without a message.
    if (OrvStringTools::StartsWith(folder, "\\\\", true) || OrvStringTools::StartsWith(folder, "//", true))
        return;

    // The system's process table, one row per process ending in the unit " K"
    // after the memory column, as the task-list reader expects. The temporary
    // files get safe names of their own and go when this call ends.
    OrvTmpFile raw("4715_TaskList.raw", 0);
    OrvTmpFile listing("4715_TaskList.txt", 0);
    // The "=" after each column name gives it an empty title, so ps prints no header row.
    // ORV_SYS_WAIT matters because the output file is read right after. On Linux rss is in
    // kilobytes, hence the unit added below.
    OrvSystemTools::Execute(std::vector<std::string>{"ps", "-e", "-o", "comm=,pid=,tty=,sess=,rss="},
                            OrvSystemTools::ORV_SYS_WAIT, nullptr, raw.GetPath().c_str());
    bool listed = false;
    if (OrvFileTools::FileExists(raw.GetPath()) != 0)
    {
        for (const std::string& line : OrvFileTools::ReadLines(raw.GetPath()))
        {
            // Blank lines do not count as processes: an empty output file ends in the same message
            // as a missing one.
            if (OrvStringTools::Trim(line).empty())
                continue;
            listing.AppendLine(line + " K");
            listed = true;
        }
    }
    if (!listed)
    {
        OrvQuorel::Output("Cannot log the current tasks, >" + listing.GetPath() + "< n'existe pas", "", ORV_OUT_INFO, 1,
                          0, 0, 0);
    }
    else
    {
        if (ownOnly == 0)
        {
            const std::string heading = "[ALL RUNNING PROCESSES]";
            OrvQuorel::Output(heading + ":", "", ORV_OUT_INFO, 1, 0, 0, 0);
            LogTaskBlock(listing.GetPath(), heading, "");
        }
        // The same listing is read again, now with the program's file name as the filter instead
        // of the empty text.
        const std::string program = OrvFileTools::GetFileName(OrvFileTools::GetProgramPath());
        LogTaskBlock(listing.GetPath(), "[ALL " + program + " PROCESSES]", program);
    }
    OrvSystemTools::CheckSpace(0, OrvRunState::GetWorkingDir(0), "");
}
