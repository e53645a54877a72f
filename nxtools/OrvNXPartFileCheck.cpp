/*
 * Passes path and flag on and returns the result code unchanged.
 */
#include "nxtools/OrvNXPartFileCheck.h"

#include "nxtools/OrvNXPDMTools.h"

int OrvNXPartFileCheck::CanBeOpened(const std::string& path, int mustExist)
{
    return OrvNXPDMTools::CanBeOpened(path, mustExist);
}
