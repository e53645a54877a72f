/*
 * Keeps session options as integers by name in the shared Simulator and changes them in two steps.
 * SetValue gathers values in the list's own map, and Save copies them to where the getters look,
 * so readers see the old value until then.
 */
#include "nxsim/OptionsManager.h"

#include "nxsim/NXException.h"
#include "nxsim/Simulator.h"

namespace NXOpen
{
namespace Options
{

// The stand-in has one option level and no locks.
ChangeList::ChangeList(LevelType /*level*/, LevelLockedByDefault /*locked*/) {}
ChangeList::~ChangeList() = default;

void ChangeList::SetValue(const NXString& name, int value)
{
    if (const nxsim::Fault* f = nxsim::Simulator::Get().Take("option-throws", name.str()))
    {
        throw NXException(f->args.empty() ? "" : f->args[0]);
    }
    m_pending[name.str()] = value;
}

void ChangeList::SetValue(const NXString& name, bool value)
{
    SetValue(name, value ? 1 : 0);
}

void ChangeList::Save()
{
    for (const auto& [name, value] : m_pending)
    {
        nxsim::Simulator::Get().options[name] = value;
    }
    // A second Save writes nothing unless SetValue was called in between.
    m_pending.clear();
}

ChangeList* OptionsManager::NewOptionsChangeList(LevelType level, LevelLockedByDefault locked)
{
    return new ChangeList(level, locked);
}

bool OptionsManager::GetLogicalValue(const NXString& name) const
{
    return GetIntValue(name) != 0;
}

int OptionsManager::GetIntValue(const NXString& name) const
{
    const auto& options = nxsim::Simulator::Get().options;
    auto it = options.find(name.str());
    // An option that was not saved reads as 0, hence false.
    return it == options.end() ? 0 : it->second;
}

} // namespace Options
} // namespace NXOpen
