// Processes: starting, waiting, time-outs, batch files and reaping.
#include "base/system/OrvSystemCall.h"
#include "base/strings/OrvBaseSettings.h"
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
#include <sys/prctl.h>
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

extern char** environ;

using namespace OrvSystemToolsShared;

std::string OrvSystemToolsShared::CreateUniqueFile(const std::string& base, const std::string& suffix)
{
    std::string pattern = base + "_XXXXXX" + suffix;
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    const int fd = OrvSystemCall::MakeTempFile(buffer.data(), O_CLOEXEC, static_cast<int>(suffix.size()));
    if (fd < 0)
        return "";
    ::close(fd);
    return std::string(buffer.data());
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

// The program a search of PATH finds for name, as posix_spawnp would run it;
// empty, with the reason, when there is none.
std::string FindProgram(const std::string& name, int& error)
{
    error = ENOENT;
    if (name.find('/') != std::string::npos)
    {
        error = 0;
        return name;
    }
    const char* path = std::getenv("PATH");
    const std::string folders = path != nullptr ? path : "/bin:/usr/bin";
    std::size_t start = 0;
    for (;;)
    {
        const std::size_t colon = folders.find(':', start);
        std::string folder = folders.substr(start, colon == std::string::npos ? std::string::npos : colon - start);
        if (folder.empty())
            folder = ".";
        const std::string candidate = folder + "/" + name;
        struct stat st;
        if (::stat(candidate.c_str(), &st) == 0 && S_ISREG(st.st_mode))
        {
            if (::access(candidate.c_str(), X_OK) == 0)
            {
                error = 0;
                return candidate;
            }
            error = EACCES;
        }
        if (colon == std::string::npos)
            return std::string();
        start = colon + 1;
    }
}

// Starts a child the run waits for, in its own process group, and ties it to
// the run: should the run die, killed too, the child gets SIGTERM instead of
// running on (a piece's child ends the way a signal ends a run, taking its
// own folders along). The tie is to the thread that starts it: the runs start
// their children from their main thread. Returns 0 or the errno of the start.
int StartTiedChild(pid_t& pid, const std::vector<char*>& args, int outFd, bool stdoutOnly, const char* workingDir)
{
    int error = 0;
    const std::string program = FindProgram(args[0], error);
    if (program.empty())
        return error;
    int report[2];
    if (::pipe2(report, O_CLOEXEC) != 0)
        return errno;
    const pid_t parent = ::getpid();
    // No handler of the run may run in the child before it has its own.
    sigset_t all;
    sigset_t previous;
    sigfillset(&all);
    ::pthread_sigmask(SIG_SETMASK, &all, &previous);
    pid = ::fork();
    if (pid == 0)
    {
        // Only calls that are safe between fork and exec from here on.
        ::close(report[0]);
        struct sigaction standard;
        std::memset(&standard, 0, sizeof standard);
        standard.sa_handler = SIG_DFL;
        for (int signalNumber = 1; signalNumber < NSIG; ++signalNumber)
        {
            struct sigaction current;
            if (::sigaction(signalNumber, nullptr, &current) != 0)
                continue;
            const bool forced =
                signalNumber == SIGPIPE || signalNumber == SIGTERM || signalNumber == SIGINT || signalNumber == SIGCHLD;
            if (forced || (current.sa_handler != SIG_IGN && current.sa_handler != SIG_DFL))
                ::sigaction(signalNumber, &standard, nullptr);
        }
        ::setpgid(0, 0);
        int failure = 0;
        // The run may have died before the tie held: then the child is another's.
        if (::prctl(PR_SET_PDEATHSIG, SIGTERM) != 0 || ::getppid() != parent)
            failure = ESRCH;
        if (failure == 0 && outFd >= 0 &&
            (::dup2(outFd, STDOUT_FILENO) < 0 || (!stdoutOnly && ::dup2(outFd, STDERR_FILENO) < 0)))
            failure = errno;
        if (failure == 0 && workingDir != nullptr && *workingDir != '\0' && ::chdir(workingDir) != 0)
            failure = errno;
        if (failure == 0)
        {
            sigset_t none;
            sigemptyset(&none);
            ::sigprocmask(SIG_SETMASK, &none, nullptr);
            ::execve(program.c_str(), args.data(), environ);
            failure = errno;
        }
        while (::write(report[1], &failure, sizeof failure) < 0 && errno == EINTR)
        {
        }
        ::_exit(127);
    }
    const int forkError = errno;
    if (pid > 0)
        ::setpgid(pid, pid);
    ::pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    ::close(report[1]);
    if (pid < 0)
    {
        ::close(report[0]);
        return forkError;
    }
    // The report pipe closes at the exec; a number on it is why there was none.
    int childError = 0;
    ssize_t got;
    do
        got = ::read(report[0], &childError, sizeof childError);
    while (got < 0 && errno == EINTR);
    ::close(report[0]);
    if (got == static_cast<ssize_t>(sizeof childError))
    {
        int status = 0;
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR)
        {
        }
        pid = -1;
        return childError != 0 ? childError : EIO;
    }
    return 0;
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
    const std::optional<int>& setTimeout = OrvBaseSettings::Current().subProcessTimeout;
    const bool ownTimeout = options.timeoutSeconds != 0 && !setTimeout;
    int timeout = ownTimeout ? options.timeoutSeconds : setTimeout.value_or(0);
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
    // The line names the command only; the system's reason goes to the
    // caller, which may say it in its own line.
    auto reportStartFailure = [&](const std::string& text, int error)
    {
        outcome.reason = std::strerror(error != 0 ? error : EIO);
        OrvHooks::Line(quiet ? ORV_OUT_DEBUG : ORV_OUT_SEVERE_WARNING, text);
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
        if (OrvSystemFault::Fails("spawn"))
            spawnError = EIO;
        else
        {
            if (mode == ORV_SYS_WAIT)
                spawnError = StartTiedChild(pid, args, outFd, options.stdoutOnly, options.workingDir);
            else
                spawnError = ::posix_spawnp(&pid, args[0], &actions, &attr, args.data(), environ);
            OrvSystemFault::Done();
        }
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

} // namespace

int OrvSystemTools::ExecuteBatch(const std::string& command, ORV_SYS_FLAGS mode)
{
    ++StateOf().batchCounter;
    std::string folder;
    GetOSTempFolder(folder);
    // Nobody waits for a run started without waiting, and the run's own
    // temporary folder goes when the run ends, maybe before the shell has
    // read the script: that script lies in the shared folder, under a name
    // nobody can guess, and removes itself once read.
    if (mode != ORV_SYS_WAIT && IsDirectoryPath(OrvRunTempFolder::SharedFolder()))
        folder = OrvRunTempFolder::SharedFolder();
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
            OrvSystemCall::Unlink(batchFile.c_str());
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
            script << "rm -f -- \"$0\"\n" << line << "\n";
        }
    }

    const int code = ExecuteSystem(JoinCommandLine({"/bin/sh", batchFile}), nullptr, mode);
    if (code != 0)
    {
        OrvHooks::Line(ORV_OUT_SEVERE_WARNING,
                       "Failure from batch execution >" + command + "< --- >" + batchFile + "<");
        // A script that never ran would stay in the shared folder for good.
        if (mode != ORV_SYS_WAIT)
            OrvSystemCall::Unlink(batchFile.c_str());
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
