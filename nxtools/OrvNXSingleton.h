#pragma once

#include "nxwrapper/ORVNXPartClassificator.h"

class ORVNXSession;

// The NX session of the program side and the mode in which every opened part
// is classified and validated: decided once per run, after the QLN mode is
// known.
class OrvNXSingleton
{
public:
    static OrvNXSingleton* GetInstance();
    // Back to the state before the first use (tests).
    static void Reset();

    // The NX session, prepared for batch work on every call: redo and
    // dynamic update off unless test switches ask for them, and NX's
    // tolerable error messages registered. No session ends the run (214).
    static void* GetNXSession();

    // How opened parts are classified and validated; decided on the first
    // call and kept for the run.
    ORV_CLASSIFY_VALIDATE_MODE GetClassificationAndValidation();
    void SetClassificationAndValidation(ORV_CLASSIFY_VALIDATE_MODE mode);

private:
    OrvNXSingleton();

    ORVNXSession* mpSession = nullptr;
    ORV_CLASSIFY_VALIDATE_MODE mMode = ORV_CLASSIFY_VALIDATE_MODE_UNDEFINED;
};
