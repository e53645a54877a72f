/*
 * Passes the result of an NX load on to the log and to the object manager. Constructing the view
 * is enough to hand the name and description of each unloaded part to the manager; Print is a
 * separate call that writes the same entries to the log and may set the last NX error message. The
 * wrapped pointer may be null, so the methods that read the status test it first. It has to stay
 * valid while the view is in use, since just its address is kept.
 */
#include "nxwrapper/ORVNXPartLoadStatus.h"

#include "nxsim/NXOpen.h"
#include "nxwrapper/ORVNXError.h"
#include "nxwrapper/ORVNXObjectManager.h"
#include "nxwrapper/ORVNXSysUtils.h"
#include "nxwrapper/ORVNXSysUtilsStrings.h"

namespace
{
NXOpen::PartLoadStatus* AsStatus(void* status)
{
    return static_cast<NXOpen::PartLoadStatus*>(status);
}
} // namespace

ORVNXPartLoadStatus::ORVNXPartLoadStatus(void* partLoadStatus) : m_pPartLoadStatus(partLoadStatus)
{
    Propagate();
}

ORVNXPartLoadStatus::~ORVNXPartLoadStatus() = default;

void* ORVNXPartLoadStatus::GetPartLoadStatus()
{
    return m_pPartLoadStatus;
}

int ORVNXPartLoadStatus::HasUnloadedParts()
{
    // A null status counts as nothing unloaded, so callers get 0 both for a missing status and for
    // a load without gaps.
    return m_pPartLoadStatus ? AsStatus(m_pPartLoadStatus)->NumberUnloadedParts() : 0;
}

int ORVNXPartLoadStatus::IsUnloadedPart(const std::string& name)
{
    if (!m_pPartLoadStatus)
        return 0;
    NXOpen::PartLoadStatus* status = AsStatus(m_pPartLoadStatus);
    for (int i = 0; i < status->NumberUnloadedParts(); ++i)
    {
        // The text has to match exactly: another spelling or letter case of the same path is not
        // found and gives 0.
        if (status->GetPartName(i).str() == name)
        {
            ORVNXSysUtils_LogInfo("PartName    = >" + name + "< => unloaded");
            ORVNXSysUtils_LogInfo("Status      = >" + status->GetStatusDescription(i).str() + "<");
            return 1;
        }
    }
    return 0;
}

void ORVNXPartLoadStatus::Print(int indent)
{
    if (!m_pPartLoadStatus)
    {
        ORVNXSysUtils_LogError("Cannot dump NULL part load status");
        return;
    }
    const int n = AsStatus(m_pPartLoadStatus)->NumberUnloadedParts();
    if (n <= 0)
        return;
    // A negative indent is raised to 0, because converted to an unsigned size it would ask for a
    // huge string.
    ORVNXSysUtils_LogInfoAlways(std::string(static_cast<std::size_t>(indent > 0 ? indent : 0), ' ') +
                                "# of unloaded parts = >" + ORVNXSysUtils_IntToString(n) + "<");
    for (int i = 0; i < n; ++i)
        Print(indent, i);
}

void ORVNXPartLoadStatus::Print(int indent, int index)
{
    if (!m_pPartLoadStatus)
    {
        ORVNXSysUtils_LogError("Cannot dump NULL part load status");
        return;
    }
    NXOpen::PartLoadStatus* status = AsStatus(m_pPartLoadStatus);
    // Valid indexes run from 0 to the number of unloaded parts minus one: with 2 unloaded parts,
    // index 2 is refused.
    if (index < 0 || index >= status->NumberUnloadedParts())
    {
        ORVNXSysUtils_LogError("Internal error in PrintLoadError");
        return;
    }
    const std::string prefix(static_cast<std::size_t>(indent > 0 ? indent : 0), ' ');
    const std::string description = status->GetStatusDescription(index).str();
    ORVNXSysUtils_LogInfoAlways(prefix + "PartName    = >" + status->GetPartName(index).str() + "<");
    ORVNXSysUtils_LogInfoAlways(prefix + "Status      = >" + description + "<");
    ORVNXSysUtils_WriteLogLine(
        ORVNX_LOG_DEBUG, prefix + "Status(int) = >" + ORVNXSysUtils_IntToString(status->GetStatus(index)) + "<", "");
    // A child merely not found is expected noise; anything else explains a failed load to the user.
    if (!ORVNXSysUtils_StartsWith(description, "Failed to find file using current search options"))
        ORVNXError::SetLastNXErrorMessage("Last NXOpen error message = >" + description + "<");
}

void ORVNXPartLoadStatus::Propagate()
{
    if (!m_pPartLoadStatus)
        return;
    NXOpen::PartLoadStatus* status = AsStatus(m_pPartLoadStatus);
    // Runs from the constructor, so the parts are recorded even if the caller never prints the
    // status.
    for (int i = 0; i < status->NumberUnloadedParts(); ++i)
        ORVNXObjectManager::GetInstance().AddUnloadablePart(status->GetPartName(i).str(),
                                                            status->GetStatusDescription(i).str());
}
