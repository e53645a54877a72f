/*
 * Collects part and status pairs in the order they are added; the part pointers are borrowed, and
 * an index outside the list throws std::out_of_range.
 */
#include "nxsim/PartSaveStatus.h"

namespace NXOpen
{

PartSaveStatus::~PartSaveStatus() = default;
int PartSaveStatus::NumberUnsavedParts() const
{
    return static_cast<int>(m_entries.size());
}
BasePart* PartSaveStatus::GetPart(int index) const
{
    return m_entries.at(index).part;
}
int PartSaveStatus::GetStatus(int index) const
{
    return m_entries.at(index).status;
}
void PartSaveStatus::Add(BasePart* part, int status)
{
    m_entries.push_back({part, status});
}

} // namespace NXOpen
