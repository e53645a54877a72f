#include "base/system/OrvMemoryPort.h"

#include <sys/mman.h>
#include <unistd.h>

#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

namespace OrvMemoryPort
{
void AdviseHugePages(void* at, size_t bytes)
{
#ifdef MADV_HUGEPAGE
    // Only whole aligned huge pages inside the range can become one: a range
    // that holds none gains nothing. A table of 4 MB holds one nearly always.
    const uintptr_t kHugePage = uintptr_t(2) << 20;
    const auto first = (reinterpret_cast<uintptr_t>(at) + kHugePage - 1) & ~(kHugePage - 1);
    if (at == nullptr || first + kHugePage > reinterpret_cast<uintptr_t>(at) + bytes)
        return;
    const long pageSize = sysconf(_SC_PAGESIZE);
    const auto page = static_cast<uintptr_t>(pageSize > 0 ? pageSize : 4096);
    const auto start = reinterpret_cast<uintptr_t>(at);
    const uintptr_t begin = (start + page - 1) & ~(page - 1);
    const uintptr_t end = (start + bytes) & ~(page - 1);
    if (end > begin)
        madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
#else
    (void)at;
    (void)bytes;
#endif
}

HeapRestart PlanHugePageHeap(const char* tunables)
{
    HeapRestart plan;
    const std::string given = tunables != nullptr ? tunables : "";
    if (given.find("glibc.malloc.hugetlb=") != std::string::npos)
        return plan;
    plan.restart = true;
    plan.tunables = given.empty() ? "glibc.malloc.hugetlb=1" : given + ":glibc.malloc.hugetlb=1";
    plan.saved = tunables != nullptr ? "+" + given : "-";
    return plan;
}

namespace
{
// Puts GLIBC_TUNABLES back as a saved text gives it and drops the saved text.
void GiveBack(const char* saved)
{
    if (saved[0] == '+')
        setenv("GLIBC_TUNABLES", saved + 1, 1);
    else
        unsetenv("GLIBC_TUNABLES");
    unsetenv(kSavedTunablesName);
}

// Whether the file the kernel started, the one /proc/self/exe names, holds
// this code. Not so for a loader started by hand ("ld.so ORVNXMain") or
// under valgrind, which runs the program inside its own process (and answers
// for /proc/self/exe itself, so its preload tells it): starting
// /proc/self/exe again would start that loader or tool, not this program.
bool StartedDirectly()
{
    if (const char* preload = std::getenv("LD_PRELOAD");
        preload != nullptr && std::strstr(preload, "vgpreload") != nullptr)
        return false;
    char exe[PATH_MAX + 1];
    const ssize_t length = readlink("/proc/self/exe", exe, PATH_MAX);
    if (length <= 0)
        return false;
    exe[length] = '\0';
    const auto here = reinterpret_cast<uintptr_t>(&StartedDirectly);
    std::ifstream maps("/proc/self/maps");
    for (std::string line; std::getline(maps, line);)
    {
        // "start-end perms offset device inode path"
        unsigned long start = 0;
        unsigned long end = 0;
        int pathAt = 0;
        if (std::sscanf(line.c_str(), "%lx-%lx %*s %*s %*s %*s %n", &start, &end, &pathAt) < 2 || pathAt == 0)
            continue;
        if (here >= start && here < end)
            return line.compare(static_cast<size_t>(pathAt), std::string::npos, exe) == 0;
    }
    return false;
}
} // namespace

void RestartWithHugePageHeap(char** argv)
{
    if (const char* saved = std::getenv(kSavedTunablesName))
    {
        const std::string copy = saved;
        GiveBack(copy.c_str());
        return;
    }
    if (argv == nullptr || argv[0] == nullptr)
        return;
    const HeapRestart plan = PlanHugePageHeap(std::getenv("GLIBC_TUNABLES"));
    if (!plan.restart || !StartedDirectly())
        return;
    if (setenv(kSavedTunablesName, plan.saved.c_str(), 1) != 0)
        return;
    if (setenv("GLIBC_TUNABLES", plan.tunables.c_str(), 1) == 0)
        execv("/proc/self/exe", argv);
    // Not restarted: this process goes on as it was started.
    GiveBack(plan.saved.c_str());
}

void Populate(void* at, size_t bytes)
{
#ifdef MADV_POPULATE_WRITE
    const long pageSize = sysconf(_SC_PAGESIZE);
    const auto page = static_cast<uintptr_t>(pageSize > 0 ? pageSize : 4096);
    const auto start = reinterpret_cast<uintptr_t>(at);
    const uintptr_t begin = (start + page - 1) & ~(page - 1);
    const uintptr_t end = (start + bytes) & ~(page - 1);
    if (at != nullptr && end > begin)
        madvise(reinterpret_cast<void*>(begin), end - begin, MADV_POPULATE_WRITE);
#else
    (void)at;
    (void)bytes;
#endif
}
} // namespace OrvMemoryPort
