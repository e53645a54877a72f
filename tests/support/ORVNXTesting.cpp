#include "tests/support/ORVNXTesting.h"

#include "nxsim/Simulator.h"
#include "nxwrapper/ORVNXEquiManager.h"
#include "nxwrapper/ORVNXError.h"
#include "nxwrapper/ORVNXLoadOptions.h"
#include "nxwrapper/ORVNXObject.h"
#include "nxwrapper/ORVNXObjectManager.h"
#include "nxwrapper/ORVNXPart.h"
#include "nxwrapper/ORVNXPartClassificator.h"
#include "nxwrapper/ORVNXPartDependencies.h"
#include "nxwrapper/ORVNXSession.h"
#include "nxwrapper/ORVNXSetup.h"
#include "nxwrapper/ORVNXSysUtils.h"
#include "nxwrapper/ORVNXSysUtilsEnv.h"
#include "nxwrapper/ORVNXSysUtilsFiles.h"

void ORVNXTesting_ResetAll()
{
    ORVNXObjectManager::Cleanup();
    // The local-to-global cache points at the wrappers just released.
    if (!ORVNXEquiManager::GetInstance().IsEmpty())
        ORVNXEquiManager::GetInstance().Clear();
    // After the manager: retired part wrappers and cached paths go with it.
    ORVNXObject::ResetStatics();
    ORVNXPart::ResetStatics();
    ORVNXPartClassificator::ResetStatics();
    ORVNXPartDependencies::ResetStatics();
    nxsim::Simulator::Reset();
    ORVNXSetup::ResetForTests();
    ORVNXSession::ResetForTests();
    ORVNXLoadOptions::ResetForTests();
    ORVNXError::SetLastNXErrorMessage("");
    ORVNXSysUtils_ResetLogState();
    ORVNXSysUtils_ResetFileState();
    ORVNXSysUtils_ResetEnvState();
}

void ORVNXTesting_AddFault(const char* line)
{
    nxsim::Simulator::Get().AddFault(line);
}
