#include "tests/support/ORVNXTesting.h"

#include "nxsim/Simulator.h"
#include "nxwrapper/ORVNXEquiManager.h"
#include "nxwrapper/ORVNXError.h"
#include "nxwrapper/ORVNXObjectManager.h"
#include "tests/support/ORVNXTestState.h"

void ORVNXTesting_ResetAll()
{
    ORVNXObjectManager::Cleanup();
    // The local-to-global cache points at the wrappers just released.
    if (!ORVNXEquiManager::GetInstance().IsEmpty())
        ORVNXEquiManager::GetInstance().Clear();
    // After the manager: retired part wrappers and cached paths go with it.
    ORVNXTestState::ResetObject();
    ORVNXTestState::ResetPart();
    ORVNXTestState::ResetPartClassificator();
    ORVNXTestState::ResetPartDependencies();
    nxsim::Simulator::Reset();
    ORVNXTestState::ResetSetup();
    ORVNXTestState::ResetSession();
    ORVNXTestState::ResetLoadOptions();
    ORVNXError::SetLastNXErrorMessage("");
    ORVNXTestState::ResetLog();
    ORVNXTestState::ResetFiles();
    ORVNXTestState::ResetEnv();
}

void ORVNXTesting_AddFault(const char* line)
{
    nxsim::Simulator::Get().AddFault(line);
}
