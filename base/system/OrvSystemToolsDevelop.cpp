// Developer file utilities: opening, comparing and merging the latest files.
#include "base/system/OrvSystemTools.h"
#include "base/system/OrvFilePort.h"
#include "base/system/OrvRunTempFolder.h"
#include "base/system/OrvStatCache.h"
#include "base/system/OrvSystemFault.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <langinfo.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/syscall.h>
#include <sys/utsname.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cinttypes>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <iostream>
#include <set>
#include <sstream>
#include <string_view>
#include <thread>

#include "base/strings/OrvHooks.h"
#include "base/strings/OrvOptionGeneration.h"
#include "base/system/OrvFileTools.h"
#include "nxwrapper/ORVNXSysUtils.h"
#include "base/system/OrvFolderTools.h"
#include "base/system/OrvSystemToolsShared.h"

// Carries out the one job a developer's run may ask for instead of normal work, and reports
// problems as log lines. OddVlmHacks picks the job and hands it to one of the helpers or to
// Execute. The open and compare helpers find a folder's newest file through DumpDirContents and
// start a desktop program on it without waiting. The merge carries ignore markers from an old
// message file into its ".NEW" successor, working in a ".MERGED" copy, and replaces the old file
// only after each marked line found its place.
extern char** environ;

using namespace OrvSystemToolsShared;

// ---------------------------------------------------------------------------
// Developer file utilities
// ---------------------------------------------------------------------------

int OrvSystemTools::OddVlmHacks(const DeveloperRequests& requests)
{
    // The order of these tests is the priority when several requests are filled in. The result 1
    // means that a request was taken up, not that it succeeded, since the helpers' own results are
    // dropped.
    if (!requests.openLastFileOf.empty())
    {
        OpenLastFileOf(requests.openLastFileOf, requests.openLastFileOfType);
        return 1;
    }
    if (!requests.diffLastFileOf.empty())
    {
        DiffLastFileOf(requests.diffLastFileOf);
        return 1;
    }
    if (!requests.mergeMessageFile.empty())
    {
        MergeTZRMsgFile(requests.mergeMessageFile);
        return 1;
    }
    if (!requests.command.empty())
    {
        Execute(requests.command, ORV_SYS_WAIT, nullptr, nullptr);
        return 1;
    }
    return 0;
}

int OrvSystemTools::OpenLastFileOf(const std::string& directory, const std::string& pattern)
{
    if (!OrvFolderTools::IsDir(directory))
    {
        OrvHooks::Line(ORV_OUT_SEVERE_WARNING, directory + " is not an exisiting directory");
        return 0;
    }
    const std::string newest = OrvFolderTools::DumpDirContents(directory, pattern.empty() ? "*" : pattern);
    // The file name is one argument of the editor, whatever characters it
    // holds; a folder without a matching file opens the editor without one.
    ExecuteBatch(newest.empty() ? std::string("myscite") : "myscite " + QuoteArgument(newest), ORV_SYS_NOWAIT);
    return 0;
}

int OrvSystemTools::DiffLastFileOf(const std::string& directory)
{
    if (!OrvFolderTools::IsDir(directory))
    {
        OrvHooks::Line(ORV_OUT_SEVERE_WARNING, directory + " is not an exisiting directory");
        return 0;
    }
    const std::string newest = OrvFolderTools::DumpDirContents(directory, "*");
    const std::string reference = newest + ".REF";
    // Without a newest file there is nothing to compare, whatever ".REF" the
    // current folder may hold.
    if (!newest.empty() && OrvFileTools::FileExists(reference))
        ExecuteBatch("winmergeu " + QuoteArgument(newest) + " " + QuoteArgument(reference), ORV_SYS_NOWAIT);
    else
        OrvHooks::Line(ORV_OUT_SEVERE_WARNING, reference + " does not exist");
    return 0;
}

// Returns 1 when an input is missing or cannot be opened. Later outcomes return 0, a partial merge
// included, so only the log tells them apart.
int OrvSystemTools::MergeTZRMsgFile(const std::string& file)
{
    if (!OrvFileTools::FileExists(file))
    {
        OrvHooks::Line(ORV_OUT_SEVERE_WARNING, file + " does not exist");
        return 1;
    }
    const std::string newVersion = file + ".NEW";
    if (!OrvFileTools::FileExists(newVersion))
    {
        OrvHooks::Line(ORV_OUT_SEVERE_WARNING, newVersion + " does not exist");
        return 1;
    }
    const std::string merged = file + ".MERGED";
    if (OrvFileTools::FileExists(merged))
        OrvFileTools::RemoveFile(merged);
    OrvFileTools::OrvCopyFile(newVersion, merged, 0);

    std::ifstream old(file);
    if (!old)
    {
        OrvHooks::Abort(OrvHooks::InternalError("OrvSystemTools::MergeTZRMsgFile", __LINE__, __FILE__,
                                                "Cannot open >" + file + "<"));
        return 1;
    }
    std::vector<std::string> result;
    {
        // The inner scope closes this stream before the same file is rewritten below.
        std::ifstream in(merged);
        for (std::string line; std::getline(in, line);)
        {
            // Dropping the carriage return lets lines from CRLF and LF files compare equal; the
            // result is written with LF only.
            if (!line.empty() && line.back() == '\r')
                line.pop_back();
            result.push_back(line);
        }
    }
    const std::string scan = "[SCAN::IGNORE]";
    const std::string repair = "[REPAIR::IGNORE]";
    int failures = 0;
    for (std::string line; std::getline(old, line);)
    {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        const bool hasScan = Contains(line, scan);
        const bool hasRepair = Contains(line, repair);
        // Unmarked old lines are skipped because the text comes from the new version; the old file
        // supplies just the markers.
        if (!hasScan && !hasRepair)
            continue;
        // For example, "Msg 12 [SCAN::IGNORE]" becomes "Msg 12 " and, after the trim, "Msg 12",
        // which must equal a whole line of the new version.
        std::string cleaned = ReplaceAll(ReplaceAll(line, scan, ""), repair, "");
        while (!cleaned.empty() && cleaned.back() == ' ')
            cleaned.pop_back();
        // Zero means the message changed or vanished, two or more that the target is ambiguous. A
        // marked line that occurs twice in the old file also counts zero the second time, since
        // its target already carries the marker.
        const auto count = std::count(result.begin(), result.end(), cleaned);
        if (count == 1)
        {
            // Markers are put back in a fixed form: one blank, then scan before repair with
            // nothing between them.
            const std::string marked = cleaned + " " + (hasScan ? scan : "") + (hasRepair ? repair : "");
            OrvHooks::Line(ORV_OUT_INFO, "    " + cleaned, " => " + marked, 1, 1);
            // Only the one line that is the message: other lines that merely
            // contain its text stay as they are.
            *std::find(result.begin(), result.end(), cleaned) = marked;
        }
        else
        {
            OrvHooks::Line(ORV_OUT_SEVERE_WARNING, "Line >" + cleaned + "< is not uniquely contained in",
                           ">" + merged + "< (ct = " + Itoa(static_cast<uint64_t>(count)) + "), cannot merge!");
            // The loop goes on after a failure, so one run reports all unmatched lines.
            ++failures;
        }
    }
    // The old file is closed here because the final copy overwrites it.
    old.close();
    {
        std::string content;
        for (const auto& line : result)
            content += line + "\n";
        std::string reason;
        if (!OrvFilePort::WriteFileReplacing(merged, content, reason))
        {
            // Without the merged lines the copy must not replace the file.
            OrvHooks::Line(ORV_OUT_SEVERE_WARNING, ">" + merged + "< could not be written (" + reason + ")");
            return 0;
        }
    }
    // One unmatched line is enough to keep the old file; the markers that did fit stay in the
    // merged copy.
    if (failures)
    {
        OrvHooks::Line(ORV_OUT_SEVERE_WARNING, "Partial merge result : >" + merged + "<");
        return 0;
    }
    OrvFileTools::OrvCopyFile(merged, file, 1);
    OrvHooks::Line(ORV_OUT_INFO, "Final merge result : >" + file + "<", "", 1, 1);
    return 0;
}
