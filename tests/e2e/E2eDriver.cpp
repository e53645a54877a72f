// Runs one end-to-end case: a folder with the command line, its input files,
// the expected return code, the output lines that must appear in order, and
// the files the run must leave behind. Lines compare literally except for
// {{regex}} parts, which mask what differs from run to run (times, pids, dates).
//
// Case folder:
//   command        one argument a line; the first names a program of the build
//                  folder (or an absolute path); ${WORK} and ${CASE} are replaced
//   environment    optional, NAME=VALUE a line, with the same replacements
//   input/         optional, copied into the fresh work folder before the run
//   returncode     optional, the expected exit status (default 0)
//   expected.log   optional, lines that must appear in order in stdout+stderr
//   expected/      optional, files that must be in the work folder, line by line
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace
{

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

std::string Substitute(std::string text, const std::string& work, const std::string& caseDir)
{
    for (const auto& [key, value] : {std::pair<std::string, std::string>{"${WORK}", work}, {"${CASE}", caseDir}})
    {
        for (size_t pos = 0; (pos = text.find(key, pos)) != std::string::npos; pos += value.size())
            text.replace(pos, key.size(), value);
    }
    return text;
}

// An expected line: literal text with {{regex}} holes.
std::regex PatternOf(const std::string& expected)
{
    static const std::regex special(R"([.^$|()\[\]{}*+?\\])");
    std::string pattern;
    size_t pos = 0;
    while (pos < expected.size())
    {
        size_t open = expected.find("{{", pos);
        if (open == std::string::npos)
            open = expected.size();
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
    return std::regex(pattern);
}

// Every expected line must match a later actual line than the one before it.
bool MatchInOrder(const std::vector<std::string>& actual, const std::vector<std::string>& expected,
                  const std::string& what)
{
    size_t next = 0;
    for (const auto& line : expected)
    {
        std::regex pattern = PatternOf(line);
        while (next < actual.size() && !std::regex_search(actual[next], pattern))
            ++next;
        if (next == actual.size())
        {
            std::cerr << what << ": no line (in order) matches >" << line << "<\n";
            return false;
        }
        ++next;
    }
    return true;
}

bool CompareFile(const fs::path& expected, const fs::path& actual)
{
    if (!fs::exists(actual))
    {
        std::cerr << "missing output file " << actual << "\n";
        return false;
    }
    auto want = ReadLines(expected);
    auto got = ReadLines(actual);
    bool same = want.size() == got.size();
    for (size_t i = 0; same && i < want.size(); ++i)
        same = std::regex_match(got[i], PatternOf(want[i]));
    if (!same)
        std::cerr << "output file " << actual << " differs from " << expected << "\n";
    return same;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3)
    {
        std::cerr << "usage: e2e_driver CASE_DIR BUILD_DIR\n";
        return 2;
    }
    const fs::path caseDir = fs::absolute(argv[1]);
    const fs::path buildDir = fs::absolute(argv[2]);
    std::string tmpl = (fs::temp_directory_path() / "orv_e2e_XXXXXX").string();
    if (!mkdtemp(tmpl.data()))
    {
        std::perror("mkdtemp");
        return 2;
    }
    const fs::path work = tmpl;
    if (fs::exists(caseDir / "input"))
        fs::copy(caseDir / "input", work, fs::copy_options::recursive);

    std::vector<std::string> args;
    for (const auto& line : ReadLines(caseDir / "command"))
        if (!line.empty())
            args.push_back(Substitute(line, work.string(), caseDir.string()));
    if (args.empty())
    {
        std::cerr << "empty command\n";
        return 2;
    }
    if (args[0].find('/') == std::string::npos)
    {
        for (const fs::path& dir : {buildDir, buildDir / "nxsim", buildDir / "tools"})
            if (fs::exists(dir / args[0]))
            {
                args[0] = (dir / args[0]).string();
                break;
            }
    }

    const fs::path outFile = work / ".e2e-output";
    pid_t pid = fork();
    if (pid == 0)
    {
        if (chdir(work.c_str()) != 0)
            _exit(127);
        for (const auto& line : ReadLines(caseDir / "environment"))
        {
            auto eq = line.find('=');
            if (eq != std::string::npos)
                setenv(line.substr(0, eq).c_str(),
                       Substitute(line.substr(eq + 1), work.string(), caseDir.string()).c_str(), 1);
        }
        if (!freopen(outFile.c_str(), "w", stdout) || dup2(fileno(stdout), 2) < 0)
            _exit(127);
        std::vector<char*> argvChild;
        for (auto& arg : args)
            argvChild.push_back(arg.data());
        argvChild.push_back(nullptr);
        execv(argvChild[0], argvChild.data());
        _exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    int rc = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);

    bool ok = true;
    int wantRc = 0;
    if (fs::exists(caseDir / "returncode"))
        std::ifstream(caseDir / "returncode") >> wantRc;
    if (rc != wantRc)
    {
        std::cerr << "return code " << rc << ", expected " << wantRc << "\n";
        ok = false;
    }
    auto output = ReadLines(outFile);
    if (fs::exists(caseDir / "expected.log"))
        ok = MatchInOrder(output, ReadLines(caseDir / "expected.log"), "output") && ok;
    if (fs::exists(caseDir / "expected"))
    {
        for (const auto& entry : fs::recursive_directory_iterator(caseDir / "expected"))
        {
            if (!entry.is_regular_file())
                continue;
            ok = CompareFile(entry.path(), work / fs::relative(entry.path(), caseDir / "expected")) && ok;
        }
    }
    if (!ok)
    {
        std::cerr << "---- output of " << args[0] << " ----\n";
        for (const auto& line : output)
            std::cerr << line << "\n";
        std::cerr << "---- work folder kept: " << work << "\n";
        return 1;
    }
    fs::remove_all(work);
    return 0;
}
