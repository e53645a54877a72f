#include "nxtools/OrvJtToolRunner.h"

#include "base/system/OrvFileTools.h"
#include "base/system/OrvSystemTools.h"
#include "options/OrvOption.h"
#include "options/OrvOptionValue.h"

namespace
{

const char* const kTimeoutOption = "SubProcessTimeoutInSeconds";

// Gives the tool's time-out to the process runner for one run and puts the
// option back as it was, also when the run ends by an exception.
class TimeoutExchange
{
public:
    explicit TimeoutExchange(const std::string& toolTimeoutOption) : mOption(OrvOptionValue::Find(kTimeoutOption))
    {
        if (mOption == nullptr || mOption->IsSet())
            return;
        mSaved = mOption->GetValue();
        mOption->SwitchValue(std::to_string(OrvOptionValue::Int(toolTimeoutOption, 0)));
        mOption->ResetIsSet();
        mSwitched = true;
    }
    ~TimeoutExchange()
    {
        if (!mSwitched)
            return;
        const bool wasSet = mOption->IsSet();
        mOption->SwitchValue(mSaved);
        if (!wasSet)
            mOption->ResetIsSet();
    }
    TimeoutExchange(const TimeoutExchange&) = delete;
    TimeoutExchange& operator=(const TimeoutExchange&) = delete;

private:
    OrvOption* mOption;
    std::string mSaved;
    bool mSwitched = false;
};

} // namespace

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
    return !path.empty() && path[0] == '-' ? "./" + path : path;
}

int OrvJtToolRunner::Run(const std::vector<std::string>& argv, const std::string& shownCommand,
                         const std::string& timeoutOption)
{
    TimeoutExchange exchange(timeoutOption);
    OrvSystemTools::ExecOptions options;
    return OrvSystemTools::ExecuteSystemArgv(argv, options, OrvSystemTools::ORV_SYS_WAIT, shownCommand);
}
