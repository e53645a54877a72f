#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "formats/plmxml/OrvPLMXMLUserValues.h"

// What the PLMXML reader keeps of a Part, ProductRevisionView, CompoundRep
// or ProductRevision element.
struct OrvPLMXMLPartRecord
{
    std::string mId;
    std::string mName;
    std::string mType;
    std::string mLocation;
    std::string mFormat;
    std::string mRepresentationId;
    std::string mRevisionRef;
    std::vector<std::string> mInstanceRefs;
    // How many instance records were read before this record: a writer that
    // puts a part's instances right after it lets its references resolve
    // without a search.
    size_t mInstancesBefore = 0;
    OrvPLMXMLUserValues mUserValues;
};
