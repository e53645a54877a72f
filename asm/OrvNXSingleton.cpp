/*
 * Holds one lazily made object that remembers how parts are classified and validated, and gives
 * access to the NX session. The session getter is static and does not use that object.
 */
#include "asm/OrvNXSingleton.h"

#include <memory>

#include "base/log/OrvQuorel.h"
#include "base/system/OrvSystemTools.h"
#include "options/OrvOptionValue.h"
#include "nxwrapper/ORVNXObjectManager.h"
#include "nxwrapper/ORVNXSession.h"

namespace
{
std::unique_ptr<OrvNXSingleton>& Instance()
{
    static std::unique_ptr<OrvNXSingleton> instance;
    return instance;
}
} // namespace

OrvNXSingleton* OrvNXSingleton::GetInstance()
{
    std::unique_ptr<OrvNXSingleton>& instance = Instance();
    if (instance == nullptr)
        instance.reset(new OrvNXSingleton());
    return instance.get();
}

// Pointers from an earlier GetInstance are invalid after this. The next call makes a new object,
// which reads the option again.
void OrvNXSingleton::Reset()
{
    Instance().reset();
}

// "Smart" classifies every part but leaves validation to the checks that ask
// for it; "Always" does both, "Never" neither.
ORV_CLASSIFY_VALIDATE_MODE OrvNXSingleton::GetClassificationAndValidation()
{
    if (mModeKnown)
        return mMode;
    const std::string value = OrvOptionValue::Text("QuorelClassifyAndValidatePrts");
    // The test switch wins over the option: with it set, even "Always" gives no classification.
    if (OrvSystemTools::TestSwitchIsSetTo("DontClassifyAndValidatePrts") != 0 || value == "Never")
        mMode = ORV_CLASSIFY_VALIDATE_MODE_NONE;
    else if (value == "Always")
        mMode = ORV_CLASSIFY_VALIDATE_MODE_C_AND_V;
    else
        mMode = ORV_CLASSIFY_VALIDATE_MODE_ONLY_C;
    mModeKnown = true;
    return mMode;
}

void* OrvNXSingleton::GetNXSession()
{
    // A missing wrapper session and a missing session inside it end in the same abort.
    ORVNXSession* session = ORVNXObjectManager::GetInstance().GetSession();
    void* nxSession = session == nullptr ? nullptr : session->GetSession();
    if (nxSession == nullptr)
        OrvQuorel::AbortWithCode(214, "(Cannot get an NX session)", 1);
    return nxSession;
}
