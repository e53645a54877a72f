#pragma once

#include <expat.h>

class OrvXMLReader;

// What the parser hands to the handlers of a check pass: the reader, the
// parser (so that a handler can stop it) and the verdict on the root element.
struct OrvXMLCheckContext
{
    OrvXMLReader* mpReader = nullptr;
    XML_Parser mpParser = nullptr;
    bool mIsExpectedFileType = false;
};
