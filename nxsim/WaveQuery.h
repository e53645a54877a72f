#pragma once
// NX's WAVE query: an XML description of the parts in session and their WAVE
// links, built from the session at each call.

#include <memory>

#include "nxsim/NXString.h"

namespace NXOpen
{
namespace Assemblies
{

class WaveQuery
{
public:
    // Throws NXException under the fault "wavequery-throws".
    NXString GetInSessionPartsXml(bool includeUnloaded) const;
};

class AssembliesUtils
{
public:
    // Null under the fault "no-wavequery"; the utilities own the query.
    WaveQuery* NewWaveQuery();

private:
    std::unique_ptr<WaveQuery> m_query;
};

} // namespace Assemblies
} // namespace NXOpen

namespace nxsim
{
// The session's assemblies utilities; null under the fault "no-assemblies-utils".
NXOpen::Assemblies::AssembliesUtils* SessionAssembliesUtils();
} // namespace nxsim
