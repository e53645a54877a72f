#pragma once

#include "asm/AsmNodeNX.h"

// A JT document handled in NX.
class AsmLeafNXJT : public AsmNodeNX
{
public:
    explicit AsmLeafNXJT(const std::string& path);
    // Of a plain file name in that folder, without asking the file system
    // whether the name is a folder.
    AsmLeafNXJT(const std::string& fileName, const std::string& folder);
    AsmLeafNXJT(const AsmNode& source, bool copyLinks);
};
