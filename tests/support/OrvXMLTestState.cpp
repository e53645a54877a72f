/*
 * Assigns fresh statics to the generic XML reader and the attribute matching, so that one test's
 * trace settings do not reach the next.
 */
#include "tests/support/OrvXMLTestState.h"

#include "formats/xml/OrvXMLAttributeMatchDef.h"
#include "formats/xml/OrvXMLReaderGeneric.h"

void OrvXMLTestState::ResetXMLReaderGeneric()
{
    OrvXMLReaderGeneric::smState = OrvXMLReaderGeneric::Statics();
}

void OrvXMLTestState::ResetXMLAttributeMatchDef()
{
    OrvXMLAttributeMatchDef::State() = OrvXMLAttributeMatchDef::Statics();
}
