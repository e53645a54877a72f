#pragma once

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <string>

extern char** environ;

// Runs xmlwf (expat's checker, Debian package expat) on the file, its output
// discarded; false when it cannot be started. usage: the child's own
// processor time.
inline bool RunXmlwf(const std::string& path, rusage& usage)
{
    char program[] = "xmlwf";
    char* argv[] = {program, const_cast<char*>(path.c_str()), nullptr};
    pid_t child = 0;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    const int spawned = posix_spawnp(&child, "xmlwf", &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0)
        return false;
    int status = 0;
    wait4(child, &status, 0, &usage);
    return true;
}

// User and system time of a usage record, in seconds: the benchmarks compare
// their own processor time with xmlwf's.
inline double CpuSeconds(const rusage& usage)
{
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// The processor time this process has used so far.
inline double OwnCpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return CpuSeconds(usage);
}
