#include "nxtools/OrvJtCloneMgr.h"

#include <memory>
#include <string>

#include "asm/AsmStructUtils.h"
#include "base/log/OrvQuorel.h"
#include "base/system/OrvSystemTools.h"
#include "options/OrvOption.h"
#include "options/OrvOptionValue.h"
#include "run/OrvSubAssManager.h"

namespace
{

std::unique_ptr<OrvJtCloneMgr>& Instance()
{
    static std::unique_ptr<OrvJtCloneMgr> instance;
    return instance;
}

struct MethodText
{
    const char* optionValue;
    const char* logName;
};

const MethodText kMethods[] = {
    {"[JT-CLONE-WORKAROUND-1]", "simple rename"},
    {"[JT-CLONE-WORKAROUND-2]", "rely on stableIDs"},
    {"[JT-CLONE-WORKAROUND-3]", "nx_edit"},
};

const int kTrsfcnSubProcMode = 7;

} // namespace

OrvJtCloneMgr& OrvJtCloneMgr::GetInstance()
{
    if (!Instance())
        Instance().reset(new OrvJtCloneMgr());
    return *Instance();
}

void OrvJtCloneMgr::Reset()
{
    Instance().reset();
}

OrvJtCloneMgr::OrvJtCloneMgr() : m_trace(OrvSystemTools::TestSwitchIsSetTo("OrvJtCloneMgr") != 0 ? 1 : 0)
{
    const int transient = AsmStructUtils::NeedsTransientifications();
    if (OrvOptionValue::Text("QuorelRenameMethod") == "NXEdit")
    {
        SetWorkaroundMethod(ORV_JT_CLONE_WORKAROUND_METHOD_NX_EDIT);
        SetTrsfcnSubprocIsNeeded(1);
    }
    else if (transient != 0)
    {
        SetWorkaroundMethod(ORV_JT_CLONE_WORKAROUND_METHOD_STABLE_IDS);
        SetTrsfcnSubprocIsNeeded(1);
    }
    else
    {
        SetWorkaroundMethod(ORV_JT_CLONE_WORKAROUND_METHOD_SIMPLE_RENAME);
        SetTrsfcnSubprocIsNeeded(0);
    }
    if (OrvOptionValue::Text("QuorelTransienceSwitchMode") == "Classic" ||
        OrvSystemTools::TestSwitchIsSetTo("ORV_JT_CLONE_WORKAROUND_METHOD_SIMPLE_RENAME") != 0)
    {
        SetWorkaroundMethod(ORV_JT_CLONE_WORKAROUND_METHOD_SIMPLE_RENAME);
    }
}

void OrvJtCloneMgr::SetWorkaroundMethod(int method)
{
    if (method >= 0 && method < static_cast<int>(std::size(kMethods)))
    {
        if (OrvOptionValue::Int("QuorelSubProcLevel", 0) == 0)
        {
            if (OrvOption* option = OrvOptionValue::Find("QuorelJTRenameWorkaround"))
                option->SwitchValue(kMethods[method].optionValue);
        }
        OrvQuorel::Print(std::string("Setting JT rename method to '") + kMethods[method].logName + "'");
    }
    m_workaroundMethod = method;
}

int OrvJtCloneMgr::TrsfcnSubprocIsNeeded() const
{
    return OrvSubAssManager::GetSubProcMode() == kTrsfcnSubProcMode ? 0 : m_trsfcnSubprocIsNeeded;
}

void OrvJtCloneMgr::SetTrsfcnSubprocIsNeeded(int needed)
{
    const std::string context = "OrvJtCloneMgr::SetTrsfcnSubprocIsNeeded";
    if (OrvOptionValue::Int("QuorelSubProcLevel", 0) > 0)
    {
        m_trsfcnSubprocIsNeeded = 0;
        OrvQuorel::Print(context + " - " +
                         "For any subproc, deactivate the necessity of a subprocess for transientification");
        return;
    }
    if (AsmStructUtils::NeedsTransientifications() == 0)
        return;
    const int32_t flag = needed != 0 ? 1 : 0;
    if (flag != m_trsfcnSubprocIsNeeded)
    {
        OrvQuorel::Print(context + " - " + (flag != 0 ? "Activate" : "Deactivate") +
                         " the necessity of a subprocess for transientification");
    }
    m_trsfcnSubprocIsNeeded = flag;
}

void OrvJtCloneMgr::SwitchBackToSimpleRename()
{
    if (m_workaroundMethod == ORV_JT_CLONE_WORKAROUND_METHOD_SIMPLE_RENAME || OrvOptionValue::Bool("QuorelQlnExport") ||
        OrvSystemTools::TestSwitchIsSetTo("DontSwitchBackToSimpleRename") != 0)
    {
        return;
    }
    OrvQuorel::Print("Fall back to 'simple JT rename', because LDH handling is not compatible with "
                     "'post-transification'",
                     "MML are in trouble anyway, and a final TRSFCN would explode the memory");
    // No JT node has been prepared for a rename after the export in this
    // build, so there is nothing to revert.
    SetWorkaroundMethod(ORV_JT_CLONE_WORKAROUND_METHOD_SIMPLE_RENAME);
}
