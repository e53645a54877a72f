#pragma once

#include <malloc.h>

#include "../common/NullSink.h"
#include "asm/AsmStruct.h"
#include "nxtools/OrvNXPDMTools.h"
#include "nxtools/OrvNXScannerPDM.h"
#include "nxtools/OrvNXSingleton.h"
#include "nxwrapper/ORVNXObjectManager.h"
#include "nxwrapper/ORVNXSysUtils.h"
#include "tests/support/ORVNXTesting.h"
#include "tests/support/OrvNXToolsTestState.h"
#include "tests/support/OrvAsmTestState.h"

// Each scan starts from an empty structure and a fresh stand-in session
// whose lines are swallowed, with the freed memory handed back.
inline void FreshScanSession()
{
    OrvAsmTestState::ResetStruct(g_MasterAsmStruct);
    ORVNXObjectManager::Cleanup();
    ORVNXTesting_ResetAll();
    ORVNXSysUtils_SetLogStream(&NullSink(), "", "");
    OrvNXToolsTestState::ResetSingleton();
    OrvNXToolsTestState::ResetScannerPDM();
    OrvNXToolsTestState::ResetPDMTools();
    malloc_trim(0);
}
