/*
 * Passes the option code's requests on to the driver's printers, the wrapper library and the
 * system, file and string tools, and keeps no state of its own. Where a tool's interface differs
 * from the one offered here, the method adapts it: numeric results become bool, a list becomes a
 * vector, a single character becomes a C string, and tools that take a modifiable string get a
 * copy. Callers therefore depend on these signatures and not on those of the tools.
 */
#include "options/OrvOptionServices.h"

#include <list>

#include "base/log/OrvQuorel.h"
#include "base/strings/OrvStrUtils.h"
#include "base/strings/OrvStringTools.h"
#include "base/system/OrvFileTools.h"
#include "base/system/OrvFolderTools.h"
#include "base/system/OrvSystemTools.h"
#include "nxwrapper/ORVNXOptionManager.h"
#include "nxwrapper/ORVNXSysUtils.h"

void OrvOptionServices::Warning(const std::string& message)
{
    // The plain level goes through the general Output with its type given, while the severe and
    // minor levels each have a printer of their own.
    OrvQuorel::Output(message, "", ORV_OUT_WARNING);
}

void OrvOptionServices::SevereWarning(const std::string& message)
{
    OrvQuorel::PrintSevereWarning(message, "");
}

void OrvOptionServices::MinorWarning(const std::string& message)
{
    OrvQuorel::PrintMinorWarning(message, "");
}

void OrvOptionServices::Debug(const std::string& context, const std::string& message)
{
    OrvQuorel::DebugOutput(context, message, "");
}

void OrvOptionServices::AbortWithCode(int code, const std::string& reason)
{
    // When the test switches let the abort return, this method returns too, so a caller needs its
    // own return or fallback after the call.
    OrvQuorel::AbortWithCode(code, reason, 1);
}

int OrvOptionServices::GetCustMode()
{
    return OrvQuorel::GetCustMode();
}
int64_t OrvOptionServices::GetMaxMemoryUsage()
{
    return OrvQuorel::GetMaxMemoryUsage();
}
// Sub-processes report no memory figures to this build's driver yet.
int64_t OrvOptionServices::GetCumulatedMemoryUsage()
{
    return -1;
}

void OrvOptionServices::MirrorToWrapper(const std::string& name, const std::string& value)
{
    // The texts are passed as C strings, so one with an embedded null character arrives cut off at
    // that point.
    ORVNXOptionManager::GetInstance().SetC(name.c_str(), value.c_str());
}

void OrvOptionServices::InitWrapperTestSwitch(const std::string& text)
{
    ORVNXSysUtils_InitGenericTestSwitch(text.c_str());
}

int OrvOptionServices::SetEnvVar(const std::string& name, const std::string& value)
{
    // Hands back the tool's status, which ExportEnvVar drops; use this method where a failure must
    // be noticed.
    return OrvSystemTools::SetEnvVar(name, value);
}

void OrvOptionServices::ExportEnvVar(const std::string& name, const std::string& value)
{
    // SetEnvVar reports an empty value as a failed check; removing the
    // variable is the intent here.
    if (value.empty())
        OrvSystemTools::UnsetEnvVar(name);
    else
        OrvSystemTools::SetEnvVar(name, value);
}

std::string OrvOptionServices::ReplaceEnvVars(const std::string& text)
{
    return OrvSystemTools::ReplaceEnvVars(text);
}

void OrvOptionServices::ResetTestSwitchCache()
{
    OrvSystemTools::ResetTestSwitchCache();
}

std::string OrvOptionServices::CorrectPathDelim(const std::string& path)
{
    return OrvSystemTools::CorrectPathDelim(path);
}

std::string OrvOptionServices::GetUniquePath(const std::string& path)
{
    return OrvSystemTools::GetUniquePath(path);
}

std::string OrvOptionServices::TempDir()
{
    std::string dir = OrvSystemTools::GetEnvVar("TMPDIR");
    if (dir.empty())
        dir = "/tmp";
    // Strips trailing slashes but stops at one character: "/scratch//" becomes "/scratch", while
    // "//" ends as "/" and not as an empty string.
    while (dir.size() > 1 && dir.back() == '/')
        dir.pop_back();
    return dir;
}

void OrvOptionServices::ShowMessage(const std::string& text)
{
    OrvSystemTools::ShowMessageEx(text);
}

bool OrvOptionServices::IsDir(const std::string& path)
{
    // An empty path is answered with false before the folder tool is asked.
    return !path.empty() && OrvFolderTools::IsDir(path) != 0;
}

bool OrvOptionServices::CanRead(const std::string& path)
{
    return OrvFileTools::FileExists(path) != 0;
}

std::string OrvOptionServices::StripPath(const std::string& path)
{
    return OrvFileTools::StripPath(path);
}

std::string OrvOptionServices::RemoveExtension(const std::string& file)
{
    // The tool gets a copy, so the caller's text stays as it was whatever the tool does to its
    // argument.
    std::string copy = file;
    return OrvFileTools::RemoveExtension(copy);
}

std::string OrvOptionServices::ReplaceDotsInFileName(const std::string& file)
{
    std::string copy = file;
    // The result is read back from the edited copy, whereas RemoveExtension above uses the string
    // the tool returns.
    OrvFileTools::ReplaceDotsInFileName(copy);
    return copy;
}

std::string OrvOptionServices::GetDirPath(const std::string& path)
{
    return OrvFileTools::GetDirPath(path);
}

std::string OrvOptionServices::ExtractFileName(const std::string& path)
{
    return OrvFileTools::ExtractFileName(path);
}

// The import registry belongs to the driver, which this build does not have
// yet; no file has a recognised import type until then.
int OrvOptionServices::GetImportType(const std::string&)
{
    return 0;
}

bool OrvOptionServices::MatchNoCase(const std::string& a, const std::string& b)
{
    // Nonzero is taken as a match here, the reverse of strcmp, where zero means equal.
    return OrvStrMatchNoCase(a, b) != 0;
}

bool OrvOptionServices::StartsWith(const std::string& text, const std::string& prefix, bool caseSensitive)
{
    return OrvStringTools::StartsWith(text, prefix, caseSensitive);
}

bool OrvOptionServices::Contains(const std::string& text, const std::string& part)
{
    return OrvStringTools::Contains(text, part);
}

std::string OrvOptionServices::ReplaceSubString(const std::string& text, const std::string& find,
                                                const std::string& replacement)
{
    return OrvStringTools::ReplaceSubString(text, find, replacement);
}

std::vector<std::string> OrvOptionServices::Tokenize(const std::string& text, const std::string& separator)
{
    // The tool delivers a std::list; its pieces are copied in their order into a vector, which
    // callers can index.
    std::list<std::string> pieces = OrvStringTools::Tokenize(text, separator, 0);
    return std::vector<std::string>(pieces.begin(), pieces.end());
}

std::string OrvOptionServices::Trim(const std::string& text, char character, int mode)
{
    // The single character needs a terminator of its own, since without it the call would read
    // past the end of the array.
    const char chars[2] = {character, '\0'};
    return OrvStringTools::Trim(text, chars, mode);
}

std::string OrvOptionServices::FillUp(const std::string& text, size_t width, bool rightAligned, char fill)
{
    // The width is narrowed to int, so callers must keep it within the range of int.
    return OrvStringTools::FillUp(text, static_cast<int>(width), rightAligned, fill);
}

std::string OrvOptionServices::GroupDigits(const std::string& digits, const std::string& separator, int size)
{
    return OrvStringTools::GroupDigits(digits, separator, size);
}

bool OrvOptionServices::IsSameFile(const std::string& a, const std::string& b)
{
    return OrvFileTools::IsSameFile(a, b);
}

bool OrvOptionServices::CanCreateFile(const std::string& path)
{
    // The answer describes the moment of the call: the folder can change before the caller opens
    // the file, so that open still needs its own check.
    return OrvFileTools::CanCreateFile(path);
}
