/*
 * Reads and writes the load settings held by the Simulator singleton, so every LoadOptions object
 * sees the same values. The load method is translated between two numberings in both directions,
 * and the search directories are kept as two parallel lists.
 */
#include "nxsim/LoadOptions.h"

#include "nxsim/NXException.h"
#include "nxsim/Simulator.h"

namespace NXOpen
{

// The UF record counts 0 from directory, 1 search directories, 2 as saved.
void LoadOptions::SetComponentLoadMethod(LoadMethod method)
{
    // A plain cast would mix up two methods: LoadMethodSearchDirectories is 2 in the enum but
    // stored as 1, and LoadMethodAsSaved is 1 but stored as 2.
    int ufValue = method == LoadMethodFromDirectory ? 0 : method == LoadMethodSearchDirectories ? 1 : 2;
    nxsim::Simulator::Get().assemOptions.load_options = ufValue;
}

LoadOptions::LoadMethod LoadOptions::ComponentLoadMethod() const
{
    int ufValue = nxsim::Simulator::Get().assemOptions.load_options;
    // Any stored value other than 0 and 1 reads as LoadMethodAsSaved.
    return ufValue == 0 ? LoadMethodFromDirectory : ufValue == 1 ? LoadMethodSearchDirectories : LoadMethodAsSaved;
}

void LoadOptions::SetInterpartData(bool load, Parent parent)
{
    nxsim::Simulator::Get().assemOptions.load_wave_data = load ? 1 : 0;
    nxsim::Simulator::Get().loadMethodInterpartData = parent;
}

void LoadOptions::SetSearchDirectories(const std::vector<NXString>& directories, const std::vector<bool>& searchSubDirs)
{
    if (const nxsim::Fault* f = nxsim::Simulator::Get().Take("throw-set-search-directories"))
    {
        throw NXException(f->args.empty() ? "" : f->args[0]);
    }
    nxsim::Simulator& sim = nxsim::Simulator::Get();
    // Both lists are emptied and refilled together, so that entry i of one belongs to entry i of
    // the other.
    sim.searchDirectories.clear();
    sim.searchSubDirs.clear();
    for (std::size_t i = 0; i < directories.size(); ++i)
    {
        sim.searchDirectories.push_back(directories[i].str());
        // A missing flag counts as false: three directories with one flag give two false entries.
        // Surplus flags are dropped.
        sim.searchSubDirs.push_back(i < searchSubDirs.size() && searchSubDirs[i]);
    }
}

void LoadOptions::GetSearchDirectories(std::vector<NXString>& directories, std::vector<bool>& searchSubDirs) const
{
    if (const nxsim::Fault* f = nxsim::Simulator::Get().Take("throw-get-search-directories"))
    {
        throw NXException(f->args.empty() ? "" : f->args[0]);
    }
    directories.clear();
    searchSubDirs.clear();
    for (const std::string& d : nxsim::Simulator::Get().searchDirectories)
    {
        directories.emplace_back(d);
    }
    for (bool b : nxsim::Simulator::Get().searchSubDirs)
    {
        searchSubDirs.push_back(b);
    }
}

} // namespace NXOpen
