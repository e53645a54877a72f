/*
 * Overwrites the XPDM import's statics and then releases the input file, which is held apart from
 * them.
 */
#include "tests/support/OrvXPDMTestState.h"

#include "formats/xpdm/OrvXPDMFile.h"
#include "formats/xpdm/OrvXPDMImport.h"

void OrvXPDMTestState::ResetXPDMImport()
{
    OrvXPDMImport::smState = OrvXPDMImport::Statics();
    OrvXPDMFile::Holder().reset();
}
