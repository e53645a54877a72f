#pragma once

// The program as a child process, played by a shell script: it keeps its
// option file as args.txt beside itself, runs the given shell lines (with
// the option values $log, $id, $out and $list at hand) and, when asked,
// closes its log with the success line of its sub-process id, as the
// program does.
#include <filesystem>
#include <fstream>
#include <string>

#include "base/log/OrvProcessorInfo.h"
#include "base/system/OrvConfig.h"

inline std::string WriteFakeChild(const std::string& dir, const std::string& body = "", bool closesLog = true,
                                  int exitCode = 0)
{
    const std::string script = dir + "/child.sh";
    const auto value = [](const std::string& variable, const std::string& option)
    { return variable + "=\"$(sed -n 's/^-" + option + "=//p' \"$1\")\"\n"; };
    std::ofstream(script) << "#!/bin/sh\n"
                          << "cp \"$1\" \"" << dir << "/args.txt\"\n"
                          << value("log", "LogFile") << value("id", "QuorelSubProcID") << value("out", "OutFile")
                          << value("list", "QuorelProductCreationFile") << body
                          << (closesLog
                                  ? "printf '\\n%s\\n\\n' \"*** " + OrvProcessorInfo::GetInstance()->GetProductName(0) +
                                        " <<SubProc $id>> finished successfully ! *** \" >> \"$log\"\n"
                                  : std::string())
                          << "exit " << exitCode << "\n";
    std::filesystem::permissions(script, std::filesystem::perms::owner_all);
    OrvConfig::GetInstance().Add("ORV_EXECUTABLE", script);
    return script;
}

inline std::string FakeChildArgs(const std::string& dir)
{
    std::ifstream in(dir + "/args.txt");
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}
