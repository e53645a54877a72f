#pragma once

// ORVNXMain as a child process, as a user starts it: its wall time, its
// processor time (user and system) and its peak resident memory.
#include <fcntl.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

struct ChildRun
{
    int status = -1;
    double seconds = 0;
    double cpuSeconds = 0;
    double peakMB = 0;
};

inline double Seconds(const timeval& time)
{
    return static_cast<double>(time.tv_sec) + static_cast<double>(time.tv_usec) / 1e6;
}

// ORVNXMain lies in the build folder, the benchmarks one folder below it.
inline std::string Program()
{
    namespace fs = std::filesystem;
    const fs::path here = fs::read_symlink("/proc/self/exe").parent_path();
    for (const fs::path& dir : {here, here.parent_path()})
        if (fs::exists(dir / "ORVNXMain"))
            return (dir / "ORVNXMain").string();
    return "ORVNXMain";
}

// Runs the program in the folder; its output goes nowhere. The processor
// time and memory are those of the child and, for a program that starts
// children of its own, of the children it waited for.
inline ChildRun Run(const std::string& dir, const std::vector<std::string>& args)
{
    std::vector<std::string> words{Program()};
    words.insert(words.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);
    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = fork();
    if (pid == 0)
    {
        if (chdir(dir.c_str()) != 0)
            _exit(126);
        const int null = open("/dev/null", O_RDWR);
        dup2(null, 1);
        dup2(null, 2);
        setenv("UGII_ENABLE_NATIVE_MULTICAD", "1", 1);
        execv(argv[0], argv.data());
        _exit(127);
    }
    ChildRun run;
    rusage usage{};
    int status = 0;
    wait4(pid, &status, 0, &usage);
    run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    run.peakMB = static_cast<double>(usage.ru_maxrss) / 1024.0;
    run.cpuSeconds = Seconds(usage.ru_utime) + Seconds(usage.ru_stime);
    return run;
}
