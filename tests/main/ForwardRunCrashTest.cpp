// The forward update of a 200-part stand-in assembly, killed (SIGKILL) at
// twenty points: while the structure is read and matched, and in the middle
// of the saves. After each kill every part file must be the old or the new
// one, whole, and a rerun must leave exactly the part files of an
// uninterrupted run. A save killed before its rename leaves its new file
// beside the part under a hidden name of its own, which no later save
// touches: nobody can prepare a file a save writes into.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/inotify.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/common/RoadAssembly.h"
#include "tests/common/TempDir.h"

namespace fs = std::filesystem;

namespace
{

using Clock = std::chrono::steady_clock;

// When to kill a run: after a time, or at the n-th write event on a part
// file (a save's new file created, written, renamed over its target).
struct KillPoint
{
    double seconds = -1;
    int event = -1;
};

struct RunResult
{
    bool killed = false;
    int exitCode = -1;
    double seconds = 0;
    double firstPartEvent = -1; // seconds from the start
    int partEvents = 0;
};

std::string Program()
{
    const char* dir = std::getenv("ORV_BINARY_DIR");
    return std::string(dir != nullptr && *dir != '\0' ? dir : ORV_BINARY_DIR) + "/ORVNXMain";
}

// The temporary folder of the runs in `dir`: beside it, so that a killed
// run's own folder stays inside the test's folder.
std::string TmpFolderOf(const std::string& dir)
{
    return (fs::path(dir).parent_path() / "tmp").string();
}

// Runs the forward update in `dir`, in its own process group, output dropped.
RunResult RunForward(const std::string& dir, const KillPoint& kill)
{
    RunResult result;
    const std::string tmp = TmpFolderOf(dir);
    fs::create_directories(tmp);
    const int watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    inotify_add_watch(watch, dir.c_str(), IN_CREATE | IN_CLOSE_WRITE | IN_MOVED_TO);
    const std::string program = Program();
    const std::string inFile = "-InFile=" + dir + "/road.qln";
    const auto start = Clock::now();
    const pid_t pid = fork();
    if (pid == 0)
    {
        setpgid(0, 0);
        if (chdir(dir.c_str()) != 0)
            _exit(126);
        const int null = open("/dev/null", O_RDWR);
        dup2(null, 0);
        dup2(null, 1);
        dup2(null, 2);
        setenv("UGII_ENABLE_NATIVE_MULTICAD", "1", 1);
        setenv("NXSIM_TIME", "1700000000", 1);
        setenv("TMPDIR", tmp.c_str(), 1);
        execl(program.c_str(), program.c_str(), inFile.c_str(), "-OutFormat=NX", static_cast<char*>(nullptr));
        _exit(127);
    }
    setpgid(pid, pid);
    auto elapsed = [&start] { return std::chrono::duration<double>(Clock::now() - start).count(); };
    int status = 0;
    for (;;)
    {
        pollfd fd{watch, POLLIN, 0};
        poll(&fd, 1, 1);
        alignas(inotify_event) char buffer[8192];
        for (ssize_t n; (n = read(watch, buffer, sizeof buffer)) > 0;)
        {
            for (char* at = buffer; at < buffer + n;)
            {
                const auto* event = reinterpret_cast<const inotify_event*>(at);
                if (event->len > 0 && std::string(event->name).find(".prt") != std::string::npos)
                {
                    if (result.partEvents++ == 0)
                        result.firstPartEvent = elapsed();
                }
                at += sizeof(inotify_event) + event->len;
            }
        }
        const bool due =
            (kill.seconds >= 0 && elapsed() >= kill.seconds) || (kill.event >= 0 && result.partEvents >= kill.event);
        if (due && !result.killed)
        {
            ::kill(-pid, SIGKILL);
            result.killed = true;
        }
        if (waitpid(pid, &status, WNOHANG) == pid)
            break;
    }
    close(watch);
    result.seconds = elapsed();
    if (WIFEXITED(status))
    {
        result.exitCode = WEXITSTATUS(status);
        result.killed = false; // it ended before the signal reached it
    }
    return result;
}

// Name -> content of every part file in the folder (the hidden new files of
// killed saves left out).
std::map<std::string, std::string> PartFiles(const std::string& dir)
{
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::directory_iterator(dir))
    {
        const std::string name = entry.path().filename().string();
        if (name.find(".prt") != std::string::npos && name[0] != '.')
            files[name] = TempDir::ReadFile(entry.path().string());
    }
    return files;
}

// The names that are missing, extra or different in `got`.
std::string Differences(const std::map<std::string, std::string>& got,
                        const std::map<std::string, std::string>& expected)
{
    std::string names;
    for (const auto& [name, content] : expected)
    {
        const auto it = got.find(name);
        if (it == got.end() || it->second != content)
            names += " " + name;
    }
    for (const auto& [name, content] : got)
        if (expected.count(name) == 0)
            names += " +" + name;
    return names;
}

void CopyFolder(const std::string& from, const std::string& to)
{
    fs::remove_all(to);
    fs::copy(from, to);
}

TEST(ForwardRunCrash, EveryPartFileIsOldOrNewAfterAKillAndARerunFinishesTheUpdate)
{
    ASSERT_TRUE(fs::exists(Program())) << Program() << " is not built";
    TempDir tmp;
    const std::string pristine = tmp / "pristine";
    fs::create_directory(pristine);
    road::Shape shape;
    shape.parts = 200;
    shape.subs = 50;
    shape.occurrences = 200;
    shape.movedFraction = 0.2;
    const road::Assembly assembly = road::Write(pristine, shape);
    ASSERT_EQ(assembly.partFiles.size(), 201u);
    ASSERT_GT(assembly.movedIn.size(), 20u);
    const std::map<std::string, std::string> before = PartFiles(pristine);

    const std::string reference = tmp / "reference";
    CopyFolder(pristine, reference);
    const RunResult full = RunForward(reference, {});
    ASSERT_EQ(full.exitCode, 0);
    EXPECT_TRUE(fs::is_empty(TmpFolderOf(reference))) << "an uninterrupted run leaves its temporary folder";
    const std::map<std::string, std::string> after = PartFiles(reference);
    ASSERT_EQ(after.size(), before.size()) << "an uninterrupted run leaves other part files";
    int changed = 0;
    for (const auto& [name, content] : after)
        changed += content != before.at(name) ? 1 : 0;
    for (const std::string& name : assembly.movedIn)
        EXPECT_NE(after.at(name), before.at(name)) << name << " is not updated";
    ASSERT_GT(full.partEvents, 40) << "too few saves to kill the run in between";

    // Eight points while the structure is read and matched, twelve among the saves.
    std::vector<KillPoint> points;
    for (int i = 0; i < 8; ++i)
        points.push_back({full.firstPartEvent * 0.8 * (i + 0.5) / 8, -1});
    for (int i = 0; i < 12; ++i)
        points.push_back({-1, 1 + full.partEvents * i / 12});

    const std::string work = tmp / "work";
    int killed = 0;
    int killedMidSave = 0;
    for (std::size_t i = 0; i < points.size(); ++i)
    {
        SCOPED_TRACE("kill point " + std::to_string(i));
        CopyFolder(pristine, work);
        const RunResult run = RunForward(work, points[i]);
        // A run may outpace the reference on a busy machine and end first;
        // its files are checked all the same.
        if (run.killed)
            ++killed;
        else
            EXPECT_EQ(run.exitCode, 0);

        const std::map<std::string, std::string> left = PartFiles(work);
        int updated = 0;
        for (const auto& [name, content] : left)
        {
            const auto old = before.find(name);
            if (old == before.end())
                continue; // a part the run creates
            if (content != old->second)
            {
                EXPECT_EQ(content, after.at(name)) << name << " is neither the old nor the new part file";
                ++updated;
            }
        }
        for (const auto& [name, content] : before)
            EXPECT_TRUE(fs::exists(work + "/" + name)) << name << " is lost";
        if (updated > 0 && updated < changed)
            ++killedMidSave;

        // A kill before the first save leaves the folder as it was: its
        // rerun would be the uninterrupted run again.
        if (left == before)
            continue;
        const RunResult rerun = RunForward(work, {});
        EXPECT_EQ(rerun.exitCode, 0);
        EXPECT_EQ(Differences(PartFiles(work), after), "")
            << "the rerun leaves other part files than an uninterrupted run";
    }
    EXPECT_GE(killed, 15) << "too few runs were killed before they ended";
    EXPECT_GT(killedMidSave, 0) << "no kill fell between the saves";
}

} // namespace
