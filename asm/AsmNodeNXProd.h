#pragma once

#include "asm/AsmNodeNX.h"

// An NX assembly (product).
class AsmNodeNXProd : public AsmNodeNX
{
public:
    explicit AsmNodeNXProd(const std::string& path);
    // Of a plain file name in that folder, without asking the file system
    // whether the name is a folder.
    AsmNodeNXProd(const std::string& fileName, const std::string& folder);
    AsmNodeNXProd(const AsmNode& source, bool copyLinks);
};
