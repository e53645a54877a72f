/*
 * Builds paths and arguments for the JT tools and starts their programs with a time-out. The class
 * keeps no state, so its functions can be called in any order.
 */
#include "nxtools/OrvJtToolRunner.h"

#include "options/OrvOpt.h"
#include "base/system/OrvFileTools.h"
#include "base/system/OrvSystemTools.h"

std::string OrvJtToolRunner::ProgramRelativePath(const std::string& relativePath)
{
    return OrvSystemTools::GetUniquePath(Join(OrvFileTools::GetDirPath(OrvFileTools::GetProgramPath()), relativePath));
}

std::string OrvJtToolRunner::FolderOf(const std::string& path)
{
    const std::string folder = OrvFileTools::GetDirPath(path);
    if (!folder.empty())
        return folder;
    // "/name" has the root as its folder, "name" the current one.
    return !path.empty() && (path[0] == '/' || path[0] == '\\') ? "/" : ".";
}

// "a" and "a/" both give "a/b" for the name "b". An empty folder would give "/b", a path at the
// root, which is why FolderOf returns "." and not an empty text.
std::string OrvJtToolRunner::Join(const std::string& folder, const std::string& name)
{
    return !folder.empty() && (folder.back() == '/' || folder.back() == '\\') ? folder + name : folder + "/" + name;
}

std::string OrvJtToolRunner::SiblingPath(const std::string& path, const std::string& name)
{
    return OrvSystemTools::GetUniquePath(Join(FolderOf(path), name), 0);
}

std::vector<std::string> OrvJtToolRunner::SplitOptions(const std::string& options)
{
    return OrvSystemTools::SplitCommandLine(options);
}

std::string OrvJtToolRunner::PathArgument(const std::string& path)
{
    // "-x.jt" becomes "./-x.jt", while "/a/-x.jt" stays as it is because its first character is a
    // slash.
    return !path.empty() && path[0] == '-' ? "./" + path : path;
}

int OrvJtToolRunner::Run(const std::vector<std::string>& argv, const std::string& shownCommand, OrvOptId timeoutOption)
{
    OrvSystemTools::ExecOptions options;
    // The limit goes into a local options object, so it applies to this one start.
    options.timeoutSeconds = OrvOpt::Int(timeoutOption);
    return OrvSystemTools::ExecuteSystemArgv(argv, options, OrvSystemTools::ORV_SYS_WAIT, shownCommand);
}
