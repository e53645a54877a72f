/*
 * Writes details of the run-time environment to the library's log, reads single variables, and
 * switches the process locale to "C" and back. Both dumps of the whole environment and the print
 * of a single variable pass their text through the masking helper, so a value whose name looks
 * like a secret does not reach the log. The dump-all switch and the saved locale settings live in
 * one shared state object. Locale switches nest as a stack: each reset takes back the settings
 * that the latest switch still open has saved.
 */
#include "nxwrapper/ORVNXSysUtilsEnv.h"

#include <sys/utsname.h>

#include <chrono>
#include <clocale>
#include <cstdlib>
#include <thread>
#include <vector>

#include "nxwrapper/ORVNXSysUtils.h"
#include "nxwrapper/ORVNXSysUtilsState.h"

extern char** environ;

namespace
{

ORVNXSysUtilsEnvState& EnvState()
{
    return ORVNXSysUtils_EnvState();
}

// The settings saved by SetLocaleToC are matched to these categories by position, so ResetLocale
// relies on this order.
const int kLocaleCategories[] = {LC_NUMERIC, LC_CTYPE, LC_COLLATE, LC_TIME};

} // namespace

// Judges by the name alone, in upper case and by substring: "Api_Token=abc" becomes
// "Api_Token=***", and any name containing KEY is masked too. An entry without "=" comes back
// unchanged.
std::string ORVNXSysUtils_MaskedEnvEntry(const std::string& entry)
{
    std::size_t eq = entry.find('=');
    if (eq == std::string::npos)
    {
        return entry;
    }
    std::string name = entry.substr(0, eq);
    for (char& c : name)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    for (const char* secret : {"PASSWORD", "PASSWD", "SECRET", "TOKEN", "CREDENTIAL", "KEY"})
    {
        if (name.find(secret) != std::string::npos)
        {
            return entry.substr(0, eq) + "=***";
        }
    }
    return entry;
}

void ORVNXSysUtils_DumpEnvVars()
{
    for (int i = 0; environ != nullptr && environ[i] != nullptr; ++i)
    {
        ORVNXSysUtils_LogInfo(std::to_string(i) + " : " + ORVNXSysUtils_MaskedEnvEntry(environ[i]));
    }
}

void ORVNXSysUtils_DumpRunTimeInfo(int catiaOnly)
{
    if (catiaOnly != 0)
    {
        ORVNXSysUtils_LogInfo("Start    dumping relevant CATIA information (Inquiry may take a few seconds):");
        ORVNXSysUtils_DumpCATIALevels();
        return;
    }
    ORVNXSysUtils_LogInfo("Dumping relevant run-time information: ");
    ORVNXSysUtils_LogInfo("Host platform                = >" + ORVNXSysUtils_GetOSName() + "<");
    ORVNXSysUtils_PrintEnvVarInfo("CATReferenceSettingPath", "");
    ORVNXSysUtils_PrintEnvVarInfo(std::string("CAT") + "UserSettingPath", "");
    ORVNXSysUtils_PrintEnvVarInfo("CATSysForceBatchMode", "Allow V5 sessions on non-display machines");
    // The variable only has to exist; even an empty value turns the full dump on.
    if (std::getenv("MIRDOVAN_DUMP_ENV") != nullptr || EnvState().dumpAll != 0)
    {
        ORVNXSysUtils_LogInfo("Start    dumping ALL environment variables :");
        for (int i = 0; environ != nullptr && environ[i] != nullptr; ++i)
        {
            ORVNXSysUtils_LogInfo("[" + std::to_string(i) + "]  " + ORVNXSysUtils_MaskedEnvEntry(environ[i]));
        }
        ORVNXSysUtils_LogInfo("Finished dumping ALL environment variables");
    }
}

void ORVNXSysUtils_SetDumpAllEnvVars(int on)
{
    EnvState().dumpAll = on;
}

void ORVNXSysUtils_PrintEnvVarInfo(const std::string& name, const std::string& description)
{
    const char* value = std::getenv(name.c_str());
    if (value == nullptr)
    {
        ORVNXSysUtils_LogTrace("PrintEnvVarInfo", "Environment variable >" + name + "< is not set");
        return;
    }
    // The helper masks whole entries, so one is built here and the name with its "=" is cut off
    // again, leaving the value or "***".
    std::string shown = ORVNXSysUtils_MaskedEnvEntry(name + "=" + value).substr(name.size() + 1);
    ORVNXSysUtils_LogInfo(name + " = >" + shown + "< ",
                          description.empty() ? "" : "[Description: " + description + "]");
}

void ORVNXSysUtils_DumpCATIALevels()
{
    std::string ga, servicePack, hotfix;
    ORVNXSysUtils_GetCATIALevels(ga, servicePack, hotfix);
    ORVNXSysUtils_LogInfo("CATIA GA     Level           = " + ga);
    ORVNXSysUtils_LogInfo("CATIA Service Pack           = " + servicePack);
    ORVNXSysUtils_LogInfo("CATIA Hotfix Number          = " + hotfix);
}

void ORVNXSysUtils_GetCATIALevels(std::string& gaLevel, std::string& servicePack, std::string& hotfix)
{
    gaLevel.clear();
    servicePack.clear();
    hotfix.clear();
}

std::string ORVNXSysUtils_GetOSName()
{
    struct utsname name;
    if (::uname(&name) != 0)
    {
        return "<unknown OS>";
    }
    return std::string(name.sysname) + " " + name.release;
}

std::string ORVNXSysUtils_GetHostIDAsString()
{
    ORVNXSysUtils_LogError("GetHostIDAsString is NYI for Linux");
    return "<unknown HostID>";
}

// An unset variable and an empty one both give an empty string.
std::string ORVNXSysUtils_GetEnv(const std::string& name)
{
    const char* value = std::getenv(name.c_str());
    return value != nullptr ? value : "";
}

// The setlocale query may return storage that a later call overwrites, so the names are copied,
// and all are read before the first category changes. Each call needs its own ResetLocale.
void ORVNXSysUtils_SetLocaleToC()
{
    std::vector<std::string> settings;
    for (int category : kLocaleCategories)
    {
        const char* current = std::setlocale(category, nullptr);
        settings.push_back(current != nullptr ? current : "C");
    }
    EnvState().saved.push_back(settings);
    for (int category : kLocaleCategories)
    {
        std::setlocale(category, "C");
    }
}

void ORVNXSysUtils_ResetLocale()
{
    std::vector<std::vector<std::string>>& saved = EnvState().saved;
    if (saved.empty())
    {
        return;
    }
    // Restores the settings in force before the outermost switch that is still open.
    std::vector<std::string> settings = saved.back();
    // Taken off the stack before it is applied, so the next reset reaches the switch before this
    // one; with nothing saved, a reset does nothing.
    saved.pop_back();
    for (std::size_t i = 0; i < settings.size(); ++i)
    {
        std::setlocale(kLocaleCategories[i], settings[i].c_str());
    }
}

void ORVNXSysUtils_SleepSeconds(int seconds)
{
    if (seconds > 0)
    {
        std::this_thread::sleep_for(std::chrono::seconds(seconds));
    }
}

// Built on first use, so it is ready even for callers that run during static initialisation.
ORVNXSysUtilsEnvState& ORVNXSysUtils_EnvState()
{
    static ORVNXSysUtilsEnvState state;
    return state;
}
