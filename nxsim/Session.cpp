/*
 * Builds the session with its managers and serves them as borrowed pointers. Environment variables
 * are copied into a map once, at construction; later reads and writes go to that map and leave the
 * process environment alone. Some getters first ask the fault script, so a test can make them
 * fail.
 */
#include "nxsim/Session.h"

#include <cstdlib>

#include "nxsim/NXException.h"
#include "nxsim/OptionsManager.h"
#include "nxsim/PartCollection.h"
#include "nxsim/Preferences.h"
#include "nxsim/Simulator.h"
#include "nxsim/Update.h"
#include "nxsim/WaveQuery.h"

namespace NXOpen
{

Session::Session()
    : m_parts(new PartCollection()), m_update(new Update()), m_options(new Options::OptionsManager()),
      m_preferences(new Preferences::SessionPreferences())
{
    // The session variables come from the process environment at session start.
    for (const char* name : {"UGII_ENABLE_NATIVE_MULTICAD", "UGII_JT_TEMPLATE_FILE", "UGII_BASE_DIR"})
    {
        const char* value = std::getenv(name);
        // An unset variable gets no entry, while one set to an empty text does, which keeps the
        // two apart for later reads.
        if (value != nullptr)
        {
            m_variables[name] = value;
        }
    }
}

// Defined here, where the headers of the managers are included, because unique_ptr needs the
// complete types to delete them.
Session::~Session() = default;

PartCollection* Session::Parts()
{
    if (nxsim::Simulator::Get().Take("no-part-collection") != nullptr)
    {
        return nullptr;
    }
    return m_parts.get();
}

Update* Session::UpdateManager()
{
    return m_update.get();
}
NXOpen::Options::OptionsManager* Session::OptionsManager()
{
    return m_options.get();
}
NXOpen::Preferences::SessionPreferences* Session::Preferences()
{
    return m_preferences.get();
}

Assemblies::AssembliesUtils* Session::AssembliesUtils()
{
    return nxsim::SessionAssembliesUtils();
}

NXString Session::GetEnvironmentVariableValue(const NXString& name) const
{
    if (const nxsim::Fault* f = nxsim::Simulator::Get().Take("throw-getenv"))
    {
        throw NXException(f->args.empty() ? "" : f->args[0]);
    }
    auto it = m_variables.find(name.str());
    if (it == m_variables.end())
    {
        // An unknown name yields an NXString built from a null pointer instead of an empty text.
        return NXString(static_cast<const char*>(nullptr));
    }
    return NXString(it->second);
}

void Session::SetEnvironmentVariableValue(const NXString& name, const NXString& value)
{
    m_variables[name.str()] = value.str();
}

// Hands back the former setting so that a caller can restore it afterwards.
bool Session::EnableRedo(bool enable)
{
    bool previous = m_redo;
    m_redo = enable;
    return previous;
}

bool Session::RedoEnabled() const
{
    return m_redo;
}

} // namespace NXOpen
