/*
 * Reports which parts NX failed to write during a save. TestSaveFailure answers for one part by
 * comparing full paths, while the public Print lists the unsaved parts by calling the private
 * overload once for each index. All of them read the untyped status pointer given at construction,
 * which may be null.
 */
#include "nxwrapper/ORVNXPartSaveStatus.h"

#include <string>

#include "nxsim/NXOpen.h"
#include "nxwrapper/ORVNXError.h"
#include "nxwrapper/ORVNXPart.h"
#include "nxwrapper/ORVNXSysUtils.h"
#include "nxwrapper/ORVNXSysUtilsStrings.h"

namespace
{
// The cast is sound only if the constructor was given a pointer to an NXOpen::PartSaveStatus,
// since void* carries no type to check.
NXOpen::PartSaveStatus* AsSaveStatus(void* status)
{
    return static_cast<NXOpen::PartSaveStatus*>(status);
}

std::string FailMessage(int code)
{
    const std::string text = ORVNXError::UFGetFailMessage(code);
    return text.empty() ? "<unknown NX error message>" : text;
}
} // namespace

ORVNXPartSaveStatus::ORVNXPartSaveStatus(void* partSaveStatus) : m_pPartSaveStatus(partSaveStatus) {}

ORVNXPartSaveStatus::~ORVNXPartSaveStatus() = default;

void* ORVNXPartSaveStatus::GetPartSaveStatus()
{
    return m_pPartSaveStatus;
}

int ORVNXPartSaveStatus::TestSaveFailure(ORVNXPart* part)
{
    // The return after the abort is needed: with an abort callback installed, ORVNXSysUtils_Abort
    // comes back to its caller.
    if (!part)
    {
        ORVNXSysUtils_Abort("Internal error in ORVNXPartSaveStatus::TestSaveFailure", 210);
        return 0;
    }
    // A missing status gives the same 0 as a part that was saved.
    if (!m_pPartSaveStatus)
        return 0;
    NXOpen::PartSaveStatus* status = AsSaveStatus(m_pPartSaveStatus);
    const std::string savedPath = part->GetFullPath();
    for (int i = 0; i < status->NumberUnsavedParts(); ++i)
    {
        NXOpen::BasePart* unsaved = status->GetPart(i);
        // An entry without a part gets a placeholder, which does not equal a real path, so the
        // search goes on.
        const std::string path = unsaved ? ORVNXPart::GetTrueFullPath(unsaved) : "<unknown file name>";
        if (path == savedPath)
        {
            ORVNXSysUtils_LogError("Failure saving >" + path + "<. " + FailMessage(status->GetStatus(i)));
            return 1;
        }
    }
    return 0;
}

void ORVNXPartSaveStatus::Print(int indent)
{
    if (!m_pPartSaveStatus)
    {
        ORVNXSysUtils_LogError("Cannot dump NULL part save status");
        return;
    }
    const int n = AsSaveStatus(m_pPartSaveStatus)->NumberUnsavedParts();
    if (n <= 0)
        return;
    // A negative indent counts as 0, because its cast to size_t would ask for a huge string.
    ORVNXSysUtils_LogInfo(std::string(static_cast<std::size_t>(indent > 0 ? indent : 0), ' ') +
                          "# of unsaved parts = >" + ORVNXSysUtils_IntToString(n) + "<");
    for (int i = 0; i < n; ++i)
        Print(indent, i);
}

void ORVNXPartSaveStatus::Print(int indent, int index)
{
    if (!m_pPartSaveStatus)
    {
        ORVNXSysUtils_LogError("Cannot dump NULL part Save status");
        return;
    }
    NXOpen::PartSaveStatus* status = AsSaveStatus(m_pPartSaveStatus);
    // With three unsaved parts the valid indexes are 0 to 2, and 3 is refused here.
    if (index < 0 || index >= status->NumberUnsavedParts())
    {
        ORVNXSysUtils_LogError("Internal error in PrintSaveError");
        return;
    }
    const std::string prefix(static_cast<std::size_t>(indent > 0 ? indent : 0), ' ');
    NXOpen::BasePart* part = status->GetPart(index);
    std::string name = "<unknown file name>";
    if (part)
        name = ORVNXPart::GetTrueFullPath(part);
    else
        ORVNXSysUtils_LogError("Cannot dump NULL part name");
    const int code = status->GetStatus(index);
    ORVNXSysUtils_LogInfo(prefix + "PartName     = >" + name + "<");
    ORVNXSysUtils_LogInfo(prefix + "StatusCode   = >" + ORVNXSysUtils_IntToString(code) + "<");
    ORVNXSysUtils_LogInfo(prefix + "StatusString = >" + ORVNXError::UFGetFailMessage(code) + "<");
}
