#pragma once

#include <sstream>

// A string buffer that counts its flushes: tests that a line and its
// continuation reach a stream in one flush read the count.
struct CountingStringBuf : std::stringbuf
{
    int flushes = 0;
    int sync() override
    {
        ++flushes;
        return std::stringbuf::sync();
    }
};
