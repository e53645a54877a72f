#include "base/system/OrvSystemTools.h"
#include "base/strings/OrvOpt.h"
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

extern char** environ;

// ---------------------------------------------------------------------------
// Result buffers
// ---------------------------------------------------------------------------

namespace
{

constexpr int kRingSize = 32;
constexpr int kBufferSize = 128;

// Results stay valid for the whole statement that uses them: a call hands out
// the next buffer of a ring instead of overwriting the one it gave last time.
char* NextBuffer()
{
    static char ring[kRingSize][kBufferSize];
    static unsigned next = 0;
    char* buffer = ring[next % kRingSize];
    ++next;
    buffer[0] = '\0';
    return buffer;
}

bool Contains(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

std::string ReplaceAll(std::string text, const std::string& search, const std::string& replacement)
{
    if (search.empty())
        return text;
    size_t pos = 0;
    while ((pos = text.find(search, pos)) != std::string::npos)
    {
        text.replace(pos, search.size(), replacement);
        pos += replacement.size();
    }
    return text;
}

std::string GroupDigits(const std::string& digits)
{
    std::string out;
    const size_t n = digits.size();
    for (size_t i = 0; i < n; ++i)
    {
        if (i > 0 && (n - i) % 3 == 0)
            out += '.';
        out += digits[i];
    }
    return out;
}

bool IsDirectoryPath(const std::string& path)
{
    struct stat st
    {
    };
    return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool PathExists(const std::string& path)
{
    struct stat st
    {
    };
    return !path.empty() && ::stat(path.c_str(), &st) == 0;
}

} // namespace

// ---------------------------------------------------------------------------
// Numbers and times
// ---------------------------------------------------------------------------

char* OrvSystemTools::Lltoa(int64_t value)
{
    // The same digits printf gives, without parsing a format.
    char* b = NextBuffer();
    *std::to_chars(b, b + kBufferSize - 1, value).ptr = '\0';
    return b;
}

char* OrvSystemTools::Ultoa(uint32_t value)
{
    // The same digits printf gives, without parsing a format.
    char* b = NextBuffer();
    *std::to_chars(b, b + kBufferSize - 1, value).ptr = '\0';
    return b;
}

char* OrvSystemTools::UItoa(uint64_t value)
{
    char* b = NextBuffer();
    std::snprintf(b, kBufferSize, "%" PRIu32, static_cast<uint32_t>(value));
    return b;
}

char* OrvSystemTools::Ltoa(int32_t value)
{
    char* b = NextBuffer();
    std::snprintf(b, kBufferSize, "%" PRId32, value);
    return b;
}

char* OrvSystemTools::Itoa(uint64_t value)
{
    char* b = NextBuffer();
    std::snprintf(b, kBufferSize, "%d", static_cast<int32_t>(static_cast<uint32_t>(value)));
    return b;
}

static const char* DefaultFtoaFormat()
{
    // Seven decimals, no field width.
    static const std::string format = std::string("%0.") + "7" + "f";
    return format.c_str();
}

// The default form of a whole number (most entries of a placement) is its
// digits and seven zeros; printf's float conversion costs many times more.
// The same holds for the sixteen zeros of "%5.16f" (a text of at least 18
// characters, so the width never pads).
static bool WholeFtoa(double value, char* b, int decimals = 7)
{
    if (!(std::fabs(value) < 1e15) || std::trunc(value) != value)
        return false;
    // The same point as localeconv gives, without copying its whole table.
    const char* point = nl_langinfo(RADIXCHAR);
    if (point == nullptr || std::strlen(point) != 1)
        return false;
    char digits[24];
    int count = 0;
    for (auto n = static_cast<unsigned long long>(std::fabs(value)); count == 0 || n != 0; n /= 10)
        digits[count++] = static_cast<char>('0' + n % 10);
    char* p = b;
    if (std::signbit(value))
        *p++ = '-';
    while (count > 0)
        *p++ = digits[--count];
    *p++ = point[0];
    std::memset(p, '0', static_cast<std::size_t>(decimals));
    p[decimals] = '\0';
    return true;
}

char* OrvSystemTools::Ftoa(double value, const char* format)
{
    char* b = NextBuffer();
    if (format == nullptr && WholeFtoa(value, b))
        return b;
    if (format != nullptr && std::strcmp(format, "%5.16f") == 0 && WholeFtoa(value, b, 16))
        return b;
    std::snprintf(b, kBufferSize, format ? format : DefaultFtoaFormat(), value);
    return b;
}

char* OrvSystemTools::Dtoa(double value, const char* format)
{
    char* b = NextBuffer();
    std::snprintf(b, kBufferSize, format ? format : "%12.10f", value);
    return b;
}

static std::string TrimBlanks(const std::string& text)
{
    const auto first = text.find_first_not_of(' ');
    if (first == std::string::npos)
        return "";
    const auto last = text.find_last_not_of(' ');
    return text.substr(first, last - first + 1);
}

std::string OrvSystemTools::ArrayFtoa(const double* values, int count, const char* format)
{
    std::string text;
    for (int i = 0; values && i < count; ++i)
        text += std::string(" ") + Ftoa(values[i], format);
    return TrimBlanks(text);
}

std::string OrvSystemTools::ArrayDtoa(const double* values, int count, const char* format)
{
    std::string text;
    for (int i = 0; values && i < count; ++i)
        text += std::string(" ") + Dtoa(values[i], format);
    if (!TestSwitchIsSetTo("JIRA-7077"))
        std::replace(text.begin(), text.end(), ',', '.');
    return TrimBlanks(text);
}

std::string OrvSystemTools::MinusCorrection(const std::string& number)
{
    if (number.empty() || number[0] != '-' || number.find_first_of("123456789") != std::string::npos)
        return number;
    return number.substr(number.find_first_not_of('-') == std::string::npos ? number.size()
                                                                            : number.find_first_not_of('-'));
}

int OrvSystemTools::IsAlphaNum(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ? 1 : 0;
}

int OrvSystemTools::IsInteger(const std::string& text)
{
    if (text.empty())
        return 0;
    for (size_t i = 0; i < text.size(); ++i)
    {
        const char c = text[i];
        if (c >= '0' && c <= '9')
            continue;
        if (i == 0 && c == '-')
            continue;
        return 0;
    }
    return 1;
}

static std::tm LocalNow()
{
    const std::time_t now = std::time(nullptr);
    std::tm tm{};
    localtime_r(&now, &tm);
    return tm;
}

char* OrvSystemTools::TimeStamp()
{
    // The classic asctime layout, independent of LC_TIME.
    static const char* const days[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static const char* const months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                         "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    const std::tm tm = LocalNow();
    char* b = NextBuffer();
    std::snprintf(b, kBufferSize, "%.3s %.3s%3d %.2d:%.2d:%.2d %d", days[tm.tm_wday % 7], months[tm.tm_mon % 12],
                  tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec, 1900 + tm.tm_year);
    return b;
}

std::string OrvSystemTools::ETimeStamp()
{
    char date[32];
    char time[32];
    Datim(date, time, 1);
    return std::string("[") + time + "]";
}

void OrvSystemTools::Datim(char* date, char* time, int colon)
{
    const std::tm tm = LocalNow();
    char text[64];
    // The callers' buffers hold 11 (date) and 9 (time) characters.
    if (date)
    {
        std::snprintf(text, sizeof text, "%4d-%.2d-%.2d", OrvTime::YearFromTmYear(tm.tm_year), tm.tm_mon + 1,
                      tm.tm_mday);
        std::memcpy(date, text, 10);
        date[10] = '\0';
    }
    if (time)
    {
        std::snprintf(text, sizeof text, colon ? "%.2d:%.2d:%.2d" : "%.2d-%.2d-%.2d", tm.tm_hour, tm.tm_min, tm.tm_sec);
        std::memcpy(time, text, 8);
        time[8] = '\0';
    }
}

void OrvSystemTools::CPUTime(char* buffer)
{
    if (!buffer)
        return;
    struct rusage usage
    {
    };
    ::getrusage(RUSAGE_SELF, &usage);
    // Each time counts only its time of day, as the reports always did.
    const double user = static_cast<double>(usage.ru_utime.tv_sec % 86400) + usage.ru_utime.tv_usec / 1e6;
    const double sys = static_cast<double>(usage.ru_stime.tv_sec % 86400) + usage.ru_stime.tv_usec / 1e6;
    const int total = static_cast<int>(static_cast<float>(user) + static_cast<float>(sys));
    char text[64];
    std::snprintf(text, sizeof text, "%.2d:%.2d:%.2d", (total / 3600) % 100, (total % 3600) / 60, total % 60);
    std::memcpy(buffer, text, 8);
    buffer[8] = '\0';
}

void OrvSystemTools::Time(OrvTime& value)
{
    value.SetNow();
}

int OrvSystemTools::TimeDifference(OrvTime start, OrvTime end, OrvTime& result)
{
    result = end - start;
    if (result.GetValue() == 0)
    {
        result.SetValue(1);
        return 1;
    }
    return 0;
}

int OrvSystemTools::ElapsedTime(OrvTime start, OrvTime& result)
{
    return TimeDifference(start, OrvTime(true), result);
}

uint32_t OrvSystemTools::TimeGetTime()
{
    struct timespec ts
    {
    };
    ::clock_gettime(CLOCK_MONOTONIC, &ts);
    const uint64_t ms = static_cast<uint64_t>(ts.tv_sec) * 1000u + static_cast<uint64_t>(ts.tv_nsec / 1000000);
    return static_cast<uint32_t>(ms);
}

void OrvSystemTools::Sleep(int amount, int milliseconds)
{
    if (amount <= 0)
        return;
    if (milliseconds)
        std::this_thread::sleep_for(std::chrono::milliseconds(amount));
    else
        std::this_thread::sleep_for(std::chrono::seconds(amount));
}

namespace
{
OrvSystemTools::Statics& StateOf()
{
    static OrvSystemTools::Statics state;
    return state;
}

std::vector<OrvSystemTools::LocaleSettings>& LocaleStack()
{
    return StateOf().localeStack;
}

std::string LocaleName(int category)
{
    const char* name = std::setlocale(category, nullptr);
    return name ? name : "C";
}
} // namespace

void OrvSystemTools::SetLocaleToEnglish()
{
    LocaleSettings saved{LocaleName(LC_NUMERIC), LocaleName(LC_CTYPE), LocaleName(LC_COLLATE), LocaleName(LC_TIME)};
    LocaleStack().push_back(saved);
    std::setlocale(LC_NUMERIC, "C");
    std::setlocale(LC_COLLATE, "C");
    std::setlocale(LC_CTYPE, "C");
    std::setlocale(LC_TIME, "C");
}

void OrvSystemTools::ResetLocale()
{
    auto& stack = LocaleStack();
    if (stack.empty())
        return;
    const LocaleSettings saved = stack.back();
    std::setlocale(LC_NUMERIC, saved.numeric.c_str());
    std::setlocale(LC_CTYPE, saved.ctype.c_str());
    std::setlocale(LC_COLLATE, saved.collate.c_str());
    std::setlocale(LC_TIME, saved.time.c_str());
    stack.pop_back();
}

uint64_t OrvSystemTools::GetLocaleStackSize()
{
    return LocaleStack().size();
}

// ---------------------------------------------------------------------------
// Command lines and exit codes
// ---------------------------------------------------------------------------

std::vector<std::string> OrvSystemTools::SplitCommandLine(const std::string& command)
{
    std::vector<std::string> words;
    std::string word;
    bool inWord = false;
    bool quoted = false;
    const size_t n = command.size();
    for (size_t i = 0; i < n;)
    {
        const char c = command[i];
        if (c == '\\')
        {
            size_t count = 0;
            while (i < n && command[i] == '\\')
            {
                ++count;
                ++i;
            }
            inWord = true;
            if (i < n && command[i] == '"')
            {
                word.append(count / 2, '\\');
                if (count % 2 == 1)
                {
                    word += '"';
                    ++i;
                }
            }
            else
            {
                word.append(count, '\\');
            }
            continue;
        }
        if (c == '"')
        {
            inWord = true;
            quoted = !quoted;
            ++i;
            continue;
        }
        if (!quoted && (c == ' ' || c == '\t' || c == '\n' || c == '\r'))
        {
            if (inWord)
                words.push_back(word);
            word.clear();
            inWord = false;
            ++i;
            continue;
        }
        word += c;
        inWord = true;
        ++i;
    }
    if (inWord)
        words.push_back(word);
    return words;
}

std::string OrvSystemTools::QuoteArgument(const std::string& argument)
{
    if (!argument.empty() && argument.find_first_of(" \t\n\r\"") == std::string::npos)
        return argument;
    std::string out = "\"";
    size_t backslashes = 0;
    for (const char c : argument)
    {
        if (c == '\\')
        {
            ++backslashes;
            continue;
        }
        if (c == '"')
        {
            out.append(backslashes * 2 + 1, '\\');
            out += '"';
        }
        else
        {
            out.append(backslashes, '\\');
            out += c;
        }
        backslashes = 0;
    }
    out.append(backslashes * 2, '\\');
    out += '"';
    return out;
}

std::string OrvSystemTools::JoinCommandLine(const std::vector<std::string>& argv)
{
    std::string out;
    for (size_t i = 0; i < argv.size(); ++i)
    {
        if (i)
            out += ' ';
        out += QuoteArgument(argv[i]);
    }
    return out;
}

// The wrapper library holds the one mapping, since it also ends the process on fatal errors.
int OrvSystemTools::ToExitStatus(int returnCode)
{
    return ORVNXSysUtils_ExitStatusOfReturnCode(returnCode);
}

int OrvSystemTools::FromExitStatus(int exitStatus)
{
    return ORVNXSysUtils_ReturnCodeOfExitStatus(exitStatus);
}

// ---------------------------------------------------------------------------
// Processes
// ---------------------------------------------------------------------------

namespace
{

// Children started without a place for their handle; reaped on later calls so
// that they do not stay as zombies.
std::set<pid_t>& DetachedChildren()
{
    static std::set<pid_t> children;
    return children;
}

std::map<pid_t, int>& CollectedChildren()
{
    return StateOf().collectedChildren;
}

void ReapDetached()
{
    auto& detached = DetachedChildren();
    for (auto it = detached.begin(); it != detached.end();)
    {
        int status = 0;
        const pid_t r = ::waitpid(*it, &status, WNOHANG);
        if (r == 0)
            ++it;
        else
            it = detached.erase(it);
    }
}

int CodeFromStatus(int status)
{
    if (WIFEXITED(status))
        return OrvSystemTools::FromExitStatus(WEXITSTATUS(status));
    // Killed by a signal: ours at a time-out, or any other.
    return OrvSystemTools::ORV_EXEC_KILLED;
}

void* HandleFromPid(pid_t pid)
{
    return reinterpret_cast<void*>(static_cast<intptr_t>(pid));
}
pid_t PidFromHandle(void* handle)
{
    return static_cast<pid_t>(reinterpret_cast<intptr_t>(handle));
}

int OpenPidFd(pid_t pid)
{
#ifdef SYS_pidfd_open
    return static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
#else
    (void)pid;
    errno = ENOSYS;
    return -1;
#endif
}

int64_t NowMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Waits until the child ends or `waitMs` passes (-1: no limit). True when it ended.
bool WaitForChild(pid_t pid, int pidfd, int waitMs, int& status)
{
    if (pidfd >= 0)
    {
        struct pollfd pfd
        {
        };
        pfd.fd = pidfd;
        pfd.events = POLLIN;
        int r;
        do
        {
            r = ::poll(&pfd, 1, waitMs);
        } while (r < 0 && errno == EINTR);
        if (r == 0)
            return false;
        pid_t w;
        do
        {
            w = ::waitpid(pid, &status, 0);
        } while (w < 0 && errno == EINTR);
        return true;
    }
    // Without pidfd: poll with a short step, still far below the old one second.
    const int64_t deadline = waitMs < 0 ? -1 : NowMs() + waitMs;
    int stepMs = 1;
    for (;;)
    {
        const pid_t w = ::waitpid(pid, &status, WNOHANG);
        if (w == pid || (w < 0 && errno != EINTR))
            return true;
        if (deadline >= 0 && NowMs() >= deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(stepMs));
        stepMs = std::min(stepMs * 2, 20);
    }
}

// The steady-clock time of the latest change of any of the files, where the
// child's run began at `startMs`; the file clock is mapped onto the steady one.
int64_t LastSignOfLifeMs(const std::vector<std::string>& files, int64_t startMs)
{
    int64_t latest = startMs;
    const int64_t nowMs = NowMs();
    const auto wallNow = std::chrono::system_clock::now();
    for (const std::string& file : files)
    {
        struct stat info
        {
        };
        if (::stat(file.c_str(), &info) != 0)
            continue;
        const auto changed = std::chrono::system_clock::time_point(std::chrono::seconds(info.st_mtim.tv_sec) +
                                                                   std::chrono::nanoseconds(info.st_mtim.tv_nsec));
        const int64_t ageMs = std::chrono::duration_cast<std::chrono::milliseconds>(wallNow - changed).count();
        latest = std::max(latest, nowMs - std::max<int64_t>(ageMs, 0));
    }
    return latest;
}

// Ends the child's whole process group: a polite signal first, then SIGKILL.
void EndProcessGroup(pid_t pid, int pidfd, int& status)
{
    ::kill(-pid, SIGTERM);
    const bool ended = WaitForChild(pid, pidfd, 300, status);
    // Also ends grandchildren that ignored SIGTERM or outlived their parent.
    ::kill(-pid, SIGKILL);
    if (!ended)
        WaitForChild(pid, pidfd, -1, status);
}

} // namespace

int OrvSystemTools::Execute(const std::string& command, ORV_SYS_FLAGS mode, void** processHandle,
                            const char* outputFile)
{
    ExecOptions options;
    options.outputFile = outputFile;
    return UnixExecute(SplitCommandLine(command), command, mode, processHandle, options);
}

int OrvSystemTools::Execute(const std::vector<std::string>& argv, ORV_SYS_FLAGS mode, void** processHandle,
                            const char* outputFile)
{
    ExecOptions options;
    options.outputFile = outputFile;
    return UnixExecute(argv, JoinCommandLine(argv), mode, processHandle, options);
}

int OrvSystemTools::ExecuteArgv(const std::vector<std::string>& argv, ORV_SYS_FLAGS mode, void** processHandle,
                                const ExecOptions& options, const std::string& shownCommand)
{
    return UnixExecute(argv, shownCommand.empty() ? JoinCommandLine(argv) : shownCommand, mode, processHandle, options);
}

int OrvSystemTools::UnixExecute(const std::vector<std::string>& argv, const std::string& shownCommand,
                                ORV_SYS_FLAGS mode, void** processHandle, const ExecOptions& options)
{
    const char* outputFile = options.outputFile;
    const bool quiet = Contains(shownCommand, "TaskList");
    const int64_t startMs = NowMs();
    const bool ownTimeout = options.timeoutSeconds != 0 && !OrvOpt::IsSet(OrvOptId::SubProcessTimeoutInSeconds);
    int timeout = ownTimeout ? options.timeoutSeconds : OrvOpt::Int(OrvOptId::SubProcessTimeoutInSeconds, 0);
    const bool watchLife = ownTimeout && !options.signsOfLife.empty();
    bool progress = false;
    if (timeout < 0)
    {
        timeout = -timeout;
        progress = true;
    }
    if (processHandle)
        *processHandle = nullptr;
    ReapDetached();

    std::fflush(stdout);
    std::fflush(stderr);
    std::cout.flush();
    std::cerr.flush();

    const std::string cannotStart = "WinExecute: cannot start the program >" + shownCommand + "<";
    ExecOptions::Outcome ignored;
    ExecOptions::Outcome& outcome = options.outcome ? *options.outcome : ignored;
    outcome = ExecOptions::Outcome();
    auto reportStartFailure = [&](const std::string& text, int error)
    {
        outcome.reason = std::strerror(error != 0 ? error : EIO);
        OrvHooks::Line(quiet ? ORV_OUT_DEBUG : ORV_OUT_SEVERE_WARNING, text, outcome.reason);
        return ORV_EXEC_CANNOT_START;
    };

    int outFd = -1;
    if (outputFile && *outputFile)
    {
        outFd = OrvFilePort::OpenNoFollow(outputFile, std::ios::trunc);
        if (outFd < 0)
        {
            const int openError = errno;
            if (!quiet)
                OrvHooks::Line(ORV_OUT_DEBUG, "CreateProcess command is: " + shownCommand);
            return reportStartFailure(cannotStart + ", its output file >" + outputFile + "< cannot be created",
                                      openError);
        }
    }

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (outFd >= 0)
    {
        posix_spawn_file_actions_adddup2(&actions, outFd, 1);
        if (!options.stdoutOnly)
            posix_spawn_file_actions_adddup2(&actions, outFd, 2);
    }
    if (options.workingDir && *options.workingDir)
        posix_spawn_file_actions_addchdir_np(&actions, options.workingDir);
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    sigset_t noSignals;
    sigemptyset(&noSignals);
    sigset_t defaultSignals;
    sigemptyset(&defaultSignals);
    sigaddset(&defaultSignals, SIGPIPE);
    sigaddset(&defaultSignals, SIGTERM);
    sigaddset(&defaultSignals, SIGINT);
    sigaddset(&defaultSignals, SIGCHLD);
    posix_spawnattr_setsigmask(&attr, &noSignals);
    posix_spawnattr_setsigdefault(&attr, &defaultSignals);
    // Its own process group, so that a time-out ends the child with its children.
    posix_spawnattr_setpgroup(&attr, 0);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

    pid_t pid = -1;
    int spawnError = ENOENT;
    if (!argv.empty() && !argv[0].empty())
    {
        std::vector<char*> args;
        args.reserve(argv.size() + 1);
        for (const auto& a : argv)
            args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        spawnError =
            OrvSystemFault::Fails("spawn") ? EIO : ::posix_spawnp(&pid, args[0], &actions, &attr, args.data(), environ);
    }
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
    // Another program writes files this one knows nothing of.
    OrvStatCache::Forget();
    if (outFd >= 0)
        ::close(outFd);

    if (!quiet)
        OrvHooks::Line(ORV_OUT_DEBUG, "CreateProcess command is: " + shownCommand);

    if (spawnError != 0 || pid <= 0)
        return reportStartFailure(cannotStart, spawnError);

    outcome.started = true;
    CollectedChildren().erase(pid);
    if (mode != ORV_SYS_WAIT)
    {
        OrvStatCache::OtherProgramRuns();
        if (processHandle)
            *processHandle = HandleFromPid(pid);
        else
            DetachedChildren().insert(pid);
        return 0;
    }

    const int pidfd = OpenPidFd(pid);
    // Ended with the run, should a signal end the run while it waits.
    OrvRunTempFolder::SetWaitedChild(pid);
    int status = 0;
    bool ended = false;
    bool killed = false;
    int64_t lifeMs = startMs;
    while (!ended)
    {
        int waitMs = -1;
        const int64_t elapsedMs = NowMs() - startMs;
        if (timeout > 0)
        {
            if (watchLife)
                lifeMs = std::max(lifeMs, LastSignOfLifeMs(options.signsOfLife, startMs));
            const int64_t untilTimeout = static_cast<int64_t>(timeout) * 1000 - (NowMs() - lifeMs);
            if (untilTimeout <= 0)
            {
                EndProcessGroup(pid, pidfd, status);
                OrvHooks::Line(ORV_OUT_SEVERE_WARNING,
                               std::string("WinExecute: Killed child process due to timeout after ") + Itoa(timeout) +
                                   " seconds.");
                killed = true;
                break;
            }
            waitMs = static_cast<int>(untilTimeout);
            if (progress || watchLife)
                waitMs = std::min(waitMs, static_cast<int>(1000 - elapsedMs % 1000));
        }
        ended = WaitForChild(pid, pidfd, waitMs, status);
        if (!ended && progress)
        {
            OrvHooks::LogFileLine(std::string("WinExecute: subprocess runs for ") + Itoa((NowMs() - startMs) / 1000) +
                                  " seconds.");
        }
    }
    OrvRunTempFolder::SetWaitedChild(0);
    if (pidfd >= 0)
        ::close(pidfd);
    OrvStatCache::Forget();
    outcome.timedOut = killed;
    if (killed)
        return ORV_EXEC_KILLED;
    if (WIFSIGNALED(status))
        outcome.signal = WTERMSIG(status);
    return CodeFromStatus(status);
}

int OrvSystemTools::ExecuteSystem(const std::string& command, const char* outputFile, ORV_SYS_FLAGS mode)
{
    ExecOptions options;
    options.outputFile = outputFile;
    return ExecuteSystemArgv(SplitCommandLine(command), options, mode, command);
}

int OrvSystemTools::ExecuteSystemArgv(const std::vector<std::string>& argv, const ExecOptions& options,
                                      ORV_SYS_FLAGS mode, const std::string& shownCommand)
{
    const std::string shown = shownCommand.empty() ? JoinCommandLine(argv) : shownCommand;
    const bool quiet = Contains(shown, "TaskList");
    char time[32];
    if (!quiet)
    {
        Datim(nullptr, time, 1);
        OrvHooks::Line(ORV_OUT_DEBUG, std::string("Execute call: Process starting at ") + time);
    }
    const int code = UnixExecute(argv, shown, mode, nullptr, options);
    if (!quiet)
    {
        Datim(nullptr, time, 1);
        OrvHooks::Line(ORV_OUT_DEBUG, std::string("Execute call: Process finished at ") + time);
    }
    return code;
}

namespace
{

// Quotes a word for /bin/sh so that it reaches the program unchanged.
std::string ShellQuote(const std::string& word)
{
    std::string out = "'";
    for (const char c : word)
    {
        if (c == '\'')
            out += "'\\''";
        else
            out += c;
    }
    out += "'";
    return out;
}

// Creates a new file exclusively under an unpredictable name: base + random + suffix.
std::string CreateUniqueFile(const std::string& base, const std::string& suffix)
{
    std::string pattern = base + "_XXXXXX" + suffix;
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    const int fd = ::mkstemps(buffer.data(), static_cast<int>(suffix.size()));
    if (fd < 0)
        return "";
    ::close(fd);
    return std::string(buffer.data());
}

} // namespace

int OrvSystemTools::ExecuteBatch(const std::string& command, ORV_SYS_FLAGS mode)
{
    ++StateOf().batchCounter;
    std::string folder;
    GetOSTempFolder(folder);
    if (!IsDirectoryPath(folder))
        folder = TrimPathDelim(OrvHooks::GetWorkingDir());
    const std::string base =
        (folder.empty() ? std::string(".") : folder) + "/" + Itoa(GetPID()) + "_" + Itoa(StateOf().batchCounter);

    const std::vector<std::string> words = SplitCommandLine(command);
    std::string line;
    for (const auto& w : words)
        line += (line.empty() ? "" : " ") + ShellQuote(w);

    const std::string batchFile = CreateUniqueFile(base, ".sh");
    const std::string outputFile = mode == ORV_SYS_WAIT ? CreateUniqueFile(base, ".log") : std::string();
    if (batchFile.empty() || (mode == ORV_SYS_WAIT && outputFile.empty()))
    {
        OrvHooks::Line(ORV_OUT_SEVERE_WARNING, "Failure from batch execution >" + command + "< --- >" + base + "<");
        if (!batchFile.empty())
            ::unlink(batchFile.c_str());
        return 1;
    }
    {
        std::ofstream script;
        OrvFilePort::OpenNoFollow(script, batchFile, std::ios::trunc);
        script << "#!/bin/sh\n";
        if (mode == ORV_SYS_WAIT)
        {
            script << line << " > " << ShellQuote(outputFile) << "\n";
        }
        else
        {
            // Nobody waits for this run: the script removes itself once started.
            script << "rm -f -- \"$0\"\n" << line << "\n";
        }
    }

    const int code = ExecuteSystem(JoinCommandLine({"/bin/sh", batchFile}), nullptr, mode);
    if (code != 0)
    {
        OrvHooks::Line(ORV_OUT_SEVERE_WARNING,
                       "Failure from batch execution >" + command + "< --- >" + batchFile + "<");
        return 1;
    }
    if (mode != ORV_SYS_WAIT)
        return 0;

    int result = 1;
    if (PathExists(outputFile))
    {
        OrvFileTools::AppendFileToLog(outputFile, "@@ INFO    : Result of [" + command + "]", nullptr, "", 0, 0);
        OrvFileTools::RemoveFile(outputFile);
        result = 0;
    }
    OrvFileTools::RemoveFile(batchFile);
    return result;
}

int OrvSystemTools::GetProcessExitCode(void* processHandle)
{
    const pid_t pid = PidFromHandle(processHandle);
    auto& collected = CollectedChildren();
    if (pid > 0)
    {
        const auto it = collected.find(pid);
        if (it != collected.end())
        {
            OrvHooks::TraceLine("Process handling: Got status information.");
            OrvHooks::TraceLine("Process handling: Child has returned with code " + std::string(Itoa(it->second)));
            return it->second;
        }
    }
    int status = 0;
    const pid_t r = pid > 0 ? ::waitpid(pid, &status, WNOHANG) : -1;
    if (r < 0)
    {
        OrvHooks::TraceLine("Process handling: Child status error.");
        return ORV_EXEC_STATUS_ERROR;
    }
    OrvHooks::TraceLine("Process handling: Got status information.");
    if (r == 0)
    {
        OrvHooks::TraceLine("Process handling: Child still running.");
        return ORV_EXEC_STILL_RUNNING;
    }
    const int code = CodeFromStatus(status);
    collected[pid] = code;
    OrvHooks::TraceLine("Process handling: Child has returned with code " + std::string(Itoa(code)));
    return code;
}

void OrvSystemTools::TerminateProcess(void* processHandle)
{
    const pid_t pid = PidFromHandle(processHandle);
    if (pid > 0)
        ::kill(-pid, SIGKILL);
}

void OrvSystemTools::ShowMessageEx(const std::string& text)
{
    // A batch run has nobody to close a message box: the text goes to console and log.
    OrvHooks::Line(ORV_OUT_INFO, "Message: " + text, "", 1, 1);
}

// ---------------------------------------------------------------------------
// Environment, paths, libraries, host
// ---------------------------------------------------------------------------

uint32_t OrvSystemTools::GetPID()
{
    return static_cast<uint32_t>(::getpid());
}
uint32_t OrvSystemTools::GetPPID()
{
    return static_cast<uint32_t>(::getppid());
}

int64_t OrvSystemTools::GetHash(const std::string& text)
{
    if (text == "<string with smallest hash>")
        return -999999999999999999LL;
    if (text == "<string with biggest hash>")
        return 999999999999999999LL;
    static const uint32_t weights[10] = {1000000u,  1000000000u, 10u, 100000u, 10000u,
                                         10000000u, 100u,        1u,  1000u,   100000000u};
    const uint32_t n = static_cast<uint32_t>(text.size());
    int64_t sum = 0;
    for (size_t i = 0; i < text.size(); ++i)
    {
        const int32_t c = static_cast<int8_t>(text[i]);
        // 32-bit products with wrap-around belong to the hash.
        const uint32_t v = static_cast<uint32_t>(c) * n;
        const uint32_t p = v * weights[i % 10];
        sum += static_cast<int32_t>(p);
    }
    return sum;
}

std::string OrvSystemTools::GetHashAsStr(const std::string& text)
{
    return std::to_string(GetHash(text));
}

// Paths are written with '/' on this platform; '\' is only read in incoming paths.
char OrvSystemTools::PathDelimChar()
{
    return '/';
}

const std::string& OrvSystemTools::PathDelimStr()
{
    static const std::string delim = "/";
    return delim;
}

std::string OrvSystemTools::TrimPathDelim(const std::string& path)
{
    std::string out = path;
    while (!out.empty() && (out.back() == '/' || out.back() == '\\'))
        out.pop_back();
    return out;
}

std::string OrvSystemTools::CorrectPathDelim(const std::string& path)
{
    std::string out = path;
    std::replace(out.begin(), out.end(), '\\', '/');
    return out;
}

namespace
{
// Whether a path is already in the form the normalisation gives: plain
// components (none empty, "." or "..") between single "/", at most one "/"
// at the start and none at the end. Most paths of a run are; they need no
// list of their parts.
bool IsNormalPath(std::string_view path)
{
    if (path.find('\\') != std::string_view::npos)
        return false;
    size_t start = !path.empty() && path[0] == '/' ? 1 : 0;
    while (true)
    {
        size_t end = path.find('/', start);
        if (end == std::string_view::npos)
            end = path.size();
        const std::string_view part = path.substr(start, end - start);
        if (part.empty() || part == "." || part == "..")
            return false;
        if (end == path.size())
            return true;
        start = end + 1;
    }
}
} // namespace

namespace
{
// Whether the unique form of the path is the path itself.
bool IsUniqueAsItIs(const std::string& path)
{
    // Asked for every node name: the switch is read again only after an
    // option may have changed.
    static unsigned omitGeneration = 0;
    static bool omit = false;
    if (omitGeneration != OrvOptionGeneration::Current())
    {
        omit = OrvSystemTools::TestSwitchIsSetTo("OmitGetUniquePath") != 0;
        omitGeneration = OrvOptionGeneration::Current();
    }
    if (omit || path.empty())
        return true;
    if (path.size() >= 2 && path[0] == '.' && (path[1] == '/' || path[1] == '\\'))
        return false;
    return path.find_first_of("/\\") == std::string::npos || IsNormalPath(path);
}
} // namespace

std::string OrvSystemTools::GetUniquePath(std::string&& path, int shortName)
{
    // Most paths are unique already: a path built for the call is handed back.
    if (IsUniqueAsItIs(path))
        return std::move(path);
    return GetUniquePath(static_cast<const std::string&>(path), shortName);
}

std::string OrvSystemTools::GetUniquePath(const std::string& path, int /*shortName: paths have no short form*/)
{
    if (IsUniqueAsItIs(path))
        return path;
    if (path.size() >= 2 && path[0] == '.' && (path[1] == '/' || path[1] == '\\'))
        return path.substr(2);

    auto isDelim = [](char c) { return c == '/' || c == '\\'; };
    std::string prefix;
    if (path.size() >= 2 && isDelim(path[0]) && isDelim(path[1]) && (path.size() == 2 || !isDelim(path[2])))
        prefix = "//"; // network path
    else if (isDelim(path[0]))
        prefix = "/";
    const bool rooted = !prefix.empty();

    // The parts point into the path: a scan asks this for every component.
    // There is at most one more part than delimiters: the list grows once.
    std::vector<std::string_view> parts;
    parts.reserve(static_cast<size_t>(std::count_if(path.begin(), path.end(), isDelim)) + 1);
    const std::string_view whole(path);
    for (size_t start = 0; start <= whole.size();)
    {
        size_t end = start;
        while (end < whole.size() && !isDelim(whole[end]))
            ++end;
        const std::string_view part = whole.substr(start, end - start);
        if (part.empty() || part == ".")
        {
        }
        else if (part == "..")
        {
            if (!parts.empty() && parts.back() != "..")
                parts.pop_back();
            else if (!rooted)
                parts.push_back(part); // a leading ".." of a relative path stays
            // above the root: dropped
        }
        else
        {
            parts.push_back(part);
        }
        start = end + 1;
    }

    std::string out = prefix;
    out.reserve(path.size() + 1);
    for (size_t i = 0; i < parts.size(); ++i)
    {
        if (i)
            out += '/';
        out += parts[i];
    }
    if (out.empty())
        return ".";
    return out;
}

std::string OrvSystemTools::ReplaceEnvVars(const std::string& input)
{
    std::string text = input;
    size_t i = 0;
    while (i < text.size())
    {
        const size_t open = text.find('%', i);
        if (open == std::string::npos || open + 1 >= text.size())
            break;
        if (text[open + 1] == '%')
        {
            i = open + 2;
            continue;
        }
        const size_t close = text.find('%', open + 1);
        if (close == std::string::npos)
            break;
        const std::string name = text.substr(open + 1, close - open - 1);
        const char* value = std::getenv(name.c_str());
        if (!value)
        {
            i = close;
            continue;
        }
        const std::string reference = "%" + name + "%";
        const std::string replacement = value;
        // Every further occurrence goes too; the scan continues behind the value.
        text = text.substr(0, open) + replacement + ReplaceAll(text.substr(close + 1), reference, replacement);
        i = open + replacement.size();
    }
    return text;
}

int OrvSystemTools::SetEnvVar(const std::string& name, const std::string& value)
{
    if (name.empty() || name.find('=') != std::string::npos)
        return 1;
    // An empty value removes the variable, as it always did.
    const int rc = value.empty() ? ::unsetenv(name.c_str()) : ::setenv(name.c_str(), value.c_str(), 1);
    if (rc != 0)
        return 1;
    const char* current = std::getenv(name.c_str());
    if (!current)
    {
        OrvHooks::Line(ORV_OUT_WARNING, "Could not double-check setting of environment variable >" + name +
                                            "< to value >" + value + "<");
        return 1;
    }
    if (value != current)
    {
        OrvHooks::Line(ORV_OUT_WARNING,
                       "Could not verify setting of environment variable >" + name + "< to value >" + value + "<",
                       std::string("Current value is >") + current + "<");
        return 1;
    }
    return 0;
}

std::string OrvSystemTools::GetEnvVar(const std::string& name)
{
    const char* value = name.empty() ? nullptr : std::getenv(name.c_str());
    return value ? value : "";
}

void OrvSystemTools::UnsetEnvVar(const std::string& name)
{
    if (!name.empty() && name.find('=') == std::string::npos)
        ::unsetenv(name.c_str());
}

int OrvSystemTools::PathListContains(const std::string& path, const std::list<std::string>& paths)
{
    auto split = [](const std::string& p)
    {
        const auto pos = p.find_last_of("/\\");
        if (pos == std::string::npos)
            return std::make_pair(std::string(), p);
        return std::make_pair(p.substr(0, pos + 1), p.substr(pos + 1));
    };
    const auto wanted = split(path);
    for (const auto& p : paths)
        if (split(p) == wanted)
            return 1;
    return 0;
}

std::string OrvSystemTools::GetCurrentWorkingDir()
{
    std::vector<char> buffer(4096);
    for (;;)
    {
        if (::getcwd(buffer.data(), buffer.size()))
            return buffer.data();
        if (errno != ERANGE)
            return "";
        buffer.resize(buffer.size() * 2);
    }
}

void OrvSystemTools::SetCurrentWorkingDir(const std::string& path)
{
    // Relative paths name other files from here on.
    OrvStatCache::Forget();
    if (::chdir(path.c_str()) != 0)
    {
        // The outcome is not reported; callers test the directory themselves.
    }
}

void* OrvSystemTools::LibLoadExternal(const char* library)
{
    return library ? ::dlopen(library, RTLD_NOW | RTLD_LOCAL) : nullptr;
}

void OrvSystemTools::LibFreeExternal(void* module)
{
    if (module)
        ::dlclose(module);
}

void* OrvSystemTools::LibGetFunction(void* module, const char* function)
{
    return module && function ? ::dlsym(module, function) : nullptr;
}

int OrvSystemTools::LibGetErrorMsg(char* buffer, int length)
{
    const char* error = ::dlerror();
    const std::string message = error ? error : "no error message available on Linux";
    const int n = static_cast<int>(message.size());
    if (!buffer || n >= length - 1)
        return 0;
    std::memcpy(buffer, message.c_str(), message.size() + 1);
    return n;
}

std::string OrvSystemTools::GetHostIdAsString()
{
    struct utsname u
    {
    };
    if (::uname(&u) != 0 || u.nodename[0] == '\0')
    {
        OrvHooks::Line(ORV_OUT_DEBUG, "Cannot retrieve host name");
        return "<unknown host>";
    }
    return u.nodename;
}

std::string OrvSystemTools::GetHostName()
{
    char name[513] = {0};
    if (::gethostname(name, sizeof name - 1) != 0 || name[0] == '\0')
        return "UnknownHost";
    return name;
}

std::string OrvSystemTools::GetLoginName()
{
    for (const char* var : {"USER", "LOGNAME"})
    {
        const char* value = std::getenv(var);
        if (value && *value)
            return value;
    }
    return "UNKNOWN_USER";
}

// This build runs only on 64-bit Linux.
OrvSystemTools::OSVersion OrvSystemTools::GetWinOS()
{
    return ORV_OS_LINUX64;
}

std::string OrvSystemTools::GetOSName()
{
    struct utsname u
    {
    };
    if (::uname(&u) != 0)
        return "<unknown OS>";
    std::string name = u.sysname;
    if (GetWinOS() == ORV_OS_LINUX64)
        name += " 64bit";
    return name;
}

int OrvSystemTools::IsWinOS64()
{
    return GetWinOS() == ORV_OS_LINUX64 ? 1 : 0;
}
// Every NX this program serves is a 64-bit NX.
int OrvSystemTools::IsNX64()
{
    return 1;
}
int OrvSystemTools::IsAPI64()
{
    return IsNX64();
}

int OrvSystemTools::IsCatia64()
{
    const char* value = std::getenv("CATCommandPath");
    if (!value)
    {
        OrvHooks::Line(ORV_OUT_WARNING, "Cannot determine 32/64bit version of CATIA, assume 32bit",
                       std::string("CATCommandPath") + " is not set");
        return 0;
    }
    const std::string v = value;
    if (!Contains(v, "win_b64"))
        return 0;
    if (Contains(v, "intel_a"))
    {
        OrvHooks::Line(ORV_OUT_WARNING, "Cannot uniquely determine 32/64bit version of CATIA, assume 32bit",
                       std::string("CATCommandPath") + " = >" + v + "<");
        return 0;
    }
    return 1;
}

bool OrvSystemTools::IsSecretName(const std::string& name)
{
    std::string upper = name;
    std::transform(upper.begin(), upper.end(), upper.begin(), [](unsigned char c) { return std::toupper(c); });
    for (const char* word : {"PASSWORD", "PASSWD", "SECRET", "TOKEN", "CREDENTIAL", "KEY"})
        if (Contains(upper, word))
            return true;
    return false;
}

std::string OrvSystemTools::DumpEnvironment()
{
    std::vector<std::string> lines;
    for (char** e = environ; e && *e; ++e)
    {
        const std::string entry = *e;
        const auto eq = entry.find('=');
        const std::string name = entry.substr(0, eq);
        if (eq != std::string::npos && IsSecretName(name))
            lines.push_back(name + "=***");
        else
            lines.push_back(entry);
    }
    std::sort(lines.begin(), lines.end());
    std::string out;
    for (const auto& l : lines)
        out += l + "\n";
    return out;
}

// ---------------------------------------------------------------------------
// Temporary folders and disk space
// ---------------------------------------------------------------------------

int OrvSystemTools::GetOSTempFolder(std::string& folder)
{
    const char* tmp = std::getenv("TMPDIR");
    folder = tmp && *tmp ? tmp : "/tmp";
    if (folder.size() > 1)
        folder = TrimPathDelim(folder);
    if (!OrvFolderTools::CreateDir(folder))
    {
        OrvHooks::Line(ORV_OUT_SEVERE_WARNING,
                       "Could not create temp. folder >" + folder +
                           "<. Please check value of TEMP or TMP environment value and access rights.");
        return 0;
    }
    return 1;
}

std::string OrvSystemTools::GetTempFolder(const std::string& prefix, const std::string& base)
{
    std::string folder;
    GetOSTempFolder(folder);
    if (!base.empty() && base != "Not specified")
        folder = base;
    return folder + PathDelimStr() + prefix + "_" + GetLoginName() + "_" + Itoa(GetPID());
}

int OrvSystemTools::GetDiskSpace(strucDiskSpaceInformation& info, const std::string& path)
{
    info = strucDiskSpaceInformation();
    if (path.empty())
    {
        OrvHooks::DebugOutput("OrvSystemTools::GetDiskSpace", "Wrong input >" + path + "<");
        return 1;
    }
    return GetDiskSpaceInt(&info, path);
}

int OrvSystemTools::GetDiskSpaceInt(strucDiskSpaceInformation* info, const std::string& drive)
{
    if (!info)
        return 1;
    struct statvfs st
    {
    };
    if (::statvfs(drive.empty() ? "." : drive.c_str(), &st) != 0)
        return 1;
    const uint64_t unit = st.f_frsize ? st.f_frsize : st.f_bsize;
    info->freeBytesAvailable = static_cast<uint64_t>(st.f_bavail) * unit;
    info->totalBytes = static_cast<uint64_t>(st.f_blocks) * unit;
    info->totalFreeBytes = static_cast<uint64_t>(st.f_bfree) * unit;
    info->freeBytesAvailableText = std::to_string(info->freeBytesAvailable);
    info->totalBytesText = std::to_string(info->totalBytes);
    info->totalFreeBytesText = std::to_string(info->totalFreeBytes);
    return 0;
}

void OrvSystemTools::CheckSpace(uint64_t requiredBytes, const std::string& path, const std::string& purpose)
{
    strucDiskSpaceInformation info;
    if (GetDiskSpace(info, path) != 0)
    {
        OrvHooks::Line(ORV_OUT_INFO, "Failed to check available disk space on [" + path + "]",
                       purpose.empty() ? "" : "Cannot check if enough space is available for " + purpose);
        return;
    }
    const std::string line =
        "Current available disk space on [" + path + "] is >" + GroupDigits(info.freeBytesAvailableText) + "< (Bytes)";
    OrvHooks::Line(ORV_OUT_INFO, line, " ");
    if (info.freeBytesAvailable < requiredBytes)
    {
        OrvHooks::Line(ORV_OUT_SEVERE_WARNING, line,
                       purpose.empty()
                           ? ""
                           : "This is most likely not sufficient for [" + purpose + "]" + ", which requires about >" +
                                 GroupDigits(std::to_string(requiredBytes)) + "< Bytes");
    }
}

std::string OrvSystemTools::GetAddr(const void* pointer)
{
    if (!pointer)
        return "<NULL>";
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%016" PRIXPTR, reinterpret_cast<uintptr_t>(pointer));
    return buffer;
}

void OrvSystemTools::OutDebugString(const char* text)
{
    if (text)
        OrvHooks::TraceLine(text);
}

// ---------------------------------------------------------------------------
// Test switches
// ---------------------------------------------------------------------------

int OrvSystemTools::TestSwitchIsSetTo(std::string_view name)
{
    return OrvHooks::TestSwitchIsSetTo(name) ? 1 : 0;
}

bool OrvSystemTools::ClassIsTraced(const std::string& className)
{
    return TestSwitchIsSetTo(className) != 0 || TestSwitchIsSetTo("ORVQUORDEBUG") != 0;
}

void OrvSystemTools::ResetTestSwitchCache()
{
    OrvHooks::ResetTestSwitchCache();
}

// ---------------------------------------------------------------------------
// Debug aids
// ---------------------------------------------------------------------------

void OrvSystemTools::DebugSleep(int seconds)
{
    if (!TestSwitchIsSetTo("DebugSleep"))
        return;
    OrvHooks::Line(ORV_OUT_INFO, std::string("Falling asleep for ") + Itoa(seconds) + " seconds", "", 1, 1);
    Sleep(seconds, 0);
    OrvHooks::Line(ORV_OUT_INFO, "Waking up :-)", "", 1, 1);
}

void OrvSystemTools::DumpTimeDiff(const OrvTime& start, const std::string& label, int force)
{
    OrvTime diff;
    TimeDifference(start, OrvTime(true), diff);
    const std::string text = "This took the following time (hh:mm:ss) : " + diff.GetDurationString();
    if (label.empty())
        OrvHooks::Line(ORV_OUT_INFO, text, "", 1, force ? 1 : 0);
    else
        OrvHooks::Line(ORV_OUT_INFO, label, text, 1, force ? 1 : 0);
}

void OrvSystemTools::DumpGenAttr(const std::string&, GenAttrBase*, int)
{
    OrvHooks::Abort(std::string("Internal error in ") + "OrvSystemTools::DumpGenAttr" + " --- " + "This is NYI");
}

// ---------------------------------------------------------------------------
// Memory usage and task list
// ---------------------------------------------------------------------------

namespace
{
std::map<std::string, ORV_POINT_IN_TIME>& MemoryPoints()
{
    return StateOf().memoryPoints;
}
} // namespace

void OrvSystemTools::TrackMemoryUsage(const std::string& label)
{
    if (!TestSwitchIsSetTo("DoTaskLogging"))
        return;
    char time[32];
    Datim(nullptr, time, 1);
    if (!StateOf().recording)
        return;
    StateOf().recording = false;
    ORV_POINT_IN_TIME point{time, label, GetMemoryUsage()};
    MemoryPoints()[time] = point;
    StateOf().recording = true;
}

std::string OrvSystemTools::GetMemoryUsage()
{
    // Measured only while memory is being tracked, like the task list itself.
    // The own resident size comes straight from /proc: no task list run needed.
    std::ifstream status(TestSwitchIsSetTo("DoTaskLogging") ? "/proc/self/status" : "");
    std::string line;
    while (std::getline(status, line))
    {
        if (line.rfind("VmRSS:", 0) == 0)
        {
            std::istringstream fields(line.substr(6));
            long long kb = -1;
            fields >> kb;
            if (kb >= 0)
            {
                OrvHooks::SetMaxMemoryUsage(kb);
                return std::to_string(kb);
            }
        }
    }
    OrvHooks::DebugOutput("OrvSystemTools::GetMemoryUsage",
                          std::string("PID >") + Itoa(GetPID()) + "< not found in current tasks");
    return "0";
}

std::string OrvSystemTools::FormatMemoryGraphLine(const ORV_POINT_IN_TIME& point, int labelWidth, int maxUsage)
{
    std::string line = "[MEMORY GRAPH]";
    const int v = std::atoi(point.memoryUsage.c_str());
    if (maxUsage > 0 && v <= maxUsage + 100)
    {
        int b = static_cast<int>(30.0f * (static_cast<float>(v) / static_cast<float>(maxUsage)));
        b = std::min(b, 30);
        b = std::max(b, 0);
        line +=
            " |" + std::string(static_cast<size_t>(b), ' ') + "o" + std::string(static_cast<size_t>(30 - b), ' ') + "|";
    }
    std::string amount = " [" + GroupDigits(point.memoryUsage) + "]";
    if (amount.size() < 12)
        amount = std::string(12 - amount.size(), ' ') + amount;
    line += amount;
    std::string label = point.label;
    if (static_cast<int>(label.size()) < labelWidth)
        label += std::string(static_cast<size_t>(labelWidth) - label.size(), ' ');
    line += "[" + point.time + "] " + label;
    return line;
}

void OrvSystemTools::DumpMemoryUsage(const ORV_POINT_IN_TIME& point, int labelWidth)
{
    OrvHooks::Line(ORV_OUT_INFO,
                   FormatMemoryGraphLine(point, labelWidth, static_cast<int>(OrvHooks::GetMaxMemoryUsage())), "", 2);
}

void OrvSystemTools::DumpMemoryUsage()
{
    if (MemoryPoints().empty() || !TestSwitchIsSetTo("DoTaskLogging"))
        return;
    OrvHooks::Line(ORV_OUT_INFO, std::string("Start    ") + "dumping memory usage", "", 2);
    int width = 0;
    for (const auto& [time, point] : MemoryPoints())
        width = std::max(width, static_cast<int>(point.label.size()));
    for (const auto& [time, point] : MemoryPoints())
        DumpMemoryUsage(point, width);
    OrvHooks::Line(ORV_OUT_INFO, std::string("Finished ") + "dumping memory usage", " ", 2);
}

std::vector<ORV_TASK_PROP> OrvSystemTools::AskTaskManager(const std::string& filter)
{
    std::vector<ORV_TASK_PROP> rows;
    if (!TestSwitchIsSetTo("DoTaskLogging"))
        return rows;
    std::string directory = TrimPathDelim(OrvHooks::GetWorkingDir());
    if (directory.empty())
        GetOSTempFolder(directory);
    if (!IsDirectoryPath(directory))
    {
        OrvHooks::Line(ORV_OUT_DEBUG, ">" + directory + "< does not exist, cannot log tasks");
        return rows;
    }
    if (directory.rfind("//", 0) == 0)
        return rows; // a network folder
    const std::string raw = CreateUniqueFile(directory + "/" + Itoa(GetPID()) + "_2819_TaskList.txt", ".raw");
    if (raw.empty())
        return rows;
    // One row per process, its last word the unit K, as the row parser expects.
    const int code = Execute(std::vector<std::string>{"ps", "-e", "-o", "comm=,pid=,tty=,sess=,rss="}, ORV_SYS_WAIT,
                             nullptr, raw.c_str());
    const std::string listing = raw.substr(0, raw.size() - 4) + ".txt";
    if (code == 0)
    {
        std::ifstream in(raw);
        std::ofstream out;
        OrvFilePort::OpenNoFollow(out, listing, std::ios::trunc);
        std::string line;
        while (std::getline(in, line))
            out << line << " K\n";
    }
    ::unlink(raw.c_str());
    if (PathExists(listing))
        rows = AnalyzeTaskManagerFile(listing, filter);
    else
        OrvHooks::Line(ORV_OUT_INFO, "Cannot log the current tasks, >" + listing + "< n'existe pas");
    ::unlink(listing.c_str());
    return rows;
}

std::vector<ORV_TASK_PROP> OrvSystemTools::AnalyzeTaskManagerFile(const std::string& file, const std::string& filter)
{
    std::vector<ORV_TASK_PROP> rows;
    std::ifstream in(file);
    if (!in)
    {
        OrvHooks::Line(ORV_OUT_INFO, "Input file " + file + " cannot be opened");
        return rows;
    }
    std::string line;
    while (std::getline(in, line))
    {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.size() < 2 || line.compare(line.size() - 2, 2, " K") != 0)
            continue;
        std::vector<std::string> tokens;
        std::istringstream words(line);
        std::string w;
        while (words >> w)
            tokens.push_back(w);
        const size_t n = tokens.size();
        if (n < 5)
        {
            OrvHooks::DebugOutput("OrvSystemTools::AnalyzeTaskManagerFile",
                                  std::string("Unexpected vecsize <") + "5" + " for >" + line + "<");
            continue;
        }
        if (!filter.empty() && tokens[0] != filter)
            continue;
        auto digits = [](const std::string& t)
        { return !t.empty() && std::all_of(t.begin(), t.end(), [](char c) { return c >= '0' && c <= '9'; }); };
        ORV_TASK_PROP row;
        row.imageName = tokens[0];
        if (n >= 6 && digits(tokens[n - 5]))
        {
            row.processId = tokens[n - 5];
            row.sessionName = tokens[n - 4];
            row.sessionNumber = tokens[n - 3];
        }
        else if (digits(tokens[n - 4]))
        {
            row.processId = tokens[n - 4];
            row.sessionNumber = tokens[n - 3];
        }
        else
        {
            row.processId = "-1";
            row.sessionNumber = "0";
        }
        std::string memory = tokens[n - 2];
        memory.erase(std::remove_if(memory.begin(), memory.end(), [](char c) { return c == '.' || c == ','; }),
                     memory.end());
        row.memoryUsage = memory;
        rows.push_back(row);
    }
    return rows;
}

int OrvSystemTools::GetNumberOfProcesses(const std::string& filter)
{
    return static_cast<int>(AskTaskManager(filter).size());
}

void OrvSystemTools::PrintMemoryInfo()
{
    std::ifstream meminfo("/proc/meminfo");
    if (!meminfo)
        return;
    long long totalKb = -1;
    long long availableKb = -1;
    std::string key;
    long long value = 0;
    std::string unit;
    std::string line;
    while (std::getline(meminfo, line))
    {
        std::istringstream fields(line);
        if (!(fields >> key >> value))
            continue;
        if (key == "MemTotal:")
            totalKb = value;
        else if (key == "MemAvailable:")
            availableKb = value;
    }
    if (totalKb < 0 || availableKb < 0)
        return;
    auto bytes = [](long long kb)
    {
        std::string t = GroupDigits(std::to_string(static_cast<unsigned long long>(kb) * 1024ull));
        if (t.size() < 16)
            t = std::string(16 - t.size(), ' ') + t;
        return t;
    };
    OrvHooks::Line(ORV_OUT_INFO, "Phys. memory (total)         = " + bytes(totalKb) + " (Byte)");
    OrvHooks::Line(ORV_OUT_INFO, "Phys. memory (available)     = " + bytes(availableKb) + " (Byte)");
}

uint32_t OrvSystemTools::GetSizeOfLargestAvailableMemoryBlock(uint32_t step, uint32_t limit)
{
    if (step == 0)
        return 0;
    uint32_t size = step;
    for (;;)
    {
        void* block = std::malloc(size);
        if (!block)
            return size;
        std::free(block);
        if (limit != UINT32_MAX && size >= limit)
            return size;
        if (size > UINT32_MAX - step)
            return size; // the next step would leave the 32-bit range
        size += step;
    }
}

// Kept for their callers: per-call memory figures and heap tuning have no use on this platform.
void OrvSystemTools::GetAndPrintMemoryUsage(uint64_t&) {}
// As above: nothing printed, nothing counted.
uint64_t OrvSystemTools::PrintMemoryUsage(OrvLog&, const std::string&)
{
    return 0;
}
// The C library's heap needs no set-up on Linux; reported as done.
int OrvSystemTools::ConfigureHeap(int)
{
    return 1;
}

// ---------------------------------------------------------------------------
// Developer file utilities
// ---------------------------------------------------------------------------

int OrvSystemTools::OddVlmHacks()
{
    const std::string open = OrvOpt::OpenLastFileOf();
    if (!open.empty())
    {
        OpenLastFileOf(open, OrvOpt::OpenLastFileOfType());
        return 1;
    }
    const std::string diff = OrvOpt::DiffLastFileOf();
    if (!diff.empty())
    {
        DiffLastFileOf(diff);
        return 1;
    }
    const std::string merge = OrvOpt::MergeTZRMsgFile();
    if (!merge.empty())
    {
        MergeTZRMsgFile(merge);
        return 1;
    }
    const std::string command = OrvOpt::ExecuteCommand();
    if (!command.empty())
    {
        Execute(command, ORV_SYS_WAIT, nullptr, nullptr);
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
    // The file name is one argument of the editor, whatever characters it holds.
    ExecuteBatch("myscite " + QuoteArgument(newest), ORV_SYS_NOWAIT);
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
    if (OrvFileTools::FileExists(reference))
        ExecuteBatch("winmergeu " + QuoteArgument(newest) + " " + QuoteArgument(reference), ORV_SYS_NOWAIT);
    else
        OrvHooks::Line(ORV_OUT_SEVERE_WARNING, reference + " does not exist");
    return 0;
}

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
        std::ifstream in(merged);
        for (std::string line; std::getline(in, line);)
        {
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
        if (!hasScan && !hasRepair)
            continue;
        std::string cleaned = ReplaceAll(ReplaceAll(line, scan, ""), repair, "");
        while (!cleaned.empty() && cleaned.back() == ' ')
            cleaned.pop_back();
        const auto count = std::count(result.begin(), result.end(), cleaned);
        if (count == 1)
        {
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
            ++failures;
        }
    }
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
    if (failures)
    {
        OrvHooks::Line(ORV_OUT_SEVERE_WARNING, "Partial merge result : >" + merged + "<");
        return 0;
    }
    OrvFileTools::OrvCopyFile(merged, file, 1);
    OrvHooks::Line(ORV_OUT_INFO, "Final merge result : >" + file + "<", "", 1, 1);
    return 0;
}

OrvSystemTools::Statics& OrvSystemTools::State()
{
    return StateOf();
}
