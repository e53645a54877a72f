/*
 * Captures the caller's stack and prints it with function names and source places. The addresses
 * are taken on the calling thread; a helper thread then groups them by module, names what the
 * dynamic linker knows and asks the external addr2line program for the rest. Both threads share a
 * Request, guarded by its mutex. If the helper is late, the frames are printed without names,
 * followed by a note.
 */
#include "base/system/OrvCallStackDump.h"

#include <cxxabi.h>
#include <dlfcn.h>
#include <elf.h>
#include <execinfo.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "base/strings/OrvIStringBuffer.h"

extern char** environ;

namespace
{

// Counts the callers; the capture array has one more slot for the dump function itself.
constexpr int kMaxFrames = 100;
constexpr int kLineBuffer = 512;
// The walk of a broken process must not hang the abort report that asked for it.
constexpr auto kHelperWait = std::chrono::seconds(10);

struct Frame
{
    void* address = nullptr;
    std::string name;
    std::string file;
    int line = 0;
};

// Held by shared_ptr from both threads, so it outlives the caller's return when a late helper is
// still working.
struct Request
{
    std::mutex mutex;
    std::condition_variable done;
    bool finished = false;
    std::vector<Frame> frames;
};

// Turns "_Z3foov" into "foo()". A name that is not mangled, such as "main", fails to demangle and
// is returned unchanged. The result buffer comes from malloc, hence the free, which accepts null.
std::string Demangle(const char* name)
{
    int status = 0;
    char* plain = abi::__cxa_demangle(name, nullptr, nullptr, &status);
    std::string out = status == 0 && plain ? plain : name;
    std::free(plain);
    return out;
}

// An ET_EXEC file runs at the addresses it was linked for, while shared libraries and
// position-independent executables are loaded at a base that must be subtracted. A file that
// cannot be read counts as the second kind.
bool IsFixedAddressExecutable(const std::string& path)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    Elf64_Ehdr header{};
    const bool ok = ::read(fd, &header, sizeof header) == static_cast<ssize_t>(sizeof header);
    ::close(fd);
    return ok && header.e_type == ET_EXEC;
}

// Runs addr2line once for all addresses of one module; fills names, files and lines.
void ResolveWithAddr2line(const std::string& module, const std::vector<std::pair<size_t, uintptr_t>>& addresses,
                          std::vector<Frame>& frames)
{
    int pipeFds[2];
    if (::pipe2(pipeFds, O_CLOEXEC) != 0)
        return;
    // With -f and without -i, addr2line prints exactly two lines per address, in argument order.
    // The parsing below depends on that, so an option that adds lines would shift names to the
    // wrong frames.
    std::vector<std::string> args{"addr2line", "-C", "-f", "-e", module};
    char text[32];
    for (const auto& [index, address] : addresses)
    {
        (void)index;
        std::snprintf(text, sizeof text, "0x%llx", static_cast<unsigned long long>(address));
        args.push_back(text);
    }
    // Holds pointers into the strings of args, so args must be complete by now; growing it later
    // could move them.
    std::vector<char*> argv;
    for (auto& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The copy on descriptor 1 stays open in the child, while both original pipe ends close on
    // exec.
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 1);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    const int rc = ::posix_spawnp(&pid, "addr2line", &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipeFds[1]);
    std::string output;
    if (rc == 0)
    {
        char buffer[4096];
        ssize_t n;
        // Ends when no write end is left open, which is why the parent closes its own first.
        // Reading everything before waitpid keeps the child from blocking on a full pipe.
        while ((n = ::read(pipeFds[0], buffer, sizeof buffer)) > 0)
            output.append(buffer, static_cast<size_t>(n));
        int status = 0;
        ::waitpid(pid, &status, 0);
    }
    ::close(pipeFds[0]);

    // Two lines per address: the function, then "file:line".
    size_t pos = 0;
    for (const auto& [index, address] : addresses)
    {
        (void)address;
        const size_t nameEnd = output.find('\n', pos);
        // Output that is missing or cut short leaves the remaining frames as they were.
        if (nameEnd == std::string::npos)
            break;
        const size_t placeEnd = output.find('\n', nameEnd + 1);
        if (placeEnd == std::string::npos)
            break;
        const std::string name = output.substr(pos, nameEnd - pos);
        const std::string place = output.substr(nameEnd + 1, placeEnd - nameEnd - 1);
        pos = placeEnd + 1;
        Frame& frame = frames[index];
        if (frame.name.empty() && name != "??")
            frame.name = name;
        // Searched from the right, because the path itself may contain colons.
        const size_t colon = place.rfind(':');
        if (colon != std::string::npos && place.compare(0, 2, "??") != 0)
        {
            // atoi stops at the first non-digit, so "42 (discriminator 3)" gives 42, and "?" gives
            // 0, which leaves file and line unset.
            const int line = std::atoi(place.c_str() + colon + 1);
            if (line > 0)
            {
                frame.file = place.substr(0, colon);
                frame.line = line;
            }
        }
    }
}

void Resolve(std::vector<Frame>& frames)
{
    // Each address is stored with its frame index, so results return to the right frame after
    // grouping.
    std::map<std::string, std::vector<std::pair<size_t, uintptr_t>>> byModule;
    for (size_t i = 0; i < frames.size(); ++i)
    {
        Dl_info info{};
        // No loaded module contains the address; the frame stays in the list without a name.
        if (::dladdr(frames[i].address, &info) == 0)
            continue;
        if (info.dli_sname)
            frames[i].name = Demangle(info.dli_sname);
        if (!info.dli_fname)
            continue;
        // Return addresses point behind the call: look up the call itself.
        uintptr_t address = reinterpret_cast<uintptr_t>(frames[i].address) - 1;
        // A return address 0x555555555137 in a module loaded at 0x555555554000 gives 0x1136. In a
        // fixed-address executable 0x401137 simply becomes 0x401136.
        if (!IsFixedAddressExecutable(info.dli_fname))
            address -= reinterpret_cast<uintptr_t>(info.dli_fbase);
        byModule[info.dli_fname].push_back({i, address});
    }
    for (const auto& [module, addresses] : byModule)
        ResolveWithAddr2line(module, addresses, frames);
}

std::string FormatFrame(const Frame& frame)
{
    std::string name = frame.name.empty() ? "(Function name unavailable)" : frame.name;
    // Pads short names to 50 characters so that the colons line up; longer names are kept and push
    // the colon to the right.
    if (name.size() < 50)
        name.append(50 - name.size(), ' ');
    char line[kLineBuffer];
    if (!frame.file.empty())
        std::snprintf(line, sizeof line, "%s : %s (%d)\n", name.c_str(), frame.file.c_str(), frame.line);
    else
        std::snprintf(line, sizeof line, "%s :\n", name.c_str());
    return line;
}

} // namespace

int OrvCallStackDump(OrvIStringBuffer* sink)
{
    if (!sink)
        return 0;
    // The stack is taken on the calling thread itself; only the slow naming of
    // the frames runs on a helper thread, whose wait is bounded.
    void* addresses[kMaxFrames + 1];
    const int count = ::backtrace(addresses, kMaxFrames + 1);
    auto request = std::make_shared<Request>();
    // With count 5, entries 1 to 4 are kept, innermost caller first.
    for (int i = 1; i < count && i <= kMaxFrames; ++i) // frame 0 is this function
        request->frames.push_back(Frame{addresses[i], "", "", 0});

    std::vector<Frame> frames;
    bool complete = true;
    try
    {
        std::thread helper(
            [request]()
            {
                // Works on a copy without holding the mutex. If the lock were held during Resolve,
                // wait_for could not get it back at the timeout and the wait would no longer be
                // bounded.
                std::vector<Frame> work;
                {
                    std::lock_guard<std::mutex> lock(request->mutex);
                    work = request->frames;
                }
                Resolve(work);
                std::lock_guard<std::mutex> lock(request->mutex);
                request->frames = work;
                request->finished = true;
                request->done.notify_all();
            });
        std::unique_lock<std::mutex> lock(request->mutex);
        // The predicate covers both a spurious wakeup and a helper that finished before the wait
        // began.
        complete = request->done.wait_for(lock, kHelperWait, [&] { return request->finished; });
        // After a timeout these are still the bare addresses, since the helper replaces the list
        // only when all of it is done.
        frames = request->frames;
        lock.unlock();
        if (complete)
            helper.join();
        else
            helper.detach(); // it owns its share of the request
    }
    catch (const std::system_error&)
    {
        // No helper thread: name the frames here, never wait for nobody.
        frames = request->frames;
        // Runs on the calling thread, so the time limit does not apply here.
        Resolve(frames);
    }

    for (const auto& frame : frames)
    {
        const std::string line = FormatFrame(frame);
        std::fputs(line.c_str(), stdout);
        // Each line goes to the sink as well as to standard output, so both carry the same text.
        sink->Append(line.c_str());
    }
    if (!complete)
    {
        const char* note = "(Stack trace incomplete: naming the frames took too long)\n";
        std::fputs(note, stdout);
        sink->Append(note);
    }
    std::fflush(stdout);
    return 0;
}
