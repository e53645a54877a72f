/*
 * Holds the state and checks that JT tools need before they start a program, and reports how the
 * program ended. SetOptions has to run before the path setters, because they return at once when
 * mActive is 0. RunProgram hands the start itself to OrvJtToolRunner.
 */
#include "nxtools/OrvJtTool.h"

#include "base/log/OrvQuorel.h"
#include "base/system/OrvFileTools.h"
#include "base/system/OrvSystemTools.h"
#include "nxtools/OrvJtToolRunner.h"

// mShortPath is 0 when the named test switch is set and 1 otherwise; the path setters pass it on
// to GetUniquePath.
OrvJtTool::OrvJtTool(const char* className, const char* keepLongPathsSwitch)
    : mClassName(className), mShortPath(OrvSystemTools::TestSwitchIsSetTo(keepLongPathsSwitch) != 0 ? 0 : 1)
{
}

std::string OrvJtTool::Missing(const std::string& method, const std::string& path) const
{
    return std::string(mClassName) + "::" + method + " - >" + path + "< does not exist";
}

void OrvJtTool::SetOptions(const std::string& options)
{
    mOptions = options;
    // Only the exact text counts: "<skip>" followed by further options leaves the tool on.
    if (options == "<skip>")
        mActive = 0;
}

void OrvJtTool::SetExecutable(const std::string& path)
{
    if (mActive == 0)
        return;
    mExecutable = OrvSystemTools::GetUniquePath(path, mShortPath);
    if (OrvFileTools::FileExists(mExecutable) == 0)
        OrvQuorel::AbortWithCode(211, Missing("SetExecutable", mExecutable));
}

void OrvJtTool::SetInFile(const std::string& path)
{
    if (mActive == 0)
        return;
    mInFile = OrvSystemTools::GetUniquePath(path, mShortPath);
    if (OrvFileTools::FileExists(mInFile) == 0)
        OrvQuorel::Abort(Missing("SetInFile", mInFile));
}

bool OrvJtTool::RunProgram(const std::vector<std::string>& argv, const std::string& command, OrvOptId timeoutOption,
                           bool severe) const
{
    OrvQuorel::Print("Now starting >" + command + "<");
    const int code = OrvJtToolRunner::Run(argv, command, timeoutOption);
    // Any code but 0 is a failure. The severe flag changes just the kind of warning, not the
    // result.
    if (code != 0)
    {
        const std::string text = "System call fails with return code >" + std::to_string(code) + "<";
        if (severe)
            OrvQuorel::PrintSevereWarning(text, "[OMIT-IN-DIFF] >" + command + "<");
        else
            OrvQuorel::Output(text, "[OMIT-IN-DIFF] >" + command + "<", ORV_OUT_WARNING);
        return false;
    }
    OrvQuorel::Print("Successfully finished the subprocess");
    return true;
}
