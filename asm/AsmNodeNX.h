#pragma once

#include "asm/AsmNode.h"

// An NX document; base of the five NX node classes.
class AsmNodeNX : public AsmNode
{
public:
    explicit AsmNodeNX(const std::string& path);
    // Of a plain file name in that folder, without asking the file system
    // whether the name is a folder.
    AsmNodeNX(const std::string& fileName, const std::string& folder);
    AsmNodeNX(const AsmNode& source, bool copyLinks);
};
