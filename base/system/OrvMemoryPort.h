#pragma once

#include <cstddef>
#include <string>

// Memory calls of the system that the tables of large documents use.
namespace OrvMemoryPort
{
// Asks for the range to be backed by huge pages where the system offers
// them on request; nothing happens for a range too small to hold one, and a
// refusal is ignored. A table of tens of megabytes that a read fills once is
// otherwise brought in a few kilobytes at a time, each a fault of its own.
void AdviseHugePages(void* at, size_t bytes);

// The program's heap backed by huge pages: glibc's malloc does that only when
// GLIBC_TUNABLES asks for it at process start, so the program starts itself
// once more with it set. On a virtual machine every fresh 4 KB page of a run's
// tens of megabytes of heap is a costly fault; that was a third of a reverse
// run's processor time. The restarted process gives the environment back as
// it was, so its children and its environment dump see what the caller set.
struct HeapRestart
{
    bool restart = false;
    std::string tunables; // GLIBC_TUNABLES of the restarted process
    std::string saved;    // what the restarted process gives back: "+value", or "-" for unset
};
// What to do for the caller's GLIBC_TUNABLES (null when unset): nothing when
// it names glibc.malloc.hugetlb itself, the caller's choice.
HeapRestart PlanHugePageHeap(const char* tunables);
// Restarts the program (same process, same arguments) with a huge-page heap
// unless this process is that restart, the caller chose otherwise or the
// restart fails; it returns only then. A restarted process gets its caller's
// environment back here. Call it first thing in main.
void RestartWithHugePageHeap(char** argv);

// The name under which the restart carries the caller's GLIBC_TUNABLES.
inline constexpr const char* kSavedTunablesName = "QUOREL_CALLER_GLIBC_TUNABLES";

// Brings in the whole pages of the range, writable, in one call rather than
// one fault per page; for memory that will surely be filled. A system that
// lacks the call leaves the pages to come at first use.
void Populate(void* at, size_t bytes);
} // namespace OrvMemoryPort
