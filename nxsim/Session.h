/*
 * Declares the session, which owns its managers and hands out plain pointers to them. Those
 * pointers die with the session, so they must not be kept across Simulator::Reset.
 */
#pragma once
// The one NX session of the process.

#include <map>
#include <memory>
#include <string>

#include "nxsim/NXString.h"

namespace NXOpen
{

class PartCollection;
class Update;
namespace Options
{
class OptionsManager;
}
namespace Preferences
{
class SessionPreferences;
}
namespace Assemblies
{
class AssembliesUtils;
}

class Session
{
public:
    // Null when the fault script says the session cannot be had ("no-session").
    static Session* GetSession();

    PartCollection* Parts();
    Update* UpdateManager();
    NXOpen::Options::OptionsManager* OptionsManager();
    NXOpen::Preferences::SessionPreferences* Preferences();
    NXOpen::Assemblies::AssembliesUtils* AssembliesUtils();
    NXString GetEnvironmentVariableValue(const NXString& name) const;
    void SetEnvironmentVariableValue(const NXString& name, const NXString& value);
    bool EnableRedo(bool enable);
    bool RedoEnabled() const;

    ~Session();

private:
    // Private, so that creation goes through the befriended SessionHolder, which keeps a single
    // instance.
    Session();
    // Members are destroyed in reverse order of declaration, so the part collection outlives the
    // other managers.
    std::unique_ptr<PartCollection> m_parts;
    std::unique_ptr<Update> m_update;
    std::unique_ptr<NXOpen::Options::OptionsManager> m_options;
    std::unique_ptr<NXOpen::Preferences::SessionPreferences> m_preferences;
    // The session's own copy of its variables; a missing key means unset.
    std::map<std::string, std::string> m_variables;
    bool m_redo = true;
    friend struct SessionHolder;
};

} // namespace NXOpen
