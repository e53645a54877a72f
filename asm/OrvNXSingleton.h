#pragma once

#include "nxwrapper/ORVNXPartClassificator.h"

// The NX session singleton of the program side: settings that every opening
// of a part shares.
class OrvNXSingleton
{
public:
    static OrvNXSingleton* GetInstance();
    // Back to the state before the first use (tests).
    static void Reset();

    // How opened parts are classified and validated; read once from the
    // option QuorelClassifyAndValidatePrts and the test switch
    // "DontClassifyAndValidatePrts".
    ORV_CLASSIFY_VALIDATE_MODE GetClassificationAndValidation();

    // The NX session, created on first use; none to be had ends the run
    // with the return code 214.
    static void* GetNXSession();

private:
    OrvNXSingleton() = default;

    bool mModeKnown = false;
    ORV_CLASSIFY_VALIDATE_MODE mMode = ORV_CLASSIFY_VALIDATE_MODE_NONE;
};
