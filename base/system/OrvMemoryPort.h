#pragma once

#include <cstddef>

// Memory calls of the system that the tables of large documents use.
namespace OrvMemoryPort
{
// Asks for the range to be backed by huge pages where the system offers
// them on request; nothing happens for a range too small to hold one, and a
// refusal is ignored. A table of tens of megabytes that a read fills once is
// otherwise brought in a few kilobytes at a time, each a fault of its own.
void AdviseHugePages(void* at, size_t bytes);
} // namespace OrvMemoryPort
