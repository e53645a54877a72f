/*
 * Reads and writes two session settings that are stored in the Simulator, not in these classes, so
 * Simulator::Reset returns them to their defaults.
 */
#include "nxsim/Preferences.h"

#include "nxsim/Simulator.h"

namespace NXOpen
{
namespace Preferences
{

SessionAssemblies::PartNameOption SessionAssemblies::PartNameStyle() const
{
    return static_cast<PartNameOption>(nxsim::Simulator::Get().partNameStyle);
}

void SessionAssemblies::SetPartNameStyle(PartNameOption option)
{
    // "partname-style-refuses" leaves the style as it was.
    if (nxsim::Simulator::Get().Take("partname-style-refuses") == nullptr)
    {
        nxsim::Simulator::Get().partNameStyle = option;
    }
}

int SessionModeling::ShareGeometriesOption() const
{
    return nxsim::Simulator::Get().shareGeometries;
}

void SessionModeling::SetShareGeometriesOption(int option)
{
    // A refusing fault makes the call return normally with the old value kept, so a caller notices
    // it just by reading the option back.
    if (nxsim::Simulator::Get().Take("share-geometries-refuses") == nullptr)
    {
        nxsim::Simulator::Get().shareGeometries = option;
    }
}

SessionAssemblies* SessionPreferences::Assemblies()
{
    // Points into this object, so the caller must not delete it.
    return &m_assemblies;
}
SessionModeling* SessionPreferences::Modeling()
{
    return &m_modeling;
}

} // namespace Preferences
} // namespace NXOpen
