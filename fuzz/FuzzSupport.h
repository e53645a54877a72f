#pragma once

#include <ostream>
#include <streambuf>

#include "base/log/OrvLog.h"
#include "base/log/OrvQuorel.h"
#include "base/strings/OrvHooks.h"

// Logs go nowhere while the fuzzers run, and an abort writes no error file.
inline void FuzzQuietLogs()
{
    struct NullBuffer : std::streambuf
    {
        int overflow(int c) override { return c; }
    };
    static NullBuffer buffer;
    static std::ostream sink(&buffer);
    // The option hook is wrapped once: the targets call this on every run,
    // and a chain growing by one wrapper per run slows each run down.
    static const bool wrapped = []
    {
        OrvHooks::Table& table = OrvHooks::Installed();
        auto previous = table.optionText;
        table.optionText = [previous](const std::string& name)
        {
            if (name == "QuorelWriteErrorFile")
                return std::string("No");
            return previous ? previous(name) : OrvHooks::DefaultOptionText(name);
        };
        return true;
    }();
    (void)wrapped;
    smpConsoleLog->SetStream(&sink);
    smpFileLog->SetStream(&sink);
    smpConsoleLog->SetVerbosity(0);
    smpFileLog->SetVerbosity(0);
}

// A fuzzer's own finding: a message and a crash that libFuzzer records.
#define FUZZ_CHECK(condition)                                                                                          \
    do                                                                                                                 \
    {                                                                                                                  \
        if (!(condition))                                                                                              \
        {                                                                                                              \
            fprintf(stderr, "property failed: %s\n", #condition);                                                      \
            __builtin_trap();                                                                                          \
        }                                                                                                              \
    } while (0)
