#pragma once

#include <string>

// Whether a file is one that NX can open: the open test of the NX PDM tools.
class OrvNXPartFileCheck
{
public:
    // 1 when (mustExist is 0 or the file exists) and its suffix is "prt",
    // "jt" or "sim"; a path without directory is taken relative to the
    // directory of the input file. A missing file that must exist is logged.
    static int CanBeOpened(const std::string& path, int mustExist);
};
