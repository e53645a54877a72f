#pragma once

#include <memory>

#include "nxwrapper/ORVNXPartClassificator.h"

class ORVNXSession;

// The NX session of the program side and the mode in which every opened part
// is classified and validated: decided once per run, after the QLN mode is
// known.
class OrvNXSingleton
{
public:
    static OrvNXSingleton* GetInstance();

    // The NX session, prepared for batch work on every call: redo and
    // dynamic update off unless test switches ask for them, and NX's
    // tolerable error messages registered. No session ends the run (214).
    static void* GetNXSession();

    // How opened parts are classified and validated; decided on the first
    // call and kept for the run.
    ORV_CLASSIFY_VALIDATE_MODE GetClassificationAndValidation();
    void SetClassificationAndValidation(ORV_CLASSIFY_VALIDATE_MODE mode);

    // The class's process-wide state.
    struct Statics
    {
        std::unique_ptr<OrvNXSingleton> instance;
        // A session object of our own until the object manager's holds a session.
        std::unique_ptr<ORVNXSession> ownSession;
    };

private:
    friend class OrvNXToolsTestState;
    static Statics& State();

    OrvNXSingleton();

    ORVNXSession* mpSession = nullptr;
    ORV_CLASSIFY_VALIDATE_MODE mMode = ORV_CLASSIFY_VALIDATE_MODE_UNDEFINED;
};
