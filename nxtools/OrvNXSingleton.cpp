/*
 * Hands out the NX session and the mode for classifying and validating parts from one lazily built
 * object. The process-wide state sits in a function-local static that owns both the singleton and
 * its first session object, while mpSession is just a borrowed pointer. A session request falls
 * back to the object manager when the borrowed object holds no session, and then applies the batch
 * settings again. The mode is derived from an option, cached in mMode and passed to the part
 * classificator; as long as it is UNDEFINED, the next query derives it anew.
 */
#include "nxtools/OrvNXSingleton.h"

#include <memory>

#include "base/log/OrvQuorel.h"
#include "options/OrvOpt.h"
#include "base/strings/OrvStringTools.h"
#include "base/system/OrvSystemTools.h"
#include "masterdata/OrvMDManager.h"
#include "run/OrvSubAssManager.h"
#include "nxwrapper/ORVNXObjectManager.h"
#include "nxwrapper/ORVNXSession.h"
#include "options/OrvOption.h"
#include "options/OrvOptionValue.h"

namespace
{
OrvNXSingleton::Statics& SingletonState()
{
    // Constructed on the first call, so it is ready even when it is needed while other static
    // objects are still being initialised.
    static OrvNXSingleton::Statics state;
    return state;
}

std::unique_ptr<OrvNXSingleton>& SingletonInstance()
{
    return SingletonState().instance;
}

std::unique_ptr<ORVNXSession>& OwnSession()
{
    return SingletonState().ownSession;
}

const char* const kComponentRemoval = "[COMPONENT-REMOVAL]";
const char* const kNoClassify = "DontClassifyAndValidatePrts";

// Every later test of the switch, here and in the wrapper, must find it set.
void AddNoClassifySwitch()
{
    // If the option object is not found, value stays empty, nothing is appended and just the cache
    // reset at the end runs.
    OrvOption* option = OrvOptionValue::Find(OrvOptId::QuorelGenericTestSwitch);
    const std::string value = option != nullptr ? OrvOpt::QuorelGenericTestSwitch() : std::string();
    if (option != nullptr && value.find(kNoClassify) == std::string::npos)
    {
        OrvSystemTools::ResetTestSwitchCache();
        // A value "Foo" becomes "Foo_DontClassifyAndValidatePrts", and an empty one becomes
        // "_DontClassifyAndValidatePrts". The search above keeps a repeated call from appending
        // the name twice.
        option->SwitchValue(value + "_" + kNoClassify);
    }
    OrvSystemTools::ResetTestSwitchCache();
}
} // namespace

OrvNXSingleton::OrvNXSingleton()
{
    // The shared state owns this object and mpSession borrows it, so resetting ownSession while
    // mpSession still points to it would leave a dangling pointer.
    OwnSession() = std::make_unique<ORVNXSession>();
    mpSession = OwnSession().get();
    SetClassificationAndValidation(ORV_CLASSIFY_VALIDATE_MODE_UNDEFINED);
}

OrvNXSingleton* OrvNXSingleton::GetInstance()
{
    std::unique_ptr<OrvNXSingleton>& instance = SingletonInstance();
    // The pointer is stored after the constructor has returned. Code run by the constructor must
    // therefore not call GetInstance, or it would start constructing again.
    if (instance == nullptr)
        instance.reset(new OrvNXSingleton());
    return instance.get();
}

OrvNXSingleton::Statics& OrvNXSingleton::State()
{
    return SingletonState();
}

void* OrvNXSingleton::GetNXSession()
{
    OrvNXSingleton* self = GetInstance();
    // Once switched to the object manager's object, mpSession stays there for later calls as long
    // as that object holds a session.
    if (self->mpSession == nullptr || self->mpSession->GetSession() == nullptr)
        self->mpSession = ORVNXObjectManager::GetInstance().GetSession();
    if (self->mpSession == nullptr)
        OrvQuorel::AbortWithCode(214, "Unable to retrieve the NX session", 1);
    // The pointer is tested again so that it is not dereferenced if the abort call above returns.
    void* nxSession = self->mpSession != nullptr ? self->mpSession->GetSession() : nullptr;
    if (nxSession == nullptr)
        OrvQuorel::AbortWithCode(214, "Unable to retrieve the NX session", 1);

    ORVNXSession::EnableRedo(OrvSystemTools::TestSwitchIsSetTo("NXSession::EnableRedo") != 0);
    ORVNXSession::EnableDynamicUpdate(OrvSystemTools::TestSwitchIsSetTo("NXSession::EnableDynamicUpdate") != 0);
    // This switch works in the negative: the three removal messages are tolerated unless it is
    // set. The message registered after the block does not depend on it.
    if (OrvSystemTools::TestSwitchIsSetTo("DisableCompRemovalErrorToleration") == 0)
    {
        ORVNXSession::AddToleratedErrorMessage("Cannot delete the master component of a Component Pattern.",
                                               kComponentRemoval);
        ORVNXSession::AddToleratedErrorMessage("Attempt to delete an array master component failed.",
                                               kComponentRemoval);
        ORVNXSession::AddToleratedErrorMessage("Cannot modify object controlled by rule", kComponentRemoval);
    }
    ORVNXSession::AddToleratedErrorMessage("The second parameter passed in was invalid.", "[SAVE_HISTORY]");
    OrvSystemTools::TrackMemoryUsage("After GetNXSession()");
    return nxSession;
}

ORV_CLASSIFY_VALIDATE_MODE OrvNXSingleton::GetClassificationAndValidation()
{
    if (mMode != ORV_CLASSIFY_VALIDATE_MODE_UNDEFINED)
        return mMode;
    ORV_CLASSIFY_VALIDATE_MODE mode = ORV_CLASSIFY_VALIDATE_MODE_C_AND_V;
    using Classify = OrvOptEnum::QuorelClassifyAndValidatePrts;
    const Classify value = OrvOpt::QuorelClassifyAndValidatePrts();
    if (value == Classify::Never)
    {
        mode = ORV_CLASSIFY_VALIDATE_MODE_NONE;
        // Only the Never option also writes the test switch; a NONE reached through Smart leaves
        // the switch untouched.
        AddNoClassifySwitch();
    }
    else if (value == Classify::Always)
        mode = ORV_CLASSIFY_VALIDATE_MODE_C_AND_V;
    else if (value == Classify::Smart)
    {
        // Mode 6 is tested first and overrides the QLN mode. Otherwise QLN mode 4 gives ONLY_C, 3
        // gives CALL_VASMDRW, and an unlisted value such as 0 gives C_AND_V.
        if (OrvSubAssManager::GetSubProcMode() == 6)
            mode = ORV_CLASSIFY_VALIDATE_MODE_NONE;
        else
            switch (OrvMDManager::GetQlnMode())
            {
            case 1:
            case 4: mode = ORV_CLASSIFY_VALIDATE_MODE_ONLY_C; break;
            case 2:
            case 3:
            case 5: mode = ORV_CLASSIFY_VALIDATE_MODE_CALL_VASMDRW; break;
            default: mode = ORV_CLASSIFY_VALIDATE_MODE_C_AND_V; break;
            }
    }
    else
        OrvQuorel::Abort(OrvStringTools::InternalError(
                             "OrvNXSingleton::GetClassificationAndValidation", __LINE__, __FILE__,
                             "Wrong optval >" + OrvOpt::Text(OrvOptId::QuorelClassifyAndValidatePrts) + "<"),
                         1);

    char text[129] = "";
    ORVNXPartClassificator::GetClassifyValidateModeAsStringC(mode, text);
    OrvQuorel::Print(std::string("Initializing Classify/Validation mode to ") + text, "", ORV_OUT_INFO);
    SetClassificationAndValidation(mode);
    return mode;
}

void OrvNXSingleton::SetClassificationAndValidation(ORV_CLASSIFY_VALIDATE_MODE mode)
{
    // Queries are answered from the member, while the classificator is told the same mode; setting
    // one without the other would let the two disagree.
    mMode = mode;
    ORVNXPartClassificator::SetClassifyValidateMode(mode);
}
