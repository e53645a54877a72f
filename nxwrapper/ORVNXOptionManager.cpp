/*
 * Keeps option texts by name in one shared map, which Set and SetC fill and the accessors search
 * at each call, so a changed value shows at the next read.
 */
#include "nxwrapper/ORVNXOptionManager.h"

#include "nxwrapper/ORVNXSysUtils.h"
#include "nxwrapper/ORVNXSysUtilsStrings.h"

ORVNXOptionManager* ORVNXOptionManager::m_pInstance = nullptr;

ORVNXOptionManager& ORVNXOptionManager::GetInstance()
{
    // Made on first use without a lock, so first calls from two threads must not overlap.
    if (!m_pInstance)
        m_pInstance = new ORVNXOptionManager();
    return *m_pInstance;
}

std::string ORVNXOptionManager::Get(const std::string& name) const
{
    const auto found = m_options.find(name);
    return found == m_options.end() ? std::string() : found->second;
}

std::string ORVNXOptionManager::Text(const char* name, const char* byDefault) const
{
    const auto found = m_options.find(name);
    // The default replaces only an absent name: after Set("QuorelPrtUpdateLocking", "") the
    // accessor returns "", not "Never".
    return found == m_options.end() ? std::string(byDefault) : found->second;
}

std::string ORVNXOptionManager::QuorelCaseSensitivityToleration() const
{
    return Text("QuorelCaseSensitivityToleration", "Warning");
}

std::string ORVNXOptionManager::QuorelPrtUpdateLocking() const
{
    return Text("QuorelPrtUpdateLocking", "Never");
}

std::string ORVNXOptionManager::QuorelDrawingClassification() const
{
    return Text("QuorelDrawingClassification", "AsASM");
}

void ORVNXOptionManager::Set(const std::string& name, const std::string& value)
{
    // Adds or overwrites, without checking the value against those an accessor expects.
    m_options[name] = value;
}

void ORVNXOptionManager::SetC(const char* name, const char* value)
{
    // A std::string cannot be built from null; on this error any earlier value stays.
    if (!name || !value)
    {
        ORVNXSysUtils_LogInternalError("ORVNXOptionManager::SetC", __LINE__, __FILE__, "NULL option");
        return;
    }
    Set(name, value);
}

void ORVNXOptionManager::Dump(int)
{
    ORVNXSysUtils_LogInfo("ORVNXOptionManager::Dump:");
    // Lists set options in name order; defaults in use do not appear.
    for (const auto& [name, value] : m_options)
        ORVNXSysUtils_LogInfo(ORVNXSysUtils_PadString(name, 25, 0, " ") + "= >" + value + "<");
}
