#pragma once

class OrvIStringBuffer;

// Writes the calling thread's call stack, one line per frame (function name,
// source file and line where known), to standard output and into the sink.
// Always returns 0; a null sink gives no output.
int OrvCallStackDump(OrvIStringBuffer* sink);
