#include "base/system/OrvMemoryPort.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>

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
} // namespace OrvMemoryPort
