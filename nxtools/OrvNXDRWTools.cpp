#include "nxtools/OrvNXDRWTools.h"

#include "base/log/OrvQuorel.h"
#include "base/strings/OrvStringTools.h"
#include "base/system/OrvClassTrace.h"
#include "base/system/OrvSystemTools.h"
#include "nxtools/OrvNXPDMTools.h"
#include "nxwrapper/ORVNXDrawing.h"
#include "nxwrapper/ORVNXObject.h"
#include "nxwrapper/ORVNXPart.h"
#include "nxwrapper/ORVNXSession.h"

namespace
{
OrvClassTrace gTrace("OrvNXDRWTools");
} // namespace

void OrvNXDRWTools::ResetTrace()
{
    gTrace.Forget();
}

void OrvNXDRWTools::CheckDrwLinkStatus(ORVNXPart* part, const std::string& label)
{
    if (OrvSystemTools::TestSwitchIsSetTo("OmitCheckDrwLinkStatus") != 0 || part == nullptr || part->IsDrawing() == 0)
        return;
    const std::string fileName = OrvNXPDMTools::GetFileName(part);
    const std::string phase = "checking drawing link status for >" + fileName + "<";
    OrvQuorel::DebugOutput("", "Start    " + phase);
    if (gTrace.On())
        ORVNXSession::DumpLoadedParts(0);
    const ORV_OBJECT_VALIDITY validity = ORVNXDrawing(*part).GetValidity();
    const std::string text = "At least one view of " + OrvStringTools::FillUp(">" + fileName + "<", 30, false, ' ') +
                             " is " + ORVNXObject::GetValidityAsString(validity);
    // An unknown validity is not recorded: it would make the next known one look worse.
    const ORV_OBJECT_VALIDITY_CHANGE change = validity == ORV_OBJECT_VALIDITY_UNDEFINED
                                                  ? ORV_OBJECT_VALIDITY_CHANGE_NONE
                                                  : part->AddTimelyValidity(label.c_str(), validity);
    const bool potentially = validity == ORV_OBJECT_VALIDITY_POTENTIALLY_INVALID;
    if (change == ORV_OBJECT_VALIDITY_CHANGE_BETTER)
    {
        OrvQuorel::Print(text, "This is an improvement since the last check");
        part->DumpTimelyValidities(2);
    }
    else if (change == ORV_OBJECT_VALIDITY_CHANGE_WORSE)
    {
        const std::string detail = "This is a regression since the last check within this processing";
        if (potentially)
            OrvQuorel::Output(text, detail, ORV_OUT_WARNING);
        else
            OrvQuorel::PrintSevereWarning(text, detail);
        part->DumpTimelyValidities(2);
    }
    else if (potentially)
        OrvQuorel::Output(text, "", ORV_OUT_WARNING);
    else if (validity > ORV_OBJECT_VALIDITY_POTENTIALLY_INVALID)
        OrvQuorel::PrintSevereWarning(text);
    OrvQuorel::DebugOutput("", "Finished " + phase);
}
