#include "base/system/OrvSignalNote.h"

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "base/system/OrvStagedPlacement.h"
#include "nxwrapper/ORVNXPart.h"

namespace
{
volatile sig_atomic_t s_logFd = -1;
char s_product[256] = "";
char s_consolePrefix[256] = "";
volatile sig_atomic_t s_savesAreCopies = 0;

// Keeps a copy of the text in a fixed buffer, cut to its size.
void Keep(char* buffer, std::size_t size, const std::string& text)
{
    const std::size_t kept = text.size() < size - 1 ? text.size() : size - 1;
    std::memcpy(buffer, text.data(), kept);
    buffer[kept] = '\0';
}

// A line put together in a fixed buffer; what does not fit is cut.
class Line
{
public:
    Line& operator<<(const char* text) { return Append(text, std::strlen(text)); }
    Line& Append(const char* text, std::size_t size)
    {
        const std::size_t room = sizeof mText - 1 - mSize;
        const std::size_t taken = size < room ? size : room;
        std::memcpy(mText + mSize, text, taken);
        mSize += taken;
        return *this;
    }
    Line& Number(long value)
    {
        char digits[24];
        int at = sizeof digits;
        const bool negative = value < 0;
        unsigned long rest = negative ? 0UL - static_cast<unsigned long>(value) : static_cast<unsigned long>(value);
        do
        {
            digits[--at] = static_cast<char>('0' + rest % 10);
            rest /= 10;
        } while (rest != 0);
        if (negative)
            digits[--at] = '-';
        return Append(digits + at, sizeof digits - static_cast<std::size_t>(at));
    }
    Line& PadTo(std::size_t width)
    {
        while (mSize < width && mSize < sizeof mText - 1)
            mText[mSize++] = ' ';
        return *this;
    }
    // Writes the line and a line end to both descriptors, on the console
    // behind the run's console prefix.
    void Out(int console, int log)
    {
        mText[mSize++] = '\n';
        WriteAll(console, s_consolePrefix, std::strlen(s_consolePrefix));
        WriteAll(console, mText, mSize);
        WriteAll(log, mText, mSize);
        mSize = 0;
    }

private:
    static void WriteAll(int fd, const char* text, std::size_t size)
    {
        for (std::size_t done = 0; fd >= 0 && done < size;)
        {
            const ssize_t n = ::write(fd, text + done, size - done);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                break;
            done += static_cast<std::size_t>(n);
        }
    }

    char mText[1024];
    std::size_t mSize = 0;
};

const char* SignalName(int signalNumber)
{
    switch (signalNumber)
    {
    case SIGINT: return "SIGINT";
    case SIGTERM: return "SIGTERM";
    case SIGHUP: return "SIGHUP";
    default: return "signal";
    }
}

// A saved file the run has removed again (a new product file of a run ended
// before its saves) or that is gone otherwise is no longer saved.
bool IsThere(const char* path)
{
    struct stat status;
    return ::lstat(path, &status) == 0;
}

const char* FileName(const char* path)
{
    const char* name = path;
    for (const char* at = name; *at != '\0'; ++at)
        if (*at == '/' || *at == '\\')
            name = at + 1;
    return name;
}
} // namespace

void OrvSignalNote::SetLogFile(int fd)
{
    s_logFd = fd;
}

void OrvSignalNote::SetProductName(const std::string& name)
{
    Keep(s_product, sizeof s_product, name);
}

void OrvSignalNote::SetConsolePrefix(const std::string& prefix)
{
    Keep(s_consolePrefix, sizeof s_consolePrefix, prefix);
}

void OrvSignalNote::SetSavesAreCopies(bool copies)
{
    s_savesAreCopies = copies ? 1 : 0;
}

void OrvSignalNote::Write(int signalNumber)
{
    const int console = STDOUT_FILENO;
    const int log = s_logFd;
    Line line;
    (line << "@@ ERROR   : The run was ended by signal " << SignalName(signalNumber) << " (").Number(signalNumber)
        << ")";
    line.Out(console, log);
    // The saves, and the placements of renamed files and of the results of
    // pieces, record their files with the ending signals blocked: the lists
    // are whole whenever this runs.
    const std::vector<ORVNXPart::SavedFile>& saved = ORVNXPart::GetSavedFiles();
    const std::vector<OrvStagedPlacement::PlacedFile>& placed = OrvStagedPlacement::GetPlacedFiles();
    const char* const separator = "@@ ============================================================================";
    // Only files that are still there count as saved: a new part the run
    // saved and removed again, or one gone otherwise, is none; nor is a copy
    // a piece saved in the work folder its parent drops.
    std::size_t width = 12;
    std::size_t listed = 0;
    // Plain texts only: the handler allocates nothing.
    const auto measure = [&width, &listed](const char* path)
    {
        if (s_savesAreCopies != 0 || !IsThere(path))
            return;
        ++listed;
        width = std::strlen(FileName(path)) > width ? std::strlen(FileName(path)) : width;
    };
    for (const ORVNXPart::SavedFile& file : saved)
        measure(file.path.c_str());
    for (const OrvStagedPlacement::PlacedFile& file : placed)
        measure(file.path.c_str());
    // A file that went in right before the signal, which the placement had
    // no time to note: the folder says it is in place.
    const std::size_t count = OrvStagedPlacement::SignalCount();
    for (std::size_t i = 0; i < count; ++i)
        if (OrvStagedPlacement::SignalUnlisted(i))
            measure(OrvStagedPlacement::SignalPlace(i));
    (line << separator).Out(console, log);
    if (listed == 0)
    {
        (line << "@@ " << s_product << " saved no files").Out(console, log);
        (line << separator).Out(console, log);
    }
    else
    {
        (line << "@@ " << s_product << " saved the following file(s) before the run failed").Out(console, log);
        (line << separator).Out(console, log);
        (line << "@@ Filename").PadTo(width + 3 + 10);
        (line << "N/U").Out(console, log);
        (line << separator).Out(console, log);
        const auto row = [&line, width, console, log](const char* path, bool created)
        {
            if (!IsThere(path))
                return;
            (line << "@@ " << FileName(path)).PadTo(width + 3 + 10);
            (line << (created ? "N" : "U")).Out(console, log);
        };
        for (const ORVNXPart::SavedFile& file : saved)
            row(file.path.c_str(), file.created);
        for (const OrvStagedPlacement::PlacedFile& file : placed)
            row(file.path.c_str(), file.created);
        for (std::size_t i = 0; i < count; ++i)
            if (OrvStagedPlacement::SignalUnlisted(i))
                row(OrvStagedPlacement::SignalPlace(i), OrvStagedPlacement::SignalCreated(i));
        (line << separator).Out(console, log);
    }
    // Renames in whole whose old files the run had not deleted yet: the
    // record names them for the next run.
    if (const char* record = OrvStagedPlacement::SignalRecordOfOldFiles(); record != nullptr && count == 0)
        (line << "@@ The next run in the folder of >" << record
              << "< finishes the renames this run put in place: it deletes their old files")
            .Out(console, log);
    // Files that were going in together when the signal came: which are new,
    // and where the new files of the others are kept.
    if (count == 0)
        return;
    (line << "@@ " << s_product << " was putting the following file(s) in place").Out(console, log);
    (line << separator).Out(console, log);
    bool anyKept = false;
    for (std::size_t i = 0; i < count; ++i)
    {
        const char* kept = OrvStagedPlacement::SignalKept(i);
        if (OrvStagedPlacement::SignalPlace(i) == nullptr)
            continue;
        if (OrvStagedPlacement::SignalPlaced(i))
            (line << "@@ >" << OrvStagedPlacement::SignalPlace(i) << "< is new").Out(console, log);
        else if (kept != nullptr)
        {
            // A new place held no file before: there is no old one to speak of.
            anyKept = true;
            (line << "@@ >" << OrvStagedPlacement::SignalPlace(i)
                  << (OrvStagedPlacement::SignalCreated(i) ? "< has no file yet" : "< is old")
                  << ", its new file is kept as >" << kept << "<")
                .Out(console, log);
        }
    }
    const char* record = OrvStagedPlacement::SignalRecord();
    if (anyKept && record != nullptr)
        (line << "@@ The next run in the folder of >" << record << "< puts the kept files in place").Out(console, log);
    (line << separator).Out(console, log);
}
