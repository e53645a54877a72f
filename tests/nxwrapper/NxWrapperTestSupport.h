#pragma once
// A fixture that resets the wrapper library and the stand-in and captures the
// library's log lines through its log stream.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "nxsim/NxsimTestSupport.h"
#include "nxsim/Simulator.h"
#include "nxwrapper/ORVNXSysUtils.h"
#include "tests/support/ORVNXTesting.h"

namespace nxwrappertest
{

// The stand-in's tests already have the temporary folder and file writer.
using nxsimtest::TempDir;
using nxsimtest::WriteFile;

// A part file of the stand-in with components referencing the given files.
inline void WritePart(const std::string& path, const std::vector<std::string>& children = {})
{
    std::string text = "NXSIM-PART 1\npart uid=|units=MM\n";
    int id = 0;
    for (const std::string& child : children)
    {
        ++id;
        text += "comp " + std::to_string(id) + "|C" + std::to_string(id) + "|" + child +
                "|MODEL|0|1 0 0 0 1 0 0 0 1|0 0 0\n";
    }
    WriteFile(path, text);
}

class WrapperTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ORVNXTesting_ResetAll();
        ORVNXSysUtils_SetLogStream(&log_, "", "");
    }
    void TearDown() override
    {
        ORVNXSysUtils_SetLogStream(nullptr, nullptr, nullptr);
        ORVNXTesting_ResetAll();
    }

    std::vector<std::string> Lines()
    {
        std::vector<std::string> lines;
        std::istringstream in(log_.str());
        std::string line;
        while (std::getline(in, line))
            lines.push_back(line);
        return lines;
    }
    bool HasLine(const std::string& line)
    {
        for (const std::string& l : Lines())
        {
            if (l == line)
                return true;
        }
        return false;
    }
    void ClearLog() { log_.str(""); }

    std::ostringstream log_;
};

} // namespace nxwrappertest
