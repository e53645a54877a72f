#pragma once

#include <string>

#include "formats/plmxml/OrvPLMXMLUserValues.h"

// What the PLMXML reader keeps of an Instance (or ProductInstance) element,
// or of the placement of a CompoundRep. Without a Transform the placement
// is the identity.
struct OrvPLMXMLInstanceRecord
{
    std::string mId;
    std::string mPartRef;
    double mRotation[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    double mTranslation[3] = {0, 0, 0};
    std::string mDescription;
    bool mIsRoot = false;
    OrvPLMXMLUserValues mUserValues;
};
