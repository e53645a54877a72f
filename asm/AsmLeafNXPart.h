#pragma once

#include "asm/AsmNodeNX.h"

// An NX geometry part.
class AsmLeafNXPart : public AsmNodeNX
{
public:
    explicit AsmLeafNXPart(const std::string& path);
    // Of a plain file name in that folder, without asking the file system
    // whether the name is a folder.
    AsmLeafNXPart(const std::string& fileName, const std::string& folder);
    AsmLeafNXPart(const AsmNode& source, bool copyLinks);
};
