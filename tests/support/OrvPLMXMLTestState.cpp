/*
 * Gives the PLMXML reader fresh statics and sets the export's id counter to 0, so that each reset
 * gives the same starting point.
 */
#include "tests/support/OrvPLMXMLTestState.h"

#include "formats/plmxml/OrvPLMXMLExport.h"
#include "formats/plmxml/OrvPLMXMLReader.h"

void OrvPLMXMLTestState::ResetPLMXMLReader()
{
    OrvPLMXMLReader::smState = OrvPLMXMLReader::Statics();
}

void OrvPLMXMLTestState::ResetPLMXMLExport()
{
    OrvPLMXMLExport::IdCounter() = 0;
}
