/*
 * Keeps the list of parts that failed to load and answers queries on it by zero-based index.
 */
#include "nxsim/PartLoadStatus.h"

#include <utility>

namespace NXOpen
{

PartLoadStatus::PartLoadStatus(std::vector<Entry> entries) : m_entries(std::move(entries)) {}
PartLoadStatus::~PartLoadStatus() = default;
int PartLoadStatus::NumberUnloadedParts() const
{
    return static_cast<int>(m_entries.size());
}
NXString PartLoadStatus::GetPartName(int index) const
{
    // The checked at() makes an index outside the list throw std::out_of_range; a negative one
    // wraps to a huge unsigned value and throws too.
    return NXString(m_entries.at(index).partName);
}
int PartLoadStatus::GetStatus(int index) const
{
    return m_entries.at(index).status;
}
NXString PartLoadStatus::GetStatusDescription(int index) const
{
    return NXString(m_entries.at(index).description);
}
void PartLoadStatus::Add(const Entry& entry)
{
    m_entries.push_back(entry);
}

void PartLoadStatus::DropLoaded(const std::function<bool(const std::string&)>& loaded)
{
    // Survivors keep their order but move up, so indexes taken earlier no longer hold.
    std::erase_if(m_entries, [&](const Entry& entry) { return loaded(entry.partName); });
}

} // namespace NXOpen
