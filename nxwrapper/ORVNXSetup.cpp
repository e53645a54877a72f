#include "nxwrapper/ORVNXSetup.h"

#include <cstring>

#include "nxsim/NXException.h"
#include "nxsim/uf.h"
#include "nxwrapper/ORVNXError.h"
#include "nxwrapper/ORVNXSysUtils.h"

ORVNXSetup::Statics& ORVNXSetup::State()
{
    static Statics state;
    return state;
}

ORVNXSetup::ORVNXSetup() = default;
ORVNXSetup::~ORVNXSetup() = default;
ORVNXSetup& ORVNXSetup::operator=(const ORVNXSetup& /*other*/)
{
    return *this;
}

int ORVNXSetup::UFInitialize(int /*argc*/, char** /*argv*/)
{
    ORVNXSysUtils_LogTrace("ORVNXSetup::UFInitialize", "Starting");
    int result = 1;
    try
    {
        result = UF_initialize();
        if (result == 0)
        {
            State().ufInitialized = 1;
        }
    }
    catch (const NXOpen::NXException& exception)
    {
        ORVNXSysUtils_LogError("Failure from UF_initialize");
        ORVNXException::HandleException(exception, 0);
        result = 1;
    }
    ORVNXSysUtils_LogTrace("ORVNXSetup::UFInitialize", "Finished");
    return result;
}

int ORVNXSetup::IsUFInitialized()
{
    return State().ufInitialized;
}

// The methodology checker library is not part of this system: a fixed answer, no effect.
int ORVNXSetup::TZrInitialize(int /*loadMode*/)
{
    return 0;
}

void ORVNXSetup::GetTZrVersion(char*& version, char*& release)
{
    // Callers pass buffers of 256 bytes; both texts are far shorter.
    if (version != nullptr)
        std::strcpy(version, "<none>");
    if (release != nullptr)
        std::strcpy(release, "<?\?\?>");
}
