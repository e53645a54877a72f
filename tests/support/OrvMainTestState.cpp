/*
 * Resets the driver layer by assigning freshly constructed values over its static state. The
 * export registry's instance is destroyed as well, and its second export can be dropped alone.
 */
#include "tests/support/OrvMainTestState.h"

#include "main/OrvDriver.h"
#include "main/OrvExportRegistry.h"
#include "main/OrvImportRegistry.h"
#include "main/OrvQLNExport.h"
#include "main/OrvQLNImport.h"

void OrvMainTestState::ResetDriver()
{
    OrvDriver::Instance() = OrvDriver();
}

void OrvMainTestState::ResetQLNExport()
{
    OrvQLNExport::State() = OrvQLNExport::Statics();
}

void OrvMainTestState::ResetQLNImport()
{
    OrvQLNImport::State() = OrvQLNImport::Statics();
}

void OrvMainTestState::ResetExportRegistry()
{
    // The instance goes first, so that its destruction still runs on the old state and not on the
    // fresh one.
    OrvExportRegistry::DestroyInstance();
    OrvExportRegistry::State() = OrvExportRegistry::Statics();
}

void OrvMainTestState::ResetSecondExport()
{
    OrvExportRegistry::State().secondExport = nullptr;
}

void OrvMainTestState::ResetImportRegistry()
{
    OrvImportRegistry::State() = OrvImportRegistry::Statics();
}
