#pragma once

#include <ostream>
#include <streambuf>

// A stream that swallows everything: benchmarks measure the work, not the
// writing of its log lines.
inline std::ostream& NullSink()
{
    class NullBuffer : public std::streambuf
    {
    protected:
        int overflow(int c) override { return c; }
        // Taken whole: the stream's default hands a text over one character
        // at a time, which a log file's buffer never costs.
        std::streamsize xsputn(const char*, std::streamsize count) override { return count; }
    };
    static NullBuffer nothing;
    static std::ostream sink(&nothing);
    return sink;
}
