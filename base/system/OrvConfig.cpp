/*
 * Gathers configuration values into one map and hands them out by name. GetInstance builds the
 * object and runs Load, which fills the map from the table, then the INI file, then the
 * environment, so a later source overwrites what an earlier one set. Values from all three pass
 * through Add, which strips one pair of enclosing quotes. Rows marked as exported are also written
 * back to the environment.
 */
#include "base/system/OrvConfig.h"

#include <cstdlib>
#include <cstring>

#include "base/strings/OrvError.h"
#include "base/strings/OrvStringTools.h"
#include "base/system/OrvFilePort.h"
#include "base/system/OrvSystemTools.h"

namespace
{

struct ConfigRecord
{
    // The arrays include the terminator: a name has at most 31 characters, and a longer literal
    // does not compile.
    char name[32];
    char alternative[32];
    char value[16];
    int32_t exported;
};

// Built-in variables; names that name programs are settings and start empty.
constexpr ConfigRecord kConfigTable[] = {
    {"ORV_TOOLKIT_CONFIG", "PAVIX_TOOLKIT_CONFIG", "", 0},
    {"ORV_TOOLKIT_DIR", "PAVIX_TOOLKIT_DIR", "", 1},
    {"ORV_STEPBIF_LIB", "PAVIX_STEPBIF_LIB", "", 0},
    {"ORV_RESOURCE_FOLDER", "", "", 0},
    {"ORV_LOGFILE_VIEWER", "", "", 0},
    {"ORV_SHOW_LOCALE", "", "", 0},
    {"ORV_EXECUTABLE", "", "", 0},
    {"ORV_CATIAMACRO_CMD", "", "", 0},
    {"ORV_CATIAMIGRATION_CMD", "", "", 0},
    {"ORV_CATBATCH_CMD", "", "", 0},
    {"TEMP", "", "", 0},
    {"LOGNAME", "", "", 0},
    {"HOME", "", "", 0},
    {"USERPROFILE", "", "", 0},
    {"USERNAME", "", "", 0},
};

// INI lines keep at most this many characters; longer ones are ignored whole.
constexpr size_t kMaxIniLine = 511;

// Puts a variable into the environment for child processes; an empty value
// removes it, quietly (an unset variable is no fault here).
void ExportEnvVar(const std::string& name, const std::string& value)
{
    if (value.empty())
        OrvSystemTools::UnsetEnvVar(name);
    else
        OrvSystemTools::SetEnvVar(name, value);
}

} // namespace

OrvConfig* OrvConfig::m_pInstance = nullptr;

OrvConfig& OrvConfig::GetInstance()
{
    if (m_pInstance == nullptr)
    {
        // The pointer is set before Load runs. If Load throws, the next call returns this instance
        // without loading again.
        m_pInstance = new OrvConfig();
        m_pInstance->Load();
    }
    return *m_pInstance;
}

std::string OrvConfig::GetValue(const std::string& name)
{
    auto found = mVariables.find(name);
    if (found == mVariables.end())
        return "";
    mLookupName = name;
    return found->second;
}

void OrvConfig::Add(const std::string& name, const std::string& value)
{
    // A lone quote is both front and back, so the size test keeps it as a plain value. Exactly one
    // pair goes: "abc" in quotes becomes abc, and two quotes alone become an empty value.
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
        mVariables[name] = value.substr(1, value.size() - 2);
    else
        mVariables[name] = value;
}

void OrvConfig::Add(const char* name, const char* value)
{
    Add(std::string(name == nullptr ? "" : name), std::string(value == nullptr ? "" : value));
}

void OrvConfig::Load()
{
    for (const ConfigRecord& row : kConfigTable)
        Add(row.name, row.value);
    if (const char* file = getenv("ORV_CONFIG_FILE"))
    {
        if (ReadIniFile(file) == 1)
            throw OrvError(std::string("Could not read INI file ") + "[" + file + "].");
    }
    // The second pass must follow the INI file, or the file would override the environment.
    for (const ConfigRecord& row : kConfigTable)
    {
        const char* variable = row.name;
        // With an alternative name, that name alone is looked up, but the value is still stored
        // under the row's own name.
        if (row.alternative[0] != '\0' && mUseAlternativeNames)
            variable = row.alternative;
        // A variable that is set but empty counts as a value and clears what came before.
        if (const char* value = getenv(variable))
            Add(row.name, value);
        // Exports the final value, whichever source gave it, so child processes also see INI
        // settings.
        if (row.exported != 0)
            ExportEnvVar(row.name, GetValue(row.name));
    }
}

int OrvConfig::ReadIniFile(const std::string& path)
{
    // A folder opens as a stream that reads nothing: it would pass for an
    // empty file, and the run would go on without the settings it names.
    std::string content;
    std::string reason;
    if (!OrvFilePort::ReadRegularFile(path, content, reason))
        return 1;
    std::string line;
    bool skipping = false;
    for (const char c : content)
    {
        // Carriage returns are dropped wherever they stand, so CRLF files read like LF files.
        if (c == '\r')
            continue;
        if (c == '\n')
        {
            if (!skipping)
                ProcessLine(line.c_str());
            line.clear();
            skipping = false;
            continue;
        }
        if (skipping)
            continue;
        line += c;
        // The 512th character discards the line; skipping then lasts until the next line break.
        if (line.size() > kMaxIniLine)
        {
            line.clear();
            skipping = true;
        }
    }
    // The last line may end without a line break and still counts.
    if (!skipping)
        ProcessLine(line.c_str());
    return 0;
}

void OrvConfig::ProcessLine(const char* line)
{
    std::string text = line == nullptr ? "" : line;
    // The first equal sign divides the line, so A=b=c gives A the value b=c. A line without one is
    // ignored.
    size_t equal = text.find('=');
    if (equal == std::string::npos)
        return;
    std::string name = OrvStringTools::Trim(text.substr(0, equal), " ", 0);
    std::string value = OrvStringTools::Trim(text.substr(equal + 1), " ", 0);
    value = OrvStringTools::Trim(value, "\"", 0);
    // An empty name or value changes nothing: an INI line cannot blank a variable set earlier.
    if (!name.empty() && !value.empty())
        Add(name, value);
}
