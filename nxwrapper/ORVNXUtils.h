#pragma once
// Diagnostics: the loaded parts with their load state, and feature type names.

#include <string>

#include "nxwrapper/ORVNXObjectEnums.h"

class ORVNXUtils
{
public:
    ORVNXUtils();
    ~ORVNXUtils();
    // Lists every loaded part; the type does not restrict the list.
    static void ListLoadedParts(ORV_NXPART_TYPE partType);
    static std::string GetUFType(int featureTag);
};
