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
    };
    static NullBuffer nothing;
    static std::ostream sink(&nothing);
    return sink;
}
