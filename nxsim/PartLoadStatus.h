#pragma once
// Parts that a load could not bring into the session, with NX's descriptions.

#include <functional>
#include <string>
#include <vector>

#include "nxsim/NXString.h"

namespace NXOpen
{

class PartLoadStatus
{
public:
    struct Entry
    {
        std::string partName;
        int status;
        std::string description;
    };

    PartLoadStatus() = default;
    explicit PartLoadStatus(std::vector<Entry> entries);
    virtual ~PartLoadStatus();

    int NumberUnloadedParts() const;
    NXString GetPartName(int index) const;
    int GetStatus(int index) const;
    NXString GetStatusDescription(int index) const;

    void Add(const Entry& entry);
    // Drops the parts that are in session after all (a later read of the same file succeeded).
    void DropLoaded(const std::function<bool(const std::string&)>& loaded);

private:
    std::vector<Entry> m_entries;
};

} // namespace NXOpen
