#pragma once
// Session preferences used by the wrapper: part name style and geometry sharing.

namespace NXOpen
{
class Session;
namespace Preferences
{

class SessionAssemblies
{
public:
    enum PartNameOption
    {
        PartNameOptionFileName = 0,
        PartNameOptionDescription = 1,
        PartNameOptionSpecifiedAttribute = 2
    };
    PartNameOption PartNameStyle() const;
    void SetPartNameStyle(PartNameOption option);
};

class SessionModeling
{
public:
    int ShareGeometriesOption() const;
    void SetShareGeometriesOption(int option);
};

class SessionPreferences
{
public:
    SessionAssemblies* Assemblies();
    SessionModeling* Modeling();

private:
    SessionAssemblies m_assemblies;
    SessionModeling m_modeling;
};

} // namespace Preferences
} // namespace NXOpen
