#pragma once

#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <ostream>
#include <streambuf>
#include <string>
#include <system_error>

#include "base/log/OrvLog.h"
#include "base/log/OrvQuorel.h"
#include "base/strings/OrvBaseSettings.h"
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
    // and a chain growing by one wrapper per run slows each run down. The
    // base settings follow it whenever an option changes; until then they
    // are set here.
    static const bool wrapped = []
    {
        OrvBaseSettings settings = OrvBaseSettings::Current();
        settings.writeErrorFile = false;
        OrvBaseSettings::Set(settings);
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

// A folder of the fuzzer's own for the files the readers take: below the
// folder the fuzz script makes for its run (ORV_FUZZ_TMPDIR, removed by the
// script whichever way the fuzzer ends), else in memory where the system has
// one; removed at a normal exit.
inline const std::string& FuzzFolder()
{
    static const std::string folder = []
    {
        const char* given = std::getenv("ORV_FUZZ_TMPDIR");
        const char* base = given != nullptr && *given != '\0' ? given
                           : access("/dev/shm", W_OK) == 0    ? "/dev/shm"
                                                              : "/tmp";
        static std::string made = std::string(base) + "/orv_fuzz_XXXXXX";
        if (mkdtemp(made.data()) == nullptr)
            std::abort();
        std::atexit(
            []
            {
                std::error_code ignored;
                std::filesystem::remove_all(made, ignored);
            });
        return made;
    }();
    return folder;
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

// The fuzzer's bytes taken as choices one at a time; none left chooses 0.
struct FuzzBytes
{
    const uint8_t* data;
    size_t size;
    size_t at = 0;
    unsigned Next(unsigned range) { return at < size ? data[at++] % range : 0; }
    bool Done() const { return at >= size; }
};

inline std::string FuzzReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// What the tree holds: for each path its kind and content (a link's target).
inline std::map<std::string, std::string> FuzzSnapshot(const std::string& root)
{
    namespace fs = std::filesystem;
    std::map<std::string, std::string> tree;
    std::error_code error;
    for (auto it = fs::recursive_directory_iterator(root, error); it != fs::recursive_directory_iterator();
         it.increment(error))
    {
        const std::string path = it->path().string();
        if (it->is_symlink(error))
            tree[path] = "link:" + fs::read_symlink(it->path(), error).string();
        else if (it->is_directory(error))
            tree[path] = "folder";
        else
            tree[path] = "file:" + FuzzReadAll(path);
    }
    return tree;
}
