// Stand-in for the JT B-rep stripping program: writes a copy of one of the NX
// stand-in's ".jt" text files without its boundary-representation records
// (lines beginning with "brep ").
//
//   jtBrepStripper [-f] [-j] [-c <config file>] -i <input.jt> -o <output.jt>
//
// -f and -j are accepted and change nothing; a configuration file must
// exist. For tests of the callers: -exit=<n> ends with code n and writes
// nothing. Exit codes: 0 done, 2 bad command line, 3 input missing or not a
// JT file, 4 output not written.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

namespace
{

const char* const kMagic = "NXSIM-JT 1";

int Fail(int code, const std::string& text)
{
    std::cerr << "jtBrepStripper: " << text << "\n";
    return code;
}

bool Exists(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return static_cast<bool>(in);
}

} // namespace

int main(int argc, char** argv)
{
    std::string input;
    std::string output;
    for (int i = 1; i < argc; ++i)
    {
        const std::string word = argv[i];
        const bool hasValue = i + 1 < argc;
        if (word == "-f" || word == "-j")
            continue;
        if (word.rfind("-exit=", 0) == 0)
        {
            char* end = nullptr;
            errno = 0;
            const long code = std::strtol(word.c_str() + 6, &end, 10);
            if (errno != 0 || end == nullptr || *end != '\0' || word.size() == 6)
                return Fail(2, "bad option >" + word + "<");
            return static_cast<int>(code);
        }
        if (word == "-c" && hasValue)
        {
            const std::string config = argv[++i];
            if (!Exists(config))
                return Fail(2, "configuration file >" + config + "< not found");
        }
        else if (word == "-i" && hasValue)
            input = argv[++i];
        else if (word == "-o" && hasValue)
            output = argv[++i];
        else
            return Fail(2, "unexpected argument >" + word + "<");
    }
    if (input.empty() || output.empty())
        return Fail(2, "usage: jtBrepStripper [-f] [-j] [-c <config>] -i <input.jt> -o <output.jt>");

    std::ifstream in(input, std::ios::binary);
    if (!in)
        return Fail(3, "cannot read >" + input + "<");
    std::string line;
    if (!std::getline(in, line) || line.substr(0, line.find_last_not_of('\r') + 1) != kMagic)
        return Fail(3, ">" + input + "< is not a JT file");
    std::vector<std::string> kept;
    while (std::getline(in, line))
    {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.rfind("brep ", 0) != 0)
            kept.push_back(line);
    }
    std::ofstream out(output, std::ios::binary | std::ios::trunc);
    out << kMagic << "\n";
    for (const std::string& record : kept)
        out << record << "\n";
    if (!out.flush())
    {
        out.close();
        std::remove(output.c_str());
        return Fail(4, "cannot write >" + output + "<");
    }
    return 0;
}
