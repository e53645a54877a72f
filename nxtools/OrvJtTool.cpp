#include "nxtools/OrvJtTool.h"

#include "base/log/OrvQuorel.h"
#include "base/system/OrvFileTools.h"
#include "base/system/OrvSystemTools.h"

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
