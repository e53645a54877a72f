#pragma once

#include <string>

// The open test of the NX PDM tools, for the node's lazy part lookup.
class OrvNXPartFileCheck
{
public:
    // OrvNXPDMTools::CanBeOpened.
    static int CanBeOpened(const std::string& path, int mustExist);
};
