#pragma once

#include <string>
#include <vector>

#include "options/OrvOpt.h"

// What the three JT tool classes share when they start their program: the
// program's folder, the argument vector and the hand-over of the tool's own
// time-out to the process runner.
class OrvJtToolRunner
{
public:
    OrvJtToolRunner() = delete;

    // The folder of the running program with a trailing delimiter, followed
    // by the relative path, normalised.
    static std::string ProgramRelativePath(const std::string& relativePath);
    // A file of the given name in the folder of the path (the current folder
    // for a bare file name), normalised.
    static std::string SiblingPath(const std::string& path, const std::string& name);
    // The name in the folder, joined by one delimiter.
    static std::string Join(const std::string& folder, const std::string& name);
    // The folder part of a path; "." for a bare file name.
    static std::string FolderOf(const std::string& path);
    // The words of an options text: split at blanks, double quotes group.
    static std::vector<std::string> SplitOptions(const std::string& options);
    // A path as one argument: a relative path beginning with '-' gets "./"
    // in front, so that the program cannot take it for an option.
    static std::string PathArgument(const std::string& path);

    // Runs the program and waits for it. Unless the user gave
    // SubProcessTimeoutInSeconds, the value of the tool's time-out option
    // governs this one run; the option reads as before afterwards, on every
    // path. Returns the exit code (100 cannot start, 103 killed).
    static int Run(const std::vector<std::string>& argv, const std::string& shownCommand, OrvOptId timeoutOption);
};
