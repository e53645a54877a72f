// Runs one end-to-end case: a folder with the command line, its input files,
// the expected return code, the output lines that must appear in order, and
// the files the run must leave behind. Lines compare literally except for
// {{regex}} parts, which mask what differs from run to run (times, pids, dates);
// lines holding [OMIT-IN-DIFF] are left out of the comparison on both sides.
//
// Case folder:
//   command        one argument a line; the first names a program of the build
//                  folder, of the system (/usr/bin, /bin) or an absolute path;
//                  ${WORK} and ${CASE} are replaced
//   environment    optional, NAME=VALUE a line (same replacements), or NAME alone
//                  to pass the driver's own value on
//   timeout        optional, seconds before the run is killed (default 60)
//   inputs         optional, the shared inputs the case starts from, one a
//                  line, each a folder of named inputs under tests/e2e/inputs:
//                    NAME       the folder tests/e2e/inputs/NAME, all of it
//                    NAME/PATH  one file (or folder) of it, put at PATH
//                  copied into the fresh work folder in this order, a later
//                  line replacing what an earlier one put at the same path
//   input/         optional, the case's own files, copied after `inputs`:
//                  they add to the shared ones or replace them
//                  (all inputs are copied as they are, ${WORK} and ${CASE}
//                  unreplaced, with their modes, a link as what it names;
//                  tests/e2e/fold-inputs.py moves files that cases have in
//                  common into named inputs and checks that none is left)
//   returncode     optional, the expected exit status (default 0)
//   expected.log   optional, lines that must appear in order in stdout+stderr
//   expected/      optional, files that must be in the work folder, line by line
//   expected-lines/ optional, files of the work folder that must hold these
//                  lines in this order (a log file, for example)
//   absent         optional, paths relative to the work folder (one a line)
//                  that the run must not leave behind
//   unexpected.log optional, lines none of which may appear in stdout+stderr
//   temp-kept      optional (its text says why): the run is asked to keep
//                  its temporary folder ("quorel_*" in TMPDIR), which every
//                  other run that ends by itself (not by a signal) removes
//   requires       optional, what the machine must offer, one word a line;
//                  where it does not, the case is skipped (exit status 77,
//                  which CTest reports as skipped), an unknown word fails it:
//                    unprivileged-user  the driver runs as root and the
//                      account "nobody" can run the build's programs; the
//                      run's folders (work, home, tmp, with what input/ put
//                      there) are handed to nobody before the command starts,
//                      so the command can prepare files as root and run the
//                      program as nobody (setpriv), where file permissions
//                      count as they do for a user
//
// With ORV_E2E_KEEP set to a folder, the run's work folder and its output are
// copied to <that folder>/<case name>/ (work/, output.log) whatever the result,
// so that two builds' runs can be compared file by file
// (scripts/compare-runs.sh).
//
// Each run is sealed: it starts in a fresh temporary folder, with stdin empty,
// in its own process group, and sees only PATH, HOME, TMPDIR, LANG,
// ORV_BINARY_DIR, the sanitizer options and what `environment` names. The
// folder is removed afterwards unless the case fails.
//
// With --expect-failure the driver checks itself: the case must fail, and the
// driver's own report must hold the lines of the case's `failure` file in order.
//
// With --copy-inputs it only copies the case's inputs into a folder (made if
// missing), as a run starts from them: the sweeps over a case start so.
#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <regex>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace
{

constexpr const char* OMIT_MARKER = "[OMIT-IN-DIFF]";
constexpr const char* SAFE_PATH = "/usr/local/bin:/usr/bin:/bin";
constexpr int DEFAULT_TIMEOUT_SECONDS = 60;
// CTest's SKIP_RETURN_CODE of the cases (tests/e2e/CMakeLists.txt).
constexpr int SKIPPED = 77;

std::vector<std::string> ReadLines(const fs::path& path)
{
    std::vector<std::string> lines;
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);)
    {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

std::vector<std::string> WithoutOmitted(std::vector<std::string> lines)
{
    std::erase_if(lines, [](const std::string& line) { return line.find(OMIT_MARKER) != std::string::npos; });
    return lines;
}

std::string Substitute(std::string text, const std::string& work, const std::string& caseDir)
{
    for (const auto& [key, value] : {std::pair<std::string, std::string>{"${WORK}", work}, {"${CASE}", caseDir}})
    {
        for (size_t pos = 0; (pos = text.find(key, pos)) != std::string::npos; pos += value.size())
            text.replace(pos, key.size(), value);
    }
    return text;
}

// An expected line: literal text with {{regex}} holes. Its literal pieces
// must all stand in a matching line, in order: a cheap test that spares most
// lines the regex (a log of thousands of lines, a regex per expected line).
struct Expected
{
    std::regex pattern;
    std::vector<std::string> literals;

    bool FoundIn(const std::string& text) const
    {
        size_t from = 0;
        for (const std::string& literal : literals)
        {
            from = text.find(literal, from);
            if (from == std::string::npos)
                return false;
            from += literal.size();
        }
        return std::regex_search(text, pattern);
    }
    bool Matches(const std::string& text) const { return std::regex_match(text, pattern); }
};

Expected PatternOf(const std::string& expected)
{
    static const std::regex special(R"([.^$|()\[\]{}*+?\\])");
    Expected result;
    std::string pattern;
    size_t pos = 0;
    while (pos < expected.size())
    {
        size_t open = expected.find("{{", pos);
        if (open == std::string::npos)
            open = expected.size();
        if (open > pos)
            result.literals.push_back(expected.substr(pos, open - pos));
        pattern += std::regex_replace(expected.substr(pos, open - pos), special, R"(\$&)");
        if (open == expected.size())
            break;
        size_t close = expected.find("}}", open + 2);
        if (close == std::string::npos)
            close = expected.size();
        pattern += '(';
        pattern.append(expected, open + 2, close - open - 2);
        pattern += ')';
        pos = close + 2;
    }
    result.pattern = std::regex(pattern);
    return result;
}

// Every expected line must match a later actual line than the one before it.
bool MatchInOrder(const std::vector<std::string>& actual, const std::vector<std::string>& expected,
                  const std::string& what, std::ostream& report)
{
    size_t next = 0;
    for (const auto& line : expected)
    {
        const Expected pattern = PatternOf(line);
        while (next < actual.size() && !pattern.FoundIn(actual[next]))
            ++next;
        if (next == actual.size())
        {
            report << what << ": no line (in order) matches >" << line << "<\n";
            return false;
        }
        ++next;
    }
    return true;
}

bool MatchNone(const std::vector<std::string>& actual, const std::vector<std::string>& unexpected,
               const std::string& what, std::ostream& report)
{
    bool ok = true;
    for (const auto& line : unexpected)
    {
        if (line.empty())
            continue;
        const Expected pattern = PatternOf(line);
        for (const auto& text : actual)
        {
            if (pattern.FoundIn(text))
            {
                report << what << ": unexpected line >" << text << "< matches >" << line << "<\n";
                ok = false;
                break;
            }
        }
    }
    return ok;
}

bool CompareFile(const fs::path& expected, const fs::path& actual, std::ostream& report)
{
    if (!fs::exists(actual))
    {
        report << "missing output file " << actual << "\n";
        return false;
    }
    auto want = WithoutOmitted(ReadLines(expected));
    auto got = WithoutOmitted(ReadLines(actual));
    bool same = want.size() == got.size();
    for (size_t i = 0; same && i < want.size(); ++i)
        same = PatternOf(want[i]).Matches(got[i]);
    if (!same)
        report << "output file " << actual << " differs from " << expected << "\n";
    return same;
}

// A bare name is a program of the build folder, else of the safe PATH.
std::string ResolveProgram(const std::string& name, const fs::path& buildDir)
{
    if (name.find('/') != std::string::npos)
        return name;
    std::vector<fs::path> dirs = {buildDir, buildDir / "nxsim", buildDir / "tools"};
    std::istringstream path(SAFE_PATH);
    for (std::string dir; std::getline(path, dir, ':');)
        dirs.emplace_back(dir);
    for (const auto& dir : dirs)
        if (fs::is_regular_file(dir / name) && access((dir / name).c_str(), X_OK) == 0)
            return (dir / name).string();
    return std::string();
}

struct Sealed
{
    fs::path root; // removed after a passing run
    fs::path work; // the current folder of the run, ${WORK}
    fs::path output;
};

std::vector<std::string> SealedEnvironment(const fs::path& caseDir, const fs::path& buildDir, const Sealed& run,
                                           std::ostream& report, bool& ok)
{
    std::vector<std::pair<std::string, std::string>> vars = {{"PATH", SAFE_PATH},
                                                             {"HOME", (run.root / "home").string()},
                                                             {"TMPDIR", (run.root / "tmp").string()},
                                                             {"LANG", "C"},
                                                             {"ORV_BINARY_DIR", buildDir.string()}};
    // The sanitizer settings of the test run hold for the program under test too.
    for (const char* name : {"ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS"})
        if (const char* value = std::getenv(name))
            vars.emplace_back(name, value);
    auto set = [&vars](const std::string& name, const std::string& value)
    {
        std::erase_if(vars, [&name](const auto& var) { return var.first == name; });
        vars.emplace_back(name, value);
    };
    for (const auto& line : ReadLines(caseDir / "environment"))
    {
        if (line.empty())
            continue;
        const auto eq = line.find('=');
        const std::string name = line.substr(0, eq);
        if (name.empty())
        {
            report << "environment: no name in >" << line << "<\n";
            ok = false;
        }
        else if (eq != std::string::npos)
        {
            set(name, Substitute(line.substr(eq + 1), run.work.string(), caseDir.string()));
        }
        else if (const char* value = std::getenv(name.c_str()))
        {
            set(name, value);
        }
    }
    std::vector<std::string> environment;
    for (const auto& [name, value] : vars)
        environment.push_back(name + "=" + value);
    return environment;
}

int ReadTimeout(const fs::path& caseDir, std::ostream& report, bool& ok)
{
    if (!fs::exists(caseDir / "timeout"))
        return DEFAULT_TIMEOUT_SECONDS;
    int seconds = 0;
    std::ifstream in(caseDir / "timeout");
    if (!(in >> seconds) || seconds <= 0)
    {
        report << "timeout: not a positive number of seconds\n";
        ok = false;
    }
    return seconds;
}

// Hands the run's folders to the account nobody when root may; empty when
// done, else why the case cannot run here.
std::string HandToNobody(const fs::path& buildDir, const Sealed& run)
{
    if (geteuid() != 0)
        return "the driver does not run as root";
    const passwd* nobody = getpwnam("nobody");
    if (nobody == nullptr)
        return "there is no account nobody";
    const uid_t uid = nobody->pw_uid;
    const gid_t gid = nobody->pw_gid;
    // The run's root stays root's, but nobody may pass through it.
    if (chmod(run.root.c_str(), 0711) != 0)
        return "cannot open " + run.root.string() + " to nobody: " + std::strerror(errno);
    for (const char* dir : {"work", "home", "tmp"})
    {
        if (lchown((run.root / dir).c_str(), uid, gid) != 0)
            return std::string("cannot hand ") + dir + " to nobody: " + std::strerror(errno);
        for (const auto& entry : fs::recursive_directory_iterator(run.root / dir))
            if (lchown(entry.path().c_str(), uid, gid) != 0)
                return "cannot hand " + entry.path().string() + " to nobody: " + std::strerror(errno);
    }
    // Whether nobody reaches the program and the work folder is asked as nobody:
    // a folder on the way that shuts others out skips the case instead of failing it.
    const fs::path program = buildDir / "ORVNXMain";
    const pid_t pid = fork();
    if (pid < 0)
        return std::string("fork failed: ") + std::strerror(errno);
    if (pid == 0)
    {
        const bool reaches = setgroups(0, nullptr) == 0 && setgid(gid) == 0 && setuid(uid) == 0 &&
                             access(program.c_str(), X_OK) == 0 && access(run.work.c_str(), W_OK | X_OK) == 0;
        _exit(reaches ? 0 : 1);
    }
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR)
    {
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return "the account nobody cannot reach " + program.string() + " or " + run.work.string();
    return std::string();
}

// Checks the case's requirements and prepares what they ask for. Empty when
// the case can run; else why not (the case is skipped). An unknown word fails
// the case (`ok`), so that a misspelt requirement does not skip it for good.
std::string UnmetRequirement(const fs::path& caseDir, const fs::path& buildDir, const Sealed& run, std::ostream& report,
                             bool& ok)
{
    for (const auto& line : ReadLines(caseDir / "requires"))
    {
        if (line.empty())
            continue;
        if (line != "unprivileged-user")
        {
            report << "requires: no such requirement >" << line << "<\n";
            ok = false;
            return std::string();
        }
        if (std::string why = HandToNobody(buildDir, run); !why.empty())
            return line + ": " + why;
    }
    return std::string();
}

// Starts the command and waits for it at most `seconds`; then its whole
// process group is killed. Returns the exit status, 128 + signal when killed
// (and sets `signalled`).
int RunSealed(std::vector<std::string> args, std::vector<std::string> environment, const Sealed& run, int seconds,
              std::ostream& report, bool& timedOut, bool& signalled)
{
    std::vector<char*> argv;
    for (auto& arg : args)
        argv.push_back(arg.data());
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (auto& var : environment)
        envp.push_back(var.data());
    envp.push_back(nullptr);

    const pid_t pid = fork();
    if (pid < 0)
    {
        report << "fork failed: " << std::strerror(errno) << "\n";
        return -1;
    }
    if (pid == 0)
    {
        setpgid(0, 0);
        const int in = open("/dev/null", O_RDONLY);
        const int out = open(run.output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (in < 0 || out < 0 || chdir(run.work.c_str()) != 0 || dup2(in, 0) < 0 || dup2(out, 1) < 0 ||
            dup2(out, 2) < 0)
            _exit(127);
        execve(argv[0], argv.data(), envp.data());
        _exit(127);
    }
    // Set on both sides, so the group exists whichever runs first.
    setpgid(pid, pid);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    int status = 0;
    for (;;)
    {
        const pid_t done = waitpid(pid, &status, WNOHANG);
        if (done == pid)
            break;
        if (done < 0 && errno != EINTR)
        {
            report << "waitpid failed: " << std::strerror(errno) << "\n";
            return -1;
        }
        if (std::chrono::steady_clock::now() >= deadline)
        {
            kill(-pid, SIGKILL);
            waitpid(pid, &status, 0);
            timedOut = true;
            report << "timed out after " << seconds << " s: process group killed\n";
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    signalled = !WIFEXITED(status);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// A relative path of plain names, which stays below the folder it is taken in.
bool StaysBelow(const fs::path& path)
{
    if (!path.is_relative())
        return false;
    for (const auto& part : path)
        if (part.empty() || part == "." || part == "..")
            return false;
    return true;
}

// Copies what the case's `inputs` names, then its own input/, into `work`.
// A bad line throws: it fails the case.
void CopyInputs(const fs::path& caseDir, const fs::path& work)
{
    // Beside the folder of cases, so that the driver's own checks share them too.
    const fs::path shared = caseDir.parent_path().parent_path() / "inputs";
    const auto replacing = fs::copy_options::recursive | fs::copy_options::overwrite_existing;
    for (const auto& line : ReadLines(caseDir / "inputs"))
    {
        if (line.empty())
            continue;
        const fs::path named(line);
        if (!StaysBelow(named))
            throw std::runtime_error("inputs: >" + line + "< is not a name under " + shared.string());
        const fs::path from = shared / named;
        if (!fs::exists(from))
            throw std::runtime_error("inputs: no shared input " + from.string());
        const fs::path rest = named.lexically_relative(*named.begin());
        const fs::path to = rest == "." ? work : work / rest;
        fs::create_directories(to.parent_path());
        fs::copy(from, to, replacing);
    }
    if (fs::exists(caseDir / "input"))
        fs::copy(caseDir / "input", work, replacing);
}

// Runs the case; returns whether it passed, with what went wrong in `report`.
bool RunCase(const fs::path& caseDir, const fs::path& buildDir, const Sealed& run, std::ostream& report,
             std::vector<std::string>& output)
{
    bool ok = true;
    const int seconds = ReadTimeout(caseDir, report, ok);
    if (!ok)
        return false;
    std::vector<std::string> args;
    for (const auto& line : ReadLines(caseDir / "command"))
        if (!line.empty())
            args.push_back(Substitute(line, run.work.string(), caseDir.string()));
    if (args.empty())
    {
        report << "empty command\n";
        return false;
    }
    const std::string program = ResolveProgram(args[0], buildDir);
    if (program.empty())
    {
        report << "no program " << args[0] << " in the build folder or the system\n";
        return false;
    }
    args[0] = program;
    auto environment = SealedEnvironment(caseDir, buildDir, run, report, ok);
    if (!ok)
        return false;

    bool timedOut = false;
    bool signalled = false;
    const int rc = RunSealed(args, environment, run, seconds, report, timedOut, signalled);
    output = ReadLines(run.output);
    if (rc < 0 || timedOut)
        return false;

    int wantRc = 0;
    if (fs::exists(caseDir / "returncode") && !(std::ifstream(caseDir / "returncode") >> wantRc))
    {
        report << "returncode: not a number\n";
        return false;
    }
    if (rc != wantRc)
    {
        report << "return code " << rc << ", expected " << wantRc << "\n";
        ok = false;
    }
    if (fs::exists(caseDir / "expected.log"))
        ok = MatchInOrder(WithoutOmitted(output), WithoutOmitted(ReadLines(caseDir / "expected.log")), "output",
                          report) &&
             ok;
    if (fs::exists(caseDir / "unexpected.log"))
        ok = MatchNone(WithoutOmitted(output), ReadLines(caseDir / "unexpected.log"), "output", report) && ok;
    if (fs::exists(caseDir / "expected"))
    {
        for (const auto& entry : fs::recursive_directory_iterator(caseDir / "expected"))
        {
            if (entry.is_regular_file())
                ok = CompareFile(entry.path(), run.work / fs::relative(entry.path(), caseDir / "expected"), report) &&
                     ok;
        }
    }
    if (fs::exists(caseDir / "expected-lines"))
    {
        for (const auto& entry : fs::recursive_directory_iterator(caseDir / "expected-lines"))
        {
            if (!entry.is_regular_file())
                continue;
            const fs::path actual = run.work / fs::relative(entry.path(), caseDir / "expected-lines");
            if (!fs::exists(actual))
            {
                report << "missing output file " << actual << "\n";
                ok = false;
                continue;
            }
            ok = MatchInOrder(WithoutOmitted(ReadLines(actual)), WithoutOmitted(ReadLines(entry.path())),
                              actual.filename().string(), report) &&
                 ok;
        }
    }
    // A run that ends by itself, with success or not, removes its own
    // temporary folder unless it was asked to keep it.
    for (const auto& entry : fs::directory_iterator(run.root / "tmp"))
    {
        if (!signalled && !fs::exists(caseDir / "temp-kept") && entry.path().filename().string().starts_with("quorel_"))
        {
            report << "temporary folder of the run left behind: " << entry.path().filename().string() << "\n";
            ok = false;
        }
    }
    if (fs::exists(caseDir / "absent"))
    {
        for (const auto& line : ReadLines(caseDir / "absent"))
        {
            if (!line.empty() && fs::exists(fs::symlink_status(run.work / line)))
            {
                report << "file that must not exist: " << (run.work / line).string() << "\n";
                ok = false;
            }
        }
    }
    return ok;
}

} // namespace

int main(int argc, char** argv)
{
    const bool expectFailure = argc == 4 && std::string(argv[1]) == "--expect-failure";
    const bool copyInputs = argc == 4 && std::string(argv[1]) == "--copy-inputs";
    if (argc != 3 && !expectFailure && !copyInputs)
    {
        std::cerr << "usage: e2e_driver [--expect-failure] CASE_DIR BUILD_DIR\n"
                     "       e2e_driver --copy-inputs CASE_DIR FOLDER\n";
        return 2;
    }
    // Without a trailing slash, so that its parent is the folder of cases.
    fs::path caseDir = fs::absolute(argv[argc - 2]).lexically_normal();
    if (!caseDir.has_filename())
        caseDir = caseDir.parent_path();
    const fs::path buildDir = fs::absolute(argv[argc - 1]);
    if (!fs::is_directory(caseDir))
    {
        std::cerr << "no case folder " << caseDir << "\n";
        return 2;
    }
    if (copyInputs)
    {
        try
        {
            fs::create_directories(argv[argc - 1]);
            CopyInputs(caseDir, argv[argc - 1]);
            return 0;
        }
        catch (const std::exception& error)
        {
            std::cerr << "e2e_driver: " << error.what() << "\n";
            return 2;
        }
    }
    // An empty TMPDIR means the system's folder, as the program reads it.
    const char* tmpdir = std::getenv("TMPDIR");
    std::string tmpl = std::string(tmpdir != nullptr && *tmpdir != '\0' ? tmpdir : "/tmp") + "/orv_e2e_XXXXXX";
    if (!mkdtemp(tmpl.data()))
    {
        std::perror("mkdtemp");
        return 2;
    }
    const Sealed run{tmpl, fs::path(tmpl) / "work", fs::path(tmpl) / "output.log"};
    std::ostringstream report;
    std::vector<std::string> output;
    bool passed = false;
    try
    {
        for (const char* dir : {"work", "home", "tmp"})
            fs::create_directory(run.root / dir);
        CopyInputs(caseDir, run.work);
        bool known = true;
        const std::string unmet = UnmetRequirement(caseDir, buildDir, run, report, known);
        if (known && !unmet.empty())
        {
            std::cout << "skipped: " << unmet << "\n";
            fs::remove_all(run.root);
            return SKIPPED;
        }
        passed = known && RunCase(caseDir, buildDir, run, report, output);
    }
    catch (const std::exception& error)
    {
        // A bad case folder or a bad {{regex}} fails the case, not the driver.
        report << "e2e_driver: " << error.what() << "\n";
    }
    std::cerr << report.str();
    if (const char* keep = std::getenv("ORV_E2E_KEEP"); keep != nullptr && *keep != '\0')
    {
        const fs::path kept = fs::path(keep) / caseDir.filename();
        std::error_code error;
        fs::remove_all(kept, error);
        fs::create_directories(kept, error);
        fs::copy(run.work, kept / "work", fs::copy_options::recursive | fs::copy_options::copy_symlinks, error);
        fs::copy_file(run.output, kept / "output.log", error);
    }

    bool ok = passed;
    if (expectFailure)
    {
        std::vector<std::string> reportLines;
        std::istringstream lines(report.str());
        for (std::string line; std::getline(lines, line);)
            reportLines.push_back(line);
        const auto failure = ReadLines(caseDir / "failure");
        if (passed)
            std::cerr << "the case passed, but the driver should have failed it\n";
        if (failure.empty())
            std::cerr << "a driver check needs a failure file\n";
        ok = !passed && !failure.empty() && MatchInOrder(reportLines, failure, "driver report", std::cerr);
    }
    if (!ok)
    {
        std::cerr << "---- output of " << caseDir.filename().string() << " ----\n";
        for (const auto& line : output)
            std::cerr << line << "\n";
        std::cerr << "---- case folder kept: " << run.root.string() << "\n";
        return 1;
    }
    fs::remove_all(run.root);
    return 0;
}
