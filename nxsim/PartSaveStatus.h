#pragma once
// Parts that a save could not write, with UF codes.

#include <vector>

namespace NXOpen
{

class BasePart;

class PartSaveStatus
{
public:
    struct Entry
    {
        BasePart* part;
        int status;
    };

    PartSaveStatus() = default;
    virtual ~PartSaveStatus();

    int NumberUnsavedParts() const;
    BasePart* GetPart(int index) const;
    int GetStatus(int index) const;

    void Add(BasePart* part, int status);

private:
    std::vector<Entry> m_entries;
};

} // namespace NXOpen
