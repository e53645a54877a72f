#pragma once
// Temporary folders and part files for the stand-in's tests.

#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/common/TempDir.h"

namespace nxsimtest
{

using TempDir = ::TempDir;

inline void WriteFile(const std::string& path, const std::string& text)
{
    std::ofstream out(path, std::ios::binary);
    out << text;
}

inline std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Runs the nxsim-part tool of this build with the arguments; returns its exit status.
inline int RunPartTool(const std::string& arguments)
{
    std::string command = std::string(ORV_BINARY_DIR) + "/nxsim/nxsim-part " + arguments + " >/dev/null 2>&1";
    int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

} // namespace nxsimtest
