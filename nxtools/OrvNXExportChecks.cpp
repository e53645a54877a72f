/*
 * Walks the NX parts the object manager holds and runs the constraint, WAVE link and drawing view
 * checks on each of them. The pass over all parts first resets the WAVE link status, then hands
 * part after part to the per-part check, which can also be called alone. Two test switches and the
 * customer mode decide whether anything is checked.
 */
#include "nxtools/OrvNXExportChecks.h"

#include <list>

#include "run/OrvRunState.h"
#include "asm/AsmStruct.h"

#include "base/log/OrvQuorel.h"
#include "base/strings/OrvStringTools.h"
#include "base/system/OrvSystemTools.h"
#include "nxtools/OrvNXCSTTools.h"
#include "nxtools/OrvNXDRWTools.h"
#include "nxtools/OrvNXMMLTools.h"
#include "nxtools/OrvNXPDMTools.h"
#include "nxwrapper/ORVNXObjectList.h"
#include "nxwrapper/ORVNXObjectManager.h"
#include "nxwrapper/ORVNXPart.h"
#include "options/OrvOptionValue.h"
#include "run/OrvQuorelStats.h"
#include "run/OrvQuorelUtils.h"

namespace
{
bool Switch(const std::string& name)
{
    return OrvSystemTools::TestSwitchIsSetTo(name) != 0;
}

// Asked for every part: the switch names are made once.
const std::string& EnforceSwitch()
{
    static const std::string name = "EnforceCheckForLinkStatus";
    return name;
}

// Enforcing wins over omitting: with both switches set the checks still run.
bool ChecksOmitted()
{
    static const std::string omit = "OmitCheckForLinkStatus";
    return Switch(omit) && !Switch(EnforceSwitch());
}
} // namespace

void OrvNXExportChecks::CheckLinkStatus(const std::string& label)
{
    if (ChecksOmitted())
        return;
    // Links changed since the last pass are seen only with a fresh query.
    OrvNXMMLTools::ResetWaveLinkStatus();
    const std::string phase = "checking link status '" + label + "'";
    OrvQuorel::PrintInfoForced("Start    " + phase);
    const ORVNXObjectList parts = ORVNXObjectManager::GetInstance().Get(
        ORV_NXOBJECT_CLASSID_NXPART, ORV_NXOBJECT_MARKER_VOID, ORV_NXOBJECT_MARKER_FILTERING_MUST_BE_SET);
    const int count = static_cast<int>(parts.Size());
    for (int i = 0; i < count; ++i)
    {
        auto* part = static_cast<ORVNXPart*>(parts.Get(static_cast<std::uint64_t>(i)));
        // With 25 parts the progress lines appear at 10 and 20; fewer than 10 parts give none.
        if ((i + 1) % 10 == 0)
            OrvQuorel::PrintInfoForced(OrvStringTools::CounterText(i + 1, count) + " Checking link status for >" +
                                       OrvNXPDMTools::GetFileName(part) + "<");
        CheckLinkStatusOfPart(part, label);
    }
    OrvQuorel::PrintInfoForced("Finished " + phase);
}

void OrvNXExportChecks::CheckLinkStatusOfPart(ORVNXPart* part, const std::string& label)
{
    if (part == nullptr || ChecksOmitted())
        return;
    // Outside customer mode 1 only the enforce switch lets a part through, so a full pass may
    // print its start and finish lines without checking a part.
    if (OrvRunState::GetCustMode() != 1 && !Switch(EnforceSwitch()))
        return;
    OrvNXCSTTools::CheckCSTLinkStatus(part, label);
    OrvNXMMLTools::CheckWaveLinkStatus(part, label);
    OrvNXDRWTools::CheckDrwLinkStatus(part, label);
}
